/* The sends and inserts a user adds among a route's processors: an aux
 * send into any bus carries the signal at its place in the chain at its
 * own level; aux sends, external sends and port inserts keep their
 * settings over a save and a load; clearing by place keeps the strip. */
#include <algorithm>
#include <cmath>
#include <functional>

#include "sorrel/audio_track.h"
#include "sorrel/io.h"
#include "sorrel/midi_port.h"
#include "sorrel/midi_track.h"
#include "sorrel/mute_master.h"
#include "sorrel/port_insert.h"
#include "sorrel/port_manager.h"
#include "sorrel/return.h"
#include "sorrel/send.h"
#include "sorrel/session_graph.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_sends.h"
#include "sorrel/session_state.h"

#include "session_fixture.h"

using namespace SORREL;
using namespace SorrelTest;

namespace {

double
db (double g)
{
	return 20.0 * log10 (g);
}

template <class T>
boost::shared_ptr<T>
first_of (boost::shared_ptr<Route> const& r)
{
	for (auto const& p : r->processors ()) {
		if (boost::shared_ptr<T> t = boost::dynamic_pointer_cast<T> (p)) {
			return t;
		}
	}
	return boost::shared_ptr<T> ();
}

} // namespace

/* The bus hears what the send took at its place in the chain (here the
 * track's own output, after its fader) times the send's level. */
TEST_F (SessionTest, AnAuxSendFeedsAnyBusAtItsLevel)
{
	auto s = make_session ("aux-send");
	const double amplitude = 0.25;
	const int frames = rate / 2;
	auto t = add_tone_track (*s, 1, amplitude, frames);
	boost::shared_ptr<Route> bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
	/* only the send reaches the bus */
	t->master_assign_control ()->set_value (0.0);
	boost::shared_ptr<InternalSend> send = s->sends ().add_internal_send (bus, -1, t);
	ASSERT_TRUE (send);
	EXPECT_TRUE (send->is_aux ());
	EXPECT_EQ (send, t->internal_send_for (bus));
	EXPECT_FALSE (s->sends ().add_internal_send (bus, 0, t)) << "one aux send per bus";
	EXPECT_FALSE (s->sends ().add_internal_send (t, 0, bus)) << "a track takes no sends";
	auto heard = boost::make_shared<Tap> (*s, (size_t) frames);
	ASSERT_EQ (0, bus->add_processor (heard, 0));
	auto sent = boost::make_shared<Tap> (*s, (size_t) frames);
	ASSERT_EQ (0, t->add_processor (sent));

	struct Row {
		double level;
		double fader;
		char const* why;
	} const rows[] = {
		{ 1.0, 1.0, "unity" },
		{ 0.5, 1.0, "half the level, -6 dB" },
		{ 1.7, 1.0, "above unity" },
		{ 0.5, 0.3, "the track's fader comes before the send" },
	};
	auto render = [&] () {
		heard->clear ();
		sent->clear ();
		Rendered out;
		return s->renderer ().render (0, frames,
					      [&] (Sample const* const* ch, uint32_t n, pframes_t nf, samplepos_t) {
						      return out.collect (ch, n, nf);
					      });
	};
	const size_t from = (size_t) block * 8, to = (size_t) frames - (size_t) block;
	for (Row const& row : rows) {
		SCOPED_TRACE (row.why);
		send->gain_control ()->set_value (row.level);
		t->gain_control ()->set_value (row.fader);
		/* the first pass takes the gains' glides from the row before,
		 * wherever the process thread picked the new values up */
		ASSERT_EQ (0, render ());
		ASSERT_EQ (0, render ());
		std::vector<float> const got = heard->got (), ref = sent->got ();
		ASSERT_EQ ((size_t) frames, got.size ());
		ASSERT_GT (rms (ref, from, to), 0.0);
		EXPECT_NEAR (db (rms (ref, from, to) * row.level), db (rms (got, from, to)), 0.05);
	}

	/* muted after the fader only: a send there is silenced, one before
	 * the strip is not */
	t->gain_control ()->set_value (1.0);
	send->gain_control ()->set_value (1.0);
	t->mute_master ()->set_mute_points (MuteMaster::PostFader);
	t->mute_control ()->set_value (1.0);
	ASSERT_EQ (0, render ());
	EXPECT_EQ (0.0, rms (heard->got (), from, to)) << "after the fader";
	ASSERT_EQ (0, t->remove_processor (send));
	ASSERT_EQ (0, t->add_processor (send, 0));
	EXPECT_EQ (PreFader, t->placement_of (*send));
	ASSERT_EQ (0, render ());
	EXPECT_NEAR (db (amplitude / std::sqrt (2.0)), db (rms (heard->got (), from, to)), 0.05)
		<< "before the strip: the track's own signal";
	t->mute_control ()->set_value (0.0);

	/* taken out, the bus hears nothing of the track */
	ASSERT_EQ (0, t->remove_processor (send));
	EXPECT_FALSE (t->internal_send_for (bus));
	ASSERT_EQ (0, render ());
	std::vector<float> const got = heard->got ();
	EXPECT_EQ (0.0, rms (got, 0, got.size ()));
}

