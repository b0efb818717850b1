/*
 * Runs routes of each kind through whole sessions and checks their settings, their numbers and
 * order, and the sound and MIDI they pass. The tests about saving build a session in an inner
 * scope, save it, let it go and look everything up by name in the loaded one. Those about
 * numbering and batches read the routes back as one string or vector and count notices through
 * connected handlers. The tests of sound render the session or run a plug-in insert on buffers of
 * their own, then compare levels or samples.
 */
#include <algorithm>
#include <atomic>
#include <cmath>

#include "sorrel/audio_backend.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/session_graph.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include <glibmm/miscutils.h>

#include "sorrel/audio_track.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route_group.h"
#include "sorrel/session_render.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/source_factory.h"
#include "sorrel/vca_manager.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

// Serves both to find the plug-in and as the label that instrument_of is expected to return for
// it.
const char* synth_uri = "urn:martenzeta:test:probe-synth";

// A route without a group gives an empty string, which is how the table of wanted values writes
// "no group".
std::string
group_of (Route const& r)
{
	return r.route_group () ? r.route_group ()->name () : std::string ();
}

// Gives an empty string when the route has no instrument, so one comparison covers routes with and
// without one.
std::string
instrument_of (Route const& r)
{
	boost::shared_ptr<PluginInsert> pi = r.the_instrument ();
	return pi ? pi->plugin ()->label () : std::string ();
}

} // namespace

/* Every kind the add-tracks dialog makes, with its settings, comes back
 * from the state file as it was saved. */
