/*
 * Holds the editor's grid type and snap mode and carries each change to the toolbar, the rulers
 * and the grid lines. A pick in the grid menu only activates a radio action; grid_type_chosen and
 * snap_mode_chosen read such an action and pass the value on to be stored. EditorGrid::set_grid_to
 * then updates what depends on the type and queues a redraw, which an idle callback carries out
 * once for several requests. The same class caches the region boundaries to snap to, and rebuilds
 * them only after something has marked them dirty. Much of the code relies on the order of the
 * GridType values, both as an index into grids and for ranges of types.
 */
#include <algorithm>
#include <cmath>

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>

#include <glibmm/main.h>

#include "controls/sorrel_dropdown.h"
#include "guikit/action_manager.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "config/sorrel_keyboard.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/editor_context.h"
#include "editor/editor_grid.h"
#include "editor/editor_grid_choices.h"
#include "editor/editor_toolbar.h"
#include "editor/grid_lines.h"
#include "editor/ops/grid.h"
#include "editor/ops/ruler_marks.h"
#include "editor/ops/rulers.h"
#include "editor/track_canvas.h"
#include "lanes/editor_commands.h"
#include "lanes/route_time_axis.h"
#include "video/video_timeline.h"

using namespace Editing;
using namespace GridChoices;
using SORREL::samplepos_t;

namespace {

// Falls back to the first entry for a type outside the table. The cast to size_t turns a negative
// value into a huge one, so a single comparison covers both sides.
GridInfo const&
grid_info (GridType g)
{
	return (size_t) g < n_grids ? grids[g] : grids[0];
}

} // namespace

// Null for a type outside the table, and also, after an error message, when the action is not
// found; callers test the result.
Glib::RefPtr<Gtk::RadioAction>
grid_type_action (GridType g)
{
	if ((size_t) g >= n_grids) {
		return Glib::RefPtr<Gtk::RadioAction> ();
	}
	Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Snap", grids[g].action, false);
	if (!a) {
		Kiln::error << string_compose (_ ("programming error: %1"),
					       "Editor::grid_type_chosen could not find action to match type.")
			    << endmsg;
	}
	return Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (a);
}

Glib::RefPtr<Gtk::RadioAction>
snap_mode_action (SnapMode m)
{
	// Searched by mode and not indexed, so the order of snaps does not matter. A mode that is not
	// in the table gives null without a message.
	for (SnapInfo const& s : snaps) {
		if (s.mode != m) {
			continue;
		}
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Editor", s.action, false);
		if (!a) {
			Kiln::error << string_compose (_ ("programming error: %1: %2"),
						       "Editor::snap_mode_chosen could not find action to match mode.",
						       s.action)
				    << endmsg;
		}
		return Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (a);
	}
	return Glib::RefPtr<Gtk::RadioAction> ();
}

void
grid_type_chosen (EditorContext& ed, GridType g)
{
	/* the member that has just become inactive is told too */
	Glib::RefPtr<Gtk::RadioAction> a = grid_type_action (g);
	if (a && a->get_active ()) {
		ed.grid ().set_grid_to (g);
	}
}

void
snap_mode_chosen (EditorContext& ed, SnapMode m)
{
	Glib::RefPtr<Gtk::RadioAction> a = snap_mode_action (m);
	if (a && a->get_active ()) {
		ed.public_editor ().set_snap_mode (m);
	}
}

// Leaves the grid itself alone and only switches the radio action. Picking the type whose action
// is active already therefore changes nothing.
void
grid_type_selection_done (GridType g)
{
	if (Glib::RefPtr<Gtk::RadioAction> a = grid_type_action (g)) {
		a->set_active (true);
	}
}

void
snap_mode_selection_done (SnapMode m)
{
	if (Glib::RefPtr<Gtk::RadioAction> a = snap_mode_action (m)) {
		a->set_active (true);
	}
}

void
cycle_snap_mode (EditorContext& ed)
{
	EditorCommands& pe = ed.public_editor ();
	// Any mode other than SnapMagnetic goes to SnapMagnetic, so the toggle has just two results.
	pe.set_snap_mode (pe.snap_mode () == SnapMagnetic ? SnapOff : SnapMagnetic);
}

// Steps through the plain types from GridTypeNone to GridTypeBeatDiv32 and wraps round at the end.
// Types beyond that, such as triplets or timecode, stay as they are.
void
next_grid_choice (EditorContext& ed)
{
	EditorCommands& pe = ed.public_editor ();
	GridType const g = pe.grid_type ();
	if (g <= GridTypeBeatDiv32) {
		ed.grid ().set_grid_to (g == GridTypeBeatDiv32 ? GridTypeNone : GridType (g + 1));
	}
}

