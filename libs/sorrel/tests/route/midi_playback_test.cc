/* MIDI tracks play their regions through their instrument: notes sound
 * where their beats lie on the timeline, stop at their region's end, move
 * with the tempo, a muted region is silent, and controller points play as
 * drawn. Checked by rendering. */
#include <atomic>
#include <memory>

#include <glibmm/miscutils.h>

#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_media.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/source_factory.h"
#include "sorrel/tempo.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

/* a note from beat 1 to beat 2 of its source */
boost::shared_ptr<MidiSource>
one_note (Session& s, std::string const& name)
{
	boost::shared_ptr<MidiSource> src =
		SourceFactory::createWritable (s, Glib::build_filename (s.midi_path (), name + ".mid"));
	Glib::Threads::Mutex::Lock lm (src->mutex ());
	src->mark_streaming_write_started (lm, 0);
	const uint8_t on[] = { 0x90, 69, 100 }, off[] = { 0x80, 69, 0 };
	src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (1, 0), 3, on));
	src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (2, 0), 3, off));
	src->mark_streaming_write_completed (lm);
	return src;
}

/* An instrument that keeps the messages it is handed. */
class MidiProbe : public Plugin
{
public:
	explicit MidiProbe (bool takes_midi = true)
		: _takes_midi (takes_midi)
	{
		PortInfo out;
		out.is_audio = true;
		_ports.assign (2, out);
		_controls.assign (2, 0.f);
		seen.reserve (64);
	}
	std::string name () const override { return "probe"; }
	std::string label () const override { return "probe"; }
	std::string maker () const override { return ""; }
	uint32_t unique_id () const override { return 1; }
	bool has_midi_input () const override { return _takes_midi; }
	void connect_midi (MidiBuffer const* b) noexcept override { _in = b; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t, Sample*) noexcept override {}
	void run (pframes_t) noexcept override
	{
		if (_in) {
			_in->for_each ([this] (pframes_t, uint32_t size, uint8_t const* d) {
				if (seen.size () < seen.capacity ()) {
					seen.push_back (std::vector<uint8_t> (d, d + size));
				}
			});
		}
	}
	std::vector<std::vector<uint8_t>> seen;

private:
	bool _takes_midi;
	MidiBuffer const* _in = nullptr;
};

} // namespace

TEST_F (SessionTest, MidiRegionsPlayThroughTheInstrument)
{
	std::shared_ptr<PluginInfo> synth = lv2_plugin ("urn:martenzeta:test:probe-synth");
	ASSERT_TRUE (synth) << "the test instrument is not installed";
	auto s = make_session ("midi-play");
	auto tracks = s->routes ().new_midi_track (ChanCount (DataType::AUDIO, 2), ChanCount (DataType::AUDIO, 2), true,
						   synth, nullptr, nullptr, 1, "Keys");
	ASSERT_EQ (tracks.size (), 1u);
	boost::shared_ptr<MidiTrack> t = tracks.front ();
	ASSERT_TRUE (t->the_instrument ());
	const samplepos_t at = 2 * rate; // a quarter is 24000 samples at 120 a minute
	boost::shared_ptr<MidiRegion> r =
		MidiRegion::create (*s, Region::SourceList (1, one_note (*s, "a")), "a", 0, 3 * rate);
	t->playlist ()->add_region (r, at);

	auto render = [&] () {
		Rendered out;
		std::atomic<bool> done { false };
		EXPECT_EQ (s->renderer ().start_render_from_reset (
				   0, 5 * rate,
				   [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
					   return out.collect (ch, n, nf);
				   },
				   [&] (bool) { done = true; }),
			   0);
		EXPECT_TRUE (eventually ([&] { return done.load (); }));
		return out.chans.empty () ? std::vector<float> () : out.chans[0];
	};
	/* sound from..to, silence elsewhere (a block's slack at each edge) */
	auto expect_note = [&] (std::vector<float> const& got, samplepos_t from, samplepos_t to, const char* why) {
		ASSERT_GE (got.size (), (size_t) (5 * rate)) << why;
		const size_t slack = 2 * block;
		EXPECT_LT (rms (got, 0, from - slack), 1e-6) << why << ": sound before the note";
		EXPECT_GT (rms (got, from + slack, to - slack), 0.01) << why << ": the note is not heard";
		EXPECT_LT (rms (got, to + slack, got.size ()), 1e-6) << why << ": sound after the note's end";
	};

	expect_note (render (), at + rate / 2, at + rate, "as placed");

	/* a region that ends inside the note stops it there */
	r->set_length (rate / 2 + rate / 4);
	expect_note (render (), at + rate / 2, at + rate / 2 + rate / 4, "cut short by the region's end");
	r->set_length (3 * rate);

	/* an edited note plays where the edit put it, and back where it was after the undo */
	MidiModel& model = r->midi_source ()->model ();
	MidiModel::NoteDiffCommand* c = model.new_note_diff_command ("move");
	c->change (*model.notes ().begin (), MidiModel::NoteDiffCommand::StartTime, Horolog::Beats (2, 0));
	model.apply_command (*s, c);
	expect_note (render (), at + rate, at + rate * 3 / 2, "moved a beat later");
	s->undo ().undo ();
	expect_note (render (), at + rate / 2, at + rate, "moved back");

	/* twice the tempo: the beat comes sooner after the region's start */
	s->tempo_map ().add_tempo (0, 240, 4);
	expect_note (render (), r->position () + rate / 4, r->position () + rate / 2, "at twice the tempo");

	/* muted, nothing */
	r->set_muted (true);
	std::vector<float> muted = render ();
	EXPECT_LT (rms (muted, 0, muted.size ()), 1e-6) << "a muted region plays";
}

