; Ostrel BASIC, floating point: the number format, arithmetic, conversions
; between numbers and text, and the random numbers.
;
; A number is 4 bytes, m0 m1 m2 e: a 24-bit mantissa, low byte first, and
; a biased exponent. e = 0 is the number 0 (stored as 4 zero bytes); else
; the value is +-0.1mmm...(binary) * 2^(e-128), and bit 7 of m2, where the
; mantissa's leading 1 would stand, holds the sign (set: negative).
;
; The file has no origin of its own: basic.asm includes it and defines
; FPWORK, the 64 bytes of RAM the package owns (below), and err_ov, err_dz
; and err_fc, where it goes on overflow, division by zero and a bad
; argument, and skipsp, which fp_parse uses. Each fp_ routine keeps DE, IX and IY; AF, BC, HL and the
; alternate registers are free for it. Besides FAC, fp_parse, fp_format
; and the functions of basic_math.asm use ARG and the scratch numbers;
; the routines that take an operand at HL (fp_addm and its kin) are there
; for any caller as well.
;
; Inside, a number being worked on is unpacked into 32 bits across the
; two register sets, H'L'HL, binary point before the top bit of H', with
; its exponent in BC and its sign in fp_rsgn. fp_norm turns that back into
; a rounded number in FAC; every operation ends there.

; ---- workspace ----------------------------------------------------------
fp_fac:	equ FPWORK		; the accumulator
fp_arg:	equ FPWORK+4		; the second operand
fp_t1:	equ FPWORK+8		; 4-byte scratch numbers
fp_t2:	equ FPWORK+12
fp_t3:	equ FPWORK+16
fp_t4:	equ FPWORK+20
fp_t5:	equ FPWORK+24
fp_seed: equ FPWORK+28		; RND: 32-bit state of the generator
fp_t6:	equ FPWORK+32
fp_rsgn: equ FPWORK+36		; bit 7: sign of the result fp_norm builds
fp_flag: equ FPWORK+37		; fp_format: decimal exponent; fp_odd: parity
fp_dig:	equ FPWORK+38		; fp_format: 6 digits
fp_buf:	equ FPWORK+44		; fp_format: the text, at most 13 bytes
				; FPWORK+57 .. +63 free

; ---- moving numbers -----------------------------------------------------
; FAC = the number at HL.
fp_ldfac: push de
	ld de,fp_fac
fp_ld4:	ld bc,4
	ldir
	pop de
	ret

; ARG = the number at HL.
fp_ldarg: push de
	ld de,fp_arg
	jr fp_ld4

; The number at HL = FAC.
fp_stfac: push de
	ex de,hl
	ld hl,fp_fac
	jr fp_ld4

; FAC = ARG.
fp_argfac: ld hl,fp_arg
	jr fp_ldfac

; Push FAC onto the processor stack (below the caller's return address).
fp_pushfac: pop bc
	ld hl,(fp_fac+2)
	push hl
	ld hl,(fp_fac)
	push hl
	push bc
	ret

; Pop the 4 bytes fp_pushfac left into ARG.
fp_poparg: pop bc
	pop hl
	ld (fp_arg),hl
	pop hl
	ld (fp_arg+2),hl
	push bc
	ret

; FAC = (HL) op FAC, the operand at HL going through ARG.
fp_addm: call fp_ldarg
	jp fp_add
fp_subm: call fp_ldarg
	jp fp_sub
fp_mulm: call fp_ldarg
	jp fp_mul
fp_divm: call fp_ldarg
	jp fp_div
; FAC = FAC * FAC.
fp_sqfac: ld hl,fp_fac
	jr fp_mulm

; FAC = 0.
fp_zero: ld hl,0
	ld (fp_fac),hl
	ld (fp_fac+2),hl
	ret

; ---- sign ---------------------------------------------------------------
; FAC = -FAC (0 stays 0).
fp_neg:	ld a,(fp_fac+3)
	or a
	ret z
	ld hl,fp_fac+2
	ld a,(hl)
	xor 0x80
	ld (hl),a
	ret

; FAC = |FAC|.
fp_abs:	ld hl,fp_fac+2
	res 7,(hl)
	ret

; FAC = -1, 0 or 1 as FAC is negative, zero or positive.
fp_sgn:	ld a,(fp_fac+3)
	or a
	ret z
	ld hl,0
	ld (fp_fac),hl
	ld a,(fp_fac+2)
	and 0x80
	ld l,a
	ld h,0x81
	ld (fp_fac+2),hl
	ret

; ---- normalise, round, store --------------------------------------------
; fp_norm and return to the caller's caller, which pushed DE.
fp_normpop: call fp_norm
	pop de
	ret

; FAC = the 32-bit mantissa in H'L'HL (point before its top bit) times
; 2^(BC-128), sign from fp_rsgn: shifted up until its top bit is set,
; rounded to 24 bits at the bit below them, ?OV from 2^127 up and 0
; below 2^-128.
fp_norm: ld a,h
	or l
	exx
	or h
	or l
	exx
	jr z,fp_zero
fp_nbyte: exx
	ld a,h
	or a
	jr nz,fp_nbits
	ld h,l			; whole byte of leading zeros: move up by 8
	exx
	ld a,h
	ld h,l
	ld l,0
	exx
	ld l,a
	exx
	ld a,c
	sub 8
	ld c,a
	jr nc,fp_nbyte
	dec b
	jr fp_nbyte
fp_nbits: exx
fp_nbit: or a			; A = H'
	jp m,fp_round
	add hl,hl
	exx
	adc hl,hl
	ld a,h
	exx
	dec bc
	jr fp_nbit
fp_round: sla l			; the bit below the 24 decides
	jr nc,fp_pack
	inc h
	jr nz,fp_pack
	exx
	inc hl
	ld a,h
	or l
	exx
	jr nz,fp_pack
	exx			; carried out of the top: 0.1000... one place up
	ld h,0x80
	exx
	inc bc
fp_pack: ld a,b
	or a
	jr nz,fp_range
	or c
	jr z,fp_zero
	ld (fp_fac+3),a
	ld a,h
	ld (fp_fac),a
	ld a,(fp_rsgn)
	or 0x7f
	exx
	and h			; the sign takes the place of the leading 1
	ld h,a
	ld (fp_fac+1),hl
	exx
	ret
fp_range: jp m,fp_zero
	jp err_ov

; H'L'HL = the mantissa of FAC with its leading 1, L = 0.
fp_upfac: ld hl,(fp_fac)
	ld h,l
	ld l,0
	exx
	ld hl,(fp_fac+1)
	set 7,h
	exx
	ret

; ---- add, subtract ------------------------------------------------------
; FAC = ARG - FAC.
fp_sub:	call fp_neg
; FAC = ARG + FAC.
fp_add:	ld a,(fp_arg+3)
	or a
	ret z
	ld a,(fp_fac+3)
	or a
	jp z,fp_argfac
	push de
	ld hl,fp_arg+2
	ld a,(fp_fac+2)
	ld (fp_rsgn),a
	xor (hl)
	exx
	ld c,a			; C' bit 7: signs differ, so subtract
	exx
	call fp_upfac		; FAC into H'L'HL, ARG into D'E'DE
	ld de,(fp_arg)
	ld d,e
	ld e,0
	exx
	ld de,(fp_arg+1)
	set 7,d
	exx
	ld a,(fp_fac+3)
	ld c,a
	ld a,(fp_arg+3)
	sub c
	jr c,fp_afac
	ld b,a			; ARG's exponent is the larger: it leads
	ld a,(fp_arg+3)
	ld c,a
	ld a,(fp_arg+2)
	ld (fp_rsgn),a
	ex de,hl
	exx
	ex de,hl
	exx
	jr fp_aalign
fp_afac: neg
	ld b,a
fp_aalign: ld a,b		; A = places to shift the smaller one down
	ld b,0
	cp 32
	jr nc,fp_anorm		; too small to count
	or a
	jr z,fp_ago
	ld b,a
fp_abit: exx
	srl d
	rr e
	exx
	rr d
	rr e
	djnz fp_abit
fp_ago:	exx
	bit 7,c
	exx
	jr nz,fp_asub
	add hl,de
	exx
	adc hl,de
	exx
	jr nc,fp_anorm
	exx			; carry out: one place down
	rr h
	rr l
	exx
	rr h
	rr l
	inc bc
	jr fp_anorm
fp_asub: or a
	sbc hl,de
	exx
	sbc hl,de
	exx
	jr nc,fp_anorm
	add hl,de		; same exponents and FAC was larger: the
	exx			; other way round, with FAC's sign
	adc hl,de
	ex de,hl
	exx
	ex de,hl
	ld a,(fp_rsgn)
	xor 0x80
	ld (fp_rsgn),a
	jr fp_asub
fp_anorm: jp fp_normpop

; ---- multiply, divide ---------------------------------------------------
; HL = ARG's exponent, BC = FAC's.
fp_exps: ld a,(fp_arg+3)
	ld l,a
	ld h,0
	ld a,(fp_fac+3)
	ld c,a
	ld b,h
	ret

; The start of a product or quotient: when ARG is 0, FAC = 0 and the
; caller returns; else fp_rsgn = the result's sign and HL = fp_fac+2.
fp_mdbeg: ld a,(fp_arg+3)
	or a
	jr z,fp_md0
	ld a,(fp_arg+2)
	ld hl,fp_fac+2
	xor (hl)
	ld (fp_rsgn),a
	ret
fp_md0:	pop hl
	jp fp_zero

; FAC = ARG * FAC.
fp_mul:	ld a,(fp_fac+3)
	or a
	ret z
	call fp_mdbeg
	push de
	set 7,(hl)		; FAC's leading 1: FAC is the multiplier
	call fp_exps
	add hl,bc
	ld bc,-128
	add hl,bc
	push hl
	ld de,(fp_arg)		; multiplicand C:D:E
	ld a,(fp_arg+2)
	or 0x80
	ld c,a
	exx
	ld hl,fp_fac
	ld c,3
	exx
	xor a			; product A:H:L, its lower bits into B
	ld h,a
	ld l,a
fp_mbyte: ex af,af'		; next multiplier byte, low first, into B
	exx
	ld a,(hl)
	inc hl
	ld b,8
	exx
	ld b,a
	ex af,af'
	srl b
fp_mstep: jr nc,fp_mskip
	add hl,de
	adc a,c
fp_mskip: rra
	rr h
	rr l
	rr b			; product bit in at the top, next multiplier bit out
	exx
	dec b
	exx
	jr nz,fp_mstep
	exx
	dec c
	exx
	jr nz,fp_mbyte
	ld d,a
	ld e,h
	ld h,l
	ld l,b
	push de
	exx
	pop hl
	exx
	pop bc
	jp fp_normpop

; FAC = ARG / FAC; ?/0 when FAC is 0.
fp_div:	ld a,(fp_fac+3)
	or a
	jp z,err_dz
	call fp_mdbeg
	push de
	call fp_exps
	or a
	sbc hl,bc
	ld bc,129
	add hl,bc
	push hl
	ld de,(fp_fac)		; divisor C:D:E
	ld a,(fp_fac+2)
	or 0x80
	ld c,a
	ld hl,(fp_arg)		; remainder A:H:L, from the dividend
	ld a,(fp_arg+2)
	or 0x80
	exx
	ld l,32			; quotient bits, into B'C'D'E'
	exx
	or a			; carry: the remainder's 25th bit
fp_dloop: jr c,fp_dforce
	sbc hl,de
	sbc a,c
	jr nc,fp_dbit
	add hl,de		; did not go: put it back (sets carry)
	adc a,c
	jr fp_dbit
fp_dforce: or a			; 25 bits: it certainly goes
	sbc hl,de
	sbc a,c
	or a
fp_dbit: ccf
	exx
	rl e
	rl d
	rl c
	rl b
	dec l
	exx
	add hl,hl
	rla
	jr nz,fp_dloop
	exx
	push de
	ld h,b
	ld l,c
	exx
	pop hl
	pop bc
	jp fp_normpop

; ---- compare ------------------------------------------------------------
; Compare ARG with FAC: A = 0 and Z when equal, A = 1 when ARG > FAC,
; A = 0xFF when ARG < FAC. FAC and ARG are kept. Of two numbers of one
; sign, the larger magnitude has the larger bytes, compared from the
; exponent down; 0 is four zero bytes, so it needs no case of its own.
fp_cmp:	push de
	ld a,(fp_arg+2)
	ld hl,fp_fac+2
	xor (hl)
	ld a,(fp_arg+2)
	jp m,fp_cmps		; signs differ: ARG's sign tells
	inc hl
	ld de,fp_arg+3
	ld b,4
fp_cmp1: ld a,(de)
	cp (hl)
	jr nz,fp_cmp2
	dec hl
	dec de
	djnz fp_cmp1
	pop de
	xor a
	ret
fp_cmp2: ld a,(fp_arg+2)	; C: |ARG| < |FAC|
	jr nc,fp_cmps
	cpl
fp_cmps: pop de			; A bit 7 clear: 1, set: 0xFF
	rla
	sbc a,a
	or 1
	ret

; ---- whole numbers ------------------------------------------------------
; H'L'HL = the whole part of |FAC|, for FAC below 2^32; carry = the first
; bit below the point, C nonzero when any bit below the point is set.
fp_fix:	call fp_upfac
	ld c,0
	ld a,(fp_fac+3)
	sub 160
	ret nc
	neg			; places to shift down: more than 33 are as 33
	cp 33
	jr c,fp_fix1
	ld a,33
fp_fix1: cp 17
	jr c,fp_fix2
	sub 16			; 16 places at once: the low word goes
	ld c,h
	exx
	push hl
	ld hl,0
	exx
	pop hl
fp_fix2: ld b,a
fp_fixbi: exx
	srl h
	rr l
	exx
	rr h
	rr l
	jr nc,fp_fixnc
	ld c,1
fp_fixnc: djnz fp_fixbi
	ret

; FAC = the largest whole number not above FAC.
fp_int:	ld a,(fp_fac+3)
	cp 152
	ret nc			; no bits below the point
	push de
	call fp_fix
	ld a,(fp_fac+2)
	and 0x80
	ld (fp_rsgn),a
	jr z,fp_int2
	ld a,c			; negative with a fraction: one further down
	or a
	jr z,fp_int2
	call fp_inc32
fp_int2: ld bc,160
	jp fp_normpop

; H'L'HL = H'L'HL + 1.
fp_inc32: inc hl
	ld a,h
	or l
	ret nz
	exx
	inc hl
	exx
	ret

; HL = |FAC| truncated, S flag = FAC's sign; ?FC from 65536 up.
fp_fix16: ld a,(fp_fac+3)
	cp 145
	jp nc,err_fc
	call fp_fix
	ld a,(fp_fac+2)
	or a
	ret

; HL = FAC truncated toward 0, ?FC outside -32768..32767.
fp_toint: call fp_fix16
	jp m,fp_negchk
	bit 7,h
	ret z
	jp err_fc

; HL = FAC truncated toward 0 for -32768..65535 (negatives as their 16-bit
; two's complement), ?FC outside.
fp_toaddr: call fp_fix16
	ret p
fp_negchk: call fp_neghl	; HL = -HL, ?FC unless the result is 0 or negative
	or l
	ret z
	bit 7,h
	ret nz
	jp err_fc

; HL = -HL; A = H.
fp_neghl: xor a
	sub l
	ld l,a
	sbc a,a
	sub h
	ld h,a
	ret

; FAC = A (0-255).
fp_froma: ld l,a
	ld h,0
; FAC = HL, unsigned.
fp_fromuint: xor a
	jr fp_fromhl
; FAC = HL, signed.
fp_fromint: bit 7,h
	jr z,fp_fromuint
	call fp_neghl
	ld a,0x80
fp_fromhl: ld (fp_rsgn),a	; HL magnitude, A sign
	push de
	push hl
	exx
	pop hl
	exx
	ld hl,0
	ld bc,144
	jp fp_normpop

; ---- powers of ten ------------------------------------------------------
; FAC = FAC * 10^A, A signed, in steps of at most 10^10: the powers of ten
; up to that are exact, and so is 10^5 times a smaller one. Uses fp_t1.
fp_scale10: push de
	ld c,a
fp_sc1:	ld a,c
	or a
	jr z,fp_sc9
	ld d,a			; D bit 7: divide
	jp p,fp_sc2
	neg
fp_sc2:	cp 11
	jr c,fp_sc3
	ld a,10
fp_sc3:	ld b,a			; this step: 10^B, and C moves toward 0 by B
	ld a,c
	sub b
	bit 7,d
	jr z,fp_sc4
	add a,b
	add a,b
fp_sc4:	ld c,a
	push bc
	ld hl,fp_t1
	call fp_stfac
	pop bc
	push bc
	ld a,b
	cp 6
	jr c,fp_sc5
	sub 5			; above 10^5: 10^(B-5) * 10^5
	call fp_p10a
	ld hl,fp_p10+16
	call fp_mulm
	jr fp_sc6
fp_sc5:	call fp_p10a
fp_sc6:	ld hl,fp_t1
	bit 7,d
	call z,fp_mulm
	ld hl,fp_t1
	bit 7,d
	call nz,fp_divm
	pop bc
	jr fp_sc1
fp_sc9:	pop de
	ret

; FAC = 10^A, A = 1..5.
fp_p10a: ld hl,fp_p10-4
	add a,a
	add a,a
	add a,l
	ld l,a
	jr nc,fp_p10b
	inc h
fp_p10b: jp fp_ldfac

fp_p10:	db 0x00,0x00,0x20,0x84		; 1E1
	db 0x00,0x00,0x48,0x87		; 1E2
	db 0x00,0x00,0x7a,0x8a		; 1E3
	db 0x00,0x40,0x1c,0x8e		; 1E4
	db 0x00,0x50,0x43,0x91		; 1E5
fp_chi:	db 0xf8,0x23,0x74,0x94		; 999999.5
fp_clo:	db 0xfa,0x4f,0x43,0x91		; 99999.95

; ---- text to number -----------------------------------------------------
; FAC = the number the text at DE starts with, DE moved past it: digits
; with an optional point and an exponent (E, a sign, digits), or & and
; hex digits (0-FFFF). Carry clear; carry set and DE kept when no number
; starts there. ?OV when it is too large. An E without digits after it
; is not part of the number. Spaces after the first digit (or point) are
; passed over, as the period's BASICs do.
fp_parse: ld a,(de)
	cp '&'
	jp z,fp_phex
	cp '.'
	jr nz,fp_pp1
	inc de
	ld a,(de)
	dec de
fp_pp1:	sub '0'
	cp 10
	ccf
	ret c
	xor a			; the digits as a 32-bit whole number in
	exx			; H'L'D'E', times 10^BC
	ld h,a
	ld l,a
	ld d,a
	ld e,a
	exx
	ld b,a
	ld c,a
	ld l,a			; L = 0xFF after the point
fp_pdig: call skipsp		; (spaces between digits are passed over: 1 2 is 12)
	cp '.'
	jr nz,fp_pd1
	inc l
	dec l
	jr nz,fp_pexp
	dec l
	inc de
	jr fp_pdig
fp_pd1:	sub '0'
	cp 10
	jr nc,fp_pexp
	inc de
	exx
	ld c,a
	ld a,h
	cp 0x19			; room for another digit in 32 bits?
	ld a,c
	jr nc,fp_pfull
	call fp_x10
	exx
	ld a,l
	or a
	jr z,fp_pdig
	dec bc
	jr fp_pdig
fp_pfull: exx			; no room: only its place counts
	ld a,l
	or a
	jr nz,fp_pdig
	inc bc
	jr fp_pdig
fp_pexp: ld a,(de)
	cp 'E'
	jr nz,fp_pend
	push de
	inc de
	ld a,(de)
	ld h,0			; H nonzero: negative exponent
	cp '+'
	jr z,fp_pes
	cp '-'
	jr nz,fp_pe1
	dec h
fp_pes:	inc de
fp_pe1:	ld a,(de)
	sub '0'
	cp 10
	jr nc,fp_pnoe
	ld l,0
fp_ped:	ld a,(de)
	sub '0'
	cp 10
	jr nc,fp_pee
	ld a,l
	cp 20
	ld a,200
	jr nc,fp_psat
	ld a,l
	add a,a
	add a,a
	add a,l
	add a,a
	ld l,a
	ld a,(de)
	sub '0'
	add a,l
fp_psat: ld l,a			; 200 stands for anything larger
	inc de
	jr fp_ped
fp_pee:	pop af
	ld a,h
	or a
	ld h,0
	call nz,fp_neghl
fp_pe2:	add hl,bc
	ld b,h
	ld c,l
	jr fp_pend
fp_pnoe: pop de
fp_pend: push de
	push bc
	exx
	push de
	exx
	pop hl
	xor a
	ld (fp_rsgn),a
	ld bc,160
	call fp_norm
	pop hl			; the power of ten, clamped to -127..127:
	ld a,l			; anything past that is 0 or ?OV anyway
	rla
	ld a,h
	adc a,0
	ld a,l
	jr z,fp_pcl
	bit 7,h
	ld a,127
	jr z,fp_pcl
	ld a,-127
fp_pcl:	call fp_scale10
	pop de
	or a
	ret
fp_phex: push de
	inc de
	ld hl,0
	ld a,(de)
	call fp_hexd
	jr c,fp_phx0
fp_phl:	ld b,4
fp_ph4:	add hl,hl
	jp c,err_ov
	djnz fp_ph4
	or l
	ld l,a
	inc de
	ld a,(de)
	call fp_hexd
	jr nc,fp_phl
	pop af
	call fp_fromuint
	or a
	ret
fp_phx0: pop de
	ret

; A = the value of the hex digit A, carry clear; carry set if none.
fp_hexd: sub '0'
	cp 10
	ccf
	ret nc
	sub 'A'-'0'
	cp 6
	ccf
	ret c
	add a,10
	ret

; In the alternate set: H'L'D'E' = H'L'D'E' * 10 + A.
fp_x10:	push hl
	push de
	call fp_shl32
	call fp_shl32
	ex de,hl
	pop bc
	add hl,bc
	ex de,hl
	pop bc
	adc hl,bc
	call fp_shl32
	ex de,hl
	ld c,a
	ld b,0
	add hl,bc
	ex de,hl
	ld c,b
	adc hl,bc
	ret
fp_shl32: ex de,hl
	add hl,hl
	ex de,hl
	adc hl,hl
	ret

; ---- number to text -----------------------------------------------------
; HL = FAC as text, 0-terminated: a space or '-', then up to 6 significant
; digits: whole numbers without a point, fractions without a leading 0,
; and exponent form (1.5E+07, 1E-03) from 1E6 up and below .01. FAC is
; lost.
fp_format: push de
	ld a,(fp_fac+2)
	or a
	ld a,' '
	jp p,fp_f1
	ld a,'-'
fp_f1:	ld (fp_buf),a
	ld hl,fp_buf+1
	ld a,(fp_fac+3)
	or a
	jr nz,fp_f2
	ld (hl),'0'
	inc hl
	jp fp_fend0
fp_f2:	call fp_abs
	sub 128			; estimate the decimal exponent E from the
	ld l,a			; binary one: 77/256 is about log10(2)
	rla
	sbc a,a
	ld h,a
	ld d,h
	ld e,l
	add hl,hl
	add hl,hl
	add hl,hl
	add hl,de
	add hl,hl
	add hl,de
	add hl,hl
	add hl,hl
	add hl,de
	ld a,h
	ld (fp_flag),a
	ld hl,fp_t2
	call fp_stfac
fp_fg1:	ld hl,fp_t2		; 6 digits: 99999.95 <= |x| * 10^(5-E) < 999999.5
	call fp_ldfac
	ld a,(fp_flag)
	ld b,a
	ld a,5
	sub b
	call fp_scale10
	ld hl,fp_chi
	call fp_ldarg
	call fp_cmp
	ld hl,fp_flag
	dec a
	jr z,fp_fg2
	inc (hl)
	jr fp_fg1
fp_fg2:	ld hl,fp_clo
	call fp_ldarg
	call fp_cmp
	ld hl,fp_flag
	dec a
	jr nz,fp_fg3
	dec (hl)
	jr fp_fg1
fp_fg3:	call fp_fix
	call c,fp_inc32		; round
	call fp_digits
	ld b,6			; B = digits up to the last nonzero one
	ld hl,fp_dig+5
fp_ftz:	ld a,(hl)
	cp '0'
	jr nz,fp_ftz1
	dec hl
	djnz fp_ftz
fp_ftz1: ld hl,fp_dig		; HL digits, B of them, fp_flag E, the
	ld de,fp_buf+1		; exponent of the first
	call fp_fform
	jr c,fp_f3
	xor a			; exponent form: one digit before the point
fp_f3:	inc a
	ld c,a			; C = digits before the point
	dec a
	jp p,fp_fwh
	call fp_fpt		; none: the point, then zeros
fp_ffz:	ld a,c
	or a
	jr z,fp_frest
	ld a,'0'
	call fp_fput
	inc c
	jr fp_ffz
fp_fwh:	call fp_fdig
	dec c
	jr nz,fp_fwh
	ld a,b
	or a
	call nz,fp_fpt
fp_frest: ld a,b
	or a
	jr z,fp_fsuf
	call fp_fdig
	jr fp_frest
fp_fsuf: call fp_fform
	jr c,fp_fend
	ex de,hl
	ld (hl),'E'
	inc hl
	ld b,'+'
	or a
	jp p,fp_fe2
	ld b,'-'
	neg
fp_fe2:	ld (hl),b
	inc hl
	ld b,'0'-1
fp_fe3:	inc b
	sub 10
	jr nc,fp_fe3
	ld (hl),b
	inc hl
	add a,'0'+10
	ld (hl),a
	inc hl
	ex de,hl
fp_fend: ex de,hl
fp_fend0: ld (hl),0
	ld hl,fp_buf
	pop de
	ret

; A = the decimal exponent, carry set for the fixed form (-2..5).
fp_fform: ld a,(fp_flag)
	add a,2
	cp 8
	ld a,(fp_flag)
	ret

; The next digit from HL to DE, or a 0 once B digits are used up.
fp_fdig: ld a,b
	or a
	ld a,'0'
	jr z,fp_fput
	ld a,(hl)
	inc hl
	dec b
fp_fput: ld (de),a
	inc de
	ret
fp_fpt:	ld a,'.'
	jr fp_fput

; fp_dig = the whole number in H'L'HL (below 10^6) as 6 digits.
fp_digits: ld bc,fp_ptab
	exx
	ld bc,fp_dig
	exx
fp_dg1:	ld a,(bc)		; next power of ten into D'E'DE
	ld e,a
	inc bc
	ld a,(bc)
	ld d,a
	inc bc
	ld a,(bc)
	inc bc
	exx
	ld e,a
	ld d,0
	exx
	ld a,'0'-1
fp_dg2:	inc a
	or a
	sbc hl,de
	exx
	sbc hl,de
	exx
	jr nc,fp_dg2
	add hl,de
	exx
	adc hl,de
	ld (bc),a
	inc bc
	ld a,c
	exx
	cp (fp_dig+6)&0xff
	jr nz,fp_dg1
	ret

fp_ptab: db 0xa0,0x86,0x01		; 100000
	db 0x10,0x27,0x00		; 10000
	db 0xe8,0x03,0x00		; 1000
	db 0x64,0x00,0x00		; 100
	db 0x0a,0x00,0x00		; 10
	db 0x01,0x00,0x00		; 1

; ---- random numbers -----------------------------------------------------
; FAC = RND(FAC): for FAC > 0 the next number in [0,1), for 0 the last one
; again, for FAC < 0 the first of the sequence that FAC starts.
; The generator: seed = seed * 69069 + 1, modulo 2^32; the number is the
; seed's top 24 bits as a fraction.
fp_rnd:	push de
	ld a,(fp_fac+3)
	or a
	jr z,fp_rlast
	ld a,(fp_fac+2)
	or a
	jp p,fp_rnext
	ld hl,fp_seed
	call fp_stfac
fp_rnext: ld de,(fp_seed)	; seed * 0xDCD, then + seed * 0x10000 + 1
	exx
	ld de,(fp_seed+2)
	ld hl,0
	exx
	ld hl,0
	ld bc,0xdcd0
	ld a,12
fp_rs1:	add hl,hl
	exx
	adc hl,hl
	exx
	sla c
	rl b
	jr nc,fp_rs2
	add hl,de
	exx
	adc hl,de
	exx
fp_rs2:	dec a
	jr nz,fp_rs1
	scf			; BC = 0 by now
	adc hl,bc
	push de
	exx
	pop bc
	adc hl,bc
	ld (fp_seed+2),hl
	exx
	ld (fp_seed),hl
fp_rlast: ld hl,(fp_seed)
	ld l,0			; no rounding up to 1
	exx
	ld hl,(fp_seed+2)
	exx
	xor a
	ld (fp_rsgn),a
	ld bc,128
	jp fp_normpop

; Mix HL into the RND seed.
fp_stir: push de
	ex de,hl
	ld hl,(fp_seed)
	ld a,l
	xor e
	ld l,a
	ld a,h
	xor d
	ld h,a
	ld (fp_seed),hl
	pop de
	ret
