; Ostrel monitor, the screen: character output into video memory.
;
; Video memory is 16 lines of 64 bytes of which columns 10-57 show. Line
; 15 is the top row and holds the title; lines 0-14 are the rows below it
; and scroll. The cursor is a glyph stored in its cell, with the character
; it covers kept in CURCH; every write takes it out and puts it back.
;
;   line 15  0x0BCA..0x0BF9   top row, fixed
;   line 0   0x080A..0x0839   row 1
;   ...
;   line 14  0x0B8A..0x0BB9   row 15, where scrolling adds lines
;
; Called through CRT (SCAL 65) and ROUT (RST 30); INLIN reads a line back
; from here.
;
; Codes: 0x0D newline, 0x08 backspace, 0x0C clear rows 1-15,
; 0x11 left, 0x12 right, 0x13 up, 0x14 down; other codes below 0x20 are
; ignored, everything else is shown.

; SCAL CRT: show A on the screen; every register and flag is kept.
crt:	push af
	push bc
	push de
	push hl
	ld hl,(CURSOR)
	ld b,a
	ld a,(CURCH)
	ld (hl),a
	ld a,b
	call crt1
	ld (CURSOR),hl
	ld a,(hl)
	ld (CURCH),a
	ld (hl),CURSCH
	pop hl
	pop de
	pop bc
	pop af
	ret

; HL = cursor, A = code; returns the new cursor.
crt1:	cp 0x20
	jr c,crt2
	ld (hl),a
	inc hl
	ld a,l
	and 0x3f
	cp COL0+NCOLS
	ret c
	jr newline		; past the last column: wrap
crt2:	cp 0x0d
	jr z,newline
	cp 0x08
	jr z,bs
	cp 0x0c
	jp z,cls
	cp 0x11
	jr z,left
	cp 0x12
	jr z,right
	cp 0x13
	jr z,up
	cp 0x14
	jr z,down
	ret

bs:	call left
	ret z
	ld (hl),' '
	ret
; Z set when the cursor is at the first column and stays.
left:	ld a,l
	and 0x3f
	cp COL0
	ret z
	dec hl
	ret
right:	ld a,l
	and 0x3f
	cp COL0+NCOLS-1
	ret z
	inc hl
	ret

; A = the line (0-15) that HL lies in.
lineno:	push hl
	add hl,hl
	add hl,hl
	ld a,h
	and 0x0f
	pop hl
	ret

; Up from row 1 reaches the top row; the top row is as far as it goes.
up:	call lineno
	cp 15
	ret z
	ld de,-64
	or a
	jr nz,move
	ld de,15*64
	jr move
; Down from the top row reaches row 1; row 15 is as far as it goes.
down:	call lineno
	cp 14
	ret z
	ld de,64
	cp 15
	jr nz,move
	ld de,-15*64
move:	add hl,de
	ret

; To the start of the next line, which is cleared; below row 15 the
; rows 1-15 scroll up and row 15 is the new line.
newline:
	ld a,l
	and 0xc0
	ld l,a
	call lineno
	cp 14
	jr z,scroll
	call down
	jr clrln
scroll:	push hl
	ld hl,VIDEO+64
	ld de,VIDEO
	ld bc,14*64
	ldir
	pop hl
; Blank the visible part of the line at HL (its start); HL = its first cell.
clrln:	ld de,COL0
	add hl,de
	push hl
	ld d,h
	ld e,l
	inc de
	ld (hl),' '
	ld bc,NCOLS-1
	ldir
	pop hl
	ret

; Clear rows 1-15, cursor to the start of row 1; the title row stays.
cls:	ld hl,VIDEO
	ld de,VIDEO+1
	ld (hl),' '
	ld bc,15*64-1
	ldir
	ld hl,VIDEO+COL0
	ret

; SCAL INLIN: read characters, showing them, until Return; then the line
; the cursor is on is the input (a line typed earlier can be entered
; again by moving the cursor up to it). DE = LINBUF, which holds its 48
; characters and a 0; BC and HL are kept.
inlin:	push bc
	push hl
inl1:	rst 0x08
	cp 0x0d
	jr z,inl2
	rst 0x30
	jr inl1
inl2:	ld hl,(CURSOR)
	ld a,l
	and 0x3f
	sub COL0
	ld e,a
	ld d,0
	push de
	ld a,l
	and 0xc0
	or COL0
	ld l,a
	ld de,LINBUF
	ld bc,NCOLS
	ldir
	xor a
	ld (de),a
	pop de			; the cursor's cell holds its glyph, not the character
	ld hl,LINBUF
	add hl,de
	ld a,(CURCH)
	ld (hl),a
	ld a,0x0d
	rst 0x30
	ld de,LINBUF
	pop hl
	pop bc
	ret
