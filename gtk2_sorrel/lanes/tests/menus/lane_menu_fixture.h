/* A running program with a session for the lane menu tests: the audio
 * lane fixture's tracks, regions and lanes, and the menus' items. */
#pragma once

#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "sorrel/auditioner.h"
#include "sorrel/meter.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_media.h"

#include "tests/pointer.h"

#include "../audio/audio_lane_fixture.h"

class LaneMenuTest : public AudioLaneFixture
{
protected:
	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-lanemenus-XXXXXX"); }
	static void TearDownTestSuite () { remove_home (); }

	/* a name for each item, "(*)" after an active radio item, "-" for a
	 * separator */
	static std::vector<std::string> labels_of (Gtk::Menu& m)
	{
		std::vector<std::string> shown;
		for (Gtk::Widget* w : m.get_children ()) {
			if (dynamic_cast<Gtk::SeparatorMenuItem*> (w)) {
				shown.push_back ("-");
			} else if (Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w)) {
				Gtk::RadioMenuItem* r = dynamic_cast<Gtk::RadioMenuItem*> (i);
				shown.push_back (i->get_label () + (r && r->get_active () ? " (*)" : ""));
			}
		}
		return shown;
	}

	static Gtk::MenuItem* item_of (Gtk::Menu& m, std::string const& label)
	{
		for (Gtk::Widget* w : m.get_children ()) {
			Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
			if (i && !dynamic_cast<Gtk::SeparatorMenuItem*> (w) && i->get_label () == label) {
				return i;
			}
		}
		return nullptr;
	}
	/* ---- audition ---- */
	float audition_peak () const
	{
		return s->audition ().the_auditioner ()->peak_meter ()->meter_level (0, SORREL::MeterMaxPeak);
	}

	/* the auditioner peaks at about level (dB) */
	bool heard_at (float level)
	{
		s->audition ().the_auditioner ()->peak_meter ()->reset_max ();
		return run_until ([&] { return std::fabs (audition_peak () - level) < 1.5f; });
	}

	/* the sources of a thirty second mono file at one level */
	SORREL::Region::SourceList level_sources (std::string const& name, float level)
	{
		std::string const wav = home + "/" + name + ".wav";
		write_wav (wav, 48000 * 30, 1, [level] (int, int) { return level; });
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs = s->media ().import_audio_file (wav);
		return SORREL::Region::SourceList (srcs.begin (), srcs.end ());
	}

	/* ---- the playlist menu ---- */
	/* the items of the lane's playlist menu opened by a real click on its
	 * button */
	std::vector<std::string> playlist_menu_items (RouteTimeAxisView& lane)
	{
		only_the_main_window ();
		EXPECT_TRUE (click (lane.playlist_button ()));
		EXPECT_TRUE (
			run_until ([&] { return lane.playlist_menu () && lane.playlist_menu ()->get_visible (); }));
		return lane.playlist_menu () ? labels_of (*lane.playlist_menu ()) : std::vector<std::string> ();
	}

	/* a real click on the open playlist menu's item of that label */
	void choose (RouteTimeAxisView& lane, std::string const& label)
	{
		Gtk::Menu* m = lane.playlist_menu ();
		ASSERT_TRUE (m && m->get_visible ());
		Gtk::MenuItem* i = item_of (*m, label);
		ASSERT_TRUE (i) << label;
		ASSERT_TRUE (click (*i));
		ASSERT_TRUE (run_until ([&] { return !m->get_visible (); }));
		run_pending ();
	}

	/* the text of the first entry inside a dialog */
	static void set_entry (GtkWidget* w, std::string const& text)
	{
		if (GTK_IS_ENTRY (w)) {
			gtk_entry_set_text (GTK_ENTRY (w), text.c_str ());
		} else if (GTK_IS_CONTAINER (w)) {
			GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
			for (GList* k = kids; k; k = k->next) {
				set_entry (GTK_WIDGET (k->data), text);
			}
			g_list_free (kids);
		}
	}

	/* ---- the sends menu ---- */
	static void press (SorrelWidgets::SorrelButton& b, guint button)
	{
		GdkEventButton ev = {};
		ev.type = GDK_BUTTON_PRESS;
		ev.button = button;
		gboolean taken = FALSE;
		g_signal_emit_by_name (b.gobj (), "button-press-event", &ev, &taken);
		EXPECT_TRUE (taken);
	}

	static void activate (Gtk::Menu& m, std::string const& label)
	{
		Gtk::MenuItem* i = item_of (m, label);
		ASSERT_TRUE (i) << label;
		i->activate ();
		run_pending ();
	}

	static int sends_in (SORREL::Route& r)
	{
		int n = 0;
		for (boost::shared_ptr<SORREL::Processor> const& p : r.processors ()) {
			n += (bool) boost::dynamic_pointer_cast<SORREL::InternalSend> (p);
		}
		return n;
	}

	static SORREL::Placement placement (SORREL::Route& r, boost::shared_ptr<SORREL::Route> const& bus)
	{
		boost::shared_ptr<SORREL::InternalSend> s = r.aux_send_for (*bus);
		EXPECT_TRUE (s) << r.name ();
		return s ? r.placement_of (*s) : SORREL::PostFader;
	}
};
