/* The editor's grid type and snap mode: how they are set, what a change
 * does to the selector, the rulers and the grid lines, and the grid type
 * as divisions of a beat; their actions are in editor_actions_snap.cc. */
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
#include "editor/editor_grid_choices.h"
#include "editor/ops/rulers.h"
#include "preferences/rc_option_editor.h"
#include "transport/audio_clock.h"

using namespace Editing;
using namespace EditorGrid;
using SORREL::samplepos_t;

namespace {

GridInfo const&
grid_info (GridType g)
{
	return (size_t) g < n_grids ? grids[g] : grids[0];
}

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
