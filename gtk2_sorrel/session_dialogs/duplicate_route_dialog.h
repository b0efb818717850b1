/* DuplicateRouteDialog: "Duplicate Tracks & Busses": makes a chosen
 * number of copies of every selected track and bus, asking for tracks
 * what the copies do with the playlist, and where the copies go. It asks
 * the engine for the copies itself, in its response handler.
 *
 * The routes it copies are the editor's selected track and bus lanes; while
 * none is selected, the session's selected stripables, else every track.
 *
 * GUI thread only; one instance, made on first use and kept. */
#pragma once

#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/spinbutton.h>

#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "config/sorrel_dialog.h"
#include "session_dialogs/add_route_dialog.h"

class DuplicateRouteDialog : public SorrelDialog
{
public:
	DuplicateRouteDialog ();

	/* 0 when the dialog is ready to show for the session's selection;
	 * -1 without a session or with nothing to duplicate */
	int restart (SORREL::Session*);

	uint32_t count () const;
	SORREL::SessionRoutes::PlaylistDisposition playlist_disposition () const;
	RouteDialogs::InsertAt insert_at ();

	/* the routes the next OK copies, in the engine's order */
	SORREL::StripableList stripables_to_duplicate () const;

	/* for tests */
	Gtk::SpinButton& count_field () { return count_spinner; }
	Gtk::RadioButton& copy_button () { return copy_playlists_button; }
	Gtk::RadioButton& new_button () { return new_playlists_button; }
	Gtk::RadioButton& share_button () { return share_playlists_button; }
	Gtk::ComboBoxText& position_selector () { return insert_at_combo; }
	bool offers_playlists () const { return playlist_button_box.get_parent () != nullptr; }

protected:
	void on_response (int);

private:
	Gtk::Adjustment count_adjustment;
	Gtk::SpinButton count_spinner;
	Gtk::VBox playlist_button_box;
	Gtk::RadioButtonGroup playlist_option_group;
	Gtk::RadioButton copy_playlists_button;
	Gtk::RadioButton new_playlists_button;
	Gtk::RadioButton share_playlists_button;
	Gtk::ComboBoxText insert_at_combo;
};
