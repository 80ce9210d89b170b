; Ostrel BASIC: a small integer BASIC for the Nascom 2, in the 8 KiB ROM at
; 0xE000-0xFFFF. The monitor's J command enters it at 0xE000 (cold start:
; empty program), Z at 0xE003 (warm start: program and variables kept).
;
; It owns RAM from 0x1000 up to 0xDFFF. Everything it prints goes through the
; monitor's ROUT, everything typed comes from RIN; the break key is looked for
; with SCAL KBD. Only CSAVE and CLOAD touch the hardware, the serial ports 1
; and 2, so a saved program lands in the serial output as plain text lines.
;
;   0x1000  workspace: cursor column, pointers, input and token buffers
;   0x1120  variables A..Z9: 26 letters x (bare, 0..9) x 2 bytes
;   0x1360  program lines, then a 0x0000 end word        (grows up)
;    ...    free
;   0xDE00  FOR/GOSUB stack, 12-byte entries              (grows down)
;   0xDE00-0xDFFF  processor stack (SP starts at 0xE000)
;
; A program line in RAM:  number (2 bytes) | record length (1) | text | 00
; The text keeps what was typed, with each keyword folded into one byte from
; 0x80 up (the order of the keyword table below), so LIST shows the line
; back as it was entered.
;
; Registers, by habit throughout: DE points into the text being run, HL
; carries a value, BC and A are scratch, IX points at a FOR/GOSUB entry.

	org 0xe000

; ---- Monitor interface: restarts, SCAL numbers, PORT0 and LEDBIT -----------
	include "nascom.inc"

; ---- RAM ---------------------------------------------------------------------
POSN:	equ 0x1000		; output column, for the comma zones of PRINT
SINK:	equ 0x1001		; 0: output to the screen, 1: to serial port 1
LEDFLIP: equ 0x1002		; 1 while CLOAD has the LED on that was off
BRKCNT:	equ 0x1003		; statements left until the next break check
CURLIN:	equ 0x1004		; line record being run, 0 in direct mode
PROGEND: equ 0x1006		; address of the program's 0x0000 end word
CSP:	equ 0x1008		; top of the FOR/GOSUB stack
SEED:	equ 0x100a		; random number state, never 0
EDNUM:	equ 0x100c		; line editor: number of the line entered
EDTXT:	equ 0x100e		; line editor: its text
EDLEN:	equ 0x1010		; line editor: record length
INSAVE:	equ 0x1012		; INPUT: variable list, to ask again
INPTR:	equ 0x1014		; INPUT: where the typed values are read
LSTHI:	equ 0x1016		; LIST: last line number to show
INBUF:	equ 0x1020		; typed line, 0-terminated
TOKBUF:	equ 0x10a0		; the line with keywords folded, run from here
MAXLEN:	equ 120			; longest typed line
VARS:	equ 0x1120
NVARS:	equ 26*11
PROG:	equ 0x1360
CSTOP:	equ 0xde00		; empty FOR/GOSUB stack; low byte must be 0
ENTRY:	equ 12			; size of one FOR/GOSUB entry
PLIMIT:	equ CSTOP-128		; program end stays below, leaving some stack
STKLIM:	equ 0xde40		; deepest the processor stack may go in a formula
STACKTOP: equ 0xe000
BRKN:	equ 8			; statements between two looks at the keyboard

; ---- Tokens (the order of kwtab) ----------------------------------------------
T_END:	equ 0x80
T_FOR:	equ 0x81
T_NEXT:	equ 0x82
T_GOSUB: equ 0x83
T_RETURN: equ 0x84
T_GOTO:	equ 0x85
T_IF:	equ 0x86
T_INPUT: equ 0x87
T_LET:	equ 0x88
T_PRINT: equ 0x89
T_POKE:	equ 0x8a
T_REM:	equ 0x8b
T_STOP:	equ 0x8c
T_CLS:	equ 0x8d
T_RUN:	equ 0x8e
T_LIST:	equ 0x8f
T_NEW:	equ 0x90
T_CLEAR: equ 0x91
T_MONITOR: equ 0x92
T_CSAVE: equ 0x93
T_CLOAD: equ 0x94
T_THEN:	equ 0x95
T_TO:	equ 0x96
T_STEP:	equ 0x97
T_AND:	equ 0x98
T_OR:	equ 0x99
T_NOT:	equ 0x9a
T_MOD:	equ 0x9b
T_ABS:	equ 0x9c
T_RND:	equ 0x9d
T_PEEK:	equ 0x9e
T_USR:	equ 0x9f
T_CHR:	equ 0xa0
T_ASC:	equ 0xa1

