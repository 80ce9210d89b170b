; Ostrel BASIC, the functions of floating point: SQR, SIN, COS, TAN, ATN,
; LOG, EXP and ^, built on the arithmetic of basic_float.asm and sharing
; its workspace and rules (registers, errors, the fp_ prefix).
;
; Each function brings its argument into a small range where a polynomial
; holds to the 24 bits of the mantissa, the coefficients being fitted to
; the least largest relative error over that range:
;   SIN, COS  half turns off: x = k*pi + r, |r| <= pi/2, with pi split in
;             two parts so that k times the first stays exact
;   ATN       1/x above 1, then a turn by pi/6 above 1/4: |t| < 0.287
;   LOG       x = m * 2^E with sqr(1/2) <= m < sqr(2), s = (m-1)/(m+1)
;   EXP       e^x = 2^n * e^r, |r| <= ln(2)/2, ln 2 split as pi is
;   SQR       Newton's iteration from the halved exponent
;   ^         repeated squaring for whole powers below 256, else EXP(y*LOG(x))
;
; The steps between are written as calculations for fp_calc: one byte per
; step, the operation in the top 3 bits and its operand in the low 5.

; ---- calculations -------------------------------------------------------
FP_LD:	equ 0x00		; FAC = x
FP_ST:	equ 0x20		; x = FAC
FP_ADD:	equ 0x40		; FAC = x + FAC
FP_SUB:	equ 0x60		; FAC = x - FAC
FP_MUL:	equ 0x80		; FAC = x * FAC
FP_DIV:	equ 0xa0		; FAC = x / FAC
FP_CALL: equ 0xc0		; call the routine whose address follows
FP_END:	equ 0xe0		; back to the code after this byte
; Operands 0-8: numbers in the workspace at FPWORK + 4n.
X_FAC:	equ 0
X_ARG:	equ 1
X_T1:	equ 2
X_T2:	equ 3
X_T3:	equ 4
X_T4:	equ 5
X_T5:	equ 6
X_T6:	equ 8
; Operands 9-31: the constants at fp_k, in their order there.
K_ONE:	equ 9
K_HALF:	equ 10
K_RPI:	equ 11
K_P1:	equ 12
K_P2:	equ 13
K_Q1:	equ 14
K_Q2:	equ 15
K_2OPI:	equ 16
K_SQR3:	equ 17
K_PI6:	equ 18
K_PI2:	equ 19
K_LN2:	equ 20
K_L1:	equ 21
K_L2:	equ 22

; Carry out the calculation in the bytes after the call, then go on after
; its FP_END.
fp_calc: pop hl
fp_calc1: ld a,(hl)
	inc hl
	cp FP_CALL
	jr nc,fp_calc4
	push hl
	ld c,a
	and 0x1f		; the operand's address
	cp 9
	ld hl,FPWORK
	jr c,fp_calc2
	ld hl,fp_k-36
fp_calc2: add a,a
	add a,a
	add a,l
	ld l,a
	jr nc,fp_calc3
	inc h
fp_calc3: ld a,c
	call fp_calcop
fp_calcr: pop hl
	jr fp_calc1
fp_calc4: cp FP_END
	jr c,fp_calc5
	jp (hl)
fp_calc5: ld c,(hl)		; FP_CALL: the routine returns to fp_calcr
	inc hl
	ld b,(hl)
	inc hl
	push hl
	ld hl,fp_calcr
	push hl
	push bc
	ret
fp_calcop: cp FP_ST
	jp c,fp_ldfac
	cp FP_ADD
	jp c,fp_stfac
	cp FP_SUB
	jp c,fp_addm
	cp FP_MUL
	jp c,fp_subm
	cp FP_DIV
	jp c,fp_mulm
	jp fp_divm

; ---- polynomials --------------------------------------------------------
; FAC = P(FAC): HL -> n, then the n+1 coefficients from the highest power
; down (Horner's rule). Uses fp_t5.
fp_poly: push hl
	ld hl,fp_t5
	call fp_stfac
	pop hl
	ld a,(hl)
	inc hl
	call fp_ldfac		; leaves HL at the next coefficient
fp_poly1: push af
	push hl
	ld hl,fp_t5
	call fp_mulm
	pop hl
	call fp_ldarg
	push hl
	call fp_add
	pop hl
	pop af
	dec a
	jr nz,fp_poly1
	ret

; FAC = FAC * P(FAC^2), the table as for fp_poly. Uses fp_t4, fp_t5.
fp_opoly: push hl
	ld hl,fp_t4
	call fp_stfac
	call fp_sqfac
	pop hl
	call fp_poly
	ld hl,fp_t4
	jp fp_mulm

; ---- the functions ------------------------------------------------------
; FAC = SQR(FAC); ?FC below 0. Uses fp_t1, fp_t2.
fp_sqr:	call fp_nneg
	ret z
	ld hl,fp_t1
	call fp_stfac
	ld a,(fp_fac+3)		; first guess: the exponent halved,
	add a,129		; within a factor sqr(2) of the root
	rra
	ld (fp_fac+3),a
	ld b,4			; each step squares the error
fp_sqr1: push bc
	call fp_calc		; y = (y + x/y) / 2
	db FP_ST|X_T2, FP_DIV|X_T1, FP_ADD|X_T2, FP_END
	ld hl,fp_fac+3
	dec (hl)
	pop bc
	djnz fp_sqr1
	ret

; ?FC if FAC is negative; else A = its exponent, Z when it is 0.
fp_nneg: ld a,(fp_fac+2)
	or a
	jp m,err_fc
	ld a,(fp_fac+3)
	or a
	ret

; FAC = TAN(FAC) = SIN/COS. Uses fp_t1 .. fp_t6.
fp_tan:	call fp_calc
	db FP_ST|X_T3, FP_CALL
	dw fp_sin
	db FP_ST|X_T6, FP_LD|X_T3, FP_CALL
	dw fp_cos
	db FP_DIV|X_T6, FP_END
	ret

; FAC = COS(FAC), SIN(FAC): x = k*pi + r, |r| <= pi/2, k*pi taken off in
; two parts, k*p1 exact while k < 4096; then sin(x) = (-1)^k sin(r) and
; cos(x) = (-1)^k sin(pi/2 - |r|). Uses fp_t1, fp_t2, fp_t4, fp_t5.
fp_cos:	ld a,1
	jr fp_sc
fp_sin:	xor a
fp_sc:	push af
	ld a,(fp_fac+3)		; from 2^24 up, where the numbers are 2 or
	cp 153			; more apart, all angles are as good as 0
	call nc,fp_zero
	call fp_calc
	db FP_ST|X_T1, FP_MUL|K_RPI, FP_ADD|K_HALF, FP_CALL
	dw fp_int
	db FP_CALL
	dw fp_odd
	db FP_ST|X_T2, FP_MUL|K_P1, FP_SUB|X_T1, FP_ST|X_T1
	db FP_LD|X_T2, FP_MUL|K_P2, FP_SUB|X_T1, FP_END
	pop af
	or a
	jr z,fp_sin1
	call fp_abs
	call fp_calc
	db FP_SUB|K_Q1, FP_ADD|K_Q2, FP_END
fp_sin1: call fp_calc		; v = r / (pi/2), |v| <= 1
	db FP_MUL|K_2OPI, FP_END
	ld hl,fp_ksin
	call fp_opoly
	ld a,(fp_fac+3)		; rounding may take it just past 1
	cp 129
	call nc,fp_sgn
	ld a,(fp_flag)
	or a
	ret z
	jp fp_neg

; fp_flag = 0x80 if FAC, a whole number, is odd, else 0; A the same.
; FAC is kept.
fp_odd:	ld a,(fp_fac+3)
	cp 153			; 2^24 and up: even
	ld a,0
	jr nc,fp_odd1
	call fp_fix
	ld a,l
	rrca
	and 0x80
fp_odd1: ld (fp_flag),a
	ret

; FAC = ATN(FAC), in -pi/2..pi/2. Uses fp_t1, fp_t2, fp_t4, fp_t5.
fp_atn:	ld a,(fp_fac+2)
	push af			; atn(-x) = -atn(x)
	call fp_abs
	ld a,(fp_fac+3)
	cp 129
	push af			; NC: x >= 1, atn(x) = pi/2 - atn(1/x)
	jr c,fp_at1
	call fp_calc
	db FP_DIV|K_ONE, FP_END
fp_at1:	ld a,(fp_fac+3)
	cp 127
	push af			; NC: x >= 1/4, atn(x) = pi/6 - atn(t),
	jr c,fp_at2		; t = (1 - x*sqr3) / (x + sqr3)
	call fp_calc
	db FP_ST|X_T1, FP_MUL|K_SQR3, FP_SUB|K_ONE, FP_ST|X_T2
	db FP_LD|X_T1, FP_ADD|K_SQR3, FP_DIV|X_T2, FP_END
fp_at2:	ld hl,fp_katn
	call fp_opoly
	pop af
	ld hl,fp_k+4*(K_PI6-9)
	call nc,fp_subm
	pop af
	ld hl,fp_k+4*(K_PI2-9)
	call nc,fp_subm
	pop af
	or a
	ret p
	jp fp_neg

; FAC = LOG(FAC), the natural logarithm; ?FC for 0 and below. Uses fp_t1,
; fp_t2, fp_t4, fp_t5.
fp_log:	call fp_nneg
	jp z,err_fc
	ld b,a
	ld a,(fp_fac+2)		; m = the mantissa, doubled below sqr(1/2)
	cp 0x35
	ld a,128
	adc a,0
	ld (fp_fac+3),a
	ld c,a
	ld a,b
	sub c
	push af			; E
	call fp_calc		; ln m, from s = (m-1)/(m+1)
	db FP_ST|X_T1, FP_SUB|K_ONE, FP_CALL
	dw fp_neg
	db FP_ST|X_T2, FP_LD|X_T1, FP_ADD|K_ONE, FP_DIV|X_T2, FP_END
	ld hl,fp_klog
	call fp_opoly
	ld hl,fp_t1
	call fp_stfac
	pop af
	ld l,a
	rla
	sbc a,a
	ld h,a
	call fp_fromint
	call fp_calc		; + E ln 2
	db FP_MUL|K_LN2, FP_ADD|X_T1, FP_END
	ret

; FAC = EXP(FAC); ?OV above about 88. Uses fp_t1, fp_t2, fp_t5.
fp_exp:	ld a,(fp_fac+3)
	cp 136
	jr c,fp_ex1
	ld a,(fp_fac+2)		; |x| >= 128
	or a
	jr fp_ex2
fp_ex1:	call fp_calc		; x = n ln 2 + r, ln 2 in two parts
	db FP_ST|X_T1, FP_LD|K_LN2, FP_DIV|X_T1, FP_ADD|K_HALF, FP_CALL
	dw fp_int
	db FP_ST|X_T2, FP_MUL|K_L1, FP_SUB|X_T1, FP_ST|X_T1
	db FP_LD|X_T2, FP_MUL|K_L2, FP_SUB|X_T1, FP_ST|X_T1, FP_LD|X_T2, FP_END
	call fp_toint
	push hl
	call fp_calc
	db FP_LD|X_T1, FP_END
	ld hl,fp_kexp
	call fp_poly
	pop bc			; e^r * 2^n
	ld a,(fp_fac+3)
	ld l,a
	ld h,0
	add hl,bc
	ld a,h
	or a
	jr nz,fp_ex2
	or l
	jp z,fp_zero
	ld (fp_fac+3),a
	ret
fp_ex2:	jp m,fp_zero		; S: below 2^-128
	jp err_ov

; FAC = ARG ^ FAC; ?FC for a negative base and a fraction power, ?/0 for
; 0 to a negative power. Uses fp_t1 .. fp_t5.
fp_pow:	ld a,(fp_fac+3)
	or a
	ld hl,fp_k+4*(K_ONE-9)
	jp z,fp_ldfac		; x^0 = 1
	ld a,(fp_arg+3)
	or a
	jr nz,fp_pw1
	ld a,(fp_fac+2)
	or a
	jp m,err_dz
	jp fp_zero		; 0^y = 0
fp_pw1:	call fp_calc		; y, x
	db FP_ST|X_T3, FP_LD|X_ARG, FP_ST|X_T4, FP_LD|X_T3, FP_CALL
	dw fp_int
	db FP_END
	ld hl,fp_t3
	call fp_ldarg
	call fp_cmp		; Z: y is whole
	ld b,a			; B = 0: y is whole
	jr nz,fp_pwg
	ld a,(fp_t3+3)
	cp 137
	jr nc,fp_pwg
	call fp_abs		; whole and below 256: multiply it out
	call fp_toint
	push hl
	call fp_calc
	db FP_LD|X_T4, FP_END
	ld a,(fp_t3+2)
	or a
	jp p,fp_pwi
	call fp_calc		; x^-n = (1/x)^n
	db FP_DIV|K_ONE, FP_ST|X_T4, FP_END
fp_pwi:	pop bc			; C = n; FAC = the base
	ld b,8
fp_pwz:	sla c			; skip to the top bit of n
	jr c,fp_pwl
	djnz fp_pwz
fp_pwl:	dec b
	ret z
	push bc
	call fp_sqfac
	pop bc
	sla c
	jr nc,fp_pwl
	push bc
	ld hl,fp_t4
	call fp_mulm
	pop bc
	jr fp_pwl
fp_pwg:	ld hl,fp_t4+2
	ld a,(hl)
	res 7,(hl)
	or a
	ld a,0
	jp p,fp_pwp
	or b			; a negative base needs a whole power,
	jp nz,err_fc
	call fp_calc		; and its sign is the power's parity
	db FP_LD|X_T3, FP_CALL
	dw fp_odd
	db FP_END
	ld a,(fp_flag)
fp_pwp:	push af
	call fp_calc
	db FP_LD|X_T4, FP_CALL
	dw fp_log
	db FP_MUL|X_T3, FP_CALL
	dw fp_exp
	db FP_END
	pop af
	or a
	ret z
	jp fp_neg

; ---- constants ----------------------------------------------------------
fp_k:
	db 0x00,0x00,0x00,0x81		; 1
	db 0x00,0x00,0x00,0x80		; 1/2
	db 0x83,0xf9,0x22,0x7f		; 1/pi
	db 0x00,0x10,0x49,0x82		; pi, first part
	db 0x7a,0x77,0x95,0x70		; pi, the rest
	db 0x00,0x10,0x49,0x81		; pi/2, first part
	db 0x7a,0x77,0x95,0x6f		; pi/2, the rest
	db 0x83,0xf9,0x22,0x80		; 2/pi
	db 0xd7,0xb3,0x5d,0x81		; sqr(3)
	db 0x92,0x0a,0x06,0x80		; pi/6
	db 0xdb,0x0f,0x49,0x81		; pi/2
	db 0x18,0x72,0x31,0x80		; ln 2
	db 0x00,0x72,0x31,0x80		; ln 2, first part
	db 0x8e,0xbe,0x3f,0x6d		; ln 2, the rest

fp_ksin: db 4			; sin(v pi/2) / v in v^2, |v| <= 1
	db 0xf0,0xd7,0x1e,0x74		; 0.000151484968
	db 0x65,0x26,0x99,0x79		; -0.00467376628
	db 0x58,0x34,0x23,0x7d		; 0.0796896787
	db 0xe1,0x5d,0xa5,0x80		; -0.645963711
	db 0xdb,0x0f,0x49,0x81		; 1.57079632
fp_katn: db 3			; atn(t) / t in t^2, |t| <= 0.2868
	db 0x63,0x34,0x81,0x7e		; -0.126176404
	db 0xf3,0xf2,0x4b,0x7e		; 0.199168964
	db 0xe7,0xa8,0xaa,0x7f		; -0.33331988
	db 0xff,0xff,0x7f,0x80		; 0.999999966
fp_klog: db 3			; ln((1+s)/(1-s)) / s in s^2, |s| <= 0.1725
	db 0xff,0x4b,0x19,0x7f		; 0.299407929
	db 0x07,0xab,0x4c,0x7f		; 0.39974235
	db 0xc5,0xaa,0x2a,0x80		; 0.666668209
	db 0x00,0x00,0x00,0x82		; 2
fp_kexp: db 5			; e^r, |r| <= 0.35
	db 0xb9,0xcf,0x07,0x7a		; 0.00828927096
	db 0x0d,0xa2,0x2b,0x7c		; 0.0419025887
	db 0x51,0xad,0x2a,0x7e		; 0.166676781
	db 0xd7,0xfe,0x7f,0x7f		; 0.499991148
	db 0xfb,0xff,0x7f,0x80		; 0.999999688
	db 0x00,0x00,0x00,0x81		; 1
