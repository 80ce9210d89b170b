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
; layout of the Nascom's keyboard), Ctrl gives a letter AND 0x1F, Graph
; sets bit 7. The arrows give the cursor codes of the screen (0x11-0x14).
;
; KBD (SCAL 61) scans once; IN (SCAL 62) and RIN use it.

; SCAL KBD: carry set and A = the character if a key was newly pressed or
; repeats; carry clear if not. BC, DE and HL are kept. The first key held
; (in table order) is the one that counts: a key pressed while another is
; held comes when that one is let go.
kbd:	push bc
	push de
	push hl
	ld hl,(SCANS)
	inc hl
	ld (SCANS),hl
	call kscan
	ld hl,KEY		; (none held: C is 56, whose character is none)
	ld a,c
	cp (hl)
	ld (hl),a
	inc hl			; RCNT
	ld a,REPFST
	jr nz,kbd1		; newly pressed
	dec (hl)		; held: it repeats when the count runs out
	jr nz,kbd4
	ld a,REPNXT
kbd1:	ld (hl),a
; The matrix is read again before the key's character is made: a modifier
; pressed together with the key may have come in after the first scan had
; read row 0, and the character would be made without it. (kscan leaves B 0.)
	call kscan
; A = the character of key C with the modifiers of KNEW; 0 for none.
	ld hl,ktab
	add hl,bc
	ld a,(hl)
	cp 0x20			; arrows, Return, Backspace: no modifiers
	jr c,kc4
	ld hl,KNEW
	bit 4,(hl)		; Shift
	jr z,kc2
	cp 0x40
	jr c,kc1
	xor 0x20		; letters and [ ]
	jr kc2
kc1:	cp 0x2c
	jr c,kc2		; space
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
	jr c,kc3
	and 0x1f
kc3:	ld l,(KNEW+5)&0xff	; Graph
	bit 6,(hl)
	jr z,kc4
	or 0x80
kc4:	cp 1			; 0: no character
	ccf
	jr kbd5
kbd4:	or a
kbd5:	pop hl
	pop de
	pop bc
	ret

; Rows 0-8 into KNEW, 1 = held; then carry set and C = the table index of
; the first key held in rows 1-8 (Graph, row 5 bit 6, is no key).
kscan:	ld hl,KNEW
	ld a,2
	call fflp
	ld b,9
ks1:	in a,(0)
	cpl
	ld (hl),a
	inc hl
	ld a,1
	call fflp
	djnz ks1
	ld hl,KNEW+1
	ld c,b
ks2:	ld a,l			; (bit 7 is no key: it always reads 0 here)
	cp (KNEW+5)&0xff
	ld a,(hl)
	jr nz,ks3
	and 0xbf
ks3:	or a
	jr nz,ks4
	inc hl
	ld a,c
	add a,7
	ld c,a
	cp 8*7
	jr c,ks2
	ret
ks4:	rrca
	ret c
	inc c
	jr ks4


; Rows 1-8, bits 0-6; Graph (row 5 bit 6) is a modifier, not a key.
ktab:	db 'H','B','5','F','X','T',0x13
	db 'J','N','6','D','Z','Y',0x11
	db 'K','M','7','E','S','U',0x14
	db 'L',',','8','W','A','I',0x12
	db ';','.','9','3','Q','O',0
	db ':','/','0','2','1','P','['
	db 'G','V','4','C',' ','R',']'
	db 0x08,0x0d,'-',0,0,0,0x0d
	db 0			; 56: no key