/* On the running engine: a stop while a note sounds ends it. */
TEST_F (SessionTest, AStopEndsTheNotesARegionLeftSounding)
{
	std::shared_ptr<PluginInfo> synth = lv2_plugin ("urn:martenzeta:test:probe-synth");
	ASSERT_TRUE (synth);
	auto s = make_session ("midi-stop");
	auto t = s->routes ()
			 .new_midi_track (ChanCount (DataType::AUDIO, 2), ChanCount (DataType::AUDIO, 2), true, synth,
					  nullptr, nullptr, 1, "Keys")
			 .front ();
	boost::shared_ptr<MidiRegion> r =
		MidiRegion::create (*s, Region::SourceList (1, one_note (*s, "b")), "b", 0, 3 * rate);
	t->playlist ()->add_region (r, 0);
	ASSERT_EQ (engine->stop (), 0);
	boost::shared_ptr<Tap> heard (new Tap (*s, 64 * block));
	ASSERT_EQ (s->routes ().master_out ()->add_processor (heard, 0), 0);

	s->transport ().request_locate (rate / 2 - 4 * block); // the note starts four blocks on
	s->transport ().request_transport_speed (1.0);
	for (int i = 0; i < 12; ++i) {
		engine->process_callback (block);
	}
	s->transport ().request_stop ();
	for (int i = 0; i < 24; ++i) {
		engine->process_callback (block);
	}
	std::vector<float> const got = heard->got ();
	EXPECT_LT (rms (got, 0, 3 * block), 1e-6) << "sound before the note";
	EXPECT_GT (rms (got, 6 * block, 12 * block), 0.01) << "the note does not sound";
	EXPECT_LT (rms (got, 14 * block, 36 * block), 1e-6) << "the note sounds on after the stop";
	s->routes ().master_out ()->remove_processor (heard);
	engine->start ();
}

/* What comes in and what the regions play reach the instrument as one
 * stream in time order; what does not fit is dropped, never overrun. */
TEST (MidiBuffer, MergesTwoStreamsInTimeOrder)
{
	MidiBuffer in, played, out;
	const uint8_t a[3] = { 0x90, 1, 1 }, b[3] = { 0x90, 2, 1 };
	for (pframes_t t : { 0u, 5u, 5u, 9u }) {
		in.push_back (t, 3, a);
	}
	for (pframes_t t : { 1u, 5u, 200u }) {
		played.push_back (t, 3, b);
	}
	out.merge (in, played);
	std::vector<std::pair<pframes_t, int>> got;
	out.for_each ([&] (pframes_t t, uint32_t, uint8_t const* d) { got.emplace_back (t, d[1]); });
	EXPECT_EQ (got, (std::vector<std::pair<pframes_t, int>> {
				{ 0, 1 }, { 1, 2 }, { 5, 1 }, { 5, 1 }, { 5, 2 }, { 9, 1 }, { 200, 2 } }));

	MidiBuffer small (32), full;
	for (int i = 0; i < 10; ++i) {
		full.push_back (i, 3, a);
	}
	small.merge (full, played);
	size_t n = 0;
	small.for_each ([&] (pframes_t, uint32_t, uint8_t const*) { ++n; });
	EXPECT_EQ (n, 2u) << "as many as fit, from the start";
	in.swap (small);
	EXPECT_EQ (in.capacity (), 32u);
}

/* The MIDI at a track's input reaches its instrument only while the track
 * takes its input; the choice is kept in the state, and the exclusive form
 * sets the other MIDI tracks the opposite way. */
