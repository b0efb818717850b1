#include <cmath>

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/radioaction.h>
#include <gtkmm/toggleaction.h>

#include "controls/sorrel_dropdown.h"
#include "guikit/action_manager.h"

#include "config/i18n.h"
#include "config/sorrel_keyboard.h"
#include "config/ui_configuration.h"
#include "editor/editor_context.h"
#include "editor/editor_grid_choices.h"
#include "editor/editor_toolbar.h"
#include "editor/ops/grid.h"
#include "lanes/public_editor.h"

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

Glib::RefPtr<Gtk::RadioAction>
grid_type_action (GridType g)
{
	if ((size_t) g >= n_grids) {
		return Glib::RefPtr<Gtk::RadioAction> ();
	}
	return ActionManager::get_radio_action ("Snap", grids[g].action, false);
}

Glib::RefPtr<Gtk::RadioAction>
snap_mode_action (SnapMode m)
{
	for (SnapInfo const& s : snaps) {
		if (s.mode == m) {
			return ActionManager::get_radio_action ("Editor", s.action, false);
		}
	}
	return Glib::RefPtr<Gtk::RadioAction> ();
}

void
grid_type_chosen (EditorContext& ed, GridType g)
{
	/* the member that has just become inactive is told too */
	Glib::RefPtr<Gtk::RadioAction> a = grid_type_action (g);
	if (a && a->get_active ()) {
		ed.public_editor ().set_grid_to (g);
	}
}

void
snap_mode_chosen (EditorContext& ed, SnapMode m)
{
	Glib::RefPtr<Gtk::RadioAction> a = snap_mode_action (m);
	if (a && a->get_active ()) {
		/* "Grid" pulls like "Magnetic": one snapping that honours the threshold */
		ed.public_editor ().set_snap_mode (m == SnapNormal ? SnapMagnetic : m);
	}
}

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
	PublicEditor& pe = ed.public_editor ();
	pe.set_snap_mode (pe.snap_mode () == SnapMagnetic ? SnapOff : SnapMagnetic);
}

void
next_grid_choice (EditorContext& ed)
{
	PublicEditor& pe = ed.public_editor ();
	GridType const g = pe.grid_type ();
	if (g <= GridTypeBeatDiv32) {
		pe.set_grid_to (g == GridTypeBeatDiv32 ? GridTypeNone : GridType (g + 1));
	}
}

void
prev_grid_choice (EditorContext& ed)
{
	PublicEditor& pe = ed.public_editor ();
	GridType const g = pe.grid_type ();
	if (g <= GridTypeBeatDiv32) {
		pe.set_grid_to (g == GridTypeNone ? GridTypeBeatDiv32 : GridType (g - 1));
	}
}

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

int32_t
get_grid_beat_divisions (EditorContext& ed, samplepos_t)
{
	return grid_info (ed.public_editor ().grid_type ()).beat_divisions;
}

int32_t
get_grid_music_divisions (EditorContext& ed, uint32_t state)
{
	PublicEditor& pe = ed.public_editor ();
	bool const held = SorrelKeyboard::indicates_snap (state);
	SnapMode const m = pe.snap_mode ();
	if ((m == SnapOff && !held) || (m != SnapOff && held)) {
		return 0;
	}
	return grid_info (pe.grid_type ()).music_divisions;
}

Horolog::Beats
get_grid_type_as_beats (EditorContext& ed, bool& success, samplepos_t position)
{
	success = true;
	int32_t const d = get_grid_beat_divisions (ed, position);
	if (d == 0) {
		success = false;
		return Horolog::Beats ();
	}
	double const b = 1.0 / d;
	double const whole = std::floor (b);
	return Horolog::Beats ((int32_t) whole, (int32_t) ((b - whole) * Horolog::Beats::PPQN));
}

void
build_grid_type_menu (EditorContext& ed)
{
	std::vector<std::string>& strings = ed.toolbar ().grid_type_strings ();
	SorrelWidgets::SorrelDropdown& selector = ed.toolbar ().grid_type_selector ();
	strings.clear ();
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
	selector.menu ().show_all ();
	selector.add_separator ();
	for (int g = GridTypeTimecode; g <= GridTypeCDFrame; ++g) {
		item (GridType (g));
	}
	selector.set_sizing_texts (strings);
}
