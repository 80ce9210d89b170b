; A stand-in for the monitor, for BASIC's tests only: just the monitor
; calls that BASIC makes, on the serial port, so a script given with -i
; drives BASIC from the start. Starts BASIC at once (the J command). When
; the script has run out, RIN halts the processor, which ends the run.
; MRET halts as well.
	org 0
	jp start
	defs 0x08-$
	jp rin			; RST 08
	defs 0x18-$
	jp scal			; RST 18
	defs 0x30-$
	jp rout			; RST 30

start:	ld sp,0x1000
	ld a,0x10		; drive LED on: serial input flows
	ld (0x0c00),a
	out (0),a
	jp 0xe000

; Next script byte; a line end arrives as 0x0D.
rin:	in a,(2)
	rla
	jr nc,stop
	in a,(1)
	cp 0xff
	jr z,stop
	cp 0x0a
	ret nz
	ld a,0x0d
	ret
stop:	halt

; The transcript: a newline goes out as 0x0A.
rout:	push af
	cp 0x0d
	jr nz,ro_1
	ld a,0x0a
ro_1:	out (1),a
	pop af
	ret

; SCAL nn: KBD (no key), MFLP (flip the LED), MRET (halt).
scal:	ex (sp),hl
	push af
	ld a,(hl)
	inc hl
	cp 0x61
	jr z,kbd
	cp 0x5f
	jr z,mflp
	halt
kbd:	pop af
	ex (sp),hl
	or a
	ret
mflp:	ld a,(0x0c00)
	xor 0x10
	ld (0x0c00),a
	out (0),a
	pop af
	ex (sp),hl
	ret