TEST_F (SessionTest, RouteKindsAndTheirSettingsSurviveSaveAndLoad)
{
	std::shared_ptr<PluginInfo> synth = lv2_plugin (synth_uri);
	ASSERT_TRUE (synth) << "the test instrument is not installed";
	EXPECT_TRUE (synth->is_instrument ());
	EXPECT_EQ (2u, synth->max_outputs ());

	// One row for each route made below, compared after the load. An empty group or instrument
	// means that the route must have none, so a setting leaking from one route to another shows up
	// too.
	struct Want {
		std::string name;
		PresentationInfo::Flag kind;
		uint32_t channels;
		bool strict_io;
		std::string group;
		std::string instrument;
		bool takes_midi;
	};
	const std::vector<Want> want = {
		{ "Gtr", PresentationInfo::AudioTrack, 1, false, "Band", "", false },
		{ "Keys", PresentationInfo::MidiTrack, 2, true, "Band", synth_uri, true },
		{ "Pads", PresentationInfo::MidiTrack, 2, false, "", "", true },
		{ "Sum", PresentationInfo::AudioBus, 2, true, "", "", false },
		{ "Rack", PresentationInfo::MidiBus, 2, true, "Synths", synth_uri, true },
		{ "Cue", PresentationInfo::FoldbackBus, 2, false, "", "", false },
	};
	{
		auto s = make_session ("kinds");
		RouteGroup* band = new RouteGroup (*s, "Band");
		// Turned off here while mute is left alone; after the load gain must be off and mute still
		// on, so the two flags are seen to be stored apart.
		band->set_gain (false);
		band->set_rgba (0x336699ff);
		RouteGroup* synths = new RouteGroup (*s, "Synths");
		s->groups ().add_route_group (band);

		ASSERT_EQ (1u, s->routes ().new_audio_track (1, 2, band, 1, "Gtr").size ());
		ASSERT_EQ (1u, s->routes ()
				       .new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1),
							true, synth, nullptr, band, 1, "Keys")
				       .size ());
		ASSERT_EQ (1u, s->routes ()
				       .new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1),
							false, nullptr, nullptr, nullptr, 1, "Pads")
				       .size ());
		// Input is switched off on "Pads" and left as it was on "Keys", and both are checked after
		// the load.
		boost::dynamic_pointer_cast<MidiTrack> (s->routes ().route_by_name ("Pads"))->set_input_active (false);
		RouteList sum = s->routes ().new_audio_route (2, 2, nullptr, 1, "Sum");
		ASSERT_EQ (1u, sum.size ());
		sum.front ()->set_strict_io (true);
		/* a group the session does not have yet joins it */
		ASSERT_EQ (1u, s->routes ().new_midi_route (synths, 1, "Rack", true, synth, nullptr).size ());
		ASSERT_EQ (
			1u,
			s->routes ().new_audio_route (2, 2, nullptr, 1, "Cue", PresentationInfo::FoldbackBus).size ());
		/* the order and the hidden flag the group list gives them */
		s->groups ().reorder_route_groups ({ synths });
		synths->set_hidden (true, nullptr);

		// The %n in the name becomes each master's number, which gives "Lead 1" and "Lead 2".
		VCAList vcas = s->vca_manager ().create_vca (2, "Lead %n");
		ASSERT_EQ (2u, vcas.size ());
		// Only the second master is moved, so the gain of a route shows whether that master is
		// among its own.
		vcas.back ()->gain_control ()->set_value (0.5);
		s->routes ().route_by_name ("Gtr")->vca_assign (vcas.back ());
		s->routes ().route_by_name ("Keys")->vca_assign (vcas.front ());
		s->routes ().route_by_name ("Keys")->vca_assign (vcas.back ());
		/* an instrument setting moved off its default */
		boost::shared_ptr<AutomationControl> c =
			s->routes ().route_by_name ("Keys")->the_instrument ()->controls ().front ();
		// A quarter of the way up the control's range: from 0 to 8 this would be 2. Going by the
		// range keeps the value valid whatever the plug-in's limits are.
		c->set_value (c->lower () + (c->upper () - c->lower ()) * 0.25);
		ASSERT_EQ (0, s->state ().save_state ());
	}

	auto s = load_session ("kinds");
	for (Want const& w : want) {
		SCOPED_TRACE (w.name);
		boost::shared_ptr<Route> r = s->routes ().route_by_name (w.name);
		ASSERT_TRUE (r);
		// The flags are tested for the wanted bit and not for equality, as a route may carry
		// others besides its kind.
		EXPECT_TRUE (r->presentation_info ().flags () & w.kind);
		EXPECT_EQ (w.channels, r->n_channels ());
		EXPECT_EQ (w.strict_io, r->strict_io ());
		EXPECT_EQ (w.group, group_of (*r));
		EXPECT_EQ (w.instrument, instrument_of (*r));
		EXPECT_EQ (w.takes_midi, r->midi_input () != nullptr);
		// Taking MIDI is not enough to be a MidiTrack: "Rack" has a MIDI input but is a bus, so
		// the cast has to fail for it.
		EXPECT_EQ (w.kind == PresentationInfo::MidiTrack, (bool) boost::dynamic_pointer_cast<MidiTrack> (r));
	}
	// A foldback bus stays at 0, while ordinary audio busses are given mix bus numbers from 1.
	EXPECT_EQ (0, s->routes ().route_by_name ("Cue")->mix_bus_number ());
	EXPECT_TRUE (boost::dynamic_pointer_cast<MidiTrack> (s->routes ().route_by_name ("Keys"))->input_active ());
	EXPECT_FALSE (boost::dynamic_pointer_cast<MidiTrack> (s->routes ().route_by_name ("Pads"))->input_active ());

	std::list<RouteGroup*> groups = s->groups ().list ();
	ASSERT_EQ (2u, groups.size ());
	// "Band" was the first group added, so "Synths" at the front comes from the saved reordering.
	EXPECT_EQ ("Synths", groups.front ()->name ());
	EXPECT_TRUE (groups.front ()->is_hidden ());
	RouteGroup* band = s->groups ().route_group_by_name ("Band");
	ASSERT_TRUE (band);
	EXPECT_FALSE (band->is_gain ());
	EXPECT_TRUE (band->is_mute ());
	EXPECT_EQ (0x336699ffu, band->rgba ());
	EXPECT_FALSE (band->is_hidden ());
	// "Gtr" and "Keys" are the two members; the group has to find its routes again as they are
	// loaded.
	EXPECT_EQ (2u, band->size ());

	VCAList vcas = s->vca_manager ().vcas ();
	ASSERT_EQ (2u, vcas.size ());
	EXPECT_EQ ("Lead 1", vcas.front ()->name ());
	EXPECT_EQ ("Lead 2", vcas.back ()->name ());
	EXPECT_EQ (2, vcas.back ()->number ());
	EXPECT_DOUBLE_EQ (0.5, vcas.back ()->gain_control ()->get_value ());
	EXPECT_TRUE (s->routes ().route_by_name ("Gtr")->slaved_to (vcas.back ()));
	EXPECT_FALSE (s->routes ().route_by_name ("Gtr")->slaved_to (vcas.front ()));
	EXPECT_EQ (2u, s->routes ().route_by_name ("Keys")->masters ().size ());
	// Both masters act on "Keys": the first was left untouched and the second is at 0.5, so
	// together they give 0.5.
	EXPECT_FLOAT_EQ (0.5f, s->routes ().route_by_name ("Keys")->vca_gain ());
	/* numbers go on from the last one made, also after a load */
	EXPECT_EQ (3, s->vca_manager ().create_vca (1).front ()->number ());

	boost::shared_ptr<AutomationControl> c =
		s->routes ().route_by_name ("Keys")->the_instrument ()->controls ().front ();
	// The expected value is worked out again from the loaded control's own range, and the small
	// tolerance allows for rounding on the way through the file.
	EXPECT_NEAR (c->lower () + (c->upper () - c->lower ()) * 0.25, c->get_value (), 1e-6);
}