/* Every kind the processor box adds comes back from the state file with
 * its name, place, switch and settings. */
TEST_F (SessionTest, SendsAndInsertsSurviveASaveAndALoad)
{
	{
		auto s = make_session ("io-state");
		auto t = add_tone_track (*s, 2, 0.1, rate / 10);
		boost::shared_ptr<Route> bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
		boost::shared_ptr<InternalSend> aux = s->sends ().add_internal_send (bus, 0, t);
		ASSERT_TRUE (aux);
		aux->gain_control ()->set_value (0.3);
		aux->set_allow_feedback (true);
		aux->set_name ("to the bus");

		boost::shared_ptr<Send> ext = Send::create_external (*s, t, "ext send");
		ext->ensure_io (2);
		ext->gain_control ()->set_value (0.6);
		ext->set_active (false);
		ASSERT_EQ (0, t->add_processor_by_index (ext, -1));

		boost::shared_ptr<PortInsert> ins (new PortInsert (*s, "outboard", t->n_buffers ()));
		ins->ensure_io (2);
		ins->set_measured_latency (321);
		ASSERT_EQ (0, t->add_processor_by_index (ins, 1));

		boost::shared_ptr<Return> ret (new Return (*s, "comeback", t->n_buffers ()));
		ret->ensure_io (2);
		ret->gain_control ()->set_value (0.4);
		ASSERT_EQ (0, bus->add_processor_by_index (ret, 0));
		ASSERT_EQ (0, s->state ().save_state ());
	}
	auto s = load_session ("io-state");
	ASSERT_TRUE (s);
	boost::shared_ptr<Route> t = s->routes ().route_by_name ("Tone");
	boost::shared_ptr<Route> bus = s->routes ().route_by_name ("Bus");
	ASSERT_TRUE (t && bus);

	boost::shared_ptr<InternalSend> aux = first_of<InternalSend> (t);
	boost::shared_ptr<Send> ext;
	for (auto const& p : t->processors ()) {
		boost::shared_ptr<Send> x = boost::dynamic_pointer_cast<Send> (p);
		if (x && x->output ()) {
			ext = x;
		}
	}
	boost::shared_ptr<PortInsert> ins = first_of<PortInsert> (t);
	boost::shared_ptr<Return> ret = first_of<Return> (bus);
	ASSERT_TRUE (aux && ext && ins && ret);

	struct Row {
		char const* kind;
		std::string name;
		bool active;
		double gain; // negative: none
		samplecnt_t latency;
		uint32_t ports;
	};
	const Row rows[] = {
		{ "aux send", "to the bus", true, 0.3, 0, 0 },
		{ "external send", "ext send", false, 0.6, 0, 2 },
		{ "port insert", "outboard", true, -1, 321, 2 },
		{ "return", "comeback", true, 0.4, 0, 2 },
	};
	boost::shared_ptr<Processor> procs[] = { aux, ext, ins, ret };
	for (size_t k = 0; k < 4; ++k) {
		Row const& row = rows[k];
		SCOPED_TRACE (row.kind);
		EXPECT_EQ (row.name, procs[k]->name ());
		EXPECT_EQ (row.active, procs[k]->active ());
		if (boost::shared_ptr<Delivery> d = boost::dynamic_pointer_cast<Delivery> (procs[k])) {
			EXPECT_NEAR (row.gain, d->gain_control ()->get_value (), 1e-6);
		}
		if (boost::shared_ptr<Return> r = boost::dynamic_pointer_cast<Return> (procs[k])) {
			EXPECT_NEAR (row.gain, r->gain_control ()->get_value (), 1e-6);
			EXPECT_EQ (row.ports, r->input ()->n_ports ().n_audio ());
		}
		EXPECT_EQ (row.latency, procs[k]->signal_latency ());
	}
	EXPECT_EQ (bus, aux->target_route ()) << "the bus, found by its id";
	EXPECT_TRUE (aux->allow_feedback ());
	EXPECT_EQ (aux, t->internal_send_for (bus));
	EXPECT_EQ (2u, ext->output ()->n_ports ().n_audio ());
	EXPECT_EQ (2u, ins->input ()->n_ports ().n_audio ());
	EXPECT_EQ (2u, ins->output ()->n_ports ().n_audio ());
	EXPECT_FALSE (s->routes ().io_name_is_legal ("outboard")) << "the insert's ports have the name";
	EXPECT_TRUE (s->routes ().io_name_is_legal ("outboard-1"));
	EXPECT_FALSE (s->routes ().io_name_is_legal ("comeback")) << "nor the return's";
}

/* A send, return or insert taken out of its route gives its ports back
 * at once, though something (a window) still holds it: a new one of the
 * same name registers its own, and the holders are told to let go. */
TEST_F (SessionTest, ARemovedSendReturnOrInsertFreesItsPortNamesAtOnce)
{
	auto s = make_session ("io-names");
	auto t = add_tone_track (*s, 2, 0.1, rate / 10);
	struct Kind {
		char const* what;
		std::function<boost::shared_ptr<Processor> ()> make;
		std::function<std::vector<boost::shared_ptr<IO>> (boost::shared_ptr<Processor> const&)> ios;
	} const kinds[] = {
		{ "port insert",
		  [&] () {
			  boost::shared_ptr<PortInsert> p (new PortInsert (*s, "outboard", t->n_buffers ()));
			  p->ensure_io (2);
			  return p;
		  },
		  [] (boost::shared_ptr<Processor> const& p) {
			  boost::shared_ptr<PortInsert> pi = boost::dynamic_pointer_cast<PortInsert> (p);
			  return std::vector<boost::shared_ptr<IO>> { pi->input (), pi->output () };
		  } },
		{ "return",
		  [&] () {
			  boost::shared_ptr<Return> r (new Return (*s, "comeback", t->n_buffers ()));
			  r->ensure_io (2);
			  return r;
		  },
		  [] (boost::shared_ptr<Processor> const& p) {
			  return std::vector<boost::shared_ptr<IO>> {
				  boost::dynamic_pointer_cast<Return> (p)->input ()
			  };
		  } },
		{ "external send",
		  [&] () {
			  boost::shared_ptr<Send> x = Send::create_external (*s, t, "ext send");
			  x->ensure_io (2);
			  return x;
		  },
		  [] (boost::shared_ptr<Processor> const& p) {
			  return std::vector<boost::shared_ptr<IO>> {
				  boost::dynamic_pointer_cast<Send> (p)->output ()
			  };
		  } },
	};
	for (Kind const& k : kinds) {
		SCOPED_TRACE (k.what);
		boost::shared_ptr<Processor> held = k.make ();
		ASSERT_EQ (0, t->add_processor_by_index (held, 0));
		EXPECT_THROW (k.make (), PortManager::PortRegistrationFailure) << "the name is taken while it is in";
		int told = 0;
		Kiln::ScopedConnection c;
		held->DropReferences.connect_same_thread (c, [&] () { ++told; });
		ASSERT_EQ (0, t->remove_processor (held));
		EXPECT_EQ (1, told);
		for (auto const& io : k.ios (held)) {
			EXPECT_EQ (0u, io->n_ports ().n_audio ());
		}
		boost::shared_ptr<Processor> again;
		ASSERT_NO_THROW (again = k.make ());
		for (auto const& io : k.ios (again)) {
			EXPECT_EQ (2u, io->n_ports ().n_audio ());
		}
		ASSERT_EQ (0, t->add_processor_by_index (again, 0));
		ASSERT_EQ (0, t->remove_processor (again));
	}
}

/* A route taken out of the session, though something (a window, a strip)
 * still holds it, gives back every port of its own at once: its inputs,
 * outputs and MIDI input, and those of its sends and inserts. Its peers
 * are disconnected, a new route of the same name registers its own
 * ports, and the holders are asked once to let it go. */
TEST_F (SessionTest, ARemovedRouteFreesItsPortsAtOnceAndItsHoldersAreTold)
{
	auto s = make_session ("route-names");
	boost::shared_ptr<Route> peer = s->routes ().new_audio_route (2, 2, nullptr, 1, "Peer").front ();
	auto audio = [&] () -> boost::shared_ptr<Route> {
		boost::shared_ptr<Route> t = s->routes ().new_audio_track (2, 2, nullptr, 1, "Gone").front ();
		boost::shared_ptr<Send> x = Send::create_external (*s, t, "Gone ext");
		x->ensure_io (2);
		EXPECT_EQ (0, t->add_processor_by_index (x, -1));
		boost::shared_ptr<PortInsert> ins (new PortInsert (*s, "Gone outboard", t->n_buffers ()));
		ins->ensure_io (2);
		EXPECT_EQ (0, t->add_processor_by_index (ins, 0));
		return t;
	};
	auto midi = [&] () -> boost::shared_ptr<Route> { return s->routes ().new_midi_track (1, "Gone").front (); };
	struct Kind {
		char const* what;
		std::function<boost::shared_ptr<Route> ()> make;
	} const kinds[] = { { "audio track with a send and an insert", audio }, { "MIDI track", midi } };
	for (Kind const& k : kinds) {
		SCOPED_TRACE (k.what);
		boost::shared_ptr<Route> held = k.make ();
		ASSERT_TRUE (held);
		ASSERT_EQ (0, held->output ()->connect (0, peer->input ()->ports ().front ()->full_name ()));
		std::vector<std::string> names;
		auto collect = [&] (boost::shared_ptr<IO> const& io) {
			for (std::string const& n : io ? io->port_full_names () : std::vector<std::string> ()) {
				names.push_back (n);
			}
		};
		collect (held->input ());
		collect (held->output ());
		for (auto const& p : held->processors ()) {
			if (boost::shared_ptr<PortInsert> pi = boost::dynamic_pointer_cast<PortInsert> (p)) {
				collect (pi->input ());
				collect (pi->output ());
			} else if (boost::shared_ptr<Send> x = boost::dynamic_pointer_cast<Send> (p)) {
				collect (x->output ());
			}
		}
		if (held->takes_midi ()) {
			ASSERT_TRUE (held->midi_input ());
			EXPECT_NE (std::find (names.begin (), names.end (), held->midi_input ()->full_name ()),
				   names.end ());
		}
		ASSERT_GE (names.size (), 2u);
		for (std::string const& n : names) {
			ASSERT_TRUE (engine->find_port (n)) << n;
		}

		int told = 0;
		Kiln::ScopedConnection c;
		held->DropReferences.connect_same_thread (c, [&] () { ++told; });
		s->routes ().remove_route (held);
		EXPECT_EQ (1, told);
		for (std::string const& n : names) {
			EXPECT_FALSE (engine->find_port (n)) << n << " is still registered";
		}
		EXPECT_FALSE (peer->input ()->ports ().front ()->connected ()) << "the peer lost the connection";
		EXPECT_EQ (nullptr, held->midi_input ());

		boost::shared_ptr<Route> again;
		ASSERT_NO_THROW (again = k.make ());
		ASSERT_TRUE (again);
		EXPECT_EQ ("Gone", again->name ());
		for (std::string const& n : names) {
			EXPECT_TRUE (engine->find_port (n)) << n << " is free for the new route";
		}
		s->routes ().remove_route (again);
		EXPECT_EQ (1, told) << "only the removed route's holders were told";
	}
}

