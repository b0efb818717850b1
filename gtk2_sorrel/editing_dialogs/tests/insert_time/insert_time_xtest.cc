/* The insert/remove time dialog of a running program with a session,
 * worked through its widgets: what it starts with (the time selection,
 * the marker options), a zero length refused, and the regions, markers
 * and tempo its OK moves as one undo step, while Cancel changes nothing. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtk/gtk.h>

#include "guikit/action_manager.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/location.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"
#include "tableau/canvas.h"

#include "config/application_hooks.h"
#include "editing_dialogs/insert_remove_time_dialog.h"
#include "editor/editor.h"
#include "lanes/selection.h"
#include "tests/app_fixture.h"
#include "tests/wav_file.h"
#include "transport/audio_clock.h"
#include "transport/main_clock.h"

using SORREL::samplecnt_t;
using SORREL::samplepos_t;

namespace {

template <class D>
D*
shown (std::function<bool (D&)> const& ok = nullptr)
{
	D* r = nullptr;
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		GtkWidget* w = GTK_WIDGET (l->data);
		if (GTK_IS_DIALOG (w) && gtk_widget_get_mapped (w)) {
			if (D* d = dynamic_cast<D*> (Glib::wrap (GTK_WINDOW (w)))) {
				if (!ok || ok (*d)) {
					r = d;
				}
			}
		}
	}
	g_list_free (tops);
	return r;
}

void
edit_clock (AudioClock& c, samplecnt_t v)
{
	c.set (v, true);
	c.ValueEdited (); /* EMIT SIGNAL */
}

/* Answers the next insert/remove time dialog: set () works its widgets,
 * then the insert/remove button (or Cancel) is clicked. A message that
 * comes up over it is noted and dismissed, and the dialog cancelled. */
struct Answer {
	std::function<void (InsertRemoveTimeDialog&)> set;
	bool ok = true;
	/* false: the clocks keep the mode they open in */
	bool samples = true;

	bool seen = false;
	/* the button was clicked: until then the dialog is left to it */
	bool clicked = false;
	std::string message;
	sigc::connection timer = {};

	bool tick ()
	{
		if (Gtk::MessageDialog* m = shown<Gtk::MessageDialog> ()) {
			message = m->property_text ().get_value ();
			m->response (Gtk::RESPONSE_OK);
			return true;
		}
		InsertRemoveTimeDialog* d = shown<InsertRemoveTimeDialog> ();
		if (!d) {
			return true;
		}
		if (seen) {
			if (!clicked) {
				return true;
			}
			/* still open after the button: a refused length */
			d->response (Gtk::RESPONSE_CANCEL);
			return false;
		}
		seen = true;
		if (samples) {
			d->position_clock ().set_mode (AudioClock::Samples);
			d->duration_clock ().set_mode (AudioClock::Samples);
		}
		if (set) {
			set (*d);
		}
		if (ok) {
			/* from a source of its own: a refusal's message runs a loop
			 * of its own, in which this timer is to answer it */
			Glib::signal_idle ().connect_once ([this, d] {
				clicked = true;
				d->doit_button ().clicked ();
			});
			return true;
		}
		GtkWidget* b = gtk_dialog_get_widget_for_response (GTK_DIALOG (d->gobj ()), GTK_RESPONSE_CANCEL);
		EXPECT_TRUE (b);
		if (b) {
			gtk_button_clicked (GTK_BUTTON (b));
		}
		return false;
	}

	void start () { timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &Answer::tick), 5); }
};

std::string
text (XMLNode& n)
{
	std::unique_ptr<XMLNode> owned (&n);
	XMLTree t;
	t.set_root (new XMLNode (*owned));
	return t.write_buffer ();
}

class InsertTimeTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;
	boost::shared_ptr<SORREL::AudioTrack> track;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-instime-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		write_wav (home + "/tone.wav", 24000, 1,
			   [] (int i, int) { return 0.5 * std::sin (2.0 * M_PI * 1000.0 * i / 48000.0); });
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 800);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		ui->main_window_ref ().present ();
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 300; }));
		ed->get_selection ().clear ();
		run_pending ();
	}

	/* a new track, selected, with regions of the file at these positions */
	boost::shared_ptr<SORREL::Playlist> selected_track (std::string const& name, std::vector<samplepos_t> const& at)
	{
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (1, 2, nullptr, 1, name);
		EXPECT_EQ (1u, tl.size ());
		track = tl.front ();
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs =
			s->media ().import_audio_file (home + "/tone.wav");
		EXPECT_FALSE (srcs.empty ());
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		for (samplepos_t p : at) {
			track->playlist ()->add_region (SORREL::AudioRegion::create (*s, sl, name), p);
		}
		run_pending ();
		TimeAxisView* tv = ed->time_axis_view_from_stripable (track);
		EXPECT_TRUE (tv);
		if (tv) {
			ed->get_selection ().set (tv);
		}
		return track->playlist ();
	}

	void run_with (Answer& a, char const* action)
	{
		a.start ();
		ActionManager::get_action ("Editor", action)->activate ();
		a.timer.disconnect ();
		run_pending ();
	}

	static std::vector<samplepos_t> positions (boost::shared_ptr<SORREL::Playlist> pl)
	{
		std::vector<samplepos_t> v;
		for (auto const& r : pl->region_list ()) {
			v.push_back (r->position ());
		}
		std::sort (v.begin (), v.end ());
		return v;
	}

	SORREL::Location* mark (std::string const& name, samplepos_t at)
	{
		SORREL::Location* l = new SORREL::Location (*s, at, at, name, SORREL::Location::IsMark);
		s->locations ()->add (l);
		return l;
	}

	std::string everything (boost::shared_ptr<SORREL::Playlist> pl)
	{
		return text (pl->get_state ()) + text (s->locations ()->get_state ()) +
		       text (s->tempo_map ().get_state ());
	}
};

} // namespace

/* What the dialog starts with: the time selection's start and length (or
 * the edit point and 0), the marker options insensitive until "Move
 * markers" is on, "stay in position", and no regions row when removing. */
TEST_F (InsertTimeTest, StartingValuesAndMarkerOptions)
{
	boost::shared_ptr<SORREL::Playlist> pl = selected_track ("Start", { 1000 });
	ed->get_selection ().set (100, 299);
	std::string const before = everything (pl);
	uint32_t const depth = s->undo ().undo_depth ();

	for (bool remove : { false, true }) {
		SCOPED_TRACE (remove ? "remove" : "insert");
		Answer a;
		a.ok = false;
		a.set = [&] (InsertRemoveTimeDialog& d) {
			EXPECT_EQ (remove ? "Remove Time" : "Insert Time", d.get_title ());
			EXPECT_EQ (100, d.position ());
			EXPECT_EQ (199, d.distance ());
			EXPECT_EQ (remove ? "Remove time" : "Insert time", d.doit_button ().get_label ());
			EXPECT_EQ (!remove, d.intersected_combo ().get_mapped ());
			EXPECT_EQ (Editing::InsertTimeStay, d.intersected_region_action ());
			EXPECT_FALSE (d.all_playlists ());
			EXPECT_TRUE (d.move_glued ());
			EXPECT_FALSE (d.move_markers ());
			EXPECT_FALSE (d.move_tempos ());
			/* insensitive, and still reporting their own states */
			EXPECT_FALSE (d.move_glued_markers_button ().is_sensitive ());
			EXPECT_FALSE (d.move_locked_markers_button ().is_sensitive ());
			EXPECT_TRUE (d.move_glued_markers ());
			EXPECT_FALSE (d.move_locked_markers ());
			d.move_markers_button ().set_active (true);
			EXPECT_TRUE (d.move_glued_markers_button ().is_sensitive ());
			EXPECT_TRUE (d.move_locked_markers_button ().is_sensitive ());
			d.move_locked_markers_button ().set_active (true);
			d.move_markers_button ().set_active (false);
			EXPECT_FALSE (d.move_locked_markers_button ().is_sensitive ());
			EXPECT_TRUE (d.move_locked_markers ());
			if (!remove) {
				struct {
					int row;
					Editing::InsertTimeOption o;
				} const rows[] = { { 1, Editing::InsertTimeMove },
						   { 2, Editing::InsertTimeSplit },
						   { -1, Editing::InsertTimeStay },
						   { 0, Editing::InsertTimeStay } };
				for (auto const& r : rows) {
					d.intersected_combo ().set_active (r.row);
					EXPECT_EQ (r.o, d.intersected_region_action ()) << r.row;
				}
			}
		};
		run_with (a, remove ? "remove-time" : "insert-time");
		EXPECT_TRUE (a.seen);
	}
	/* Cancel changed nothing */
	EXPECT_EQ (s->undo ().undo_depth (), depth);
	EXPECT_EQ (everything (pl), before);
	ed->get_selection ().clear_time ();
}

