/*
 * Pans a strip's inputs over its outputs and lets the panning law change while audio runs. A
 * Pannable holds the controls, a Panner turns their values into a gain matrix, PannerManager
 * decides which panners fit a channel count and makes them, and PannerShell owns the current one
 * and saves the choice. In a block, distribute reads the controls, asks the virtual compute_gains
 * for targets and ramps the gains towards them. Gains are stored by input, then output: g[i * out
 * + o]. The process thread and the others meet through atomics, the process lock and a triple
 * buffer of speaker rings.
 */
#include "sorrel/panner_shell.h"

#include <algorithm>
#include <cmath>

#include "kiln/tsan_lock.h"
#include "kiln/xml++.h"
#include "sorrel/route.h"
#include "sorrel/speakers.h"

namespace SORREL {

namespace {

ParameterDescriptor
pan_range (AutomationType t, double lo, double hi, double normal)
{
	ParameterDescriptor d (t);
	d.lower = (float) lo;
	d.upper = (float) hi;
	d.normal = (float) normal;
	return d;
}

char const* const mono_uri = "urn:martenzeta:panner:mono";
char const* const balance_uri = "urn:martenzeta:panner:balance";
char const* const stereo_uri = "urn:martenzeta:panner:stereo";
char const* const vbap_uri = "urn:martenzeta:panner:vbap";

/* equal power: the two sides' gains square to one */
inline void
equal_power (double p, float& left, float& right) noexcept
{
	// Clamped first, since the edge of a stereo image may fall outside 0..1. Position 0 is all
	// left and 1 all right; 0.5 gives cos 45 degrees = 0.707 on each side, and the two squares add
	// up to 1.
	p = std::min (1.0, std::max (0.0, p));
	left = (float) std::cos (p * M_PI_2);
	right = (float) std::sin (p * M_PI_2);
}

/* one input onto two outputs: the strip's own law */
class MonoPanner : public Panner
{
public:
	MonoPanner (uint32_t in, uint32_t out, boost::shared_ptr<Pannable> p)
		: Panner (mono_uri, in, out, p)
	{
	}
	bool strip_pans () const override { return true; }

protected:
	void compute_gains (double pos, double, double, float* g) const noexcept override
	{
		equal_power (pos, g[0], g[1]);
	}
};

/* two channels, each kept on its side and weighed by the position */
class BalancePanner : public Panner
{
public:
	BalancePanner (uint32_t in, uint32_t out, boost::shared_ptr<Pannable> p)
		: Panner (balance_uri, in, out, p)
	{
	}
	bool strip_pans () const override { return true; }
	Kiln::AngularVector signal_position (uint32_t n) const override
	{
		return Kiln::AngularVector (n == 0 ? 180.0 : 0.0, 0.0);
	}

protected:
	void compute_gains (double pos, double, double, float* g) const noexcept override
	{
		float l, r;
		equal_power (pos, l, r);
		// Scaled so that the centre is unity: 0.707 * 1.414 = 1 on both sides. Hard left, the left
		// gain is 1.414 and the right 0. The cross gains stay 0, as each channel keeps to its
		// side.
		g[0] = l * (float) M_SQRT2;
		g[1] = 0.f;
		g[2] = 0.f;
		g[3] = r * (float) M_SQRT2;
	}
};

/* two channels placed either side of the position, the width apart;
 * a negative width swaps them */
class StereoPanner : public Panner
{
public:
	StereoPanner (uint32_t in, uint32_t out, boost::shared_ptr<Pannable> p)
		: Panner (stereo_uri, in, out, p)
	{
	}
	bool has_width () const override { return true; }

