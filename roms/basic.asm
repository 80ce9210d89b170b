; Ostrel BASIC: the Nascom 2's 8 KiB ROM BASIC, at 0xE000-0xFFFF. Binary
; floating point, strings in a garbage-collected string space, arrays, DATA,
; user functions. The monitor's J command enters it at 0xE000 (cold start:
; empty program), Z at 0xE003 (warm start: the program kept).
;
; It owns RAM from 0x1000 up to 0xDFFF. Lines are read through the monitor's
; INLIN, so a listed line can be edited on the screen and entered again;
; output goes through ROUT, the break key is looked for with SCAL KBD. Only
; CSAVE and CLOAD touch the hardware (serial ports 1 and 2).
;
;   0x1000  workspace, temporary strings, the FP block, line buffers
;   PROG    program lines, then a 0x0000 end word                (grows up)
;   VARTAB  simple variables, 6 bytes each: name (2), value (4)
;   ARYTAB  arrays: name (2), size (2), dimensions (1), their sizes, values
;   STREND   ... free ...
;   STRBOT  string space (CLEAR n sets its size); strings fill it from the
;           top down to FRETOP and are collected when it is full
;   MEMTOP  FOR/GOSUB stack, 16-byte entries                     (grows down)
;   0xDE00  processor stack (SP starts at 0xE000)
;
; A program line:  number (2) | record length (1) | text | 00. The text keeps
; what was typed, with each keyword folded into one byte from 0x80 up (the
; order of the keyword table), so LIST shows it back as it was entered.
;
; A value is a number in FAC (the FP package's 4-byte format) or a string:
; FAC then holds the address of its descriptor (length, address, 2 bytes
; unused), which belongs to a variable or to the temporary-string table.
; VALTYP says which.
;
; Registers, by habit throughout: DE points into the text being run, BC, HL
; and A are scratch, IX points at a FOR/GOSUB entry or an array.

	org 0xe000

; ---- Monitor interface: restarts, SCAL numbers, ports, PORT0, SCANS, INLOFS --
	include "nascom.inc"

; ---- RAM -------------------------------------------------------------------
POSN:	equ 0x1000		; output column, for PRINT's zones, TAB and POS
SINK:	equ 0x1001		; 0: output to the screen, 1: to serial port 1
LEDFLIP: equ 0x1002		; 1 while CLOAD has the LED on that was off
BRKCNT:	equ 0x1003		; statements left until the next break check
VALTYP:	equ 0x1004		; type of the value in FAC: 0 number, 1 string
GVMODE:	equ 0x1005		; getvar: 1 creates a missing simple variable
CURLIN:	equ 0x1006		; line record being run, 0 in direct mode
PROGEND: equ 0x1008		; address of the program's 0x0000 end word
CSP:	equ 0x100a		; top of the FOR/GOSUB stack
VARTAB:	equ 0x100c		; simple variables
ARYTAB:	equ 0x100e		; arrays
STREND:	equ 0x1010		; end of the arrays
FRETOP:	equ 0x1012		; lowest byte in use in the string space
STRBOT:	equ 0x1014		; bottom of the string space
TMPPTR:	equ 0x1016		; next free temporary descriptor
DATPTR:	equ 0x1018		; READ: next text to read, 0 = from the start
DATLIN:	equ 0x101a		; READ: the line record it is in
OLDTXT:	equ 0x101c		; CONT: where to go on, 0 = cannot
OLDLIN:	equ 0x101e		; CONT: in which line record
STMT:	equ 0x1020		; the statement being run (where a break stops)
EDNUM:	equ 0x1022		; line editor: number of the line entered
EDTXT:	equ 0x1024		; line editor: its text
EDLEN:	equ 0x1026		; line editor: record length
INSAVE:	equ 0x1028		; INPUT: variable list, to ask again
INPTR:	equ 0x102a		; INPUT/READ: where the typed values are read
LSTHI:	equ 0x102c		; LIST: last line number to show
GCTOP:	equ 0x102e		; garbage collection: where the next string kept goes
CLHDR:	equ 0x1030		; CLOAD: not 0 once the start marker has come
GCDONE:	equ 0x1036		; 1 once a collection has run for this allocation
SUBCNT:	equ 0x1038		; array: number of subscripts
ARNAME:	equ 0x1039		; array: its name
ARTXT:	equ 0x103b		; array: the text after its subscripts
CHRBUF:	equ 0x103d		; CHR$: its character
TMPSTR:	equ 0x1040		; temporary string descriptors
NTMP:	equ 5			; strings a formula may hold pending
TMPEND:	equ TMPSTR+4*NTMP
FPWORK:	equ 0x1060		; the FP package's 64 bytes
FAC:	equ FPWORK
ARG:	equ FPWORK+4
INBUF:	equ 0x10a0		; a line read from the serial port (CLOAD)
TOKBUF:	equ 0x1120		; the line with keywords folded, run from here
MAXLEN:	equ 127			; longest serial line kept
PROG:	equ 0x11b0
CSTOP:	equ 0xde00		; empty FOR/GOSUB stack; low byte must be 0
ENTRY:	equ 16			; size of one FOR/GOSUB entry
MEMTOP:	equ CSTOP-24*ENTRY	; room for 24 entries below CSTOP
STRDEF:	equ 1000		; string space after a cold start
STKLIM:	equ 0xdf00		; deepest the processor stack may go in a formula
STACKTOP: equ 0xe000
BRKN:	equ 8			; statements between two looks at the keyboard

; ---- Tokens (the order of kwtab) ---------------------------------------------
T_END:	equ 0x80		; statements, in the order of stmt_tab
T_FOR:	equ 0x81
T_NEXT:	equ 0x82
T_DATA:	equ 0x83
T_INPUT: equ 0x84
T_DIM:	equ 0x85
T_READ:	equ 0x86
T_LET:	equ 0x87
T_GOTO:	equ 0x88
T_RUN:	equ 0x89
T_IF:	equ 0x8a
T_RESTORE: equ 0x8b
T_GOSUB: equ 0x8c
T_RETURN: equ 0x8d
T_REM:	equ 0x8e
T_STOP:	equ 0x8f
T_ON:	equ 0x90
T_WAIT:	equ 0x91
T_DEF:	equ 0x92
T_POKE:	equ 0x93
T_DOKE:	equ 0x94
T_PRINT: equ 0x95
T_CONT:	equ 0x96
T_LIST:	equ 0x97
T_CLEAR: equ 0x98
T_CLOAD: equ 0x99
T_CSAVE: equ 0x9a
T_NEW:	equ 0x9b
T_CLS:	equ 0x9c
T_OUT:	equ 0x9d
T_MONITOR: equ 0x9e
T_ELSE:	equ 0x9f
NSTMT:	equ 0x20
T_TAB:	equ 0xa0		; words used inside statements
T_TO:	equ 0xa1
T_FN:	equ 0xa2
T_SPC:	equ 0xa3
T_THEN:	equ 0xa4
T_NOT:	equ 0xa5
T_STEP:	equ 0xa6
T_AND:	equ 0xa7
T_OR:	equ 0xa8
T_SGN:	equ 0xa9		; functions of one number, in the order of fn_tab
T_FRE:	equ 0xad
T_DEEK:	equ 0xb9
T_LEN:	equ 0xba		; string functions
T_STR:	equ 0xbb
T_VAL:	equ 0xbc
T_ASC:	equ 0xbd
T_CHR:	equ 0xbe
T_LEFT:	equ 0xbf
T_RIGHT: equ 0xc0
T_MID:	equ 0xc1

; ---- Entry points ------------------------------------------------------------
	jp cold
	jp warm

cold:	ld sp,STACKTOP
	ld hl,MEMTOP-STRDEF
	ld (STRBOT),hl
	call donew
	call initio
	ld hl,-12345		; a seed the sequence starts well from
	call fp_fromint
	call fp_rnd
	call pstr
	defb "OSTREL BASIC",0x0d,0
	call memfree
	call pudec
	call pstr
	defb " BYTES FREE",0x0d,0
	jr ready

; The program survives if its chain of lines holds together; variables
; are cleared.
warm:	ld sp,STACKTOP
	call initio
	ld hl,(STRBOT)
	ld bc,MEMTOP+1
	or a
	sbc hl,bc
	jr c,wm_s
	ld hl,MEMTOP-STRDEF
	ld (STRBOT),hl
wm_s:	call chkprog
	call clrvars
	; fall into ready

; ---- Direct mode ---------------------------------------------------------------
ready:	ld sp,STACKTOP
	call quiet
	call pstr
	defb "OK",0x0d,0
main:	ld sp,STACKTOP
	ld hl,0
	ld (CURLIN),hl
	call getline
	ld hl,TOKBUF
	ex de,hl
	call crunch
	ld de,TOKBUF
	call skipsp
	or a
	jr z,main
	sub '0'
	cp 10
	jr nc,run_stmt		; no line number: run it now
	call edline
	jr main

initio:	xor a
	ld (POSN),a
	ld (SINK),a
	ld (LEDFLIP),a
	inc a
	ld (BRKCNT),a
	ret

; Back to the screen, LED as it was, cursor at the start of a line.
quiet:	xor a
	ld (SINK),a
	call ledrest
nlneed:	ld a,(POSN)
	or a
	ret z
	jp newline

; ---- The statement loop --------------------------------------------------------
; Every statement starts with an empty processor stack and no temporary
; strings, so statements that move elsewhere (GOTO, NEXT, RETURN, errors)
; simply reset SP.
run_stmt:
	ld sp,STACKTOP
	ld (STMT),de
	ld hl,TMPSTR
	ld (TMPPTR),hl
	ld hl,BRKCNT
	dec (hl)
	call z,brkchk
	call exec_stmt
stmt_end:
	call skipsp
	cp ':'
	jr nz,se_eol
	inc de
	jr run_stmt
se_eol:	cp T_ELSE		; the end of a THEN part
	jr z,se_next
	or a
	jp nz,err_sn
se_next: ld hl,(CURLIN)
	ld a,h
	or l
	jp z,ready		; direct line done
	call nextrec
	ld a,(hl)
	inc hl
	or (hl)
	dec hl
	jp z,ready		; ran off the last line
goto_line:			; HL = line record
	ld (CURLIN),hl
	inc hl
	inc hl
	inc hl
	ex de,hl
	jr run_stmt

; DE at a statement: run it. Handlers return with DE after it.
exec_stmt:
	call skipsp
	call isend
	ret z
	sub 0x80
	jp c,st_let		; a variable: LET left out
	cp NSTMT
	jp nc,err_sn
	inc de
	ld hl,stmt_tab
jumpa:	add a,a			; to the A-th address of the table at HL
	add a,l
	ld l,a
	jr nc,ja_1
	inc h
ja_1:	ld a,(hl)
	inc hl
	ld h,(hl)
	ld l,a
	jp (hl)

; HL = line record -> HL = the record after it.
nextrec: push bc
	inc hl
	inc hl
	ld c,(hl)
	ld b,0
	dec hl
	dec hl
	add hl,bc
	pop bc
	ret

; Look at the keyboard once, without waiting; Ctrl+C breaks.
brkchk:	ld a,BRKN
	ld (BRKCNT),a
brknow:	push hl
	push de
	push bc
	rst SCAL
	defb S_KBD
	pop bc
	pop de
	pop hl
	ret nc
	cp 3
	ret nz
	ld de,(STMT)		; CONT runs the statement that was stopped
	; fall into do_break

; STOP, a break, or an empty answer to INPUT: CONT goes on from DE.
do_break:
	call keepcont
	call quiet
	call pstr
	defb "BREAK",0
	jp inline

; Remember DE for CONT, when a program is running.
keepcont:
	ld hl,(CURLIN)
	ld (OLDLIN),hl
	ld a,h
	or l
	jr z,kc_d
	ld h,d
	ld l,e
kc_d:	ld (OLDTXT),hl
	ret

; ---- Errors ----------------------------------------------------------------------
; Each error is its two letters in HL (first letter in L).
err_nf:	ld hl,'F'*256+'N'	; NEXT without FOR
	jr error
err_sn:	ld hl,'N'*256+'S'	; syntax
	jr error
err_rg:	ld hl,'G'*256+'R'	; RETURN without GOSUB
	jr error
err_od:	ld hl,'D'*256+'O'	; out of DATA
	jr error
err_fc:	ld hl,'C'*256+'F'	; bad function argument
	jr error
err_ov:	ld hl,'V'*256+'O'	; number too large
	jr error
err_om:	ld hl,'M'*256+'O'	; out of memory
	jr error
err_ul:	ld hl,'L'*256+'U'	; undefined line
	jr error
err_bs:	ld hl,'S'*256+'B'	; subscript out of range
	jr error
err_dd:	ld hl,'D'*256+'D'	; array dimensioned twice
	jr error
err_dz:	ld hl,'0'*256+'/'	; division by zero
	jr error
err_id:	ld hl,'D'*256+'I'	; statement only in a program
	jr error
err_tm:	ld hl,'M'*256+'T'	; string where a number belongs, or the reverse
	jr error
err_os:	ld hl,'S'*256+'O'	; out of string space
	jr error
err_ls:	ld hl,'S'*256+'L'	; string longer than 255
	jr error
err_st:	ld hl,'T'*256+'S'	; string formula too complex
	jr error
err_cn:	ld hl,'N'*256+'C'	; cannot CONTinue
	jr error
err_uf:	ld hl,'F'*256+'U'	; undefined user function
	jr error
err_ll:	ld hl,'L'*256+'L'	; typed line too long
	jr error
err_ld:	ld hl,'D'*256+'L'	; serial input ended inside CLOAD
error:	ld sp,STACKTOP
	push hl
	call quiet
	ld a,'?'
	call outch
	pop hl
	ld a,l
	call outch
	ld a,h
	call outch
	call pstr
	defb " ERROR",0
	ld hl,(CURLIN)		; (an error in a typed line leaves CONT be)
	ld a,h
	or l
	jr z,in_nl
	ld bc,0
	ld (OLDTXT),bc
	jr in_ln
inline:	ld hl,(CURLIN)
	ld a,h
	or l
	jr z,in_nl
in_ln:	call pstr
	defb " IN ",0
	ld a,(hl)
	inc hl
	ld h,(hl)
	ld l,a
	call pudec
in_nl:	call newline
	jp ready

	include "basic_stmt.asm"
	include "basic_expr.asm"
	include "basic_string.asm"
	include "basic_edit.asm"
	include "basic_io.asm"
	include "basic_float.asm"
	include "basic_math.asm"

romend:
