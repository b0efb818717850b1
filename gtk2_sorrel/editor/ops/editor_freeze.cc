/*
 * Renders tracks to new material and reworks regions on their playlists. A freeze runs on a thread
 * of its own while the calling thread keeps the windows alive; the two meet in one
 * InterThreadInfo, reached through the editor's dialogs. The other commands do their work on the
 * calling thread. Those that change a playlist record its state first and add the difference to
 * one reversible command, so that a single undo takes back the work on all lanes.
 */
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <list>
#include <stdexcept>
#include <vector>

#include <gtkmm/main.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/thread.h"
#include "kiln/xml++.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/compound.h"
#include "sorrel/import_status.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_event.h"
#include "sorrel/session_media.h"
#include "sorrel/track.h"

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "editing_dialogs/interthread_progress_window.h"
#include "editor/editor_context.h"
#include "editor/editor_dialogs.h"
#include "editor/ops/freeze.h"
#include "editor/pointer_dispatch.h"
#include "lanes/cursor_context.h"
#include "lanes/playlist_undo.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/time_selection.h"
#include "lanes/track_view_list.h"
#include "midi/midi_region_view.h"
#include "transport/transport_requests.h"

using namespace SORREL;

namespace {

// Body of the freeze thread; arg is the EditorContext. It relies on freeze_route having set the
// current info and on the clicked lane being a track.
void*
freeze_thread (void* arg)
{
	EditorContext& ed = *static_cast<EditorContext*> (arg);
	/* the freeze may send requests to the session */
	SessionEvent::create_per_thread_pool ("freeze events", 64);
	InterThreadInfo* info = ed.dialogs ().current_interthread_info ();
	ed.pointer ().clicked_routeview ()->track ()->freeze (*info);
	// Set last, when the freeze has returned, because the loop in freeze_route ends on it.
	info->done = true;
	return nullptr;
}

} // namespace

// Freezes the clicked audio track and returns when the thread has ended. The questions to the user
// come before the thread starts, so a refusal leaves the track as it was.
void
freeze_route (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	/* the freeze renders from the start: the transport must be still */
	TransportRequests::set_speed (ed.session (), 0.0);
	// A quarter of a second, in microseconds, between the request to stop and the work that counts
	// on it.
	usleep (250000);
	if (!ed.pointer ().clicked_routeview () || !ed.pointer ().clicked_routeview ()->is_audio_track ()) {
		return;
	}
	boost::shared_ptr<Track> track = ed.pointer ().clicked_routeview ()->track ();
	if (!track->can_be_frozen ()) {
		SorrelMessageDialog d (
			_ ("This track/bus cannot be frozen because the signal adds or loses channels "
			   "before reaching the outputs.\nThis is typically caused by plugins that generate "
			   "stereo output from mono input or vice versa."));
		d.set_title (_ ("Cannot freeze"));
		d.run ();
		return;
	}
	if (track->has_external_redirects ()) {
		SorrelMessageDialog d (
			string_compose (_ ("<b>%1</b>\n\nThis track has at least one send/insert/return as part of "
					   "its signal flow.\n\nFreezing will only process the signal as far as the "
					   "first send/insert/return."),
					Glib::Markup::escape_text (track->name ())),
			true, Gtk::MESSAGE_INFO, Gtk::BUTTONS_NONE, true);
		d.add_button (_ ("Freeze anyway"), Gtk::RESPONSE_OK);
		d.add_button (_ ("Don't freeze"), Gtk::RESPONSE_CANCEL);
		d.set_title (_ ("Freeze Limits"));
		// Closing the window is not OK either, so the freeze goes ahead only on the explicit
		// button.
		if (d.run () != Gtk::RESPONSE_OK) {
			return;
		}
	}

	InterThreadInfo info;
	// Must come before the thread is created, which fetches the info through this pointer. The
	// info itself lives on this stack frame.
	ed.dialogs ().set_current_interthread_info (&info);
	InterthreadProgressWindow progress (&info, _ ("Freeze"), _ ("Cancel Freeze"));
	pthread_t thread;
	if (pthread_create_and_store ("freezer", &thread, freeze_thread, &ed) != 0) {
		// Without this the dialogs would keep a pointer to a local that is gone after the return.
		ed.dialogs ().set_current_interthread_info (nullptr);
		progress.hide ();
		Kiln::error << _ ("Cannot start the freeze") << endmsg;
		return;
	}
	CursorContext::Handle const busy = ed.busy_cursor ();
	progress.show ();
	// Serves window events while the thread works, so the progress is drawn and the cancel button
	// can be pressed. A cancel ends the loop while the thread may still be busy.
	while (!info.done.load () && !info.cancel.load ()) {
		gtk_main_iteration ();
	}
	// The thread uses info until it ends, so the join must come before the pointer is cleared and
	// the function returns.
	pthread_join (thread, nullptr);
	ed.dialogs ().set_current_interthread_info (nullptr);
}

