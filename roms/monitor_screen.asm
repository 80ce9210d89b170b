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
; 0x11 left, 0x12 right, 0x13 up, 0x14 down; 0x00 (padding) and 0x0A (the
; line feed of a CR LF) are ignored. Every other code is stored and shown,
; the control codes as the symbols the character generator has for them, so
; that a control character typed into a line (a BEL in a string) is on the
; screen when INLIN reads the line back.
;
; Return leaves the row below the line as it is, so that a listed line can
; be edited next (KEEP is set); the first output after that blanks it, but
; INLIN's own echo does not: its line is edited on the row.

CONTIN:	equ 1			; column 0 of a row that continues the row above

; SCAL CRT: show A on the screen; every register and flag is kept.
crt:	push af
	push bc
	push de
	push hl
	ld hl,(CURSOR)
	ld c,a
	ld a,(CURCH)
	ld (hl),a
	ld a,(KEEP)
	or a
	call nz,unkeep		; (B is lost)
	ld a,c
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

; HL = cursor, A = C = code; returns the new cursor. Only the codes acted
; on come to 0 below; every other one is shown.
crt1:	or a
	ret z
	sub 0x08
	jr z,bs
	sub 0x0a-0x08
	ret z
	sub 0x0c-0x0a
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
	ld (hl),c
	call right
	ret nz
	ld a,CONTIN		; the last column: the line wraps onto the next row
	; fall into newline

; To the start of the next row, which is cleared and marked with C (CONTIN
; or not); below row 15 the rows 1-15 scroll up and row 15 is the new one.
newline:
	ld c,a			; (0 from the codes above, CONTIN on a wrap)
	ld a,l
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
; The row that Return left as it was, at the first output after it (a
; newline ends the wait as well). The cursor is at the row's start.
unkeep:	xor a
	ld (KEEP),a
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

; Clear rows 1-15, cursor to the start of row 1; the title row stays. Rows
; scrolled in are blank and start logical lines of their own.
cls:	ld bc,15*256		; (C: no mark)
cls1:	push bc
	call scroll
	pop bc
	djnz cls1
	ld hl,VIDEO+COL0
	ret

; Up and down stop at row 1 and row 15 (down: Z set when it stays).
down:	call lineno
	cp 14
	ld de,64
	jr move
up:	call lineno
	or a
	ld de,-64
move:	ret z
	add hl,de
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

; SCAL INLIN: read characters, showing them, until Return. The input is
; the logical line the cursor is on then, so a line typed earlier can be
; entered again by moving the cursor up to it. DE = LINBUF, a copy of the
; line from its first column without trailing spaces, ended by a 0, carry
; clear; a line longer than LINMAX: carry set, LINBUF empty. INLOFS is the
; offset in LINBUF of where the cursor was at the call, if that is on the
; line, else 0. BC and HL are kept. The cursor goes to the start of the row
; below the line, which is left as it is (the bottom row scrolls).
inlin:	push bc
	push hl
	ld hl,0			; KEEP: the row is for this line as it is; INLOFS
	ld (KEEP),hl
	ld hl,(CURSOR)
	ld (INLPOS),hl
inl1:	rst RIN
	cp 0x0d
	jr z,inl2
	rst ROUT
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
inl4:	ld bc,LINBUF		; BC: where the next character goes
	ld d,(LINBUF-1)&0xff	; D: where the last one that is not a space went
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
	cp ' '
	jr z,inl8
	ld d,c
inl8:	ld a,c			; a full buffer takes the rest in its last place
	cp (LINBUF+LINMAX)&0xff
	jr nc,inl9
	inc bc
inl9:	dec e
	jr nz,inl6
	pop hl
	push de
	call down		; on to the next row if it continues this one
	pop de
	ld a,0x0d		; on the bottom row: the cursor to its hidden
	jr z,inl10		; column 0, and a newline scrolls
	ld a,(hl)
	dec a
	jr z,inl5
	ld a,l			; else the cursor to the next row as it is; 0x0A
	or COL0			; gives the serial copy its newline and the screen
	ld l,a			; nothing
	ld a,0x0a
inl10:	ld (CURSOR),hl
	ld e,(hl)
	ld hl,CURCH
	ld (hl),e
	rst ROUT
	ld (KEEP),a		; (not 0) the row below waits to be edited or blanked
	ld a,(LINBUF+LINMAX-1)&0xff
	cp d			; carry: a character that is not a space past LINMAX
	ld h,LINBUF>>8		; the end: after the last one that is not a space
	ld l,d
	inc l
	jr nc,inl11
	ld l,LINBUF&0xff	; too long: empty
inl11:	ld (hl),0
	ld de,LINBUF
	pop hl
	pop bc
	ret
