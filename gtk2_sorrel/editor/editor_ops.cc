/* Region and capture commands the rest of the program asks of the
 * editor: splitting, separating at the time selection, removing the last
 * capture, auditioning, clean-up brackets, lane meters. GUI thread only. */
#include <algorithm>
#include <set>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/audio_region.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/region_factory.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_record.h"
#include "sorrel/track.h"

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_regions.h"
#include "editor/editor_side_panel.h"
#include "editor/ops/item_edits.h"
#include "editor/ops/view_nav.h"
#include "editor/pointer_dispatch.h"
#include "lanes/playlist_undo.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "midi/edit_note_dialog.h"
#include "midi/midi_region_view.h"

using namespace SORREL;

// Gives the new right-hand piece, or an empty pointer when either argument is null. Both callers
// read an empty result as no split made.
boost::shared_ptr<Region>
Editor::split_region (boost::shared_ptr<Playlist> pl, boost::shared_ptr<Region> r, samplepos_t pos)
{
	if (!pl || !r) {
		return boost::shared_ptr<Region> ();
	}
	return pl->split_region (r, pos);
}

void
Editor::split_regions_at (MusicSample where, RegionSelection& regions)
{
	if (!_session || regions.empty ()) {
		return;
	}
	PlaylistUndoRecorder undo;
	std::vector<std::pair<boost::shared_ptr<Playlist>, boost::shared_ptr<Region>>> todo;
	std::vector<RegionView*> views;
	for (RegionView* rv : regions) {
		boost::shared_ptr<Region> r = rv->region ();
		boost::shared_ptr<Playlist> pl = r ? r->playlist () : boost::shared_ptr<Playlist> ();
		// The point must fall strictly after the start, or the left piece would be empty. A region
		// from 100 to 199 can be split at 101 to 199, not at 100.
		if (pl && where.sample > r->position () && where.sample <= r->last_sample ()) {
			todo.push_back (std::make_pair (pl, r));
			views.push_back (rv);
		}
	}
	if (todo.empty ()) {
		// Leaving before the command is opened avoids an undo step that changes nothing.
		return;
	}
	begin_reversible_command (_ ("split"));
	for (auto const& t : todo) {
		// Recording has to precede the first split, or the state to go back to would already be
		// lost.
		undo.record (t.first);
	}
	/* the views of the new pieces, for the selection afterwards */
	RegionSelection latest;
	std::vector<sigc::connection> watching;
	std::set<StreamView*> lanes;
	for (RegionView* rv : regions) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
		// The set lets each stream view be watched once; two regions on one lane would otherwise
		// have every new view collected twice.
		if (rtv && rtv->view () && lanes.insert (rtv->view ()).second) {
			watching.push_back (collect_new_region_views (*rtv->view (), latest));
		}
	}
	/* many new pieces: the side lists take them in without a redraw each */
	bool const bulk = regions.size () != 1;
	if (bulk) {
		// The flag is fixed beforehand so that the end signal is sent exactly when the start was.
		RegionBulkEditStart (); /* EMIT SIGNAL */
	}
	for (size_t n = 0; n < todo.size (); ++n) {
		/* the piece before the split point is the region itself, cut short */
		if (split_region (todo[n].first, todo[n].second, where.sample)) {
			latest.push_back (views[n]);
		}
	}
	if (bulk) {
		RegionBulkEditEnd (); /* EMIT SIGNAL */
	}
	// The watchers write into the local latest, so they must be cut off before it goes away.
	for (sigc::connection& c : watching) {
		c.disconnect ();
	}
	undo.add_commands (*_session);

	// The rule is read as bits: 1 selects the piece before the point, 2 the piece after it, and 4
	// keeps the old selection. So 3 replaces the selection with both pieces, while 6 adds the
	// later piece to it.
	int const rule = SORREL::Config->get_region_selection_after_split ();
	if ((!latest.empty () && rule == 0) || !(rule & 4)) {
		_selection->clear_objects ();
		_selection->clear_time ();
	}
	if (current_mouse_mode () == Editing::MouseObject) {
		for (RegionView* rv : latest) {
			// The left piece keeps its old start while the right one starts at the point: a region
			// at 100 split at 150 gives positions 100 (before) and 150 (not before).
			bool const before = rv->region ()->position () < where.sample;
			if ((before && (rule & 1)) || (!before && (rule & 2))) {
				_selection->add (rv);
			}
		}
	}
	commit_reversible_command ();
}