void
unfreeze_route (EditorContext& ed)
{
	if (ed.pointer ().clicked_routeview () && ed.pointer ().clicked_routeview ()->is_track ()) {
		ed.pointer ().clicked_routeview ()->track ()->unfreeze ();
	}
}

// Bounces one time range on each selected track and, with replace, puts the result where the range
// was. Lanes without a playlist or a track are passed over.
void
bounce_range_selection (EditorContext& ed, bool replace, bool enable_processing)
{
	if (!ed.session () || ed.get_selection ().time.empty ()) {
		return;
	}
	TrackSelection const views = ed.get_selection ().tracks;
	if (enable_processing) {
		for (TimeAxisView* tv : views) {
			RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
			// All tracks are checked before the first is bounced, so a refusal changes none of
			// them. The check matters only with replace, where the result has to go back onto its
			// own track.
			if (rtv && rtv->track () && replace && !rtv->track ()->can_be_frozen ()) {
				SorrelMessageDialog d (_ (
					"You can't perform this operation because the processing of the signal will "
					"cause one or more of the tracks to end up with a region with more channels "
					"than this track has inputs.\n\nYou can do this without processing, which is "
					"a different operation."));
				d.set_title (_ ("Cannot bounce"));
				d.run ();
				return;
			}
		}
	}
	AudioRange const* clicked = nullptr;
	for (AudioRange const& r : ed.get_selection ().time) {
		// The first range serves until the clicked one turns up. With ids 3, 5 and 7 and a click
		// on 5, the choice goes from 3 to 5 and stays; if no id matches, it remains 3.
		if (r.id == ed.pointer ().clicked_selection () || !clicked) {
			clicked = &r;
		}
	}
	samplepos_t const start = clicked->start;
	samplepos_t const end = clicked->end;

	bool opened = false;
	for (TimeAxisView* tv : views) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (tv);
		boost::shared_ptr<Playlist> pl = rtv ? rtv->playlist () : boost::shared_ptr<Playlist> ();
		if (!pl || !rtv->track ()) {
			continue;
		}
		InterThreadInfo info;
		PlaylistUndoRecorder undo;
		undo.record (pl);
		// The selection includes its last sample while this call takes the one after it: a range
		// from 1000 to 1999 is passed as 1000 and 2000.
		boost::shared_ptr<Region> made = rtv->track ()->bounce_range (start, end + 1, info, enable_processing);
		if (!made) {
			continue;
		}
		if (replace) {
			/* the playlist's ranges include their end */
			std::list<AudioRange> ranges;
			ranges.push_back (AudioRange (start, end, 0));
			// The cut has to come before the new region is added, or it would cut that region out
			// as well.
			pl->cut (ranges);
			pl->add_region (made, start);
		}
		// Opened at the first success, so if no track could be bounced there is no empty step in
		// the undo history.
		if (!opened) {
			ed.begin_reversible_command (_ ("bounce range"));
			opened = true;
		}
		undo.add_commands (*ed.session ());
	}
	if (opened) {
		ed.commit_reversible_command ();
	}
}

// Bounces each selected region over its own span. The playlists are not edited here, so no
// reversible command is opened.
void
bounce_region_selection (EditorContext& ed, bool with_processing)
{
	if (!ed.session ()) {
		return;
	}
	RegionSelection const regions = ed.get_selection ().regions;
	for (RegionView* rv : regions) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
		boost::shared_ptr<Track> track = rtv ? rtv->track () : boost::shared_ptr<Track> ();
		if (!track) {
			continue;
		}
		boost::shared_ptr<Region> r = rv->region ();
		InterThreadInfo info;
		// The end is already the sample after the last: a region at 500 with 100 samples is
		// bounced from 500 to 600.
		track->bounce_range (r->position (), r->position () + r->length (), info, with_processing);
	}
}