void
prev_grid_choice (EditorContext& ed)
{
	EditorCommands& pe = ed.public_editor ();
	GridType const g = pe.grid_type ();
	if (g <= GridTypeBeatDiv32) {
		// The wrap at GridTypeNone comes first, since the value below it is no grid type.
		ed.grid ().set_grid_to (g == GridTypeNone ? GridTypeBeatDiv32 : GridType (g - 1));
	}
}

// Turns on the rulers that suit the grid type, and turns the others off only if the rulers are set
// to follow the grid. With GridTypeNone no branch applies and the rulers stay as they are.
void
show_rulers_for_grid (EditorContext& ed)
{
	bool const follow = UIConfiguration::instance ().get_rulers_follow_grid ();
	auto set = [] (std::initializer_list<char const*> names, bool yn) {
		for (char const* n : names) {
			if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Rulers", n, false)) {
				t->set_active (yn);
			}
		}
	};
	GridType const g = ed.public_editor ().grid_type ();
	if (ed.grid_musical ()) {
		set ({ "toggle-tempo-ruler", "toggle-meter-ruler", "toggle-bbt-ruler" }, true);
		if (follow) {
			set ({ "toggle-timecode-ruler", "toggle-minsec-ruler", "toggle-samples-ruler" }, false);
		}
	} else if (g == GridTypeTimecode) {
		set ({ "toggle-timecode-ruler" }, true);
		if (follow) {
			set ({ "toggle-tempo-ruler", "toggle-meter-ruler", "toggle-bbt-ruler", "toggle-minsec-ruler",
			       "toggle-samples-ruler" },
			     false);
		}
	} else if (g == GridTypeMinSec || g == GridTypeCDFrame) {
		// Turned on for CD frames, but in none of the lists that are turned off, so it stays when
		// the grid type changes again.
		if (g == GridTypeCDFrame) {
			set ({ "toggle-cd-marker-ruler" }, true);
		}
		set ({ "toggle-minsec-ruler" }, true);
		if (follow) {
			set ({ "toggle-tempo-ruler", "toggle-meter-ruler", "toggle-bbt-ruler", "toggle-timecode-ruler",
			       "toggle-samples-ruler" },
			     false);
		}
	}
}

// The position plays no part; the divisions depend on the grid type alone.
int32_t
get_grid_beat_divisions (EditorContext& ed, samplepos_t)
{
	return grid_info (ed.public_editor ().grid_type ()).beat_divisions;
}

int32_t
get_grid_music_divisions (EditorContext& ed, uint32_t state)
{
	EditorCommands& pe = ed.public_editor ();
	bool const held = SorrelKeyboard::indicates_snap (state);
	SnapMode const m = pe.snap_mode ();
	// The snap modifier reverses the mode while held: with snap on it gives 0, and with snap off
	// it brings the grid's divisions into force.
	if ((m == SnapOff && !held) || (m != SnapOff && held)) {
		return 0;
	}
	return grid_info (pe.grid_type ()).music_divisions;
}

// Length of one grid step in beats. success is false, and the result a default Beats, when the
// type has no beat divisions.
Horolog::Beats
get_grid_type_as_beats (EditorContext& ed, bool& success, samplepos_t position)
{
	success = true;
	int32_t const d = get_grid_beat_divisions (ed, position);
	if (d == 0) {
		success = false;
		return Horolog::Beats ();
	}
	// Splits the step into whole beats and ticks: 4 divisions give 0.25, so 0 beats and a quarter
	// of PPQN; 1 division gives 1 beat and 0 ticks. The cast drops any part of a tick.
	double const b = 1.0 / d;
	double const whole = std::floor (b);
	return Horolog::Beats ((int32_t) whole, (int32_t) ((b - whole) * Horolog::Beats::PPQN));
}

