; Key matrix viewer for the window test.
;
; Scans the keyboard through port 0 over and over and shows each matrix row
; as eight cells, bit 7 first: '*' where the key is held (the row reads
; active low), '.' where it is not.
;
;   window row 0     (video line 15)  a title
;   window rows 1-10 (video lines 0-9) matrix rows 0-9, in columns 10-17
;
; Every cell is written with a single store, so a screen caught between
; two scans never shows a state the keys were not in.
	org 0
	ld sp,0x1000
	ld hl,title
	ld de,0x0bca
copy:	ld a,(hl)
	or a
	jr z,scan
	ld (de),a
	inc hl
	inc de
	jr copy

scan:	ld a,2
	out (0),a
	xor a
	out (0),a		; bit 1 falls: back to row 0
	ld hl,0x080a		; line 0, first visible column
	ld c,10			; rows 0 to 9
row:	in a,(0)
	ld b,8
bits:	rlca			; bit 7 first, into carry
	ld e,'.'
	jr c,store
	ld e,'*'
store:	ld (hl),e
	inc hl
	djnz bits
	ld de,64-8
	add hl,de		; same column, next line
	ld a,1
	out (0),a
	xor a
	out (0),a		; bit 0 falls: next row
	dec c
	jr nz,row
	jr scan

title:	db "Key matrix rows 0-9, bit 7 first, * held",0