void
fork_region (EditorContext& ed)
{
	if (!ed.session ()) {
		return;
	}
	RegionSelection const regions = ed.get_regions_from_selection_and_entered ();
	if (regions.empty ()) {
		return;
	}
	CursorContext::Handle const busy = ed.busy_cursor ();
	// Sends the busy cursor to the display now; the work below does not return to the main loop,
	// which would otherwise do it.
	gdk_flush ();

	/* a replaced region takes its view with it: what is needed is taken first */
	std::vector<std::pair<boost::shared_ptr<MidiRegion>, boost::shared_ptr<Track>>> todo;
	for (RegionView* rv : regions) {
		MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (rv);
		if (!mrv || !mrv->midi_region ()) {
			continue;
		}
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
		// A region without a track is kept in the list, so that it ends in the error message below
		// and is not dropped in silence.
		todo.push_back (
			std::make_pair (mrv->midi_region (), rtv ? rtv->track () : boost::shared_ptr<Track> ()));
	}

	bool opened = false;
	for (auto const& t : todo) {
		boost::shared_ptr<MidiRegion> const& mr = t.first;
		boost::shared_ptr<Playlist> pl = mr->playlist ();
		boost::shared_ptr<MidiSource> src;
		// The try covers one region at a time: a failure is logged and the remaining regions are
		// still forked.
		try {
			src = t.second && pl ? ed.session ()->media ().create_midi_source_by_stealing_name (t.second)
					     : boost::shared_ptr<MidiSource> ();
			boost::shared_ptr<MidiRegion> copy = src ? mr->clone (src) : boost::shared_ptr<MidiRegion> ();
			if (!copy) {
				// Leads a missing track, playlist, source or copy into the same handler as a call
				// that throws.
				throw std::runtime_error ("no copy");
			}
			if (!opened) {
				ed.begin_reversible_command (_ ("Fork Region(s)"));
				opened = true;
			}
			PlaylistUndoRecorder undo;
			undo.record (pl);
			pl->replace_region (mr, copy, mr->position ());
			undo.add_commands (*ed.session ());
		} catch (...) {
			// The source was made for this copy alone, so it is taken out of the session again.
			if (src) {
				ed.session ()->media ().remove_source (src);
			}
			Kiln::error << string_compose (_ ("Could not unlink %1"), mr->name ()) << endmsg;
		}
	}
	if (opened) {
		ed.commit_reversible_command ();
	}
}

namespace {

// Shared body of the two commands below. Regions are grouped by lane first, because regions are
// combined within one playlist: two selected on one lane and two on another give two combined
// regions.
void
combine_or_uncombine (EditorContext& ed, bool combine)
{
	if (!ed.session () || ed.get_selection ().regions.empty ()) {
		return;
	}
	/* each lane once, with the regions selected on it */
	std::vector<std::pair<RouteTimeAxisView*, RegionList>> lanes;
	for (RegionView* rv : ed.get_selection ().regions) {
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&rv->get_time_axis_view ());
		if (!rtv) {
			continue;
		}
		auto at = std::find_if (lanes.begin (), lanes.end (), [rtv] (auto const& l) { return l.first == rtv; });
		if (at == lanes.end ()) {
			lanes.emplace_back (rtv, RegionList ());
			// Adding to the vector may move its elements, so the iterator is taken afresh.
			at = lanes.end () - 1;
		}
		at->second.push_back (rv->region ());
	}
	ed.begin_reversible_command (combine ? _ ("combine regions") : _ ("uncombine regions"));
	std::vector<boost::shared_ptr<Region>> made;
	for (auto const& l : lanes) {
		boost::shared_ptr<Playlist> pl = l.first->playlist ();
		if (!pl) {
			continue;
		}
		PlaylistUndoRecorder undo;
		undo.record (pl);
		if (combine) {
			if (boost::shared_ptr<Region> c = SORREL::combine_regions (*pl, l.second)) {
				made.push_back (c);
			}
		} else {
			for (auto const& r : l.second) {
				SORREL::uncombine_region (*pl, r);
			}
		}
		undo.add_commands (*ed.session ());
	}
	if (combine) {
		// The selection moves to the new regions. Lanes hold the regions themselves and not their
		// views, so clearing it does no harm to the list.
		ed.get_selection ().clear_regions ();
		for (auto const& l : lanes) {
			for (auto const& r : made) {
				// Every lane is asked for every new region; a lane that does not show it, or has
				// no view, adds nothing.
				if (RegionView* rv = l.first->view () ? l.first->view ()->find_view (r) : nullptr) {
					ed.get_selection ().add (rv);
				}
			}
		}
	}
	ed.commit_reversible_command ();
}

} // namespace

void
combine_regions (EditorContext& ed)
{
	combine_or_uncombine (ed, true);
}

void
uncombine_regions (EditorContext& ed)
{
	combine_or_uncombine (ed, false);
}
