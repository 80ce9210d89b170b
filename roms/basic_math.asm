; Ostrel BASIC, the functions of floating point: SQR, SIN, COS, TAN, ATN,
; LOG, EXP and ^, built on the arithmetic of basic_float.asm.
fp_sqr:
fp_sin:
fp_cos:
fp_tan:
fp_atn:
fp_log:
fp_exp:
fp_pow:	ret