/* A track keeps the mode it was made in through save and load. */
TEST_F (SessionTest, ATracksModeSurvivesSaveAndLoad)
{
	{
		auto s = make_session ("modes");
		ASSERT_EQ (1u,
			   s->routes ()
				   .new_audio_track (1, 2, nullptr, 1, "Tape", PresentationInfo::max_order, Destructive)
				   .size ());
		// A track made without naming a mode must come back as Normal, so a load that made each
		// track Destructive would fail.
		ASSERT_EQ (1u, s->routes ().new_audio_track (1, 2, nullptr, 1, "Plain").size ());
		// Checked before saving as well, which tells a mode that was never set from one lost in
		// the file.
		EXPECT_EQ (Destructive,
			   boost::dynamic_pointer_cast<Track> (s->routes ().route_by_name ("Tape"))->mode ());
		ASSERT_EQ (0, s->state ().save_state ());
	}
	auto s = load_session ("modes");
	EXPECT_EQ (Destructive, boost::dynamic_pointer_cast<Track> (s->routes ().route_by_name ("Tape"))->mode ());
	EXPECT_EQ (Normal, boost::dynamic_pointer_cast<Track> (s->routes ().route_by_name ("Plain"))->mode ());
}

TEST_F (SessionTest, VcaGainScalesItsRoutesAndFollowsTheMaster)
{
	auto s = make_session ("vca");
	add_tone_track (*s, 1, 0.5, 4800, "Tone");
	boost::shared_ptr<VCA> v = s->vca_manager ().create_vca (1).front ();
	EXPECT_EQ ("VCA 1", v->name ());
	/* each render from reset strips, so that only the gain differs */
	auto level = [&] () {
		// Renders the first 4800 samples and returns the level of the first channel over their
		// second half, so what happens at the very start doesn't count. The callbacks write to
		// locals by reference, which is why the lambda waits for done before it reads out.
		Rendered out;
		std::atomic<bool> done { false };
		EXPECT_EQ (0, s->renderer ().start_render_from_reset (
				      0, 4800,
				      [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
					      return out.collect (ch, n, nf);
				      },
				      [&] (bool) { done = true; }));
		EXPECT_TRUE (eventually ([&] () { return done.load (); }));
		// A render that delivered nothing counts as silence, which the check on alone then turns
		// into a failure.
		return out.chans.empty () ? 0.0 : rms (out.chans[0], 2400, 4800);
	};
	const double alone = level ();
	// Without this a silent render would pass everything below: half of nothing is nothing, and
	// the tolerance would be zero as well.
	ASSERT_GT (alone, 0.01);
	/* the route tells each change of its masters once */
	std::vector<std::pair<boost::shared_ptr<VCA>, bool>> told;
	Kiln::ScopedConnection c;
	s->routes ().route_by_name ("Tone")->AssignmentChange.connect_same_thread (
		c, [&] (boost::shared_ptr<VCA> m, bool yn) {
			told.push_back ({ m, yn });
		});
	// Assigned twice on purpose: the repeat must neither give a second notice nor apply the gain
	// twice, which would bring the level to a quarter.
	s->routes ().route_by_name ("Tone")->vca_assign (v);
	s->routes ().route_by_name ("Tone")->vca_assign (v);
	v->gain_control ()->set_value (0.5);
	// The tolerance is one percent of the level without a master: for 0.3 the result must lie
	// within 0.003 of 0.15.
	EXPECT_NEAR (alone * 0.5, level (), alone * 0.01);
	s->routes ().route_by_name ("Tone")->vca_unassign (v);
	EXPECT_NEAR (alone, level (), alone * 0.01);
	s->routes ().route_by_name ("Tone")->vca_unassign (v);
	// Four calls but two notices, one for the assignment and one for its end; the repeated call of
	// each pair stays silent.
	ASSERT_EQ (2u, told.size ());
	EXPECT_TRUE (told[0].first == v && told[0].second);
	EXPECT_TRUE (told[1].first == v && !told[1].second);
}

