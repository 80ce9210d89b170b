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
; R and W move memory through the port as ".nas" text records, V checks
; them against memory.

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

; SCAL SOUT: B bytes from HL (B = 0: 256) to the serial port; HL moves past
; them, B = 0.
sout:	push af
sout1:	ld a,(hl)
	call sraw
	inc hl
	djnz sout1
	pop af
	ret

; A waiting serial byte: carry set with A = the byte, line ends made 0x0D.
; Carry clear if none. A 0xFF byte after which nothing waits is the end of
; the input: that ends script and X mode.
srin:	in a,(2)
	rla
	ret nc
	in a,(1)
	cp 0xff
	jr nz,sr1
	in a,(2)
	rla
	ld a,0xff
	ret c			; a real 0xFF byte: more input waits
	ld a,1			; the end of the input (carry is clear)
	ld (SEOF),a
	dec a
	ld (SMODE),a
	jp setled
sr1:	push hl
	ld hl,PREVB
	cp 0x0a
	jr nz,sr2
	ld a,(hl)
	ld (hl),0x0a
	cp 0x0d
	pop hl
	ret z			; the LF of a CR LF (carry clear)
	ld a,0x0d		; a lone LF ends a line
	scf
	ret
sr2:	ld (hl),a
	pop hl
	scf
	ret

; R: read tape records "AAAA BB BB BB BB BB BB BB BB CC" (address, eight
; bytes, checksum) from the serial input into memory; V: compare them with
; memory instead. Up to a line "." or the end of the input (a key stops it
; too); other lines are passed over, and whatever follows a checksum.
; Both take no arguments, so they start with A = 0.
cmd_v:	inc a
cmd_r:	ld (VERIFY),a
rtape:	call ledon
r1:	call rline
	jr c,r2
	ld de,LINBUF
	ld a,(de)
	cp '.'
	jr z,r2
	call tape
	jr r1
r2:	call smled
; The end of a tape: the number of bad records.
tapend:	ld a,(BADS)
	rst 0x18
	db S_B2HEX
	rst 0x28
	db " bad",0x0d,0
	ld hl,0			; and V's flag
	ld (BADS),hl
	ret

; The tape record at DE. Carry set if the line is none; otherwise the
; record is stored (R) or compared with memory (V), and reported as bad if
; its checksum is wrong or missing or (V) memory differs.
tape:	call getargs
	ld a,(ARGN)
	cp 9
	ret c
	ld de,(ARG1)
	ld hl,ARG2
	ld b,8
tp2:	ld a,(VERIFY)
	or a
	ld a,(hl)
	jr z,tp3
	ex de,hl
	cp (hl)
	ex de,hl
	jr nz,tpbad
tp3:	ld (de),a
	inc hl
	inc hl
	inc de
	djnz tp2
	ld a,(ARGN)
	cp 10			; no checksum
	jr c,tpbad
	ld hl,ARG1		; the sum of the address and data bytes
	ld b,18
	xor a
tp1:	add a,(hl)
	inc hl
	djnz tp1
	cp (hl)
	ret z
tpbad:	rst 0x28
	db "Bad ",0
	ld hl,(ARG1)
	call hexhl
	rst 0x18
	db S_CRLF
	ld hl,BADS
	inc (hl)
	or a
	ret

; One serial line into LINBUF (its first LINMAX characters), ended by 0; a
; last line without a newline counts. Carry set if the input had ended or
; a key was pressed before the line.
rline:	ld hl,LINBUF
rl1:	call srin
	jr c,rl2
	ld a,(SEOF)
	or a
	jr nz,rl4
	rst 0x18
	db S_KBD
	ret c
	jr rl1
rl2:	cp 0x0d
	jr z,rl3
	ld (hl),a
	ld a,l
	cp (LINBUF+LINMAX)&0xff
	jr nc,rl1
	inc hl
	jr rl1
rl4:	ld a,l			; the input has ended
	cp LINBUF&0xff
	scf
	ret z
rl3:	ld (hl),0
	or a
	ret

; X: read from and copy output to the serial port as well; X 0 ends that
; (a script, SMODE bit 1, goes on to the end of its input).
cmd_x:	dec a
	jr nz,x1
	ld a,h
	or l
x1:	ld hl,SMODE
	res 0,(hl)
	jr z,x2
	set 0,(hl)
x2:	jp smled

; SCAL IN: a waiting serial byte in script or X mode, else KBD (which
; follows). The LED is put on first: a program may have turned it off, and
; only the end of the input ends a script.
inp:	ld a,(SMODE)
	or a
	jr z,inp1
	call smled
	call srin
	ret c
inp1:
