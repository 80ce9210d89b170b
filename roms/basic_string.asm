; BASIC's strings: temporary descriptors, the string space and its garbage
; collection, joining and comparing, assignment, and the string functions.
;
; A descriptor is 4 bytes: length, address (2), unused. Variables and array
; elements hold one; a formula's strings live in the temporary table
; TMPSTR (emptied at every statement). Each string in the string space
; belongs to exactly one descriptor, whose address follows the string
; (with its length), so the collection can move it and mend that one: a
; variable takes a temporary's string over, and copies any other (a string
; in a typed line, another variable's). Literals in the program stay where
; they are.
;
;   string space:  STRBOT .. free .. FRETOP | text | length | owner (2) | ... | MEMTOP

; A temporary descriptor for the B bytes at HL -> FAC; ?ST when the table
; is full. Keeps BC and DE.
mktemp:	push de
	ex de,hl
	ld hl,(TMPPTR)
	ld a,l
	cp TMPEND&0xff
	jp z,err_st
	ld (FAC),hl
	ld (hl),b
	inc hl
	ld (hl),e
	inc hl
	ld (hl),d
	inc hl
	inc hl
	ld (TMPPTR),hl
	ld a,1
	ld (VALTYP),a
	ld hl,(FAC)
	call setbp
	pop de
	ret

; DE after an opening quote -> the literal as a temporary, DE after its
; closing quote (or at the end of the line). Keeps C.
strlit:	ld h,d
	ld l,e
	ld b,0
sl_l:	ld a,(de)
	or a
	jr z,mktemp
	inc de
	cp '"'
	jr z,mktemp
	inc b
	jr sl_l

; The string in FAC -> B = its length, HL = its address; a temporary is
; released when it is the newest. Keeps C and DE.
strget:	ld hl,(FAC)
descget: call droptmp
	ld b,(hl)
	inc hl
	ld a,(hl)
	inc hl
	ld h,(hl)
	ld l,a
	ret

; Release the descriptor at HL if it is the newest temporary; Z if so.
; Keeps everything else.
droptmp: push de
	ld de,(TMPPTR)
	dec de
	dec de
	dec de
	dec de
	or a
	sbc hl,de
	add hl,de
	jr nz,dt_e
	ld (TMPPTR),de
dt_e:	pop de
	ret

; A bytes of string space -> HL; collects the garbage when the space is
; full, ?OS if that does not make room. Each string is followed by its
; length and the address of the descriptor that owns it (set by setbp),
; so the collection can walk the space. Keeps BC and DE.
stralloc:
	push de
	push bc
	ld c,a
	ld b,0
	ld hl,(FRETOP)
	or a
	jr z,sa_x		; an empty string takes no room
	inc bc
	inc bc
	inc bc
	xor a
	ld (GCDONE),a
sa_t:	ld hl,(FRETOP)
	or a
	sbc hl,bc
	jr c,sa_gc
	ld de,(STRBOT)
	push hl
	sbc hl,de
	pop hl
	jr c,sa_gc
	ld (FRETOP),hl
	dec bc
	dec bc
	dec bc
	push hl
	add hl,bc
	ld (hl),c
	inc hl			; no owner yet
	ld (hl),b
	inc hl
	ld (hl),b
	pop hl
sa_x:	pop bc
	pop de
	ret
sa_gc:	ld a,(GCDONE)
	or a
	jp nz,err_os
	inc a
	ld (GCDONE),a
	push bc
	call gc
	pop bc
	jr sa_t

; The string of the descriptor at HL, if it is in the string space, is
; marked as that descriptor's. Keeps everything.
setbp:	push af
	push bc
	push de
	push hl
	ld c,(hl)
	inc hl
	ld e,(hl)
	inc hl
	ld d,(hl)
	ld a,c
	or a
	jr z,sb_e
	ld hl,(STRBOT)
	scf
	sbc hl,de
	jr nc,sb_e		; not in the string space
	ex de,hl
	ld b,0
	add hl,bc
	inc hl
	pop de
	push de
	ld (hl),e
	inc hl
	ld (hl),d
sb_e:	pop hl
	pop de
	pop bc
	pop af
	ret

; Garbage collection: the space is walked from the top down, string by
; string; one whose descriptor still points at it (a temporary's only while
; the temporary is in use) moves up to the last one kept, and its
; descriptor with it. The rest is free.
gc:	push de
	ld hl,MEMTOP
	ld (GCTOP),hl
