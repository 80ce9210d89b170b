; Ostrel monitor, the serial port: the machine's cassette interface.
;
; Port 1 is the data register and port 2 the status: bit 7 set when a
; received byte waits, bit 6 when the transmitter takes one. Input flows
; only while the drive LED (port 0 bit 4) is on. On this machine the port
; is wired to files: output to "serialout.txt", input from the file given
; with -i, whose end shows as a 0xFF byte after which bit 7 stays clear.
;
; In script mode (the input waited at cold start) and in X mode, the
; monitor reads its keys from here as well as from the keyboard and copies
; all it prints here, each newline as one 0x0A; input lines may end in LF,
; CR or CR LF. When the input ends it goes back to the keyboard alone.
; R and W move memory through the port as ".nas" text records.

; RST 30 ROUT: A to the screen, and to the serial port in script or X
; mode (W sends it there only); every register and flag is kept.
rout:	push af
	ld a,(NOSCR)
	or a
	jr nz,rout2
	ld a,(SMODE)
	or a
	jr z,rout1
	pop af
	push af
	call sput
rout1:	pop af
	jp crt
rout2:	pop af
; A to the serial port, newline (0x0D) as 0x0A; all kept.
sput:	push af
	cp 0x0d
	jr nz,sput1
	ld a,0x0a
sput1:	call sraw
	pop af
	ret
; A to the serial port as it is, once the transmitter is free.
sraw:	push af
sraw1:	in a,(2)
	and 0x40
	jr z,sraw1
	pop af
	out (1),a
	ret

; SCAL SOUT: B bytes from HL to the serial port; HL moves past them, B = 0.
sout:	push af
	ld a,b
	or a
	jr z,sout2
sout1:	ld a,(hl)
	call sraw
	inc hl
	djnz sout1
sout2:	pop af
	ret

; RST 08 RIN: wait for a character from IN.
rin:	call inp
	ret c
	push hl
	ld hl,(SCANS)
	inc hl
	ld (SCANS),hl
	pop hl
	rst 0x38
	jr rin

; SCAL IN: a waiting serial byte in script or X mode, else KBD.
inp:	ld a,(SMODE)
	or a
	jp z,kbd
	call srin
	ret c
	jp kbd

; A waiting serial byte: carry set with A = the byte, line ends made 0x0D.
; Carry clear if none; the end of the input ends script and X mode.
srin:	in a,(2)
	rla
	ret nc
	in a,(1)
	cp 0xff
	jr nz,sr1
	in a,(2)
	rla
	ld a,0xff
	jr c,sr1		; a real 0xFF byte: more input waits
	xor a			; the end of the input
	ld (SMODE),a
	call setled
	ld a,1
	ld (SEOF),a
	or a
	ret
sr1:	push hl
	ld hl,SKIPLF
	cp 0x0a
	jr z,sr3
	ld (hl),0
	cp 0x0d
	jr nz,sr2
	inc (hl)		; a CR: an LF right after it belongs to it
sr2:	pop hl
	scf
	ret
sr3:	ld a,(hl)
	ld (hl),0
	or a
	ld a,0x0d
	jr z,sr2		; a lone LF ends a line
	pop hl			; the LF of a CR LF
	ret

; R: read records "AAAA BB BB BB BB BB BB BB BB [checksum]" from the
; serial input and store them, until a line "." or the end of the input
; (a key stops it too); other lines are passed over.
cmd_r:	ld bc,0
	call chkarg
	call ledon
	xor a
	ld (SEOF),a
r1:	call rline
	jr c,r3
	ld de,LINBUF
	call skipsp
	cp '.'
	jr z,r3
	call getargs
	jr c,r1
	ld a,(ARGN)
	cp 9
	jr c,r1
	ld hl,(ARG1)
	ld de,ARG2
	ld b,8
r2:	ld a,(de)
	ld (hl),a
	inc hl
	inc de
	inc de
	djnz r2
	jr r1
r3:	jp ledrst

; One serial line into LINBUF (the first 48 characters), ended by 0.
; Carry set if the input ended or a key was pressed first.
rline:	ld hl,LINBUF
	ld b,0
rl1:	call srin
	jr c,rl2
	ld a,(SEOF)
	or a
	scf
	ret nz
	call kbd
	ret c
	rst 0x38
	jr rl1
rl2:	cp 0x0d
	jr z,rl3
	ld c,a
	ld a,b
	cp NCOLS
	jr nc,rl1
	ld (hl),c
	inc hl
	inc b
	jr rl1
rl3:	ld (hl),0
	or a
	ret

; W xxxx yyyy: memory xxxx to yyyy-1 to the serial port as records with
; their checksums, whole records of eight bytes, then a line ".".
cmd_w:	ld bc,0x0202
	call chkarg
	ex de,hl
	or a
	sbc hl,de
	jp c,error
	ld bc,7
	add hl,bc
	rr h
	rr l
	srl h
	rr l
	srl h
	rr l
	ld b,h
	ld c,l
	ex de,hl
	call ledon
	ld a,1
	ld (NOSCR),a
	ld a,b
	or c
	jr z,w2
w1:	call record
	call space
	ld a,d
	call b2hex
	call crlf
	dec bc
	ld a,b
	or c
	jr nz,w1
w2:	rst 0x28
	db ".",0x0d,0
	xor a
	ld (NOSCR),a
	jr ledrst

; X: read from and copy output to the serial port as well; X 0 ends it.
cmd_x:	ld bc,0x0001
	call chkarg
	or a
	jr z,x1
	ld a,h
	or l
	jr z,x2
x1:	ld a,1
x2:	ld (SMODE),a
	or a
	jr z,x3
	ld a,LEDBIT
x3:	jp setled

; The drive LED on for R and W, and back off after them if it was off.
ledon:	ld a,(PORT0)
	and LEDBIT
	ld (LEDSAV),a
	ld a,LEDBIT
	jp setled
ledrst:	ld a,(LEDSAV)
	or a
	ret nz
	jp setled
