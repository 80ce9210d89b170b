; BASIC's expressions: the precedence levels, the primaries (numbers,
; strings, variables, functions, FN calls), variables and arrays, and the
; small parsing helpers every statement uses. Arithmetic is the FP
; package's; strings are in basic_string.asm.
;
; Levels, loosest first: OR, AND, NOT, comparisons, + -, * /, unary - +, ^.
; Every level returns with DE at the next character that is not a space
; and that character in A, so the level above need not look again.

; Expression at DE -> FAC and VALTYP.
eval:	call and_l
ev_l:	cp T_OR
	ret nz
	inc de
	call fac_int
	push hl
	call and_l
	call fac_int
	pop bc
	ld a,h
	or b
	ld h,a
	ld a,l
	or c
	ld l,a
	call int_res
	jr ev_l

and_l:	call not_l
an_l:	cp T_AND
	ret nz
	inc de
	call fac_int
	push hl
	call not_l
	call fac_int
	pop bc
	ld a,h
	and b
	ld h,a
	ld a,l
	and c
	ld l,a
	call int_res
	jr an_l

not_l:	call skipsp
	cp T_NOT
	jr nz,rel_l
	inc de
	call not_l
	call fac_int
	ld a,h
	cpl
	ld h,a
	ld a,l
	cpl
	ld l,a
	; fall into int_res

; FAC = HL, a number.
int_res: call fp_fromint
	xor a
	ld (VALTYP),a
	jp skipsp

; FAC, a number, -> HL (-32768..32767).
fac_int: call chknum
	jp fp_toint

; Comparisons give -1 (true) or 0. C collects the wanted relations:
; bit 0 less, bit 1 equal, bit 2 greater.
rel_l:	call add_l
rl_l:	ld c,0
rl_r:	cp '<'
	jr nz,rl_1
	set 0,c
	jr rl_n
rl_1:	cp '='
	jr nz,rl_2
	set 1,c
	jr rl_n
rl_2:	cp '>'
	jr nz,rl_d
	set 2,c
rl_n:	inc de
	call skipsp
	jr rl_r
rl_d:	inc c
	dec c
	ret z
	push bc
	call pushl
	call add_l
	call popl
	jr nz,rl_s
	call fp_cmp
rl_c:	add a,2			; 1 less, 2 equal, 3 -> 4 greater
	cp 3
	jr c,rl_m
	inc a
rl_m:	pop bc
	and c
	ld hl,0
	jr z,rl_f
	dec hl
rl_f:	call int_res
	jr rl_l
rl_s:	call strcmp
	jr rl_c

; Push the left operand (FAC and its type) under the caller's return.
pushl:	pop hl
	ld a,(VALTYP)
	push af
	push hl
	jp fp_pushfac

; Pop it into ARG: Z if both operands are numbers, NZ if both are strings,
; ?TM if they differ.
popl:	pop hl
	pop bc
	ld (ARG),bc
	pop bc
	ld (ARG+2),bc
	pop af
	push hl
	ld hl,VALTYP
	cp (hl)
	jp nz,err_tm
	or a
	ret

add_l:	call mul_l
ad_l:	cp '+'
	jr z,ad_o
	cp '-'
	ret nz
ad_o:	inc de
	push af
	call pushl
	call mul_l
	call popl
	pop bc
	jr nz,ad_s
	ld a,b
	cp '+'
	jr nz,ad_m
	call fp_add
	jr ad_n
ad_m:	call fp_sub
ad_n:	call skipsp
	jr ad_l
ad_s:	ld a,b
	cp '+'
	jp nz,err_tm
	call concat
	jr ad_n

mul_l:	call neg_l
ml_l:	cp '*'
	jr z,ml_o
	cp '/'
	ret nz
ml_o:	inc de
	push af
	call pushl
	call neg_l
	call popl
	pop bc
	jp nz,err_tm
	ld a,b
	cp '*'
	jr nz,ml_d
	call fp_mul
	jr ml_n
ml_d:	call fp_div
ml_n:	call skipsp
	jr ml_l

; Unary minus binds looser than ^: -2^2 is -4.
neg_l:	call skipsp
	cp '-'
	jr z,ng_m
	cp '+'
	jr nz,pow_l
	inc de
	jr neg_l
