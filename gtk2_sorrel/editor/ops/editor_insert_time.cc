/*
 * Inserts or removes a stretch of time on the selected tracks. Each do_ function refuses an empty
 * selection or Lock edit mode, runs a modal dialog and passes its answers to insert_time or
 * remove_time in this file. Those two turn the selection into a list of playlists and a list of
 * routes, pack the flags into a TimeShiftOptions and call the SORREL function of the same name,
 * which does the shifting. Both test for a session and for Lock mode themselves, so a call that
 * doesn't come through the dialog is held to the same conditions.
 */
#include <set>

#include "kiln/error.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_playlists.h"
#include "sorrel/time_shift.h"
#include "sorrel/track.h"

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "editing_dialogs/insert_remove_time_dialog.h"
#include "editor/editor_context.h"
#include "editor/ops/insert_time.h"
#include "lanes/editor_commands.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"

using namespace SORREL;

namespace {

void
tell (std::string const& text)
{
	SorrelMessageDialog msg (text, true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_OK, true);
	msg.run ();
}

/* every playlist made for the track, and the one it uses */
PlaylistVector
playlists_for_track (Session& s, boost::shared_ptr<Track> t)
{
	PlaylistVector r;
	std::set<boost::shared_ptr<Playlist>> seen;
	auto take = [&] (boost::shared_ptr<Playlist> const& pl) {
		// A null playlist is dropped, and insert ().second is true just the first time a playlist
		// is met. The track's current playlist is taken first, so it leads the result and isn't
		// repeated when get_used () lists it too.
		if (pl && seen.insert (pl).second) {
			r.push_back (pl);
		}
	};
	take (t->playlist ());
	for (auto const& list : { s.playlists ().get_used (), s.playlists ().get_unused () }) {
		for (boost::shared_ptr<Playlist> const& pl : list) {
			// Matching on the original track also finds playlists the track isn't using now. A
			// current playlist that was made for another track fails this test, which is why it is
			// taken separately above.
			if (pl->orig_track_id () == t->id ()) {
				take (pl);
			}
		}
	}
	return r;
}

} // namespace

void
do_insert_time (EditorContext& ed)
{
	if (ed.get_selection ().tracks.empty ()) {
		tell (_ ("You must first select some tracks to Insert Time."));
		return;
	}
	if (Config->get_edit_mode () == Lock) {
		tell (_ ("You cannot insert time in Lock Edit mode."));
		return;
	}
	InsertRemoveTimeDialog d (ed.public_editor (), false);
	// The dialog's distance is read only after OK, and a distance of zero ends the command before
	// anything is shifted.
	if (d.run () != Gtk::RESPONSE_OK || d.distance () == 0) {
		return;
	}
	insert_time (ed, d.position (), d.distance (), d.intersected_region_action (), d.all_playlists (),
		     d.move_glued (), d.move_markers (), d.move_glued_markers (), d.move_locked_markers (),
		     d.move_tempos ());
}

void
do_remove_time (EditorContext& ed)
{
	if (ed.get_selection ().tracks.empty ()) {
		tell (_ ("You must first select some tracks to Remove Time."));
		return;
	}
	if (Config->get_edit_mode () == Lock) {
		tell (_ ("You cannot remove time in Lock Edit mode."));
		return;
	}
	InsertRemoveTimeDialog d (ed.public_editor (), true);
	if (d.run () != Gtk::RESPONSE_OK || d.distance () == 0) {
		return;
	}
	remove_time (ed, d.position (), d.distance (), Editing::InsertTimeSplit, d.move_glued (), d.move_markers (),
		     d.move_glued_markers (), d.move_locked_markers (), d.move_tempos ());
}

void
insert_time (EditorContext& ed, samplepos_t pos, samplecnt_t distance, Editing::InsertTimeOption opt,
	     bool all_playlists, bool move_glued, bool move_markers, bool move_glued_markers, bool move_locked_markers,
	     bool move_tempos)
{
	if (!ed.session () || Config->get_edit_mode () == Lock) {
		return;
	}
	PlaylistVector playlists;
	RouteList routes;
	std::set<boost::shared_ptr<Playlist>> seen;
	for (TimeAxisView* tv : ed.get_selection ().tracks.filter_to_unique_playlists ()) {
		// Routes are gathered whether or not the lane yields a playlist, so a lane without one
		// still has its route passed on.
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			routes.push_back (rtv->route ());
		}
		PlaylistVector lane;
		if (all_playlists) {
			RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
			if (rtv && rtv->track ()) {
				lane = playlists_for_track (*ed.session (), rtv->track ());
			}
		} else if (boost::shared_ptr<Playlist> pl = tv->playlist ()) {
			lane.push_back (pl);
		}
		for (boost::shared_ptr<Playlist> const& pl : lane) {
			// With all_playlists two lanes can offer the same playlist: if track A now uses one
			// made for track B, it comes up under A as current and under B by origin. Without this
			// check it would be listed twice and could be shifted twice.
			if (seen.insert (pl).second) {
				playlists.push_back (pl);
			}
		}
	}
	TimeShiftOptions o;
	// At most one of these two is set; any other option leaves both false.
	o.split_intersected = opt == Editing::InsertTimeSplit;
	o.move_intersected = opt == Editing::InsertTimeMove;
	o.move_glued = move_glued;
	o.move_markers = move_markers;
	o.move_glued_markers = move_glued_markers;
	o.move_locked_markers = move_locked_markers;
	o.move_tempos = move_tempos;
	o.sub_num = ed.get_grid_music_divisions (0);
	SORREL::insert_time (*ed.session (), playlists, pos, distance, o, routes);
}

void
remove_time (EditorContext& ed, samplepos_t pos, samplecnt_t distance, Editing::InsertTimeOption, bool move_glued,
	     bool move_markers, bool move_glued_markers, bool move_locked_markers, bool move_tempos)
{
	if (!ed.session ()) {
		return;
	}
	// Unlike insert_time, which returns silently in Lock mode, this reports the refusal as an
	// error.
	if (Config->get_edit_mode () == Lock) {
		Kiln::error << _ ("Cannot insert or delete time when in Lock edit.") << endmsg;
		return;
	}
	PlaylistVector playlists;
	RouteList routes;
	for (TimeAxisView* tv : ed.get_selection ().tracks.filter_to_unique_playlists ()) {
		if (RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv)) {
			routes.push_back (rtv->route ());
		}
		if (boost::shared_ptr<Playlist> pl = tv->playlist ()) {
			playlists.push_back (pl);
		}
	}
	TimeShiftOptions o;
	o.move_glued = move_glued;
	o.move_markers = move_markers;
	o.move_glued_markers = move_glued_markers;
	o.move_locked_markers = move_locked_markers;
	o.move_tempos = move_tempos;
	o.sub_num = ed.get_grid_music_divisions (0);
	SORREL::remove_time (*ed.session (), playlists, pos, distance, o, routes);
}
