; Test driver for BASIC's floating point: the package, a table of entry
; points the test calls one at a time, and error exits that record which
; error was raised. Not a ROM: it runs in RAM on the bare core.
;
;   0x1000  entry n at 0x1000 + 4n: CALL routine, HALT
;   0x106C  the word: size of the package in bytes
;   0x106E  the error exits, then the package
;   0x7E00  stack top
;   0x7EF0  error code: 0 none, 1 ?OV, 2 ?/0, 3 ?FC
;   0x7F00  FPWORK

FPWORK:	equ 0x7f00
ERRCODE: equ 0x7ef0

	org 0x1000
	call fp_add		; 0
	halt
	call fp_sub		; 1
	halt
	call fp_mul		; 2
	halt
	call fp_div		; 3
	halt
	call fp_cmp		; 4
	halt
	call fp_neg		; 5
	halt
	call fp_abs		; 6
	halt
	call fp_sgn		; 7
	halt
	call fp_int		; 8
	halt
	call fp_fromint		; 9
	halt
	call fp_fromuint	; 10
	halt
	call fp_froma		; 11
	halt
	call fp_toint		; 12
	halt
	call fp_toaddr		; 13
	halt
	call fp_parse		; 14
	halt
	call fp_format		; 15
	halt
	call fp_rnd		; 16
	halt
	call fp_stir		; 17
	halt
	jp pushpop		; 18
	halt
	call fp_sqr		; 19
	halt
	call fp_sin		; 20
	halt
	call fp_cos		; 21
	halt
	call fp_tan		; 22
	halt
	call fp_atn		; 23
	halt
	call fp_log		; 24
	halt
	call fp_exp		; 25
	halt
	call fp_pow		; 26
	halt
	dw fp_end-fp_begin

pushpop: call fp_pushfac	; FAC through the stack into ARG
	call fp_poparg
	halt

err_ov:	ld a,1
	jr err
err_dz:	ld a,2
	jr err
err_fc:	ld a,3
err:	ld (ERRCODE),a
	halt

skipsp:	ld a,(de)		; BASIC's: the character at DE after spaces
	cp ' '
	ret nz
	inc de
	jr skipsp

fp_begin:
	include "basic_float.asm"
	include "basic_math.asm"
fp_end:
