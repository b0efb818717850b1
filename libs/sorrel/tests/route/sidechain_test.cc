/* Side chains: another route's output reaches a plug-in's key input in
 * the same block, delayed to meet the signal at the plug-in; the side
 * chain's own ports, audio and MIDI, each fed by a route of its own, and
 * kept in the insert's state. */
#include <atomic>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <sndfile.h>

#include <boost/make_shared.hpp>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/io.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_media.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/source_factory.h"

#include <glibmm/miscutils.h>
#include <kiln/xml++.h>

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

void
write_click (std::string const& path, int frames, int at)
{
	SF_INFO info;
	memset (&info, 0, sizeof (info));
	info.samplerate = 48000;
	info.channels = 1;
	info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
	SNDFILE* sf = sf_open (path.c_str (), SFM_WRITE, &info);
	ASSERT_NE (sf, nullptr);
	std::vector<float> v ((size_t) frames, 0.f);
	v[(size_t) at] = 0.5f;
	sf_writef_float (sf, v.data (), frames);
	sf_close (sf);
}

size_t
loudest (std::vector<float> const& v, size_t from, size_t to)
{
	size_t peak = from;
	for (size_t i = from; i < to; ++i) {
		peak = std::fabs (v[i]) > std::fabs (v[peak]) ? i : peak;
	}
	return peak;
}

/* An instrument that keeps the note-ons it is handed. */
class NoteProbe : public Plugin
{
public:
	NoteProbe ()
	{
		PortInfo out;
		out.is_audio = true;
		_ports.assign (2, out);
		_controls.assign (2, 0.f);
	}
	std::string name () const override { return "notes"; }
	std::string label () const override { return "notes"; }
	std::string maker () const override { return ""; }
	uint32_t unique_id () const override { return 3; }
	bool has_midi_input () const override { return true; }
	void connect_midi (MidiBuffer const* b) noexcept override { _in = b; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t, Sample*) noexcept override {}
	void run (pframes_t) noexcept override
	{
		if (_in) {
			_in->for_each ([this] (pframes_t, uint32_t size, uint8_t const* d) {
				if (size == 3 && (d[0] & 0xf0) == 0x90 && d[2] > 0) {
					notes.fetch_add (1);
					last.store (d[1]);
				}
			});
		}
	}
	std::atomic<int> notes { 0 };
	std::atomic<int> last { -1 };

private:
	MidiBuffer const* _in = nullptr;
};

} // namespace

