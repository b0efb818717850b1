/*
 * show_for () rebuilds the whole tree for one route: it sorts the session's playlists into
 * playlists_by_track by the track they were made for, turns each list into a group of rows, and
 * selects the current playlist. Only then is selection_changed () connected, so from there on a
 * selection comes from the user and switches the track. The map and the tree hold shared pointers
 * to playlists, and an unmap drops both.
 */
#include "editing_dialogs/playlist_selector.h"

#include <gtkmm/button.h>

#include "kiln/compose.h"
#include "sorrel/audio_track.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_routes.h"
#include "sorrel/track.h"

#include "config/i18n.h"
#include "lanes/route_ui.h"

PlaylistSelector::PlaylistSelector ()
	: SorrelDialog (_ ("Playlists"))
	, shown_route_ui (0)
{
	playlist_model = Gtk::TreeStore::create (playlist_columns);
	playlist_tree.set_model (playlist_model);

	set_name ("PlaylistSelectorWindow");
	set_modal (true);
	add_events (Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK);
	set_size_request (300, 200);

	playlist_tree.append_column (_ ("Playlists grouped by track"), playlist_columns.text);
	playlist_scroller.add (playlist_tree);
	playlist_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_AUTOMATIC);
	get_vbox ()->set_border_width (6);
	get_vbox ()->set_spacing (12);
	get_vbox ()->pack_start (playlist_scroller, true, true);

	Gtk::Button* close = add_button (_ ("Close"), Gtk::RESPONSE_CANCEL);
	close->signal_clicked ().connect (sigc::mem_fun (*this, &PlaylistSelector::close_button_click));
}

PlaylistSelector::~PlaylistSelector ()
{
	clear_map ();
}

// The map owns its lists through plain pointers, so they are deleted before the entries go. The
// playlists are shared and only lose one reference.
void
PlaylistSelector::clear_map ()
{
	for (auto& e : playlists_by_track) {
		delete e.second;
	}
	playlists_by_track.clear ();
}

bool
PlaylistSelector::on_unmap_event (GdkEventAny* ev)
{
	/* the notice of an earlier hide may come after the next showing */
	if (get_mapped ()) {
		return SorrelDialog::on_unmap_event (ev);
	}
	clear_map ();
	if (playlist_model) {
		playlist_model->clear ();
	}
	return SorrelDialog::on_unmap_event (ev);
}

void
PlaylistSelector::show_for (RouteUI* ruix)
{
	// The route is dereferenced at once, so it must not be null.
	shown_route_ui = ruix;
	set_title (string_compose (_ ("Playlist for %1"), ruix->route ()->name ()));

	clear_map ();
	// Cut before the tree is cleared and refilled, or the changes of selection would reach
	// selection_changed () and switch the playlist.
	selection_connection.disconnect ();
	playlist_model->clear ();

	SORREL::Session* s = ruix->session ();
	s->playlists ().foreach (this, &PlaylistSelector::add_playlist_to_map);

	boost::shared_ptr<SORREL::Track> served = ruix->track ();
	boost::shared_ptr<SORREL::Playlist> current =
		served ? served->playlist () : boost::shared_ptr<SORREL::Playlist> ();

	// Appended first; the served track's group is prepended later and so ends up above it.
	Gtk::TreeModel::Row others = *(playlist_model->append ());
	others[playlist_columns.text] = _ ("Other tracks");

	for (auto const& e : playlists_by_track) {
		// Null when the id leads to no route or to one that is not a track; such a group is named
		// "unassigned" below.
		boost::shared_ptr<SORREL::Track> tr =
			boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_id (e.first));
		/* the engine's playlists do not tell their data; a MIDI track's are no choice for audio */
		if (boost::dynamic_pointer_cast<SORREL::MidiTrack> (tr)) {
			continue;
		}
		std::string name = tr ? tr->name () : std::string ();
		if (name.empty ()) {
			name = _ ("unassigned");
		}
		Gtk::TreeModel::Row group;
		// The test of tr matters when the served route is no track: served is then null and would
		// equal every missing track.
		if (tr && tr == served) {
			group = *(playlist_model->prepend ());
		} else {
			group = *(playlist_model->append (others.children ()));
		}
		group[playlist_columns.text] = name;

		Gtk::TreeModel::iterator chosen;
		for (auto const& pl : *e.second) {
			Gtk::TreeModel::iterator i = playlist_model->append (group.children ());
			(*i)[playlist_columns.text] = pl->name ();
			(*i)[playlist_columns.playlist] = pl;
			if (pl == current) {
				chosen = i;
			}
		}
		if (chosen) {
			playlist_tree.get_selection ()->select (chosen);
		}
	}

	// This group is made even when there are no unassigned playlists.
	Gtk::TreeModel::Row imported = *(playlist_model->append (others.children ()));
	imported[playlist_columns.text] = _ ("Imported");
	for (auto const& pl : s->playlists ().unassigned ()) {
		Gtk::TreeModel::iterator i = playlist_model->append (imported.children ());
		(*i)[playlist_columns.text] = pl->name ();
		(*i)[playlist_columns.playlist] = pl;
		if (pl == current) {
			playlist_tree.get_selection ()->select (i);
		}
	}

	show_all ();
	/* last, so that the selections made while filling switch nothing */
	selection_connection = playlist_tree.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &PlaylistSelector::selection_changed));
}

void
PlaylistSelector::add_playlist_to_map (boost::shared_ptr<SORREL::Playlist> pl)
{
	// Frozen playlists are left out of the list.
	if (pl->frozen ()) {
		return;
	}
	// A reference to the map's own slot: operator[] inserts a null pointer for a new track, and
	// the assignment below stores the new list in the map.
	std::list<boost::shared_ptr<SORREL::Playlist>>*& l = playlists_by_track[pl->orig_track_id ()];
	if (!l) {
		l = new std::list<boost::shared_ptr<SORREL::Playlist>>;
	}
	l->push_back (pl);
}

void
PlaylistSelector::selection_changed ()
{
	Gtk::TreeModel::iterator i = playlist_tree.get_selection ()->get_selected ();
	if (!i || !shown_route_ui) {
		return;
	}
	boost::shared_ptr<SORREL::Playlist> pl = (*i)[playlist_columns.playlist];
	// Group rows such as "Other tracks" carry no playlist, so selecting one does nothing.
	if (!pl) {
		return;
	}
	// Only an audio track is switched; for any other route the choice has no effect and the window
	// stays open.
	boost::shared_ptr<SORREL::AudioTrack> at = shown_route_ui->audio_track ();
	if (!at) {
		return;
	}
	at->use_playlist (pl);
	hide ();
}

void
PlaylistSelector::close_button_click ()
{
	// With no route, a selection change that still arrives is ignored.
	shown_route_ui = 0;
	hide ();
}
