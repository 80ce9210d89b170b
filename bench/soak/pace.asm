; Pacing probe: an endless loop of a known length that sends one byte to the
; serial port every 256 passes. The size of "serialout.txt" after a timed run
; gives the instructions the emulated processor executed.
;
; Per byte sent: the out, 255 passes of 4 instructions and a last pass of 3
; that leaves through jr z, 1024 instructions in all.
	org 0
	ld sp,0x1000
	ld a,0x55
	ld b,0
outer:	out (1),a
inner:	inc b		; 256 passes of the inner loop per byte sent
	ld c,b
	jr z,outer
	jr inner