	// The image must fit: both edges, half a width either side of the position, have to lie within
	// 0..1. With a width of 0.5 a position of 0.1 becomes 0.25 and false is returned, which makes
	// set_position refuse the move.
	bool clamp_position (double& p) const override
	{
		const double half = std::fabs (get_width ()) / 2.0;
		const double c = std::min (1.0 - half, std::max (half, p));
		const bool ok = c == p;
		p = c;
		return ok;
	}
	// The counterpart of clamp_position: at position 0.25 the nearer edge allows a width of 2 *
	// 0.25 = 0.5, so 0.8 becomes 0.5 and -0.8 becomes -0.5. The sign survives, because it means
	// swapped channels.
	bool clamp_width (double& w) const override
	{
		const double p = get_position ();
		const double most = std::min (1.0, 2.0 * std::min (p, 1.0 - p));
		const double c = std::min (most, std::max (-most, w));
		const bool ok = c == w;
		w = c;
		return ok;
	}
	std::pair<double, double> position_range () const override
	{
		const double half = std::fabs (get_width ()) / 2.0;
		return { half, 1.0 - half };
	}
	std::pair<double, double> width_range () const override
	{
		const double p = get_position ();
		const double most = std::min (1.0, 2.0 * std::min (p, 1.0 - p));
		return { -most, most };
	}
	Kiln::AngularVector signal_position (uint32_t n) const override
	{
		const double w = get_width ();
		const double p = get_position () + (n == 0 ? -w / 2.0 : w / 2.0);
		return Kiln::AngularVector ((1.0 - std::min (1.0, std::max (0.0, p))) * 180.0, 0.0);
	}

protected:
	void compute_gains (double pos, double width, double, float* g) const noexcept override
	{
		equal_power (pos - width / 2.0, g[0], g[1]);
		// Each input is panned as a mono source at its own edge: position 0.5 with width 1 puts
		// the first at 0 and the second at 1, which is plain left and right.
		equal_power (pos + width / 2.0, g[2], g[3]);
	}
};

/* inputs over a ring of speakers: the pair either side of each input's
 * direction shares it, at constant power (vector base amplitude panning
 * in the plane); two or more inputs spread over the width. Speaker i feeds output i; an output without a speaker
 * stays silent. The layout is the session's, or an even ring of the
 * outputs without one. */
class SpeakerPanner : public Panner
{
public:
	SpeakerPanner (uint32_t in, uint32_t out, boost::shared_ptr<Pannable> p, boost::shared_ptr<Speakers> layout)
		: Panner (vbap_uri, in, out, p)
		, _speakers (layout ? layout : boost::shared_ptr<Speakers> (new Speakers (out)))
	{
		for (Ring& r : _rings) {
			r.speakers.resize (out);
		}
		prepare ();
		_speakers->Changed.connect_same_thread (_layout_connection, [this] () { prepare (); });
	}
	boost::shared_ptr<Speakers> get_speakers () const override { return _speakers; }
	/* the inputs spread evenly over the width's share of the circle,
	 * the first on the left (the larger azimuth) */
	bool has_width () const override { return in () > 1; }
	Kiln::AngularVector signal_position (uint32_t n) const override
	{
		return Kiln::AngularVector (input_azimuth (get_position (), get_width (), n), 0.0);
	}
	std::string value_as_string (boost::shared_ptr<AutomationControl const> c) const override
	{
		if (c == pannable ()->pan_azimuth_control ()) {
			char buf[32];
			snprintf (buf, sizeof buf, "%.0f\u00b0", c->get_value () * 360.0);
			return buf;
		}
		return Panner::value_as_string (c);
	}

protected:
	void compute_gains (double pos, double width, double, float* g) const noexcept override
	{
		const uint32_t n = out ();
		// place writes only the gains of the speakers it uses, so the matrix has to be zero first.
		std::fill (g, g + (size_t) n * in (), 0.f);
		/* take the newest prepared ring, if there is one */
		if (_shared.load (std::memory_order_relaxed) & fresh) {
			// The spent ring goes back in exchange for the new one, and the fresh bit is dropped
			// to leave a plain index. Acquire makes the ring's contents visible along with the
			// index.
			_front = _shared.exchange (_front, std::memory_order_acq_rel) & ~fresh;
		}
		Ring const& ring = _rings[_front];
		for (uint32_t i = 0; i < in (); ++i) {
			place (ring, input_azimuth (pos, width, i), g + (size_t) i * n);
		}
	}

private:
	struct Placed {
		double azi;
		uint32_t output;
	};
	struct Ring;

