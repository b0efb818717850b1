/* Editor: the timeline view, one of the main window's tabbed views. */
#pragma once

#include <gtkmm/box.h>

#include <vector>

#include "editor/public_editor.h"
#include "sorrel/location.h"

class Editor : public PublicEditor
{
public:
	Editor ();
	~Editor ();

	void set_session (SORREL::Session*);

	/* "Editor" with the tab state as its child */
	XMLNode& get_state ();
	int set_state (XMLNode const&, int version);

	void goto_nth_marker (int nth);
	void transition_to_rolling (bool forwards);
	void jump_forward_to_mark ();
	void jump_backward_to_mark ();
	void set_session_start_from_playhead ();
	void set_session_end_from_playhead ();
	void toggle_location_at_playhead_cursor ();
	void add_location_from_playhead_cursor ();
	void remove_location_at_playhead_cursor ();
	void set_punch_start_from_edit_point ();
	void set_punch_end_from_edit_point ();
	void set_loop_start_from_edit_point ();
	void set_loop_end_from_edit_point ();

private:
	/* the marks and the session's start and end, in position order */
	std::vector<SORREL::samplepos_t> mark_positions () const;
	/* start or end of the auto-punch or auto-loop range, made when missing */
	void set_range_point (SORREL::Location::Flags, bool start);

private:
	Gtk::HBox _content_hbox;
};