gc_l:	ld de,(FRETOP)		; HL = the end of the next string down
	or a
	sbc hl,de
	add hl,de
	jr z,gc_end
	dec hl
	ld d,(hl)
	dec hl
	ld e,(hl)		; DE = its descriptor
	dec hl
	ld c,(hl)
	ld b,0
	or a
	sbc hl,bc		; HL = where it starts
	ld a,d
	cp TMPSTR>>8
	jr nz,gc_d
	ld a,(TMPPTR)
	cp e
	jr c,gc_l
	jr z,gc_l
gc_d:	ex de,hl		; HL = the descriptor, DE = the string
	inc hl
	ld a,(hl)
	cp e
	jr nz,gc_n
	inc hl
	ld a,(hl)
	cp d
	jr nz,gc_n
	push de			; kept: it moves to just below GCTOP
	inc bc
	inc bc
	inc bc
	push hl
	ld hl,(GCTOP)
	or a
	sbc hl,bc
	ld (GCTOP),hl
	ex de,hl
	ex (sp),hl		; HL = the descriptor's address part
	ld (hl),d
	dec hl
	ld (hl),e
	pop hl
	add hl,bc		; copied from the last byte down
	dec hl
	ex de,hl
	add hl,bc
	dec hl
	ex de,hl
	lddr
	pop hl
	jr gc_l
gc_n:	ex de,hl
	jr gc_l
gc_end:	ld hl,(GCTOP)
	ld (FRETOP),hl
	pop de
	ret

; ARG$ + FAC$ (descriptor addresses) -> a new temporary.
concat:	ld hl,(ARG)
	ld a,(hl)
	ld hl,(FAC)
	add a,(hl)
	jp c,err_ls
	push de
	ld b,a
	push bc
	call stralloc
	push hl
	ex de,hl
	ld hl,(ARG)
	call copyd
	ld hl,(FAC)
	call copyd
	ld hl,(FAC)
	call droptmp
	ld hl,(ARG)
	call droptmp
	pop hl
	pop bc
	call mktemp
	pop de
	ret

; The string of the descriptor at HL copied to DE; DE moved past it.
copyd:	ld c,(hl)
	inc hl
	ld a,(hl)
	inc hl
	ld h,(hl)
	ld l,a
	ld b,0
	ld a,c
	or a
	ret z
	ldir
	ret

; ARG$ against FAC$: A = 0 equal, 1 ARG$ after FAC$, 0xFF before it.
strcmp:	push de
	ld hl,(FAC)
	call descget
	ld c,b
	ex de,hl		; DE, C: the right side
	ld hl,(ARG)
	call descget		; HL, B: the left side
sc_l:	ld a,b
	or c
	jr z,sc_eq
	ld a,b
	or a
	jr z,sc_lt
	ld a,c
	or a
	jr z,sc_gt
	ld a,(de)
	cp (hl)
	jr nz,sc_ne
	inc hl
	inc de
	dec b
	dec c
	jr sc_l
sc_ne:	jr c,sc_gt
sc_lt:	ld a,0xff
	jr sc_x
sc_gt:	ld a,1
	jr sc_x
sc_eq:	xor a
sc_x:	pop de
	ret

; FAC$ into the variable's descriptor at HL.
str_assign:
	push de
	push hl
	ld hl,(FAC)
	call str_own
	pop hl
	ld (hl),b
	inc hl
	ld (hl),e
	inc hl
	ld (hl),d
	dec hl
	dec hl
	call setbp
	pop de
	ret

; The string of the descriptor at HL, for a variable to keep -> B = length,
; DE = address. A program literal is kept where it is, the newest
; temporary's string in the string space is taken over, anything else is
; copied into the string space.
str_own: ld b,(hl)
	inc hl
	ld e,(hl)
	inc hl
	ld d,(hl)
	dec hl
	dec hl
	ld a,b
	or a
	jr z,so_k
	push hl
	ld hl,(PROGEND)
	scf
	sbc hl,de
	jr c,so_1		; not below the program's end
	ld hl,PROG-1
	or a
	sbc hl,de
	jr c,so_kp		; in the program
so_1:	ld hl,(STRBOT)
	scf
	sbc hl,de
	pop hl
	jr nc,so_c		; not in the string space
	call droptmp
	ret z			; the newest temporary's: taken over
	jr so_c2
so_kp:	pop hl
so_k:	jp droptmp
so_c:	call droptmp		; released first: it is read before the copy
so_c2:	push hl
	ld a,b
	call stralloc
	ex de,hl		; DE = the copy
	pop hl
	push de
	push hl
	call copyd
	pop hl
	ld b,(hl)
	pop de
	ret

; A string of the B bytes at HL -> a new temporary (the bytes copied into
; the string space). Keeps DE.
newstr:	push de
	push hl
	push bc
	ld a,b
	call stralloc
	pop bc
	ex de,hl
	pop hl
	push de
	ld c,b
	ld a,b
	ld b,0
	or a
	jr z,ns_e
	ldir
ns_e:	ld b,a
	pop hl
	call mktemp
	pop de
	ret

; ---- String functions --------------------------------------------------------
; A = the token, DE after it.
strfn:	cp T_LEFT
	jr nc,sf_sub
	push af
	call parg
	pop af
	cp T_STR
	jr z,f_str
	cp T_CHR
	jr z,f_chr
	call chkstr		; LEN ASC VAL take a string
	push af
	call strget
	pop af
	cp T_LEN
	jr z,f_len
	cp T_ASC
	jr z,f_asc
	ld a,b			; VAL: the number at its start, 0 if none
	or a
	jr z,f_len
	push de
	ld e,b
	ld d,0
	add hl,de
	ld c,(hl)		; the string ended by a 00 for the while
	push hl
	push bc
	ld (hl),0
	or a
	sbc hl,de
	ex de,hl
	call skipsp
	call snum0
	pop bc
	pop hl
	ld (hl),c
	pop de
	jr numtyp
f_asc:	ld a,b
	or a
	jp z,err_fc
	ld a,(hl)
	jr numres
f_len:	ld a,b
numres:	call fp_froma
numtyp:	xor a
	ld (VALTYP),a
	jp skipsp

f_str:	call chknum
	call fp_format
	ld b,0
	push hl
fs_c:	ld a,(hl)
	or a
	jr z,fs_d
	inc hl
	inc b
	jr fs_c
fs_d:	pop hl
	jr strres

f_chr:	call fac_int
	call lowbyte
	ld hl,CHRBUF
	ld (hl),a
	ld b,1
strres:	call newstr
	jp skipsp

; LEFT$(s, n)  RIGHT$(s, n)  MID$(s, m [, n])
sf_sub:	push af
	call synchk
	defb '('
	call eval
	call chkstr
	ld hl,(FAC)
	push hl
	call synchk
	defb ','
	call getbyte
	ld c,a
	ld b,255
	pop hl
	pop af
	push hl
	push af
	cp T_MID
	jr nz,sf_1
	ld a,c
	or a
	jp z,err_fc
	call skipsp
	cp ','
	jr nz,sf_1
	inc de
	push bc
	call getbyte
	pop bc
	ld b,a
sf_1:	call synchk
	defb ')'
	pop af			; A = token, B = n for MID$, C = n or m
	pop hl			; the descriptor
	push de
	ld e,(hl)		; E = the string's length
	cp T_LEFT
	jr z,sf_l
	cp T_RIGHT
	jr z,sf_r
	ld a,c			; MID$: from m-1, at most n
	dec a
	cp e
	jr c,sf_m
	ld a,e
sf_m:	ld d,a			; D = offset
	ld a,e
	sub d
	cp b
	jr c,sf_k
	ld a,b
	jr sf_k
sf_l:	ld d,0
	jr sf_n
sf_r:	ld a,e
	sub c
	jr nc,sf_r1
	xor a
sf_r1:	ld d,a
sf_n:	ld a,e
	sub d
	cp c
	jr c,sf_k
	ld a,c
sf_k:	ld c,a			; C = count
	ld b,d
	call substr
	pop de
	jp skipsp

; C bytes from offset B of the string of the descriptor at HL -> a new
; temporary; the old one released.
substr:	push hl
	push bc
	ld a,c
	call stralloc
	pop bc
	ex (sp),hl		; (stack) = the new string, HL = the descriptor
	push bc
	call descget
	pop bc
	ld a,b
	add a,l
	ld l,a
	jr nc,ss_1
	inc h
ss_1:	pop de
	push de
	ld b,0
	ld a,c
	or a
	jr z,ss_2
	ldir
ss_2:	ld b,a
	pop hl
	jp mktemp

; FRE(x): the bytes free for the program and its variables; FRE("") the
; string space left, after a collection.
f_fre:	ld a,(VALTYP)
	or a
	jr z,fe_n
	call strget
	call gc
	ld hl,(FRETOP)
	ld bc,(STRBOT)
	or a
	sbc hl,bc
	jp fp_fromuint
fe_n:	call memfree
	jp fp_fromuint
