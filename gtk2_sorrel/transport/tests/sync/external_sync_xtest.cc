/* External sync in a running program on a JACK server of the test's own:
 * a JACK client of the test sends MIDI clock, or plays LTC made by libltc's
 * encoder; the transport masters window, opened from its Window action,
 * adds a master, connects its input and makes it the one the session
 * follows. The transport follows the source, the sync button names it,
 * and the transport's own commands leave it to the master. */
#include <gtest/gtest.h>

#include <jack/jack.h>
#include <jack/midiport.h>
#include <ltc.h>

#include <atomic>
#include <cstring>
#include <vector>

#include <glibmm/miscutils.h>

#include "controls/sorrel_button.h"
#include "guikit/action_manager.h"
#include "horolog/timecode.h"
#include "sorrel/audioengine.h"
#include "sorrel/port.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_transport.h"
#include "sorrel/transport_master.h"

#include "lanes/editor_commands.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/jack_app_fixture.h"
#include "transport/transport_masters_window.h"

using namespace SORREL;

namespace {

/* A JACK client with one MIDI and one audio output. While the clock runs
 * it sends start, then 24 clocks per quarter at `bpm`; asked to stop it
 * sends stop once. While LTC plays the audio output plays `ltc` through
 * once. */
struct SyncSource {
	jack_client_t* client = nullptr;
	jack_port_t* midi = nullptr;
	jack_port_t* audio = nullptr;
	std::atomic<int> clock { 0 }; // 0 quiet, 1 to start, 2 running, 3 to stop
	std::atomic<bool> ltc_playing { false };
	std::atomic<uint64_t> cycles { 0 };
	double bpm = 120.0;
	double next_tick = 0.0;
	std::vector<float> ltc;
	size_t ltc_at = 0;

	static int process (jack_nframes_t n, void* arg)
	{
		SyncSource* s = static_cast<SyncSource*> (arg);
		void* mb = jack_port_get_buffer (s->midi, n);
		jack_midi_clear_buffer (mb);
		int const c = s->clock.load ();
		if (c == 1) {
			uint8_t const start = 0xfa;
			jack_midi_event_write (mb, 0, &start, 1);
			s->next_tick = 0.0;
			s->clock.store (2);
		} else if (c == 3) {
			uint8_t const stop = 0xfc;
			jack_midi_event_write (mb, 0, &stop, 1);
			s->clock.store (0);
		}
		if (s->clock.load () == 2) {
			double const tick = 48000.0 * 60.0 / (s->bpm * 24.0);
			uint8_t const clk = 0xf8;
			for (; s->next_tick < n; s->next_tick += tick) {
				jack_midi_event_write (mb, (jack_nframes_t) s->next_tick, &clk, 1);
			}
			s->next_tick -= n;
		}
		float* ab = static_cast<float*> (jack_port_get_buffer (s->audio, n));
		std::memset (ab, 0, n * sizeof (float));
		if (s->ltc_playing.load ()) {
			size_t const k = std::min<size_t> (n, s->ltc.size () - s->ltc_at);
			std::memcpy (ab, &s->ltc[s->ltc_at], k * sizeof (float));
			s->ltc_at += k;
			if (s->ltc_at >= s->ltc.size ()) {
				s->ltc_playing.store (false);
			}
		}
		s->cycles.fetch_add (1);
		return 0;
	}

	bool open (std::string const& name)
	{
		client = jack_client_open (name.c_str (), JackNoStartServer, nullptr);
		if (!client) {
			return false;
		}
		midi = jack_port_register (client, "clock", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
		audio = jack_port_register (client, "ltc", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
		jack_set_process_callback (client, &SyncSource::process, this);
		return midi && audio && jack_activate (client) == 0;
	}

	void close ()
	{
		if (client) {
			jack_deactivate (client);
			jack_client_close (client);
			client = nullptr;
		}
	}

	/* seconds of LTC at 25 frames per second from h:m:s:f */
	void make_ltc (int seconds, int h, int m, int sec, int f)
	{
		LTCEncoder* enc = ltc_encoder_create (48000, 25, LTC_TV_625_50, 0);
		SMPTETimecode st;
		std::memset (&st, 0, sizeof (st));
		std::strcpy (st.timezone, "+0000");
		st.hours = h;
		st.mins = m;
		st.secs = sec;
		st.frame = f;
		ltc_encoder_set_timecode (enc, &st);
		ltc.clear ();
		for (int i = 0; i < seconds * 25; ++i) {
			ltc_encoder_encode_frame (enc);
			ltcsnd_sample_t* b;
			int const k = ltc_encoder_get_bufferptr (enc, &b, 1);
			for (int j = 0; j < k; ++j) {
				ltc.push_back ((b[j] - 128.f) / 128.f);
			}
			ltc_encoder_inc_timecode (enc);
		}
		ltc_encoder_free (enc);
		ltc_at = 0;
	}
};

class ExternalSyncTest : public AppFixture
{
protected:
	static inline SyncSource* source = nullptr;

	static void SetUpTestSuite ()
	{
		start_on_jack_session ("/tmp/mz-extsync-XXXXXX", true,
				       [] () { SORREL::Config->set_create_xrun_marker (false); });
		if (!jack_server || HasFatalFailure ()) {
			return;
		}
		source = new SyncSource;
		ASSERT_TRUE (source->open ("syncsrc"));
	}

	static void TearDownTestSuite ()
	{
		if (source) {
			source->close ();
			delete source;
			source = nullptr;
		}
		TransportMasterManager::instance ().reset ();
		stop_jack_session ();
	}

	void SetUp () override
	{
		if (!jack_server) {
			GTEST_SKIP () << "no jackd: external sync is not tried";
		}
	}

	/* the window, opened from its Window action as the menu does */
	static TransportMastersWindow* open_masters_window ()
	{
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Window", "toggle-transport-masters");
		EXPECT_TRUE (a && a->get_sensitive ()) << "the window can be opened with a session";
		if (!a) {
			return nullptr;
		}
		TransportMastersWindow* found = nullptr;
		auto shown = [&found] {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (TransportMastersWindow* t = dynamic_cast<TransportMastersWindow*> (w)) {
					if (t->get_mapped ()) {
						found = t;
					}
				}
			}
			return found != nullptr;
		};
		if (!shown ()) {
			a->activate ();
		}
		EXPECT_TRUE (run_until (shown));
		return found;
	}

	/* a master added through the window's add dialog */
	static void add_through_dialog (TransportMastersWidget& w, std::string const& name, char const* kind,
					Answers& answers, bool then_a_message = false)
	{
		answers.steps.push_back (
			{ false, GTK_RESPONSE_ACCEPT, [name, kind] (GtkWidget* d) {
				 auto* add = dynamic_cast<TransportMastersWidget::AddTransportMasterDialog*> (
					 Glib::wrap (GTK_WINDOW (d)));
				 ASSERT_TRUE (add);
				 add->name_entry.set_text (name);
				 add->type_combo.set_active_text (kind);
			 } });
		if (then_a_message) {
			answers.steps.push_back ({ true, GTK_RESPONSE_OK });
		}
		answers.start ();
		w.add_button.clicked ();
	}

	static TransportMastersWidget::Row* row_of (TransportMastersWidget& w, std::string const& name)
	{
		for (TransportMastersWidget::Row* r : w.rows) {
			if (r->master->name () == name) {
				return r;
			}
		}
		return nullptr;
	}

	/* picks the Data Source entry of the port, as the drop-down would */
	static bool choose_source (TransportMastersWidget::Row& r, jack_port_t* p)
	{
		std::string const want = jack_port_name (p);
		Glib::RefPtr<Gtk::TreeModel> m = r.port_combo.get_model ();
		for (Gtk::TreeModel::iterator i = m->children ().begin (); i != m->children ().end (); ++i) {
			if (std::string ((*i)[r.port_columns.port_name]) == want) {
				r.port_combo.set_active (i);
				return r.master->port ()->connected_to (want);
			}
		}
		return false;
	}

	/* the source's client runs this many more cycles: time for the
	 * engine to act on what it heard */
	static bool cycles_pass (uint64_t n)
	{
		uint64_t const until = source->cycles.load () + n;
		return run_until ([until] { return source->cycles.load () >= until; });
	}
};

} // namespace

TEST_F (ExternalSyncTest, MidiClockDrivesTheTransportAndItsOwnCommandsWait)
{
	Session* s = ui->session ();
	ASSERT_TRUE (s);
	TransportMasterManager& tmm = TransportMasterManager::instance ();
	SorrelWidgets::SorrelButton& sync = ui->sync_button ();
	EXPECT_EQ ("Int.", sync.get_text ());
	EXPECT_FALSE (sync.visual_insensitive ());

	TransportMastersWindow* win = open_masters_window ();
	ASSERT_TRUE (win);
	TransportMastersWidget& w = win->widget ();
	{
		Answers answers;
		add_through_dialog (w, "Drums", "MIDI Clock", answers);
		ASSERT_TRUE (run_until ([&] { return answers.done == 1 && row_of (w, "Drums"); }));
	}
	{
		/* a taken name is refused with a message, and the table stays */
		Answers answers;
		add_through_dialog (w, "Drums", "MTC", answers, true);
		ASSERT_TRUE (run_until ([&] { return answers.done == 2; }));
		EXPECT_NE (answers.texts[1].find ("New transport master not added"), std::string::npos)
			<< answers.texts[1];
		EXPECT_EQ (w.rows.size (), 2u);
	}
	TransportMastersWidget::Row* drums = row_of (w, "Drums");
	ASSERT_TRUE (drums);
	EXPECT_EQ ("MIDIClock", drums->type_field.get_text ());
	ASSERT_TRUE (choose_source (*drums, source->midi));

	drums->use_button.set_active (true);
	ASSERT_TRUE (run_until ([&] { return sync.get_text () == "M-Clk"; })) << sync.get_text ();
	EXPECT_EQ (tmm.current (), drums->master);
	EXPECT_TRUE (s->config.get_external_sync ());
	EXPECT_TRUE (ActionManager::get_toggle_action ("Transport", "ToggleExternalSync")->get_active ());
	EXPECT_FALSE (ActionManager::get_action ("Transport", "ToggleAutoPlay")->get_sensitive ());
	EXPECT_FALSE (ActionManager::get_action ("Transport", "ToggleAutoReturn")->get_sensitive ());

	/* 120 beats a minute at the session's 120: speed 1, steady once locked */
	source->bpm = 120.0;
	source->clock.store (1);
	ASSERT_TRUE (run_until ([&] { return std::fabs (s->transport ().transport_speed () - 1.0) < 0.02; }));
	ASSERT_TRUE (run_until ([&] { return drums->format_field.get_text () == "120.0"; }))
		<< drums->format_field.get_text ();
	EXPECT_EQ ("", drums->last_field.get_text ()) << "no timecode from a clock";
	EXPECT_NE ("", drums->current_field.get_text ());
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_locked (); }));
	int active = 0;
	for (int i = 0; i < 6; ++i) {
		ASSERT_TRUE (cycles_pass (48));
		active += sync.get_active ();
	}
	EXPECT_EQ (active, 6) << "locked: the sync button is lit steadily";
	screenshot ("external_sync_midi_clock");

	/* the clock stops: so does the transport, and the program's own
	 * commands do not start it while the master is in charge */
	source->clock.store (3);
	ASSERT_TRUE (run_until ([&] { return !s->transport ().transport_rolling (); }));
	ActionManager::get_action ("Transport", "Roll")->activate ();
	ActionManager::get_action ("Transport", "ToggleRoll")->activate ();
	ui->editor_ptr ()->transition_to_rolling (true);
	ASSERT_TRUE (cycles_pass (200));
	EXPECT_FALSE (s->transport ().transport_rolling ()) << "the master keeps the transport";
	ASSERT_TRUE (run_until ([&] { return !s->transport ().transport_locked (); }));
	bool lit = false, dark = false;
	ASSERT_TRUE (run_until ([&] {
		lit = lit || sync.get_active ();
		dark = dark || !sync.get_active ();
		return lit && dark;
	})) << "no reading: the sync button blinks";

	/* back to the engine's own master: the transport is the program's again */
	TransportMastersWidget::Row* engine_row = w.rows.front ();
	engine_row->use_button.set_active (true);
	ASSERT_TRUE (run_until ([&] { return sync.get_text () == "Int."; })) << sync.get_text ();
	EXPECT_FALSE (s->config.get_external_sync ());
	EXPECT_TRUE (ActionManager::get_action ("Transport", "ToggleAutoReturn")->get_sensitive ());
	ActionManager::get_action ("Transport", "Roll")->activate ();
	ASSERT_TRUE (run_until ([&] { return s->transport ().transport_rolling (); }));
	ActionManager::get_action ("Transport", "Stop")->activate ();
	ASSERT_TRUE (run_until ([&] { return !s->transport ().transport_rolling (); }));
	win->hide ();
}

TEST_F (ExternalSyncTest, LtcLocatesTheTransportAndTheWindowShowsItsTimecode)
{
	Session* s = ui->session ();
	ASSERT_TRUE (s);
	TransportMasterManager& tmm = TransportMasterManager::instance ();
	TransportMastersWindow* win = open_masters_window ();
	ASSERT_TRUE (win);
	TransportMastersWidget& w = win->widget ();
	{
		Answers answers;
		add_through_dialog (w, "Tape", "LTC", answers);
		ASSERT_TRUE (run_until ([&] { return answers.done == 1 && row_of (w, "Tape"); }));
	}
	TransportMastersWidget::Row* tape = row_of (w, "Tape");
	ASSERT_TRUE (tape);
	EXPECT_EQ ("LTC", tape->type_field.get_text ());
	EXPECT_TRUE (tape->fr2997_button.get_parent ()) << "a timecode master's options";
	ASSERT_TRUE (choose_source (*tape, source->audio));

	/* made current elsewhere (as a script would): the window's row follows
	 * and asks the session to follow it */
	ASSERT_EQ (0, tmm.set_current (tape->master));
	ASSERT_TRUE (run_until ([&] { return tape->use_button.get_active () && s->config.get_external_sync (); }));
	/* the sync button's action switches external sync off and on again */
	Glib::RefPtr<Gtk::Action> sync_action = ActionManager::get_action ("Transport", "ToggleExternalSync");
	sync_action->activate ();
	ASSERT_TRUE (run_until ([&] { return ui->sync_button ().get_text () == "Int."; }))
		<< ui->sync_button ().get_text ();
	EXPECT_FALSE (s->config.get_external_sync ());
	sync_action->activate ();
	ASSERT_TRUE (run_until ([&] { return ui->sync_button ().get_text () == "LTC"; }))
		<< ui->sync_button ().get_text ();
	EXPECT_TRUE (s->transport ().transport_master_is_external ());

	/* eight seconds from 01:00:00:00 at 25 frames per second */
	source->make_ltc (8, 1, 0, 0, 0);
	source->ltc_playing.store (true);
	ASSERT_TRUE (run_until ([&] {
		return s->transport ().transport_rolling () && s->transport ().transport_sample () > 3600 * 48000;
	}));
	ASSERT_TRUE (run_until ([&] { return tape->current_field.get_text ().substr (0, 7) == " 01:00:"; }))
		<< tape->current_field.get_text ();
	EXPECT_EQ (" 01:00:", tape->last_field.get_text ().substr (0, 7)) << tape->last_field.get_text ();
	EXPECT_NE ("", tape->format_field.get_text ());
	EXPECT_NE ("", tape->timestamp_field.get_text ());
	screenshot ("external_sync_ltc");

	/* the source ends: the transport stops near its last frame; the
	 * window keeps the last reading and ages it */
	ASSERT_TRUE (run_until ([&] { return !source->ltc_playing.load () && !s->transport ().transport_rolling (); }));
	samplepos_t const end = 3600 * 48000 + 8 * 48000;
	EXPECT_NEAR ((double) s->transport ().transport_sample (), (double) end, 48000.0);
	ASSERT_TRUE (run_until ([&] { return tape->current_field.get_text () == ""; }));
	EXPECT_NE ("", tape->last_field.get_text ());

	/* the sync button switches external sync off again */
	ActionManager::get_action ("Transport", "ToggleExternalSync")->activate ();
	ASSERT_TRUE (run_until ([&] { return ui->sync_button ().get_text () == "Int."; }));
	EXPECT_FALSE (s->transport ().transport_master_is_external ());
	win->hide ();
}
