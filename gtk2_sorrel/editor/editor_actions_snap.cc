/* The editor's grid type and snap mode and what a change of them does to
 * the selector, the rulers and the grid lines; the region boundary cache
 * the snapping reads; the edit point, edit mode, snap mode and grid type
 * actions, the playhead's follow and stationary toggles, each set to the
 * editor's own value once registered. The commands are in ops/grid.h and
 * ops/snap.h. */
#include "editor/editor.h"
#include "editor/editor_grid_choices.h"
#include "editor/editor_toolbar.h"
#include "editor/ops/toolbar.h"

#include <algorithm>

#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/session.h"

#include "config/actions.h"
#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "editor/ops/grid.h"
#include "editor/ops/rulers.h"
#include "editor/ops/snap.h"
#include "lanes/route_time_axis.h"
#include "preferences/rc_option_editor.h"
#include "transport/audio_clock.h"
#include "video/video_timeline.h"

using namespace Editing;
using namespace EditorGrid;
using SORREL::MusicSample;
using SORREL::RoundMode;
using SORREL::samplecnt_t;
using SORREL::samplepos_t;
using SORREL::SnapPref;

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
	for (auto const& e : edit_points) {
		register_radio_action (g, edit_point_group, e.name, _ (e.label),
				       [this, ep = e.ep] () { edit_point_chosen (*this, ep); });
	}
	register_action (g, "cycle-edit-point", _ ("Change Edit Point"),
			 [this] () { cycle_edit_point (*this, false); });
	register_action (g, "cycle-edit-point-with-marker", _ ("Change Edit Point Including Marker"),
			 [this] () { cycle_edit_point (*this, true); });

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
		register_action (g, e.name, e.m == SORREL::Lock ? Q_ ("EditMode|Lock") : _ (e.label),
				 [m = e.m] () { set_edit_mode (m); });
	}
	register_action (g, "cycle-edit-mode", _ ("Cycle Edit Mode"), &cycle_edit_mode);

	register_action (g, "GridChoice", _ ("Snap & Grid"));
	Gtk::RadioAction::Group snap_group;
	for (SnapInfo const& s : snaps) {
		register_radio_action (g, snap_group, s.action, _ (s.label),
				       [this, m = s.mode] () { snap_mode_chosen (*this, m); });
	}
	_toolbar->snap_mode_button ().set_text (_ ("Snap"));
	_toolbar->snap_mode_button ().set_name ("mouse mode button");
	_toolbar->snap_mode_button ().signal_button_press_event ().connect (
		sigc::mem_fun (*this, &Editor::snap_mode_button_press), false);
	register_action (g, "cycle-snap-mode", _ ("Toggle Snap"), [this] () { cycle_snap_mode (*this); });
	register_action (g, "next-grid-choice", _ ("Next Quantize Grid Choice"),
			 [this] () { next_grid_choice (*this); });
	register_action (g, "prev-grid-choice", _ ("Previous Quantize Grid Choice"),
			 [this] () { prev_grid_choice (*this); });

	Glib::RefPtr<Gtk::ActionGroup> snap = create_action_group (key_bindings, "Snap");
	Gtk::RadioAction::Group grid_group;
	for (GridType t : grid_registration_order) {
		register_radio_action (snap, grid_group, grids[t].action, _ (grids[t].label),
				       [this, t] () { grid_type_chosen (*this, t); });
	}

	session_sensitive_actions.push_back (
		register_toggle_action (g, "toggle-follow-playhead", _ ("Follow Playhead"),
					sigc::mem_fun (*this, &Editor::follow_playhead_toggled)));
	register_toggle_action (g, "toggle-stationary-playhead", _ ("Stationary Playhead"),
				sigc::mem_fun (*this, &Editor::stationary_playhead_toggled));

	/* the first member of a radio group starts active: the editor's own
	 * values instead, whose handlers then find nothing changed */
	grid_type_selection_done (_grid_type);
	snap_mode_selection_done (_snap_mode);
	Glib::RefPtr<Gtk::RadioAction>::cast_dynamic (
		get_action ("Editor", _edit_point == EditAtMouse ? "edit-at-mouse" : "edit-at-playhead"))
		->set_active (true);
	get_toggle_action ("Editor", "toggle-follow-playhead")->set_active (_follow_playhead);
	get_toggle_action ("Editor", "toggle-stationary-playhead")->set_active (_stationary_playhead);
}

