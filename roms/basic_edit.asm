; BASIC's program store and editor: entering, replacing and deleting
; lines, finding them, folding keywords into tokens (and back for LIST),
; and the keyword table.

; ---- The line editor -----------------------------------------------------------
; DE at the line number in TOKBUF: replace, insert or (no text) delete.
; Variables go, since the program below them moves.
edline:	call ed_put
	jp clrvars

ed_put:	call udec
	jp c,err_sn
	ld a,h
	or l
	jp z,err_sn
	ld (EDNUM),hl
	ld bc,0x10000-65530
	add hl,bc
	jp c,err_sn
	ld (EDTXT),de		; (udec has passed the spaces)
	ld b,4
ed_c:	ld a,(de)
	or a
	jr z,ed_cd
	inc de
	inc b
	jr ed_c
ed_cd:	ld a,b
	ld (EDLEN),a
	ld hl,(EDNUM)
	call findline
	push hl
	ld c,0			; C = length of the line replaced, 0 if none
	jr nz,ed_r
	inc hl
	inc hl
	ld c,(hl)
ed_r:	ld b,0
	ld a,(EDLEN)		; room is checked before the old line goes, so
	cp 5			; a line that does not fit leaves it in place
	jr c,ed_d
	ld hl,(PROGEND)
	ld e,a
	ld d,b
	add hl,de
	or a
	sbc hl,bc
	inc hl
	inc hl
	push bc
	call roomchk
	pop bc
ed_d:	pop hl
	push hl
	ld a,c
	or a
	call nz,delrec
	call clrvars		; (the arrays' end is the program's end now)
	pop hl
	ld a,(EDLEN)
	cp 5
	ret c			; number alone: deleted
	ld c,a
	ld b,0
	push hl
	push bc
	call gap		; a gap of EDLEN bytes at the place
	pop bc
	ld hl,(PROGEND)
	add hl,bc
	ld (PROGEND),hl
	pop hl
	ld de,(EDNUM)
	ld (hl),e
	inc hl
	ld (hl),d
	inc hl
	ld a,(EDLEN)
	ld (hl),a
	inc hl
	ex de,hl
	ld hl,(EDTXT)
ed_cp:	ld a,(hl)
	ld (de),a
	inc hl
	inc de
	or a
	jr nz,ed_cp
	ret

; Remove the line record at HL.
delrec:	push hl
	inc hl
	inc hl
	ld c,(hl)
	ld b,0
	ld hl,(PROGEND)
	or a
	sbc hl,bc
	ld (PROGEND),hl
	pop de
	ld h,d
	ld l,e
	add hl,bc
	push hl
	ld hl,(PROGEND)
	inc hl
	inc hl
	or a
	sbc hl,de
	ld b,h
	ld c,l
	pop hl
	ldir
	ret

; findline for a jump: a line after the current one is looked for from
; there, so a loop near the end of a long program need not scan all of it.
gofind:	push de
	ld b,h
	ld c,l
	ld hl,(CURLIN)
	ld a,h
	or l
	jr z,gf_p
	ld e,(hl)
	inc hl
	ld d,(hl)
	dec hl
	ex de,hl
	or a
	sbc hl,bc
	ex de,hl
	jr c,fl_l
gf_p:	ld hl,PROG
	jr fl_l

; HL = line number -> HL = first record numbered at least that; Z if equal.
findline:
	push de
	ld b,h
	ld c,l
	ld hl,PROG
fl_l:	ld e,(hl)
	inc hl
	ld d,(hl)
	dec hl
	ld a,d
	or e
	jr z,fl_x
	ex de,hl
	or a
	sbc hl,bc
	ex de,hl
	jr nc,fl_r
	call nextrec
	jr fl_l
fl_x:	inc a			; end of program: NZ
fl_r:	pop de
	ret

; Warm start: keep the program if its chain of lines holds together.
chkprog: ld hl,PROG
ck_l:	ld a,(hl)
	inc hl
	or (hl)
	dec hl
	jr z,ck_ok
	inc hl
	inc hl
	ld a,(hl)
	dec hl
	dec hl
	cp 5
	jp c,donew
	call nextrec
	ld a,h
	cp MEMTOP>>8
	jp nc,donew
	jr ck_l