/* A zero length is refused with a message and the dialog stays open. */
TEST_F (InsertTimeTest, ZeroLengthIsRefused)
{
	boost::shared_ptr<SORREL::Playlist> pl = selected_track ("Zero", { 1000 });
	std::string const before = everything (pl);
	uint32_t const depth = s->undo ().undo_depth ();
	Answer a;
	a.set = [] (InsertRemoveTimeDialog& d) { edit_clock (d.duration_clock (), 0); };
	run_with (a, "insert-time");
	EXPECT_EQ ("Invalid or zero duration entered. Please enter a valid duration", a.message);
	EXPECT_EQ (s->undo ().undo_depth (), depth);
	EXPECT_EQ (everything (pl), before);
}

/* OK moves what follows the position (or takes the span out) as one
 * undo step, with markers and tempo when asked; undo puts it all back. */
TEST_F (InsertTimeTest, InsertAndRemoveThroughTheDialog)
{
	struct Case {
		char const* name;
		bool remove;
		int row;
		std::vector<samplepos_t> expected;
		samplepos_t mark_at;
		samplepos_t tempo_at;
	} const cases[] = {
		/* regions of 24000 at 0, 40000 (across 48000) and 96000; 2 s at 1 s */
		{ "insert, stay", false, 0, { 0, 40000, 192000 }, 240000, 240000 },
		{ "insert, move", false, 1, { 0, 136000, 192000 }, 240000, 240000 },
		{ "insert, split", false, 2, { 0, 40000, 144000, 192000 }, 240000, 240000 },
		/* 20000 at 50000 taken out: the region across it is cut, later
		 * ones come back */
		{ "remove", true, -1, { 0, 40000, 76000 }, 124000, 124000 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.name);
		boost::shared_ptr<SORREL::Playlist> pl = selected_track (c.name, { 0, 40000, 96000 });
		SORREL::Location* m = mark (c.name, 144000);
		SORREL::TempoMap& map = s->tempo_map ();
		ASSERT_TRUE (map.add_tempo (SORREL::Tempo (140, 4), 0, 144000, SORREL::AudioTime));
		run_pending ();
		std::string const before = everything (pl);
		uint32_t const depth = s->undo ().undo_depth ();

		Answer a;
		a.set = [&] (InsertRemoveTimeDialog& d) {
			edit_clock (d.position_clock (), c.remove ? 50000 : 48000);
			edit_clock (d.duration_clock (), c.remove ? 20000 : 96000);
			if (c.row >= 0) {
				d.intersected_combo ().set_active (c.row);
			}
			d.move_markers_button ().set_active (true);
			d.move_tempos_button ().set_active (true);
		};
		run_with (a, c.remove ? "remove-time" : "insert-time");
		EXPECT_TRUE (a.seen);
		EXPECT_EQ ("", a.message);

		EXPECT_EQ (positions (pl), c.expected);
		EXPECT_EQ (m->start (), c.mark_at);
		ASSERT_EQ (map.tempos ().size (), 2u);
		EXPECT_NEAR (map.tempos ()[1]->sample (), c.tempo_at, 1);
		EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
		EXPECT_EQ (s->undo ().next_undo (), c.remove ? "remove time" : "insert time");

		ActionManager::get_action ("Editor", "undo")->activate ();
		run_pending ();
		EXPECT_EQ (everything (pl), before);

		map.remove_tempo (*map.tempos ()[1], true);
		ed->get_selection ().clear ();
	}
}