void
Editor::split_region_at_points (boost::shared_ptr<Region> r, std::list<samplepos_t>& positions, bool can_ferret,
				bool select_new)
{
	boost::shared_ptr<Playlist> pl = r ? r->playlist () : boost::shared_ptr<Playlist> ();
	if (!_session || !pl || positions.empty ()) {
		return;
	}
	// Twenty points pass unasked; 21 bring up the question, which speaks of 22 pieces. The count
	// is taken before duplicates are dropped.
	if (can_ferret && positions.size () > 20) {
		SorrelMessageDialog msg (
			string_compose (_ ("You are about to split\n%1\ninto %2 pieces.\nThis could take a long time."),
					r->name (), positions.size () + 1),
			false, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK_CANCEL, true);
		msg.add_button (_ ("Call for the Ferret!"), Gtk::RESPONSE_APPLY);
		msg.set_title (_ ("Excessive split?"));
		msg.set_secondary_text (
			_ ("Press OK to continue with this split operation\nor ask the Ferret dialog to "
			   "tune the analysis"));
		int const answer = msg.run ();
		msg.hide ();
		if (answer == Gtk::RESPONSE_APPLY) {
			_dialogs->show_rhythm_ferret ();
			return;
		}
		if (answer != Gtk::RESPONSE_OK) {
			return;
		}
	}
	// Sorting comes first because unique only removes neighbouring equals, and the loop below
	// needs ascending points. The caller's own list is changed by this.
	positions.sort ();
	positions.unique ();
	begin_reversible_command (_ ("split"));
	PlaylistUndoRecorder undo;
	undo.record (pl);
	std::vector<boost::shared_ptr<Region>> made;
	boost::shared_ptr<Region> rest = r;
	for (samplepos_t p : positions) {
		// Each split works on what remains to the right. A region from 0 to 99 with points 30 and
		// 60 is cut at 30, then its piece from 30 to 99 is cut at 60. A split that yields nothing
		// leaves rest alone and the loop goes on.
		if (boost::shared_ptr<Region> right = split_region (pl, rest, p)) {
			made.push_back (right);
			rest = right;
		}
	}
	undo.add_commands (*_session);
	commit_reversible_command ();
	if (select_new && !made.empty ()) {
		/* every piece, the first one (the region cut short) too, newest
		 * first, added to what was selected */
		made.insert (made.begin (), r);
		std::list<Selectable*> sel;
		for (auto m = made.rbegin (); m != made.rend (); ++m) {
			if (RegionView* rv = regionview_from_region (*m)) {
				sel.push_back (rv);
			}
		}
		set_selection (sel, Selection::Add);
	}
}

void
Editor::consider_auditioning (boost::shared_ptr<Region> r)
{
	if (!_session) {
		return;
	}
	// A null region fails the cast too, so passing one is a way to stop the audition.
	if (!boost::dynamic_pointer_cast<AudioRegion> (r)) {
		_session->audition ().cancel_audition ();
		return;
	}
	// Asking again for the region being auditioned only stops it; asking for another stops the
	// first and starts the new one.
	if (_session->audition ().is_auditioning ()) {
		_session->audition ().cancel_audition ();
		if (r == _last_audition_region) {
			return;
		}
	}
	_session->audition ().audition_region (r);
	_last_audition_region = r;
}

void
Editor::show_a_region (boost::shared_ptr<Region> r)
{
	if (r) {
		r->set_hidden (false);
	}
}

void
Editor::hide_a_region (boost::shared_ptr<Region> r)
{
	if (r) {
		r->set_hidden (true);
	}
}

void
Editor::audition_region_from_region_list ()
{
	if (_side_panel->region_list ()) {
		_side_panel->region_list ()->selection_mapover (sigc::mem_fun (*this, &Editor::consider_auditioning));
	}
}

