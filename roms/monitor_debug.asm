; Ostrel monitor, the debugger: breakpoints, single steps and the stored
; registers of a stopped program.
;
; A breakpoint is an RST 20 byte planted over an instruction. The machine
; has no step interrupt, so a single step plants breakpoints where the
; instruction can go next (after it, and at the target of a jump, call or
; return, taken or not) and runs the program from its stored registers
; until it reaches one. Each planted byte is listed in BPLIST and put back,
; the last first, whenever the monitor gets control. Bytes in ROM take no
; breakpoint, so a restart or a call into the monitor is stepped over.
; Instructions with the DD or FD prefix (IX, IY) are stepped as well.
;
;   REGS  PC AF BC DE HL IX IY SP   (a word each, as shown), after JPGO
;
; While a program is stopped, the monitor's stack (MSP) is the program's,
; below what the program keeps there, so that E and S can run it on.

; E xxxx [more]: run the program at xxxx with HL = xxxx, DE = ARG2,
; BC = ARG3, A = ARGN; it finds further numbers in ARG2 onward, and the
; loop's address is on its stack, at the top of the monitor's own: a new
; program leaves a stopped one behind. E alone runs the stopped program
; on: first one step, so that a breakpoint on its PC does not stop it at
; once. With no program stopped (the stored PC is 0) E and S are an error.
cmd_e:	or a
	jr z,e1
	call plantb		; (carry clear)
	jr s0
e1:	inc a
	ld (CONT),a
; S alone: run the stopped program for one instruction.
step:	call stepbp
; Run the program from the stored registers.
go:	ld sp,REGAF		; (JPGO holds JP, from the prompt)
	pop af
	pop bc
	pop de
	pop hl
	pop ix
	pop iy
	ld sp,(REGSP)
	jp JPGO

; S xxxx: run the one instruction at xxxx, started as E starts it.
cmd_s:	or a
	jr z,step
	ld (REGPC),hl
	ld (REGHL),hl		; as the program starts: JP (HL) goes to xxxx
	scf
s0:	pop hl			; (carry: S) the loop's address
	ld sp,STACK
	push hl
	ld (REGSP),sp
	call c,stepbp
	rst SCAL
	db S_ARGS
	jp (hl)

; RST 20: a breakpoint or a step was reached. The registers are stored,
; SP as it was before the restart (PC, in monitor.asm, and HL are on the
; stack).
brkpt:	pop hl
	ld (REGSP),sp
	ld sp,REGSP
	push iy
	push ix
	push hl
	push de
	push bc
	push af
	ld hl,(REGSP)		; the monitor runs on below the program's stack
	ld (MSP),hl
	ld sp,hl
	call unplant
	ld hl,CONT		; E's first step: now run on
	srl (hl)
	ld hl,loop		; else the registers, then the prompt (flags kept)
	push hl
	jr nc,regs
	call plantb
	jr go

; G: show the stored registers; G r xxxx: set register r, counted from 0
; in the order shown, to xxxx.
cmd_g:	or a
	jr z,regs
	ld bc,-8		; r is 0-7
	add hl,bc
	jp c,error
	add hl,hl
	ld bc,REGS+16
	add hl,bc
	ld (hl),e
	inc hl
	ld (hl),d
regs:	call fresh
	ld hl,regnam
	ld b,8
	jr rg2
rg0:	rst PRS
	db "   ",0
rg2:	ld a,(hl)
	rst ROUT
	inc hl
	ld a,(hl)
	rst ROUT
	inc hl
	djnz rg0
	rst SCAL
	db S_CRLF
	ld hl,REGS
	ld b,8
rg1:	ld e,(hl)
	inc hl
	ld d,(hl)
	inc hl
	ex de,hl
	rst SCAL
	db S_TBCD3
	ex de,hl
	djnz rg1
	jp crlf
regnam:	db "PCAFBCDEHLIXIYSP"

; Plant breakpoints where the instruction at the stored PC goes next.
; A DD or FD prefix makes the instruction after it use IX or IY for HL:
; one byte more, one more for the displacement of (IX+d) or (IY+d), and
; JP (HL) becomes JP (IX) or JP (IY). Before an instruction without HL the
; prefix changes nothing, so its length still holds.
stepbp:	ld hl,(REGPC)
	ld a,h
	or l
	jp z,error
	ld de,REGHL		; where JP (HL) goes: HL, or IX or IY after a prefix
	ld b,0			; the prefix bytes, then the length
sb0:	ld c,(hl)		; the opcode
	inc hl			; HL = the byte after it
	ld a,c
	cp 0xc7+PRS		; RST 28 PRS: past its string
	jr z,sb_prs
	cp 0xed
	jr z,sb_ed
	or 0x20
	cp 0xfd
	jr z,sb_pfx
	push hl
	ld hl,optab		; the first entry whose mask and value fit
