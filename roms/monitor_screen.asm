; Ostrel monitor, the screen: character output into video memory.
;
; Video memory is 16 lines of 64 bytes of which columns 10-57 show. Line
; 15 is the top row and holds the title; lines 0-14 are the rows below it
; and scroll. The cursor is a glyph stored in its cell, with the character
; it covers kept in CURCH; every write takes it out and puts it back. The
; cursor stays in rows 1-15: the title row is out of its reach.
;
;   line 15  0x0BCA..0x0BF9   top row, fixed
;   line 0   0x080A..0x0839   row 1
;   ...
;   line 14  0x0B8A..0x0BB9   row 15, where scrolling adds lines
;
; A row that output wrapped onto continues the logical line of the row above;
; the mark (CONTIN) is kept in the row's hidden column 0, so it scrolls with
; the row. INLIN reads a whole logical line back from here.
;
; Called through CRT (SCAL 65) and ROUT (RST 30).
;
; Codes: 0x0D newline, 0x08 backspace, 0x0C clear rows 1-15,
; 0x11 left, 0x12 right, 0x13 up, 0x14 down; other codes below 0x20 are
; ignored, everything else is shown.

CONTIN:	equ 1			; column 0 of a row that continues the row above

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
	ld c,CONTIN		; past the last column: the line wraps onto the next row
	jr newln
crt2:	sub 0x08
	jr z,bs
	sub 0x0c-0x08
	jr z,cls
	dec a			; 0x0d
	jr z,newline
	sub 0x11-0x0d
	jr z,left
	dec a
	jr z,right
	dec a
	jr z,up
	dec a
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

; Up and down stop at row 1 and row 15 (down: Z set when it stays).
up:	call lineno
	or a
	ret z
	ld de,-64
	jr move
down:	call lineno
	cp 14
	ret z
	ld de,64
move:	add hl,de
	ret

; To the start of the next row, which is cleared and marked with C (CONTIN
; or not); below row 15 the rows 1-15 scroll up and row 15 is the new one.
newline:
	ld c,0
newln:	ld a,l
	and 0xc0
	ld l,a
	call down
	jr nz,nl1
scroll:	push bc			; (C: the mark)
	ld hl,VIDEO+64
	ld de,VIDEO
	ld bc,14*64
	ldir			; (DE ends at LINE14, the new row)
	ld hl,(INLPOS)		; where INLIN started moves up with its row
	ld bc,-64
	add hl,bc
	ld (INLPOS),hl
	ex de,hl
	pop bc
nl1:	ld (hl),c
; Blank the visible part of the line at HL (its start); HL = its first cell.
clrln:	ld a,l
	or COL0
	ld l,a
	push hl
	ld b,NCOLS
cl1:	ld (hl),' '
	inc hl
	djnz cl1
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

; SCAL INLIN: read characters, showing them, until Return. The input is
; the logical line the cursor is on then, so a line typed earlier can be
; entered again by moving the cursor up to it. DE = LINBUF, a copy of the
; line from its first column without trailing spaces, ended by a 0, carry
; clear; a line longer than LINMAX: carry set, LINBUF empty. INLOFS is the
; offset in LINBUF of where the cursor was at the call, if that is on the
; line, else 0. BC and HL are kept.
inlin:	push bc
	push hl
	ld hl,(CURSOR)
	ld (INLPOS),hl
inl1:	rst 0x08
	cp 0x0d
	jr z,inl2
	rst 0x30
	jr inl1
inl2:	ld hl,(CURSOR)		; the cursor's cell holds its glyph, not the character
	ld a,(CURCH)
	ld (hl),a
	ld a,l
	and 0xc0
	ld l,a
inl3:	ld a,(hl)		; up to the line's first row (row 1 at most)
	dec a
	jr nz,inl4
	call up
	jr nz,inl3
inl4:	xor a
	ld (INLOFS),a
	ld bc,LINBUF		; BC: where the next character goes
inl5:	push hl			; copy one row
	ld a,l
	or COL0
	ld l,a
	ld e,NCOLS
inl6:	ld a,(INLPOS)		; the cell where INLIN started?
	cp l
	jr nz,inl7
	ld a,(INLPOS+1)
	cp h
	jr nz,inl7
	ld a,c
	sub LINBUF&0xff
	ld (INLOFS),a
inl7:	ld a,(hl)
	inc hl
	ld (bc),a
	ld a,c
	cp (LINBUF+LINMAX)&0xff
	jr c,inl8
	ld a,(bc)		; the buffer is full: only spaces may follow,
	cp ' '
	jr z,inl9
	ld b,0			; else the rest goes to the ROM, and the line is too long
inl8:	inc bc
inl9:	dec e
	jr nz,inl6
	pop hl
	call down		; on to the next row if it continues this one
	jr z,inl10
	ld a,(hl)
	dec a
	jr z,inl5
	call up			; back to the last row
inl10:	ld (CURSOR),hl		; the cursor to the last row (its hidden column 0),
	ld a,(hl)		; then a newline below it
	ld (CURCH),a
	ld a,0x0d
	rst 0x30
	ld a,b
	cp LINBUF>>8		; carry: B went to 0, the line is too long
	ld hl,LINBUF
	jr c,inl14
	ld h,b
	ld l,c
inl11:	ld a,l			; drop trailing spaces
	cp LINBUF&0xff
	jr z,inl12
	dec hl
	ld a,(hl)
	cp ' '
	jr z,inl11
	inc hl
inl12:	or a
inl14:	ld (hl),0
	ld de,LINBUF
	pop hl
	pop bc
	ret