ng_m:	inc de
	call neg_l
negate:	call chknum
	call fp_neg
	jp skipsp

; ^ from the left; its right side may carry a sign: 2^-1.
pow_l:	call primary
pw_l:	cp '^'
	ret nz
	inc de
	call pushl
	call un_p
	call popl
	jp nz,err_tm
	call fp_pow
	call skipsp
	jr pw_l
un_p:	call skipsp
	cp '-'
	jr z,up_m
	cp '+'
	jr nz,primary
	inc de
	jr un_p
up_m:	inc de
	call un_p
	jr negate

primary: ld hl,0x10000-STKLIM	; formula nested too deep for the stack
	add hl,sp
	jp nc,err_om
	call skipsp
	cp '('
	jr nz,pm_1
	inc de
	call eval
	call synchk
	defb ')'
	ret
pm_1:	cp '"'
	jr nz,pm_2
	inc de
	call strlit
	jp skipsp
pm_2:	cp '&'
	jr z,pm_n
	cp '.'
	jr z,pm_n
	sub '0'
	cp 10
	jr nc,pm_3
	push de			; a whole number below 65536 without a point or
	call udec		; an exponent goes the short way
	jr c,pm_l
	ld a,(de)
	cp '.'
	jr z,pm_l
	cp 'E'
	jr z,pm_l
	pop af
	call fp_fromuint
	jr pm_t
pm_l:	pop de
pm_n:	call fp_parse
	jp c,err_sn
pm_t:	xor a
	ld (VALTYP),a
	jp skipsp
pm_3:	ld a,(de)
	call isletter
	jr c,pm_4
	call getvar_e
	ld a,(VALTYP)
	or a
	jr nz,pm_sv
	call fp_ldfac
	jp skipsp
pm_sv:	ld (FAC),hl
	jp skipsp
pm_4:	inc de
	cp T_FN
	jr z,fn_call
	cp T_LEN
	jp nc,strfn
	sub T_SGN
	jp c,err_sn
	push af			; a function of one number (FRE: of anything)
	call parg
	pop af
	cp T_FRE-T_SGN
	call nz,chknum
	call fn_go
	xor a
	ld (VALTYP),a
	jp skipsp
fn_go:	ld hl,fn_tab
	jp jumpa

; The handlers of the functions from T_SGN: FAC in, FAC out, DE kept.
fn_tab:	defw fp_sgn,fp_int,fp_abs,f_usr,f_fre,f_inp,f_pos,fp_sqr
	defw fp_rnd,fp_log,fp_exp,fp_cos,fp_sin,fp_tan,fp_atn,f_peek
	defw f_deek

; USR(address): the machine code there runs; its HL is the value.
f_usr:	call fp_toaddr
	push de
	ld bc,fu_r
	push bc
	jp (hl)
fu_r:	pop de
	jp fp_fromint

f_inp:	call fp_toint
	call lowbyte
	ld c,a
	in a,(c)
	jp fp_froma

f_pos:	ld a,(POSN)
	jp fp_froma

f_peek:	call fp_toaddr
	ld a,(hl)
	jp fp_froma

f_deek:	call fp_toaddr
	ld a,(hl)
	inc hl
	ld h,(hl)
	ld l,a
	jp fp_fromuint