/* Tracks count up and busses down in presentation order, the master
 * has no number; adding, removing and reordering renumber them. */
TEST_F (SessionTest, TrackNumbersFollowThePresentationOrder)
{
	auto s = make_session ("numbers");
	s->routes ().new_audio_track (1, 2, nullptr, 2, "T");
	s->routes ().new_audio_route (2, 2, nullptr, 1, "B");
	s->routes ().new_audio_track (1, 2, nullptr, 1, "U");
	int changes = 0;
	Kiln::ScopedConnection c;
	s->routes ().route_by_name ("U")->TrackNumberChanged.connect_same_thread (c, [&] () { ++changes; });

	auto numbers = [&] () {
		std::string out;
		for (auto const& r : s->routes ().get_routelist (true)) {
			out += r->name () + "=" + std::to_string (r->track_number ()) + " ";
		}
		return out;
	};
	// "U" was made after the bus but gets 3, because the bus counts in its own downward series and
	// uses up no track number.
	EXPECT_EQ ("T 1=1 T 2=2 B=-1 U=3 Master=0 ", numbers ());
	EXPECT_EQ (1u, s->routes ().track_number_decimals ());

	/* U moves first */
	std::vector<PresentationInfo::order_t> order = { 1, 2, 3, 0 };
	// The routes are met as T 1, T 2, B, U and so get the orders 1, 2, 3 and 0. The master has to
	// be skipped without moving i on, or the later routes would take the wrong entries.
	size_t i = 0;
	for (auto const& r : s->routes ().get_routelist (true)) {
		if (!r->is_master ()) {
			r->presentation_info ().set_order (order[i++]);
		}
	}
	// Sent once, after all of the orders are in place, so that the numbers are worked out from the
	// finished order and not from one where two routes share a place.
	PresentationInfo::send_static_change (Kiln::PropertyChange (Properties::order));
	EXPECT_EQ ("U=1 T 1=2 T 2=3 B=-1 Master=0 ", numbers ());
	// "U" went straight from 3 to 1, so it tells of one change and none in between.
	EXPECT_EQ (1, changes);

	s->routes ().remove_route (s->routes ().route_by_name ("T 1"));
	EXPECT_EQ ("U=1 T 2=2 B=-1 Master=0 ", numbers ());

	s->routes ().new_audio_track (1, 2, nullptr, 9, "V");
	// Two tracks were left, so the ninth of the new ones is number 11, and the numbers now need
	// two digits.
	EXPECT_EQ (11, s->routes ().route_by_name ("V 9")->track_number ());
	EXPECT_EQ (2u, s->routes ().track_number_decimals ());
}