/* A rename is told once, as the name property, whatever kind of
 * processor is renamed; the same name again is no change. */
TEST_F (SessionTest, ARenameIsToldAsTheNamePropertyOnce)
{
	auto s = make_session ("renames");
	auto t = add_tone_track (*s, 2, 0.1, rate / 10);
	boost::shared_ptr<PortInsert> insert (new PortInsert (*s, "outboard", t->n_buffers ()));
	insert->ensure_io (2);
	boost::shared_ptr<Processor> const kinds[] = {
		insert,
		boost::shared_ptr<Processor> (new Return (*s, "comeback", t->n_buffers ())),
		Send::create_external (*s, t, "ext send"),
	};
	for (auto const& p : kinds) {
		SCOPED_TRACE (p->name ());
		std::vector<Kiln::PropertyChange> told;
		Kiln::ScopedConnection c;
		p->PropertyChanged.connect_same_thread (c, [&] (Kiln::PropertyChange const& w) { told.push_back (w); });
		std::string const renamed = p->name () + " 2";
		p->set_name (renamed);
		p->set_name (renamed);
		EXPECT_EQ (renamed, p->name ());
		ASSERT_EQ (1u, told.size ());
		EXPECT_TRUE (told[0].contains (Properties::name));
	}
	EXPECT_EQ ("outboard 2/send", insert->output ()->name ()) << "its ports follow";
}

/* Clearing by place takes the user's processors on that side of the
 * fader and leaves the strip and the other side. */
TEST_F (SessionTest, ClearingByPlaceKeepsTheStrip)
{
	auto s = make_session ("clear");
	auto t = add_tone_track (*s, 2, 0.1, rate / 10);
	boost::shared_ptr<Route> bus = s->routes ().new_audio_route (2, 2, nullptr, 1, "Bus").front ();
	auto shown = [&] () {
		std::vector<std::string> v;
		for (auto const& p : t->processors ()) {
			v.push_back (p->name ());
		}
		return v;
	};
	const std::vector<std::string> strip = shown ();
	ASSERT_FALSE (strip.empty ());
	auto pre = boost::make_shared<Tap> (*s, 1);
	ASSERT_EQ (0, t->add_processor (pre, 0)) << "before the strip";
	ASSERT_TRUE (s->sends ().add_internal_send (bus, -1, t)) << "after the fader";

	t->clear_processors (PreFader);
	std::vector<std::string> want = strip;
	want.push_back ("Bus");
	EXPECT_EQ (want, shown ());
	t->clear_processors (PostFader);
	EXPECT_EQ (strip, shown ());
	EXPECT_FALSE (t->internal_send_for (bus));
}

/* Two busses sending into each other through aux sends: a loop. A send
 * that allows feedback closes it a block late, whichever of the two
 * sends it is and whichever bus plays first; with neither allowing it
 * the loop is refused, as the graph tells, and its closing send is not
 * heard. */
