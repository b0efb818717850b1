/* AudioRegion: its fades, their inverses and its gain envelope, and the
 * reads that play them. */
#include "sorrel/audio_region.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <utility>

#include <boost/make_shared.hpp>

#include <kiln/xml++.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/automation_list.h"
#include "sorrel/automation_type.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_context.h"

namespace SORREL {

namespace Properties {
// What send_change reports below: fade_in and fade_out stand for a new shape, length or list of
// that fade, the three active ones for a switch that really flipped.
Kiln::PropertyDescriptor<bool> fade_in (g_quark_from_static_string ("fade-in"));
Kiln::PropertyDescriptor<bool> fade_out (g_quark_from_static_string ("fade-out"));
Kiln::PropertyDescriptor<bool> fade_in_active (g_quark_from_static_string ("fade-in-active"));
Kiln::PropertyDescriptor<bool> fade_out_active (g_quark_from_static_string ("fade-out-active"));
Kiln::PropertyDescriptor<bool> envelope_active (g_quark_from_static_string ("envelope-active"));
} // namespace Properties

// The class gives the value; this definition gives it the storage that a use by reference needs.
const samplecnt_t AudioRegion::min_fade_length;

namespace {

/* the audio thread reads in pieces of this size, on the stack */
const samplecnt_t chunk = 512;
/* points of a curved fade's list */
const int curve_points = 32;

// Takes an int because a session file's number is tested before it is cast. The test relies on
// FadeLinear being the first shape and FadeSymmetric the last, as does the loop in
// fade_list_restored.
bool
is_shape (int s)
{
	return s >= FadeLinear && s <= FadeSymmetric;
}

/* the fade-out of a shape falls as the fade-in of its mirror rises, so
 * that a "fast" fade changes fast at its start either way */
FadeShape
mirror (FadeShape s)
{
	return s == FadeFast ? FadeSlow : (s == FadeSlow ? FadeFast : s);
}

// A straight fade needs only its two ends; a curve is drawn as 32 straight pieces, so it has 33
// points. make_fade and is_fade must agree on this count, or a fade made here would not be
// recognised later.
int
fade_points (FadeShape s)
{
	return (s == FadeLinear ? 1 : curve_points) + 1;
}

/* point i of a fade of shape s and length len: the fade-in rising from 0
 * to 1, or the fade-out falling from 1 to 0; with inverse, the gain that
 * the layers under the region keep */
std::pair<double, double>
fade_point (FadeShape s, double len, bool in, bool inverse, int i)
{
	const int n = fade_points (s) - 1;
	const double x = (double) i / n;
	// A fade-out is the mirrored shape read backwards. FadeFast a quarter of the way out is
	// FadeSlow at 0.75, or 0.75 cubed, about 0.42: more than half the gain is gone in the first
	// quarter.
	double g = in ? AudioRegion::fade_in_gain (s, x) : AudioRegion::fade_in_gain (mirror (s), 1.0 - x);
	if (inverse) {
		// The unmirrored shape will do here, as inverse_gain only tells constant power from the
		// rest and mirror leaves that one alone.
		g = AudioRegion::inverse_gain (s, g);
	}
	return { x * len, std::min (1.0, std::max (0.0, g)) };
}

// Of the list like, only the parameter is used; its points are not read.
Tessera::ControlList
make_fade (Tessera::ControlList const& like, FadeShape s, double len, bool in, bool inverse)
{
	Tessera::ControlList l (like.parameter (), Tessera::ControlList::Linear);
	l.set_range (0.0, 1.0);
	for (int i = 0; i < fade_points (s); ++i) {
		const std::pair<double, double> p = fade_point (s, len, in, inverse, i);
		l.fast_simple_add (p.first, p.second);
	}
	return l;
}

/* whether l holds the points of that fade; checked in place, as every
 * loaded region asks it of both its fades */
bool
is_fade (Tessera::ControlList const& l, FadeShape s, double len, bool in)
{
	if ((int) l.size () != fade_points (s)) {
		return false;
	}
	int i = 0;
	for (Tessera::ControlEvent const* e : l.events ()) {
		const std::pair<double, double> p = fade_point (s, len, in, false, i++);
		// Written as a negated "is close", so that a NaN in the list counts as a mismatch; a plain
		// "differs by more" test would let it pass.
		if (!(std::fabs (e->when - p.first) < 1e-6 && std::fabs (e->value - p.second) < 1e-6)) {
			return false;
		}
	}
	return true;
}

} // namespace

// Each shape runs from 0 at x = 0 to 1 at x = 1. Halfway, fast gives 0.875, slow 0.125, constant
// power about 0.707, symmetric and linear 0.5.
double
AudioRegion::fade_in_gain (FadeShape s, double x)
{
	x = std::min (1.0, std::max (0.0, x));
	switch (s) {
	case FadeFast:
		return 1.0 - std::pow (1.0 - x, 3.0);
	case FadeSlow:
		return std::pow (x, 3.0);
	case FadeConstantPower:
		return std::sin (x * M_PI * 0.5);
	case FadeSymmetric:
		return 0.5 - 0.5 * std::cos (x * M_PI);
	case FadeLinear:
	default:
		return x;
	}
}

double
AudioRegion::inverse_gain (FadeShape s, double g)
{
	// The clamp also keeps the square root's argument from going negative. A gain of 0.6 leaves
	// the layers below 0.8 with constant power and 0.4 with the other shapes.
	g = std::min (1.0, std::max (0.0, g));
	/* constant power keeps the summed power of uncorrelated material;
	 * the others keep the summed gain */
	return s == FadeConstantPower ? std::sqrt (1.0 - g * g) : 1.0 - g;
}

void
AudioRegion::init_lists (bool fades)
{
	/* each list and its count in one block: a session has many regions */
	_fade_in = boost::make_shared<AutomationList> (Tessera::Parameter (FadeInAutomation));
	_fade_out = boost::make_shared<AutomationList> (Tessera::Parameter (FadeOutAutomation));
	_inverse_fade_in = boost::make_shared<AutomationList> (Tessera::Parameter (FadeInAutomation));
	_inverse_fade_out = boost::make_shared<AutomationList> (Tessera::Parameter (FadeOutAutomation));
	_envelope = boost::make_shared<AutomationList> (Tessera::Parameter (EnvelopeAutomation));
	for (auto const& l : { _fade_in, _fade_out, _inverse_fade_in, _inverse_fade_out }) {
		l->set_range (0.0, 1.0);
	}
	// The envelope may boost up to 2, unlike the fades. It starts flat at unity, with a point at
	// each end; the minimum of 1 keeps the two points apart in a region of no length.
	_envelope->set_range (0.0, 2.0);
	_envelope->fast_simple_add (0.0, 1.0);
	_envelope->fast_simple_add ((double) std::max<samplecnt_t> (1, _length), 1.0);
	// Without fades the four fade lists stay empty here; read_fades_and_envelope then restores
	// them from a node or puts in the shortest fade.
	if (fades) {
		set_default_fades ();
	} else {
		set_fade_in_active (true);
		set_fade_out_active (true);
	}

	// Connected last, so the set-up above runs none of these handlers. They hold a bare this, so
	// _list_connections must not outlive the region.
	_fade_in->StateChanged.connect_same_thread (_list_connections, [this] () { fade_list_restored (true); });
	_fade_out->StateChanged.connect_same_thread (_list_connections, [this] () { fade_list_restored (false); });
	PropertyChanged.connect_same_thread (_list_connections, [this] (Kiln::PropertyChange const& what) {
		if (what.contains (Properties::length)) {
			envelope_follow_length ();
		}
	});
}

void
AudioRegion::set_default_fades ()
{
	set_fade_in (FadeLinear, min_fade_length);
	set_fade_out (FadeLinear, min_fade_length);
	set_fade_in_active (true);
	set_fade_out_active (true);
}

// A cut edge gets the shortest straight fade, switched on even if the old one was off; the other
// edge keeps its fade. Where the pieces still touch, plays_fade_in and plays_fade_out leave so
// short a fade out.
void
AudioRegion::cut_at (bool front, bool back)
{
	if (front) {
		set_fade_in (FadeLinear, min_fade_length);
		set_fade_in_active (true);
	}
	if (back) {
		set_fade_out (FadeLinear, min_fade_length);
		set_fade_out_active (true);
	}
}

// Makes the fade and its inverse from the same shape and length, as read_over needs them to match.
// The cast assigns the ControlList part only, so the AutomationList object that others point to
// stays the same one.
void
AudioRegion::set_fade_in (FadeShape s, samplecnt_t len)
{
	if (!is_shape (s)) {
		s = FadeLinear;
	}
	// Between 1 and the region's length: 500 asked of a region of 100 gives 100, and 0 gives 1.
	// read_chunk divides by this length, so it must not be 0.
	len = std::max<samplecnt_t> (1, std::min<samplecnt_t> (len, std::max<samplecnt_t> (1, _length)));
	*static_cast<Tessera::ControlList*> (_inverse_fade_in.get ()) =
		make_fade (*_fade_in, s, (double) len, true, true);
	*static_cast<Tessera::ControlList*> (_fade_in.get ()) = make_fade (*_fade_in, s, (double) len, true, false);
	_fade_in_shape = s;
	_fade_in_length = (double) len;
	send_change (Properties::fade_in);
}

// Works as set_fade_in does. The list's times count from the start of the fade, not of the region:
// with a length of 1000 and a fade of 200, its time 0 is the region's sample 800.
void
AudioRegion::set_fade_out (FadeShape s, samplecnt_t len)
{
	if (!is_shape (s)) {
		s = FadeLinear;
	}
	len = std::max<samplecnt_t> (1, std::min<samplecnt_t> (len, std::max<samplecnt_t> (1, _length)));
	*static_cast<Tessera::ControlList*> (_inverse_fade_out.get ()) =
		make_fade (*_fade_out, s, (double) len, false, true);
	*static_cast<Tessera::ControlList*> (_fade_out.get ()) = make_fade (*_fade_out, s, (double) len, false, false);
	_fade_out_shape = s;
	_fade_out_length = (double) len;
	send_change (Properties::fade_out);
}

void
AudioRegion::set_fade_in_active (bool yn)
{
	// The exchange sets the flag and returns the old value in one step, so setting what is already
	// set sends no change.
	if (_fade_in_active.exchange (yn) != yn) {
		send_change (Properties::fade_in_active);
	}
}

void
AudioRegion::set_fade_out_active (bool yn)
{
	if (_fade_out_active.exchange (yn) != yn) {
		send_change (Properties::fade_out_active);
	}
}

void
AudioRegion::set_envelope_active (bool yn)
{
	if (_envelope_active.exchange (yn) != yn) {
		send_change (Properties::envelope_active);
	}
}

// Runs when a fade's list changed its state as a whole. The list is then the master: length, shape
// and inverse are derived from it again. A list that matches no known shape keeps the shape set
// before.
void
AudioRegion::fade_list_restored (bool in)
{
	boost::shared_ptr<AutomationList> l = in ? _fade_in : _fade_out;
	/* a list with no point would leave the fade without a length */
	if (l->empty ()) {
		// The setter fills the list, remakes the inverse and sends the change itself, so there is
		// nothing left to do after it.
		if (in) {
			set_fade_in (_fade_in_shape, min_fade_length);
		} else {
			set_fade_out (_fade_out_shape, min_fade_length);
		}
		return;
	}
	const double len = l->length ();
	/* an undone shape change: the list tells which shape it was */
	FadeShape& shape = in ? _fade_in_shape : _fade_out_shape;
	{
		// Held only for the search: remake_inverse locks the same list, and a thread must not lock
		// a shared_mutex it already holds, not even shared.
		std::shared_lock<std::shared_mutex> lm (l->lock ());
		for (int s = FadeLinear; s <= FadeSymmetric; ++s) {
			if (is_fade (*l, (FadeShape) s, len, in)) {
				shape = (FadeShape) s;
				break;
			}
		}
	}
	(in ? _fade_in_length : _fade_out_length) = len;
	remake_inverse (in);
	send_change (in ? Properties::fade_in : Properties::fade_out);
}

// Works from the points the list really has rather than from the shape's formula, so a list that
// fits no shape gets a matching inverse too. The shape only chooses between the power and the gain
// rule.
void
AudioRegion::remake_inverse (bool in)
{
	boost::shared_ptr<AutomationList> l = in ? _fade_in : _fade_out;
	FadeShape const s = in ? _fade_in_shape : _fade_out_shape;
	Tessera::ControlList inv (l->parameter (), Tessera::ControlList::Linear);
	inv.set_range (0.0, 1.0);
	{
		std::shared_lock<std::shared_mutex> lm (l->lock ());
		for (Tessera::ControlEvent const* e : l->events ()) {
			inv.fast_simple_add (e->when, inverse_gain (s, e->value));
		}
	}
	*static_cast<Tessera::ControlList*> ((in ? _inverse_fade_in : _inverse_fade_out).get ()) = std::move (inv);
}

// Starts from a copy of the present envelope and replaces only its points.
void
AudioRegion::set_default_envelope ()
{
	Tessera::ControlList e (*_envelope);
	e.clear ();
	e.fast_simple_add (0.0, 1.0);
	e.fast_simple_add ((double) std::max<samplecnt_t> (1, _length), 1.0);
	*static_cast<Tessera::ControlList*> (_envelope.get ()) = std::move (e);
}

// Turns a selected range into a fade if it covers just one edge of the region. With a region from
// 1000 to its last sample 1999, the range 900 to 1199 gives a fade-in of 200 and 1800 to 2500 a
// fade-out of 200. A range that covers both edges or neither changes nothing.
void
AudioRegion::fade_range (samplepos_t start, samplepos_t end)
{
	if (start <= _position && end >= _position && end < last_sample ()) {
		set_fade_in_length (end - _position + 1);
		set_fade_in_active (true);
	} else if (start > _position && start <= last_sample () && end >= last_sample ()) {
		set_fade_out_length (last_sample () - start + 1);
		set_fade_out_active (true);
	}
}

// Keeps the envelope's last point at the region's length, whichever way that changed.
void
AudioRegion::envelope_follow_length ()
{
	const double len = (double) std::max<samplecnt_t> (1, _length);
	{
		/* most calls find it as it should be: no copy for them */
		std::shared_lock<std::shared_mutex> lm (_envelope->lock ());
		if (_envelope->empty () || _envelope->length () == len) {
			return;
		}
	}
	Tessera::ControlList e (*_envelope);
	// Asked again of the copy, as the list may have changed since the lock was let go.
	if (e.empty () || e.length () == len) {
		return;
	}
	if (e.length () > len) {
		// The value at the new end has to be taken before the points past it go. A straight line
		// from 1 at 0 to 0 at 1000, cut to 500, then ends at 500 with 0.5.
		const double v = e.unlocked_eval (len);
		e.erase_range (len, std::numeric_limits<double>::max ());
		e.fast_simple_add (len, v);
	} else if (e.size () > 1) {
		// The last point moves out to the new end with its value, which stretches the last segment
		// instead of adding a flat one.
		Tessera::ControlList::iterator last = std::prev (e.end ());
		e.modify (last, len, (*last)->value);
	} else {
		// A single point has to stay where it is, so a second one with the same value marks the
		// end.
		e.fast_simple_add (len, (*e.begin ())->value);
	}
	*static_cast<Tessera::ControlList*> (_envelope.get ()) = std::move (e);
}

/* State */

void
AudioRegion::write_fades_and_envelope (XMLNode& node) const
{
	node.set_property ("fade-in-active", fade_in_active ());
	node.set_property ("fade-out-active", fade_out_active ());
	node.set_property ("envelope-active", envelope_active ());
	// Saved as a number, so reordering the FadeShape values would change the meaning of saved
	// sessions. The inverse lists are not saved, since they can be made again from the fades.
	node.set_property ("fade-in-shape", (int) _fade_in_shape);
	node.set_property ("fade-out-shape", (int) _fade_out_shape);
	node.add_child ("FadeIn")->add_child_nocopy (_fade_in->get_state ());
	node.add_child ("FadeOut")->add_child_nocopy (_fade_out->get_state ());
	node.add_child ("Envelope")->add_child_nocopy (_envelope->get_state ());
}

/* a saved undo step names the list it changed by its id */
void
AudioRegion::forget_list_ids (XMLNode& node)
{
	for (char const* part : { "FadeIn", "FadeOut", "Envelope" }) {
		if (XMLNode* c = node.child (part)) {
			for (XMLNode* l : c->children (AutomationList::xml_node_name)) {
				l->remove_property ("id");
			}
		}
	}
}

void
AudioRegion::read_fades_and_envelope (XMLNode const& node)
{
	// A switch the node does not mention stays as it is.
	bool yn;
	if (node.get_property ("fade-in-active", yn)) {
		set_fade_in_active (yn);
	}
	if (node.get_property ("fade-out-active", yn)) {
		set_fade_out_active (yn);
	}
	if (node.get_property ("envelope-active", yn)) {
		set_envelope_active (yn);
	}
	bool damaged = false;
	int s;
	// The shapes come before the lists: the fallback below builds its fade from them, and a
	// restored list that fits no shape keeps the one read here.
	if (node.get_property ("fade-in-shape", s)) {
		damaged |= !is_shape (s);
		_fade_in_shape = is_shape (s) ? (FadeShape) s : FadeLinear;
	}
	if (node.get_property ("fade-out-shape", s)) {
		damaged |= !is_shape (s);
		_fade_out_shape = is_shape (s) ? (FadeShape) s : FadeLinear;
	}
	struct Part {
		char const* name;
		boost::shared_ptr<AutomationList> list;
	} const parts[] = { { "FadeIn", _fade_in }, { "FadeOut", _fade_out }, { "Envelope", _envelope } };
	for (Part const& p : parts) {
		XMLNode const* c = node.child (p.name);
		XMLNode const* l = c ? c->child (AutomationList::xml_node_name.c_str ()) : 0;
		/* a list the file damaged leaves the region's own */
		if (!l || p.list->set_state_with_points (*l)) {
			// Only a part that is there but unreadable counts as damage. A part the node lacks
			// gets the same fallback without a notice.
			damaged |= c != 0;
			/* the shortest fade of the shape the file gives */
			if (p.list == _fade_in) {
				set_fade_in (_fade_in_shape, min_fade_length);
			} else if (p.list == _fade_out) {
				set_fade_out (_fade_out_shape, min_fade_length);
			}
		}
	}
	if (damaged) {
		_session.note_repair ("region fades or envelopes that could not be read were left at their defaults");
	}
	/* the restored lists told their own handlers; keep the envelope in
	 * the region */
	envelope_follow_length ();
}

/* Reading */

bool
AudioRegion::plays_fade_in (Joins j) const
{
	// At a join in front, a fade no longer than the minimum is left out, so that adjoining audio
	// runs on without a dip. A longer fade is played even there.
	return _fade_in_active.load () && !(j.front && _fade_in_length.load () <= (double) min_fade_length);
}

bool
AudioRegion::plays_fade_out (Joins j) const
{
	return _fade_out_active.load () && !(j.back && _fade_out_length.load () <= (double) min_fade_length);
}

namespace {

// Relaxed order is enough for this flag, as no other data is published through it.
std::atomic<bool> replicate_missing { false };

void
replicate_missing_changed (std::string key)
{
	// The signal tells of each parameter by name; the others are ignored.
	if (key == "replicate-missing-region-channels") {
		AudioRegion::set_replicate_missing_channels (Config->get_replicate_missing_region_channels ());
	}
}

} // namespace

void
AudioRegion::set_replicate_missing_channels (bool yn)
{
	replicate_missing.store (yn, std::memory_order_relaxed);
}

/* kept where the process thread reads it without a lock */
void
AudioRegion::follow_configuration ()
{
	static std::once_flag once;
	// However many regions call this, one connection is made. It is never deleted, so no static
	// destructor ends it at exit. The direct call fetches the present value, since the signal
	// tells only of later changes.
	std::call_once (once, [] {
		static Kiln::ScopedConnection* const watch = new Kiln::ScopedConnection;
		replicate_missing_changed ("replicate-missing-region-channels");
		Config->ParameterChanged.connect_same_thread (*watch, &replicate_missing_changed);
	});
}

// Renders one piece: source, region gain, envelope, then fades. n must not exceed chunk, the size
// of the gain buffer on the stack, and _sources must not be empty because of the modulo; read_at
// and read_over see to both.
void
AudioRegion::read_chunk (Sample* out, samplepos_t pos, samplecnt_t n, uint32_t chan, Joins joins) const
{
	const samplepos_t off = pos - _position;
	samplecnt_t got = 0;
	// With two sources, channel 3 is silent, or plays source 3 % 2 = 1 when missing channels are
	// replicated.
	if (chan < _sources.size () || replicate_missing.load (std::memory_order_relaxed)) {
		AudioSource const* src = static_cast<AudioSource const*> (_sources[chan % _sources.size ()].get ());
		got = std::max<samplecnt_t> (0, src->read (out, _start + off, n));
	}
	// Whatever the source did not deliver becomes silence, so out holds no old samples when the
	// gains are applied.
	for (samplecnt_t i = got; i < n; ++i) {
		out[i] = 0.f;
	}
	const gain_t g = _scale_amplitude.load ();
	if (g != 1.f) {
		for (samplecnt_t i = 0; i < n; ++i) {
			out[i] *= g;
		}
	}
	float gain[chunk];
	if (_envelope_active.load () && _envelope->rt_safe_fill ((double) off, 1.0, gain, (uint32_t) n)) {
		for (samplecnt_t i = 0; i < n; ++i) {
			out[i] *= gain[i];
		}
	}
	const double fin = _fade_in_length.load ();
	if (plays_fade_in (joins) && off < fin) {
		// Only the samples inside the fade are touched: a fade of 64 at the region's start gives m
		// = 64 in a piece of 512.
		const samplecnt_t m = std::min<samplecnt_t> (n, (samplecnt_t) std::ceil (fin - off));
		if (!_fade_in->rt_safe_fill ((double) off, 1.0, gain, (uint32_t) m)) {
			/* an edit holds the list: a straight fade for this piece */
			for (samplecnt_t i = 0; i < m; ++i) {
				gain[i] = (float) ((off + i) / fin);
			}
		}
		for (samplecnt_t i = 0; i < m; ++i) {
			out[i] *= gain[i];
		}
	}
	const double fout = _fade_out_length.load ();
	const double fs = (double) _length - fout;
	if (plays_fade_out (joins) && off + n > fs) {
		// k is the first sample of this piece inside the fade, t0 its time in the fade's list.
		// Length 1000 and fade 200 give fs = 800; a piece at 512 then has k = 288 and t0 = 0.
		const samplecnt_t k = std::max<samplecnt_t> (0, (samplecnt_t) std::ceil (fs - off));
		const double t0 = off + k - fs;
		if (!_fade_out->rt_safe_fill (t0, 1.0, gain, (uint32_t) (n - k))) {
			for (samplecnt_t i = 0; i < n - k; ++i) {
				gain[i] = (float) std::max (0.0, 1.0 - (t0 + i) / fout);
			}
		}
		for (samplecnt_t i = k; i < n; ++i) {
			out[i] *= gain[i - k];
		}
	}
}

// Fills out with the gain that the layers below keep under this piece: 0 where the region covers
// them fully, the inverse fades at its edges. It has to ask plays_fade_in and plays_fade_out with
// the same joins as read_chunk, or the two sides of a crossfade would not match. n is limited to
// chunk here too.
void
AudioRegion::lower_gain (float* out, samplepos_t pos, samplecnt_t n, Joins joins) const
{
	for (samplecnt_t i = 0; i < n; ++i) {
		out[i] = 0.f;
	}
	const samplepos_t off = pos - _position;
	float g[chunk];
	const double fin = _fade_in_length.load ();
	if (plays_fade_in (joins) && off < fin) {
		const samplecnt_t m = std::min<samplecnt_t> (n, (samplecnt_t) std::ceil (fin - off));
		if (!_inverse_fade_in->rt_safe_fill ((double) off, 1.0, g, (uint32_t) m)) {
			for (samplecnt_t i = 0; i < m; ++i) {
				// The complement of the straight line that read_chunk falls back on.
				g[i] = (float) (1.0 - (off + i) / fin);
			}
		}
		for (samplecnt_t i = 0; i < m; ++i) {
			out[i] = g[i];
		}
	}
	const double fout = _fade_out_length.load ();
	const double fs = (double) _length - fout;
	if (plays_fade_out (joins) && off + n > fs) {
		const samplecnt_t k = std::max<samplecnt_t> (0, (samplecnt_t) std::ceil (fs - off));
		const double t0 = off + k - fs;
		if (!_inverse_fade_out->rt_safe_fill (t0, 1.0, g, (uint32_t) (n - k))) {
			for (samplecnt_t i = 0; i < n - k; ++i) {
				g[i] = (float) std::min (1.0, (t0 + i) / fout);
			}
		}
		/* a region shorter than its two fades: the larger gain wins */
		for (samplecnt_t i = k; i < n; ++i) {
			out[i] = std::max (out[i], g[i - k]);
		}
	}
}

// Writes only the part of the request that the region covers and returns its size, leaving the
// rest of buf alone. For a region from 1000 to 1500, 256 samples at 900 fill buf from index 100
// and return 156.
samplecnt_t
AudioRegion::read_at (Sample* buf, samplepos_t pos, samplecnt_t cnt, uint32_t chan) const
{
	if (_muted || _sources.empty ()) {
		return 0;
	}
	const samplepos_t s0 = std::max (pos, _position.val ());
	const samplepos_t s1 = std::min (pos + cnt, end ());
	for (samplepos_t p = s0; p < s1; p += chunk) {
		read_chunk (buf + (p - pos), p, std::min<samplecnt_t> (chunk, s1 - p), chan);
	}
	// A request that misses the region makes s1 less than s0: the loop does not run, and 0 is
	// returned rather than a negative count.
	return std::max<samplecnt_t> (0, s1 - s0);
}

// Mixes the region onto what buf already holds, so the layers below must be rendered into it
// first.
samplecnt_t
AudioRegion::read_over (Sample* buf, samplepos_t pos, samplecnt_t cnt, uint32_t chan, Joins joins) const
{
	if (_muted || _sources.empty ()) {
		return 0;
	}
	const samplepos_t s0 = std::max (pos, _position.val ());
	const samplepos_t s1 = std::min (pos + cnt, end ());
	// Read once, so that one call treats its pieces alike even if the flag changes meanwhile.
	const bool opaque = _opaque;
	Sample mine[chunk];
	float keep[chunk];
	for (samplepos_t p = s0; p < s1; p += chunk) {
		const samplecnt_t n = std::min<samplecnt_t> (chunk, s1 - p);
		Sample* dst = buf + (p - pos);
		read_chunk (mine, p, n, chan, joins);
		if (opaque) {
			lower_gain (keep, p, n, joins);
			for (samplecnt_t i = 0; i < n; ++i) {
				// The fade is already in mine. Halfway through a straight fade-in, 0.8 below and
				// 0.6 in the region give 0.8 * 0.5 + 0.3 = 0.7.
				dst[i] = dst[i] * keep[i] + mine[i];
			}
		} else {
			for (samplecnt_t i = 0; i < n; ++i) {
				dst[i] += mine[i];
			}
		}
	}
	return std::max<samplecnt_t> (0, s1 - s0);
}

} // namespace SORREL