; ---- Entry points --------------------------------------------------------------
	jp cold
	jp warm

cold:	ld sp,STACKTOP
	call donew
	ld hl,0x7a3d
	ld (SEED),hl
	call initio
	call pstr
	defb "OSTREL BASIC",0x0d,0
	ld hl,PLIMIT-PROG-2
	call pudec
	call pstr
	defb " BYTES FREE",0x0d,0
	jr ready

warm:	ld sp,STACKTOP
	call initio
	ld hl,(SEED)
	ld a,h
	or l
	jr nz,wm_s
	ld hl,0x7a3d
	ld (SEED),hl
wm_s:	call chkprog
	ld hl,CSTOP
	ld (CSP),hl
	; fall into ready

; ---- Direct mode -----------------------------------------------------------------
ready:	ld sp,STACKTOP
	call quiet
	call pstr
	defb "OK",0x0d,0
main:	ld sp,STACKTOP
	ld hl,0
	ld (CURLIN),hl
	call getline
	ld hl,INBUF
	ld de,TOKBUF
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

; ---- The statement loop ------------------------------------------------------------
; Every statement starts with an empty processor stack, so statements that
; move elsewhere (GOTO, NEXT, RETURN, errors) simply reset SP.
run_stmt:
	ld sp,STACKTOP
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
se_eol:	or a
	jp nz,err_sn
	ld hl,(CURLIN)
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
	; fall into do_break

do_break:
	ld sp,STACKTOP
	call quiet
	call pstr
	defb "BREAK",0
	jr inline

; ---- Errors ---------------------------------------------------------------------
; Each error is its two letters in HL (first letter in L).
err_sn:	ld hl,'N'*256+'S'	; syntax
	jr error
err_ov:	ld hl,'V'*256+'O'	; number out of the 16-bit range
	jr error
err_dz:	ld hl,'0'*256+'/'	; division by zero
	jr error
err_nf:	ld hl,'F'*256+'N'	; NEXT without FOR
	jr error
err_rg:	ld hl,'G'*256+'R'	; RETURN without GOSUB
	jr error
err_om:	ld hl,'M'*256+'O'	; out of memory
	jr error
err_ul:	ld hl,'L'*256+'U'	; undefined line
	jr error
err_fc:	ld hl,'C'*256+'F'	; bad function argument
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
inline:	ld hl,(CURLIN)
	ld a,h
	or l
	jr z,in_nl
	call pstr
	defb " IN ",0
	ld a,(hl)
	inc hl
	ld h,(hl)
	ld l,a
	call pudec
in_nl:	call newline
	jp ready

; ---- Statements -------------------------------------------------------------------
; DE at the statement; handlers return with DE after it.
exec_stmt:
	call skipsp
	call isend
	ret z
	cp 0x80
	jp c,st_let		; a variable: LET left out
	inc de
	cp T_PRINT
	jp z,st_print
	cp T_IF
	jp z,st_if
	cp T_GOTO
	jp z,st_goto
	cp T_NEXT
	jp z,st_next
	cp T_FOR
	jp z,st_for
	cp T_GOSUB
	jp z,st_gosub
	cp T_RETURN
	jp z,st_return
	cp T_LET
	jp z,st_let
	cp T_POKE
	jp z,st_poke
	cp T_INPUT
	jp z,st_input
	cp T_REM
	jp z,skipline
	cp T_END
	jp z,ready
	cp T_STOP
	jp z,do_break
	cp T_CLS
	jp z,st_cls
	cp T_RUN
	jp z,st_run
	cp T_LIST
	jp z,st_list
	cp T_NEW
	jp z,st_new
	cp T_CLEAR
	jp z,clrvars
	cp T_MONITOR
	jp z,st_monitor
	cp T_CSAVE
	jp z,st_csave
	cp T_CLOAD
	jp z,st_cload
	jp err_sn

; LET v = expression
st_let:	call getvar
	push hl
	call synchk
	defb '='
	call expr
	pop bc
store:	ld a,l			; HL into the variable at BC
	ld (bc),a
	inc bc
	ld a,h
	ld (bc),a
	ret

; PRINT items separated by ; or , (to the next 12-column zone)
st_print:
pr_loop: call skipsp
	call isend
	jp z,newline
pr_item: cp '"'
	jr z,pr_str
	cp T_CHR
	jr z,pr_chr
	cp ';'
	jr z,pr_semi
	cp ','
	jr z,pr_comma
	call expr
	call psdec
	jr pr_loop
pr_str:	inc de
ps_l:	ld a,(de)
	or a
	jr z,pr_loop
	inc de
	cp '"'
	jr z,pr_loop
	call outch
	jr ps_l
