/* The editor's forwards to its grid and snap settings (editor_grid.h);
 * the edit point, edit mode, snap mode and grid type
 * actions, the playhead's follow and stationary toggles, each set to the
 * editor's own value once registered. The commands are in ops/grid.h and
 * ops/snap.h. */
#include "editor/editor.h"
#include "editor/editor_grid.h"
#include "editor/editor_grid_choices.h"
#include "editor/editor_toolbar.h"
#include "editor/ops/toolbar.h"
#include "editor/playhead_follow.h"

#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "sorrel/session.h"

#include "config/actions.h"
#include "config/application_hooks.h"
#include "config/i18n.h"
#include "editor/ops/grid.h"
#include "editor/ops/snap.h"
#include "preferences/rc_option_editor.h"
#include "transport/audio_clock.h"

using namespace Editing;
using namespace GridChoices;
using SORREL::MusicSample;
using SORREL::RoundMode;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;
using SORREL::SnapPref;

// Registers first and sets values last: the calls at the end look the actions up by name, so an
// action has to be registered before its value can be set. The grid, the toolbar and the playhead
// follower are all used here and must exist by now.
void
Editor::register_snap_actions ()
{
	using namespace ActionManager;
	Glib::RefPtr<Gtk::ActionGroup> g = editor_action_group;

	Gtk::RadioAction::Group edit_point_group;
	struct {
		EditPoint ep;
		char const* name;
		char const* label;
	} const edit_points[] = {
		{ EditAtPlayhead, "edit-at-playhead", N_ ("Playhead") },
		{ EditAtMouse, "edit-at-mouse", N_ ("Mouse") },
		{ EditAtSelectedMarker, "edit-at-selected-marker", N_ ("Marker") },
	};
	// The handler outlives this table, which is local, so it captures the edit point's value and
	// not a reference to the row.
	for (auto const& e : edit_points) {
		register_radio_action (g, edit_point_group, e.name, _ (e.label),
				       [this, ep = e.ep] () { edit_point_chosen (*this, ep); });
	}
	// Both cycling commands share one function; the flag alone tells it whether the marker takes
	// part in the cycle.
	register_action (g, "cycle-edit-point", _ ("Change Edit Point"),
			 [this] () { cycle_edit_point (*this, false); });
	register_action (g, "cycle-edit-point-with-marker", _ ("Change Edit Point Including Marker"),
			 [this] () { cycle_edit_point (*this, true); });

	// Plain actions, not a radio group: they set the mode but show no active member, so nothing
	// has to be set for them at the end.
	struct {
		SORREL::EditMode m;
		char const* name;
		char const* label;
	} const edit_modes[] = {
		{ SORREL::Ripple, "set-edit-ripple", N_ ("Ripple") },
		{ SORREL::Slide, "set-edit-slide", N_ ("Slide") },
		{ SORREL::Lock, "set-edit-lock", N_ ("EditMode|Lock") },
	};
	for (auto const& e : edit_modes) {
		// Q_ cuts the context before the bar, so an untranslated label reads "Lock"; with _ it
		// would read "EditMode|Lock".
		register_action (g, e.name, e.m == SORREL::Lock ? Q_ ("EditMode|Lock") : _ (e.label),
				 [m = e.m] () { set_edit_mode (m); });
	}
	register_action (g, "cycle-edit-mode", _ ("Cycle Edit Mode"), &cycle_edit_mode);

	register_action (g, "GridChoice", _ ("Snap & Grid"));
	// One group for all the snap modes, so that activating one of them deactivates the one before.
	Gtk::RadioAction::Group snap_group;
	for (SnapInfo const& s : snaps) {
		register_radio_action (g, snap_group, s.action, _ (s.label),
				       [this, m = s.mode] () { snap_mode_chosen (*this, m); });
	}
	_toolbar->snap_mode_button ().set_text (_ ("Snap"));
	_toolbar->snap_mode_button ().set_name ("mouse mode button");
	// The false connects this handler ahead of the button's own. As it returns true, the button's
	// default press handling does not run.
	_toolbar->snap_mode_button ().signal_button_press_event ().connect (
		sigc::mem_fun (*this, &Editor::snap_mode_button_press), false);
	register_action (g, "cycle-snap-mode", _ ("Toggle Snap"), [this] () { cycle_snap_mode (*this); });
	register_action (g, "next-grid-choice", _ ("Next Quantize Grid Choice"),
			 [this] () { next_grid_choice (*this); });
	register_action (g, "prev-grid-choice", _ ("Previous Quantize Grid Choice"),
			 [this] () { prev_grid_choice (*this); });

	Glib::RefPtr<Gtk::ActionGroup> snap = create_action_group (key_bindings, "Snap");
	Gtk::RadioAction::Group grid_group;
	// The order array sets only the order of registration. Each value in it is also the index into
	// grids, so it must have a row there.
	for (GridType t : grid_registration_order) {
		register_radio_action (snap, grid_group, grids[t].action, _ (grids[t].label),
				       [this, t] () { grid_type_chosen (*this, t); });
	}

	// Only the follow toggle joins the session-sensitive list; the stationary toggle below is not
	// tied to it.
	session_sensitive_actions.push_back (
		register_toggle_action (g, "toggle-follow-playhead", _ ("Follow Playhead"),
					sigc::mem_fun (playhead_follow (), &PlayheadFollow::follow_toggled)));
	register_toggle_action (g, "toggle-stationary-playhead", _ ("Stationary Playhead"),
				sigc::mem_fun (playhead_follow (), &PlayheadFollow::stationary_toggled));

	/* the first member of a radio group starts active: the editor's own
	 * values instead, whose handlers then find nothing changed */
	grid_type_selection_done (_grid->grid_type ());
	snap_mode_selection_done (_grid->snap_mode ());
	// The lookup gives a plain action, and set_active needs the radio type, hence the cast.
	Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (
		get_action ("Editor", _edit_point == EditAtMouse ? "edit-at-mouse" : "edit-at-playhead"))
		->set_active (true);
	get_toggle_action ("Editor", "toggle-follow-playhead")->set_active (follow_playhead ());
	get_toggle_action ("Editor", "toggle-stationary-playhead")->set_active (stationary_playhead ());
}

