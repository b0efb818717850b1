/*
 * Empties, renews or copies track playlists under undo, and asks the user about a playlist that is
 * out of use. The commands that take a lane open one reversible command, pass a small action to
 * mapover_tracks and commit, so the whole mapping is undone in one step. clear_playlist works on a
 * single playlist and opens no command of its own. The deletion dialog only reports the answer as
 * a number; acting on it is up to the caller.
 */
#include <gtkmm/label.h>

#include "kiln/compose.h"
#include "sorrel/playlist.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_routes.h"
#include "sorrel/track.h"

#include "config/i18n.h"
#include "config/sorrel_dialog.h"
#include "editor/editor_context.h"
#include "editor/ops/playlists.h"
#include "lanes/playlist_undo.h"
#include "lanes/route_time_axis.h"

using namespace SORREL;

void
clear_playlist (EditorContext& ed, boost::shared_ptr<Playlist> pl)
{
	if (!ed.session () || !pl) {
		return;
	}
	/* a tape track's playlist holds its tape, whoever asks (a script) */
	for (boost::shared_ptr<Route> const& r : *ed.session ()->routes ().get_routes ()) {
		// The cast gives null for a route that is not a track, so such routes never block the
		// clearing.
		boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (r);
		if (t && t->destructive () && t->playlist () == pl) {
			return;
		}
	}
	PlaylistUndoRecorder undo;
	// The recorder must see the playlist before it is emptied; add_command follows the change, so
	// the two calls bracket it.
	undo.record (pl);
	pl->clear ();
	undo.add_command (*ed.session (), pl);
}

namespace {

std::vector<boost::shared_ptr<Playlist>>
all_playlists (Session& s)
{
	std::vector<boost::shared_ptr<Playlist>> all = s.playlists ().get_used ();
	std::vector<boost::shared_ptr<Playlist>> const unused = s.playlists ().get_unused ();
	// This adds to a local copy, with the used playlists first; the session's own lists are not
	// touched.
	all.insert (all.end (), unused.begin (), unused.end ());
	return all;
}

} // namespace

void
new_playlists (EditorContext& ed, TimeAxisView* tv)
{
	ed.begin_reversible_command (_ ("new playlists"));
	// Collected once, before any lane is changed: each lane gets the same list, without the
	// playlists made for lanes before it.
	std::vector<boost::shared_ptr<Playlist>> const all =
		ed.session () ? all_playlists (*ed.session ()) : std::vector<boost::shared_ptr<Playlist>> ();
	// The first argument is true for n of 0 and 1 and false from 2 on. The last one is false here
	// and true in copy_playlists, which is otherwise the same apart from the command's name.
	ed.mapover_tracks ([&all] (RouteTimeAxisView& r, uint32_t n) { r.use_new_playlist (n < 2, all, false); }, tv,
			   &RouteGroup::is_select);
	ed.commit_reversible_command ();
}

void
copy_playlists (EditorContext& ed, TimeAxisView* tv)
{
	ed.begin_reversible_command (_ ("copy playlists"));
	std::vector<boost::shared_ptr<Playlist>> const all =
		ed.session () ? all_playlists (*ed.session ()) : std::vector<boost::shared_ptr<Playlist>> ();
	ed.mapover_tracks ([&all] (RouteTimeAxisView& r, uint32_t n) { r.use_new_playlist (n < 2, all, true); }, tv,
			   &RouteGroup::is_select);
	ed.commit_reversible_command ();
}

void
clear_playlists (EditorContext& ed, TimeAxisView* tv)
{
	ed.begin_reversible_command (_ ("clear playlists"));
	ed.mapover_tracks ([] (RouteTimeAxisView& r, uint32_t) { r.clear_playlist (); }, tv, &RouteGroup::is_select);
	ed.commit_reversible_command ();
}

// Returns 2 to delete all unused playlists, 1 to delete this one, 0 to keep it, -2 to keep all
// that remain and -1 to cancel.
int
playlist_deletion_dialog (boost::shared_ptr<Playlist> pl)
{
	SorrelDialog dialog (_ ("Playlist Deletion"), false, false);
	dialog.set_position (Gtk::WIN_POS_CENTER);
	Gtk::Label label (string_compose (_ ("Playlist %1 is currently unused.\n"
					     "If it is kept, its audio files will not be cleaned.\n"
					     "If it is deleted, audio files used by it alone will be cleaned."),
					  pl->name ()));
	dialog.get_vbox ()->pack_start (label, false, false, 10);
	label.show ();

	dialog.add_button (_ ("Delete All Unused"), Gtk::RESPONSE_YES);
	dialog.add_button (_ ("Delete Playlist"), Gtk::RESPONSE_ACCEPT);
	Gtk::Button* keep = dialog.add_button (_ ("Keep Playlist"), Gtk::RESPONSE_REJECT);
	dialog.add_button (_ ("Keep Remaining"), Gtk::RESPONSE_NO);
	dialog.add_button (_ ("Cancel"), Gtk::RESPONSE_CANCEL);
	// With the focus here, a key press that activates the focused button keeps the playlist.
	keep->grab_focus ();

	switch (dialog.run ()) {
	case Gtk::RESPONSE_YES:
		return 2;
	case Gtk::RESPONSE_ACCEPT:
		return 1;
	case Gtk::RESPONSE_REJECT:
		return 0;
	case Gtk::RESPONSE_NO:
		return -2;
	// Closing the window gives a response of its own, which lands here and counts as Cancel.
	default:
		return -1;
	}
}
