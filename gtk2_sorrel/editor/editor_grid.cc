/* The editor's grid type and snap mode: how they are set, what a change
 * does to the selector, the rulers and the grid lines, their actions, and
 * the grid type as divisions of a beat. */
#include <cmath>

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/radioaction.h>

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"

#include "config/actions.h"
#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/sorrel_keyboard.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "preferences/rc_option_editor.h"
#include "transport/audio_clock.h"

using namespace Editing;
using SORREL::samplepos_t;

namespace {

struct GridInfo {
	GridType type;
	char const* action;
	char const* label;
	int32_t beat_divisions;
	int32_t music_divisions;
};

/* in grid type order */
GridInfo const grids[] = {
	{ GridTypeNone, "grid-type-none", N_ ("No Grid"), 0, 0 },
	{ GridTypeBar, "grid-type-bar", N_ ("Bar"), 1, -1 },
	{ GridTypeBeat, "grid-type-beat", N_ ("1/4 Note"), 1, 1 },
	{ GridTypeBeatDiv2, "grid-type-halves", N_ ("1/8 Note"), 2, 2 },
	{ GridTypeBeatDiv4, "grid-type-quarters", N_ ("1/16 Note"), 4, 4 },
	{ GridTypeBeatDiv8, "grid-type-eighths", N_ ("1/32 Note"), 8, 8 },
	{ GridTypeBeatDiv16, "grid-type-asixteenthbeat", N_ ("1/64 Note"), 16, 16 },
	{ GridTypeBeatDiv32, "grid-type-thirtyseconds", N_ ("1/128 Note"), 32, 32 },
	{ GridTypeBeatDiv3, "grid-type-thirds", N_ ("1/3 (8th triplet)"), 3, 3 },
	{ GridTypeBeatDiv6, "grid-type-sixths", N_ ("1/6 (16th triplet)"), 6, 6 },
	{ GridTypeBeatDiv12, "grid-type-twelfths", N_ ("1/12 (32nd triplet)"), 12, 12 },
	{ GridTypeBeatDiv24, "grid-type-twentyfourths", N_ ("1/24 (64th triplet)"), 24, 24 },
	{ GridTypeBeatDiv5, "grid-type-fifths", N_ ("1/5 (8th quintuplet)"), 5, 5 },
	{ GridTypeBeatDiv10, "grid-type-tenths", N_ ("1/10 (16th quintuplet)"), 10, 10 },
	{ GridTypeBeatDiv20, "grid-type-twentieths", N_ ("1/20 (32nd quintuplet)"), 20, 20 },
	{ GridTypeBeatDiv7, "grid-type-sevenths", N_ ("1/7 (8th septuplet)"), 7, 7 },
	{ GridTypeBeatDiv14, "grid-type-fourteenths", N_ ("1/14 (16th septuplet)"), 14, 14 },
	{ GridTypeBeatDiv28, "grid-type-twentyeighths", N_ ("1/28 (32nd septuplet)"), 28, 28 },
	{ GridTypeTimecode, "grid-type-timecode", N_ ("Timecode"), 0, 0 },
	{ GridTypeMinSec, "grid-type-minsec", N_ ("MinSec"), 0, 0 },
	{ GridTypeCDFrame, "grid-type-cdframe", N_ ("CD Frames"), 0, 0 },
};
size_t const n_grids = sizeof (grids) / sizeof (grids[0]);

GridInfo const&
grid_info (GridType g)
{
	return (size_t) g < n_grids ? grids[g] : grids[0];
}

struct SnapInfo {
	SnapMode mode;
	char const* action;
	char const* label;
};

SnapInfo const snaps[] = {
	{ SnapOff, "snap-off", N_ ("No Grid") },
	{ SnapNormal, "snap-normal", N_ ("Grid") },
	{ SnapMagnetic, "snap-magnetic", N_ ("Magnetic") },
};

/* the order the grid type actions are registered in */
GridType const grid_registration_order[] = {
	GridTypeBeatDiv32, GridTypeBeatDiv28, GridTypeBeatDiv24, GridTypeBeatDiv20, GridTypeBeatDiv16,
	GridTypeBeatDiv14, GridTypeBeatDiv12, GridTypeBeatDiv10, GridTypeBeatDiv8,  GridTypeBeatDiv7,
	GridTypeBeatDiv6,  GridTypeBeatDiv5,  GridTypeBeatDiv4,  GridTypeBeatDiv3,  GridTypeBeatDiv2,
	GridTypeTimecode,  GridTypeMinSec,    GridTypeCDFrame,   GridTypeBeat,      GridTypeBar,
	GridTypeNone,
};

} // namespace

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
	if ((size_t) g >= _grid_type_strings.size ()) {
		_grid_type = GridTypeNone;
	}
	std::string const& label = _grid_type_strings[_grid_type];
	if (label != _grid_type_selector.get_text ()) {
		_grid_type_selector.set_text (label);
	}
	if (UIConfiguration::instance ().get_show_grids_ruler ()) {
		show_rulers_for_grid ();
	}
	instant_save ();
	if (grid_musical ()) {
		compute_bbt_ruler_scale (leftmost_sample (), leftmost_sample () + current_page_samples ());
		update_tempo_based_rulers ();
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
	_snap_mode_button.set_active_state (m == SnapOff ? SorrelWidgets::Off : SorrelWidgets::ExplicitActive);
	instant_save ();
	EditSettingsChanged ();
}