pr_chr:	inc de
	call parg
	ld a,l
	call outch
	jr pr_loop
pr_comma:
	ld a,' '
	call outch
	ld a,(POSN)
pt_m:	sub 12
	jr z,pr_semi
	jr nc,pt_m
	jr pr_comma
pr_semi: inc de			; a separator at the end keeps the line open
	call skipsp
	call isend
	ret z
	jr pr_item

; IF expression THEN statement | line number   (or IF expression GOTO n)
st_if:	call expr
	ld a,h
	or l
	jr z,skipline
	call skipsp
	cp T_THEN
	jr nz,if_nt
	inc de
	call skipsp
	sub '0'
	cp 10
	jr c,st_goto
	jp exec_stmt
if_nt:	cp T_GOTO
	jp z,exec_stmt
	jp err_sn

; The rest of the line is not run (false IF, REM).
skipline:
	ld a,(de)
	or a
	ret z
	inc de
	jr skipline

; GOTO n
st_goto: call getln
	call findline
	jp nz,err_ul
	jp goto_line

; GOSUB n: the entry keeps where to come back to.
st_gosub:
	call getln
	call findline
	jp nz,err_ul
	push hl
	call cpush
	ld (ix+0),'G'
	call cp_here
	pop hl
	jp goto_line

; Record DE and the current line in the entry at IX.
cp_here: ld (ix+7),e
	ld (ix+8),d
	ld hl,(CURLIN)
	ld (ix+9),l
	ld (ix+10),h
	ret

; RETURN: drop the loops begun inside the subroutine, back after its GOSUB.
st_return:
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
cs_back: ld e,(ix+7)
	ld d,(ix+8)
	ld l,(ix+9)
	ld h,(ix+10)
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

; New FOR/GOSUB entry -> IX. Out of memory when it would meet the program.
cpush:	ld hl,(CSP)
	ld bc,0x10000-ENTRY
	add hl,bc
	push hl
	ld bc,(PROGEND)
	or a
	sbc hl,bc
	jp c,err_om
	ld bc,0x10000-16
	add hl,bc
	jp nc,err_om
	pop ix
	ld (CSP),ix
	ret

; FOR v = a TO b [STEP c]
;  entry: 'F', variable, limit, step, text after the FOR, its line
st_for:	call getvar
	push hl
	ld b,h			; a loop already running on v ends here,
	ld c,l			; with the loops inside it
	call for_find
	jr nc,fr_d
	ld (CSP),hl
fr_d:	call synchk
	defb '='
	call expr
	pop bc
	push bc
	call store
	call synchk
	defb T_TO
	call expr
	push hl
	ld hl,1
	call skipsp
	cp T_STEP
	jr nz,fr_s
	inc de
	call expr
fr_s:	push hl
	call cpush
	pop hl
	ld (ix+5),l
	ld (ix+6),h
	pop hl
	ld (ix+3),l
	ld (ix+4),h
	pop hl
	ld (ix+1),l
	ld (ix+2),h
	ld (ix+0),'F'
	jp cp_here

; NEXT [v [, v ...]]
st_next: ld hl,0
	call skipsp
	call isend
	jr z,nx_any
	call getvar
nx_any:	ld b,h			; BC = the variable, 0 for the innermost loop
	ld c,l
	call for_find
	jp nc,err_nf
	ld (CSP),ix		; loops inside this one are over
	push hl			; the stack without this entry
	ld l,(ix+1)
	ld h,(ix+2)
	push hl
	ld a,(hl)
	inc hl
	ld h,(hl)
	ld l,a
	ld c,(ix+5)
	ld b,(ix+6)
	or a
	adc hl,bc
	pop bc
	jp pe,nx_end		; stepped past the number range: done
	call store
	ld c,(ix+3)
	ld b,(ix+4)
	call cmp16		; limit against the new value
	bit 7,(ix+6)
	jr z,nx_up
	cp 4
	jr z,nx_end
	jr nx_go
nx_up:	cp 1
	jr z,nx_end
nx_go:	pop hl
	jp cs_back
nx_end:	pop hl
	ld (CSP),hl
	call skipsp
	cp ','
	ret nz
	inc de
	jp st_next

; POKE address, value
st_poke: call expr
	push hl
	call synchk
	defb ','
	call expr
	ld a,l
	pop hl
	ld (hl),a
	ret

; INPUT ["prompt" ;] v [, v ...]
st_input:
	call skipsp
	cp '"'
	jr nz,in_np
	inc de
in_ps:	ld a,(de)
	or a
	jr z,in_pe
	inc de
	cp '"'
	jr z,in_pe
	call outch
	jr in_ps
in_pe:	call skipsp
	cp ';'
	jr z,in_sep
	cp ','
	jp nz,err_sn
in_sep:	inc de
in_np:	ld (INSAVE),de
in_ask:	call pstr
	defb "? ",0
in_rd:	call getline
	ld hl,INBUF
	ld (INPTR),hl
in_var:	call getvar
	push hl			; the variable
	push de			; the program text
	ld de,(INPTR)
	call skipsp
	ld b,a
	cp '-'
	jr z,in_sg
	cp '+'
	jr nz,in_dg
in_sg:	inc de
in_dg:	ld a,(de)
	sub '0'
	cp 10
	jr nc,in_bad
	call decnum
	jr c,in_bad
	ld a,b
	cp '-'
	call z,neghl
	call skipsp
	cp ','
	jr nz,in_nc
	inc de
in_nc:	ld (INPTR),de
	pop de
	pop bc
	call store
	call skipsp
	cp ','
	ret nz
	inc de
	ld hl,(INPTR)		; more variables: more values typed?
in_sk:	ld a,(hl)
	inc hl
	cp ' '
	jr z,in_sk
	or a
	jr nz,in_var
	call pstr
	defb "?? ",0
	jr in_rd
in_bad:	pop de
	pop hl
	call pstr
	defb "?REDO",0x0d,0
	ld de,(INSAVE)
	jr in_ask

st_cls:	ld a,0x0c
	rst ROUT
	xor a
	ld (POSN),a
	ret

st_monitor:
	rst SCAL
	defb S_MRET
	ret

; RUN [n]: variables and loops cleared first.
st_run:	call clrvars
	call skipsp
	call isend
	jr z,rn_1
	call getln
	call findline
	jp nz,err_ul
	jp goto_line
rn_1:	ld hl,PROG
	ld a,(hl)
	inc hl
	or (hl)
	dec hl
	jp z,ready
	jp goto_line

st_new:	call donew
	jp ready

donew:	ld hl,PROG
	ld (PROGEND),hl
	xor a
	ld (hl),a
	inc hl
	ld (hl),a
clrvars: push de
	ld hl,VARS
	ld de,VARS+1
	ld bc,NVARS*2-1
	ld (hl),0
	ldir
	pop de
	ld hl,CSTOP
	ld (CSP),hl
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
	jr c,donew
	call nextrec
	ld a,h
	cp PLIMIT>>8
	jr nc,donew
	jr ck_l
ck_ok:	ld (PROGEND),hl
	ret

; LIST [a][-[b]]
st_list: ld bc,0
	ld hl,0xffff
	call skipsp
	sub '0'
	cp 10
	jr nc,ls_1
	call getln
	ld b,h
	ld c,l
ls_1:	call skipsp
	cp '-'
	jr nz,ls_go
	inc de
	ld hl,0xffff
	call skipsp
	sub '0'
	cp 10
	jr nc,ls_go
	call getln
ls_go:	ld (LSTHI),hl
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
	ld c,0			; nonzero inside a string or a REM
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

; CSAVE: the program as text lines between two marker lines, on port 1.
st_csave:
	ld a,1
	ld (SINK),a
	ld hl,m_start
	call phl
	call newline
	ld hl,PROG
cs_l:	ld a,(hl)
	inc hl
	or (hl)
	dec hl
	jr z,cs_e
	call plist
	call nextrec
	jr cs_l
cs_e:	ld hl,m_end
	call phl
	call newline
	xor a
	ld (SINK),a
	ret

; CLOAD: read port 1 with the LED on, skip to the start marker, enter each
; numbered line as if typed, stop at the end marker.
st_cload:
	call donew
	ld hl,0
	ld (CURLIN),hl
	ld a,(PORT0)
	and LEDBIT
	jr nz,cl_h
	rst SCAL
	defb S_MFLP
	ld a,1
	ld (LEDFLIP),a
cl_h:	call srline
	ld de,m_start
	call streq
	jr nz,cl_h
cl_l:	call srline
	ld de,m_end
	call streq
	jp z,ready		; (ready puts the LED back)
	ld hl,INBUF
	ld de,TOKBUF
	call crunch
	ld de,TOKBUF
	call skipsp
	sub '0'
	cp 10
	jr nc,cl_l
	call edline
	jr cl_l

; Z if the 0-terminated strings at INBUF and DE are equal.
streq:	ld hl,INBUF
sq_l:	ld a,(de)
	cp (hl)
	ret nz
	or a
	ret z
	inc hl
	inc de
	jr sq_l

