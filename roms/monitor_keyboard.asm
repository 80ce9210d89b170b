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
; repeats; carry clear if not. BC, DE and HL are kept.
kbd:	push bc
	push de
	push hl
	call kscan
	call kfind
	jr nc,kbd2
	rst 0x38		; a new key: look again once its contacts settle
	call kscan
	call kfind
	jr nc,kbd2
	ld a,l
	ld (RROW),a
	ld a,b
	ld (RMASK),a
	ld a,c
	ld (RIDX),a
	ld hl,REPFST
	ld (RCNT),hl
	jr kbd3
kbd2:	ld a,(RMASK)		; no new key: the last one may repeat
	or a
	jr z,kbd6
	ld b,a
	ld a,(RROW)
	ld l,a
	ld h,KNEW>>8
	ld a,(hl)
	and b
	jr z,kbd5
	ld hl,(RCNT)
	dec hl
	ld (RCNT),hl
	ld a,h
	or l
	jr nz,kbd6
	ld hl,REPNXT
	ld (RCNT),hl
	ld a,(RIDX)
	ld c,a
kbd3:	call kchar
	or a
	jr z,kbd6
	scf
	jr kbd7
kbd5:	xor a			; released
	ld (RMASK),a
kbd6:	or a
kbd7:	push af
	ld hl,KNEW
	ld de,KMAP
	ld bc,9
	ldir
	pop af
	pop hl
	pop de
	pop bc
	ret

; Rows 0-8 into KNEW, 1 = held.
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
	ret

; A key of rows 1-8 held now and not at the last scan: carry set with
; C = its index in the key table, B = its bit, HL = its row in KNEW.
kfind:	ld hl,KNEW+1
	ld de,KMAP+1
	ld c,0
kf1:	ld a,(de)
	cpl
	and (hl)
	and 0x7f
	jr nz,kf2
	inc hl
	inc de
	ld a,c
	add a,7
	ld c,a
	cp 8*7
	jr c,kf1
	ret
kf2:	ld b,1
kf3:	rrca
	ret c
	inc c
	sla b
	jr kf3

; The character of key C with the modifiers of KNEW; 0 for none.
kchar:	ld hl,ktab
	ld b,0
	add hl,bc
	ld a,(hl)
	cp 0x20			; arrows, Return, Backspace: no modifiers
	ret c
	ld b,a
	ld a,(KNEW)
	ld c,a
	ld a,b
	bit 4,c
	jr z,kc3
	cp 0x40
	jr c,kc1
	xor 0x20		; letters and [ ]
	jr kc3
kc1:	cp '0'
	jr nz,kc2
	ld a,'@'
	jr kc3
kc2:	cp 0x2c
	jr c,kc3		; space
	xor 0x10		; , - . / 1-9 : ;
kc3:	ld b,a
	ld a,c
	and 0x28
	ld a,b
	jr z,kc4
	cp 0x40
	jr c,kc4
	and 0x1f
kc4:	ld b,a
	ld a,(KNEW+5)
	and 0x40
	ld a,b
	ret z
	or 0x80
	ret

; Rows 1-8, bits 0-6; Graph (row 5 bit 6) is a modifier, not a key.
ktab:	db 'H','B','5','F','X','T',0x13
	db 'J','N','6','D','Z','Y',0x11
	db 'K','M','7','E','S','U',0x14
	db 'L',',','8','W','A','I',0x12
	db ';','.','9','3','Q','O',0
	db ':','/','0','2','1','P','['
	db 'G','V','4','C',' ','R',']'
	db 0x08,0x0d,'-',0,0,0,0x0d
