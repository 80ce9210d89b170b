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
; mode (W sends it there only); every register and flag is kept. The
; transmitter takes a byte at once (port 2 bit 6 is always set on this
; machine), so bytes are sent without waiting for it.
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
sput1:	out (P_SDATA),a
	pop af
	ret

; SCAL SOUT: B bytes from HL (B = 0: 256) to the serial port; HL moves past
; them, B = 0.
sout:	push af
sout1:	ld a,(hl)
	out (P_SDATA),a
	inc hl
	djnz sout1
	pop af
	ret

; A waiting serial byte: carry set with A = the byte, line ends made 0x0D.
; Carry clear if none. A 0xFF byte after which nothing waits is the end of
; the input: that ends script and X mode.
srin:	in a,(P_SSTAT)
	rla
	ret nc
	in a,(P_SDATA)
	cp 0xff
	jr nz,sr1
	in a,(P_SSTAT)
	rla
	ld a,0xff
	ret c			; a real 0xFF byte: more input waits
	ld (SEOF),a		; the end of the input (carry is clear)
	inc a
	ld (SMODE),a
	jp setled
sr1:	push hl
	ld hl,PREVB
	cp 0x0a
	jr nz,sr2
	ld a,0x0d		; a lone LF ends a line,
	cp (hl)
	ld (hl),0x0a
	pop hl
	ret z			; the LF of a CR LF is dropped (carry clear)
	scf
	ret
sr2:	ld (hl),a
	pop hl
	scf
	ret

; R: read tape records "AAAA BB BB BB BB BB BB BB BB CC" (address, eight
; bytes, checksum) from the serial input into memory; V: compare them with
; memory instead. Up to a line ".", a key, or the end of the input during
; the read; like a cassette deck, R waits while no data comes (input used
; up before it began, or none given yet). Other lines are passed over, and
; whatever follows a checksum; W's "Stopped" line is shown. Both take no
; arguments, so they start with A = 0 and HL = 0. A record typed at the
; prompt comes in at rtape, its own record already read.
cmd_v:	inc a
cmd_r:	ld (VERIFY),a
	ld (SEOF),hl		; and GOT: the input goes on, nothing read yet
rtape:	call ledon
r1:	call rline
	jr c,r2
	ld de,LINBUF
	ld a,(de)
	cp '.'
	jr z,r2
	cp 'S'			; a tape that W's key cut short
	call z,stopm
	call tape
	jr r1
r2:	call smled
; The end of a tape: the number of bad records, or that nothing was read.
	ld a,(GOT)
	or a
	jr z,r4
	ld a,(BADS)
	rst SCAL
	db S_B2HEX
	rst PRS
	db " bad",0x0d,0
	ret
r4:	rst PRS
	db "No tape",0x0d,0
	ret

; The tape record at DE. Carry set if the line is none; otherwise the
; record is stored (R) or compared with memory (V), and reported as bad if
; its checksum is wrong or missing or (V) memory differs.
tape:	call getargs
	ld a,(ARGN)
	cp 9
	ret c
	ld (GOT),a
	ld de,(ARG1)
	ld a,d			; C: the sum of the address and data bytes
	add a,e
	ld c,a
	ld hl,ARG2
	ld b,8
tp2:	ld a,(VERIFY)
	or a
	jr z,tp3
	ld a,(de)
	cp (hl)
	jr nz,tpbad
tp3:	ld a,(hl)
	ld (de),a
	add a,c
	ld c,a
	inc hl
	inc hl
	inc de
	djnz tp2
	ld a,(ARGN)
	cp 10			; no checksum
	jr c,tpbad
	ld a,c
	cp (hl)
	ret z
tpbad:	rst PRS
	db "Bad ",0
	ld hl,(ARG1)
	call hexhl
	rst SCAL
	db S_CRLF
	ld hl,BADS
	inc (hl)
	or a
	ret

; One serial line into LINBUF (its first LINMAX characters), ended by 0; a
; last line without a newline counts. Carry set if the input had ended or
; a key was pressed. The keyboard is scanned after each line and every
; 256th turn, so a key stops a tape that keeps coming well within 0.1 s.
rline:	ld hl,LINBUF
rl1:	djnz rl5
	rst SCAL
	db S_KBD
	ret c
rl5:	call srin
	jr c,rl2
	ld a,(SEOF)
	or a
	jr z,rl1
	ld a,l			; the input has ended
	cp LINBUF&0xff
	scf
	ret z
rl3:	ld (hl),0
	rst SCAL		; (carry clear unless a key came)
	db S_KBD
	ret
rl2:	cp 0x0d
	jr z,rl3
	ld (hl),a
	ld a,l
	cp (LINBUF+LINMAX)&0xff
	jr nc,rl1
	inc hl
	jr rl1

; X: read from and copy output to the serial port as well; X 0 ends that
; (a script, SMODE bit 7, goes on to the end of its input).
cmd_x:	dec a
	jr nz,x1
	ld a,h
	or l
x1:	ld hl,SMODE
	res 0,(hl)
	jr z,x2
	inc (hl)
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
	; fall into kbd (monitor_keyboard.asm, included right after this file)
