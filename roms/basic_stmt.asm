; BASIC's statements: the dispatch table, assignment, flow of control
; (IF, GOTO, GOSUB, ON, FOR/NEXT, STOP/END/CONT), DIM, DATA/READ, DEF FN and
; the machine-level statements. PRINT, INPUT, LIST, CSAVE and CLOAD live with
; the I/O and the program store. Every handler is entered from exec_stmt
; with DE after its keyword and returns with DE after the statement.

; The handlers of the statement tokens, from T_END.
stmt_tab:
	defw st_end,st_for,st_next,skipstmt,st_input,st_dim,st_read,st_let
	defw st_goto,st_run,st_if,st_restore,st_gosub,st_return,skipline,st_stop
	defw st_on,st_wait,st_def,st_poke,st_doke,st_print,st_cont,st_list
	defw st_clear,st_cload,st_csave,st_new,st_cls,st_out,st_monitor,skipline

; LET v = expression
st_let:	call getvar_c
	ld a,(VALTYP)
	push hl
	push af
	call synchk
	defb '='
	call eval
	pop af
	pop hl
	; fall into assign

; FAC into the variable at HL, whose type is A.
assign:	ld b,a
	ld a,(VALTYP)
	cp b
	jp nz,err_tm
	or a
	jp z,fp_stfac
	jp str_assign

; The rest of the line is not run (false IF, REM, ELSE after a THEN part).
skipline:
	ld a,(de)
	or a
	ret z
	inc de
	jr skipline

; The statement must end here.
endchk:	call skipsp
	call isend
	ret z
	jp err_sn

; STOP and END: CONT goes on after them.
st_stop: call endchk
	jp do_break
st_end:	call endchk
	call keepcont
	jp ready

st_cont: call endchk
	ld hl,(OLDTXT)
	ld a,h
	or l
	jp z,err_cn
	ex de,hl
	ld hl,0			; once: a STOP or break sets it again
	ld (OLDTXT),hl
	ld hl,(OLDLIN)
	ld (CURLIN),hl
	call skipsp		; stopped at a statement, or after one
	call isend
	jp z,stmt_end
	jp run_stmt

; IF expression THEN statement | line number   (or IF expression GOTO n)
; ELSE, when the condition is false, runs what follows it.
st_if:	call getnum
	call skipsp
	ld c,a
	cp T_THEN
	jr z,if_k
	cp T_GOTO
	jp nz,err_sn
if_k:	inc de
	ld a,(FAC+3)
	or a
	jr z,if_f
	ld a,c
	cp T_GOTO
	jr z,st_goto
thenpt:	call digitp
	jr c,st_goto
	jp exec_stmt
if_f:	ex de,hl		; look for ELSE, outside strings
	ld c,T_ELSE
	call skipto
	ex de,hl
	or a
	ret z
	inc de
	jr thenpt

; GOTO n
st_goto: call getln
	call endchk
goto_num:			; HL = line number
	call gofind
	jp nz,err_ul
	jp goto_line

; GOSUB n: the entry keeps where to come back to.
st_gosub:
	call getln
	call endchk
gosub_num:
	call gofind
	jp nz,err_ul
	push hl
	call cpush
	ld (ix+0),'G'
	call cp_here
	pop hl
	jp goto_line

; ON expression GOTO|GOSUB n1, n2, ...: the expression picks one (none
; when it is 0 or past the end of the list).
st_on:	call getbyte
	push af
	call skipsp
	cp T_GOTO
	jr z,on_k
	cp T_GOSUB
	jp nz,err_sn
on_k:	inc de
	pop bc			; B = the choice
	push af			; the keyword
	ld hl,0			; (stack top) the line picked, 0 for none
	push hl
on_l:	push bc
	call getln
	pop bc
	dec b
	jr nz,on_n
	ex (sp),hl
on_n:	ld a,(de)		; (udec has passed the spaces)
	cp ','
	jr nz,on_e
	inc de
	jr on_l
on_e:	call endchk
	pop hl
	pop af
	ld c,a
	ld a,h
	or l
	ret z
	ld a,c
	cp T_GOTO
	jr z,goto_num
	jr gosub_num

; Record DE and the current line in the entry at IX.
cp_here: ld (ix+11),e
	ld (ix+12),d
	ld hl,(CURLIN)
	ld (ix+13),l
	ld (ix+14),h
	ret

; RETURN: drop the loops begun inside the subroutine, back after its GOSUB.
st_return:
	call endchk
	ld ix,(CSP)
rt_l:	call cs_top
	jp nc,err_rg
	ld a,(ix+0)
	cp 'G'
	jr z,rt_f
	push hl
	pop ix
	jr rt_l
rt_f:	ld (CSP),hl
cs_back: ld e,(ix+11)
	ld d,(ix+12)
	ld l,(ix+13)
	ld h,(ix+14)
	ld (CURLIN),hl
	ret

; IX = an entry or CSTOP. Carry set if it is an entry; HL = the one below it.
cs_top:	push ix
	pop hl
	ld a,h
	cp CSTOP>>8
	ret nc
	push bc
	ld bc,ENTRY
	add hl,bc
	pop bc
	scf
	ret

; The FOR entry of the variable at BC (BC = 0: the innermost loop), looking
; no further than the first entry that is not a FOR loop: carry set, IX at
; the entry and HL at the one below it; carry clear when there is none.
for_find: ld ix,(CSP)
ff_l:	call cs_top
	ret nc
	ld a,(ix+0)
	cp 'F'
	jr nz,ff_no
	ld a,b
	or c
	jr z,ff_yes
	ld a,(ix+1)
	cp c
	jr nz,ff_n
	ld a,(ix+2)
	cp b
	jr z,ff_yes
ff_n:	push hl
	pop ix
	jr ff_l
ff_yes:	scf
	ret
ff_no:	or a
	ret

; New FOR/GOSUB entry -> IX; out of memory when the stack is full.
cpush:	ld hl,(CSP)
	ld bc,0x10000-ENTRY
	add hl,bc
	push hl
	ld bc,0x10000-MEMTOP
	add hl,bc
	jp nc,err_om
	pop ix
	ld (CSP),ix
	ret

; FOR v = a TO b [STEP c]
;  entry: 'F', variable (2), limit (4), step (4), text after the FOR, its line
st_for:	call getname
	call numvar
	push hl
	ld b,h			; a loop already running on v ends here,
	ld c,l			; with the loops inside it
	call for_find
	jr nc,fr_d
	ld (CSP),hl
fr_d:	call synchk
	defb '='
	call getnum
	pop hl
	push hl
	call fp_stfac
	call synchk
	defb T_TO
	call getnum
	call cpush
	ld (ix+0),0		; not a loop until it is complete
	ld bc,3
	call fr_st
	call skipsp
	cp T_STEP
	jr nz,fr_1
	inc de
	call getnum
	jr fr_s
fr_1:	ld a,1
	call fp_froma
fr_s:	ld bc,7
	call fr_st
	pop hl
	ld (ix+1),l
	ld (ix+2),h
	ld (ix+0),'F'
	jp cp_here
fr_st:	push ix			; FAC into the entry at offset BC
	pop hl
	add hl,bc
	jp fp_stfac

; A simple numeric variable named BC (DE after its name) -> HL, made if new.
numvar:	ld a,(VALTYP)
	or a
	jp nz,err_tm
	ld a,(de)
	cp '('
	jp z,err_sn
	jp findmk

; NEXT [v [, v ...]]: v plus the step; the loop goes on while v has not
; passed the limit (in the direction of the step).
st_next: ld bc,0
	call skipsp
	call isend
	jr z,nx_any
	call getname
	call findvar
	jp c,err_nf
	ld b,h
	ld c,l
nx_any:	call for_find
	jp nc,err_nf
	ld (CSP),ix		; loops inside this one are over
	push hl			; the stack without this entry
	ld l,(ix+1)
	ld h,(ix+2)
	push hl
	call fp_ldfac
	push ix
	pop hl
	ld bc,7
	add hl,bc
	call fp_ldarg
	call fp_add
	pop hl
	call fp_stfac
	push ix
	pop hl
	inc hl
	inc hl
	inc hl
	call fp_ldarg
	call fp_cmp		; limit against the new value
	bit 7,(ix+9)
	jr z,nx_up
	cp 1
	jr z,nx_end
	jr nx_go
nx_up:	cp 0xff
	jr z,nx_end
nx_go:	pop hl
	jp cs_back
nx_end:	pop hl
	ld (CSP),hl
	call skipsp
	cp ','
	ret nz
	inc de
	jr st_next

; DIM a(n [, m ...]) [, ...]
st_dim:	call getname
	ld a,(de)
	cp '('
	jp nz,err_sn
	ld a,2
	ld (GVMODE),a
	call array
	call skipsp
	cp ','
	ret nz
	inc de
	jr st_dim

; The rest of the statement is not run (DATA, a DEF's formula).
skipstmt:
	ex de,hl
	call skipst_h
	ex de,hl
	ret

; HL in a statement -> HL at the ':' or 00 that ends it.
skipst_h:
	ld c,':'
; HL -> HL at the next C or 00 outside strings; A = that byte.
skipto:	ld a,(hl)
	or a
	ret z
	cp c
	ret z
	inc hl
	cp '"'
	jr nz,skipto
sh_q:	ld a,(hl)
	or a
	ret z
	inc hl
	cp '"'
	jr nz,sh_q
	jr skipto

st_restore:
	call endchk
	ld hl,0
	ld (DATPTR),hl
	ret

; READ v [, v ...]: the next items of the DATA statements.
st_read:
	push de
	call datfind
	ld (INPTR),de
	pop de
	ld c,':'
	call fillvar
	jr c,rd_bad
	ld hl,(INPTR)
	ld (DATPTR),hl
	cp ','
	ret nz
	inc de
	jr st_read
rd_bad:	ld hl,(DATLIN)		; the error is in the DATA line
	ld (CURLIN),hl
	jp err_sn

; DE = the text of the next DATA item, DATLIN its line; ?OD when none is left.
datfind: ld hl,(DATPTR)
	ld a,h
	or l
	jr nz,df_at
	ld hl,PROG
df_ln:	ld a,(hl)
	inc hl
	or (hl)
	dec hl
	jp z,err_od
	ld (DATLIN),hl
	inc hl
	inc hl
	inc hl
	jr df_st
df_at:	ld a,(hl)
	inc hl
	cp ','
	jr z,df_ok
	cp ':'
	jr z,df_st
df_nx:	ld hl,(DATLIN)
	call nextrec
	jr df_ln
df_st:	ld a,(hl)		; a statement starts at HL
	cp ' '
	jr nz,df_1
	inc hl
	jr df_st
df_1:	cp T_REM
	jr z,df_nx
	cp T_DATA
	jr z,df_d
	call skipst_h
	jr df_at
df_d:	inc hl
df_ok:	ex de,hl
	ret

; READ and INPUT: the variable at DE gets the item at INPTR (C as for
; getdatum), INPTR moves past it -> A = the character after the variable;
; carry, the variable unchanged, when the item does not fit it.
fillvar: push bc
	call getvar_c
	pop bc
	ld a,(VALTYP)
	push hl
	push af
	push de
	ld de,(INPTR)
	call getdatum
	ld (INPTR),de
	pop de
	pop bc
	pop hl
	ret c
	ld a,b
	call assign
	call skipsp
	or a
	ret

; DE at a typed or DATA item, A = the type wanted, C = a character that
; also ends an unquoted string besides ',' and 00 -> the item in FAC, DE at
; what follows it; carry when it is not an item of that type.
getdatum:
	ld (VALTYP),a
	call skipsp
	ld a,(VALTYP)
	or a
	jr nz,gd_s
	call snum0		; (an empty item is 0: DATA ,5)
	jr gd_e
gd_s:	ld a,(de)
	cp '"'
	jr nz,gd_u
	inc de
	call strlit
	jr gd_e
gd_u:	ld h,d			; unquoted: up to ',' or C, trailing spaces dropped
	ld l,e
	ld b,0
gd_ul:	ld a,(de)
	or a
	jr z,gd_ue
	cp ','
	jr z,gd_ue
	cp c
	jr z,gd_ue
	inc de
	cp ' '
	jr z,gd_ul
	ld a,e
	sub l
	ld b,a
	jr gd_ul
gd_ue:	push bc
	call mktemp
	pop bc
gd_e:	call skipsp
	cp ','
	ret z
	or a
	ret z
	cp c
	ret z
	scf
	ret

; snum, with FAC 0 when there is no number.
snum0:	call snum
	ret nc
	xor a
	jp fp_froma

; A number with an optional sign at DE -> FAC; carry if there is none.
snum:	ld a,(de)
	cp '-'
	jr z,sn_m
	cp '+'
	jr nz,sn_p
	inc de
sn_p:	jp fp_parse
sn_m:	inc de
	call fp_parse
	ret c
	call fp_neg
	or a
	ret

; DEF FNa(v) = formula: the function's entry keeps where its text is.
st_def:	call indirect
	call synchk
	defb T_FN
	call getname
	ld a,(VALTYP)
	or a
	jp nz,err_tm
	set 7,c
	call findmk
	ld (hl),e
	inc hl
	ld (hl),d
	call synchk
	defb '('
	call getname
	call numvar
	call synchk
	defb ')'
	call synchk
	defb '='
	jp skipstmt

; ?ID in direct mode.
indirect:
	ld hl,(CURLIN)
	ld a,h
	or l
	ret nz
	jp err_id

; POKE address, byte
st_poke: call getaddr
	push hl
	call synchk
	defb ','
	call getbyte
	pop hl
	ld (hl),a
	ret

; DOKE address, word
st_doke: call getaddr
	push hl
	call synchk
	defb ','
	call getaddr
	pop bc
	ld a,l
	ld (bc),a
	inc bc
	ld a,h
	ld (bc),a
	ret

; OUT port, byte
st_out:	call getbyte
	push af
	call synchk
	defb ','
	call getbyte
	pop bc
	ld c,b
	out (c),a
	ret

; WAIT port, mask [, invert]: until a bit of the mask reads 1 (after the
; invert), watching for the break key.
st_wait: call getbyte
	push af
	call synchk
	defb ','
	call getbyte
	push af
	call skipsp
	cp ','
	ld a,0
	jr nz,wt_n
	inc de
	call getbyte
wt_n:	ld h,a
	pop af
	ld l,a
	pop af
	ld c,a
wt_l:	call brknow
	in a,(c)
	xor h
	and l
	jr z,wt_l
	ret

st_cls:	call endchk
	ld a,0x0c
	rst ROUT
	xor a
	ld (POSN),a
	ret

st_monitor:
	rst SCAL
	defb S_MRET

; CLEAR [n]: variables cleared, and n bytes of string space.
st_clear:
	call skipsp
	call isend
	jr z,clrvars
	call getaddr
	call endchk
	push de
	ex de,hl
	ld hl,MEMTOP
	or a
	sbc hl,de
	jp c,err_om
	push hl
	ld de,(PROGEND)
	inc de
	inc de
	sbc hl,de
	pop hl
	jp c,err_om
	ld (STRBOT),hl
	pop de
	; fall into clrvars

; No variables, strings, loops, DATA position or CONT.
clrvars: ld hl,(PROGEND)
	inc hl
	inc hl
	ld (VARTAB),hl
	ld (ARYTAB),hl
	ld (STREND),hl
	ld hl,MEMTOP
	ld (FRETOP),hl
	ld hl,CSTOP
	ld (CSP),hl
	ld hl,TMPSTR
	ld (TMPPTR),hl
	ld hl,0
	ld (DATPTR),hl
	ld (OLDTXT),hl
	ret

; HL = bytes free between the arrays and the string space.
memfree: ld hl,(STRBOT)
	ld bc,(STREND)
	or a
	sbc hl,bc
	ret

st_new:	call endchk
	call donew
	jp ready

donew:	ld hl,PROG
	ld (PROGEND),hl
	xor a
	ld (hl),a
	inc hl
	ld (hl),a
	jr clrvars

; RUN [n]: variables and loops cleared first.
st_run:	call clrvars
	call skipsp
	call isend
	jr z,rn_1
	call getln
	call endchk
	jp goto_num
rn_1:	ld hl,PROG
	ld a,(hl)
	inc hl
	or (hl)
	dec hl
	jp z,ready
	jp goto_line
