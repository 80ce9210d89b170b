; Ostrel monitor: the machine's resident program in the 2 KiB ROM at 0x0000.
;
; It takes over at power-on and after every reset: it clears the screen,
; shows its title on the top row and reads commands, from the keyboard or,
; when serial input waits at start-up, from the serial port (script mode).
; Programs reach it through the eight restarts and the numbered SCAL
; routines that NAS-SYS 3 programs expect, with the registers NAS-SYS uses.
;
;   0x0000 +-----------------------------+
;          | restarts RST 00 .. RST 38    |  this file
;          | cold start, SCAL, commands   |  this file, monitor_commands.asm
;          | screen, serial, keyboard     |  monitor_screen/serial/keyboard.asm
;   0x07FF +-----------------------------+
;   0x0800   video memory (16 lines of 64 bytes, line 15 is the top row)
;   0x0C00   workspace (below), stack downward from 0x1000
;
; The pieces of hardware each have a file of their own; they share the
; workspace defined here and call each other directly, and programs call
; them through the restarts and SCAL.

; ---- machine -----------------------------------------------------------
	include "nascom.inc"
LINE14:	equ TOPROW-64	; the last of the scrolling lines 0-14
STACK:	equ 0x1000
CURSCH:	equ 0x5f		; the cursor's glyph

; ---- workspace: 0x0C00 to 0x0CFF, cleared at cold start -----------------
; PORT0 (0x0C00), SCANS and INLOFS are in nascom.inc: BASIC uses them too.
KEEP:	equ INLOFS-1		; not 0 while the row that Return left as it was waits for output
KEY:	equ 0x0c01		; the key last pressed, while it is held (0: none)
ARGN:	equ 0x0c0b		; number of arguments on the last line
ARG1:	equ 0x0c0c		; ARG1 .. ARG10, one word each
ARG2:	equ 0x0c0e
ARG3:	equ 0x0c10
KNEW:	equ 0x0c20		; keyboard rows 0-8 of the last scan, 1 = held
RCNT:	equ KEY+1		; scans left until the held key repeats
CURSOR:	equ 0x0c2e		; cursor: address in video memory (word)
CURCH:	equ 0x0c30		; the character under the cursor
SMODE:	equ 0x0c31		; bit 0: X mode, bit 7: script mode (both read and copy the serial port)
NOSCR:	equ 0x0c32		; 1 while output goes to the serial port only (W)
PREVB:	equ 0x0c33		; the serial byte before: an LF straight after a CR is dropped
BRKADR:	equ 0x0c36		; breakpoint address, 0 = none (word)
LINBUF:	equ 0x0c40		; the entered line: three rows and a 0 (LINMAX characters at most)
LINMAX:	equ 122			; 120 after the command prompt
INLPOS:	equ 0x0cd1		; INLIN: the cursor at the call (word)
MSP:	equ 0x0cd3		; the monitor's stack pointer at the prompt (word)
SEOF:	equ 0x0cd5		; not 0 once the serial input has ended (R and V clear it)
GOT:	equ 0x0cd6		; not 0 once the tape being read has given a record
; Set at each prompt: the state of an E's first step or of a tape read,
; which last no longer than a command, and the JP of JPGO.
CONT:	equ 0x0cd7		; 1 while E steps before running on
VERIFY:	equ CONT		; 1 while V compares instead of storing
BADS:	equ 0x0cd8		; bad records of the tape being read
JPGO:	equ 0x0cd9		; a JP to the stored PC, which follows
REGS:	equ 0x0cda		; a stopped program's registers, as monitor_debug.asm shows
REGPC:	equ REGS
REGAF:	equ REGS+2
REGBC:	equ REGS+4
REGDE:	equ REGS+6
REGHL:	equ REGS+8
REGIX:	equ REGS+10
REGIY:	equ REGS+12
REGSP:	equ REGS+14
BPN:	equ 0x0cea		; planted breakpoints
BPLIST:	equ 0x0ceb		; each: address (word), the byte it replaced, a spare; 3 at most

; Key repeat, counted in keyboard scans (RIN scans about every 1.5 ms).
REPFST:	equ 255			; held this long before the first repeat
REPNXT:	equ 40			; then one repeat per this many scans

; ---- restarts ---------------------------------------------------------
	org 0
; RST 00 START: cold start. The workspace is cleared up to the breakpoint
; list, which the command loop puts back first (a reset may come while a
; breakpoint is planted; at power-on the list is empty).
	ld sp,STACK
	ld b,BPN&0xff
	jr cold
	ds RIN-$

; RST 08 RIN: wait for an input character from IN, returned in A.
rin:	call inp
	ret c
	rst RDEL
	jr rin
	ds RCAL-$

; RST 10 RCAL: call the routine at the address after the displacement byte
; plus the (signed) displacement.
	push hl
	push af
	push de
	call inline
	jr rcal


; RST 18 SCAL: call routine number nn (the byte after the restart).
	push hl
	push af
	push de
	call inline
	jr scal

; RST 20 BRKPT: breakpoint, shows the registers and returns to the monitor.
; PC is the address of the restart byte.
	ex (sp),hl
	dec hl
	ld (REGPC),hl
	jp brkpt

; RST 28 PRS: print the string that follows, up to a 00 byte.
	ex (sp),hl
	push af
	call prsl
	pop af
	ex (sp),hl
	ret
	ds ROUT-$

; RST 30 ROUT: output A; every register and flag is kept.
	jp rout
; B xxxx: the breakpoint that E plants; B 0 clears it.
cmd_b:	ld (BRKADR),hl
	ret
	ds RDEL-$

; RST 38 RDEL: a short delay, about a millisecond (1024 instructions).
rdel:	push bc
	ld b,0
rdel1:	ex (sp),hl
	ex (sp),hl
	nop
	djnz rdel1
	pop bc
	ret

; RCAL and SCAL share the step that fetches the byte after the restart.
; Entered with HL, AF, DE pushed below the return address; returns A = the
; byte, DE = the address after it, and that address as the new return.
inline:	ld hl,8
	add hl,sp
	ld e,(hl)
	inc hl
	ld d,(hl)
	ld a,(de)
	inc de
	ld (hl),d
	dec hl
	ld (hl),e
	ret

rcal:	ld l,a
	rla
	sbc a,a
	ld h,a
	add hl,de
	jr jumpto

scal:	sub S_MRET
	cp nscal
	jp nc,error		; not a routine number
	add a,a
	add a,scaltab&0xff
	ld l,a
	ld h,scaltab>>8
	ld a,(hl)
	inc hl
	ld h,(hl)
	ld l,a
; Go to HL with the caller's DE, AF and HL back in place (RCAL, SCAL).
jumpto:	pop de
	pop af
	ex (sp),hl
	ret

; The string at HL up to its 00 byte; HL past it.
prsl:	ld a,(hl)
	inc hl
	or a
	ret z
	rst ROUT
	jr prsl

; ---- cold start -------------------------------------------------------
cold:	ld hl,PORT0		; (B: the bytes up to BPN)
	call zero
	ld hl,TOPROW		; the title, printed with the cursor in the top row;
	call clrln		; then rows 1-15 blank, the cursor in row 1
	ld (CURSOR),hl
	rst PRS
	db "Ostrel monitor 1.0",0x0c,0
; With the drive LED on, port 2 shows whether serial input waits: the
; emulator started with an input file. Then that file drives the monitor.
	call ledon
	in a,(P_SSTAT)
	sub SFREE		; bit 7 alone: SMODE's script bit (bit 6 is always set)
	ld (SMODE),a
	call smled

; ---- command loop (SCAL MRET comes here) ------------------------------
mret:	ld hl,STACK
	ld (MSP),hl
loop:	ld sp,(MSP)
	call unplant		; (A = 0)
	ld (CONT),a		; (also after an E whose first step came back without a breakpoint)
	ld hl,0xc300		; BADS 0, JPGO's JP
	ld (BADS),hl
	call fresh
	rst PRS
	db "> ",0
	rst SCAL
	db S_INLIN
	jr c,error
	ld hl,loop		; every command returns to the loop, and a tape read too
	push hl
