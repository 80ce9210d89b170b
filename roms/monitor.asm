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
;          | screen, keyboard, serial     |  monitor_screen/keyboard/serial.asm
;   0x07FF +-----------------------------+
;   0x0800   video memory (16 lines of 64 bytes, line 15 is the top row)
;   0x0C00   workspace (below), stack downward from 0x1000
;
; The pieces of hardware each have a file of their own; they share the
; workspace defined here and call each other directly, and programs call
; them through the restarts and SCAL.

; ---- machine -----------------------------------------------------------
	include "nascom.inc"
LINE14:	equ 0x0b80		; the last of the scrolling lines 0-14
STACK:	equ 0x1000
CURSCH:	equ 0x5f		; the cursor's glyph

; ---- workspace: 0x0C00 to 0x0CFF, cleared at cold start -----------------
; PORT0, at 0x0C00, is in nascom.inc: BASIC keeps it up to date too.
KMAP:	equ 0x0c01		; keyboard rows 0-8 as seen at the last scan, 1 = held
ARGN:	equ 0x0c0b		; number of arguments on the last line
ARG1:	equ 0x0c0c		; ARG1 .. ARG10, one word each
ARG2:	equ 0x0c0e
ARG3:	equ 0x0c10
KNEW:	equ 0x0c20		; keyboard rows 0-8 of this scan, 1 = held
RMASK:	equ 0x0c29		; repeating key: its bit (0 = none)
RROW:	equ 0x0c2a		; repeating key: low byte of its row's address in KNEW
RIDX:	equ 0x0c2b		; repeating key: index in the key table
RCNT:	equ 0x0c2c		; scans left until the next repeat (word)
CURSOR:	equ 0x0c2e		; cursor: address in video memory (word)
CURCH:	equ 0x0c30		; the character under the cursor
SMODE:	equ 0x0c31		; 1 while reading the serial port (script or X mode)
NOSCR:	equ 0x0c32		; 1 while output goes to the serial port only (W)
SKIPLF:	equ 0x0c33		; 1 after a serial CR: an LF straight after it is dropped
SEOF:	equ 0x0c34		; 1 once the serial input has ended
LEDSAV:	equ 0x0c35		; drive LED before R or W turned it on
BRKADR:	equ 0x0c36		; breakpoint address, 0 = none (word)
BRKBYT:	equ 0x0c38		; the byte the breakpoint replaced
BRKON:	equ 0x0c39		; 1 while the breakpoint is planted
CMD:	equ 0x0c3a		; command letter of the line being run
SCANS:	equ 0x0c3c		; keyboard scans made while RIN waits (word, wraps)
INLOFS:	equ 0x0c3f		; INLIN: offset in LINBUF of the cursor at the call
LINBUF:	equ 0x0c40		; the entered line, up to LINMAX characters and a 0
LINMAX:	equ 120
INLPOS:	equ 0x0cb9		; INLIN: the cursor at the call (word)

; Key repeat, counted in keyboard scans (RIN scans about every 1.5 ms).
REPFST:	equ 330			; held this long before the first repeat
REPNXT:	equ 40			; then one repeat per this many scans

; ---- restarts ---------------------------------------------------------
	org 0
; RST 00 START: cold start.
	ld sp,STACK
	jp cold
	ds 0x08-$

; RST 08 RIN: wait for an input character, returned in A.
	jp rin
	ds 0x10-$

; RST 10 RCAL: call the routine at the address after the displacement byte
; plus the (signed) displacement.
	push hl
	push af
	push de
	call inline
	jr rcal
	ds 0x18-$

; RST 18 SCAL: call routine number nn (the byte after the restart).
	push hl
	push af
	push de
	call inline
	jr scal
	ds 0x20-$

; RST 20 BRKPT: breakpoint, shows the registers and returns to the monitor.
	jp brkpt
	ds 0x28-$

