; Ostrel monitor, the keyboard: a matrix of 9 rows read through port 0.
;
; A falling edge on port 0 bit 1 sets the keyboard's row counter to row 0,
; a falling edge on bit 0 moves it to the next row, and port 0 input is the
; selected row, a held key reading 0. Row 0 holds the modifiers: bit 4
; Shift, bits 3 and 5 the two Ctrl keys; row 5 bit 6 is Graph. The pulses
; go through FFLP, so the drive LED bit of port 0 stays as it is.
;
;   row  bit0 bit1 bit2 bit3 bit4 bit5 bit6
;    1    H    B    5    F    X    T    up
;    2    J    N    6    D    Z    Y    left
;    3    K    M    7    E    S    U    down
;    4    L    ,    8    W    A    I    right
;    5    ;    .    9    3    Q    O    Graph
;    6    :    /    0    2    1    P    [
;    7    G    V    4    C  space  R    ]
;    8    BS  Ret   -                  Enter
;
; Letters come as capitals, with Shift in lower case; Shift on the keys
; , - . / 0-9 : ; gives < = > ? @ ! " # $ % & ' ( ) * + (the bit-paired
; layout of the Nascom's keyboard), Ctrl gives a letter AND 0x1F and the
; others XOR 0x4D, so that Ctrl on left, up, right, -, 1 and 3 gives the
; characters no key has: \ ^ _ ` | ~. Graph sets bit 7. The arrows give the
; cursor codes of the screen (0x11-0x14).
;
; KBD (SCAL 61) scans once; IN (SCAL 62) and RIN use it.

; SCAL KBD: carry set and A = the character if a key was newly pressed or
; repeats; carry clear if not. BC, DE and HL are kept. A key pressed while
; others are held counts (rollover), only the last key pressed repeats, and
; letting any key go ends the repeat.
kbd:	push bc
	push de
	push hl
	ld hl,(SCANS)
	inc hl
	ld (SCANS),hl
	call kscan
	ld l,KEY&0xff		; (kscan leaves H on the workspace's page)
	ld a,c
	cp (hl)
	ld (hl),a
	inc hl			; RCNT
	ld a,REPFST
	jr nz,kbd1		; newly pressed, or let go
	dec (hl)		; held: it repeats when the count runs out
	jr nz,kbd4
	ld a,REPNXT
kbd1:	ld (hl),a
; A = the character of key C with the modifiers of KNEW; 0 for none.
; (kscan leaves B 0.)
	ld hl,ktab
	add hl,bc
	ld a,(hl)
	or a
	jr z,kc4
	ld hl,KNEW
	bit 4,(hl)		; Shift
	jr z,kc2
	cp 0x40
	jr c,kc1
	xor 0x20		; letters and [ ]
	jr kc2
kc1:	cp 0x2c
	jr c,kc2		; space, arrows, Return, Backspace
	xor 0x10		; , - . / 1-9 : ;
	cp 0x20
	jr nz,kc2
	ld a,'@'		; 0
kc2:	ld b,a			; Ctrl
	ld a,(hl)
	and 0x28
	ld a,b
	jr z,kc3
	cp 0x40
	jr c,kc5
	and 0x1f		; letters and [ ]: the control codes
	db 0x01			; (ld bc,nn: steps over the xor)
kc5:	xor 0x4d		; left up right - 1 3: \ ^ _ ` | ~
kc3:	ld l,(KNEW+5)&0xff	; Graph
	bit 6,(hl)
	jr z,kc4
	or 0x80
	db 0x06			; (ld b,n: steps over the xor)
kbd4:	xor a
kc4:	cp 1			; 0: no character
	ccf
	pop hl
	pop de
	pop bc
	ret

; Rows 0-8 into KNEW, 1 = held, rows 1-8 compared with the scan before.
; C = the table index of a key newly pressed; if there is none, 0 when a
; key was let go, else KEY. (The host changes one key at a time and lets
; whole scans see each change.)
kscan:	ld hl,KEY
	ld c,(hl)
	ld l,KNEW&0xff
	ld a,KROW0
	call fflp
	in a,(P_KBD)
	cpl
	ld (hl),a		; row 0: the modifiers
	ld de,1*256+8		; D: the index of the row's bit 0
	ld b,e
ks1:	inc hl
	ld a,KNEXT
	call fflp
	in a,(P_KBD)
	cpl
	xor (hl)
	jr z,ks4		; no change in this row
	ld e,a
	xor (hl)
	ld (hl),a
	and e			; the keys newly pressed
	ld c,0
	jr z,ks4
	ld c,d
	dec c
ks2:	inc c
	rrca
	jr nc,ks2
ks4:	ld a,d
	add a,7
	ld d,a
	djnz ks1
	ret

; Index 0 is no key, then rows 1-8, bits 0-6. Graph (row 5 bit 6) is a
; modifier: its character is none.
ktab:	db 0
	db 'H','B','5','F','X','T',0x13
	db 'J','N','6','D','Z','Y',0x11
	db 'K','M','7','E','S','U',0x14
	db 'L',',','8','W','A','I',0x12
	db ';','.','9','3','Q','O',0
	db ':','/','0','2','1','P','['
	db 'G','V','4','C',' ','R',']'
	db 0x08,0x0d,'-',0,0,0,0x0d
