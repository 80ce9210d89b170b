; Ostrel monitor, the commands: one letter and hex arguments per line.
;
; The command loop in monitor.asm has parsed the arguments into ARG1..
; ARGN and pushed its own address, so each command returns to the prompt
; with RET; a bad argument jumps to the error exit, which resets the stack.
; R, W and X, which work the serial port, are in monitor_serial.asm.

; A xxxx yyyy: xxxx+yyyy, yyyy-xxxx, and the displacement of a relative
; jump at xxxx to yyyy ("??" when it is out of reach).
cmd_a:	ld bc,0x0202
	call chkarg
	push hl
	add hl,de
	call tbcd3
	pop hl
	ex de,hl
	push hl
	or a
	sbc hl,de
	call tbcd3
	pop hl
	inc de			; a jump counts from the address after its two bytes
	inc de
	or a
	sbc hl,de
	ld a,l
	rla
	sbc a,a
	cp h
	ld a,l
	jr z,a1
	rst 0x28
	db "??",0
	jp crlf
a1:	call b2hex
	jp crlf

; B xxxx: breakpoint at xxxx, planted while E runs a program; B 0 clears it.
cmd_b:	ld bc,0x0101
	call chkarg
	ld (BRKADR),hl
	ret

; C xxxx yyyy zzzz: copy zzzz bytes from xxxx to yyyy, first byte first.
cmd_c:	ld bc,0x0303
	call chkarg
	ld a,b
	or c
	ret z
	ldir
	ret

; E xxxx [more]: run the program at xxxx, which finds any further numbers
; in ARG2 onward. The loop's address is on the stack, so the program may
; end with RET as well as with SCAL MRET.
cmd_e:	ld bc,0x010a
	call chkarg
	call brkset
	jp (hl)

; J: BASIC cold start; Z: BASIC warm start.
cmd_j:	ld bc,0
	call chkarg
	jp BASCLD
cmd_z:	ld bc,0
	call chkarg
	jp BASWRM

; M xxxx: show address and byte, store the hex values typed after them,
; move on; an empty line moves on one byte, a full stop ends.
cmd_m:	ld bc,0x0101
	call chkarg
	ld b,h
	ld c,l
m1:	ld h,b
	ld l,c
	call tbcd3
	ld a,(bc)
	call tbcd2
	call inlin
	jr c,m3
	ld hl,8			; past the "AAAA BB " shown at the line's start
	add hl,de
	ex de,hl
	call skipsp
	or a
	jr nz,m2
	inc bc
	jr m1
m2:	call skipsp
	cp '.'
	ret z
	call num
	jr c,m3
	or a
	jr z,m1
	ld a,l
	ld (bc),a
	inc bc
	jr m2
m3:	call errm
	jr m1

; T xxxx yyyy: lines of an address and eight bytes, from xxxx until the
; line holding yyyy; T xxxx shows one line. A key stops it.
cmd_t:	ld bc,0x0102
	call chkarg
	dec a
	jr nz,t1
	ld d,h
	ld e,l
t1:	ex de,hl
	or a
	sbc hl,de
	jp c,error
	srl h
	rr l
	srl h
	rr l
	srl h
	rr l
	inc hl
	ld b,h
	ld c,l
	ex de,hl
t2:	call record
	call crlf
	call kbd
	ret c
	dec bc
	ld a,b
	or c
	jr nz,t2
	ret

; One line of T and W: "AAAA BB BB BB BB BB BB BB BB" from HL, which
; moves on by 8; D = the Nascom checksum, the low byte of the sum of the
; two address bytes and the eight data bytes.
record:	ld a,h
	add a,l
	ld d,a
	call hexhl
	ld e,8
rec1:	call space
	ld a,(hl)
	call b2hex
	add a,d
	ld d,a
	inc hl
	dec e
	jr nz,rec1
	ret

; The breakpoint: planted by E, taken out whenever the monitor gets control.
brkset:	push hl
	ld hl,(BRKADR)
	ld a,h
	or l
	jr z,brks1
	ld a,(hl)
	ld (BRKBYT),a
	ld (hl),0xe7		; RST 20
	ld a,1
	ld (BRKON),a
brks1:	pop hl
	ret
brkoff:	ld a,(BRKON)
	or a
	ret z
	xor a
	ld (BRKON),a
	ld hl,(BRKADR)
	ld a,(BRKBYT)
	ld (hl),a
	ret

; RST 20: show where the program stopped and its registers, then the
; prompt. PC is the address of the restart byte, SP the program's.
brkpt:	push af
	push bc
	push de
	push hl
	push ix
	push iy
	call fresh
	rst 0x28
	db "PC   AF   BC   DE   HL   IX   IY   SP",0x0d,0
	ld hl,12		; the return address, above the six pushes
	add hl,sp
	ld e,(hl)
	inc hl
	ld d,(hl)
	dec de
	ex de,hl
	call tbcd3
	ex de,hl
	dec hl
	dec hl
	ld b,6
brk1:	ld d,(hl)
	dec hl
	ld e,(hl)
	dec hl
	ex de,hl
	call tbcd3
	ex de,hl
	djnz brk1
	ld hl,14
	add hl,sp
	call tbcd3
	call crlf
	jp loop
