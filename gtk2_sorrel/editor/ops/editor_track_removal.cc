/*
 * Removes the selected tracks, busses and VCAs from the session after asking the user.
 * remove_tracks only queues the work; an idle callback then runs it once, under a guard that holds
 * back session saves. The selection is sorted into routes and VCAs, the question is worded from
 * the counts, and only a clear yes leads to removal. Change signals and redisplay are suspended
 * while the strips go, so that the lanes are not rebuilt for each one.
 */
#include <algorithm>

#include <boost/make_shared.hpp>

#include <glibmm/main.h>
#include <sigc++/adaptors/track_obj.h>

#include "kiln/compose.h"
#include "sorrel/presentation_info.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

#include "config/i18n.h"
#include "config/sorrel_message_dialog.h"
#include "config/utils.h"
#include "editor/editor_context.h"
#include "editor/ops/track_removal.h"
#include "lanes/editor_commands.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/stripable_time_axis.h"
#include "lanes/vca_time_axis.h"
#include "mixer/mixer_strip.h"

namespace {

// Returns false on every path, whether or not anything was removed, so the result says nothing
// about success. It needs a session, a selection and a running engine before it asks anything.
bool
remove_selected_tracks (EditorContext& ed)
{
	if (!ed.session () || ed.get_selection ().tracks.empty ()) {
		return false;
	}
	if (!SORREL_UI_UTILS::engine_is_running ()) {
		return false;
	}

	SORREL::RouteList routes;
	std::vector<boost::shared_ptr<SORREL::VCA>> vcas;
	int ntracks = 0, nbusses = 0;
	// Walks a copy of the selection, so the loop does not depend on the live list staying the
	// same.
	for (TimeAxisView* tv : TrackViewList (ed.get_selection ().tracks)) {
		// VCA lanes have no route, so they are collected first and kept apart for the VCA manager.
		if (VCATimeAxisView* v = dynamic_cast<VCATimeAxisView*> (tv)) {
			vcas.push_back (v->vca ());
			continue;
		}
		RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv);
		if (!r || !r->route ()) {
			continue;
		}
		boost::shared_ptr<SORREL::Route> rt = r->route ();
		// Master, monitor and mix bus strips are passed over without a message. If the selection
		// holds nothing else, total is 0 and no question appears.
		if (rt->is_master () || rt->is_monitor () || r->is_mix_bus ()) {
			continue;
		}
		if (r->is_track ()) {
			++ntracks;
		} else {
			++nbusses;
		}
		routes.push_back (rt);
	}
	int const nvcas = (int) vcas.size ();
	int const total = ntracks + nbusses + nvcas;
	if (total == 0) {
		return false;
	}

	// Each word takes its singular or plural form from its own count, in the user's language: 1
	// gives "track" and 3 gives "tracks".
	std::string const track_word = g_dngettext (GETTEXT_PACKAGE, "track", "tracks", ntracks);
	std::string const bus_word = g_dngettext (GETTEXT_PACKAGE, "bus", "busses", nbusses);
	std::string const vca_word = g_dngettext (GETTEXT_PACKAGE, "VCA", "VCAs", nvcas);

	std::string title, prompt;
	if (ntracks && nbusses && nvcas) {
		title = _ ("Remove various strips");
		prompt = string_compose (_ ("Do you really want to remove %1 %2, %3 %4 and %5 %6?"), ntracks,
					 track_word, nbusses, bus_word, nvcas, vca_word);
	} else {
		/* the two kinds present, or the one */
		struct Kind {
			int n;
			std::string const& word;
		} const kinds[] = { { ntracks, track_word }, { nbusses, bus_word }, { nvcas, vca_word } };
		// Holds pointers into kinds, which in turn refers to the words above; all of them live
		// until the prompt is built. For 2 tracks, no busses and 1 VCA it holds two entries, and
		// the question reads "remove 2 tracks and 1 VCA".
		std::vector<Kind const*> present;
		for (Kind const& k : kinds) {
			if (k.n) {
				present.push_back (&k);
			}
		}
		if (present.size () == 2) {
			title = string_compose (_ ("Remove %1 and %2"), present[0]->word, present[1]->word);
			prompt = string_compose (_ ("Do you really want to remove %1 %2 and %3 %4?"), present[0]->n,
						 present[0]->word, present[1]->n, present[1]->word);
		} else {
			// Exactly one kind is left here: total is not 0, all three together were handled
			// above, and two in the branch before.
			title = string_compose (_ ("Remove %1"), present[0]->word);
			prompt = string_compose (_ ("Do you really want to remove %1 %2?"), present[0]->n,
						 present[0]->word);
		}
	}
	if (ntracks) {
		prompt += "\n" +
			  string_compose ("(You may also lose the playlists associated with the %1)", track_word) +
			  "\n";
	}
	prompt += "\n" + std::string (_ ("This action cannot be undone, and the session file will be overwritten!"));

	SorrelMessageDialog question (prompt, false, Gtk::MESSAGE_QUESTION, Gtk::BUTTONS_NONE, true);
	question.set_title (title);
	question.add_button (_ ("No, do nothing."), 0);
	question.add_button (total > 1 ? _ ("Yes, remove them.") : _ ("Yes, remove it."), 1);
	// Closing the window gives a response other than 1 as well, so it counts as a no.
	if (question.run () != 1) {
		return false;
	}
	question.hide ();

	/* the strip beside the lanes would be left showing a removed route */
	if (MixerStrip* strip = ed.get_current_mixer_strip ();
	    strip && strip->route () && routes.size () > 1 &&
	    std::find (routes.begin (), routes.end (), strip->route ()) != routes.end ()) {
		// The master's lane takes the strip's place, since this function never removes the master.
		// If no lane shows it, the selected strip stays as it is.
		for (TimeAxisView* tv : ed.get_track_views ()) {
			StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (tv);
			if (stv && stv->stripable () && stv->stripable ()->is_master ()) {
				ed.public_editor ().set_selected_mixer_strip (*tv);
				break;
			}
		}
	}

	// Must be paired with the unsuspend below, or presentation changes would stay silent
	// afterwards.
	SORREL::PresentationInfo::suspend_change_signal ();
	{
		// The inner block ends this suspension before the change signal is released, so the order
		// of the two matters.
		RedisplaySuspension rs;
		ed.session ()->routes ().remove_routes (boost::make_shared<SORREL::RouteList> (routes));
		for (boost::shared_ptr<SORREL::VCA> const& v : vcas) {
			ed.session ()->vca_manager ().remove_vca (v);
		}
	}
	SORREL::PresentationInfo::unsuspend_change_signal ();
	return false;
}

// Returns false so that the idle handler runs only once for each request.
bool
idle_remove_tracks (EditorContext& ed)
{
	/* the removal's own save and any other wait until it is complete */
	if (ed.session ()) {
		// The protector lives until the end of this block, so it covers the question as well as
		// the removal.
		SORREL::SessionState::StateProtector sp (*ed.session ());
		remove_selected_tracks (ed);
	} else {
		remove_selected_tracks (ed);
	}
	return false;
}

} // namespace

// Returns at once, with nothing removed yet. Tying the callback to the editor's lifetime object
// drops it if the editor goes away first, which matters because the lambda holds ed by reference.
void
remove_tracks (EditorContext& ed)
{
	/* after the event that asked (a menu's activation) is done */
	Glib::signal_idle ().connect (sigc::track_obj ([&ed] () { return idle_remove_tracks (ed); }, ed.lifetime ()),
				      200);
}