TEST_F (SessionTest, AFeedbackLoopClosesABlockLateOnlyWhereItsSendAllowsIt)
{
	auto s = make_session ("feedback");
	/* the feeds' declick at the render's start is over before `settled` */
	const int burst = block * 12, frames = block * 24, settled = block * 9;
	auto t = add_tone_track (*s, 2, 0.5, burst);
	t->master_assign_control ()->set_value (0.0);
	boost::shared_ptr<Route> a = s->routes ().new_audio_route (2, 2, nullptr, 1, "A").front ();
	boost::shared_ptr<Route> b = s->routes ().new_audio_route (2, 2, nullptr, 1, "B").front ();
	/* every send at the head of its chain: the busses' strips stay out of it */
	boost::shared_ptr<InternalSend> ta = s->sends ().add_internal_send (a, 0, t);
	boost::shared_ptr<InternalSend> ab = s->sends ().add_internal_send (b, 0, a);
	boost::shared_ptr<InternalSend> ba = s->sends ().add_internal_send (a, 0, b);
	ASSERT_TRUE (ta && ab && ba);
	for (auto const& send : { ta, ab, ba }) {
		boost::shared_ptr<Route> from = send->owner ();
		ASSERT_EQ (0, from->remove_processor (send));
		ASSERT_EQ (0, from->add_processor (send, 0));
	}
	ab->gain_control ()->set_value (0.5);
	ba->gain_control ()->set_value (0.5);
	auto heard_t = boost::make_shared<Tap> (*s, (size_t) frames, true);
	auto heard_a = boost::make_shared<Tap> (*s, (size_t) frames, true);
	auto heard_b = boost::make_shared<Tap> (*s, (size_t) frames, true);
	ASSERT_EQ (0, t->add_processor (heard_t, 0));
	ASSERT_EQ (0, a->add_processor (heard_a, 0));
	ASSERT_EQ (0, b->add_processor (heard_b, 0));
	Kiln::ScopedConnection c;
	std::atomic<int> loops { 0 };
	SessionGraph::FeedbackDetected.connect_same_thread (c, [&] () { ++loops; });

	struct Row {
		bool ab_allows, ba_allows;
		bool refused;
		char const* why;
	} const rows[] = {
		{ false, true, false, "B back into A late: A plays first" },
		{ true, false, false, "A into B late: B plays first" },
		{ true, true, false, "both late" },
		{ false, false, true, "refused: the send back into A is left out" },
	};
	for (Row const& row : rows) {
		SCOPED_TRACE (row.why);
		ab->set_allow_feedback (row.ab_allows);
		ba->set_allow_feedback (row.ba_allows);
		loops = 0;
		s->sends ().io_processors_changed ();
		EXPECT_EQ (row.refused ? 1 : 0, loops.load ());
		for (auto const& h : { heard_t, heard_a, heard_b }) {
			h->clear ();
		}
		Rendered out;
		ASSERT_EQ (0, s->renderer ().render (0, frames,
						     [&] (Sample const* const* ch, uint32_t n, pframes_t nf,
							  samplepos_t) { return out.collect (ch, n, nf); }));
		std::vector<float> const vt = heard_t->got (), va = heard_a->got (), vb = heard_b->got ();
		ASSERT_EQ ((size_t) frames, va.size ());
		ASSERT_GT (rms (vt, 0, burst), 0.1);
		/* sample i of a bus as its feeds make it; d: the feed's lateness */
		auto at = [] (std::vector<float> const& v, int i) { return i < 0 ? 0.f : v[(size_t) i]; };
		const int d_ab = row.ab_allows ? block : 0, d_ba = row.ba_allows ? block : 0;
		double back = 0.0;
		for (int i = settled; i < frames; ++i) {
			const float from_b = row.refused ? 0.f : 0.5f * at (vb, i - d_ba);
			ASSERT_NEAR (at (vt, i) + from_b, va[(size_t) i], 1e-6) << "A at " << i;
			ASSERT_NEAR (0.5f * at (va, i - d_ab), vb[(size_t) i], 1e-6) << "B at " << i;
			back = std::max (back, (double) std::fabs (from_b));
		}
		if (row.refused) {
			EXPECT_EQ (0.0, rms (va, (size_t) burst + block, (size_t) frames)) << "nothing comes round";
		} else {
			EXPECT_GT (back, 0.1) << "the signal comes round the loop";
			/* once round the loop, later by its late sends, at a quarter */
			const int i = burst + block / 2;
			EXPECT_NEAR (0.25f * at (va, i - d_ab - d_ba), va[(size_t) i], 1e-6);
		}
	}
}