bool
Editor::grid_musical () const
{
	return _grid_type >= GridTypeBar && _grid_type <= GridTypeBeatDiv28;
}

bool
Editor::grid_nonmusical () const
{
	return _grid_type >= GridTypeTimecode && _grid_type <= GridTypeCDFrame;
}

void
Editor::set_grid_to (GridType g)
{
	if (g == _grid_type) {
		return;
	}
	if (internal_editing () && UIConfiguration::instance ().get_grid_follows_internal ()) {
		_internal_grid_type = g;
	} else {
		_pre_internal_grid_type = g;
	}
	_grid_type = g;
	if ((size_t) g >= _toolbar->grid_type_strings ().size ()) {
		_grid_type = GridTypeNone;
	}
	std::string const& label = _toolbar->grid_type_strings ()[_grid_type];
	if (label != _toolbar->grid_type_selector ().get_text ()) {
		_toolbar->grid_type_selector ().set_text (label);
	}
	if (UIConfiguration::instance ().get_show_grids_ruler ()) {
		show_rulers_for_grid (*this);
	}
	instant_save ();
	if (grid_musical ()) {
		compute_bbt_ruler_scale (*this, leftmost_sample (), leftmost_sample () + current_page_samples ());
		update_tempo_based_rulers (*this);
	}
	mark_region_boundary_cache_dirty ();
	redisplay_grid (false);
	GridTypeChanged (); /* EMIT SIGNAL */
	EditSettingsChanged ();
}

void
Editor::set_snap_mode (SnapMode m)
{
	if (internal_editing ()) {
		_internal_snap_mode = m;
	} else {
		_pre_internal_snap_mode = m;
	}
	_snap_mode = m;
	_toolbar->snap_mode_button ().set_active_state (m == SnapOff ? SorrelWidgets::Off
								     : SorrelWidgets::ExplicitActive);
	instant_save ();
	EditSettingsChanged ();
}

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

bool
Editor::snap_mode_button_press (GdkEventButton* ev)
{
	if (ev->button != 3) {
		cycle_snap_mode (*this);
		return true;
	}
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		if (RCOptionEditor* p = ui->preferences_ptr ()) {
			/* the preferences have no pages to turn to yet */
			ui->show_tabbable (p);
		}
	}
	return true;
}

void
Editor::snap_session_set ()
{
	mark_region_boundary_cache_dirty ();
	if (AudioClock* const clock = _toolbar->nudge_clock ()) {
		clock->set_session (_session);
	}
}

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
	if (!_region_boundary_cache_dirty) {
		return;
	}
	_region_boundary_cache.clear ();
	_region_boundary_playlists.clear ();
	_region_boundary_connections.drop_connections ();
	if (!_session) {
		return;
	}
	UIConfiguration const& uic = UIConfiguration::instance ();
	bool const starts = uic.get_snap_to_region_start ();
	bool const ends = uic.get_snap_to_region_end ();
	bool const syncs = uic.get_snap_to_region_sync ();
	_region_boundary_cache_dirty = false;
	if (!starts && !ends && !syncs) {
		return;
	}
	for (TimeAxisView* tv : _track_views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		if (boost::shared_ptr<SORREL::Playlist> pl = rtv ? rtv->playlist () : nullptr) {
			_region_boundary_playlists.push_back (pl.get ());
			/* any change of the regions there makes the cache stale */
			pl->ContentsChanged.connect_same_thread (_region_boundary_connections,
								 [this] () { _region_boundary_cache_dirty = true; });
		}
	}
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
	if (_video_timeline && !_video_timeline->video_filename ().empty ()) {
		_region_boundary_cache.push_back (_video_timeline->start_offset_samples ());
	}
	std::sort (_region_boundary_cache.begin (), _region_boundary_cache.end ());
	_region_boundary_cache.erase (std::unique (_region_boundary_cache.begin (), _region_boundary_cache.end ()),
				      _region_boundary_cache.end ());
}

samplecnt_t
Editor::get_nudge_distance (samplepos_t pos, samplecnt_t& next)
{
	AudioClock* const clock = _toolbar->nudge_clock ();
	samplecnt_t const d = clock ? clock->current_duration (pos) : 0;
	next = d + 1;
	return d;
}