void
Editor::remove_last_capture ()
{
	if (!_session) {
		return;
	}
	std::vector<std::pair<boost::shared_ptr<Playlist>, boost::shared_ptr<Region>>> last;
	for (auto const& w : _session->record ().last_capture ()) {
		// The capture is held by weak references, so regions that are gone, or no longer in a
		// playlist, are passed over.
		boost::shared_ptr<Region> r = w.lock ();
		boost::shared_ptr<Playlist> pl = r ? r->playlist () : boost::shared_ptr<Playlist> ();
		if (pl) {
			last.push_back (std::make_pair (pl, r));
		}
	}
	if (last.empty ()) {
		return;
	}
	if (Config->get_verify_remove_last_capture ()) {
		SorrelMessageDialog msg (_ ("Do you really want to destroy the last capture?\n"
					    "Its regions leave their playlists; the clean-up removes their files."),
					 false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
		msg.set_title (_ ("Destroy last capture"));
		msg.add_button (_ ("No, do nothing."), Gtk::RESPONSE_CANCEL);
		msg.add_button (_ ("Yes, destroy it."), Gtk::RESPONSE_YES);
		msg.set_default_response (Gtk::RESPONSE_CANCEL);
		// Only the explicit yes goes on; closing the dialog gives another response and counts as
		// no.
		if (msg.run () != Gtk::RESPONSE_YES) {
			return;
		}
	}
	PlaylistUndoRecorder undo;
	begin_reversible_command (_ ("Destroy last capture"));
	for (auto const& l : last) {
		undo.record (l.first);
		l.first->remove_region (l.second);
	}
	undo.add_commands (*_session);
	commit_reversible_command ();
	// Done last, so that cancelling the question keeps the capture for a later try.
	_session->record ().forget_last_capture ();
}

// Empties both the cut buffer and the selection of regions and playlists, so that neither still
// refers to them during the clean-up. The flag stays set until finish_cleanup, so the two calls
// belong together.
void
Editor::prepare_for_cleanup ()
{
	_cut_buffer->clear_regions ();
	_cut_buffer->clear_playlists ();
	_selection->clear_regions ();
	_selection->clear_playlists ();
	_region_list_cleaning = true;
}

void
Editor::finish_cleanup ()
{
	_region_list_cleaning = false;
}

// The first source that has something wins: selected lanes, then the lanes of selected regions,
// then the entered lane while editing contents. With none of them fit_tracks gets an empty list.
void
Editor::fit_selection ()
{
	TrackViewList l;
	if (!_selection->tracks.empty ()) {
		l = _selection->tracks;
	} else if (!_selection->regions.empty ()) {
		/* a lane holding two selected regions counts once */
		for (RegionView* rv : _selection->regions) {
			if (std::find (l.begin (), l.end (), &rv->get_time_axis_view ()) == l.end ()) {
				l.push_back (&rv->get_time_axis_view ());
			}
		}
	} else if (internal_editing () && _pointer->entered_track ()) {
		l.push_back (_pointer->entered_track ());
	}
	fit_tracks (*this, l);
}

void
Editor::edit_notes (MidiRegionView* mrv)
{
	MidiRegionView::SelectedNotes const notes = mrv->selected_notes ();
	if (notes.empty ()) {
		return;
	}
	// The dialog is not run modally: this method returns while it is open, and note_edit_done
	// deletes it once a response arrives.
	EditNoteDialog* d = new EditNoteDialog (mrv, notes);
	d->show_all ();
	d->signal_response ().connect (sigc::bind (sigc::mem_fun (*this, &Editor::note_edit_done), d));
}

void
Editor::note_edit_done (int r, EditNoteDialog* d)
{
	d->done (r);
	delete d;
}

// Only a weak reference is kept, so the place frees itself when its object dies. While A lives,
// offering B changes nothing; after A is gone, or after a call with null, B is accepted.
void
Editor::set_current_trimmable (boost::shared_ptr<Trimmable> t)
{
	/* another live object keeps its place; an empty one clears it */
	boost::shared_ptr<Trimmable> const st = _trimmable.lock ();
	if (!t || !st || st == t) {
		_trimmable = t;
	}
}

// Follows the same rule as set_current_trimmable: the first live object holds the place until it
// is cleared or destroyed.
void
Editor::set_current_movable (boost::shared_ptr<Movable> m)
{
	boost::shared_ptr<Movable> const sm = _movable.lock ();
	if (!m || !sm || sm == m) {
		_movable = m;
	}
}

void
Editor::begin_reversible_command (GQuark name)
{
	// The quark must be a real one: g_quark_to_string gives null for 0, and a std::string cannot
	// be built from that.
	begin_reversible_command (std::string (g_quark_to_string (name)));
}

void
Editor::ensure_time_axis_view_is_visible (TimeAxisView const& tv, bool at_top)
{
	if (tv.hidden ()) {
		return;
	}
	double const value = _vertical_adjustment.get_value ();
	double const page = _vertical_adjustment.get_page_size ();
	double const y = tv.y_position ();
	double const h = tv.current_height ();
	double to = y;
	// Without at_top the view moves only as far as needed. At value 100 with page 300, a lane at
	// 350 of height 100 ends at 450, below the visible 400, so the view goes to 150. A lane
	// starting above the view is brought to the top.
	if (!at_top && value <= y) {
		if (value + page > y + h) {
			return;
		}
		if (value + page < y + h) {
			to = y + h - page;
		}
	}
	/* never past the last lane's foot: lanes that all fit stay put, and
	 * none scrolls up out of the view over blank space (the toolkit keeps
	 * the value below the upper bound only, not below upper - page) */
	double const last = std::max (0.0, _vertical_adjustment.get_upper () - page);
	// With upper 1000 and page 300, a lane at 900 scrolls the view to 700 only, even when at_top
	// is asked for.
	_vertical_adjustment.set_value (std::min (to, last));
}