// Fills the label strings and the menu from the grids table. It has to run before set_grid_to,
// which looks up its label in these strings.
void
build_grid_type_menu (EditorContext& ed)
{
	std::vector<std::string>& strings = ed.toolbar ().grid_type_strings ();
	SorrelWidgets::SorrelDropdown& selector = ed.toolbar ().grid_type_selector ();
	strings.clear ();
	// The labels go in table order, because strings is indexed by GridType below and in
	// set_grid_to.
	for (GridInfo const& g : grids) {
		strings.push_back (_ (g.label));
	}
	selector.clear_items ();
	auto item = [&] (GridType g) {
		selector.add_menu_elem (strings[g], sigc::bind (sigc::ptr_fun (&grid_type_selection_done), g));
	};
	for (int g = GridTypeNone; g <= GridTypeBeatDiv32; ++g) {
		item (GridType (g));
	}
	selector.add_separator ();
	struct {
		char const* title;
		GridType first;
		GridType last;
	} const tuplets[] = {
		{ N_ ("Triplets"), GridTypeBeatDiv3, GridTypeBeatDiv24 },
		{ N_ ("Quintuplets"), GridTypeBeatDiv5, GridTypeBeatDiv20 },
		{ N_ ("Septuplets"), GridTypeBeatDiv7, GridTypeBeatDiv28 },
	};
	for (auto const& t : tuplets) {
		Gtk::Menu* sub = Gtk::manage (new Gtk::Menu);
		// The types of a tuplet group must follow one another in GridType, as the loop runs from
		// first to last.
		for (int g = t.first; g <= t.last; ++g) {
			Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (strings[g]));
			mi->signal_activate ().connect (
				sigc::bind (sigc::ptr_fun (&grid_type_selection_done), GridType (g)));
			sub->append (*mi);
		}
		Gtk::MenuItem* title = Gtk::manage (new Gtk::MenuItem (_ (t.title)));
		title->set_submenu (*sub);
		selector.menu ().append (*title);
	}
	// The submenu entries were added as bare GTK items, which stay hidden until shown.
	selector.menu ().show_all ();
	selector.add_separator ();
	for (int g = GridTypeTimecode; g <= GridTypeCDFrame; ++g) {
		item (GridType (g));
	}
	selector.set_sizing_texts (strings);
}

EditorGrid::EditorGrid (Editor* e)
	: EditorComponent (e)
{
}

/* the grid lines */

void
EditorGrid::update_grid ()
{
	if (!_editor->session ()) {
		return;
	}
	if (_grid_type == GridTypeNone) {
		hide_grid_lines ();
	} else {
		maybe_draw_grid_lines ();
	}
}

// With immediate the tempo rulers are brought up to date before the lines are drawn; otherwise one
// redraw is queued, and further requests join it while it waits.
void
EditorGrid::redisplay_grid (bool immediate)
{
	if (!_editor->session ()) {
		return;
	}
	if (immediate) {
		update_tempo_based_rulers (*_editor);
		update_grid ();
		return;
	}
	if (!_grid_redisplay_queued) {
		_grid_redisplay_queued = true;
		Glib::signal_idle ().connect (
			[this] () {
				// Cleared before the redraw, so that a request made during it queues another one.
				// If the session has gone by now, the call below just returns.
				_grid_redisplay_queued = false;
				redisplay_grid (true);
				return false;
			},
			200);
	}
}

void
EditorGrid::maybe_draw_grid_lines ()
{
	if (!_editor->session ()) {
		return;
	}
	// Created on first use and kept until drop_grid_lines deletes it.
	if (!_grid_lines) {
		_grid_lines = new GridLines (_editor->canvas ().time_line_group (), 0);
	}
	_grid_marks.clear ();
	// Marks are worked out for the visible page only, so scrolling or zooming calls for a new
	// redraw.
	double const lower = (double) _editor->leftmost_sample ();
	double const upper = lower + (double) _editor->current_page_samples ();
	if (grid_musical ()) {
		metric_get_bbt (*_editor, _grid_marks, lower, upper, 12);
	} else if (_grid_type == GridTypeTimecode) {
		metric_get_timecode (*_editor, _grid_marks, lower, upper, 12);
	} else if (_grid_type == GridTypeMinSec || _grid_type == GridTypeCDFrame) {
		metric_get_minsec (*_editor, _grid_marks, lower, upper, 12);
	}
	_grid_lines->draw (_grid_marks);
	_grid_lines->show ();
}

void
EditorGrid::hide_grid_lines ()
{
	if (_grid_lines) {
		_grid_lines->hide ();
	}
}

void
EditorGrid::drop_grid_lines ()
{
	hide_grid_lines ();
	delete _grid_lines;
	// Set to null so that the next draw makes new lines and a second drop finds nothing to delete.
	_grid_lines = nullptr;
}

/* grid type and snap mode */

bool
EditorGrid::grid_musical () const
{
	// Relies on the enum order: bar, beat and all beat divisions, tuplets included, lie between
	// these two. GridTypeNone is neither musical nor nonmusical.
	return _grid_type >= GridTypeBar && _grid_type <= GridTypeBeatDiv28;
}

bool
EditorGrid::grid_nonmusical () const
{
	return _grid_type >= GridTypeTimecode && _grid_type <= GridTypeCDFrame;
}