lp1:	ld a,(de)		; skip spaces and the prompt of a line entered again
	inc de
	cp ' '
	jr z,lp1
	cp '>'
	jr z,lp1
	or a
	ret z
	ld c,a
	ld a,(de)		; two hex digits: a tape record, if it is one;
	call hexval		; then R reads the rest of the tape
	jr c,lp5
	push de
	dec de
	call tape
	pop de
	jp nc,rtape
lp5:	push bc
	call getargs
	jr c,error
	pop bc
	ld a,c
	ld hl,cmdtab
	ld b,ncmd
lp6:	cp (hl)
	inc hl
	jr z,lp7
	inc hl
	inc hl
	inc hl
	djnz lp6
	jr error
lp7:	ld a,(ARGN)		; may it have that many arguments?
	ld b,a
	inc b
	ld a,(hl)
lp9:	sra a			; (bit 7 stays: 7 or more)
	djnz lp9
	jr nc,error
	inc hl
	ld e,(hl)
	inc hl
	ld d,(hl)
	push de
	jr args			; and starts with the registers of ARGS
error:	rst SCAL
	db S_ERRM
	jr loop

; Routine numbers 5B to 6D, in order: the NAS-SYS 3 interface is this table.
scaltab:
	dw mret			; 5B MRET
	dw error		; 5C (not provided)
	dw tdel			; 5D TDEL
	dw fflp			; 5E FFLP
	dw mflp			; 5F MFLP
	dw args			; 60 ARGS
	dw kbd			; 61 KBD
	dw inp			; 62 IN
	dw inlin		; 63 INLIN
	dw num			; 64 NUM
	dw crt			; 65 CRT
	dw tbcd3		; 66 TBCD3
	dw tbcd2		; 67 TBCD2
	dw b2hex		; 68 B2HEX
	dw space		; 69 SPACE
	dw crlf			; 6A CRLF
	dw errm			; 6B ERRM
	dw tx1			; 6C TX1
	dw sout			; 6D SOUT
nscal:	equ ($-scaltab)/2
	ds (scaltab>>8)-(($-1)>>8)	; SCAL takes the table's page as fixed


; The commands: letter, the numbers of arguments it takes (bit n: n, bit
; 7: 7 or more), where it starts.
cmdtab:	db 'A',0x04
	dw cmd_a
	db 'B',0x02
	dw cmd_b
	db 'C',0x08
	dw cmd_c
	db 'E',0xff
	dw cmd_e
	db 'G',0x05
	dw cmd_g
	db 'J',0x01
	dw BASCLD
	db 'M',0x02
	dw cmd_m
	db 'R',0x01
	dw cmd_r
	db 'S',0x03
	dw cmd_s
	db 'T',0x06
	dw cmd_t
	db 'V',0x01
	dw cmd_v
	db 'W',0x04
	dw cmd_w
	db 'X',0x03
	dw cmd_x
	db 'Z',0x01
	dw BASWRM
ncmd:	equ ($-cmdtab)/4

; SCAL ARGS: HL = ARG1, DE = ARG2, BC = ARG3, A = ARGN.
args:	ld hl,(ARG1)
	ld de,(ARG2)
	ld bc,(ARG3)
	ld a,(ARGN)
	ret

; Read up to ten hex numbers from DE into ARG1..ARG10 and their count into
; ARGN. Carry set if the text holds something else.
getargs:
	ld hl,ARGN		; arguments not given are 0
	ld b,21
	call zero
	ld bc,ARG1
ga1:	rst SCAL
	db S_NUM
	ret c
	or a
	ret z
	ld a,c
	cp (ARG1+20)&0xff
	scf
	ret z
	ld a,l
	ld (bc),a
	inc bc
	ld a,h
	ld (bc),a
	inc bc
	ld hl,ARGN
	inc (hl)
	jr ga1

; SCAL NUM: read a hex number at DE, after any spaces. Returns HL = its
; value (the last four digits count), A = the number of digits (0: none,
; the line has ended), DE past it; carry set if the number is followed by
; something other than a space, a control character or the line's end.
num:	push bc
	ld hl,0
	ld c,l
	call skipsp
