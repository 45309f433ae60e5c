; sample.as -- what the samples share: the palette file, the frame clock and the
; self-running mode.
;
; sample_begin "name"   starts a sample. When a file autorun.txt lies beside it holding a
;                       number of frames, the sample runs that many frames by itself and
;                       then ends (the tests run every sample so), saving its key screens
;                       and writing name.log; otherwise it runs until Esc is pressed.
;                       A file name_demo.txt beside it (one line a frame: the keys as
;                       stick gives them) makes it play that input and end after its
;                       last line.
; sample_palette "file" sets the current screen's palette from a palette file: 256 colours
;                       of three bytes each, red, green, blue (quorvel.pal holds the colours
;                       every picture of the samples was drawn with).
; sample_next(ms)       shows the frame (redraw 1), waits until ms milliseconds have passed
;                       since the last frame began, timed with the plug-in's counter, and
;                       answers 0 once the sample should end.
; sample_wait ms        the same without counting the frame (for an ending, say).
; sample_more()         counts a frame and answers 0 once the sample should end, for a
;                       sample that times its frames itself.
; sample_frame()        the number of frames shown so far.
; sample_key()          the keys of this frame as stick gives them (15: the cursor keys
;                       while held, the others when pressed), or the recorded ones of
;                       name_demo.txt. Keys played live are kept, and saved as
;                       name_record.txt at the end: renamed name_demo.txt, they play
;                       the same game again.
; sample_log "text"     a line of the log (in the self-running mode only).
; sample_shot "id"      saves the current screen's pixel memory as name_id.raw
;                       (in the self-running mode only).
; sample_end            writes the log's last line and ends the sample.
; sample_failed e, l    (from the sample's onerror label) logs the error and ends.
#ifndef __sample__
#define __sample__
#include "quorvel.as"

#module sample
#deffunc sample_begin str name_
	sample_name_ = name_
	sdim sample_text_, 4096
	sample_limit_ = 0
	exist "autorun.txt"
	if strsize > 0 {
		sdim sample_t_, 64 : bload "autorun.txt", sample_t_
		sample_limit_ = int(sample_t_)
		if sample_limit_ < 1 : sample_limit_ = 1
	}
	sdim sample_demo_, 64 : sdim sample_record_, 64
	exist sample_name_ + "_demo.txt"
	if strsize > 0 {
		notesel sample_demo_ : noteload sample_name_ + "_demo.txt"
		sample_limit_ = notemax
		noteunsel
	}
	sample_frames_ = 0
	zuvo_countset
	return

#defcfunc sample_autorun
	return sample_limit_ > 0

#defcfunc sample_frame
	return sample_frames_

#deffunc sample_palette str file, local pal
	sdim pal, 768
	bload file, pal, 768
	repeat 256
		palette cnt, peek(pal, cnt * 3), peek(pal, cnt * 3 + 1), peek(pal, cnt * 3 + 2)
	loop
	palette -1, 0, 0, 0, 1          ; show the new colours at once
	return

#deffunc sample_wait int ms
	redraw 1
	; The counter's reference is the start of this frame: wait out the rest of it.
	repeat
		zuvo_countlook
		if stat >= ms : break
		await 1
	loop
	zuvo_countset
	return

#defcfunc sample_next int ms
	sample_wait ms
	return sample_more()

#defcfunc sample_more local key
	sample_frames_++
	if sample_limit_ > 0 : return sample_frames_ < sample_limit_
	getkey key, 27                  ; Esc, held now (stick would take its press from the script)
	return key = 0

#defcfunc sample_key local key, local recorded
	if sample_limit_ > 0 {
		notesel sample_demo_ : noteget recorded, sample_frames_ : noteunsel
		return int(recorded)
	}
	stick key, 15
	sample_record_ += "" + key + "\n"
	return key

#deffunc sample_log str text_
	if sample_limit_ > 0 : sample_text_ += text_ + "\n"
	return

#deffunc sample_shot str id, local v
	if sample_limit_ = 0 : return
	mref v, 66
	bsave sample_name_ + "_" + id + ".raw", v, (ginfo_sx + 3) / 4 * 4 * ginfo_sy
	return

#deffunc sample_end
	if sample_limit_ > 0 {
		sample_text_ += "END\n"
		notesel sample_text_ : notesave sample_name_ + ".log"
	} else {
		if sample_record_ != "" : notesel sample_record_ : notesave sample_name_ + "_record.txt"
	}
	end
	return

#deffunc sample_failed int error_, int line_
	sample_text_ += "ERROR " + error_ + " line " + line_ + "\n"
	notesel sample_text_ : notesave sample_name_ + ".log"
	end
	return

#global
#endif
