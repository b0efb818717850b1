/*
 * Lets the transport chase an outside clock. Each cycle the manager's pre_process() has the
 * collecting masters read their ports; a parser turns MIDI bytes or audio into speed, position and
 * arrival time and hands them to publish(). Callers of speed_and_position() get that reading
 * projected to the moment they ask for, or learn that it is too old. Arrival times are in the
 * manager's own sample count, not the session's position. The list of masters is changed by copy
 * and update, since the process thread walks it between rt_enter() and rt_done().
 */
#include "sorrel/transport_master.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <glib.h>
#include <ltc.h>

#include <kiln/enumwriter.h>
#include <kiln/xml++.h>

#include <horolog/timecode.h>

#include "sorrel/audioengine.h"
#include "sorrel/midi_port.h"
#include "sorrel/port.h"
#include "sorrel/port_engine.h"
#include "sorrel/rc_configuration.h"

namespace SORREL {

namespace Properties {
Kiln::PropertyDescriptor<bool> fr2997 (g_quark_from_static_string ("fr2997"));
Kiln::PropertyDescriptor<bool> sclock_synced (g_quark_from_static_string ("sclock-synced"));
Kiln::PropertyDescriptor<bool> collect (g_quark_from_static_string ("collect"));
Kiln::PropertyDescriptor<bool> connected (g_quark_from_static_string ("connected"));
} // namespace Properties

namespace {

void
register_sync_source ()
{
	// Each master's constructor comes through here, but the names need registering once. Saved
	// state holds these strings, so changing one breaks the reading of older sessions.
	static std::once_flag once;
	std::call_once (once, [] {
		Kiln::EnumWriter::instance ().register_distinct (typeid (SyncSource).name (),
								 { Engine, MTC, MIDIClock, LTC },
								 { "Engine", "MTC", "MIDIClock", "LTC" });
	});
}

/* the name's own quark, like the other objects' name property */
Kiln::PropertyID
name_property ()
{
	return g_quark_from_static_string ("name");
}

template <class P>
boost::shared_ptr<Port>
make_input (std::string const& name)
{
	boost::shared_ptr<Port> p (new P (name, false));
	p->reestablish ();
	return p;
}

} // anonymous namespace

boost::shared_ptr<TransportMaster>
TransportMaster::factory (SyncSource t, std::string const& name, bool removable)
{
	switch (t) {
	case Engine:
		return boost::shared_ptr<TransportMaster> (new Engine_TransportMaster (name));
	case MTC:
		return boost::shared_ptr<TransportMaster> (new MTC_TransportMaster (name, removable));
	case LTC:
		return boost::shared_ptr<TransportMaster> (new LTC_TransportMaster (name, removable));
	case MIDIClock:
		return boost::shared_ptr<TransportMaster> (new MIDIClock_TransportMaster (name, removable));
	}
	return boost::shared_ptr<TransportMaster> ();
}

TransportMaster::TransportMaster (SyncSource t, std::string const& name, bool removable)
	: _type (t)
	, _removable (removable)
	, _name (name)
{
	register_sync_source ();
}

TransportMaster::~TransportMaster () {}

std::string
TransportMaster::name () const
{
	std::lock_guard<std::mutex> lm (_name_lock);
	return _name;
}

void
TransportMaster::set_name (std::string const& n)
{
	{
		// The lock ends before the signal goes out, as a listener calling name() would otherwise
		// block on the same mutex.
		std::lock_guard<std::mutex> lm (_name_lock);
		if (n.empty () || n == _name) {
			return;
		}
		_name = n;
	}
	PropertyChanged (Kiln::PropertyChange (name_property ()));
}

void
TransportMaster::set_collect (bool yn)
{
	// exchange() gives the old value, so a repeated value sends no signal.
	if (_collect.exchange (yn) != yn) {
		PropertyChanged (Kiln::PropertyChange (Properties::collect));
	}
}

void
TransportMaster::set_sample_clock_synced (bool yn)
{
	if (_sclock_synced.exchange (yn) != yn) {
		PropertyChanged (Kiln::PropertyChange (Properties::sclock_synced));
	}
}

// The count is odd between the two increments, which makes speed_and_position() read again. This
// needs one writer at a time: two overlapping ones would make the count even while both are
// storing.
void
TransportMaster::publish (double speed, samplepos_t pos, samplepos_t when)
{
	_seq.fetch_add (1, std::memory_order_acq_rel);
	_speed.store (speed, std::memory_order_relaxed);
	_pos.store (pos, std::memory_order_relaxed);
	_when.store (when, std::memory_order_relaxed);
	_have.store (true, std::memory_order_relaxed);
	_seq.fetch_add (1, std::memory_order_acq_rel);
}

bool
TransportMaster::speed_and_position (double& speed, samplepos_t& pos, samplepos_t& last, samplepos_t& when,
				     samplepos_t now) const
{
	bool have;
	uint32_t s;
	do {
		s = _seq.load (std::memory_order_acquire);
		speed = _speed.load (std::memory_order_relaxed);
		last = _pos.load (std::memory_order_relaxed);
		when = _when.load (std::memory_order_relaxed);
		have = _have.load (std::memory_order_relaxed);
	} while ((s & 1) || s != _seq.load (std::memory_order_acquire));
	// A reading exactly _timeout old still counts. Past that, or with collect off, the caller gets
	// speed 0 and the last position.
	if (!have || !collect () || now - when > _timeout.load ()) {
		speed = 0.0;
		pos = last;
		return false;
	}
	// With speed 0.5, last 48000 and a reading 480 samples old, the position is 48240.
	pos = last + (samplepos_t) std::llround (speed * (double) (now - when));
	return true;
}

std::string
TransportMaster::delta_string () const
{
	if (!locked ()) {
		return "<span foreground=\"red\">---</span>";
	}
	char buf[64];
	snprintf (buf, sizeof (buf), "<span foreground=\"green\">%+lld</span>", (long long) _delta.load ());
	return buf;
}

std::string
TransportMaster::position_string () const
{
	double speed;
	samplepos_t pos, last, when;
	// With a stale reading pos is the last position received, so the text stands still.
	speed_and_position (speed, pos, last, when, TransportMasterManager::instance ().sample_time ());
	return std::to_string ((long long) pos);
}

std::string
TransportMaster::display_name (bool sh) const
{
	switch (_type) {
	case Engine:
		return "Engine";
	case MTC:
		return "MTC";
	case LTC:
		return "LTC";
	case MIDIClock:
		return sh ? "M-Clk" : "MIDI Clock";
	}
	return std::string ();
}

std::string
TimecodeTransportMaster::position_string () const
{
	double speed;
	samplepos_t pos, last, when;
	speed_and_position (speed, pos, last, when, TransportMasterManager::instance ().sample_time ());
	AudioEngine* e = AudioEngine::instance ();
	const double rate = e && e->sample_rate () > 0 ? e->sample_rate () : 48000.0;
	Timecode::Time t;
	Timecode::sample_to_timecode (pos, t, frame_rate (), _format.load () == Timecode::timecode_2997drop, rate);
	return Timecode::timecode_format_time (t);
}

XMLNode&
TransportMaster::get_state () const
{
	XMLNode* node = new XMLNode ("TransportMaster");
	node->set_property ("name", name ());
	node->set_property ("type", Kiln::EnumWriter::instance ().write (_type));
	node->set_property ("removable", _removable);
	node->set_property ("collect", collect ());
	node->set_property ("sclock-synced", sample_clock_synced ());
	if (TimecodeTransportMaster const* tc = dynamic_cast<TimecodeTransportMaster const*> (this)) {
		node->set_property ("fr2997", tc->fr2997 ());
	}
	if (_port) {
		node->add_child_nocopy (_port->get_state ());
	}
	return *node;
}

// Restores the flags and the port. Name, kind and removable are not read here, since the manager's
// set_state() has already used them to make this master. A property missing from the node keeps
// its present value.
int
TransportMaster::set_state (XMLNode const& node, int version)
{
	bool yn;
	if (node.get_property ("collect", yn)) {
		set_collect (yn);
	}
	if (node.get_property ("sclock-synced", yn)) {
		set_sample_clock_synced (yn);
	}
	if (TimecodeTransportMaster* tc = dynamic_cast<TimecodeTransportMaster*> (this)) {
		if (node.get_property ("fr2997", yn)) {
			tc->set_fr2997 (yn);
		}
	}
	if (_port) {
		if (XMLNode* pn = node.child ("Port")) {
			_port->set_state (*pn, version);
		}
	}
	return 0;
}

void
TimecodeTransportMaster::set_fr2997 (bool yn)
{
	if (_fr2997.exchange (yn) != yn) {
		PropertyChanged (Kiln::PropertyChange (Properties::fr2997));
	}
}

// Frames per second of the current format. Drop frame gives 30000/1001 unless fr2997 asks for the
// rounded 29.97; at 48000 the two drift apart by about 173 samples an hour.
double
TimecodeTransportMaster::frame_rate () const
{
	switch (_format.load ()) {
	case Timecode::timecode_24:
		return 24.0;
	case Timecode::timecode_25:
		return 25.0;
	case Timecode::timecode_2997drop:
		return fr2997 () ? 29.97 : 30000.0 / 1001.0;
	default:
		return 30.0;
	}
}

// Hands each event to fn with its offset inside the cycle. Empty events are dropped here because
// the MIDI clock parser reads the first byte without looking at the size.
void
read_midi_input (Port& port, pframes_t nframes, void (*fn) (void*, uint8_t const*, size_t, pframes_t), void* arg)
{
	AudioEngine* e = AudioEngine::instance ();
	PortEngine* pe = e ? e->port_engine () : nullptr;
	PortEngine::PortHandle h = port.port_handle ();
	void* buf = pe && h ? pe->get_buffer (h, nframes) : nullptr;
	if (!buf) {
		return;
	}
	const uint32_t n = pe->get_midi_event_count (buf);
	for (uint32_t i = 0; i < n; ++i) {
		pframes_t t;
		size_t size;
		uint8_t const* data;
		if (pe->midi_event_get (t, size, &data, buf, i) == 0 && size > 0) {
			fn (arg, data, size, t);
		}
	}
}

/* MTC */

MTC_TransportMaster::MTC_TransportMaster (std::string const& name, bool removable)
	: TimecodeTransportMaster (MTC, name, removable)
{
	_port = make_input<MidiPort> (name + " in");
}

namespace {

// Carries the cycle's data through the void pointer to a lambda without captures. It can live on
// the stack of pre_process() because read_midi_input() calls back before it returns. master must
// be cast back to the class that stored it.
struct MidiCall {
	void* master;
	samplepos_t cycle_start;
	samplecnt_t rate;
};

} // anonymous namespace

void
MTC_TransportMaster::pre_process (pframes_t nframes, samplepos_t cycle_start, samplecnt_t rate)
{
	// A reading lasts a quarter of a second; setting this each cycle keeps it in step with the
	// sample rate.
	_timeout.store (rate / 4);
	MidiCall c { this, cycle_start, rate };
	read_midi_input (
		*_port, nframes,
		[] (void* a, uint8_t const* d, size_t n, pframes_t t) {
			MidiCall* c = static_cast<MidiCall*> (a);
			static_cast<MTC_TransportMaster*> (c->master)->parse (d, n, c->cycle_start + t, c->rate);
		},
		&c);
}

// A full frame message sets the position at once, while quarter frames bring the time four bits at
// a time over eight messages. Quarter frames publish nothing until a whole set has come in order;
// after that each one moves the position on, and the next set corrects it.
void
MTC_TransportMaster::parse (uint8_t const* d, size_t n, samplepos_t when, samplecnt_t rate)
{
	static Timecode::TimecodeFormat const formats[4] = { Timecode::timecode_24, Timecode::timecode_25,
							     Timecode::timecode_2997drop, Timecode::timecode_30 };
	auto to_samples = [&] (uint32_t h, uint32_t m, uint32_t s, uint32_t f) {
		Timecode::Time t;
		t.hours = h;
		t.minutes = m;
		t.seconds = s;
		t.frames = f;
		t.rate = frame_rate ();
		t.drop = _format.load () == Timecode::timecode_2997drop;
		return (samplepos_t) Timecode::timecode_to_sample (t, (double) rate);
	};
	if (n == 10 && d[0] == 0xf0 && d[1] == 0x7f && d[3] == 0x01 && d[4] == 0x01 && d[9] == 0xf7) {
		/* a full frame: a locate, standing still */
		_format.store (formats[(d[5] >> 5) & 3]);
		// The hour byte also holds the format: 0x61 is format 3, 30 fps, and hour 1. The format is
		// stored first because to_samples() depends on it.
		_qf_position = to_samples (d[5] & 0x1f, d[6], d[7], d[8]);
		_complete = false;
		_next_piece = 0;
		_piece0_when = -1;
		_speed = 0.0;
		publish (0.0, _qf_position, when);
		return;
	}
	if (n != 2 || d[0] != 0xf1) {
		return;
	}
	const int piece = (d[1] >> 4) & 7;
	if (piece != _next_piece) {
		/* out of order: wait for the next first piece */
		_complete = false;
		_next_piece = 0;
		return;
	}
	_pieces[piece] = d[1] & 0x0f;
	_next_piece = (piece + 1) & 7;
	if (piece == 0) {
		_piece0_when = when;
	}
	if (piece == 7) {
		// Piece 7 holds the top bit of the hours in bit 0 and the format above it. It is stored
		// before the quarter's length is worked out from it.
		_format.store (formats[(_pieces[7] >> 1) & 3]);
	}
	// At 48000 and 25 fps a quarter is 480 samples, so a set at normal speed takes 3360 from first
	// piece to last.
	const double quarter = (double) rate / frame_rate () / 4.0;
	if (piece == 7) {
		/* the speed over the set: seven quarters since its first piece */
		if (_piece0_when >= 0 && when > _piece0_when) {
			_speed = 7.0 * quarter / (double) (when - _piece0_when);
		}
		/* the time is that of the first piece, seven quarters ago */
		const samplepos_t at = to_samples (_pieces[6] | ((_pieces[7] & 1) << 4), _pieces[4] | (_pieces[5] << 4),
						   _pieces[2] | (_pieces[3] << 4), _pieces[0] | (_pieces[1] << 4));
		_qf_position = at + (samplepos_t) std::llround (7.0 * quarter);
		_complete = true;
	} else if (_complete) {
		// At 48000 and 30000/1001 a quarter is 400.4 samples and rounding loses 0.4 each time; the
		// loss goes when piece 7 sets the position from the full time again.
		_qf_position += (samplepos_t) std::llround (quarter);
	}
	if (_complete) {
		publish (_speed, _qf_position, when);
	}
}

/* LTC */

LTC_TransportMaster::LTC_TransportMaster (std::string const& name, bool removable)
	: TimecodeTransportMaster (LTC, name, removable)
{
	_decoder = ltc_decoder_create (48000 / 25, 32);
	_port = make_input<AudioPort> (name + " in");
}

LTC_TransportMaster::~LTC_TransportMaster ()
{
	ltc_decoder_free (_decoder);
}

void
LTC_TransportMaster::pre_process (pframes_t nframes, samplepos_t cycle_start, samplecnt_t rate)
{
	_timeout.store (rate / 4);
	AudioPort* p = static_cast<AudioPort*> (_port.get ());
	if (Sample const* in = p->backend_input (nframes)) {
		decode (in, nframes, cycle_start, rate);
	}
}

// Feeds the block to libltc, then drains the frames it has finished; a frame may span several
// blocks. Passing cycle_start makes off_end count in the manager's samples. Each frame gives a
// position, and the step from the one before it gives the speed.
void
LTC_TransportMaster::decode (float const* samples, pframes_t n, samplepos_t cycle_start, samplecnt_t rate)
{
	/* the decoder only reads the samples */
	ltc_decoder_write_float (_decoder, const_cast<float*> (samples), n, cycle_start);
	LTCFrameExt f;
	while (ltc_decoder_read (_decoder, &f)) {
		SMPTETimecode st;
		ltc_frame_to_time (&st, &f.ltc, 0);
		// The frame rate is inferred from the highest frame number seen: 24 means 25 fps, 25 or
		// more means 30. A highest of 23 counts as 24 fps only once the number is back at 0, since
		// a 25 fps signal passes through 23 too. The drop frame bit overrides all this.
		if (st.frame > _max_frame) {
			_max_frame = st.frame;
		}
		if (f.ltc.dfbit) {
			_format.store (Timecode::timecode_2997drop);
		} else if (_max_frame >= 25) {
			_format.store (Timecode::timecode_30);
		} else if (_max_frame >= 24) {
			_format.store (Timecode::timecode_25);
		} else if (_max_frame == 23 && st.frame == 0) {
			_format.store (Timecode::timecode_24);
		}
		Timecode::Time t;
		t.hours = st.hours;
		t.minutes = st.mins;
		t.seconds = st.secs;
		t.frames = st.frame;
		t.rate = frame_rate ();
		t.drop = f.ltc.dfbit;
		const double frame = (double) rate / t.rate;
		samplepos_t pos = Timecode::timecode_to_sample (t, (double) rate);
		/* a frame is read at its end: the time there is one frame on
		 * (backwards, the frame's start is where it ends) */
		const samplepos_t end = f.off_end + 1;
		if (!f.reverse) {
			pos += (samplepos_t) std::llround (frame);
		}
		double speed = f.reverse ? -1.0 : 1.0;
		// At 48000 and 25 fps a step of 1920 samples taking 1930 gives speed 0.995. The same frame
		// sent again gives 0, as from a stopped source that keeps sending. A step of four frames
		// or more is a jump and leaves the plain 1 or -1.
		if (_last_end >= 0 && end > _last_end) {
			const double moved = (double) (pos - _last_position);
			if (std::fabs (moved) < 4.0 * frame) {
				speed = moved / (double) (end - _last_end);
			}
		}
		_last_end = end;
		_last_position = pos;
		publish (speed, pos, end);
	}
}

/* MIDI clock */

MIDIClock_TransportMaster::MIDIClock_TransportMaster (std::string const& name, bool removable)
	: TransportMaster (MIDIClock, name, removable)
{
	_port = make_input<MidiPort> (name + " in");
}

void
MIDIClock_TransportMaster::pre_process (pframes_t nframes, samplepos_t cycle_start, samplecnt_t rate)
{
	// Twice the time allowed for timecode, because ticks can be sparse: at 5 beats per minute they
	// come half a second apart.
	_timeout.store (rate / 2);
	MidiCall c { this, cycle_start, rate };
	read_midi_input (
		*_port, nframes,
		[] (void* a, uint8_t const* d, size_t n, pframes_t t) {
			MidiCall* c = static_cast<MidiCall*> (a);
			static_cast<MIDIClock_TransportMaster*> (c->master)->parse (d, n, c->cycle_start + t, c->rate);
		},
		&c);
}

// Counts clocks and places them at the session's tempo, not the clock's own, so a clock faster
// than the session shows as a speed above 1. At 48000 and a session tempo of 120 a quarter is
// 24000 samples and a clock 1000.
void
MIDIClock_TransportMaster::parse (uint8_t const* d, size_t n, samplepos_t when, samplecnt_t rate)
{
	const double quarter = (double) rate * 60.0 / _session_bpm.load ();
	auto position = [&] () { return (samplepos_t) std::llround ((double) _clocks / 24.0 * quarter); };
	switch (d[0]) {
	case 0xfa: /* start */
		_clocks = 0;
		_running = true;
		// The first tick after this marks position 0 itself: it only sets the time to measure
		// from, and the count goes up with the second.
		_last_tick = -1;
		publish (0.0, 0, when);
		break;
	case 0xfb: /* continue */
		_running = true;
		_last_tick = -1;
		break;
	case 0xfc: /* stop */
		_running = false;
		_last_tick = -1;
		publish (0.0, position (), when);
		break;
	case 0xf2: /* song position, in sixteenths */
		if (n >= 3) {
			// Two 7 bit halves, low first, and 6 clocks to a sixteenth: 16 gives 96 clocks, four
			// quarters.
			_clocks = 6 * (int64_t) (d[1] | (d[2] << 7));
			_last_tick = -1;
			publish (0.0, position (), when);
		}
		break;
	case 0xf8:
		if (!_running) {
			break;
		}
		if (_last_tick >= 0 && when > _last_tick) {
			const double bpm = 60.0 * (double) rate / (24.0 * (double) (when - _last_tick));
			const double was = _bpm.load ();
			// The first measurement is taken whole, later ones count for a tenth to smooth jitter:
			// 120 followed by 130 gives 121, which in a session at 120 is a speed of about 1.008.
			_bpm.store (was == 0.0 ? bpm : 0.9 * was + 0.1 * bpm);
			++_clocks;
			publish (_bpm.load () / _session_bpm.load (), position (), when);
		}
		_last_tick = when;
		break;
	default:
		break;
	}
}

/* the manager */

TransportMasterManager&
TransportMasterManager::instance ()
{
	/* never destroyed: the process thread may still run a cycle while
	 * the program's statics go at exit */
	static TransportMasterManager* m = new TransportMasterManager;
	return *m;
}

TransportMasterManager::TransportMasterManager ()
	: _masters (boost::shared_ptr<Masters> (new Masters))
{
	reset ();
}

boost::shared_ptr<TransportMaster>
TransportMasterManager::current () const
{
	std::lock_guard<std::mutex> lm (_lock);
	return _current;
}

boost::shared_ptr<TransportMaster>
TransportMasterManager::master_by_name (std::string const& n) const
{
	for (boost::shared_ptr<TransportMaster> const& m : *_masters.reader ()) {
		if (m->name () == n) {
			return m;
		}
	}
	return boost::shared_ptr<TransportMaster> ();
}

// The name is the key for lookup, removal and the saved current master, so it must be unique.
// Added goes out after the update, when a listener can find the master in the list.
int
TransportMasterManager::add (SyncSource t, std::string const& name, bool removable)
{
	if (name.empty () || master_by_name (name)) {
		return -1;
	}
	boost::shared_ptr<TransportMaster> m = TransportMaster::factory (t, name, removable);
	if (!m || t == Engine) {
		return -1;
	}
	{
		boost::shared_ptr<Masters> w = _masters.write_copy ();
		w->push_back (m);
		_masters.update (w);
	}
	Added (m);
	return 0;
}

int
TransportMasterManager::remove (std::string const& name)
{
	boost::shared_ptr<TransportMaster> m = master_by_name (name);
	if (!m || !m->removable ()) {
		return -1;
	}
	// Switching comes before the erase so that the raw pointer in _rt_current does not name a
	// master already off the list. The front is the engine's master: reset() puts it first, add()
	// appends, and the check above refuses to remove it.
	if (current () == m) {
		set_current (masters ().front ());
	}
	{
		boost::shared_ptr<Masters> w = _masters.write_copy ();
		for (auto i = w->begin (); i != w->end (); ++i) {
			if (*i == m) {
				w->erase (i);
				break;
			}
		}
		_masters.update (w);
	}
	Removed (m);
	return 0;
}

int
TransportMasterManager::set_current (boost::shared_ptr<TransportMaster> m)
{
	boost::shared_ptr<TransportMaster> was;
	{
		std::lock_guard<std::mutex> lm (_lock);
		bool listed = false;
		for (boost::shared_ptr<TransportMaster> const& x : *_masters.reader ()) {
			listed = listed || x == m;
		}
		if (!m || !listed) {
			return -1;
		}
		if (m == _current) {
			return 0;
		}
		was = _current;
		_current = m;
		_rt_current.store (m.get ());
	}
	// The lock is released by now, as a listener may call current(), which takes the same mutex.
	if (was) {
		was->set_locked (false);
	}
	CurrentChanged (was, m);
	announce_sync_source ();
	return 0;
}

void
TransportMasterManager::reset ()
{
	boost::shared_ptr<TransportMaster> engine = TransportMaster::factory (Engine, "Engine", false);
	boost::shared_ptr<TransportMaster> was;
	Masters gone;
	{
		std::lock_guard<std::mutex> lm (_lock);
		was = _current;
		_current = engine;
		_rt_current.store (engine.get ());
		boost::shared_ptr<Masters> w = _masters.write_copy ();
		// gone keeps the old masters alive until their Removed signals have been sent.
		gone.swap (*w);
		w->push_back (engine);
		_masters.update (w);
	}
	for (boost::shared_ptr<TransportMaster> const& m : gone) {
		Removed (m);
	}
	Added (engine);
	CurrentChanged (was, engine);
	/* not from the constructor: a listener would ask for the manager being made */
	if (was) {
		announce_sync_source ();
	}
}

void
TransportMasterManager::announce_sync_source ()
{
	/* what shows the source (the sync button, the clocks) follows the option */
	if (Config) {
		Config->ParameterChanged ("sync-source");
	}
}

// Enters the read section and leaves it open: the caller must end it with rt_done() when finished
// with rt_current(). Masters with collect off are skipped.
void
TransportMasterManager::pre_process (pframes_t nframes, samplecnt_t rate)
{
	_masters.rt_enter ();
	const samplepos_t start = _clock.load (std::memory_order_relaxed);
	for (boost::shared_ptr<TransportMaster> const& m : *_masters.reader_raw ()) {
		if (m->collect ()) {
			m->pre_process (nframes, start, rate);
		}
	}
	// Moved on after the masters have read, so their readings are stamped within the cycle just
	// counted. A separate load and store will do because nothing else writes the clock.
	_clock.store (start + nframes, std::memory_order_relaxed);
}

XMLNode&
TransportMasterManager::get_state () const
{
	XMLNode* node = new XMLNode ("TransportMasters");
	if (boost::shared_ptr<TransportMaster> c = current ()) {
		node->set_property ("current", c->name ());
	}
	for (boost::shared_ptr<TransportMaster> const& m : masters ()) {
		// The engine's master is left out, as reset() makes a new one on loading.
		if (m->type () != Engine) {
			node->add_child_nocopy (m->get_state ());
		}
	}
	return *node;
}

// Starts from the engine's master alone, adds the saved ones, and picks the current one last
// because set_current() accepts only a listed master. Entries without a name or type, or refused
// by add(), are passed over. An unknown current name gives null, which set_current() refuses, so
// the engine's master stays.
int
TransportMasterManager::set_state (XMLNode const& node, int version)
{
	reset ();
	for (XMLNode* c : node.children ("TransportMaster")) {
		std::string name, type;
		bool removable = true;
		if (!c->get_property ("name", name) || !c->get_property ("type", type)) {
			continue;
		}
		c->get_property ("removable", removable);
		const SyncSource t =
			(SyncSource) Kiln::EnumWriter::instance ().read (typeid (SyncSource).name (), type);
		if (add (t, name, removable) == 0) {
			master_by_name (name)->set_state (*c, version);
		}
	}
	std::string cur;
	if (node.get_property ("current", cur)) {
		set_current (master_by_name (cur));
	}
	return 0;
}

} // namespace SORREL