; RST 28 PRS: print the string that follows, up to a 00 byte.
	ex (sp),hl
	push af
	jr prs1
	ds 0x30-$

; RST 30 ROUT: output A; every register and flag is kept.
	jp rout
	ds 0x38-$

; RST 38 RDEL: a short delay, about a millisecond.
	jp rdel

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

scal:	sub 0x5b
	cp nscal
	jr c,scal1
	ld a,0x5c-0x5b		; not a routine number: the error entry
scal1:	add a,a
	ld e,a
	ld d,0
	ld hl,scaltab
	add hl,de
	ld e,(hl)
	inc hl
	ld d,(hl)
	ex de,hl
; Go to HL with the caller's DE, AF and HL back in place.
jumpto:	pop de
	pop af
	ex (sp),hl
	ret

prs1:	ld a,(hl)
	inc hl
	or a
	jr z,prs2
	rst 0x30
	jr prs1
prs2:	pop af
	ex (sp),hl
	ret

; Routine numbers 5B to 6D, in order: the NAS-SYS 3 interface is this table.
scaltab:
	dw loop			; 5B MRET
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

; ---- cold start -------------------------------------------------------
cold:	call brkoff		; a reset may come while a breakpoint is planted
	xor a
	out (0),a
	ld hl,PORT0
	ld de,PORT0+1
	ld (hl),a
	ld bc,0xff
	ldir
	ld hl,VIDEO
	ld de,VIDEO+1
	ld (hl),' '
	ld bc,0x3ff
	ldir
	ld hl,title
	ld de,TOPROW+COL0
	ld bc,titlen
	ldir
	ld hl,VIDEO+COL0
	ld (CURSOR),hl
	ld a,' '
	ld (CURCH),a
; With the drive LED on, port 2 shows whether serial input waits: the
; emulator started with an input file. Then that file drives the monitor.
	ld a,LEDBIT
	call setled
	in a,(2)
	rla
	jr c,cold1
	xor a
	call setled
	jr loop
cold1:	ld a,1
	ld (SMODE),a

; ---- command loop (SCAL MRET comes here) ------------------------------
loop:	ld sp,STACK
	call brkoff
	call fresh
	rst 0x28
	db "> ",0
	call inlin
	jr c,error
lp1:	ld a,(de)		; skip spaces and the prompt of a line entered again
	cp ' '
	jr z,lp2
	cp '>'
	jr nz,lp3
lp2:	inc de
	jr lp1
lp3:	or a
	jr z,loop
	call upper
	ld (CMD),a
	inc de
	call getargs
	jr c,error
	ld hl,loop		; every command returns to the loop
	push hl
	ld a,(CMD)
	cp 'A'
	jp z,cmd_a
	cp 'B'
	jp z,cmd_b
	cp 'C'
	jp z,cmd_c
	cp 'E'
	jp z,cmd_e
	cp 'J'
	jp z,cmd_j
	cp 'M'
	jp z,cmd_m
	cp 'R'
	jp z,cmd_r
	cp 'T'
	jp z,cmd_t
	cp 'W'
	jp z,cmd_w
	cp 'X'
	jp z,cmd_x
	cp 'Z'
	jp z,cmd_z
error:	call errm
	jr loop

; Check the argument count: B = fewest, C = most; then fall into ARGS.
chkarg:	ld hl,ARGN
	ld a,(hl)
	cp b
	jr c,error
	ld a,c
	cp (hl)
	jr c,error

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
ga0:	ld (hl),0
	inc hl
	djnz ga0
	ld bc,ARG1
ga1:	call num
	ret c
	or a
	ret z
	ld a,(ARGN)
	cp 10
	scf
	ret z
	inc a
	ld (ARGN),a
	ld a,l
	ld (bc),a
	inc bc
	ld a,h
	ld (bc),a
	inc bc
	jr ga1