TEST_F (SessionTest, ASideChainFromAnotherTrackMeetsTheSignalAtThePlugin)
{
	const int frames = 8192, main_at = 1000, key_at = 3000;
	write_click (tmp.file ("main.wav"), frames, main_at);
	write_click (tmp.file ("key.wav"), frames, key_at);
	struct Case {
		const char* what;
		bool latent; // a 64-sample plug-in before the keyed one
		bool keyed;
	} const cases[] = {
		{ "no latency before the plug-in", false, true },
		{ "a latent plug-in before it", true, true },
		{ "the side chain removed", true, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		auto s = make_session (std::string ("key") + std::to_string (&c - cases));
		s->routes ().master_out ()->limiter_enable_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
		std::vector<boost::shared_ptr<AudioTrack>> tracks;
		for (const char* f : { "main.wav", "key.wav" }) {
			auto srcs = s->media ().import_audio_file (tmp.file (f));
			Region::SourceList sl (srcs.begin (), srcs.end ());
			tracks.push_back (s->routes ().new_audio_track (1, 2, nullptr, 1, f).front ());
			tracks.back ()->playlist ()->add_region (AudioRegion::create (*s, sl, f), 0);
		}
		/* the key track is heard only through the side chain */
		tracks[1]->master_assign_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
		boost::shared_ptr<Route> main = tracks[0];
		if (c.latent) {
			ASSERT_EQ (0, main->add_processor (boost::shared_ptr<Processor> (new PluginInsert (
					      *s, "delay",
					      [] () {
						      return boost::shared_ptr<Plugin> (
							      new LadspaPlugin (DELAY_PROBE_PLUGIN, "delay_64", rate));
					      },
					      main->n_buffers ()))));
		}
		boost::shared_ptr<PluginInsert> keyed (new PluginInsert (
			*s, "keyed",
			[] () {
				return boost::shared_ptr<Plugin> (
					new LadspaPlugin (IO_PROBE_PLUGIN, "io_2_2_key", rate));
			},
			main->n_buffers ()));
		ASSERT_EQ (0, main->add_processor (keyed));
		/* what the plug-in wrote in the render, before the master's own
		 * processing: a cycle of the stopped transport may still run
		 * between the clear and the render's first block */
		auto heard = boost::make_shared<Tap> (*s, (size_t) frames, true);
		ASSERT_EQ (0, main->add_processor (heard));
		/* neither the route itself nor a route without channels */
		EXPECT_FALSE (keyed->set_sidechain_source (main, main.get ()));
		ASSERT_TRUE (keyed->set_sidechain_source (tracks[1], main.get ()));
		EXPECT_EQ (main->n_buffers (), keyed->n_sidechain_channels ());
		if (!c.keyed) {
			ASSERT_TRUE (keyed->set_sidechain_source (boost::shared_ptr<Route> ()));
			EXPECT_FALSE (keyed->has_sidechain ());
		}
		const samplecnt_t late = c.latent ? 64 : 0;
		/* and the graph that delays the key to meet it is in place */
		ASSERT_TRUE (eventually ([&] {
			return s->latency ().worst_output_latency () == late &&
			       (!c.keyed || keyed->sidechain_delay () == late);
		})) << s->latency ().worst_output_latency ()
		    << " " << keyed->sidechain_delay ();

		heard->clear ();
		Rendered out;
		ASSERT_EQ (0, s->renderer ().render (0, frames,
						     [&] (Sample const* const* ch, uint32_t n, pframes_t nf,
							  samplepos_t) { return out.collect (ch, n, nf); }));
		std::vector<float> const l = heard->got ();
		ASSERT_EQ ((size_t) frames, l.size ());
		const size_t main_peak = loudest (l, 0, 2000);
		const size_t key_peak = loudest (l, 2000, (size_t) frames);
		EXPECT_NEAR ((double) main_peak, main_at + late, 2);
		if (!c.keyed) {
			EXPECT_LT (std::fabs (l[key_peak]), 1e-6) << "at " << key_peak;
			continue;
		}
		/* the key lands where the main path's click lands, late or not */
		EXPECT_EQ ((double) key_peak - (double) main_peak, key_at - main_at);
		/* the probe adds 100 times its key to 11 times its input: the key,
		 * a click of the same level, stands far above the main click */
		EXPECT_GT (std::fabs (l[key_peak]), 5 * std::fabs (l[main_peak]))
			<< l[key_peak] << " against " << l[main_peak];
	}
}

TEST_F (SessionTest, EachSideChainPortIsFedByItsOwnSource)
{
	const int frames = 8192, key_at = 3000;
	write_click (tmp.file ("key.wav"), frames, key_at);
	write_click (tmp.file ("other.wav"), frames, key_at);
	auto s = make_session ("ports");
	s->routes ().master_out ()->limiter_enable_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	boost::shared_ptr<Route> main = s->routes ().new_audio_track (1, 2, nullptr, 1, "Main").front ();
	boost::shared_ptr<AudioTrack> key;
	for (const char* f : { "key.wav" }) {
		auto srcs = s->media ().import_audio_file (tmp.file (f));
		Region::SourceList sl (srcs.begin (), srcs.end ());
		key = s->routes ().new_audio_track (1, 2, nullptr, 1, "Key").front ();
		key->playlist ()->add_region (AudioRegion::create (*s, sl, f), 0);
	}
	key->master_assign_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	boost::shared_ptr<PluginInsert> keyed (new PluginInsert (
		*s, "keyed",
		[] () { return boost::shared_ptr<Plugin> (new LadspaPlugin (IO_PROBE_PLUGIN, "io_2_2_key", rate)); },
		main->n_buffers ()));
	ASSERT_EQ (0, main->add_processor (keyed));
	auto heard = boost::make_shared<Tap> (*s, (size_t) frames, true);
	ASSERT_EQ (0, main->add_processor (heard));
	/* what the key pin took at the key's click (the main track is silent) */
	auto key_level = [&] () {
		heard->clear ();
		Rendered out;
		EXPECT_EQ (0, s->renderer ().render (0, frames,
						     [&] (Sample const* const* ch, uint32_t n, pframes_t nf,
							  samplepos_t) { return out.collect (ch, n, nf); }));
		std::vector<float> const l = heard->got ();
		return l.size () == (size_t) frames ? std::fabs (l[loudest (l, 0, (size_t) frames)]) / 100.f : -1.f;
	};

	EXPECT_FALSE (keyed->add_sidechain_port (DataType::AUDIO)) << "no side chain yet";
	ASSERT_TRUE (keyed->add_sidechain ());
	EXPECT_FALSE (keyed->add_sidechain ());
	EXPECT_EQ (ChanCount (DataType::AUDIO, 1), keyed->n_sidechain_ports ());
	EXPECT_FALSE (keyed->remove_sidechain_port (DataType::AUDIO, 0)) << "the side chain's last port";
	EXPECT_FALSE (keyed->set_sidechain_port_source (DataType::AUDIO, 0, main, 0, main.get ()));
	EXPECT_FALSE (keyed->set_sidechain_port_source (DataType::AUDIO, 0, key, 2, main.get ()));
	EXPECT_FALSE (keyed->set_sidechain_port_source (DataType::AUDIO, 1, key, 0, main.get ()));
	EXPECT_LT (key_level (), 1e-6) << "an unfed port";

	ASSERT_TRUE (keyed->set_sidechain_port_source (DataType::AUDIO, 0, key, 0, main.get ()));
	const float one = key_level ();
	EXPECT_GT (one, 0.1f);
	ASSERT_TRUE (
		keyed->set_sidechain_port_source (DataType::AUDIO, 0, key, PluginInsert::all_channels, main.get ()));
	/* the key track's two channels, panned alike, summed */
	EXPECT_NEAR (2.0 * one, key_level (), 0.01 * one);

	/* the key pin reads the first port: unfed, then gone so the fed one moves up */
	ASSERT_TRUE (keyed->add_sidechain_port (DataType::AUDIO));
	ASSERT_TRUE (keyed->set_sidechain_port_source (DataType::AUDIO, 0, boost::shared_ptr<Route> (), 0));
	ASSERT_TRUE (keyed->set_sidechain_port_source (DataType::AUDIO, 1, key, 0, main.get ()));
	EXPECT_LT (key_level (), 1e-6);
	ASSERT_TRUE (keyed->remove_sidechain_port (DataType::AUDIO, 0));
	EXPECT_NEAR (one, key_level (), 0.01 * one);

	/* the state brings back the ports and their sources, by the route's id */
	ASSERT_TRUE (keyed->add_sidechain_port (DataType::MIDI));
	ASSERT_TRUE (keyed->set_sidechain_port_source (DataType::MIDI, 0, key, 0, main.get ()));
	std::unique_ptr<XMLNode> state (&keyed->get_state ());
	keyed->remove_sidechain ();
	EXPECT_FALSE (keyed->has_sidechain ());
	EXPECT_LT (key_level (), 1e-6) << "the side chain removed";
	ASSERT_EQ (0, keyed->set_state (*state, 0));
	EXPECT_TRUE (keyed->has_sidechain ());
	ChanCount both (DataType::AUDIO, 1);
	both.set_midi (1);
	EXPECT_EQ (both, keyed->n_sidechain_ports ());
	EXPECT_EQ (key, keyed->sidechain_port_source (DataType::MIDI, 0).source);
	EXPECT_EQ (0u, keyed->sidechain_port_source (DataType::AUDIO, 0).channel);
	EXPECT_NEAR (one, key_level (), 0.01 * one);

	/* a source that leaves the session feeds nothing */
	s->routes ().remove_route (key);
	key.reset ();
	EXPECT_FALSE (keyed->sidechain_port_source (DataType::AUDIO, 0).source);
	EXPECT_LT (key_level (), 1e-6);
}

TEST_F (SessionTest, AMidiSideChainPortHandsTheSourcesNotesToThePlugin)
{
	auto s = make_session ("midikey");
	boost::shared_ptr<MidiTrack> keys = s->routes ().new_midi_track (1, "Keys").front ();
	boost::shared_ptr<MidiSource> src =
		SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "n.mid"));
	{
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		const uint8_t on[] = { 0x90, 64, 100 }, off[] = { 0x80, 64, 0 };
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (1, 0), 3, on));
		src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (2, 0), 3, off));
		src->mark_streaming_write_completed (lm);
	}
	keys->playlist ()->add_region (MidiRegion::create (*s, Region::SourceList (1, src), "n", 0, 2 * rate), 0);
	boost::shared_ptr<Route> bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
	NoteProbe* probe = nullptr;
	boost::shared_ptr<PluginInsert> pi (new PluginInsert (
		*s, "notes",
		[&probe] () {
			probe = new NoteProbe;
			return boost::shared_ptr<Plugin> (probe);
		},
		bus->n_buffers ()));
	ASSERT_EQ (0, bus->add_processor (pi));
	ASSERT_TRUE (probe);
	struct Case {
		const char* what;
		bool fed;
	} const cases[] = { { "a MIDI port fed by the track", true }, { "the port fed by nothing", false } };
	ASSERT_TRUE (pi->add_sidechain ());
	ASSERT_TRUE (pi->add_sidechain_port (DataType::MIDI));
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (pi->set_sidechain_port_source (DataType::MIDI, 0,
							    c.fed ? keys : boost::shared_ptr<Route> (), 0, bus.get ()));
		probe->notes.store (0);
		ASSERT_EQ (0, s->renderer ().render (
				      0, 2 * rate,
				      [] (Sample const* const*, uint32_t, pframes_t, samplepos_t) { return 0; }));
		EXPECT_EQ (c.fed ? 1 : 0, probe->notes.load ());
		if (c.fed) {
			EXPECT_EQ (64, probe->last.load ());
		}
	}
}

namespace {

/* An instrument that writes 1 on its first output where a note-on is. */
class NoteClick : public Plugin
{
public:
	NoteClick ()
	{
		PortInfo out;
		out.is_audio = true;
		_ports.assign (2, out);
		_controls.assign (2, 0.f);
	}
	std::string name () const override { return "clicks"; }
	std::string label () const override { return "clicks"; }
	std::string maker () const override { return ""; }
	uint32_t unique_id () const override { return 4; }
	bool has_midi_input () const override { return true; }
	void connect_midi (MidiBuffer const* b) noexcept override { _in = b; }
	void activate () override {}
	void deactivate () override {}
	void connect_audio (uint32_t port, Sample* b) noexcept override { _out[port & 1] = b; }
	void run (pframes_t n) noexcept override
	{
		for (Sample* o : _out) {
			if (o) {
				memset (o, 0, sizeof (Sample) * n);
			}
		}
		if (_in && _out[0]) {
			_in->for_each ([&] (pframes_t t, uint32_t size, uint8_t const* d) {
				if (size == 3 && (d[0] & 0xf0) == 0x90 && d[2] > 0 && t < n) {
					_out[0][t] = 1.f;
				}
			});
		}
	}

private:
	MidiBuffer const* _in = nullptr;
	Sample* _out[2] = { nullptr, nullptr };
};

} // namespace