/* Routes and VCAs share one presentation order: each comes after all
 * of the others unless placed, and one placed among them moves the rest
 * of both kinds down. The master keeps its own number. */
TEST_F (SessionTest, RoutesAndVcasShareOnePresentationOrder)
{
	auto s = make_session ("shared-order");
	s->routes ().new_audio_track (1, 2, nullptr, 2, "T");
	boost::shared_ptr<VCA> v = s->vca_manager ().create_vca (1).front ();
	s->routes ().new_audio_route (2, 2, nullptr, 1, "B");
	auto order = [&] () {
		// The masters are not among the session's routes, so they are gathered from their own
		// manager and sorted together with the routes by presentation order.
		std::vector<boost::shared_ptr<Stripable>> all;
		for (auto const& r : *s->routes ().get_routes ()) {
			if (!r->is_master ()) {
				all.push_back (r);
			}
		}
		for (auto const& x : s->vca_manager ().vcas ()) {
			all.push_back (x);
		}
		std::stable_sort (all.begin (), all.end (), Stripable::Sorter ());
		std::string out;
		for (auto const& x : all) {
			out += x->name () + "=" + std::to_string (x->presentation_info ().order ()) + " ";
		}
		return out;
	};
	EXPECT_EQ ("T 1=0 T 2=1 VCA 1=2 B=3 ", order ());

	// Placed at the order the VCA holds, 2, the track takes that place; the VCA moves to 3 and the
	// bus to 4.
	s->routes ().new_audio_track (1, 2, nullptr, 1, "Mid", v->presentation_info ().order ());
	EXPECT_EQ ("T 1=0 T 2=1 Mid=2 VCA 1=3 B=4 ", order ());
}

/* Takes line up with what was playing (the master's playback latency
 * earlier too) or with their capture time, as the track's choice says;
 * automatic picks existing material for input from the device. */
TEST_F (SessionTest, TheAlignmentChoiceSetsHowFarTakesMoveBack)
{
	{
		auto s = make_session ("align");
		auto t = s->routes ().new_audio_track (1, 2, nullptr, 1, "Voice").front ();
		/* a playback path the take would be lined up past: the device's
		 * way out, which its ports pass on to the master's */
		ASSERT_EQ (0, engine->current_backend ()->set_systemic_output_latency (512));
		// Comes after the change to the device's latency and before the first reading, so that
		// existing includes the 512 samples.
		t->update_capture_latency ();
		EXPECT_EQ (Automatic, t->alignment_choice ());
		EXPECT_EQ (ExistingMaterial, t->alignment_style ()) << "the device's input";
		const samplecnt_t existing = t->capture_latency ();
		t->set_align_choice (UseCaptureTime);
		EXPECT_EQ (CaptureTime, t->alignment_style ());
		const samplecnt_t capture = t->capture_latency ();
		// The two styles differ by exactly the playback latency: a capture latency of 100 would go
		// with 612 for existing material.
		EXPECT_EQ (capture + 512, existing) << "without the playback latency";
		// Going back must give the first value again, which shows that switching doesn't add the
		// latency up.
		t->set_align_choice (UseExistingMaterial);
		EXPECT_EQ (existing, t->capture_latency ());
		// Leaves the track on a choice other than Automatic, which it started with, so the check
		// after the load can't pass on the default.
		t->set_align_choice (UseCaptureTime);
		// The latency belongs to the backend and not to the session, so it is put back before this
		// session goes.
		engine->current_backend ()->set_systemic_output_latency (0);
		ASSERT_EQ (0, s->state ().save_state ());
	}
	auto s = load_session ("align");
	auto t = boost::dynamic_pointer_cast<Track> (s->routes ().route_by_name ("Voice"));
	ASSERT_TRUE (t);
	EXPECT_EQ (UseCaptureTime, t->alignment_choice ());
}