; SCAL NUM: read a hex number at DE, after any spaces. Returns HL = its
; value (the last four digits count), A = the number of digits (0: none,
; the line has ended), DE past it; carry set if the number is followed by
; something other than a space or the line's end.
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
num2:	ld a,(de)
	or a
	jr z,num3
	cp ' '
	jr z,num3
	scf
num3:	ld a,c
	pop bc
	ret

; A hex digit in A (either case) to its value; carry set if it is none.
hexval:	cp 'a'
	jr c,hv1
	sub 0x20
hv1:	sub '0'
	ret c
	cp 10
	ccf
	ret nc
	sub 7
	cp 10
	ret c
	cp 16
	ccf
	ret

skipsp:	ld a,(de)
	cp ' '
	ret nz
	inc de
	jr skipsp

upper:	cp 'a'
	ret c
	cp 'z'+1
	ret nc
	sub 0x20
	ret

; ---- output helpers ---------------------------------------------------
; SCAL TBCD3: HL as four hex digits and a space.
tbcd3:	call hexhl
	jr space
hexhl:	push af
	ld a,h
	call b2hex
	ld a,l
	call b2hex
	pop af
	ret
; SCAL TBCD2: A as two hex digits and a space.
tbcd2:	call b2hex
; SCAL SPACE.
space:	push af
	ld a,' '
	rst 0x30
	pop af
	ret
; SCAL B2HEX: A as two hex digits.
b2hex:	push af
	rrca
	rrca
	rrca
	rrca
	call nibble
	pop af
	push af
	call nibble
	pop af
	ret
nibble:	and 0x0f
	cp 10
	jr c,nib1
	add a,7
nib1:	add a,'0'
	rst 0x30
	ret
; SCAL CRLF: a newline.
crlf:	push af
	ld a,0x0d
	rst 0x30
	pop af
	ret
; A newline unless the cursor is already at the start of a row; either
; way what follows starts a logical line of its own.
fresh:	push af
	push hl
	ld a,(CURSOR)
	and 0x3f
	cp COL0
	call nz,crlf
	ld hl,(CURSOR)
	ld a,l
	and 0xc0
	ld l,a
	ld (hl),h		; not CONTIN: H is 0x08 to 0x0B
	pop hl
	pop af
	ret
; SCAL ERRM: the error message.
errm:	rst 0x28
	db "Error",0x0d,0
	ret
; SCAL TX1: HL and DE as hex, each with a space.
tx1:	call tbcd3
	ex de,hl
	call tbcd3
	ex de,hl
	ret

; ---- delays and port 0 ------------------------------------------------
rdel:	push af
	push bc
	ld c,4
rdel1:	ld b,0
rdel2:	djnz rdel2
	dec c
	jr nz,rdel1
	pop bc
	pop af
	ret
; SCAL TDEL: about a quarter of a second.
tdel:	push bc
	ld b,0
tdel1:	rst 0x38
	djnz tdel1
	pop bc
	ret
; SCAL FFLP: pulse the port 0 bits set in A (flip them and back), as the
; keyboard's row counter wants; PORT0 is left as it was.
fflp:	push af
	push bc
	ld b,a
	ld a,(PORT0)
	xor b
	out (0),a
	ld a,(PORT0)
	out (0),a
	pop bc
	pop af
	ret
; SCAL MFLP: flip the drive LED.
mflp:	push af
	ld a,(PORT0)
	xor LEDBIT
	ld (PORT0),a
	out (0),a
	pop af
	ret
; Drive LED on (A = LED) or off (A = 0), the other port 0 bits kept.
setled:	push bc
	ld b,a
	ld a,(PORT0)
	and 0xff-LEDBIT
	or b
	ld (PORT0),a
	out (0),a
	pop bc
	ret

	include "monitor_commands.asm"
	include "monitor_screen.asm"
	include "monitor_keyboard.asm"
	include "monitor_serial.asm"

title:	db "Ostrel monitor 1.0"
titlen:	equ $-title
romend:
