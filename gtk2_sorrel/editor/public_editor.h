/* PublicEditor: what the rest of the program knows of the editor. It is a
 * tabbable view with a session. */
#pragma once

#include "controls/tabbable.h"
#include "sorrel/session_handle.h"

class PublicEditor : public SorrelWidgets::Tabbable, public SORREL::SessionHandlePtr
{
public:
	/* the contents are the editor's; only the reference is kept */
	explicit PublicEditor (Gtk::Widget& contents);
	virtual ~PublicEditor ();

	static PublicEditor* instance () { return _instance; }

	/* a newly allocated node the caller adopts */
	virtual XMLNode& get_state () = 0;
	virtual int set_state (XMLNode const&, int version) = 0;

	/* locates to the nth mark in position order, from 0; none for a
	 * number out of range */
	virtual void goto_nth_marker (int nth) = 0;

	/* the transport commands the editor carries out from the playhead */
	virtual void transition_to_rolling (bool forwards) = 0;
	virtual void jump_forward_to_mark () = 0;
	virtual void jump_backward_to_mark () = 0;
	virtual void set_session_start_from_playhead () = 0;
	virtual void set_session_end_from_playhead () = 0;
	virtual void toggle_location_at_playhead_cursor () = 0;
	virtual void add_location_from_playhead_cursor () = 0;
	virtual void remove_location_at_playhead_cursor () = 0;
	/* the edit point is the playhead: the editor has no pointer edit point yet */
	virtual void set_punch_start_from_edit_point () = 0;
	virtual void set_punch_end_from_edit_point () = 0;
	virtual void set_loop_start_from_edit_point () = 0;
	virtual void set_loop_end_from_edit_point () = 0;

private:
	static PublicEditor* _instance;
};