TEST_F (SessionTest, AnInstrumentPlaysTheMidiItIsGiven)
{
	std::shared_ptr<PluginInfo> synth = lv2_plugin (synth_uri);
	ASSERT_TRUE (synth);
	auto s = make_session ("synth");
	PluginInsert pi (*s, "synth", PluginInsert::factory_for (*synth, rate), 2);
	// One instance is enough for both channels, as the synth has two outputs.
	EXPECT_EQ (1u, pi.get_count ());
	std::vector<std::vector<Sample>> data (2, std::vector<Sample> (block));
	std::vector<Sample*> ptrs = { data[0].data (), data[1].data () };
	// Returns the summed level of the first channel over 40 blocks. The MIDI goes in with the
	// first block alone, so the later ones show what the synth keeps playing by itself.
	auto play = [&] (MidiBuffer const* midi) {
		double sum = 0;
		for (int b = 0; b < 40; ++b) {
			for (auto& d : data) {
				// The same buffers serve each block and are cleared first, so that sound left from
				// the block before isn't counted again.
				std::fill (d.begin (), d.end (), 0.f);
			}
			BufferSet bs;
			bs.set (ptrs.data (), 2, block);
			bs.set_midi (b == 0 ? midi : nullptr);
			pi.run (bs, 0, block);
			sum += rms (data[0], 0, block);
		}
		return sum;
	};
	// The silent run has to come first: the note started below is never ended, and it could still
	// sound in a run made after it.
	EXPECT_EQ (0.0, play (nullptr));
	MidiBuffer notes;
	// A note-on for key 60 at velocity 100, on the first MIDI channel.
	const uint8_t on[3] = { 0x90, 60, 100 };
	ASSERT_TRUE (notes.push_back (0, 3, on));
	EXPECT_GT (play (&notes), 0.01);
}

/* Strict I/O fills the channels a narrower plug-in leaves; flexible I/O
 * leaves them as they were. */
TEST_F (SessionTest, StrictIoGivesEveryRouteChannel)
{
	auto s = make_session ("strict");
	for (bool strict : { false, true }) {
		SCOPED_TRACE (strict ? "strict" : "flexible");
		// A new insert for each mode, so nothing carries over from the flexible run to the strict
		// one.
		PluginInsert pi (
			*s, "io_2_1",
			[] () {
				return boost::shared_ptr<Plugin> (new LadspaPlugin (IO_PROBE_PLUGIN, "io_2_1", rate));
			},
			2);
		pi.set_strict_io (strict);
		// The channels start with different values, neither of them the 13 the plug-in gives, so
		// each result shows where it came from.
		std::vector<Sample> a (64, 1.f), b (64, 2.f);
		std::vector<Sample*> ptrs = { a.data (), b.data () };
		BufferSet bs;
		bs.set (ptrs.data (), 2, 64);
		pi.run (bs, 0, 64);
		EXPECT_EQ (13.f, a[63]);
		// The plug-in fills one channel. In strict mode the second receives the same 13; in
		// flexible mode it still holds the 2 it came with.
		EXPECT_EQ (strict ? 13.f : 2.f, b[63]);
	}
}

/* Copies of a MIDI track keep its instrument, pin mode and group, and
 * play its regions as each way of treating the playlist says. */
TEST_F (SessionTest, DuplicatedMidiTracksKeepTheirInstrumentGroupAndRegions)
{
	std::shared_ptr<PluginInfo> synth = lv2_plugin (synth_uri);
	ASSERT_TRUE (synth);
	auto s = make_session ("dup");
	RouteGroup* g = new RouteGroup (*s, "Keys");
	boost::shared_ptr<MidiTrack> t =
		s->routes ()
			.new_midi_track (ChanCount (DataType::MIDI, 1), ChanCount (DataType::MIDI, 1), true, synth,
					 nullptr, g, 1, "Piano")
			.front ();
	boost::shared_ptr<MidiSource> src =
		SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "piano.mid"));
	ASSERT_TRUE (src);
	{
		// The calls on the source take the lock as proof that its mutex is held. Events go in
		// between the start and the end of the write, and the scope releases the lock before a
		// region is made from the source.
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		// A note of one beat: on at beat 0 and off at beat 1.
		uint8_t on[] = { 0x90, 60, 100 }, off[] = { 0x80, 60, 0 };
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (0, 0), 3, on));
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (1, 0), 3, off));
		src->mark_streaming_write_completed (lm);
	}
	t->playlist ()->add_region (MidiRegion::create (*s, Region::SourceList (1, src), "phrase", 0, 48000), 0);

	// The number of regions each copy should have, and whether its playlist is the very one the
	// original plays from.
	struct Case {
		SessionRoutes::PlaylistDisposition pd;
		size_t regions;
		bool shared;
	};
	for (Case const& c :
	     { Case { SessionRoutes::CopyPlaylist, 1, false }, Case { SessionRoutes::NewPlaylist, 0, false },
	       Case { SessionRoutes::SharePlaylist, 1, true } }) {
		SCOPED_TRACE ((int) c.pd);
		// The node that get_state refers to is owned by the test, so it is wrapped for deletion at
		// the end of each round.
		std::unique_ptr<XMLNode> state (&t->get_state ());
		RouteList made =
			s->routes ().new_route_from_template (2, PresentationInfo::max_order, *state, "", c.pd);
		ASSERT_EQ (2u, made.size ());
		for (auto const& r : made) {
			auto copy = boost::dynamic_pointer_cast<MidiTrack> (r);
			ASSERT_TRUE (copy);
			EXPECT_EQ (synth_uri, instrument_of (*copy));
			EXPECT_TRUE (copy->strict_io ());
			EXPECT_EQ ("Keys", group_of (*copy));
			EXPECT_EQ (c.regions, copy->playlist ()->n_regions ());
			// Compares the playlist objects and not their contents: a copied playlist also has one
			// region but has to be another object.
			EXPECT_EQ (c.shared, copy->playlist () == t->playlist ());
		}
	}
	// The original and two copies from each of the three rounds: 1 + 3 * 2 = 7.
	EXPECT_EQ (7u, g->size ());
	// The original's playlist must be as it was, also after two tracks were made to share it.
	EXPECT_EQ (1u, t->playlist ()->n_regions ());
}

/* Tracks are numbered from 1 in presentation order, busses from -1 down,
 * the master 0; the numbers follow additions, removals and a new order,
 * each change told once. */
TEST_F (SessionTest, TracksAreNumberedInPresentationOrder)
{
	auto s = make_session ("numbers");
	auto a = s->routes ().new_audio_track (1, 2, nullptr, 2, "A");
	RouteList bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus");
	auto m = s->routes ().new_midi_track (1, "M");
	boost::shared_ptr<Route> a1 = a.front (), a2 = a.back (), b = bus.front (), m1 = m.front ();
	// The numbers are listed in a fixed order of routes, not in presentation order, so each
	// position in the expected vectors stays with the same route.
	auto numbers = [&] () {
		return std::vector<int64_t> { a1->track_number (), a2->track_number (), b->track_number (),
					      m1->track_number (), s->routes ().master_out ()->track_number () };
	};
	EXPECT_EQ ((std::vector<int64_t> { 1, 2, -1, 3, 0 }), numbers ());
	EXPECT_EQ (1, s->routes ().track_number_decimals ());

	/* the first track moved to the end */
	int told = 0;
	Kiln::ScopedConnection c;
	a1->TrackNumberChanged.connect_same_thread (c, [&] { ++told; });
	// One past the MIDI track, which is last, puts this track behind all of the others.
	a1->set_presentation_order (m1->presentation_info ().order () + 1);
	PresentationInfo::send_static_change (Kiln::PropertyChange (Properties::order));
	// The first track goes from 1 to 3 and the two other tracks each move up by one; the bus and
	// the master keep their numbers.
	EXPECT_EQ ((std::vector<int64_t> { 3, 1, -1, 2, 0 }), numbers ());
	EXPECT_EQ (1, told);

	s->routes ().remove_route (a2);
	EXPECT_EQ (2, a1->track_number ());
	EXPECT_EQ (1, m1->track_number ());

	s->routes ().new_audio_track (1, 2, nullptr, 8, "More");
	std::vector<int64_t> all;
	for (boost::shared_ptr<Route> const& r : *s->routes ().get_routes ()) {
		if (r->is_track ()) {
			all.push_back (r->track_number ());
		}
	}
	// Sorting makes the check independent of the order the routes are listed in: two tracks left
	// and eight new ones have to fill 1 to 10 without a gap or a repeat.
	std::sort (all.begin (), all.end ());
	EXPECT_EQ ((std::vector<int64_t> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10 }), all) << "each once";
	EXPECT_EQ (2, s->routes ().track_number_decimals ());
}

