/*
 * Collects a copy count, a playlist choice and a position, then asks the session for the copies
 * once OK is pressed. restart has to succeed before the dialog is shown: it stores the session
 * that the response handler needs and fits the playlist buttons to the selection. The selected
 * lanes are read once there and again on OK, so a selection changed in between is the one that
 * gets copied.
 */
#include "session_dialogs/duplicate_route_dialog.h"

#include <iostream>

#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include <kiln/xml++.h>

#include "sorrel/route.h"
#include "sorrel/session_routes.h"
#include "sorrel/track.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "lanes/public_editor.h"
#include "lanes/route_ui.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"

DuplicateRouteDialog::DuplicateRouteDialog ()
	: SorrelDialog (_ ("Duplicate Tracks & Busses"), false, false)
	, count_adjustment (1.0, 1.0, 999, 1.0, 10.0, 0)
	, count_spinner (count_adjustment, 0, 0)
	, copy_playlists_button (playlist_option_group, _ ("Copy playlist"))
	, new_playlists_button (playlist_option_group, _ ("New playlist"))
	, share_playlists_button (playlist_option_group, _ ("Share playlist"))
{
	playlist_button_box.pack_start (copy_playlists_button, false, false);
	playlist_button_box.pack_start (new_playlists_button, false, false);
	playlist_button_box.pack_start (share_playlists_button, false, false);
	// Shown here because the box is not yet in the dialog when the constructor ends; restart packs
	// it when there are tracks.
	playlist_button_box.show_all ();
	copy_playlists_button.set_active (true);

	insert_at_combo.append_text (_ ("First"));
	insert_at_combo.append_text (_ ("Before Selection"));
	insert_at_combo.append_text (_ ("After Selection"));
	insert_at_combo.append_text (_ ("Last"));
	insert_at_combo.set_active (3);

	Gtk::Label* l = Gtk::manage (new Gtk::Label (_ ("Duplicate each track/bus this number of times:")));
	Gtk::HBox* hb = Gtk::manage (new Gtk::HBox);
	hb->pack_start (*l, false, false, 5);
	hb->pack_start (count_spinner, false, false, 5);
	get_vbox ()->pack_start (*hb, false, false, 10);

	hb = Gtk::manage (new Gtk::HBox);
	hb->pack_start (*Gtk::manage (new Gtk::Label (_ ("For each Track:"))), false, false);
	get_vbox ()->pack_start (*hb, false, false, 10);

	hb = Gtk::manage (new Gtk::HBox);
	hb->pack_start (*Gtk::manage (new Gtk::Label (_ ("Insert duplicates at: "))), false, false, 10);
	hb->pack_start (insert_at_combo, true, true);
	get_vbox ()->pack_end (*hb, false, false, 10);

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	// Shows the contents only; the dialog window itself stays hidden until its owner shows it.
	get_vbox ()->show_all ();
}

// Collects the routes behind the editor's selected lanes, passing over lanes that are not RouteUI.
// The sort makes the result independent of the order in which the lanes were selected. Without a
// session the list is empty.
SORREL::StripableList
DuplicateRouteDialog::stripables_to_duplicate () const
{
	SORREL::StripableList sl;
	if (!_session) {
		return sl;
	}
	if (PublicEditor* ed = PublicEditor::instance ()) {
		for (TimeAxisView* tv : ed->get_selection ().tracks) {
			if (RouteUI* rui = dynamic_cast<RouteUI*> (tv)) {
				sl.push_back (rui->route ());
			}
		}
	}
	sl.sort (SORREL::Stripable::Sorter (false));
	return sl;
}

// Counts tracks and busses to decide whether there is work and whether playlists matter.
// Stripables that are not routes are passed over, and the master and monitor count as neither.
// With two tracks and one bus the counts are 2 and 1, so the playlist buttons are offered; with
// the bus alone they are not.
int
DuplicateRouteDialog::restart (SORREL::Session* s)
{
	if (!s) {
		return -1;
	}
	set_session (s);
	int ntracks = 0, nbusses = 0;
	for (auto const& st : stripables_to_duplicate ()) {
		boost::shared_ptr<SORREL::Route> r = boost::dynamic_pointer_cast<SORREL::Route> (st);
		if (!r) {
			continue;
		}
		if (boost::dynamic_pointer_cast<SORREL::Track> (r)) {
			++ntracks;
		} else if (!r->is_master () && !r->is_monitor ()) {
			++nbusses;
		}
	}
	if (ntracks == 0 && nbusses == 0) {
		std::cerr << "You can't do this\n";
		return -1;
	}
	// The dialog is reused, so the box may still be packed from the last showing; it must leave
	// its parent before it can be packed again. As a member it survives the removal and keeps the
	// user's choice.
	if (playlist_button_box.get_parent ()) {
		get_vbox ()->remove (playlist_button_box);
	}
	if (ntracks > 0) {
		get_vbox ()->pack_end (playlist_button_box, false, false);
	}
	return 0;
}

uint32_t
DuplicateRouteDialog::count () const
{
	return (uint32_t) count_spinner.get_value ();
}

// One button of the group is active at a time, so when neither copy nor new is, share must be.
SORREL::SessionRoutes::PlaylistDisposition
DuplicateRouteDialog::playlist_disposition () const
{
	if (copy_playlists_button.get_active ()) {
		return SORREL::SessionRoutes::CopyPlaylist;
	}
	if (new_playlists_button.get_active ()) {
		return SORREL::SessionRoutes::NewPlaylist;
	}
	return SORREL::SessionRoutes::SharePlaylist;
}

// Maps by text, not by row number, because the rows are in another order than the enum: row 0 is
// "First", whose value is 2. The strings here must match those given to the constructor; no active
// row counts as Last.
RouteDialogs::InsertAt
DuplicateRouteDialog::insert_at ()
{
	const std::string t = insert_at_combo.get_active_text ();
	if (t == _ ("First")) {
		return RouteDialogs::First;
	}
	if (t == _ ("After Selection")) {
		return RouteDialogs::AfterSelection;
	}
	if (t == _ ("Before Selection")) {
		return RouteDialogs::BeforeSelection;
	}
	return RouteDialogs::Last;
}

void
DuplicateRouteDialog::on_response (int response)
{
	// Hidden first, so that the dialog is out of the way for every response and before an error
	// message runs.
	hide ();
	if (response != Gtk::RESPONSE_OK || !_session) {
		return;
	}
	const SORREL::SessionRoutes::PlaylistDisposition pd = playlist_disposition ();
	const uint32_t n = count ();
	for (auto const& st : stripables_to_duplicate ()) {
		boost::shared_ptr<SORREL::Route> r = boost::dynamic_pointer_cast<SORREL::Route> (st);
		if (!r || r->is_master () || r->is_monitor () || r->mix_bus_number () != 0) {
			continue;
		}
		// The node from get_state is owned here and is freed at the end of each pass.
		std::unique_ptr<XMLNode> state (&r->get_state ());
		// Worked out again for each route, since the copies just made can shift the places in the
		// order.
		const SORREL::PresentationInfo::order_t order = RouteDialogs::translate_order (insert_at ());
		if (_session->routes ().new_route_from_template (n, order, *state, std::string (), pd).empty ()) {
			SorrelMessageDialog msg (_ ("1 or more tracks/busses could not be duplicated"), true,
						 Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK, true);
			msg.set_position (Gtk::WIN_POS_MOUSE);
			msg.run ();
			// One failure ends the run; copies made for earlier routes stay in the session.
			break;
		}
	}
}