TEST_F (SessionTest, MidiInputReachesTheInstrumentOnlyWhileActive)
{
	std::shared_ptr<PluginInfo> synth = lv2_plugin ("urn:martenzeta:test:probe-synth");
	ASSERT_TRUE (synth);
	auto s = make_session ("midi-input");
	auto tracks = s->routes ().new_midi_track (ChanCount (DataType::AUDIO, 2), ChanCount (DataType::AUDIO, 2), true,
						   synth, nullptr, nullptr, 3, "Keys");
	ASSERT_EQ (tracks.size (), 3u);
	boost::shared_ptr<MidiTrack> t = tracks.front ();
	EXPECT_TRUE (t->input_active ()) << "a new track takes its input";
	ASSERT_TRUE (t->midi_input ());

	/* a port of our own played into the track's input, the engine's
	 * cycles run by the test */
	ASSERT_EQ (engine->stop (), 0);
	PortEngine* pe = engine->port_engine ();
	PortEngine::PortHandle feeder = pe->register_port ("feeder", DataType::MIDI, IsOutput);
	ASSERT_TRUE (feeder);
	ASSERT_EQ (pe->connect (pe->get_port_name (feeder), t->midi_input ()->full_name ()), 0);
	boost::shared_ptr<Tap> heard (new Tap (*s, 16 * block));
	ASSERT_EQ (s->routes ().master_out ()->add_processor (heard, 0), 0);
	auto play = [&] () {
		void* buf = pe->get_buffer (feeder, block);
		pe->midi_clear (buf);
		const uint8_t on[] = { 0x90, 69, 100 };
		pe->midi_event_put (buf, 0, on, 3);
		heard->clear ();
		for (int i = 0; i < 16; ++i) {
			engine->process_callback (block);
		}
		pe->midi_clear (buf);
		std::vector<float> const got = heard->got ();
		return rms (got, 0, got.size ());
	};

	int changes = 0;
	Kiln::ScopedConnection c;
	t->InputActiveChanged.connect_same_thread (c, [&] { ++changes; });
	t->set_input_active (false);
	t->set_input_active (false);
	EXPECT_EQ (changes, 1) << "told once per change";
	EXPECT_LT (play (), 1e-6) << "an inactive input is not heard";
	t->set_input_active (true);
	EXPECT_GT (play (), 0.01) << "an active input plays the instrument";
	s->routes ().master_out ()->remove_processor (heard);
	pe->unregister_port (feeder);
	engine->start ();

	/* the session's exclusive form, plain and flipping the others */
	struct Case {
		bool onoff, flip;
		bool want[3];
	} const cases[] = {
		{ false, false, { false, true, true } },
		{ true, true, { true, false, false } },
		{ false, true, { false, true, true } },
	};
	for (Case const& k : cases) {
		boost::shared_ptr<RouteList> rl (new RouteList (1, t));
		s->routes ().set_exclusive_input_active (rl, k.onoff, k.flip);
		int n = 0;
		for (boost::shared_ptr<MidiTrack> const& m : tracks) {
			EXPECT_EQ (k.want[n], m->input_active ()) << "track " << n << ", " << k.onoff << " " << k.flip;
			++n;
		}
	}

	/* kept in the state: the first track takes its input, the others not */
	ASSERT_EQ (s->state ().save_state (), 0);
	std::vector<std::string> names;
	for (boost::shared_ptr<MidiTrack> const& m : tracks) {
		names.push_back (m->name ());
	}
	tracks.clear ();
	t.reset ();
	s.reset ();
	auto again = load_session ("midi-input");
	bool const want[] = { false, true, true };
	for (int n = 0; n < 3; ++n) {
		boost::shared_ptr<MidiTrack> m =
			boost::dynamic_pointer_cast<MidiTrack> (again->routes ().route_by_name (names[n]));
		ASSERT_TRUE (m) << n;
		EXPECT_EQ (want[n], m->input_active ()) << n;
	}
}

/* What the GUI sends an instrument (a patch choice) reaches it in the next
 * cycle, once, even with the track's input off; a plug-in without MIDI and
 * what is no MIDI message are refused. */
TEST_F (SessionTest, ImmediateEventsReachTheInstrument)
{
	auto s = make_session ("midi-immediate");
	boost::shared_ptr<MidiTrack> t = s->routes ().new_midi_track (1, "Keys").front ();
	boost::shared_ptr<MidiProbe> probe (new MidiProbe);
	boost::shared_ptr<PluginInsert> pi (new PluginInsert (
		*s, "probe", [probe] () { return probe; }, 2));
	ASSERT_EQ (t->add_processor (pi, 0), 0);
	ASSERT_EQ (t->the_instrument (), pi);
	EXPECT_FALSE (pi->midnam_provider ()) << "a plug-in without note names";
	ASSERT_EQ (engine->stop (), 0);
	t->set_input_active (false);

	const uint8_t bank[3] = { 0xb3, 0, 1 }, program[2] = { 0xc3, 42 }, data_first[2] = { 42, 0xc3 };
	EXPECT_TRUE (pi->write_immediate_event (3, bank));
	EXPECT_TRUE (pi->write_immediate_event (2, program));
	EXPECT_FALSE (pi->write_immediate_event (2, data_first));
	EXPECT_FALSE (pi->write_immediate_event (0, program));
	EXPECT_FALSE (pi->write_immediate_event (4, bank));
	boost::shared_ptr<MidiProbe> effect (new MidiProbe (false));
	PluginInsert fx (
		*s, "effect", [effect] () { return effect; }, 2);
	EXPECT_FALSE (fx.write_immediate_event (2, program)) << "a plug-in that takes no MIDI";

	engine->process_callback (block);
	engine->process_callback (block);
	EXPECT_EQ (probe->seen, (std::vector<std::vector<uint8_t>> { { 0xb3, 0, 1 }, { 0xc3, 42 } }))
		<< "each message once, in order";
	t->set_input_active (true);
	engine->start ();
}

/* A MIDI track's own bank select and program controls: a value set goes
 * to the instrument at once, what is no such control is refused, and the
 * values come back with the track's state, a value that moves sent again. */
TEST_F (SessionTest, ATracksBankAndProgramControlsReachTheInstrumentAndAreKept)
{
	auto s = make_session ("midi-program-controls");
	boost::shared_ptr<MidiTrack> t = s->routes ().new_midi_track (1, "Keys").front ();
	boost::shared_ptr<MidiProbe> probe (new MidiProbe);
	ASSERT_EQ (t->add_processor (boost::shared_ptr<PluginInsert> (new PluginInsert (
					     *s, "probe", [probe] () { return probe; }, 2)),
				     0),
		   0);
	ASSERT_EQ (engine->stop (), 0);
	t->set_input_active (false);

	struct Refused {
		Tessera::Parameter p;
		char const* why;
	} const refused[] = {
		{ Tessera::Parameter (MidiCCAutomation, 16, 0), "no 17th channel" },
		{ Tessera::Parameter (MidiCCAutomation, 0, 128), "no controller 128" },
		{ Tessera::Parameter (MidiPgmChangeAutomation, 0, 1), "one program control per channel" },
		{ Tessera::Parameter (GainAutomation), "not a MIDI control" },
	};
	for (Refused const& r : refused) {
		EXPECT_FALSE (t->automation_control (r.p, true)) << r.why;
	}
	const Tessera::Parameter msb (MidiCCAutomation, 2, 0), lsb (MidiCCAutomation, 2, 32),
		pgm (MidiPgmChangeAutomation, 2, 0);
	EXPECT_FALSE (t->automation_control (pgm, false)) << "not made unless asked";
	t->automation_control (msb, true)->set_value (1, Kiln::Controllable::NoGroup);
	boost::shared_ptr<AutomationControl> c = t->automation_control (pgm, true);
	ASSERT_TRUE (c);
	EXPECT_EQ (c, t->automation_control (pgm, false)) << "one control per parameter";
	c->set_value (200, Kiln::Controllable::NoGroup);
	EXPECT_EQ (127, c->get_value ()) << "programs end at 127";
	t->automation_control (lsb, true)->set_value (2, Kiln::Controllable::NoGroup);
	engine->process_callback (block);
	EXPECT_EQ (probe->seen, (std::vector<std::vector<uint8_t>> {
					{ 0xb2, 0, 1 }, { 0xc2, 127 }, { 0xb2, 32, 2 }, { 0xc2, 127 } }))
		<< "the program again after a bank select, once there is a program";

	std::unique_ptr<XMLNode> const state (&t->get_state ());
	t->automation_control (msb, true)->set_value (0, Kiln::Controllable::NoGroup);
	engine->process_callback (block);
	probe->seen.clear ();
	ASSERT_EQ (0, t->set_state (*state, Kiln::Stateful::current_state_version));
	EXPECT_EQ (1, t->automation_control (msb, false)->get_value ());
	EXPECT_EQ (2, t->automation_control (lsb, false)->get_value ());
	EXPECT_EQ (127, t->automation_control (pgm, false)->get_value ());
	engine->process_callback (block);
	EXPECT_EQ (probe->seen, (std::vector<std::vector<uint8_t>> { { 0xb2, 0, 1 }, { 0xc2, 127 } }))
		<< "the one value that moved";
	t->set_input_active (true);
	engine->start ();
}