/* A batch of new routes goes in at once: one graph sort and one notice
 * for all of them, and the names, orders and mix bus numbers each would
 * have had, added one by one. */
TEST_F (SessionTest, RoutesMadeInABatchAreAddedTogether)
{
	auto s = make_session ("batch");
	// The names "T 1" and "T 3" leave a gap on purpose, so the batch below has to fill in "T 2"
	// before going on to "T 4" and "T 5".
	s->routes ().new_audio_track (1, 2, nullptr, 1, "T 1");
	s->routes ().new_audio_track (1, 2, nullptr, 1, "T 3");
	RouteList first = s->routes ().new_audio_route (2, 2, nullptr, 1, "B", PresentationInfo::AudioBus);
	ASSERT_EQ (first.size (), 1u);

	int sorts = 0, added = 0;
	Kiln::ScopedConnectionList c;
	// Connected after the setup, so both counters start at the first batch.
	SessionGraph::SuccessfulGraphSort.connect_same_thread (c, [&] () { ++sorts; });
	s->routes ().RouteAdded.connect_same_thread (c, [&] (RouteList&) { ++added; });
	// Asking for the bus's own order puts the three tracks in front of it, which moves the bus
	// from 2 to 5.
	auto tracks =
		s->routes ().new_audio_track (1, 2, nullptr, 3, "T", first.front ()->presentation_info ().order ());
	EXPECT_EQ (sorts, 1);
	EXPECT_EQ (added, 1);

	auto names_and_orders = [&] () {
		std::vector<boost::shared_ptr<Route>> all;
		for (auto const& r : *s->routes ().get_routes ()) {
			if (!r->is_master ()) {
				all.push_back (r);
			}
		}
		std::stable_sort (all.begin (), all.end (), Stripable::Sorter ());
		std::string out;
		for (auto const& r : all) {
			out += r->name () + "=" + std::to_string (r->presentation_info ().order ()) + " ";
		}
		return out;
	};
	/* the free numbers in turn, placed before the bus */
	EXPECT_EQ ("T 1=0 T 3=1 T 2=2 T 4=3 T 5=4 B=5 ", names_and_orders ());

	RouteList busses = s->routes ().new_audio_route (2, 2, nullptr, 3, "B", PresentationInfo::AudioBus);
	ASSERT_EQ (busses.size (), 3u);
	// The bus made earlier has mix bus number 1, so the three new ones go on with 2, 3 and 4.
	std::vector<int> numbers { first.front ()->mix_bus_number () };
	for (auto const& b : busses) {
		numbers.push_back (b->mix_bus_number ());
	}
	EXPECT_EQ (numbers, (std::vector<int> { 1, 2, 3, 4 }));

	auto midi = s->routes ().new_midi_track (2, "M");
	ASSERT_EQ (midi.size (), 2u);
	EXPECT_EQ (midi.front ()->presentation_info ().order () + 1, midi.back ()->presentation_info ().order ());
	// With no order asked for, the batch follows directly after the last bus, and its two tracks
	// take neighbouring places.
	EXPECT_EQ (midi.front ()->presentation_info ().order (), busses.back ()->presentation_info ().order () + 1);
	// Eight routes came in three calls since the counters were connected, so three sorts and three
	// notices are due, not eight.
	EXPECT_EQ (sorts, 3);
	EXPECT_EQ (added, 3);
}