void
EditorGrid::set_grid_to (GridType g)
{
	// Stops here for an unchanged type, which spares the save, the redraw and the signals.
	if (g == _grid_type) {
		return;
	}
	// Internal editing can keep a grid type of its own; the choice is remembered for the kind of
	// editing it was made in.
	if (_editor->internal_editing () && UIConfiguration::instance ().get_grid_follows_internal ()) {
		_internal_grid_type = g;
	} else {
		_pre_internal_grid_type = g;
	}
	_grid_type = g;
	EditorToolbar& toolbar = _editor->toolbar ();
	// A type without a label falls back to GridTypeNone, which keeps the lookup below within the
	// strings.
	if ((size_t) g >= toolbar.grid_type_strings ().size ()) {
		_grid_type = GridTypeNone;
	}
	std::string const& label = toolbar.grid_type_strings ()[_grid_type];
	if (label != toolbar.grid_type_selector ().get_text ()) {
		toolbar.grid_type_selector ().set_text (label);
	}
	if (UIConfiguration::instance ().get_show_grids_ruler ()) {
		show_rulers_for_grid (*_editor);
	}
	_editor->instant_save ();
	if (grid_musical ()) {
		// The ruler scale is worked out for the visible page first, as the tempo rulers are
		// updated from it.
		samplepos_t const left = _editor->leftmost_sample ();
		compute_bbt_ruler_scale (*_editor, left, left + _editor->current_page_samples ());
		update_tempo_based_rulers (*_editor);
	}
	mark_region_boundary_cache_dirty ();
	redisplay_grid (false);
	_editor->GridTypeChanged (); /* EMIT SIGNAL */
	_editor->EditSettingsChanged ();
}

// Remembers the mode separately for internal and other editing. Unlike set_grid_to it has no early
// return, so setting the same mode again still saves and sends the signal.
void
EditorGrid::set_snap_mode (SnapMode m)
{
	if (_editor->internal_editing ()) {
		_internal_snap_mode = m;
	} else {
		_pre_internal_snap_mode = m;
	}
	_snap_mode = m;
	_editor->toolbar ().snap_mode_button ().set_active_state (m == SnapOff ? SorrelWidgets::Off
									       : SorrelWidgets::ExplicitActive);
	_editor->instant_save ();
	_editor->EditSettingsChanged ();
}

/* the region boundary cache */

void
EditorGrid::build_region_boundary_cache ()
{
	// The cache is rebuilt only when dirty, so callers may ask for it before each use at little
	// cost.
	if (!_region_boundary_cache_dirty) {
		return;
	}
	_region_boundary_cache.clear ();
	_region_boundary_playlists.clear ();
	// Connections of the last build are dropped first; otherwise each rebuild would add another
	// handler to the same playlists.
	_region_boundary_connections.drop_connections ();
	// Leaves the dirty flag set, so the cache is built once there is a session.
	if (!_editor->session ()) {
		return;
	}
	UIConfiguration const& uic = UIConfiguration::instance ();
	bool const starts = uic.get_snap_to_region_start ();
	bool const ends = uic.get_snap_to_region_end ();
	bool const syncs = uic.get_snap_to_region_sync ();
	_region_boundary_cache_dirty = false;
	// With all three options off the cache stays empty, and the video start below is left out too.
	if (!starts && !ends && !syncs) {
		return;
	}
	for (TimeAxisView* tv : _editor->get_track_views ()) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		// Lanes that are not routes, or have no playlist, are skipped.
		if (boost::shared_ptr<SORREL::Playlist> pl = rtv ? rtv->playlist () : nullptr) {
			_region_boundary_playlists.push_back (pl.get ());
			/* any change of the regions there makes the cache stale */
			pl->ContentsChanged.connect_same_thread (_region_boundary_connections,
								 [this] () { _region_boundary_cache_dirty = true; });
		}
	}
	// Tracks may share a playlist; its regions need to be read only once. unique removes only
	// neighbours that are equal, hence the sort.
	std::sort (_region_boundary_playlists.begin (), _region_boundary_playlists.end ());
	_region_boundary_playlists.erase (
		std::unique (_region_boundary_playlists.begin (), _region_boundary_playlists.end ()),
		_region_boundary_playlists.end ());
	for (SORREL::Playlist const* pl : _region_boundary_playlists) {
		for (boost::shared_ptr<SORREL::Region> const& r : pl->region_list ()) {
			if (starts) {
				_region_boundary_cache.push_back (r->position ());
			}
			if (ends) {
				_region_boundary_cache.push_back (r->end ());
			}
			if (syncs) {
				_region_boundary_cache.push_back (r->sync_position ());
			}
		}
	}
	/* the start of an open video is a place to snap to as well */
	VideoTimeLine* const video = _editor->video_timeline ();
	if (video && !video->video_filename ().empty ()) {
		_region_boundary_cache.push_back (video->start_offset_samples ());
	}
	// Leaves the positions ascending and without repeats: 500, 0, 500 becomes 0, 500.
	std::sort (_region_boundary_cache.begin (), _region_boundary_cache.end ());
	_region_boundary_cache.erase (std::unique (_region_boundary_cache.begin (), _region_boundary_cache.end ()),
				      _region_boundary_cache.end ());
}
