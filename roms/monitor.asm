; Placeholder monitor: puts a notice on the top screen line and waits.
	org 0
	ld sp,0x1000
	ld hl,text
	ld de,0x0bca
copy:	ld a,(hl)
	or a
	jr z,idle
	ld (de),a
	inc hl
	inc de
	jr copy
idle:	jr idle
text:	db "Placeholder monitor: the real one is being written",0
