; BASIC's input and output: lines read through the monitor's INLIN, the
; output column, PRINT and INPUT, and CSAVE/CLOAD, which carry the program
; as text lines between two marker lines on serial port 1.

; A line through the monitor's screen editor -> DE (0-terminated); the
; random seed is stirred with the keyboard scans spent waiting for it. A
; line longer than the editor holds is an error, so that it is never taken
; for an empty one (the program stays as it was).
getline: rst SCAL
	defb S_INLIN
	jp c,err_ll
	push de
	ld hl,(SCANS)
	call fp_stir
	pop de
	xor a
	ld (POSN),a
	ret

; A typed answer -> DE, after the prompt that was on the screen.
inlinoff:
	call getline
	ld a,(INLOFS)
	or a
	ret z
	ld b,a
io_l:	ld a,(de)
	or a
	ret z
	inc de
	djnz io_l
	ret

newline: ld a,0x0d
	; fall into outch

; Output A to the screen (through ROUT) or, during CSAVE, to port 1, where
; a newline is sent as 0x0A. Keeps every register.
outch:	push af
	ld a,(SINK)
	or a
	jr nz,oc_s
	pop af
	push af
	cp 0x0d
	ld a,0
	jr z,oc_p
	ld a,(POSN)		; the screen wraps after 48 columns
	inc a
	cp 48
	jr c,oc_p
	xor a
oc_p:	ld (POSN),a
	pop af
	rst ROUT
	ret
oc_s:	in a,(P_SSTAT)
	and SFREE		; the sender free
	jr z,oc_s
	pop af
	push af
	cp 0x0d
	jr nz,oc_o
	ld a,0x0a
oc_o:	out (P_SDATA),a
	pop af
	ret

; call pstr / defb "text",0: print the text that follows.
pstr:	ex (sp),hl
	call phl
	ex (sp),hl
	ret

; Print the 0-terminated text at HL; HL ends after it, the rest is kept.
phl:	ld a,(hl)
	inc hl
	or a
	ret z
	call outch
	jr phl

; Print the B bytes at HL.
pbl:	inc b
pb_l:	dec b
	ret z
	ld a,(hl)
	inc hl
	call outch
	jr pb_l

; Print A spaces.
pspaces: or a
	ret z
	push af
	ld a,' '
	call outch
	pop af
	dec a
	jr pspaces

; HL as an unsigned number, no leading space. Keeps DE; FAC is lost.
pudec:	call fp_fromuint
	call fp_format
	inc hl
	jp phl

; PRINT items separated by ; or , (to the next 12-column zone), with
; TAB(n) and SPC(n); a separator at the end keeps the line open.
st_print:
pr_l:	call skipsp
	call isend
	jp z,newline
pr_i:	cp ';'
	jr z,pr_s
	cp ','
	jr z,pr_c
	cp T_TAB
	jr z,pr_tab
	cp T_SPC
	jr z,pr_tab
	call eval
	ld a,(VALTYP)
	or a
	jr nz,pr_str
	call fp_format
	call phl
	ld a,' '
	call outch
	jr pr_l
pr_str:	call strget
	call pbl
	jr pr_l
pr_c:	ld a,(POSN)
	cp 36
	jr c,pc_p
	call newline
	jr pr_s
pc_p:	ld a,' '
	call outch
	ld a,(POSN)
pc_m:	sub 12
	jr z,pr_s
	jr nc,pc_m
	jr pc_p
pr_s:	inc de
	call skipsp
	call isend
	ret z
	jr pr_i
pr_tab:	inc de
	push af			; the token
	call getbyte
	push af
	call synchk
	defb ')'
	pop bc			; B = n
	pop af
	cp T_SPC
	ld a,b
	jr z,pt_s
	ld hl,POSN		; TAB: up to column n
	sub (hl)
	jr c,pr_l
pt_s:	call pspaces
	jr pr_l

; INPUT ["prompt" ;] v [, v ...]: ?REDO FROM START when an answer does not
; fit its variable; an empty answer stops the program as a break does.
st_input:
	call indirect
	call skipsp
	cp '"'
	jr nz,in_np
	inc de
	call strlit
	call strget
	call pbl
	call skipsp
	cp ';'
	jr z,in_sep
	cp ','
	jp nz,err_sn
in_sep:	inc de
in_np:	ld (INSAVE),de
in_ask:	call pstr
	defb "? ",0
	call in_rd
	ld de,(INSAVE)
in_var:	ld c,0
	call fillvar
	jr c,in_bad
	cp ','
	jr nz,in_end
	inc de
	ld hl,(INPTR)		; more variables: more answers typed?
	ld a,(hl)
	or a
	jr z,in_more
	inc hl
	ld (INPTR),hl
	jr in_var
in_more: push de
	call pstr
	defb "?? ",0
	call in_rd
	pop de
	jr in_var
in_end:	ld hl,(INPTR)
	ld a,(hl)
	or a
	ret z
	call pstr
	defb "?EXTRA IGNORED",0x0d,0
	ret
in_bad:	call pstr
	defb "?REDO FROM START",0x0d,0
	ld de,(INSAVE)
	jp in_ask

; The answer -> INPTR; an empty one breaks.
in_rd:	call inlinoff
	call skipsp
	ld (INPTR),de
	or a
	ret nz
	ld de,(STMT)
	jp do_break

; CSAVE: the program as text lines between two marker lines, on port 1,
; with the drive LED on, as for any recording. Its going off at the end
; tells the host that the recording is complete (the host writes it out
; then); in script and X mode, where the monitor keeps the LED on, it
; comes straight back on.
st_csave:
	call endchk
	ld a,(PORT0)
	and LEDBIT
	push af			; Z: the LED was off
	jr nz,cs_on
	rst SCAL
	defb S_MFLP
cs_on:	ld a,1
	ld (SINK),a
	ld hl,m_start
	call phl
	call newline
	ld hl,PROG
cs_l:	ld a,(hl)
	inc hl
	or (hl)
	dec hl
	jr z,cs_e
	call plist
	call nextrec
	jr cs_l
cs_e:	ld hl,m_end
	call phl
	call newline
	xor a
	ld (SINK),a
	rst SCAL
	defb S_MFLP		; off: the end of the recording
	pop af
	ret z
	rst SCAL
	defb S_MFLP
	ret

; CLOAD: read port 1 with the LED on, skip to the start marker, enter each
; numbered line as if typed, stop at the end marker. The program in memory
; goes only once the start marker has come: until then CLOAD waits for a
; tape, an end of the input included (another may follow), and a key
; stops it with the program as it was.
st_cload:
	call endchk
	ld hl,0
	ld (CURLIN),hl
	ld (CLHDR),hl
	ld a,(PORT0)
	and LEDBIT
	jr nz,cl_h
	rst SCAL
	defb S_MFLP
	ld a,1
	ld (LEDFLIP),a
cl_h:	call srline
	ld de,m_start
	call streq
	jr nz,cl_h
	ld hl,CLHDR
	inc (hl)
	call donew
cl_l:	call srline
	ld de,m_end
	call streq
	jp z,ready		; (ready puts the LED back)
	ld hl,INBUF
	ld de,TOKBUF
	call crunch
	ld de,TOKBUF
	call digitp
	jr nc,cl_l
	call edline
	jr cl_l

; Z if the 0-terminated strings at INBUF and DE are equal.
streq:	ld hl,INBUF
sq_l:	ld a,(de)
	cp (hl)
	ret nz
	or a
	ret z
	inc hl
	inc de
	jr sq_l

; A serial line into INBUF; empty lines skipped, long ones cut.
srline:	ld hl,INBUF
	ld b,0
sr_l:	call srin
	cp 0x0a
	jr z,sr_e
	cp 0x0d
	jr z,sr_e
	ld c,a
	ld a,b
	cp MAXLEN
	jr nc,sr_l
	ld (hl),c
	inc hl
	inc b
	jr sr_l
sr_e:	ld a,b
	or a
	jr z,sr_l
	ld (hl),0
	ret

; One serial byte, waited for. The keyboard is looked at every 16 bytes
; while they flow and about every millisecond while none comes, as often
; as the monitor scans it while it waits for a key, so a key held from
; before is not taken for a new press too soon. A 0xFF with nothing
; waiting after it is the end of the input. Keeps HL and BC.
srin:	push hl
	ld hl,BRKCNT		; (free while CLOAD runs)
	dec (hl)
	jr nz,si_w
	ld (hl),16
	call clkey
si_w:	pop hl
si_l:	in a,(P_SSTAT)
	rla
	jr c,si_g
	rst RDEL		; about a millisecond
	call clkey
	jr si_l
si_g:	in a,(P_SDATA)
	cp 0xff
	ret nz
	in a,(P_SSTAT)
	rla
	ld a,0xff
	ret c
	call clhdr
	jp nz,err_ld
	jr si_l

; A key stops CLOAD: "NOTHING READ" before the start marker, a break after.
clkey:	rst SCAL
	defb S_KBD
	ret nc
	call clhdr
	jp nz,do_break
	call quiet
	call pstr
	defb "NOTHING READ",0
	jp in_nl

; NZ once CLOAD has had the start marker.
clhdr:	ld a,(CLHDR)
	or a
	ret

; Put the LED back as CLOAD found it.
ledrest: ld a,(LEDFLIP)
	or a
	ret z
	xor a
	ld (LEDFLIP),a
	rst SCAL
	defb S_MFLP
	ret

m_start: defb "%OSTREL-BASIC",0
m_end:	defb "%END",0
