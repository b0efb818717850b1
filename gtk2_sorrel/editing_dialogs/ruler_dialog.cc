/*
 * Builds a column of check buttons and ties each to a toggle action in the "Rulers" group. The
 * constructor works from ruler names alone: button maps a name to its member, and connect_action
 * turns the same name into the action's name. The buttons need no click handlers here, because the
 * proxy link carries state both ways.
 */
#include "editing_dialogs/ruler_dialog.h"

#include <gtkmm/stock.h>

#include "guikit/action_manager.h"

#include "config/i18n.h"

namespace {

struct Entry {
	char const* name;
	Gtk::CheckButton RulerDialog::*button;
};

} // namespace

RulerDialog::RulerDialog ()
	: SorrelDialog (_ ("Rulers"))
{
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_ACCEPT);
	// This list sets the order on screen, from top to bottom; the order of the connecting loop
	// below has no visible effect.
	for (char const* n :
	     { "minsec-ruler", "timecode-ruler", "samples-ruler", "bbt-ruler", "meter-ruler", "tempo-ruler",
	       "range-ruler", "loop-punch-ruler", "cd-marker-ruler", "marker-ruler", "video-ruler" }) {
		get_vbox ()->pack_start (button (n), true, true);
	}
	get_vbox ()->show_all ();
	for (char const* n :
	     { "samples-ruler", "timecode-ruler", "minsec-ruler", "bbt-ruler", "tempo-ruler", "meter-ruler",
	       "loop-punch-ruler", "range-ruler", "marker-ruler", "cd-marker-ruler", "video-ruler" }) {
		connect_action (button (n), n);
	}
}

Gtk::CheckButton&
RulerDialog::button (std::string const& n)
{
	Entry const entries[] = {
		{ "samples-ruler", &RulerDialog::samples_button },
		{ "timecode-ruler", &RulerDialog::timecode_button },
		{ "minsec-ruler", &RulerDialog::minsec_button },
		{ "bbt-ruler", &RulerDialog::bbt_button },
		{ "tempo-ruler", &RulerDialog::tempo_button },
		{ "meter-ruler", &RulerDialog::meter_button },
		{ "loop-punch-ruler", &RulerDialog::loop_punch_button },
		{ "range-ruler", &RulerDialog::range_button },
		{ "marker-ruler", &RulerDialog::marker_button },
		{ "cd-marker-ruler", &RulerDialog::cd_marker_button },
		{ "video-ruler", &RulerDialog::video_button },
	};
	for (Entry const& e : entries) {
		if (n == e.name) {
			return this->*e.button;
		}
	}
	// An unlisted name also ends here and gets the video button, so callers must pass one of the
	// names in the table.
	return video_button;
}

void
RulerDialog::connect_action (Gtk::CheckButton& b, std::string const& name)
{
	// For "bbt-ruler" the action is "toggle-bbt-ruler". If there is no such action, or it is not a
	// toggle, the cast gives an empty pointer and the button stays unconnected.
	Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Rulers", "toggle-" + name, false);
	if (Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (a)) {
		a->connect_proxy (b);
	}
}