/* A controller ramp drawn into a region's model plays at the track's
 * instrument as those values in order, and an undone point no more. */
TEST_F (SessionTest, DrawnControllerPointsPlayThroughTheInstrument)
{
	auto s = make_session ("midi-cc");
	boost::shared_ptr<MidiTrack> t = s->routes ().new_midi_track (1, "Keys").front ();
	boost::shared_ptr<MidiProbe> probe (new MidiProbe);
	boost::shared_ptr<PluginInsert> pi (new PluginInsert (
		*s, "probe", [probe] () { return probe; }, 2));
	ASSERT_EQ (t->add_processor (pi, 0), 0);
	boost::shared_ptr<MidiRegion> r =
		MidiRegion::create (*s, Region::SourceList (1, one_note (*s, "cc")), "cc", 0, 3 * rate);
	t->playlist ()->add_region (r, rate);

	MidiModel& model = r->midi_source ()->model ();
	const Tessera::Parameter volume (13, 2, 7);
	MidiModel::ControlDiffCommand* c = model.new_control_diff_command ("draw", volume);
	ASSERT_TRUE (c);
	const uint16_t ramp[] = { 0, 32, 64, 96, 127 };
	for (int i = 0; i < 5; ++i) {
		c->add (MidiModel::ControlPoint { Horolog::Beats (0, i * 960), ramp[i] });
	}
	model.apply_command (*s, c);

	auto played = [&] () {
		probe->seen.clear ();
		std::atomic<bool> done { false };
		EXPECT_EQ (s->renderer ().start_render_from_reset (
				   0, 5 * rate,
				   [] (Sample const* const*, uint32_t, pframes_t, samplepos_t) { return 0; },
				   [&] (bool) { done = true; }),
			   0);
		EXPECT_TRUE (eventually ([&] { return done.load (); }));
		std::vector<int> values;
		for (std::vector<uint8_t> const& m : probe->seen) {
			if (m.size () == 3 && m[0] == 0xb2 && m[1] == 7) {
				values.push_back (m[2]);
			}
		}
		return values;
	};
	EXPECT_EQ (played (), (std::vector<int> { 0, 32, 64, 96, 127 }));

	MidiModel::ControlDiffCommand* m = model.new_control_diff_command ("move", volume);
	m->move (MidiModel::ControlPoint { Horolog::Beats (0, 960), 32 },
		 MidiModel::ControlPoint { Horolog::Beats (0, 960), 40 });
	model.apply_command (*s, m);
	EXPECT_EQ (played (), (std::vector<int> { 0, 40, 64, 96, 127 }));
	s->undo ().undo ();
	s->undo ().undo ();
	EXPECT_TRUE (played ().empty ()) << "the drawing undone";
}

/* A controller's settings in the region's source decide what of its
 * points plays: Off nothing, Discrete the points as they are, Linear a
 * line of values from point to point; other controllers are untouched,
 * and the settings come back with the session. */