	// Inputs sit at the middles of equal slices of the width. Two inputs at width 1 and position
	// 0.25 lie 90 degrees either side of 90: the first at 180, the second at 0. The result may lie
	// outside 0..360; place wraps it.
	double input_azimuth (double pos, double width, uint32_t i) const noexcept
	{
		const double spread = in () > 1 ? width * 360.0 * (0.5 - (i + 0.5) / (double) in ()) : 0.0;
		return pos * 360.0 + spread;
	}

	/* one direction onto the pair of speakers around it, at unit power */
	static void place (Ring const& ring, double azimuth, float* g) noexcept
	{
		const uint32_t count = ring.count;
		if (count == 0) {
			return;
		}
		if (count == 1) {
			g[ring.speakers[0].output] = 1.f;
			return;
		}
		// The inner fmod may be negative; adding 1 and wrapping again brings it into 0..360: -90
		// becomes 270.
		const double azi = std::fmod (std::fmod (azimuth / 360.0, 1.0) + 1.0, 1.0) * 360.0;
		// Starts at the last speaker, which is the right one when the direction lies before the
		// first: the pair then wraps round past 0. The ring must be sorted for the last match to
		// be the nearest one below.
		uint32_t a = count - 1;
		for (uint32_t i = 0; i < count; ++i) {
			if (ring.speakers[i].azi <= azi) {
				a = i;
			}
		}
		const uint32_t b = (a + 1) % count;
		const double from = ring.speakers[a].azi * M_PI / 180.0;
		const double to = ring.speakers[b].azi * M_PI / 180.0;
		const double t = azi * M_PI / 180.0;
		/* solve ga * ua + gb * ub = u for the pair's unit vectors */
		const double det = std::cos (from) * std::sin (to) - std::sin (from) * std::cos (to);
		double ga, gb;
		// Parallel vectors cannot be solved for, and dividing by det would blow up. Such a pair
		// arises, for one, with two speakers at 0 and 180 degrees.
		if (std::fabs (det) < 1e-9) {
			/* one direction or opposite ones: the nearer takes it, both
			 * share it halfway */
			const double da = std::fabs (std::remainder (azi - ring.speakers[a].azi, 360.0));
			const double dbb = std::fabs (std::remainder (azi - ring.speakers[b].azi, 360.0));
			ga = da <= dbb + 1e-9 ? 1.0 : 0.0;
			gb = dbb <= da + 1e-9 ? 1.0 : 0.0;
		} else {
			ga = (std::cos (t) * std::sin (to) - std::sin (t) * std::cos (to)) / det;
			gb = (std::cos (from) * std::sin (t) - std::sin (from) * std::cos (t)) / det;
		}
		// A negative gain would mean playing from outside the pair in opposite phase, so it is cut
		// to zero before the pair is scaled to unit power. Speakers at 0 and 90 with a source at
		// 45 give 0.707 each.
		ga = std::max (0.0, ga);
		gb = std::max (0.0, gb);
		const double norm = std::sqrt (ga * ga + gb * gb);
		if (norm > 0.0) {
			g[ring.speakers[a].output] += (float) (ga / norm);
			g[ring.speakers[b].output] += (float) (gb / norm);
		}
	}
	/* the speakers that have an output, by azimuth */
	struct Ring {
		std::vector<Placed> speakers; // sized to the outputs, never grown
		uint32_t count = 0;
	};
	// A flag above the ring indices 0 to 2, so index and flag travel in one atomic word.
	static constexpr int fresh = 4;

	/* Any non-audio thread: fills the spare ring and hands it over; the
	 * process thread takes it at its next block (a triple buffer, so
	 * neither side waits or sees a ring being written). */
	void prepare ()
	{
		// Serialises preparing threads, since only one at a time may own the back ring.
		Glib::Threads::Mutex::Lock lm (_prepare_lock);
		Ring& r = _rings[_back];
		std::vector<Speaker> const& sp = _speakers->speakers ();
		r.count = std::min ((uint32_t) sp.size (), out ());
		for (uint32_t i = 0; i < r.count; ++i) {
			// Layout angles may be negative or past a full turn, and place compares them with a
			// wrapped azimuth. The output index is kept, as the sort below changes the order.
			r.speakers[i] = Placed { std::fmod (std::fmod (sp[i].angles ().azi, 360.0) + 360.0, 360.0), i };
		}
		std::sort (r.speakers.begin (), r.speakers.begin () + r.count,
			   [] (Placed const& x, Placed const& y) { return x.azi < y.azi; });
		// Release publishes the filled ring, and the ring that comes back is the next spare,
		// whether or not the process thread ever took it. The three indices stay a permutation of
		// 0, 1 and 2, so no ring has two owners.
		_back = _shared.exchange (_back | fresh, std::memory_order_acq_rel) & ~fresh;
	}

