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
	rst 0x18
	db S_TBCD3
	pop hl
	ex de,hl
	or a
	sbc hl,de
	rst 0x18
	db S_TBCD3
	dec hl			; a jump counts from the address after its two bytes
	dec hl
	ld a,l
	rla
	sbc a,a
	cp h
	ld a,l
	jr z,a1
	rst 0x28
	db "??",0
	jr a2
a1:	rst 0x18
	db S_B2HEX
a2:	jr crlf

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
	rst 0x18
	db S_TBCD3
	ld a,(bc)
	rst 0x18
	db S_TBCD2
	rst 0x18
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
	rst 0x18
	db S_NUM
	jr c,m3
	or a
	jr z,m1
	ld a,l
	ld (bc),a
	inc bc
	jr m2
m3:	rst 0x18
	db S_ERRM
	jr m1

; T xxxx yyyy: lines of an address and eight bytes, from xxxx until the
; line holding yyyy; T xxxx shows one line. W xxxx yyyy: memory xxxx to
; yyyy-1 as tape records, each with its checksum, to the serial port only,
; then a line ".". A key stops either.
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
	ex de,hl		; BC = the number of lines, from xxxx to the last address
	sbc hl,de
	jp c,error
	ld b,3
t0:	srl h
	rr l
	djnz t0
	inc hl
	ld b,h
	ld c,l
	ex de,hl
	pop af
	jr z,t2
	call ledon
	ld (NOSCR),a		; (A is not 0)
t2:	call record
	ld a,(NOSCR)
	or a
	jr z,t3
	rst 0x18
	db S_SPACE
	ld a,d
	rst 0x18
	db S_B2HEX
t3:	rst 0x18
	db S_CRLF
	rst 0x18
	db S_KBD
	jr c,t4
	dec bc
	ld a,b
	or c
	jr nz,t2
t4:	ld a,(NOSCR)
	or a
	ret z
	rst 0x28
	db ".",0x0d,0
	xor a
	ld (NOSCR),a
	jp smled

; One line of T and W: "AAAA BB BB BB BB BB BB BB BB" from HL, which
; moves on by 8; D = the Nascom checksum, the low byte of the sum of the
; two address bytes and the eight data bytes.
record:	ld a,h
	add a,l
	ld d,a
	call hexhl
	ld e,8
rec1:	rst 0x18
	db S_SPACE
	ld a,(hl)
	rst 0x18
	db S_B2HEX
	add a,d
	ld d,a
	inc hl
	dec e
	jr nz,rec1
	ret