TEST_F (SessionTest, AControllersStateAndStyleDecideWhatPlays)
{
	auto s = make_session ("midi-cc-style");
	boost::shared_ptr<MidiTrack> t = s->routes ().new_midi_track (1, "Keys").front ();
	boost::shared_ptr<MidiProbe> probe (new MidiProbe);
	probe->seen.reserve (4096);
	boost::shared_ptr<PluginInsert> pi (new PluginInsert (
		*s, "probe", [probe] () { return probe; }, 2));
	ASSERT_EQ (t->add_processor (pi, 0), 0);
	boost::shared_ptr<MidiRegion> r =
		MidiRegion::create (*s, Region::SourceList (1, one_note (*s, "cc")), "cc", 0, 3 * rate);
	t->playlist ()->add_region (r, rate);
	MidiModel& model = r->midi_source ()->model ();
	const Tessera::Parameter volume (13, 0, 7), pan (13, 0, 10);
	for (auto const& d : { std::make_pair (volume, std::vector<uint16_t> { 0, 100, 40 }),
			       std::make_pair (pan, std::vector<uint16_t> { 10, 20 }) }) {
		MidiModel::ControlDiffCommand* c = model.new_control_diff_command ("draw", d.first);
		/* a beat (half a second) apart */
		for (size_t i = 0; i < d.second.size (); ++i) {
			c->add (MidiModel::ControlPoint { Horolog::Beats ((int32_t) i, 0), d.second[i] });
		}
		model.apply_command (*s, c);
	}

	/* what each controller played, value and session sample */
	auto played = [&] () {
		probe->seen.clear ();
		std::atomic<bool> done { false };
		EXPECT_EQ (s->renderer ().start_render_from_reset (
				   0, 5 * rate,
				   [] (Sample const* const*, uint32_t, pframes_t, samplepos_t) { return 0; },
				   [&] (bool) { done = true; }),
			   0);
		EXPECT_TRUE (eventually ([&] { return done.load (); }));
		std::map<int, std::vector<int>> values;
		for (std::vector<uint8_t> const& m : probe->seen) {
			if (m.size () == 3 && m[0] == 0xb0) {
				values[m[1]].push_back (m[2]);
			}
		}
		return values;
	};
	typedef MidiModel::ControlSettings CS;
	EXPECT_EQ (played ()[7], (std::vector<int> { 0, 100, 40 })) << "as steps at first";

	model.set_control_settings (volume, CS { Off, Tessera::ControlList::Discrete });
	auto off = played ();
	EXPECT_TRUE (off[7].empty ()) << "off: none of its points plays";
	EXPECT_EQ (off[10], (std::vector<int> { 10, 20 })) << "another controller plays on";

	model.set_control_settings (volume, CS { Play, Tessera::ControlList::Linear });
	std::vector<int> line = played ()[7];
	/* every value from 0 up to 100, then down to 40, once each (a value a
	 * millisecond at most, so all of them over half a second) */
	std::vector<int> want;
	for (int v = 0; v <= 100; ++v) {
		want.push_back (v);
	}
	for (int v = 99; v >= 40; --v) {
		want.push_back (v);
	}
	EXPECT_EQ (line, want) << "a line between the points";
	EXPECT_EQ (played ()[10], (std::vector<int> { 10, 20 })) << "the other one still as steps";

	/* the settings are the source's, and are saved with it */
	const std::string name = r->midi_source ()->name ();
	ASSERT_EQ (s->state ().save_state (), 0);
	t.reset ();
	r.reset ();
	pi.reset ();
	s.reset ();
	auto again = load_session ("midi-cc-style");
	boost::shared_ptr<MidiSource> back;
	for (auto const& src : again->media ().sources ()) {
		if (src.second->name () == name) {
			back = boost::dynamic_pointer_cast<MidiSource> (src.second);
		}
	}
	ASSERT_TRUE (back);
	EXPECT_EQ (back->model ().control_settings (volume), (CS { Play, Tessera::ControlList::Linear }));
	EXPECT_EQ (back->model ().control_settings (pan), CS ()) << "untouched, as at first";
}

/* A region's system-exclusive messages reach the instrument whole, at
 * their place among the notes. */
TEST_F (SessionTest, SystemExclusiveMessagesPlayWhole)
{
	auto s = make_session ("midi-sysex");
	boost::shared_ptr<MidiTrack> t = s->routes ().new_midi_track (1, "Keys").front ();
	boost::shared_ptr<MidiProbe> probe (new MidiProbe);
	boost::shared_ptr<PluginInsert> pi (new PluginInsert (
		*s, "probe", [probe] () { return probe; }, 2));
	ASSERT_EQ (t->add_processor (pi, 0), 0);
	std::vector<uint8_t> dump = { 0xf0, 0x41, 0x10, 0x42, 0x12 };
	for (int i = 0; i < 600; ++i) {
		dump.push_back ((uint8_t) (i * 7 % 128));
	}
	dump.push_back (0xf7);
	const std::vector<uint8_t> on = { 0x90, 69, 100 }, off = { 0x80, 69, 0 },
				   reset = { 0xf0, 0x7e, 0x7f, 0x09, 0x01, 0xf7 };
	boost::shared_ptr<MidiSource> src =
		SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "sysex.mid"));
	{
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (0, 0), 6, reset.data ()));
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (1, 0), 3, on.data ()));
		src->append_event_beats (
			lm, MidiModel::Event (1, Horolog::Beats (1, 960), (uint32_t) dump.size (), dump.data ()));
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (2, 0), 3, off.data ()));
		src->mark_streaming_write_completed (lm);
	}
	t->playlist ()->add_region (MidiRegion::create (*s, Region::SourceList (1, src), "sysex", 0, 3 * rate), rate);

	std::atomic<bool> done { false };
	ASSERT_EQ (s->renderer ().start_render_from_reset (
			   0, 5 * rate, [] (Sample const* const*, uint32_t, pframes_t, samplepos_t) { return 0; },
			   [&] (bool) { done = true; }),
		   0);
	ASSERT_TRUE (eventually ([&] { return done.load (); }));
	EXPECT_EQ (probe->seen, (std::vector<std::vector<uint8_t>> { reset, on, dump, off }));
}

/* An audition sounds through the track's instrument at once, with the
 * transport stopped and the input off, until its note-off; what is no MIDI
 * message is refused. */
TEST_F (SessionTest, AnAuditionedNoteSoundsThroughTheTracksInstrument)
{
	std::shared_ptr<PluginInfo> synth = lv2_plugin ("urn:martenzeta:test:probe-synth");
	ASSERT_TRUE (synth);
	auto s = make_session ("midi-audition");
	boost::shared_ptr<MidiTrack> t =
		s->routes ()
			.new_midi_track (ChanCount (DataType::AUDIO, 2), ChanCount (DataType::AUDIO, 2), true, synth,
					 nullptr, nullptr, 1, "Keys")
			.front ();
	ASSERT_TRUE (t);
	ASSERT_EQ (engine->stop (), 0);
	t->set_input_active (false);
	boost::shared_ptr<Tap> heard (new Tap (*s, 8 * block));
	ASSERT_EQ (s->routes ().master_out ()->add_processor (heard, 0), 0);
	auto level = [&] () {
		heard->clear ();
		for (int i = 0; i < 8; ++i) {
			engine->process_callback (block);
		}
		std::vector<float> const got = heard->got ();
		return rms (got, 0, got.size ());
	};

	EXPECT_LT (level (), 1e-6) << "silent before the audition";
	const uint8_t on[3] = { 0x93, 69, 100 }, off[3] = { 0x83, 69, 100 }, data_first[2] = { 69, 0x93 };
	EXPECT_FALSE (t->write_immediate_event (2, data_first));
	EXPECT_FALSE (t->write_immediate_event (4, on));
	EXPECT_FALSE (t->write_immediate_event (0, on));
	EXPECT_LT (level (), 1e-6) << "nothing refused is played";
	ASSERT_TRUE (t->write_immediate_event (3, on));
	EXPECT_GT (level (), 0.01) << "the note sounds while stopped, the input off";
	EXPECT_GT (level (), 0.01) << "and holds until its note-off";
	ASSERT_TRUE (t->write_immediate_event (3, off));
	EXPECT_LT (level (), 1e-6) << "its note-off ends it";

	s->routes ().master_out ()->remove_processor (heard);
	t->set_input_active (true);
	engine->start ();
}

/* A track's playback and capture channel modes: what its regions play and
 * what comes in at its input passes by channel, or moves to one channel;
 * each change is told once, and the modes are kept in the state. */