/* Without selected tracks, or in the lock mode, neither command opens the
 * dialog: a message says why and nothing changes. */
TEST_F (InsertTimeTest, RefusedWithoutTracksOrInLockMode)
{
	boost::shared_ptr<SORREL::Playlist> pl = selected_track ("Refused", { 1000 });
	std::string const before = everything (pl);
	uint32_t const depth = s->undo ().undo_depth ();
	SORREL::EditMode const mode = SORREL::Config->get_edit_mode ();
	struct Case {
		char const* action;
		bool lock; // else no track selected
		char const* message;
	} const cases[] = {
		{ "insert-time", false, "You must first select some tracks to Insert Time." },
		{ "remove-time", false, "You must first select some tracks to Remove Time." },
		{ "insert-time", true, "You cannot insert time in Lock Edit mode." },
		{ "remove-time", true, "You cannot remove time in Lock Edit mode." },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.message);
		if (c.lock) {
			ed->get_selection ().set (ed->time_axis_view_from_stripable (track));
			SORREL::Config->set_edit_mode (SORREL::Lock);
		} else {
			ed->get_selection ().clear ();
		}
		Answer a;
		run_with (a, c.action);
		SORREL::Config->set_edit_mode (mode);
		EXPECT_FALSE (a.seen) << "no dialog";
		EXPECT_EQ (c.message, a.message);
	}
	EXPECT_EQ (s->undo ().undo_depth (), depth);
	EXPECT_EQ (everything (pl), before);
}

/* Both clocks open in the main clock's mode. In bars and beats the
 * length is measured from the position, so a bar after a tempo change is
 * as long as it is there; without a time selection the position is the
 * playhead, a mouse edit point being ignored, and the length 0. */
TEST_F (InsertTimeTest, TheClocksTakeTheMainClocksModeAndMeasureFromThePosition)
{
	boost::shared_ptr<SORREL::Playlist> pl = selected_track ("Bars", { 0 });
	MainClock* primary = ApplicationHooks::instance ()->primary_clock_ptr ();
	ASSERT_TRUE (primary);
	AudioClock::Mode const was = primary->mode ();
	primary->set_mode (AudioClock::BBT);
	SORREL::TempoMap& map = s->tempo_map ();
	/* a bar of 4/4 at 120 is 96000 samples; from there on 60 doubles it */
	ASSERT_TRUE (map.add_tempo (SORREL::Tempo (60, 4), 0, 96000, SORREL::AudioTime));
	run_pending ();

	ed->get_selection ().set (96000, 96000 + 192000);
	Answer a;
	a.ok = false;
	a.samples = false;
	a.set = [] (InsertRemoveTimeDialog& d) {
		EXPECT_EQ (AudioClock::BBT, d.position_clock ().mode ());
		EXPECT_EQ (AudioClock::BBT, d.duration_clock ().mode ());
		EXPECT_EQ (96000, d.position ());
		EXPECT_EQ (192000, d.distance ()) << "one bar where it starts";
	};
	run_with (a, "insert-time");
	EXPECT_TRUE (a.seen);
	ed->get_selection ().clear_time ();

	ed->set_edit_point_preference (Editing::EditAtMouse);
	s->transport ().request_locate (24000);
	ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == 24000; }));
	Answer b;
	b.ok = false;
	b.set = [] (InsertRemoveTimeDialog& d) {
		EXPECT_EQ (24000, d.position ());
		EXPECT_EQ (0, d.distance ());
	};
	run_with (b, "remove-time");
	EXPECT_TRUE (b.seen);

	ed->set_edit_point_preference (Editing::EditAtPlayhead);
	primary->set_mode (was);
	map.remove_tempo (*map.tempos ()[1], true);
}