bool
Editor::grid_musical () const
{
	return _grid->grid_musical ();
}

void
Editor::set_grid_to (GridType g)
{
	_grid->set_grid_to (g);
}

void
Editor::set_snap_mode (SnapMode m)
{
	_grid->set_snap_mode (m);
}

Editing::GridType
Editor::grid_type () const
{
	return _grid->grid_type ();
}

Editing::SnapMode
Editor::snap_mode () const
{
	return _grid->snap_mode ();
}

// The leading :: in this and the similar forwards is needed: inside a member the plain name finds
// the member itself and hides the free function of the same name.
int32_t
Editor::get_grid_beat_divisions (samplepos_t pos)
{
	return ::get_grid_beat_divisions (*this, pos);
}

int32_t
Editor::get_grid_music_divisions (uint32_t state)
{
	return ::get_grid_music_divisions (*this, state);
}

Horolog::Beats
Editor::get_grid_type_as_beats (bool& success, samplepos_t position)
{
	return ::get_grid_type_as_beats (*this, success, position);
}

// The right button opens the snap page of the preferences, and the others step the snap mode.
// Either way the press counts as handled.
bool
Editor::snap_mode_button_press (GdkEventButton* ev)
{
	if (ev->button != 3) {
		cycle_snap_mode (*this);
		return true;
	}
	// Without the application hooks or a preferences window nothing is shown, yet the press is
	// still consumed below.
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		if (RCOptionEditor* p = ui->preferences_ptr ()) {
			ui->show_tabbable (p);
			p->set_current_page (_ ("Editor/Snap"));
		}
	}
	return true;
}

// Region boundaries cached for an earlier session do not hold for the new one, so the cache is
// marked first. The nudge clock is optional and gets the session only if the toolbar has one.
void
Editor::snap_session_set ()
{
	mark_region_boundary_cache_dirty ();
	if (AudioClock* const clock = _toolbar->nudge_clock ()) {
		clock->set_session (_session);
	}
}

// The position goes in and comes back through start, which is changed in place. Callers that need
// the unsnapped value have to keep a copy.
void
Editor::snap_to (MusicSample& start, RoundMode direction, SnapPref pref, bool ensure_snap)
{
	::snap_to (*this, start, direction, pref, ensure_snap);
}

void
Editor::snap_to_with_modifier (MusicSample& start, GdkEvent const* event, RoundMode direction, SnapPref pref)
{
	::snap_to_with_modifier (*this, start, event, direction, pref);
}

// Takes the position by value and returns the snapped one, so unlike snap_to it leaves the
// caller's variable alone.
MusicSample
Editor::snap_to_grid (MusicSample presnap, RoundMode direction, SnapPref pref)
{
	return ::snap_to_grid (*this, presnap, direction, pref);
}

samplecnt_t
Editor::get_paste_offset (samplepos_t pos, uint32_t paste_count, samplecnt_t duration)
{
	return ::get_paste_offset (*this, pos, paste_count, duration);
}

void
Editor::build_region_boundary_cache ()
{
	_grid->build_region_boundary_cache ();
}

void
Editor::mark_region_boundary_cache_dirty ()
{
	_grid->mark_region_boundary_cache_dirty ();
}

// Reads the nudge clock's duration as it applies at pos, and sets next to one sample more. A clock
// that gives 480 returns 480 with next at 481; with no clock the result is 0 and next is 1.
samplecnt_t
Editor::get_nudge_distance (samplepos_t pos, samplecnt_t& next)
{
	AudioClock* const clock = _toolbar->nudge_clock ();
	samplecnt_t const d = clock ? clock->current_duration (pos) : 0;
	next = d + 1;
	return d;
}