TEST_F (SessionTest, ChannelModesFilterOrForceWhatTheTrackPlaysAndTakesIn)
{
	auto s = make_session ("midi-channels");
	boost::shared_ptr<MidiTrack> t = s->routes ().new_midi_track (1, "Keys").front ();
	boost::shared_ptr<MidiProbe> probe (new MidiProbe);
	ASSERT_EQ (t->add_processor (boost::shared_ptr<PluginInsert> (new PluginInsert (
					     *s, "probe", [probe] () { return probe; }, 2)),
				     0),
		   0);
	t->playlist ()->add_region (MidiRegion::create (*s, Region::SourceList (1, one_note (*s, "c")), "c", 0, rate),
				    0);
	EXPECT_EQ (AllChannels, t->playback_channel_mode ());
	EXPECT_EQ (AllChannels, t->capture_channel_mode ());

	typedef std::vector<std::vector<uint8_t>> Msgs;
	struct Case {
		ChannelMode mode;
		uint16_t mask;
		Msgs played; // the region's note on channel 1
		Msgs taken;  // a note-on on channel 3 at the input
	} const cases[] = {
		{ AllChannels, 0x0002, { { 0x90, 69, 100 }, { 0x80, 69, 0 } }, { { 0x92, 60, 90 } } },
		{ FilterChannels, 0x0002, {}, {} },
		{ FilterChannels, 0x0005, { { 0x90, 69, 100 }, { 0x80, 69, 0 } }, { { 0x92, 60, 90 } } },
		{ ForceChannel, 0x0028, { { 0x93, 69, 100 }, { 0x83, 69, 0 } }, { { 0x93, 60, 90 } } },
	};
	ASSERT_EQ (engine->stop (), 0);
	PortEngine* pe = engine->port_engine ();
	PortEngine::PortHandle feeder = pe->register_port ("feeder", DataType::MIDI, IsOutput);
	ASSERT_TRUE (feeder);
	ASSERT_EQ (pe->connect (pe->get_port_name (feeder), t->midi_input ()->full_name ()), 0);
	for (Case const& c : cases) {
		t->set_playback_channel_mode (c.mode, c.mask);
		t->set_capture_channel_mode (c.mode, c.mask);
		EXPECT_EQ (c.mode, t->playback_channel_mode ());
		EXPECT_EQ (c.mask, t->capture_channel_mask ());

		/* half a second rolling over the note at beat 1 */
		pe->midi_clear (pe->get_buffer (feeder, block));
		probe->seen.clear ();
		s->transport ().request_locate (rate / 2 - 8 * block);
		s->transport ().request_transport_speed (1.0);
		for (samplecnt_t n = 0; n < rate / 2 + 16 * block; n += block) {
			engine->process_callback (block);
		}
		s->transport ().request_stop ();
		for (int i = 0; i < 8; ++i) {
			engine->process_callback (block);
		}
		Msgs played;
		for (auto const& m : probe->seen) {
			if (m.size () == 3 && (m[0] & 0xe0) == 0x80) {
				played.push_back (m);
			}
		}
		EXPECT_EQ (c.played, played) << "played, mode " << c.mode << " mask " << c.mask;

		probe->seen.clear ();
		void* buf = pe->get_buffer (feeder, block);
		pe->midi_clear (buf);
		const uint8_t on[] = { 0x92, 60, 90 };
		pe->midi_event_put (buf, 0, on, 3);
		engine->process_callback (block);
		pe->midi_clear (buf);
		EXPECT_EQ (c.taken, probe->seen) << "taken in, mode " << c.mode << " mask " << c.mask;
	}
	pe->unregister_port (feeder);
	engine->start ();

	/* each change once, and only a change */
	int modes = 0, masks = 0;
	Kiln::ScopedConnectionList c;
	t->PlaybackChannelModeChanged.connect_same_thread (c, [&] { ++modes; });
	t->PlaybackChannelMaskChanged.connect_same_thread (c, [&] { ++masks; });
	t->set_playback_channel_mode (ForceChannel, 0x0028);
	t->set_playback_channel_mask (0x0028);
	EXPECT_EQ (0, modes + masks);
	t->set_playback_channel_mask (0x0100);
	t->set_playback_channel_mode (FilterChannels, 0x0100);
	EXPECT_EQ (1, modes);
	EXPECT_EQ (1, masks);
	t->set_capture_channel_mode (FilterChannels, 0x0300);

	ASSERT_EQ (s->state ().save_state (), 0);
	const std::string name = t->name ();
	t.reset ();
	s.reset ();
	auto again = load_session ("midi-channels");
	boost::shared_ptr<MidiTrack> m = boost::dynamic_pointer_cast<MidiTrack> (again->routes ().route_by_name (name));
	ASSERT_TRUE (m);
	EXPECT_EQ (FilterChannels, m->playback_channel_mode ());
	EXPECT_EQ (0x0100, m->playback_channel_mask ());
	EXPECT_EQ (FilterChannels, m->capture_channel_mode ());
	EXPECT_EQ (0x0300, m->capture_channel_mask ());
}

/* "initial-program-change", what a MIDI track sends its instrument as the
 * session starts or makes the track: the program on channel 1, a bank
 * select first past 127; -1 sends nothing. */
TEST_F (SessionTest, TheInitialProgramChangeReachesTheInstrument)
{
	struct Keep {
		int32_t const was = Config->get_initial_program_change ();
		~Keep () { Config->set_initial_program_change (was); }
	} const keep;
	auto s = make_session ("midi-initial-program");
	boost::shared_ptr<MidiTrack> t = s->routes ().new_midi_track (1, "Keys").front ();
	boost::shared_ptr<MidiProbe> probe (new MidiProbe);
	ASSERT_EQ (t->add_processor (boost::shared_ptr<PluginInsert> (new PluginInsert (
					     *s, "probe", [probe] () { return probe; }, 2)),
				     0),
		   0);
	ASSERT_EQ (engine->stop (), 0);
	t->set_input_active (false);
	struct Case {
		int32_t value;
		std::vector<std::vector<uint8_t>> sent;
	} const cases[] = {
		{ -1, {} },
		{ 5, { { 0xc0, 5 } } },
		{ 130, { { 0xb0, 0, 0 }, { 0xb0, 32, 1 }, { 0xc0, 2 } } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.value);
		engine->process_callback (block);
		probe->seen.clear ();
		Config->set_initial_program_change (c.value);
		t->send_initial_program_change ();
		engine->process_callback (block);
		engine->process_callback (block);
		EXPECT_EQ (c.sent, probe->seen);
	}
	t->set_input_active (true);
	engine->start ();
}