ck_ok:	ld (PROGEND),hl
	ret

; LIST [a][-[b]]
st_list: ld bc,0
	ld hl,0xffff
	call digitp
	jr nc,ls_1
	call getln
	ld b,h
	ld c,l
ls_1:	ld a,(de)		; (after spaces: digitp and udec pass them)
	cp '-'
	jr nz,ls_go
	inc de
	ld hl,0xffff
	call digitp
	jr nc,ls_go
	call getln
ls_go:	call endchk
	ld (LSTHI),hl
	ld h,b
	ld l,c
	call findline
ls_l:	ld c,(hl)
	inc hl
	ld b,(hl)
	dec hl
	ld a,b
	or c
	ret z
	push hl
	ld hl,(LSTHI)
	or a
	sbc hl,bc
	pop hl
	ret c
	call plist
	call brknow
	call nextrec
	jr ls_l

; Print the line record at HL as typed; keeps HL and DE.
plist:	push hl
	push de
	ld e,(hl)
	inc hl
	ld d,(hl)
	inc hl
	inc hl
	ex de,hl
	call pudec
	ex de,hl
	ld a,' '
	call outch
	ld c,0			; bit 0 in a string, 7 in a REM
pl_l:	ld a,(hl)
	inc hl
	or a
	jr z,pl_e
	ld b,a
	cp '"'
	jr nz,pl_1
	ld a,c
	xor 1
	ld c,a
pl_1:	ld a,c
	or a
	ld a,b
	jr nz,pl_c
	cp 0x80
	jr c,pl_c
	call pkw
	cp T_REM
	jr nz,pl_l
	ld c,0x80
	jr pl_l
pl_c:	call outch
	jr pl_l
pl_e:	pop de
	pop hl
	jp newline

; Print the keyword of token A; keeps A, BC, HL.
pkw:	push af
	push hl
	push bc
	ld hl,kwtab
	sub 0x80
	ld b,a
	jr z,pk_p
pk_s:	ld a,(hl)
	inc hl
	rla
	jr nc,pk_s
	djnz pk_s
pk_p:	ld a,(hl)
	inc hl
	ld c,a
	and 0x7f
	call outch
	bit 7,c
	jr z,pk_p
	pop bc
	pop hl
	pop af
	ret

; ---- Folding keywords --------------------------------------------------------
; Line at HL -> TOKBUF (DE), trailing spaces dropped. Strings, hex numbers,
; DATA items and REM text are copied as they are; elsewhere lower case
; becomes upper case and ? means PRINT.
crunch:	call cr_l
cr_t:	dec de			; drop the spaces before the 00
	ld a,(de)
	cp ' '
	jr nz,cr_te
	xor a
	ld (de),a
	jr cr_t
cr_te:	ret

cr_l:	ld a,(hl)
	or a
	jr z,cr_z
	cp '"'
	jr z,cr_str
	cp '&'
	jr z,cr_hex
	cp 0x80
	jr nc,cr_sk
	cp '?'
	jr nz,cr_nq
	ld a,T_PRINT
	jr cr_put
cr_nq:	call upc
	cp 'A'
	jr c,cr_put
	cp 'Z'+1
	jr nc,cr_put
	push de
	ld de,kwtab
	ld b,0x80
cr_kw:	push hl
cr_kc:	ld a,(hl)
	call upc
	ld c,a
	ld a,(de)
	inc de
	cp 0x80
	jr nc,cr_last
	cp c
	jr nz,cr_ms
	inc hl
	jr cr_kc
cr_last: and 0x7f
	cp c
	jr nz,cr_m2
	inc hl			; a keyword
	pop af
	pop de
	ld a,b
	ld (de),a
	inc de
	cp T_DATA
	jr z,cr_dat
	cp T_REM
	jr nz,cr_l
cr_rest: ld a,(hl)
	ld (de),a
	or a
	ret z
	inc hl
	inc de
	jr cr_rest
cr_ms:	ld a,(de)		; skip the rest of this keyword
	inc de
	rla
	jr nc,cr_ms
