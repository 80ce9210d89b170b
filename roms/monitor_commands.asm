; Ostrel monitor, the commands: one letter and hex arguments per line.
;
; The command loop in monitor.asm has parsed the arguments into ARG1..
; ARGN and pushed its own address, so each command returns to the prompt
; with RET; a bad argument jumps to the error exit, which resets the stack.
; R, W and X, which work the serial port, are in monitor_serial.asm.

; A xxxx yyyy: xxxx+yyyy, yyyy-xxxx, and the displacement of a relative
; jump at xxxx to yyyy ("??" when it is out of reach).
cmd_a:	push hl
	add hl,de
	rst SCAL
	db S_TBCD3
	pop hl
	ex de,hl
	or a
	sbc hl,de
	rst SCAL
	db S_TBCD3
	dec hl			; a jump counts from the address after its two bytes
	dec hl
	ld a,l
	rla
	sbc a,a
	cp h
	ld a,l
	jr z,a1
	rst PRS
	db "??",0
	db 0x01			; (LD BC,nn: the B2HEX is passed over)
a1:	rst SCAL
	db S_B2HEX
	jr crlf

; C xxxx yyyy zzzz: copy zzzz bytes from xxxx to yyyy, first byte first.
cmd_c:	ld a,b
	or c
	ret z
	ldir
	ret


; M xxxx: show address and byte, store the hex values typed after them,
; move on; an empty line moves on one byte, a full stop ends.
cmd_m:	ld b,h
	ld c,l
m1:	ld h,b
	ld l,c
	rst SCAL
	db S_TBCD3
	ld a,(bc)
	rst SCAL
	db S_TBCD2
	rst SCAL
	db S_INLIN
	jr c,m3
	ld e,(LINBUF+8)&0xff	; past the "AAAA BB " shown at the line's start
	call skipsp
	or a
	jr nz,m4
	inc bc
	jr m1
m2:	call skipsp
m4:	cp '.'
	ret z
	rst SCAL
	db S_NUM
	jr c,m3
	or a
	jr z,m1
	ld a,l
	ld (bc),a
	inc bc
	jr m2
m3:	rst SCAL
	db S_ERRM
	jr m1

; T xxxx yyyy: lines of an address and eight bytes, from xxxx until the
; line holding yyyy; T xxxx shows one line. W xxxx yyyy: memory xxxx to
; yyyy-1 as tape records, each with its checksum, to the serial port only,
; then a line ".". A key stops either; W then writes a line "Stopped"
; before its ".", which R and V show.
;
; W's records are a recording of their own: the drive LED goes off just
; before the first and just after the ".", even in script and X mode where
; the LED stays on (it flips off and on again there). The emulator writes
; out the serial output when the LED goes off, so the end of a tape is on
; disk at once.
cmd_t:	dec a
	jr nz,t1
	ld d,h
	ld e,l
t1:	xor a
	jr tw
cmd_w:	dec de
	xor a
	inc a
tw:	push af			; (carry clear; Z set for T)
	ex de,hl		; BC = the last address
	sbc hl,de
	jp c,error
	add hl,de
	ld b,h
	ld c,l
	ex de,hl
	pop af
	jr z,t2
	ld (NOSCR),a		; (A = 1)
	rst SCAL		; the LED off (in script and X mode) and on
	db S_MFLP
	call ledon
t2:	call record
	ld a,(NOSCR)
	or a
	jr z,t3
	rst SCAL
	db S_SPACE
	ld a,d
	rst SCAL
	db S_B2HEX
t3:	rst SCAL
	db S_CRLF
	rst SCAL
	db S_KBD
	jr c,t4
	dec hl			; on while the next line starts at the last address or
	ld a,l			; before it, and the memory has not wrapped round
	sub c
	ld a,h
	sbc a,b
	inc hl
	jr c,t2
t4:	ld a,(NOSCR)		; (carry: a key stopped it)
	dec a
	ret nz			; T
	call c,stopm
	rst PRS
	db ".",0x0d,0
	ld (NOSCR),a		; (A = 0)
	rst SCAL		; the LED off, the end of the recording,
	db S_MFLP
	jp smled		; then as the mode wants it

; One line of T and W: "AAAA BB BB BB BB BB BB BB BB" from HL, which
; moves on by 8; D = the Nascom checksum, the low byte of the sum of the
; two address bytes and the eight data bytes.
record:	ld a,h
	add a,l
	ld d,a
	call hexhl
	ld e,8
rec1:	rst SCAL
	db S_SPACE
	ld a,(hl)
	rst SCAL
	db S_B2HEX
	add a,d
	ld d,a
	inc hl
	dec e
	jr nz,rec1
	ret