num1:	ld a,(de)
	call hexval
	jr c,num2
	add hl,hl
	add hl,hl
	add hl,hl
	add hl,hl
	or l
	ld l,a
	inc c
	inc de
	jr num1
num2:	ld a,(de)		; a space, the end or a control character may follow
	cp 0x21
	ccf
	ld a,c
	pop bc
	ret

; A hex digit in A (either case) to its value; carry set if it is none.
hexval:	sub '0'
	cp 10
	ccf
	ret nc
	or 0x20			; A-F as a-f
	sub 'a'-'0'
	add a,-6		; carry: beyond f
	ret c
	sub -16			; (no borrow: A is 0xFA-0xFF here)
	ret

; B bytes from HL on to 0.
zero:	ld (hl),0
	inc hl
	djnz zero
	ret

skipsp:	ld a,(de)
	cp ' '
	ret nz
	inc de
	jr skipsp

; ---- output helpers ---------------------------------------------------
; SCAL TBCD3: HL as four hex digits and a space.
tbcd3:	push af
	call hexhl
	pop af
	jr space
; SCAL TBCD2: A as two hex digits and a space.
tbcd2:	call b2hex
; SCAL SPACE.
space:	push af
	ld a,' '
	jr sp1
; HL as four hex digits; A is lost.
hexhl:	ld a,h
	call b2hex
	ld a,l
; SCAL B2HEX: A as two hex digits.
b2hex:	push af
	rrca
	rrca
	rrca
	rrca
	call nibble
	pop af
nibble:	push af
	and 0x0f
	add a,0x90
	daa
	adc a,0x40
	daa
	rst ROUT
	pop af
	ret
; The line that marks a tape cut short by a key (W writes it, R and V show it).
stopm:	rst PRS
	db "Stopped",0
	; fall into crlf
; SCAL CRLF: a newline.
crlf:	push af
	ld a,0x0d
sp1:	rst ROUT
	pop af
	ret
; A newline unless the cursor is already at the start of a row; that row
; then starts a logical line of its own, even if output wrapped onto it.
fresh:	ld hl,(CURSOR)
	ld a,l
	sub COL0
	ld l,a			; (the row's column 0 if the cursor is at its start)
	and 0x3f
	jr nz,crlf
	ld (hl),a
	ret
; SCAL ERRM: the error message.
errm:	rst PRS
	db "Error",0x0d,0
	ret
; SCAL TX1: HL and DE as hex, each with a space.
tx1:	rst SCAL
	db S_TBCD3
	ex de,hl
	rst SCAL
	db S_TBCD3
	ex de,hl
	ret

; ---- delays and port 0 ------------------------------------------------
; SCAL TDEL: about a quarter of a second.
tdel:	push bc
	ld b,0
tdel1:	rst RDEL
	djnz tdel1
	pop bc
	ret
; SCAL FFLP: pulse the port 0 bits set in A (flip them and back), as the
; keyboard's row counter wants; PORT0 is left as it was.
fflp:	push af
	push hl
	ld hl,PORT0
	xor (hl)
	out (P_KBD),a
	ld a,(hl)
ff1:	out (P_KBD),a
	pop hl
	pop af
	ret
; SCAL MFLP: flip the drive LED.
mflp:	push af
	push hl
	ld hl,PORT0
	ld a,LEDBIT
	xor (hl)
	ld (hl),a
	jr ff1
; The drive LED on in script and X mode, else off.
smled:	ld a,(SMODE)
	or a
	jr z,setled
; The drive LED on, as R and W want it.
ledon:	ld a,LEDBIT
; Drive LED on (A = LEDBIT) or off (A = 0), the other port 0 bits kept.
setled:	push hl
	ld hl,PORT0
	res 4,(hl)
	or (hl)
	ld (hl),a
	out (P_KBD),a
	pop hl
	ret

	include "monitor_commands.asm"
	include "monitor_debug.asm"
	include "monitor_screen.asm"
	include "monitor_serial.asm"	; IN, its last routine, falls into KBD:
	include "monitor_keyboard.asm"	; these two stay in this order

romend:
