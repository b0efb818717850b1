/* The engine options an open session follows: the undo depth trims its
 * history and what is saved of it, the buffer lengths resize the tracks'
 * rings, and the click plays its sounds on its own output. */
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include <glibmm/fileutils.h>

#include <kiln/command.h>
#include <kiln/ringbuffer.h>
#include <kiln/undo.h>
#include <kiln/xml++.h>

#include "sorrel/audio_track.h"
#include "sorrel/disk_reader.h"
#include "sorrel/disk_writer.h"
#include "sorrel/io.h"
#include "sorrel/port_manager.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

// Changes options through the global Config, or the engine's flags for MIDI ports, and checks that
// an open session or the engine follows. Config outlives a test, so each test that alters it holds
// a local Restore, whose destructor puts the values back even when an ASSERT leaves early. The
// click test stops the engine and calls process_callback itself, block by block, and then finds
// the clicks with onsets. Step is a command that does nothing and merely fills the undo history.
struct Step : public Command {
	Step ()
		: Command ("step")
	{
	}
	void operator() () override {}
	void undo () override {}
};

void
add_steps (Session& s, int n)
{
	for (int i = 0; i < n; ++i) {
		s.undo ().add_command (new Step);
	}
}

/* what a ring made for that many samples holds */
samplecnt_t
ring_for (samplecnt_t samples)
{
	// Asks a real ring for its size, so any rounding the ring does is in the expected value too.
	// Requests below 8192 samples count as 8192: ring_for (100) equals ring_for (8192).
	return (samplecnt_t) Kiln::RingBuffer<Sample> ((uint32_t) std::max<samplecnt_t> (samples, 8192)).bufsize () - 1;
}

/* where the clicks of got begin, and how many sign changes their first
 * 10 ms hold (the pitch) */
std::vector<std::pair<size_t, int>>
onsets (std::vector<float> const& got, size_t ms10)
{
	std::vector<std::pair<size_t, int>> r;
	for (size_t i = 0; i < got.size ();) {
		// Exactly 0 is taken as silence, so the first sample that differs begins a click.
		if (got[i] == 0.f) {
			++i;
			continue;
		}
		int k = 0;
		for (size_t j = i + 1; j < i + ms10 && j < got.size (); ++j) {
			// Zero counts as positive here, so a wave that touches 0 from above and rises again
			// adds nothing. At 48000 Hz the window is 480 samples, in which a 3000 Hz tone changes
			// sign about 60 times.
			k += (got[j - 1] < 0.f) != (got[j] < 0.f);
		}
		r.emplace_back (i, k);
		// Skips 20 ms, the length of the sound files the click test writes, so that a zero
		// crossing inside a click is not taken for the start of another.
		i += 2 * ms10;
	}
	return r;
}

} // namespace

TEST_F (SessionTest, TheUndoDepthTrimsTheHistoryAndTheSavedDepthIsWhatIsSaved)
{
	struct Restore {
		~Restore ()
		{
			Config->set_history_depth (0);
			Config->set_save_history (true);
			Config->set_save_history_depth (20);
		}
	} restore;
	auto s = make_session ("undo");
	add_steps (*s, 10);
	EXPECT_EQ (s->undo ().undo_depth (), 10u) << "no limit by default";
	Config->set_history_depth (4);
	EXPECT_EQ (s->undo ().undo_depth (), 4u) << "the oldest steps go at once";
	add_steps (*s, 3);
	// The limit holds for new steps as well: 4 and 3 more are trimmed back to 4.
	EXPECT_EQ (s->undo ().undo_depth (), 4u);
	Config->set_history_depth (0);
	add_steps (*s, 3);
	// Lifting the limit does not bring back what was trimmed: the 4 that were kept and 3 new ones
	// make 7.
	EXPECT_EQ (s->undo ().undo_depth (), 7u);

	const std::string history = folder ("undo") + "/undo.history";
	// Each row saves the same 7 steps. A saved depth of 100 writes all 7, since there are no more.
	// A saved depth of 0 writes a file with no steps in it, unlike the history depth, where 0
	// means no limit.
	struct Case {
		bool save;
		int depth;
		int saved; // -1: no file
	} const cases[] = { { true, 2, 2 }, { true, 100, 7 }, { true, 0, 0 }, { false, 5, -1 } };
	// The file of the row before is deleted first, so that the missing file in the last row shows
	// that nothing was written.
	for (Case const& c : cases) {
		SCOPED_TRACE (std::to_string (c.save) + " " + std::to_string (c.depth));
		::unlink (history.c_str ());
		Config->set_save_history (c.save);
		Config->set_save_history_depth (c.depth);
		ASSERT_EQ (s->state ().save_state (""), 0);
		XMLTree t;
		if (c.saved < 0) {
			EXPECT_FALSE (Glib::file_test (history, Glib::FILE_TEST_EXISTS));
			continue;
		}
		ASSERT_TRUE (t.read (history));
		EXPECT_EQ (t.root ()->name (), "UndoHistory");
		EXPECT_EQ ((int) t.root ()->children ().size (), c.saved);
	}
}

TEST_F (SessionTest, TheBufferLengthsResizeTheTracksRings)
{
	struct Restore {
		~Restore ()
		{
			Config->set_buffering_preset (MediumSession);
			Config->set_audio_playback_buffer_seconds (5.f);
			Config->set_audio_capture_buffer_seconds (5.f);
		}
	} restore;
	auto s = make_session ("rings");
	boost::shared_ptr<AudioTrack> t = add_tone_track (*s, 1, 0.5, rate * 4);
	DiskReader* r = t->disk_reader ();
	DiskWriter* w = t->disk_writer ();
	// Both rings start at the 5 seconds that Restore sets again at the end.
	ASSERT_EQ (r->capacity (), ring_for (5 * rate));
	ASSERT_EQ (w->capacity (), ring_for (5 * rate));

	struct Case {
		const char* why;
		BufferingPreset preset;
		float playback, capture; // with the custom preset
		float seconds;           // what both rings then hold
	} const cases[] = {
		{ "custom, longer", CustomBuffering, 20.f, 20.f, 20.f },
		{ "custom, shorter", CustomBuffering, 1.f, 1.f, 1.f },
		{ "large sessions", LargeSession, 0, 0, 2.f },
		{ "small sessions", SmallSession, 0, 0, 10.f },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		Config->set_buffering_preset (c.preset);
		// The seconds are set by hand for the custom preset alone. In the other rows the preset
		// decides them, and the zeros in the table are not used.
		if (c.preset == CustomBuffering) {
			Config->set_audio_playback_buffer_seconds (c.playback);
			Config->set_audio_capture_buffer_seconds (c.capture);
		}
		// Shows that a fixed preset changes the option itself: 2 seconds for LargeSession and 10
		// for SmallSession.
		EXPECT_EQ (Config->get_audio_playback_buffer_seconds (), c.seconds);
		EXPECT_EQ (w->capacity (), ring_for ((samplecnt_t) (c.seconds * rate))) << "the stopped writer at once";
		/* the reader takes them in from the next place it plays */
		s->transport ().request_locate (rate / 2, true);
		// request_locate only asks for the move, so the reader's new size is waited for and not
		// expected on return.
		EXPECT_TRUE (eventually ([&] { return r->capacity () == ring_for ((samplecnt_t) (c.seconds * rate)); }))
			<< r->capacity ();
		// The next row expects the writer to change at once, which is claimed for a stopped one,
		// so the transport has to be at rest before the loop goes on.
		s->transport ().request_stop ();
		ASSERT_TRUE (eventually ([&] { return !s->transport ().transport_rolling (); }));
	}
}

/* A 120 BPM session in 4/4: the click on every half second, the bar's
 * first beat with the emphasis sound, on the click's own output; the
 * master hears it only while that output is connected nowhere. */
TEST_F (SessionTest, TheClickPlaysItsSoundsOnEveryBeatOfA120BpmSession)
{
	struct Restore {
		~Restore ()
		{
			Config->set_clicking (false);
			Config->set_click_sound ("");
			Config->set_click_emphasis_sound ("");
			Config->set_use_click_emphasis (true);
		}
	} restore;
	auto s = make_session ("click120");
	// At 120 quarter notes a minute a beat lasts half a second, 24000 samples at 48000 Hz.
	s->tempo_map ().add_tempo (0, 120, 4);
	s->tempo_map ().add_meter (1, 4, 4);
	ASSERT_TRUE (s->ports ().click_io ());
	ASSERT_EQ (s->ports ().click_io ()->name (), "Click");
	ASSERT_EQ (s->ports ().click_io ()->n_ports ().n_audio (), 1u);

	const std::string high = tmp.file ("high.wav"), low = tmp.file ("low.wav"), fifo = tmp.file ("fifo");
	// Both sounds last 20 ms. Over the first 10 ms the 3000 Hz tone changes sign about 60 times
	// and the 500 Hz one about 10 times, which is how the test tells them apart.
	write_tone (high, rate, 1, 3000.0, 0.5, rate / 50);
	write_tone (low, rate, 2, 500.0, 0.5, rate / 50);
	// Opening a FIFO to read normally blocks until something opens it for writing, so a click
	// loader that simply opened the path would hang the test here.
	ASSERT_EQ (::mkfifo (fifo.c_str (), 0600), 0);
	const size_t ms10 = rate / 100;
	/* sign changes in the first 10 ms */
	const int builtin = 20, builtin_accent = 40, high_k = 60, low_k = 10;
	// A file that cannot be used gives a warning and the built-in sound in its place. An empty
	// emphasis file falls back to the built-in accent without a warning, even when the beat has a
	// file of its own.
	struct Case {
		const char* why;
		std::string click, emphasis;
		bool use_emphasis;
		int beat, first; // pitch of a beat, of a bar's first
		bool warned;
	} const cases[] = {
		{ "built-in", "", "", true, builtin, builtin_accent, false },
		{ "files", high, low, true, high_k, low_k, false },
		{ "files, no emphasis", high, low, false, high_k, high_k, false },
		{ "no emphasis file", high, "", true, high_k, builtin_accent, false },
		{ "built-in, no emphasis", "", "", false, builtin, builtin, false },
		{ "a FIFO", fifo, "", true, builtin, builtin_accent, true },
		{ "no such file", tmp.file ("none.wav"), "", true, builtin, builtin_accent, true },
	};
	Config->set_clicking (true);
	// With the engine stopped the blocks are processed only by the calls below, so no block is
	// missed or played between two reads of the buffer.
	ASSERT_EQ (engine->stop (), 0);
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		// Made anew for each row, before the sounds are set, so it holds only what those settings
		// report.
		Messages told;
		Config->set_click_sound (c.click);
		Config->set_click_emphasis_sound (c.emphasis);
		Config->set_use_click_emphasis (c.use_emphasis);
		EXPECT_EQ (told.text.empty (), !c.warned) << told.text;

		boost::shared_ptr<Tap> master (new Tap (*s, 4 * rate));
		ASSERT_EQ (s->routes ().master_out ()->add_processor (master, 0), 0);
		s->transport ().request_locate (0);
		s->transport ().request_transport_speed (1.0);
		// The two requests are carried out by the processing itself, so blocks are run until the
		// position leaves 0.
		while (s->transport ().transport_sample () == 0) {
			engine->process_callback (block);
		}
		/* the rolling starts at 0: the first block was played already */
		std::vector<float> out (s->ports ().click_io ()->audio (0)->buffer ().data (),
					s->ports ().click_io ()->audio (0)->buffer ().data () + block);
		// The buffer holds one block at a time and is overwritten by the next, so it is copied
		// after every call until 4 seconds are gathered.
		while (out.size () < (size_t) (4 * rate)) {
			engine->process_callback (block);
			Sample const* d = s->ports ().click_io ()->audio (0)->buffer ().data ();
			out.insert (out.end (), d, d + block);
		}
		s->transport ().request_stop ();
		// The stop is only a request; this block lets it take effect before the tap is taken out
		// of the master.
		engine->process_callback (block);
		s->routes ().master_out ()->remove_processor (master);

		std::vector<std::pair<size_t, int>> const got = onsets (out, ms10);
		ASSERT_EQ (got.size (), 8u) << "two bars of four beats";
		for (size_t k = 0; k < got.size (); ++k) {
			/* within two samples of each half second (a tone starts at 0) */
			EXPECT_NEAR ((double) got[k].first, (double) k * rate / 2, 2.0) << "beat " << k;
			// Beats 0 and 4 begin the two bars and must have the pitch in first; the other six
			// must have the one in beat.
			EXPECT_NEAR (got[k].second, k % 4 == 0 ? c.first : c.beat, 2) << "beat " << k;
		}
		EXPECT_EQ (onsets (master->got (), ms10).size (), 8u) << "the master hears an unconnected click";
	}

	/* connected, the click is its output's alone */
	ASSERT_EQ (engine->start (), 0);
	std::vector<std::string> outs;
	// Ports that take input and are physical are the hardware's outputs as seen from the program,
	// so this is a place a click could really go to.
	engine->get_ports ("", DataType::AUDIO, PortFlags (IsInput | IsPhysical), outs);
	ASSERT_FALSE (outs.empty ());
	ASSERT_EQ (s->ports ().click_io ()->connect (0, outs.front ()), 0);
	ASSERT_TRUE (eventually ([&] { return s->ports ().click_io ()->connected_to (outs.front ()); }));
	ASSERT_EQ (engine->stop (), 0);
	boost::shared_ptr<Tap> master (new Tap (*s, 2 * rate));
	ASSERT_EQ (s->routes ().master_out ()->add_processor (master, 0), 0);
	// Measured on the click's own output, so that the silence found in the master cannot come from
	// a click that did not sound at all.
	float loudest = 0.f;
	s->transport ().request_locate (0);
	s->transport ().request_transport_speed (1.0);
	// The tap is full after 2 seconds, time enough for four beats.
	while (!master->full ()) {
		engine->process_callback (block);
		Sample const* d = s->ports ().click_io ()->audio (0)->buffer ().data ();
		for (int i = 0; i < block; ++i) {
			loudest = std::max (loudest, std::fabs (d[i]));
		}
	}
	s->transport ().request_stop ();
	engine->process_callback (block);
	s->routes ().master_out ()->remove_processor (master);
	EXPECT_GT (loudest, 0.1f);
	EXPECT_TRUE (onsets (master->got (), ms10).empty ());
	ASSERT_EQ (engine->start (), 0);

	/* the session keeps where its click goes */
	ASSERT_EQ (s->state ().save_state (""), 0);
	s.reset ();
	s = load_session ("click120");
	ASSERT_TRUE (s->ports ().click_io ());
	// Waited for, because the connection need not be in place yet when the load returns.
	EXPECT_TRUE (eventually ([&] { return s->ports ().click_io ()->connected_to (outs.front ()); }));
}

/* The flags go to the configuration folder's file on every change and are
 * read from it whole; a damaged file or one that is no regular file gives
 * a warning, and a damaged one is moved aside, not overwritten. */
TEST_F (SessionTest, MidiPortFlagsAreKeptInTheConfigurationFolder)
{
	const std::string port = "pads:midi_out", file = PortManager::midi_port_flags_file ();
	ASSERT_FALSE (file.empty ());
	// Reads the file from disk at each call, so the checks see what was written and not what the
	// engine remembers. A file without a root gives an empty list, and flags that cannot be read
	// show as -1.
	auto saved = [&file] () {
		std::vector<std::pair<std::string, int>> got;
		XMLTree t (file);
		for (XMLNode const* n : t.root () ? t.root ()->children ("Port") : XMLNodeList ()) {
			std::string name;
			int f = -1;
			n->get_property ("name", name);
			n->get_property ("flags", f);
			got.emplace_back (name, f);
		}
		return got;
	};
	typedef std::vector<std::pair<std::string, int>> Saved;
	engine->add_midi_port_flags (port, MidiPortMusic);
	engine->add_midi_port_flags (port, MidiPortSelection);
	// Two adds for one port make a single entry with both bits set.
	EXPECT_EQ (saved (), (Saved { { port, MidiPortMusic | MidiPortSelection } }));
	engine->remove_midi_port_flags (port, MidiPortMusic);
	engine->remove_midi_port_flags (port, MidiPortSelection);
	// With its last flag gone the port has no entry left in the file, not one with flags of 0.
	EXPECT_EQ (saved (), Saved ());

	int info = 0;
	Kiln::ScopedConnectionList conns;
	engine->MidiPortInfoChanged.connect_same_thread (conns, [&info] () { ++info; });
	// In the first row 70 is 64 + 4 + 2. The unknown bit is dropped and the two known ones are
	// kept, and the entries without a name or with unreadable flags do not make the file count as
	// damaged.
	struct Case {
		const char* what;
		const char* text;
		MidiPortFlags read;
		bool aside;
	} const cases[] = {
		{ "a port, an unknown bit, a port without a name",
		  "<MidiPortFlags><Port name=\"pads:midi_out\" flags=\"70\"/><Port flags=\"1\"/>"
		  "<Port name=\"x\" flags=\"many\"/></MidiPortFlags>",
		  MidiPortFlags (MidiPortControl | MidiPortSelection), false },
		{ "cut off", "<MidiPortFlags><Port name=\"pads:midi_out\" fl", MidiPortFlags (0), true },
		{ "another document", "<PluginStatuses/>", MidiPortFlags (0), true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		::unlink ((file + ".damaged").c_str ());
		{
			std::ofstream f (file);
			// The inner block closes the stream, so the text is on disk before the engine loads
			// it.
			f << c.text;
		}
		info = 0;
		engine->load_midi_port_flags ();
		EXPECT_EQ (engine->midi_port_information (port).properties, c.read);
		// A file that loads is told once, however many ports it names; a damaged one is not told
		// at all.
		EXPECT_EQ (info, c.aside ? 0 : 1);
		EXPECT_EQ (Glib::file_test (file + ".damaged", Glib::FILE_TEST_EXISTS), c.aside);
		EXPECT_EQ (Glib::file_test (file, Glib::FILE_TEST_EXISTS), !c.aside);
		// Leaves the port without flags, so that the 0 expected in the next row is not spoiled by
		// what this one loaded.
		engine->remove_midi_port_flags (port, MidiPortControl);
		engine->remove_midi_port_flags (port, MidiPortSelection);
	}
	/* a FIFO in its place is not read, and is left there */
	::unlink (file.c_str ());
	::unlink ((file + ".damaged").c_str ());
	ASSERT_EQ (0, mkfifo (file.c_str (), 0600));
	// Like the click's FIFO, this one has no writer, so the load must return without waiting for
	// one.
	engine->load_midi_port_flags ();
	EXPECT_EQ (engine->midi_port_information (port).properties, MidiPortFlags (0));
	EXPECT_TRUE (Glib::file_test (file, Glib::FILE_TEST_EXISTS));
	EXPECT_FALSE (Glib::file_test (file + ".damaged", Glib::FILE_TEST_EXISTS));
	::unlink (file.c_str ());
}

/* The flags of a MIDI port of another program are the engine's, told on
 * every change; a flagged port that went is still known, as gone. */
TEST_F (SessionTest, MidiPortFlagsAreKeptAndToldForPortsThatCameAndWent)
{
	int info = 0, selection = 0;
	Kiln::ScopedConnectionList conns;
	engine->MidiPortInfoChanged.connect_same_thread (conns, [&info] () { ++info; });
	engine->MidiSelectionPortsChanged.connect_same_thread (conns, [&selection] () { ++selection; });
	const std::string gone = "keyboard:midi_out";
	std::vector<std::string> known;
	engine->get_known_midi_ports (known);
	// The port is unknown at first, so finding it in the list further down is due to its flags
	// alone.
	EXPECT_TRUE (std::find (known.begin (), known.end (), gone) == known.end ());

	engine->add_midi_port_flags (gone, MidiPortMusic);
	engine->add_midi_port_flags (gone, MidiPortSelection);
	engine->add_midi_port_flags (gone, MidiPortMusic);
	// Three adds, but the last repeats a flag that is already set, which leaves two changes. Only
	// one of them touched the selection flag, so the other signal came once.
	EXPECT_EQ (info, 2) << "an equal flag is no change";
	EXPECT_EQ (selection, 1);
	known.clear ();
	engine->get_known_midi_ports (known);
	EXPECT_TRUE (std::find (known.begin (), known.end (), gone) != known.end ());
	MidiPortInformation i = engine->midi_port_information (gone);
	// The port is known by its flags only; nothing of that name is registered with the engine.
	EXPECT_FALSE (i.exists);
	EXPECT_EQ (i.properties, MidiPortFlags (MidiPortMusic | MidiPortSelection));

	engine->remove_midi_port_flags (gone, MidiPortMusic);
	engine->remove_midi_port_flags (gone, MidiPortSelection);
	// Each removal is a change too: 2 and 2 make 4, and the selection signal goes from 1 to 2.
	EXPECT_EQ (info, 4);
	EXPECT_EQ (selection, 2);
	EXPECT_EQ (engine->midi_port_information (gone).properties, MidiPortFlags (0));
	known.clear ();
	engine->get_known_midi_ports (known);
	EXPECT_TRUE (std::find (known.begin (), known.end (), gone) == known.end ()) << "no flags, not kept";
}