Glib::RefPtr<Gtk::RadioAction>
Editor::grid_type_action (GridType g)
{
	if ((size_t) g >= n_grids) {
		return Glib::RefPtr<Gtk::RadioAction> ();
	}
	return ActionManager::get_radio_action ("Snap", grids[g].action, false);
}

Glib::RefPtr<Gtk::RadioAction>
Editor::snap_mode_action (SnapMode m)
{
	for (SnapInfo const& s : snaps) {
		if (s.mode == m) {
			return ActionManager::get_radio_action ("Editor", s.action, false);
		}
	}
	return Glib::RefPtr<Gtk::RadioAction> ();
}

void
Editor::grid_type_chosen (GridType g)
{
	/* the member that has just become inactive is told too */
	Glib::RefPtr<Gtk::RadioAction> a = grid_type_action (g);
	if (a && a->get_active ()) {
		set_grid_to (g);
	}
}

void
Editor::snap_mode_chosen (SnapMode m)
{
	Glib::RefPtr<Gtk::RadioAction> a = snap_mode_action (m);
	if (a && a->get_active ()) {
		/* "Grid" pulls like "Magnetic": one snapping that honours the threshold */
		set_snap_mode (m == SnapNormal ? SnapMagnetic : m);
	}
}

void
Editor::grid_type_selection_done (GridType g)
{
	if (Glib::RefPtr<Gtk::RadioAction> a = grid_type_action (g)) {
		a->set_active (true);
	}
}

void
Editor::snap_mode_selection_done (SnapMode m)
{
	if (Glib::RefPtr<Gtk::RadioAction> a = snap_mode_action (m)) {
		a->set_active (true);
	}
}

void
Editor::cycle_snap_mode ()
{
	set_snap_mode (_snap_mode == SnapMagnetic ? SnapOff : SnapMagnetic);
}

/* through the plain divisions only, wrapping round */
void
Editor::next_grid_choice ()
{
	if (_grid_type <= GridTypeBeatDiv32) {
		set_grid_to (_grid_type == GridTypeBeatDiv32 ? GridTypeNone : GridType (_grid_type + 1));
	}
}

void
Editor::prev_grid_choice ()
{
	if (_grid_type <= GridTypeBeatDiv32) {
		set_grid_to (_grid_type == GridTypeNone ? GridTypeBeatDiv32 : GridType (_grid_type - 1));
	}
}