cr_m2:	pop hl
	inc b
	ld a,(de)
	or a
	jr nz,cr_kw
	pop de			; a letter of no keyword
	ld a,(hl)
	call upc
cr_put:	ld (de),a
	inc de
cr_sk:	inc hl
	jr cr_l
cr_z:	ld (de),a
	ret
cr_str:	call cr_q
	jr cr_l
cr_hex:	ld (de),a
	inc de
	inc hl
ch_l:	ld a,(hl)		; hex digits: 0-9 A-F
	call upc
	cp 'G'
	jp nc,cr_l
	call isalnum
	jp c,cr_l
	ld (de),a
	inc de
	inc hl
	jr ch_l
cr_dat:	ld a,(hl)		; DATA items, up to a ':' outside quotes
	or a
	jr z,cr_z
	cp ':'
	jp z,cr_l
	cp '"'
	jr nz,cd_1
	call cr_q
	jr cr_dat
cd_1:	cp 0x80			; (bytes that would list as keywords are dropped)
	jr nc,cd_2
	ld (de),a
	inc de
cd_2:	inc hl
	jr cr_dat

; Copy a quoted string from HL (at its opening quote) to DE.
cr_q:	ld (de),a
	inc de
	inc hl
cq_l:	ld a,(hl)
	or a
	ret z
	ld (de),a
	inc de
	inc hl
	cp '"'
	jr nz,cq_l
	ret

upc:	cp 'a'
	ret c
	cp 'z'+1
	ret nc
	sub 0x20
	ret

; Keywords, last letter with bit 7 set, in token order from 0x80. A word
; that begins with another comes before it (INPUT before INP).
kwtab:	defb "EN",0x80+'D'
	defb "FO",0x80+'R'
	defb "NEX",0x80+'T'
	defb "DAT",0x80+'A'
	defb "INPU",0x80+'T'
	defb "DI",0x80+'M'
	defb "REA",0x80+'D'
	defb "LE",0x80+'T'
	defb "GOT",0x80+'O'
	defb "RU",0x80+'N'
	defb "I",0x80+'F'
	defb "RESTOR",0x80+'E'
	defb "GOSU",0x80+'B'
	defb "RETUR",0x80+'N'
	defb "RE",0x80+'M'
	defb "STO",0x80+'P'
	defb "O",0x80+'N'
	defb "WAI",0x80+'T'
	defb "DE",0x80+'F'
	defb "POK",0x80+'E'
	defb "DOK",0x80+'E'
	defb "PRIN",0x80+'T'
	defb "CON",0x80+'T'
	defb "LIS",0x80+'T'
	defb "CLEA",0x80+'R'
	defb "CLOA",0x80+'D'
	defb "CSAV",0x80+'E'
	defb "NE",0x80+'W'
	defb "CL",0x80+'S'
	defb "OU",0x80+'T'
	defb "MONITO",0x80+'R'
	defb "ELS",0x80+'E'
	defb "TAB",0x80+'('
	defb "T",0x80+'O'
	defb "F",0x80+'N'
	defb "SPC",0x80+'('
	defb "THE",0x80+'N'
	defb "NO",0x80+'T'
	defb "STE",0x80+'P'
	defb "AN",0x80+'D'
	defb "O",0x80+'R'
	defb "SG",0x80+'N'
	defb "IN",0x80+'T'
	defb "AB",0x80+'S'
	defb "US",0x80+'R'
	defb "FR",0x80+'E'
	defb "IN",0x80+'P'
	defb "PO",0x80+'S'
	defb "SQ",0x80+'R'
	defb "RN",0x80+'D'
	defb "LO",0x80+'G'
	defb "EX",0x80+'P'
	defb "CO",0x80+'S'
	defb "SI",0x80+'N'
	defb "TA",0x80+'N'
	defb "AT",0x80+'N'
	defb "PEE",0x80+'K'
	defb "DEE",0x80+'K'
	defb "LE",0x80+'N'
	defb "STR",0x80+'$'
	defb "VA",0x80+'L'
	defb "AS",0x80+'C'
	defb "CHR",0x80+'$'
	defb "LEFT",0x80+'$'
	defb "RIGHT",0x80+'$'
	defb "MID",0x80+'$'
	defb 0