; FNa(x): the DEF's formula with its variable set to x for the while.
fn_call: call getname
	ld a,(VALTYP)
	or a
	jp nz,err_tm
	set 7,c
	call findvar
	jp c,err_uf
	ld a,(hl)
	inc hl
	ld h,(hl)
	ld l,a			; the DEF's text, at its '('
	push hl
	call parg
	call chknum
	pop hl
	push de
	ex de,hl
	inc de
	call getname
	call findmk
	ld c,(hl)		; the variable's value is kept on the stack
	inc hl
	ld b,(hl)
	inc hl
	push bc
	ld c,(hl)
	inc hl
	ld b,(hl)
	push bc
	dec hl
	dec hl
	dec hl
	push hl
	call fp_stfac
	call synchk
	defb ')'
	call synchk
	defb '='
	call getnum
	pop hl
	pop bc
	inc hl
	inc hl
	ld (hl),c
	inc hl
	ld (hl),b
	pop bc
	dec hl
	dec hl
	dec hl
	ld (hl),c
	inc hl
	ld (hl),b
	pop de
	jp skipsp

; ( expression )
parg:	call synchk
	defb '('
	call eval
	call synchk
	defb ')'
	ret

; Expression that must be a number -> FAC.
getnum:	call eval
chknum:	push af
	ld a,(VALTYP)
	or a
	jp nz,err_tm
	pop af
	ret

chkstr:	push af
	ld a,(VALTYP)
	or a
	jp z,err_tm
	pop af
	ret

; Expression -> HL, -32768..32767; A = the character after it.
getint:	call getnum
	call fp_toint
	jp skipsp

; Expression -> HL as an address or word (-32768..65535).
getaddr: call getnum
	call fp_toaddr
	jp skipsp

; Expression -> A, 0..255.
getbyte: call getint
lowbyte: ld a,h
	or a
	jp nz,err_fc
	ld a,l
	ret

; ---- Variables ---------------------------------------------------------------
; A name at DE -> BC (B its first letter, bit 7 set for a string; C the
; second letter or digit, or 0), DE after it and the spaces that follow,
; VALTYP its type. Only the first two characters count. Spaces inside a
; name are passed over, as the period's BASICs do: A B is AB, X (1) an
; element of X.
getname: call skipsp
	call isletter
	jp c,err_sn
	ld b,a
	ld c,0
	inc de
	call skipsp
	call isalnum
	jr c,gn_t
	ld c,a
gn_s:	inc de
	call skipsp
	call isalnum
	jr nc,gn_s
gn_t:	cp '$'
	ld a,0
	jr nz,gn_n
	inc de
	set 7,b
	inc a
gn_n:	ld (VALTYP),a
	jp skipsp

; Carry unless A is a letter or a digit; A kept.
isalnum: cp '0'
	ret c
	cp '9'+1
	jr nc,isletter
	or a
	ret

; Carry unless A is a letter; A kept.
isletter:
	cp 'A'
	ret c
	cp 'Z'+1
	ccf
	ret

; A variable (or array element) at DE -> HL = its value. getvar_c makes
; a missing simple variable, as an assignment needs; getvar_e, for a
; formula, gives a missing one's value 0 without making it, so nothing
; moves while a formula is worked out.
getvar_c: ld a,1
	jr gv
getvar_e: xor a
gv:	ld (GVMODE),a
	call getname
	ld a,(de)
	cp '('
	jp z,array
	call findvar
	ret nc
	ld a,(GVMODE)
	or a
	jr nz,mkvar
	ld hl,ZERO
	ret

ZERO:	defb 0,0,0,0		; the value of a variable not yet made

; The simple variable named BC -> HL = its value; carry if there is none.
; Keeps BC and DE.
findvar: push de
	ld hl,(VARTAB)
	ld de,6
fv_l:	ld a,(ARYTAB)
	cp l
	jr nz,fv_c
	ld a,(ARYTAB+1)
	cp h
	jr z,fv_no
fv_c:	ld a,(hl)
	cp b
	jr nz,fv_n
	inc hl
	ld a,(hl)
	dec hl
	cp c
	jr z,fv_y
fv_n:	add hl,de
	jr fv_l
fv_y:	inc hl
	inc hl
	pop de
	or a
	ret
fv_no:	pop de
	scf
	ret

; findvar, making the variable (value 0) when there is none.
findmk:	call findvar
	ret nc
mkvar:	push bc
	ld hl,(ARYTAB)
	ld bc,6
	call gap
	pop bc
	ld hl,(ARYTAB)
	push hl
	ld (hl),b
	inc hl
	ld (hl),c
	inc hl
	xor a
	ld (hl),a
	inc hl
	ld (hl),a
	inc hl
	ld (hl),a
	inc hl
	ld (hl),a
	inc hl
	ld (ARYTAB),hl
	push bc
	call arfix
	pop bc
	pop hl
	inc hl
	inc hl
	ret

; The arrays have moved up: their strings are marked with the descriptors'
; new places. Keeps DE.
arfix:	push de
	ld hl,(ARYTAB)
af_a:	ld de,(STREND)
	or a
	sbc hl,de
	add hl,de
	jr z,af_x
	ld a,(hl)
	push hl
	inc hl
	inc hl
	ld c,(hl)
	inc hl
	ld b,(hl)
	inc hl
	ex (sp),hl
	add hl,bc
	ex (sp),hl		; (stack) = the next array, HL at the dimensions
	bit 7,a
	jr z,af_n
	ld c,(hl)
	inc hl
	ld b,0
	add hl,bc
	add hl,bc
af_e:	pop de
	push de
	or a
	sbc hl,de
	add hl,de
	jr z,af_n
	call setbp
	inc hl
	inc hl
	inc hl
	inc hl
	jr af_e
af_n:	pop hl
	jr af_a
af_x:	pop de
	ret

; Open BC bytes at HL, moving everything from there to STREND up; ?OM when
; it would meet the string space. Keeps DE.
gap:	push de
	push hl
	ld hl,(STREND)
	push hl
	add hl,bc
	jp c,err_om
	call roomchk
	ld (STREND),hl
	dec hl
	ex de,hl		; DE = the new last byte
	pop hl
	pop bc
	push hl
	or a
	sbc hl,bc		; bytes to move
	ld b,h
	ld c,l
	pop hl
	dec hl			; the old last byte
	ld a,b
	or c
	jr z,gp_e
	lddr
gp_e:	pop de
	ret

; ?OM unless HL is below the string space. Keeps HL.
roomchk: push hl
	ld bc,(STRBOT)
	or a
	sbc hl,bc
	pop hl
	ret c
	jp err_om

; An array element: name BC, DE at its '(' -> HL = the element. GVMODE 2
; (DIM) makes the array with the sizes given instead (?DD if it exists);
; otherwise a missing array is made with 11 elements (0-10) a dimension.
; The subscripts go on the stack; ARNAME, SUBCNT and ARTXT hold the rest
; once they are all worked out (a subscript may itself use an array).
array:	push bc
	ld a,(GVMODE)
	push af
	ld l,0
ay_s:	push hl
	inc de
	call getint
	bit 7,h
	jp nz,err_fc
	pop bc
	push hl
	ld l,c
	inc l
	cp ','
	jr z,ay_s
	call synchk
	defb ')'
	ld (ARTXT),de
	ld a,l
	ld (SUBCNT),a
	ld h,0
	add hl,hl
	add hl,sp
	inc hl
	ld a,(hl)
	ld (GVMODE),a
	inc hl
	ld c,(hl)
	inc hl
	ld b,(hl)
	ld (ARNAME),bc
	xor a
	bit 7,b
	jr z,ay_t
	inc a
ay_t:	ld (VALTYP),a
	ld hl,(ARYTAB)
ay_f:	ld de,(STREND)
	or a
	sbc hl,de
	add hl,de
	jr z,ay_new
	ld a,(hl)
	cp b
	jr nz,ay_nx
	inc hl
	ld a,(hl)
	dec hl
	cp c
	jr z,ay_got
ay_nx:	inc hl
	inc hl
	ld e,(hl)
	inc hl
	ld d,(hl)
	dec hl
	dec hl
	dec hl
	add hl,de
	jr ay_f
ay_got:	ld a,(GVMODE)
	cp 2
	jp z,err_dd
	jp ay_acc

ay_new:	call subs1		; product of the sizes
	ld a,(SUBCNT)
	ld b,a
	ld hl,1
an_p:	push bc
	call dimsz
	call mulu
	jp c,err_om
	pop bc
	dec iy
	dec iy
	djnz an_p
	add hl,hl		; 4 bytes an element, then the header
	jp c,err_om
	add hl,hl
	jp c,err_om
	ld a,(SUBCNT)
	add a,a
	add a,5
	ld c,a
	ld b,0
	add hl,bc
	jp c,err_om
	push hl
	ld de,(STREND)
	add hl,de
	jp c,err_om
	call roomchk
	ld (STREND),hl
	pop bc
	push bc
	push de
	ld h,d			; all zero (strings empty)
	ld l,e
	ld (hl),0
	dec bc
	inc de
	ldir
	pop ix			; the header: name, size, dimensions, sizes
	pop hl
	ld (ix+2),l
	ld (ix+3),h
	ld hl,(ARNAME)
	ld (ix+0),h
	ld (ix+1),l
	ld a,(SUBCNT)
	ld (ix+4),a
	push ix
	pop hl
	ld bc,5
	add hl,bc
	call subs1
an_d:	push af
	call dimsz
	ld (hl),c
	inc hl
	ld (hl),b
	inc hl
	dec iy
	dec iy
	pop af
	dec a
	jr nz,an_d
	ld a,(GVMODE)
	cp 2
	jr nz,an_r
	ld a,(SUBCNT)		; DIM: done
	ld b,a
an_x:	pop hl
	djnz an_x
	pop af
	pop bc
	ld de,(ARTXT)
	ret
an_r:	push ix
	pop hl

; HL = the array: the element of the subscripts on the stack.
ay_acc:	push hl
	pop ix
	ld a,(SUBCNT)
	cp (ix+4)
	jp nz,err_bs
	ld l,a
	ld h,0
	add hl,hl
	inc hl
	inc hl
	inc hl
	push ix
	pop bc
	add hl,bc
	push hl
	pop iy			; IY = the size of the last dimension
	pop hl			; the last subscript: the index so far
	call bndchk
aa_l:	ld a,(SUBCNT)
	dec a
	jr z,aa_e
	ld (SUBCNT),a
	dec iy
	dec iy
	ld c,(iy+0)
	ld b,(iy+1)
	call mulu
	pop de
	push hl
	ex de,hl
	call bndchk
	pop de
	add hl,de
	jr aa_l
aa_e:	add hl,hl
	add hl,hl
	push ix
	pop bc
	add hl,bc
	ld bc,5
	add hl,bc
	ld c,(ix+4)
	ld b,0
	add hl,bc
	add hl,bc
	pop af
	pop bc
	ld de,(ARTXT)
	ret

; ?BS unless the subscript HL is below the size at IY.
bndchk:	ld c,(iy+0)
	ld b,(iy+1)
	push hl
	or a
	sbc hl,bc
	pop hl
	ret c
	jp err_bs

; IY = the first subscript on the stack (under the caller's return and
; one more word); A = the count.
subs1:	ld a,(SUBCNT)
	push hl
	ld l,a
	ld h,0
	add hl,hl
	add hl,sp
	inc hl
	inc hl
	push hl
	pop iy
	pop hl
	ret

; BC = the size of the dimension whose subscript is at IY.
dimsz:	ld a,(GVMODE)
	cp 2
	ld bc,11
	ret nz
	ld c,(iy+0)
	ld b,(iy+1)
	inc bc
	ret

; HL = BC * HL unsigned; carry if the product needs more than 16 bits.
mulu:	ex de,hl
	ld hl,0
	ld a,16
mu_l:	add hl,hl
	ret c
	sla c
	rl b
	jr nc,mu_s
	add hl,de
	ret c
mu_s:	dec a
	jr nz,mu_l
	ret

; ---- Small parsing helpers ---------------------------------------------------
; A = the character at DE after spaces.
skipsp:	ld a,(de)
	cp ' '
	ret nz
	inc de
	jr skipsp

; Z if A ends a statement.
isend:	or a
	ret z
	cp ':'
	ret z
	cp T_ELSE
	ret

; call synchk / defb c: the next character must be c; A = the one after.
synchk:	ex (sp),hl
	call skipsp
	cp (hl)
	inc hl
	ex (sp),hl
	jp nz,err_sn
	inc de
	jr skipsp

; Carry if the character at DE (after spaces) is a digit.
digitp:	call skipsp
	sub '0'
	cp 10
	ret

; A line number at DE -> HL.
getln:	call digitp
	jp nc,err_sn
	call udec
	jp c,err_sn
	ret

; Decimal digits at DE -> HL, spaces among and after them passed over
; (GOSUB 1 00 is GOSUB 100); carry if above 65535. Keeps BC.
udec:	ld hl,0
ud_l:	call skipsp
	sub '0'
	cp 10
	jr nc,ud_e
	inc de
	push bc
	ld b,h
	ld c,l
	add hl,hl
	jr c,ud_o
	add hl,hl
	jr c,ud_o
	add hl,bc
	jr c,ud_o
	add hl,hl
	jr c,ud_o
	ld c,a
	ld b,0
	add hl,bc
	pop bc
	jr nc,ud_l
	ret
ud_o:	pop bc
	ret
ud_e:	or a
	ret