sb1:	ld a,(hl)
	and c
	inc hl
	cp (hl)
	inc hl
	ld a,(hl)
	inc hl
	jr nz,sb1
	pop hl
	add a,b
	ld b,a
	rla
	jr c,sb_hl
	rla
	jr c,sb_ret
	rla
	jr c,sb_word
	rla
	jr c,sb_rel
	rla			; a displacement, if a prefix came first
	jr nc,sb_len
	bit 2,e			; (REGIX and REGIY have bit 2 set, REGHL not)
	jr z,sb_len
	inc b
	jr sb_len
sb_pfx:	inc b
	ld e,REGIX&0xff
	bit 5,c
	jr z,sb0
	inc e			; FD: IY
	inc e
	jr sb0
sb_rel:	ld a,(hl)		; DJNZ, JR, JR cc: PC+2+d
	inc hl
	ld e,a
	rla
	sbc a,a
	ld d,a
	add hl,de
	jr sb_tgt
sb_ed:	inc b
	inc b
	ld a,(hl)
	and 0xc7
	cp 0x43			; LD (nn),rr and LD rr,(nn)
	jr nz,sb_len
	inc b
	inc b
	jr sb_len
sb_prs:	xor a			; (BC = 0 unless a prefix came first: then 256)
	ld c,a
	cpir
	jr plant
sb_ret:	ld de,(REGSP)		; the word on the stack
sb_hl:	ex de,hl
sb_word:
	ld a,(hl)
	inc hl
	ld h,(hl)
	ld l,a
sb_tgt:	call plant
sb_len:	ld a,b			; the next instruction
	and 7
	ld c,a
	ld b,0
	ld hl,(REGPC)
	add hl,bc

; Plant a breakpoint at HL, keeping its byte in the next BPLIST entry.
plant:	ex de,hl
	ld hl,BPN
	ld a,(hl)
	inc (hl)
	call bpent
	ld (hl),e
	inc hl
	ld (hl),d
	inc hl
	ld a,(de)
	ld (hl),a
	ld a,0xc7+BRKPT		; RST 20
	ld (de),a
	ret
; Put back every planted byte, the last first.
unplant:
	ld hl,BPN
	ld a,(hl)
	or a
	ret z
	dec (hl)
	dec a
	call bpent
	ld e,(hl)
	inc hl
	ld d,(hl)
	inc hl
	ld a,(hl)
	ld (de),a
	jr unplant
; HL = BPLIST entry A.
bpent:	add a,a
	add a,a
	add a,BPLIST&0xff
	ld l,a
	ld h,BPLIST>>8
	ret


; The breakpoint of B, if there is one.
; B 0 plants into the ROM, which keeps its byte.
plantb:	ld hl,(BRKADR)
	jr plant

; The instructions without a prefix (and CB with its second byte): mask,
; value, and where they go (bit 7 to HL, 6 to the word on the stack, 5 to
; the word after the opcode, 4 by the displacement after it), bit 3 when
; they use (HL), which takes a displacement after a prefix, and their
; length (RCAL and SCAL with their byte). The first entry that fits counts.
; A restart goes into the ROM.
optab:	db 0xff,0xcb,0x0a	; CB prefix: bits, shifts, rotations
	db 0xff,0xe9,0x81	; JP (HL)
	db 0xff,0xc9,0x41	; RET
	db 0xc7,0xc0,0x41	; RET cc
	db 0xff,0xc3,0x23	; JP nn
	db 0xff,0xcd,0x23	; CALL nn
	db 0xe7,0x20,0x12	; JR cc
	db 0xf7,0x10,0x12	; DJNZ, JR
	db 0xff,0x36,0x0a	; LD (HL),n
	db 0xc7,0x06,2		; LD r,n
	db 0xc7,0xc6,2		; ALU n
	db 0xc1,0xc0,0x23	; JP cc,nn  CALL cc,nn (RET cc and ALU n are above)
	db 0x07,0x06,0x09	; LD r,(HL)  ALU (HL) (and HALT)
	db 0xf8,0x70,0x09	; LD (HL),r
	db 0xfe,0x34,0x09	; INC (HL)  DEC (HL)
	db 0xcf,0x01,3		; LD rr,nn
	db 0xe7,0x22,3		; LD (nn),HL  LD HL,(nn)  LD (nn),A  LD A,(nn)
	db 0xf3,0xd3,2		; OUT (n),A  IN A,(n)  RCAL  SCAL
	db 0,0,1