; A serial line into INBUF; empty lines skipped, long ones cut.
srline:	ld hl,INBUF
	ld b,0
sr_l:	call srin
	cp 0x0a
	jr z,sr_e
	cp 0x0d
	jr z,sr_e
	ld c,a
	ld a,b
	cp MAXLEN
	jr nc,sr_l
	ld (hl),c
	inc hl
	inc b
	jr sr_l
sr_e:	ld a,b
	or a
	jr z,sr_l
	ld (hl),0
	ret

; One serial byte; waits (Ctrl+C breaks). A 0xFF with nothing waiting
; after it is the end of the input.
srin:	in a,(2)
	rla
	jr c,si_g
	call brknow
	jr srin
si_g:	in a,(1)
	cp 0xff
	ret nz
	in a,(2)
	rla
	ld a,0xff
	ret c
	jp err_ld

; Put the LED back as CLOAD found it.
ledrest: ld a,(LEDFLIP)
	or a
	ret z
	xor a
	ld (LEDFLIP),a
	rst SCAL
	defb S_MFLP
	ret

m_start: defb "%OSTREL-BASIC",0
m_end:	defb "%END",0

; ---- The line editor ------------------------------------------------------------
; DE at the line number in TOKBUF: replace, insert or (no text) delete.
edline:	call udec
	jp c,err_sn
	ld a,h
	or l
	jp z,err_sn
	ld (EDNUM),hl
	ld bc,0x10000-65530
	add hl,bc
	jp c,err_sn
	call skipsp
	ld (EDTXT),de
	ld b,4
ed_c:	ld a,(de)
	or a
	jr z,ed_cd
	inc de
	inc b
	jr ed_c
ed_cd:	ld a,b
	ld (EDLEN),a
	ld hl,CSTOP		; lines move: loops and subroutines are forgotten
	ld (CSP),hl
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
	ld de,0x10000-PLIMIT
	add hl,de
	jp c,err_om
ed_d:	pop hl
	push hl
	ld a,c
	or a
	call nz,delrec
	pop hl
	ld a,(EDLEN)
	cp 5
	ret c			; number alone: deleted
	push hl
	ld c,a
	ld b,0
	ld hl,(PROGEND)		; open a gap of EDLEN bytes at the place
	inc hl
	ld d,h
	ld e,l
	add hl,bc
	ex de,hl		; HL = last byte now, DE = where it goes
	pop bc
	push bc
	push hl
	or a
	sbc hl,bc
	inc hl
	ld b,h
	ld c,l
	pop hl
	lddr
	ld hl,(PROGEND)
	ld a,(EDLEN)
	ld c,a
	ld b,0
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

; ---- Folding keywords --------------------------------------------------------
; INBUF (HL) -> TOKBUF (DE). Strings, hex numbers and REM text are copied as
; they are; elsewhere lower case becomes upper case and ? means PRINT.
crunch:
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
cr_str:	ld (de),a
	inc de
	inc hl
cs_s:	ld a,(hl)
	or a
	jr z,cr_z
	ld (de),a
	inc de
	inc hl
	cp '"'
	jr nz,cs_s
	jr cr_l
cr_hex:	ld (de),a
	inc de
	inc hl
ch_l:	ld a,(hl)
	call upc
	ld c,a
	call hexdig
	jp c,cr_l
	ld a,c
	ld (de),a
	inc de
	inc hl
	jr ch_l

upc:	cp 'a'
	ret c
	cp 'z'+1
	ret nc
	sub 0x20
	ret

; Keywords, last letter with bit 7 set, in token order from 0x80.
kwtab:	defb "EN",0x80+'D'
	defb "FO",0x80+'R'
	defb "NEX",0x80+'T'
	defb "GOSU",0x80+'B'
	defb "RETUR",0x80+'N'
	defb "GOT",0x80+'O'
	defb "I",0x80+'F'
	defb "INPU",0x80+'T'
	defb "LE",0x80+'T'
	defb "PRIN",0x80+'T'
	defb "POK",0x80+'E'
	defb "RE",0x80+'M'
	defb "STO",0x80+'P'
	defb "CL",0x80+'S'
	defb "RU",0x80+'N'
	defb "LIS",0x80+'T'
	defb "NE",0x80+'W'
	defb "CLEA",0x80+'R'
	defb "MONITO",0x80+'R'
	defb "CSAV",0x80+'E'
	defb "CLOA",0x80+'D'
	defb "THE",0x80+'N'
	defb "T",0x80+'O'
	defb "STE",0x80+'P'
	defb "AN",0x80+'D'
	defb "O",0x80+'R'
	defb "NO",0x80+'T'
	defb "MO",0x80+'D'
	defb "AB",0x80+'S'
	defb "RN",0x80+'D'
	defb "PEE",0x80+'K'
	defb "US",0x80+'R'
	defb "CHR",0x80+'$'
	defb "AS",0x80+'C'
	defb 0

; ---- Expressions ------------------------------------------------------------------
; Value in HL, DE moved past the expression. Levels, loosest first:
; OR, AND, NOT, comparisons, + -, * / MOD, unary - + NOT, primaries.
; Every level returns with DE at the next character that is not a space
; and that character in A, so the level above need not look again.
expr:	call and_expr
ex_l:	cp T_OR
	ret nz
	inc de
	push hl
	call and_expr
	pop bc
	ld a,h
	or b
	ld h,a
	ld a,l
	or c
	ld l,a
	ld a,(de)
	jr ex_l

and_expr: call not_expr
an_l:	cp T_AND
	ret nz
	inc de
	push hl
	call not_expr
	pop bc
	ld a,h
	and b
	ld h,a
	ld a,l
	and c
	ld l,a
	ld a,(de)
	jr an_l

not_expr: call skipsp
	cp T_NOT
	jr nz,cmp_expr
	inc de
	call not_expr
cplhl:	ld a,h
	cpl
	ld h,a
	ld a,l
	cpl
	ld l,a
	ld a,(de)
	ret

; Comparisons give -1 (true) or 0. C collects the wanted relations:
; bit 0 less, bit 1 equal, bit 2 greater.
cmp_expr: call add_expr
cm_l:	ld c,0
cm_r:	cp '<'
	jr nz,cm_1
	set 0,c
	jr cm_n
cm_1:	cp '='
	jr nz,cm_2
	set 1,c
	jr cm_n
cm_2:	cp '>'
	jr nz,cm_d
	set 2,c
cm_n:	inc de
	call skipsp
	jr cm_r
cm_d:	inc c			; (A stays the character)
	dec c
	ret z
	push bc
	push hl
	call add_expr
	pop bc
	call cmp16
	pop bc
	and c
	ld hl,0
	jr z,cm_x
	dec hl
cm_x:	ld a,(de)
	jr cm_l

; Signed BC against HL: A = 1 if BC < HL, 2 if equal, 4 if greater.
cmp16:	ld a,b
	xor h
	jp p,c6_s
	bit 7,b
	ld a,1
	ret nz
	ld a,4
	ret
c6_s:	ld a,b
	cp h
	jr nz,c6_n
	ld a,c
	cp l
	jr nz,c6_n
	ld a,2
	ret
c6_n:	ld a,1
	ret c
	ld a,4
	ret

add_expr: call mul_expr
ad_l:	cp '+'
	jr z,ad_o
	cp '-'
	ret nz
ad_o:	inc de
	push af
	push hl
	call mul_expr
	pop bc
	pop af
	cp '+'
	jr z,ad_a
	ld a,c			; BC - HL
	sub l
	ld l,a
	ld a,b
	sbc a,h
	ld h,a
	jp pe,err_ov
	ld a,(de)
	jr ad_l
ad_a:	or a
	adc hl,bc
	jp pe,err_ov
	ld a,(de)
	jr ad_l

mul_expr: call unary
ml_l:	cp '*'
	jr z,ml_o
	cp '/'
	jr z,ml_o
	cp T_MOD
	ret nz
ml_o:	inc de
	push af
	push hl
	call unary
	pop bc
	pop af
	push de
	call arith
	pop de
	ld a,(de)
	jr ml_l

; HL = BC op HL for op A = '*', '/' or MOD, on magnitudes, the sign after.
; The quotient truncates towards 0; MOD takes the sign of the left side.
arith:	ld e,a
	ld d,b
	cp T_MOD
	jr z,ar_s
	ld a,b
	xor h
	ld d,a
ar_s:	push de			; D bit 7: result negative; E: op
	bit 7,h
	call nz,neghl
	bit 7,b
	jr z,ar_p
	xor a
	sub c
	ld c,a
	sbc a,a
	sub b
	ld b,a
ar_p:	pop de
	ld a,e
	cp '*'
	jr nz,ar_d
	push de
	call mulu
	pop de
	jp c,err_ov
	jr ar_f
ar_d:	ld a,h
	or l
	jp z,err_dz
	push de
	ex de,hl
	ld h,b
	ld l,c
	call divu
	pop bc
	ld a,c
	cp '/'
	jr z,ar_q
	ex de,hl
ar_q:	ld d,b
ar_f:	ld a,d			; HL = magnitude, A bit 7 = sign
	or a
	jp p,af_p
	ld a,h
	cp 0x80
	jr c,neghl
	jp nz,err_ov
	ld a,l
	or a
	jp nz,err_ov
neghl:	xor a
	sub l
	ld l,a
	sbc a,a
	sub h
	ld h,a
	ld a,(de)
	ret
af_p:	bit 7,h
	ret z
	jp err_ov

; HL = BC * HL unsigned; carry if the product needs more than 16 bits.
; The smaller side is the multiplier, and a multiplier below 256 takes only
; eight rounds.
mulu:	ld a,h
	cp b
	jr nc,mu_o
	push hl
	ld h,b
	ld l,c
	pop bc
mu_o:	ex de,hl
	ld hl,0
	ld a,16
	inc b
	dec b
	jr nz,mu_l
	ld b,c
	ld c,h
	ld a,8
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

; HL / DE unsigned (both at most 0x8000): HL = quotient, DE = remainder.
; A divisor below 256 keeps the remainder in A; a dividend below 256 takes
; only eight rounds.
divu:	inc d
	dec d
	jr nz,dv_w
	xor a
	ld b,16
d8_l:	add hl,hl
	rla
	jr c,d8_s
	cp e
	jr c,d8_n
d8_s:	sub e
	inc l
d8_n:	djnz d8_l
	ld e,a
	ret
dv_w:	ld a,h
	ld c,l
	ld hl,0
	ld b,16
	or a
	jr nz,dv_l
	ld a,c
	ld c,h
	ld b,8
dv_l:	sla c
	rla
	adc hl,hl
	sbc hl,de
	jr nc,dv_k
	add hl,de
	jr dv_n
dv_k:	inc c
dv_n:	djnz dv_l
	ex de,hl
	ld h,a
	ld l,c
	ret

unary:	ld hl,0x10000-STKLIM	; formula nested too deep for the stack
	add hl,sp
	jp nc,err_om
	call skipsp
	cp '-'
	jr nz,un_1
	inc de
	call unary
negchk:	ld a,h			; -(-32768) does not fit
	cp 0x80
	jr nz,neghl
	ld a,l
	or a
	jp nz,neghl
	jp err_ov
un_1:	cp '+'
	jr nz,un_2
	inc de
	jr unary
un_2:	cp T_NOT
	jr nz,primary
	inc de
	call not_expr
	jp cplhl

primary: cp '('
	jr nz,pr_1
	inc de
	call expr
	call synchk
	defb ')'
	ret
pr_1:	cp '0'
	jr c,pr_2
	cp '9'+1
	jr nc,pr_2
	call decnum
	jp c,err_ov
	jp skipsp
pr_2:	cp '&'
	jr nz,pr_3
	inc de
	ld hl,0
ph_l:	ld a,(de)
	call hexdig
	jp c,skipsp
	inc de
	ld c,a
	ld a,h
	and 0xf0
	jp nz,err_ov
	add hl,hl
	add hl,hl
	add hl,hl
	add hl,hl
	ld a,l
	or c
	ld l,a
	jr ph_l
pr_3:	cp 'A'
	jr c,pr_4
	cp 'Z'+1
	jr nc,pr_4
	call getvar
	ld a,(hl)
	inc hl
	ld h,(hl)
	ld l,a
	jp skipsp
pr_4:	inc de
	cp T_ABS
	jr nz,pr_5
	call parg
	bit 7,h
	ret z
	jr negchk
pr_5:	cp T_PEEK
	jr nz,pr_6
	call parg
	ld l,(hl)
	ld h,0
	ret
pr_6:	cp T_USR
	jr nz,pr_7
	call parg
	push de
	ld bc,usr_r
	push bc
	jp (hl)
usr_r:	pop de
	ld a,(de)
	ret
pr_7:	cp T_RND
	jr nz,pr_8
	call parg
	bit 7,h
	jp nz,err_fc
	ld a,h
	or l
	jp z,err_fc
	push de
	ex de,hl
	ld hl,(SEED)		; 16-bit xorshift, shifts 7, 9, 8
	ld a,h
	rra
	ld a,l
	rra
	xor h
	ld h,a
	ld a,l
	rra
	ld a,h
	rra
	xor l
	ld l,a
	xor h
	ld h,a
	ld (SEED),hl
	res 7,h
	call divu
	ex de,hl
	inc hl
	pop de
	ld a,(de)
	ret
pr_8:	cp T_ASC
	jp nz,err_sn
	call synchk
	defb '('
	cp '"'
	jr nz,as_c
	inc de
	ld a,(de)
	cp '"'
	jp z,err_fc
	or a
	jp z,err_fc
	ld l,a
as_s:	ld a,(de)
	or a
	jr z,as_e
	inc de
	cp '"'
	jr nz,as_s
	jr as_e
as_c:	cp T_CHR
	jp nz,err_sn
	inc de
	call parg
as_e:	ld h,0
	call synchk
	defb ')'
	ret

; ( expression )
parg:	call synchk
	defb '('
	call expr
	call synchk
	defb ')'
	ret

; ---- Small parsing helpers ----------------------------------------------------------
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

; Variable at DE -> HL = its address.
getvar:	call skipsp
	sub 'A'
	jp c,err_sn
	cp 26
	jp nc,err_sn
	inc de
	ld l,a
	ld h,0
	ld b,h
	ld c,l
	add hl,hl
	add hl,hl
	add hl,bc
	add hl,hl
	add hl,bc		; letter x 11
	ld a,(de)
	sub '0'
	cp 10
	jr nc,gv_1
	inc de
	inc a
	ld c,a
	add hl,bc
gv_1:	add hl,hl
	ld bc,VARS
	add hl,bc
	ret

; A line number at DE -> HL.
getln:	call skipsp
	sub '0'
	cp 10
	jp nc,err_sn
	call udec
	jp c,err_sn
	ret

; Decimal digits at DE -> HL; carry if above 32767.
decnum:	call udec
	ret c
	ld a,h
	rla
	ret

; Decimal digits at DE -> HL; carry if above 65535. Keeps BC.
udec:	ld hl,0
ud_l:	ld a,(de)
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

; Hex digit A -> its value; carry if A is none.
hexdig:	sub '0'
	ret c
	cp 10
	ccf
	ret nc
	sub 'A'-'0'
	ret c
	add a,10
	cp 16
	ccf
	ret

; ---- Input and output ------------------------------------------------------------
; A typed line into INBUF, echoed; Backspace rubs out, Ctrl+C breaks.
; Keeps DE.
getline: ld hl,INBUF
	ld b,0
gl_l:	rst RIN
	cp 0x0d
	jr z,gl_e
	cp 0x03
	jp z,do_break
	cp 0x08
	jr z,gl_b
	cp 0x7f
	jr z,gl_b
	cp 0x20
	jr c,gl_l
	ld c,a
	ld a,b
	cp MAXLEN
	jr nc,gl_l
	ld (hl),c
	inc hl
	inc b
	ld a,c
	call outch
	jr gl_l
gl_b:	ld a,b
	or a
	jr z,gl_l
	dec hl
	dec b
	ld a,0x08
	call outch
	ld a,(POSN)
	sub 2
	ld (POSN),a
	jr gl_l
gl_e:	ld (hl),0
	; fall into newline

newline: ld a,0x0d
	; fall into outch

; Output A to the screen (through ROUT) or, during CSAVE, to port 1, where
; a newline is sent as 0x0A. Keeps every register.
outch:	push af
	ld a,(SINK)
	or a
	jr nz,oc_s
	pop af
	push af
	cp 0x0d
	ld a,0
	jr z,oc_p
	ld a,(POSN)		; the screen wraps after 48 columns
	inc a
	cp 48
	jr c,oc_p
	xor a
oc_p:	ld (POSN),a
	pop af
	rst ROUT
	ret
oc_s:	in a,(2)
	and 0x40
	jr z,oc_s
	pop af
	push af
	cp 0x0d
	jr nz,oc_o
	ld a,0x0a
oc_o:	out (1),a
	pop af
	ret

; call pstr / defb "text",0: print the text that follows.
pstr:	ex (sp),hl
	call phl
	ex (sp),hl
	ret

; Print the 0-terminated text at HL; HL ends after it, the rest is kept.
phl:	ld a,(hl)
	inc hl
	or a
	ret z
	call outch
	jr phl

; HL as a signed number: a space or '-', then the digits.
psdec:	ld a,' '
	bit 7,h
	jr z,pn_p
	call neghl
	ld a,'-'
pn_p:	call outch
	; fall into pudec

; HL as an unsigned number, no leading zeros. Keeps DE.
pudec:	push de
	ld d,0
	ld bc,0x10000-10000
	call pdig
	ld bc,0x10000-1000
	call pdig
	ld bc,0x10000-100
	call pdig
	ld bc,0x10000-10
	call pdig
	ld a,l
	add a,'0'
	call outch
	pop de
	ret
pdig:	ld a,'0'-1
pd_l:	inc a
	add hl,bc
	jr c,pd_l
	sbc hl,bc
	cp '0'
	jr nz,pd_o
	inc d
	dec d
	ret z
pd_o:	ld d,1
	jp outch