	boost::shared_ptr<Speakers> _speakers;
	Kiln::ScopedConnection _layout_connection;
	Glib::Threads::Mutex _prepare_lock;
	Ring _rings[3];
	int _back = 0;                          // the preparing side's
	mutable std::atomic<int> _shared { 1 }; // the ring in between, with fresh when it is newer
	mutable int _front = 2;                 // the process thread's
};

} // namespace

/* ---- Pannable ---- */

Pannable::Pannable (boost::shared_ptr<AutomationControl> azimuth, boost::shared_ptr<AutomationControl> width)
	: _azimuth (azimuth)
	, _elevation (new AutomationControl ("pan-elevation", pan_range (PanElevationAutomation, 0.0, 1.0, 0.0)))
	, _width (width)
	, _width_is_own (!width)
{
	if (!_width) {
		_width.reset (new AutomationControl ("pan-width", pan_range (PanWidthAutomation, -1.0, 1.0, 1.0)));
	}
}

boost::shared_ptr<AutomationControl>
Pannable::pan_width_control () const
{
	// An own width is offered only while the current panner uses it; one handed in is always
	// shown.
	return !_width_is_own || _own_width_shown ? _width : boost::shared_ptr<AutomationControl> ();
}

void
Pannable::set_automation_state (AutoState s)
{
	_azimuth->set_automation_state (s);
	for (auto const& c : own_controls ()) {
		c->set_automation_state (s);
	}
}

void
Pannable::automation_run (samplepos_t start, pframes_t nframes, bool rolling) noexcept
{
	// The azimuth, and a width handed in, are not played here, only the controls created by this
	// object.
	_elevation->automation_run (start, nframes, rolling);
	if (_width_is_own) {
		_width->automation_run (start, nframes, rolling);
	}
}

std::vector<boost::shared_ptr<AutomationControl>>
Pannable::own_controls () const
{
	std::vector<boost::shared_ptr<AutomationControl>> c { _elevation };
	if (_width_is_own) {
		c.push_back (_width);
	}
	return c;
}

/* ---- Panner ---- */

Panner::Panner (std::string const& uri, uint32_t in, uint32_t out, boost::shared_ptr<Pannable> p)
	: _uri (uri)
	, _in (in)
	, _out (out)
	, _pannable (p)
	, _gains (in * out, 0.f)
	, _targets (in * out, 0.f)
	, _copy ((size_t) in * Route::max_block)
{
	for (auto const& c : { p->pan_azimuth_control (), p->pan_elevation_control (), p->_width }) {
		c->Changed.connect_same_thread (_control_connections,
						[this] (bool, Kiln::Controllable::GroupControlDisposition) {
							// Moves during a freeze are only noted; thaw then sends one signal for
							// all of them.
							if (frozen ()) {
								_moved_while_frozen.store (true);
								return;
							}
							SignalPositionChanged (); /* EMIT SIGNAL */
						});
	}
}

Panner::~Panner () {}

double
Panner::get_position () const
{
	return _pannable->pan_azimuth_control ()->get_value ();
}

double
Panner::get_width () const
{
	return has_width () ? _pannable->_width->get_value () : 1.0;
}

double
Panner::get_elevation () const
{
	return has_elevation () ? _pannable->pan_elevation_control ()->get_value () : 0.0;
}

bool
Panner::set_position (double p)
{
	// clamp_position corrects p but returns false when it had to, and then nothing is set: out of
	// range is refused, not pinned.
	if (!clamp_position (p)) {
		return false;
	}
	_pannable->pan_azimuth_control ()->set_value (p, Kiln::Controllable::NoGroup);
	return true;
}

bool
Panner::set_width (double w)
{
	if (!has_width () || !clamp_width (w)) {
		return false;
	}
	_pannable->_width->set_value (w, Kiln::Controllable::NoGroup);
	return true;
}

bool
Panner::set_elevation (double e)
{
	if (!has_elevation ()) {
		return false;
	}
	_pannable->pan_elevation_control ()->set_value (e, Kiln::Controllable::NoGroup);
	return true;
}

bool
Panner::clamp_position (double& p) const
{
	const double c = std::min (1.0, std::max (0.0, p));
	const bool ok = c == p;
	p = c;
	return ok;
}

bool
Panner::clamp_width (double& w) const
{
	const double c = std::min (1.0, std::max (-1.0, w));
	const bool ok = c == w;
	w = c;
	return ok;
}

void
Panner::reset ()
{
	_pannable->pan_azimuth_control ()->set_value (0.5, Kiln::Controllable::NoGroup);
	if (has_width ()) {
		_pannable->_width->set_value (1.0, Kiln::Controllable::NoGroup);
	}
	if (has_elevation ()) {
		_pannable->pan_elevation_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	}
}

std::set<Tessera::Parameter>
Panner::what_can_be_automated () const
{
	std::set<Tessera::Parameter> s { Tessera::Parameter (PanAzimuthAutomation) };
	if (has_width ()) {
		s.insert (Tessera::Parameter (PanWidthAutomation));
	}
	if (has_elevation ()) {
		s.insert (Tessera::Parameter (PanElevationAutomation));
	}
	return s;
}

std::string
Panner::describe_parameter (Tessera::Parameter const& p) const
{
	switch (p.type ()) {
	case PanAzimuthAutomation:
		return "Azimuth";
	case PanWidthAutomation:
		return "Width";
	case PanElevationAutomation:
		return "Elevation";
	default:
		return std::string ();
	}
}

std::string
Panner::value_as_string (boost::shared_ptr<AutomationControl const> c) const
{
	char buf[32];
	const double v = c ? c->get_value () : 0.0;
	if (c == _pannable->pan_azimuth_control ()) {
		/* left and right shares, as the one-dimensional panners show */
		snprintf (buf, sizeof buf, "L%3d R%3d", (int) lrint (100.0 * (1.0 - v)), (int) lrint (100.0 * v));
	} else {
		snprintf (buf, sizeof buf, "%d%%", (int) lrint (100.0 * v));
	}
	return buf;
}

Kiln::AngularVector
Panner::signal_position (uint32_t) const
{
	return Kiln::AngularVector ((1.0 - get_position ()) * 180.0, 0.0);
}

void
Panner::compute_gains (double, double, double, float* g) const noexcept
{
	for (uint32_t i = 0; i < _in; ++i) {
		for (uint32_t o = 0; o < _out; ++o) {
			g[i * _out + o] = i == o ? 1.f : 0.f;
		}
	}
}

void
Panner::freeze ()
{
	++_freeze_count;
}

void
Panner::thaw ()
{
	int n = _freeze_count.load ();
	// Counts down without passing zero, so a thaw too many does nothing; n ends as the count
	// before this call, and 1 means the last freeze has ended.
	while (n > 0 && !_freeze_count.compare_exchange_weak (n, n - 1)) {
	}
	if (n == 1 && _moved_while_frozen.exchange (false)) {
		SignalPositionChanged (); /* EMIT SIGNAL */
	}
}

void
Panner::reset_gains () noexcept
{
	// The next block then jumps to its targets instead of ramping from old gains.
	_gains_valid = false;
}

void
Panner::distribute (Sample* const* bufs, uint32_t nbufs, pframes_t nframes) noexcept
{
	// The buffers serve as inputs and outputs at once, so there must be enough for the larger
	// side; otherwise the audio passes unchanged.
	if (nbufs < std::max (_in, _out) || _in == 0 || _out == 0) {
		return;
	}
	nframes = std::min (nframes, Route::max_block);
	/* frozen: the last block's targets hold until the gesture is done */
	if (!_gains_valid || !frozen ()) {
		compute_gains (get_position (), get_width (), get_elevation (), _targets.data ());
	}
	if (!_gains_valid) {
		std::copy (_targets.begin (), _targets.end (), _gains.begin ());
		_gains_valid = true;
	}
	// All inputs are copied aside before any output is cleared, because they share the same
	// buffers.
	for (uint32_t i = 0; i < _in; ++i) {
		std::copy (bufs[i], bufs[i] + nframes, _copy.data () + (size_t) i * Route::max_block);
	}
	for (uint32_t o = 0; o < _out; ++o) {
		std::fill (bufs[o], bufs[o] + nframes, 0.f);
	}
	const float step = 1.f / (float) nframes;
	for (uint32_t i = 0; i < _in; ++i) {
		Sample const* src = _copy.data () + (size_t) i * Route::max_block;
		for (uint32_t o = 0; o < _out; ++o) {
			float& g = _gains[i * _out + o];
			const float to = _targets[i * _out + o];
			if (g == 0.f && to == 0.f) {
				continue;
			}
			Sample* dst = bufs[o];
			const float delta = (to - g) * step;
			for (pframes_t s = 0; s < nframes; ++s) {
				// The ramp ends on the target with the last sample: from 0 to 1 over 4 frames the
				// gains are 0.25, 0.5, 0.75 and 1, which avoids a click at the block edge.
				dst[s] += src[s] * (g + delta * (float) (s + 1));
			}
			g = to;
		}
	}
}

/* ---- PannerManager ---- */

PannerManager&
PannerManager::instance ()
{
	static PannerManager m;
	return m;
}

/* the first of each count is the default: the strip's laws where they fit */
std::map<std::string, std::string>
PannerManager::get_available_panners (uint32_t in, uint32_t out) const
{
	std::map<std::string, std::string> p;
	if (out == 2 && in == 1) {
		p[mono_uri] = "Equal Power Mono";
	} else if (out == 2 && in == 2) {
		p[balance_uri] = "Equal Power Balance";
		p[stereo_uri] = "Equal Power Stereo";
	} else if (out > 2 && in >= 1) {
		p[vbap_uri] = "VBAP 2D panner";
	}
	return p;
}

std::string
PannerManager::default_panner (uint32_t in, uint32_t out) const
{
	std::map<std::string, std::string> const p = get_available_panners (in, out);
	if (p.count (balance_uri)) {
		return balance_uri;
	}
	return p.empty () ? std::string () : p.begin ()->first;
}

boost::shared_ptr<Panner>
PannerManager::make (std::string const& uri, uint32_t in, uint32_t out, boost::shared_ptr<Pannable> p,
		     boost::shared_ptr<Speakers> layout) const
{
	// Refusing a uri that does not fit guards the two-output laws, which write a fixed number of
	// gains.
	if (!get_available_panners (in, out).count (uri)) {
		return boost::shared_ptr<Panner> ();
	}
	if (uri == mono_uri) {
		return boost::shared_ptr<Panner> (new MonoPanner (in, out, p));
	}
	if (uri == balance_uri) {
		return boost::shared_ptr<Panner> (new BalancePanner (in, out, p));
	}
	if (uri == stereo_uri) {
		return boost::shared_ptr<Panner> (new StereoPanner (in, out, p));
	}
	return boost::shared_ptr<Panner> (new SpeakerPanner (in, out, p, layout));
}

/* ---- PannerShell ---- */

PannerShell::PannerShell (boost::shared_ptr<Pannable> p, Glib::Threads::Mutex* process_lock, bool offers_choice)
	: _pannable (p)
	, _process_lock (process_lock)
	, _offers_choice (offers_choice)
{
}

PannerShell::~PannerShell () {}

bool
PannerShell::set_panner (std::string const& uri)
{
	if (_panner && _panner->uri () == uri && _panner->in () == _in && _panner->out () == _out) {
		return false;
	}
	boost::shared_ptr<Panner> p = PannerManager::instance ().make (uri, _in, _out, _pannable, _speakers);
	if (!p && !_panner) {
		return false;
	}
	// Keeps the old panner alive past the lock, so that if this is its last reference it is
	// destroyed here, without holding up the process thread.
	boost::shared_ptr<Panner> old = _panner;
	{
		/* the process thread holds it for its whole cycle */
		std::unique_ptr<Kiln::TsanLock> pl (_process_lock ? new Kiln::TsanLock (*_process_lock) : nullptr);
		_panner = p;
		_rt_panner.store (p.get (), std::memory_order_release);
	}
	// Done before Changed, so that listeners already see the right width control.
	_pannable->show_own_width (p && p->has_width ());
	Changed (); /* EMIT SIGNAL */
	return true;
}

void
PannerShell::configure (uint32_t in, uint32_t out)
{
	_in = in;
	_out = out;
	std::map<std::string, std::string> const fit = available_panners ();
	// The user's choice comes back by itself when the counts fit it again; until then the default
	// stands in.
	set_panner (fit.count (_user_uri) ? _user_uri : PannerManager::instance ().default_panner (in, out));
}

std::map<std::string, std::string>
PannerShell::available_panners () const
{
	std::map<std::string, std::string> p = PannerManager::instance ().get_available_panners (_in, _out);
	if (!_offers_choice) {
		std::string const d = PannerManager::instance ().default_panner (_in, _out);
		for (auto i = p.begin (); i != p.end ();) {
			i = i->first == d ? std::next (i) : p.erase (i);
		}
	} else if (!_pannable->_width_is_own) {
		p.erase (stereo_uri);
	}
	return p;
}

bool
PannerShell::select_panner_by_uri (std::string const& uri)
{
	if (!available_panners ().count (uri)) {
		return false;
	}
	_user_uri = uri;
	set_panner (uri);
	return true;
}

void
PannerShell::set_bypassed (bool yn)
{
	if (_bypassed.exchange (yn) != yn) {
		Changed (); /* EMIT SIGNAL */
	}
}

XMLNode&
PannerShell::get_state () const
{
	XMLNode* node = new XMLNode ("PannerShell");
	node->set_property ("bypassed", _bypassed.load ());
	if (!_user_uri.empty ()) {
		node->set_property ("user-panner", _user_uri);
	}
	for (auto const& c : _pannable->own_controls ()) {
		node->add_child_nocopy (c->get_state ());
	}
	return *node;
}

void
PannerShell::set_state (XMLNode const& node, int version)
{
	// Matched by name among the own controls, so a width handed in from outside is left as it is.
	for (XMLNode* child : node.children ("Controllable")) {
		std::string n;
		child->get_property ("name", n);
		for (auto const& c : _pannable->own_controls ()) {
			if (c->name () == n) {
				c->restore_state (*child, version);
			}
		}
	}
	std::string uri;
	if (node.get_property ("user-panner", uri) && !uri.empty ()) {
		/* kept even when it does not fit now: a later count may */
		_user_uri = uri;
		// Repeats the choice with the counts already in force, so the restored panner takes effect
		// at once if it fits.
		configure (_in, _out);
	}
	bool b = false;
	node.get_property ("bypassed", b);
	set_bypassed (b);
}

} // namespace SORREL
