#include "editor/editor.h"

#include <algorithm>

#include "kiln/xml++.h"
#include "sorrel/location.h"
#include "sorrel/session.h"

#include "app/sorrel_ui.h"

Editor::Editor ()
	: PublicEditor (_content_hbox)
{
	_content_hbox.set_name ("EditorWindow");
	if (SORREL_UI* ui = SORREL_UI::instance ()) {
		set_state (*ui->editor_settings (), Kiln::Stateful::loading_state_version);
	}
}

Editor::~Editor () {}

void
Editor::set_session (SORREL::Session* s)
{
	SessionHandlePtr::set_session (s);
}

XMLNode&
Editor::get_state ()
{
	XMLNode* node = new XMLNode ("Editor");
	node->add_child_nocopy (Tabbable::get_state ());
	return *node;
}

int
Editor::set_state (XMLNode const& node, int version)
{
	return Tabbable::set_state (node, version);
}

void
Editor::goto_nth_marker (int n)
{
	if (!_session || n < 0) {
		return;
	}
	std::vector<SORREL::samplepos_t> marks;
	for (SORREL::Location* l : _session->locations ()->list ()) {
		if (l->is_mark ()) {
			marks.push_back (l->start ());
		}
	}
	std::sort (marks.begin (), marks.end ());
	if (n < (int) marks.size ()) {
		_session->request_locate (marks[n], SORREL::RollIfAppropriate, SORREL::TRS_UI);
	}
}

void
Editor::transition_to_rolling (bool forwards)
{
	if (_session) {
		_session->request_transport_speed (forwards ? 1.0 : -1.0, true, SORREL::TRS_UI);
	}
}

std::vector<SORREL::samplepos_t>
Editor::mark_positions () const
{
	std::vector<SORREL::samplepos_t> v;
	for (SORREL::Location* l : _session->locations ()->list ()) {
		if (l->is_mark ()) {
			v.push_back (l->start ());
		} else if (l->is_session_range ()) {
			v.push_back (l->start ());
			v.push_back (l->end ());
		}
	}
	std::sort (v.begin (), v.end ());
	return v;
}

void
Editor::jump_forward_to_mark ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const here = _session->audible_sample ();
	for (SORREL::samplepos_t p : mark_positions ()) {
		if (p > here) {
			_session->request_locate (p, SORREL::RollIfAppropriate, SORREL::TRS_UI);
			return;
		}
	}
}

void
Editor::jump_backward_to_mark ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const here = _session->audible_sample ();
	std::vector<SORREL::samplepos_t> const v = mark_positions ();
	for (auto i = v.rbegin (); i != v.rend (); ++i) {
		if (*i < here) {
			_session->request_locate (*i, SORREL::RollIfAppropriate, SORREL::TRS_UI);
			return;
		}
	}
}

void
Editor::set_session_start_from_playhead ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const p = _session->audible_sample ();
	if (SORREL::Location* r = _session->locations ()->session_range_location ()) {
		r->set (p, std::max (p, r->end ()));
	} else {
		_session->maybe_update_session_range (p, p);
	}
}

void
Editor::set_session_end_from_playhead ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const p = _session->audible_sample ();
	if (SORREL::Location* r = _session->locations ()->session_range_location ()) {
		r->set (std::min (p, r->start ()), p);
	} else {
		_session->maybe_update_session_range (p, p);
	}
}

void
Editor::add_location_from_playhead_cursor ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const p = _session->audible_sample ();
	SORREL::Locations* l = _session->locations ();
	l->add (new SORREL::Location (*_session, p, p, l->next_available_name ("mark"), SORREL::Location::IsMark), true);
}

void
Editor::remove_location_at_playhead_cursor ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const p = _session->audible_sample ();
	for (SORREL::Location* l : _session->locations ()->list ()) {
		if (l->is_mark () && l->start () == p) {
			_session->locations ()->remove (l);
		}
	}
}

void
Editor::toggle_location_at_playhead_cursor ()
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const p = _session->audible_sample ();
	for (SORREL::Location* l : _session->locations ()->list ()) {
		if (l->is_mark () && l->start () == p) {
			remove_location_at_playhead_cursor ();
			return;
		}
	}
	add_location_from_playhead_cursor ();
}

void
Editor::set_range_point (SORREL::Location::Flags which, bool start)
{
	if (!_session) {
		return;
	}
	SORREL::samplepos_t const p = _session->audible_sample ();
	SORREL::Locations* ls = _session->locations ();
	SORREL::Location* l = which == SORREL::Location::IsAutoPunch ? ls->auto_punch_location () : ls->auto_loop_location ();
	if (!l) {
		/* a new range from here to the session's end, or a second on */
		SORREL::samplepos_t const end = std::max (p + _session->sample_rate (), _session->current_end_sample ());
		std::string const name = which == SORREL::Location::IsAutoPunch ? "Punch" : "Loop";
		ls->add (new SORREL::Location (*_session, start ? p : 0, start ? end : p, name, which));
		return;
	}
	if (start) {
		l->set (p, std::max (p, l->end ()));
	} else {
		l->set (std::min (p, l->start ()), p);
	}
}

void
Editor::set_punch_start_from_edit_point ()
{
	set_range_point (SORREL::Location::IsAutoPunch, true);
}

void
Editor::set_punch_end_from_edit_point ()
{
	set_range_point (SORREL::Location::IsAutoPunch, false);
}

void
Editor::set_loop_start_from_edit_point ()
{
	set_range_point (SORREL::Location::IsAutoLoop, true);
}

void
Editor::set_loop_end_from_edit_point ()
{
	set_range_point (SORREL::Location::IsAutoLoop, false);
}