void
Editor::show_rulers_for_grid ()
{
	bool const follow = UIConfiguration::instance ().get_rulers_follow_grid ();
	auto set = [] (std::initializer_list<char const*> names, bool yn) {
		for (char const* n : names) {
			if (Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Rulers", n, false)) {
				t->set_active (yn);
			}
		}
	};
	if (grid_musical ()) {
		set ({ "toggle-tempo-ruler", "toggle-meter-ruler", "toggle-bbt-ruler" }, true);
		if (follow) {
			set ({ "toggle-timecode-ruler", "toggle-minsec-ruler", "toggle-samples-ruler" }, false);
		}
	} else if (_grid_type == GridTypeTimecode) {
		set ({ "toggle-timecode-ruler" }, true);
		if (follow) {
			set ({ "toggle-tempo-ruler", "toggle-meter-ruler", "toggle-bbt-ruler", "toggle-minsec-ruler",
			       "toggle-samples-ruler" },
			     false);
		}
	} else if (_grid_type == GridTypeMinSec || _grid_type == GridTypeCDFrame) {
		if (_grid_type == GridTypeCDFrame) {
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

int32_t
Editor::get_grid_beat_divisions (samplepos_t)
{
	return grid_info (_grid_type).beat_divisions;
}

int32_t
Editor::get_grid_music_divisions (uint32_t state)
{
	bool const held = SorrelKeyboard::indicates_snap (state);
	if ((_snap_mode == SnapOff && !held) || (_snap_mode != SnapOff && held)) {
		return 0;
	}
	return grid_info (_grid_type).music_divisions;
}

Horolog::Beats
Editor::get_grid_type_as_beats (bool& success, samplepos_t position)
{
	success = true;
	int32_t const d = get_grid_beat_divisions (position);
	if (d == 0) {
		success = false;
		return Horolog::Beats ();
	}
	double const b = 1.0 / d;
	double const whole = std::floor (b);
	return Horolog::Beats ((int32_t) whole, (int32_t) ((b - whole) * Horolog::Beats::PPQN));
}

void
Editor::build_grid_type_menu ()
{
	_grid_type_strings.clear ();
	for (GridInfo const& g : grids) {
		_grid_type_strings.push_back (_ (g.label));
	}
	_grid_type_selector.clear_items ();
	auto item = [this] (GridType g) {
		_grid_type_selector.add_menu_elem (
			_grid_type_strings[g],
			sigc::bind (sigc::mem_fun (*this, &Editor::grid_type_selection_done), g));
	};
	for (int g = GridTypeNone; g <= GridTypeBeatDiv32; ++g) {
		item (GridType (g));
	}
	_grid_type_selector.add_separator ();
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
		for (int g = t.first; g <= t.last; ++g) {
			Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (_grid_type_strings[g]));
			mi->signal_activate ().connect (
				sigc::bind (sigc::mem_fun (*this, &Editor::grid_type_selection_done), GridType (g)));
			sub->append (*mi);
		}
		Gtk::MenuItem* title = Gtk::manage (new Gtk::MenuItem (_ (t.title)));
		title->set_submenu (*sub);
		_grid_type_selector.menu ().append (*title);
	}
	_grid_type_selector.menu ().show_all ();
	_grid_type_selector.add_separator ();
	for (int g = GridTypeTimecode; g <= GridTypeCDFrame; ++g) {
		item (GridType (g));
	}
	_grid_type_selector.set_sizing_texts (_grid_type_strings);
}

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
				       sigc::bind (sigc::mem_fun (*this, &Editor::edit_point_chosen), e.ep));
	}
	register_action (g, "cycle-edit-point", _ ("Change Edit Point"),
			 sigc::bind (sigc::mem_fun (*this, &Editor::cycle_edit_point), false));
	register_action (g, "cycle-edit-point-with-marker", _ ("Change Edit Point Including Marker"),
			 sigc::bind (sigc::mem_fun (*this, &Editor::cycle_edit_point), true));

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
				 sigc::bind (sigc::mem_fun (*this, &Editor::set_edit_mode), e.m));
	}
	register_action (g, "cycle-edit-mode", _ ("Cycle Edit Mode"), sigc::mem_fun (*this, &Editor::cycle_edit_mode));

	register_action (g, "GridChoice", _ ("Snap & Grid"));
	Gtk::RadioAction::Group snap_group;
	for (SnapInfo const& s : snaps) {
		register_radio_action (g, snap_group, s.action, _ (s.label),
				       sigc::bind (sigc::mem_fun (*this, &Editor::snap_mode_chosen), s.mode));
	}
	_snap_mode_button.set_text (_ ("Snap"));
	_snap_mode_button.set_name ("mouse mode button");
	_snap_mode_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &Editor::snap_mode_button_press),
								false);
	register_action (g, "cycle-snap-mode", _ ("Toggle Snap"), sigc::mem_fun (*this, &Editor::cycle_snap_mode));
	register_action (g, "next-grid-choice", _ ("Next Quantize Grid Choice"),
			 sigc::mem_fun (*this, &Editor::next_grid_choice));
	register_action (g, "prev-grid-choice", _ ("Previous Quantize Grid Choice"),
			 sigc::mem_fun (*this, &Editor::prev_grid_choice));

	Glib::RefPtr<Gtk::ActionGroup> snap = create_action_group (key_bindings, "Snap");
	Gtk::RadioAction::Group grid_group;
	for (GridType t : grid_registration_order) {
		register_radio_action (snap, grid_group, grids[t].action, _ (grids[t].label),
				       sigc::bind (sigc::mem_fun (*this, &Editor::grid_type_chosen), t));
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
Editor::snap_mode_button_press (GdkEventButton* ev)
{
	if (ev->button != 3) {
		cycle_snap_mode ();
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
	if (_nudge_clock) {
		_nudge_clock->set_session (_session);
	}
}