/* A MIDI key is held back by the same rule as an audio one: behind a
 * 64-sample plug-in on the keyed bus, every note reaches the plug-in 64
 * samples later than it does with nothing before it, to the sample. */
TEST_F (SessionTest, AMidiSideChainPortsNotesAreDelayedLikeAnAudioKey)
{
	const int frames = 3 * rate;
	auto s = make_session ("midikeydelay");
	boost::shared_ptr<MidiTrack> keys = s->routes ().new_midi_track (1, "Keys").front ();
	boost::shared_ptr<MidiSource> src =
		SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "d.mid"));
	{
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		src->mark_streaming_write_started (lm, 0);
		for (int b : { 1, 3 }) {
			const uint8_t on[] = { 0x90, 60, 100 }, off[] = { 0x80, 60, 0 };
			src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (b, 0), 3, on));
			src->append_event_beats (lm, MidiModel::Event (1, Horolog::Beats (b + 1, 0), 3, off));
		}
		src->mark_streaming_write_completed (lm);
	}
	keys->playlist ()->add_region (MidiRegion::create (*s, Region::SourceList (1, src), "d", 0, frames), 0);

	/* where the clicks land on the bus, with or without the latent plug-in */
	auto clicks = [&] (bool latent) {
		std::vector<size_t> at;
		boost::shared_ptr<Route> bus =
			s->routes ().new_audio_route (2, 2, nullptr, 1, latent ? "Late" : "Early").front ();
		if (latent) {
			EXPECT_EQ (0, bus->add_processor (boost::shared_ptr<Processor> (new PluginInsert (
					      *s, "delay",
					      [] () {
						      return boost::shared_ptr<Plugin> (
							      new LadspaPlugin (DELAY_PROBE_PLUGIN, "delay_64", rate));
					      },
					      bus->n_buffers ()))));
		}
		boost::shared_ptr<PluginInsert> pi (new PluginInsert (
			*s, "clicks", [] () { return boost::shared_ptr<Plugin> (new NoteClick); }, bus->n_buffers ()));
		EXPECT_EQ (0, bus->add_processor (pi));
		auto heard = boost::make_shared<Tap> (*s, (size_t) frames, true);
		EXPECT_EQ (0, bus->add_processor (heard));
		EXPECT_TRUE (pi->add_sidechain ());
		EXPECT_TRUE (pi->add_sidechain_port (DataType::MIDI));
		EXPECT_TRUE (pi->set_sidechain_port_source (DataType::MIDI, 0, keys, 0, bus.get ()));
		const samplecnt_t late = latent ? 64 : 0;
		EXPECT_TRUE (eventually ([&] { return pi->sidechain_delay () == late; })) << pi->sidechain_delay ();
		heard->clear ();
		EXPECT_EQ (0, s->renderer ().render (
				      0, frames,
				      [] (Sample const* const*, uint32_t, pframes_t, samplepos_t) { return 0; }));
		std::vector<float> const l = heard->got ();
		for (size_t i = 0; i < l.size (); ++i) {
			if (l[i] > 0.5f) {
				at.push_back (i);
			}
		}
		s->routes ().remove_route (bus);
		return at;
	};
	std::vector<size_t> const early = clicks (false);
	std::vector<size_t> const late = clicks (true);
	ASSERT_EQ (2u, early.size ());
	ASSERT_EQ (2u, late.size ());
	for (size_t k = 0; k < 2; ++k) {
		EXPECT_EQ (early[k] + 64, late[k]) << "note " << k;
	}
}

/* A send of another track, its ports connected to a side-chain port,
 * reaches the plug-in's key input at the send's level, and nothing while
 * the send is off; the send, its level and both ends' connections come
 * back with the session. */
TEST_F (SessionTest, ASendIntoASideChainPortKeysThePluginAtTheSendsLevel)
{
	const int frames = 8192, key_at = 3000;
	write_click (tmp.file ("key.wav"), frames, key_at);
	boost::shared_ptr<PluginInsert> keyed;
	boost::shared_ptr<Tap> heard;
	auto plug_in = [&] (Session& s, boost::shared_ptr<Route> const& main, XMLNode const* state) {
		keyed.reset (new PluginInsert (
			s, "keyed",
			[] () {
				return boost::shared_ptr<Plugin> (
					new LadspaPlugin (IO_PROBE_PLUGIN, "io_2_2_key", rate));
			},
			main->n_buffers ()));
		if (state) {
			ASSERT_EQ (0, keyed->set_state (*state, 0));
		}
		ASSERT_EQ (0, main->add_processor (keyed));
		heard = boost::make_shared<Tap> (s, (size_t) frames, true);
		ASSERT_EQ (0, main->add_processor (heard));
	};
	/* what the key pin took at the key's click (the main track is silent) */
	auto key_level = [&] (Session& s) {
		heard->clear ();
		Rendered out;
		EXPECT_EQ (0, s.renderer ().render (0, frames,
						    [&] (Sample const* const* ch, uint32_t n, pframes_t nf,
							 samplepos_t) { return out.collect (ch, n, nf); }));
		std::vector<float> const l = heard->got ();
		return l.size () == (size_t) frames ? std::fabs (l[loudest (l, 0, (size_t) frames)]) / 100.f : -1.f;
	};
	/* the port is read once the graph has the send's track play first */
	auto graph_reads = [&] () {
		return eventually ([&] { return keyed->sidechain_delay () == 0 && keyed->has_sidechain (); });
	};

	std::string sc_port;
	{
		auto s = make_session ("scsend");
		s->routes ().master_out ()->limiter_enable_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
		boost::shared_ptr<Route> main = s->routes ().new_audio_track (1, 2, nullptr, 1, "Main").front ();
		auto srcs = s->media ().import_audio_file (tmp.file ("key.wav"));
		Region::SourceList sl (srcs.begin (), srcs.end ());
		boost::shared_ptr<AudioTrack> key = s->routes ().new_audio_track (1, 2, nullptr, 1, "Key").front ();
		key->playlist ()->add_region (AudioRegion::create (*s, sl, "key.wav"), 0);
		key->master_assign_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
		plug_in (*s, main, nullptr);
		ASSERT_TRUE (keyed->add_sidechain ());
		boost::shared_ptr<IO> io = keyed->sidechain_input ();
		ASSERT_TRUE (io);
		ASSERT_EQ (1u, io->n_ports ().n_audio ());
		sc_port = io->audio (0)->full_name ();
		EXPECT_LT (key_level (*s), 1e-6) << "a port connected to nothing";

		boost::shared_ptr<Send> send = Send::create_external (*s, key, "send 1");
		send->ensure_io (2);
		ASSERT_EQ (0, key->add_processor (send, 0));
		/* the send's first port only: the track's one channel */
		ASSERT_EQ (0, io->audio (0)->connect (send->output ()->audio (0)->full_name ()));
		ASSERT_TRUE (graph_reads ());
		const float full = key_level (*s);
		EXPECT_NEAR (0.5f, full, 0.05f) << "the click at unity";
		send->gain_control ()->set_value (0.25, Kiln::Controllable::NoGroup);
		EXPECT_NEAR (0.25f * full, key_level (*s), 0.01f * full);
		send->set_active (false);
		EXPECT_LT (key_level (*s), 1e-6) << "the send off";
		send->set_active (true);
		EXPECT_NEAR (0.25f * full, key_level (*s), 0.01f * full);

		/* a second port of the side chain fed alike adds nothing to the
		 * first; removing the first moves the second's connection up */
		ASSERT_TRUE (keyed->add_sidechain_port (DataType::AUDIO));
		ASSERT_EQ (2u, io->n_ports ().n_audio ());
		ASSERT_EQ (0, io->audio (1)->connect (send->output ()->audio (1)->full_name ()));
		io->audio (0)->disconnect_all ();
		EXPECT_LT (key_level (*s), 1e-6) << "the key pin reads the first port, now unfed";
		ASSERT_TRUE (keyed->remove_sidechain_port (DataType::AUDIO, 0));
		ASSERT_EQ (1u, io->n_ports ().n_audio ());
		EXPECT_TRUE (io->audio (0)->connected_to (send->output ()->audio (1)->full_name ()));
		ASSERT_TRUE (graph_reads ());
		EXPECT_NEAR (0.25f * full, key_level (*s), 0.01f * full);
		ASSERT_EQ (0, s->state ().save_state ());
	}
	{
		/* the test plug-in is not in the scanned folders: the route keeps
		 * its state, given here to a new instance */
		auto s = load_session ("scsend");
		ASSERT_TRUE (s);
		boost::shared_ptr<Route> main = s->routes ().route_by_name ("Main");
		boost::shared_ptr<Route> key = s->routes ().route_by_name ("Key");
		ASSERT_TRUE (main && key);
		std::unique_ptr<XMLNode> state;
		boost::shared_ptr<Send> send;
		for (auto const& p : main->processors ()) {
			if (p->name () == "keyed") {
				state.reset (&p->get_state ()); /* ours to delete */
				ASSERT_EQ (0, main->remove_processor (p));
				break;
			}
		}
		for (auto const& p : key->processors ()) {
			if (boost::dynamic_pointer_cast<Send> (p) && p->name () == "send 1") {
				send = boost::dynamic_pointer_cast<Send> (p);
			}
		}
		ASSERT_TRUE (state);
		ASSERT_TRUE (send);
		EXPECT_NEAR (0.25, send->gain_control ()->get_value (), 1e-6);
		plug_in (*s, main, state.get ());
		boost::shared_ptr<IO> io = keyed->sidechain_input ();
		ASSERT_TRUE (io);
		ASSERT_EQ (1u, io->n_ports ().n_audio ());
		EXPECT_EQ (sc_port, io->audio (0)->full_name ());
		EXPECT_TRUE (eventually ([&] { return io->audio (0)->connected (); }));
		ASSERT_TRUE (graph_reads ());
		EXPECT_NEAR (0.125f, key_level (*s), 0.0125f) << "a quarter of the click";
		send->set_active (false);
		EXPECT_LT (key_level (*s), 1e-6);
	}
}
