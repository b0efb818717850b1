/*
 * Keeps a session's tempo and meter changes in time order and converts positions between samples,
 * minutes, quarter notes, beats and bars. Tempo and meter sections live in two vectors of owned
 * pointers; solve () works through both in order and derives the coordinates a section was not
 * given, together with the constant of its tempo ramp. Conversions then find the section in force
 * by binary search and apply its closed formula. An edit takes a snapshot with save (), changes
 * the vectors and calls finish (), which solves again and either frees what was dropped or puts
 * the snapshot back. The public edits that take the writer lock emit PropertyChanged after
 * releasing it, so that a handler may read the map.
 */
#include "sorrel/tempo.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <ostream>

#include <kiln/xml++.h>

namespace SORREL {

// These names are part of the saved format: get_state () writes them and set_state () picks the
// kind of section by them, so changing one makes existing state unreadable.
const std::string TempoSection::xml_state_node_name = "Tempo";
const std::string MeterSection::xml_state_node_name = "Meter";
const std::string TempoMap::xml_state_node_name = "TempoMap";

// Refuses NaN, infinities, zero and negative numbers. Tempi, note types and meter figures serve
// later as divisors, and tempi as arguments of logarithms, so this has to hold before they reach
// solve ().
static bool
positive (double v)
{
	return std::isfinite (v) && v > 0.0;
}

// The end tempo is tested as well as the start: a ramp takes the logarithm of their ratio, so
// neither end may be zero.
static bool
valid (Tempo const& t)
{
	return positive (t.note_types_per_minute ()) && positive (t.end_note_types_per_minute ()) &&
	       positive (t.note_type ());
}

/* ---- sections ---- */

samplepos_t
MetricSection::sample_at_minute (double minute) const
{
	// Rounds to the nearest sample instead of truncating, so that a sample turned into minutes and
	// back gives the same sample even when the division left it slightly low. Half a minute at
	// 48000 is sample 1440000.
	return (samplepos_t) llround (minute * 60.0 * _rate);
}

double
MetricSection::minute_at_sample (samplepos_t s) const
{
	return (double) s / (60.0 * _rate);
}

/* T(q) = T0 + c (q - q0) in quarter notes per minute, so that
 * dq/dt = T gives q - q0 = T0 (e^(c t) - 1) / c and t = ln (T(q) / T0) / c */
double
TempoSection::quarter_note_at_minute (double minute) const
{
	double const t0 = quarter_notes_per_minute ();
	double const dt = minute - _minute;
	// A constant tempo has no ramp constant to divide by. Times before the section's start also go
	// this way, at the start tempo, because a ramp followed backwards could pass through tempi the
	// section does not have.
	if (_c == 0.0 || dt < 0.0) {
		return _quarter + dt * t0;
	}
	// expm1 keeps its precision when the exponent is near zero, where exp () - 1 would lose most
	// of its digits. With a start of 120 and _c = 1, ln 2 = 0.693 minutes on gives 120 * (2 - 1) /
	// 1 = 120 quarters.
	return _quarter + t0 * std::expm1 (_c * dt) / _c;
}

double
TempoSection::minute_at_quarter_note (double quarter) const
{
	double const t0 = quarter_notes_per_minute ();
	double const dq = quarter - _quarter;
	// Mirrors the test in quarter_note_at_minute (), so that the two stay inverses of each other
	// before the start and at constant tempo.
	if (_c == 0.0 || dq < 0.0) {
		return _minute + dq / t0;
	}
	// The argument must stay above -1, which it does while quarter lies inside the ramp, as the
	// tempo there is positive. For 120 quarters at a start of 120 and _c = 1 this is log1p (1) =
	// 0.693 minutes.
	return _minute + std::log1p (_c * dq / t0) / _c;
}

double
TempoSection::tempo_at_quarter_note (double quarter) const
{
	// At the start itself the stored figure is returned as it is, with no rounding from a trip
	// through quarter notes per minute.
	if (_c == 0.0 || quarter <= _quarter) {
		return _npm;
	}
	// The ramp is linear in quarter notes, so it is worked out in quarters per minute and then put
	// back into the section's own note type: 120 quarters a minute are 240 for a note type of 8.
	return (quarter_notes_per_minute () + _c * (quarter - _quarter)) * _note_type / 4.0;
}

double
TempoSection::tempo_at_minute (double minute) const
{
	if (_c == 0.0 || minute <= _minute) {
		return _npm;
	}
	// Against time the same ramp is exponential. The growth is a plain factor, so it applies to
	// the section's own note type without conversion.
	return _npm * std::exp (_c * (minute - _minute));
}

static const char*
lock_style_name (PositionLockStyle s)
{
	return s == AudioTime ? "AudioTime" : "MusicTime";
}

// An unknown name gives false and leaves s as it was, so a default set by the caller survives.
static bool
lock_style_from_name (std::string const& n, PositionLockStyle& s)
{
	if (n == "AudioTime") {
		s = AudioTime;
	} else if (n == "MusicTime") {
		s = MusicTime;
	} else {
		return false;
	}
	return true;
}

XMLNode&
TempoSection::get_state () const
{
	// The node is on the heap although it is returned by reference. Whoever receives it takes it
	// over, as TempoMap::get_state () does by handing it to add_child_nocopy ().
	XMLNode* node = new XMLNode (xml_state_node_name);
	node->set_property ("quarter", _quarter);
	node->set_property ("note-types-per-minute", _npm);
	node->set_property ("note-type", _note_type);
	// A constant tempo leaves its end tempo out; set_state () then takes the start tempo for both.
	if (_end_npm != _npm) {
		node->set_property ("end-note-types-per-minute", _end_npm);
	}
	/* what differs from a section of files before these existed */
	if (_lock_style == AudioTime) {
		// The sample is what places an audio-time section on loading. Its quarter is written too,
		// since set_state () demands one, but solve () works it out afresh for any section after
		// the first.
		node->set_property ("lock-style", std::string (lock_style_name (_lock_style)));
		node->set_property ("sample", sample ());
	}
	if (!_active) {
		node->set_property ("active", _active);
	}
	if (_locked_to_meter) {
		node->set_property ("locked-to-meter", _locked_to_meter);
	}
	if (_clamped) {
		node->set_property ("clamped", _clamped);
	}
	return *node;
}

XMLNode&
MeterSection::get_state () const
{
	XMLNode* node = new XMLNode (xml_state_node_name);
	// Beat and quarter are not saved, as solve () derives them from the bar and the meters before
	// it.
	node->set_property ("bar", _bar);
	node->set_property ("divisions-per-bar", _divisions);
	node->set_property ("note-type", _divisor);
	if (_lock_style == AudioTime) {
		node->set_property ("lock-style", std::string (lock_style_name (_lock_style)));
		node->set_property ("sample", sample ());
	}
	return *node;
}

/* ---- the map ---- */

TempoMap::TempoMap (samplecnt_t sample_rate)
	: _rate (sample_rate > 0 ? sample_rate : 48000)
{
	// The map starts with one tempo and one meter because the lookups index the first of each
	// without a test. The remove methods refuse the initial sections, which keeps this true.
	_tempos.push_back (new TempoSection (0.0, 0.0, Tempo (120.0, 4.0), MusicTime, _rate));
	_meters.push_back (new MeterSection (1, 0.0, 0.0, Meter (4.0, 4.0), MusicTime, _rate));
	solve ();
}

TempoMap::TempoMap (TempoMap const& o)
	: Kiln::StatefulDestructible ()
	, _rate (o._rate)
{
	copy_from (o);
}

TempoMap&
TempoMap::operator= (TempoMap const& o)
{
	// Without this test clear () would delete the very sections about to be copied.
	if (this != &o) {
		{
			Glib::Threads::RWLock::WriterLock lm (_lock);
			clear ();
			_rate = o._rate;
			copy_from (o);
		}
		PropertyChanged (Kiln::PropertyChange ()); /* EMIT SIGNAL */
	}
	return *this;
}

TempoMap::~TempoMap ()
{
	clear ();
}

// Leaves no sections at all, a state in which the lookups have nothing to index, so it has to be
// followed by copy_from () or by destruction.
void
TempoMap::clear ()
{
	for (auto* t : _tempos) {
		delete t;
	}
	for (auto* m : _meters) {
		delete m;
	}
	_tempos.clear ();
	_meters.clear ();
}

// Appends, so both vectors must be empty and _rate already set. Sections end up at the same index
// as in o, which lets the callers that work on a scratch copy find a section's twin by position.
// Derived fields come along with the copied sections, so no solve () is needed.
void
TempoMap::copy_from (TempoMap const& o)
{
	for (auto const* t : o._tempos) {
		_tempos.push_back (new TempoSection (*t));
		_tempos.back ()->_rate = _rate;
	}
	for (auto const* m : o._meters) {
		_meters.push_back (new MeterSection (*m));
		_meters.back ()->_rate = _rate;
	}
}

// Merges two lists already in time order. The pointers still belong to the map, and the caller
// holds the lock while it uses them, as dump () does.
std::list<MetricSection*>
TempoMap::metrics () const
{
	std::list<MetricSection*> l;
	auto t = _tempos.begin ();
	auto m = _meters.begin ();
	while (t != _tempos.end () || m != _meters.end ()) {
		// On a tie the meter goes first.
		if (m != _meters.end () && (t == _tempos.end () || (*m)->minute () <= (*t)->minute ())) {
			l.push_back (*m++);
		} else {
			l.push_back (*t++);
		}
	}
	return l;
}

std::ostream&
operator<< (std::ostream& o, Tempo const& t)
{
	o << t.note_types_per_minute ();
	if (t.end_note_types_per_minute () != t.note_types_per_minute ()) {
		o << " > " << t.end_note_types_per_minute ();
	}
	return o << " (1/" << t.note_type () << ")";
}

std::ostream&
operator<< (std::ostream& o, Meter const& m)
{
	return o << m.divisions_per_bar () << "/" << m.note_divisor ();
}

void
TempoMap::dump (std::ostream& o) const
{
	Glib::Threads::RWLock::ReaderLock lm (_lock);
	for (MetricSection const* m : metrics ()) {
		char const* const lock = m->position_lock_style () == AudioTime ? "audio" : "music";
		if (auto const* t = dynamic_cast<TempoSection const*> (m)) {
			o << "Tempo " << static_cast<Tempo const&> (*t);
		} else {
			// The static cast holds because metrics () puts nothing but tempo and meter sections
			// in the list, and tempos were caught above.
			auto const* ms = static_cast<MeterSection const*> (m);
			o << "Meter " << static_cast<Meter const&> (*ms) << " at bar " << ms->bar ();
		}
		o << " at quarter " << m->quarter () << " sample " << m->sample () << " (" << lock << ")\n";
	}
}

// Keeps the pointers and a copy of the values. With both, a failed edit can be undone in place:
// the sections return to their old order and contents at their old addresses, so pointers held
// elsewhere stay good.
TempoMap::Saved
TempoMap::save () const
{
	Saved s;
	s.tempo_ptrs = _tempos;
	s.meter_ptrs = _meters;
	for (auto const* t : _tempos) {
		s.tempo_values.push_back (*t);
	}
	for (auto const* m : _meters) {
		s.meter_values.push_back (*m);
	}
	return s;
}

// Ends an edit begun with save (). Ownership is settled here by comparing addresses before and
// after: on success sections that left the map are freed, on failure those that joined it. An edit
// therefore takes a section out of the vector without deleting it. Callers that hold the lock pass
// false for tell and emit the signal themselves.
bool
TempoMap::finish (Saved& s, bool tell)
{
	/* by address, sorted: a map of thousands of sections is checked in
	 * n log n, not n squared, at every change */
	auto sorted = [] (auto v) {
		// v is a copy, so sorting by address leaves the time order of the map's own vectors alone.
		std::sort (v.begin (), v.end ());
		return v;
	};
	auto in = [] (auto const& sorted_v, auto* p) {
		return std::binary_search (sorted_v.begin (), sorted_v.end (), p);
	};
	if (solve ()) {
		auto const tempos = sorted (_tempos);
		auto const meters = sorted (_meters);
		for (auto* t : s.tempo_ptrs) {
			if (!in (tempos, t)) {
				delete t;
			}
		}
		for (auto* m : s.meter_ptrs) {
			if (!in (meters, m)) {
				delete m;
			}
		}
		if (tell) {
			PropertyChanged (Kiln::PropertyChange ()); /* EMIT SIGNAL */
		}
		return true;
	}
	auto const saved_tempos = sorted (s.tempo_ptrs);
	auto const saved_meters = sorted (s.meter_ptrs);
	// New sections are freed before the old vectors come back, as after that nothing would point
	// to them.
	for (auto* t : _tempos) {
		if (!in (saved_tempos, t)) {
			delete t;
		}
	}
	for (auto* m : _meters) {
		if (!in (saved_meters, m)) {
			delete m;
		}
	}
	_tempos = s.tempo_ptrs;
	_meters = s.meter_ptrs;
	// The pointers went back first, so the value at index i now belongs to the section at index i.
	// This also undoes what a solve () that stopped half way had already written.
	for (size_t i = 0; i < _tempos.size (); ++i) {
		*_tempos[i] = s.tempo_values[i];
	}
	for (size_t i = 0; i < _meters.size (); ++i) {
		*_meters[i] = s.meter_values[i];
	}
	return false;
}

/* Each section from the one before it: a music-time one's minute from its
 * quarter, an audio-time one's quarter from its minute, the earlier
 * section's ramp fitted between the two. Meters after the tempos, on the
 * quarters those give. False when a section would not follow the one
 * before it. */
bool
TempoMap::solve ()
{
	// An empty list counts as a failed edit, since a map without a tempo or a meter cannot answer
	// any conversion.
	if (_tempos.empty () || _meters.empty ()) {
		return false;
	}
	for (size_t i = 0; i < _tempos.size (); ++i) {
		TempoSection& t = *_tempos[i];
		t._initial = i == 0;
		t._rate = _rate;
		if (i == 0) {
			/* the map starts at the session's start, or where it was
			 * placed in audio time (an import puts a file's map at the
			 * import position); before it the first tempo extends back */
			t._quarter = 0.0;
			if (t._lock_style != AudioTime) {
				t._minute = 0.0;
			}
			t._clamped = false;
			continue;
		}
		TempoSection& p = *_tempos[i - 1];
		// A clamped tempo begins where the one before it ends, converted to its own note type: an
		// end of 120 quarters a minute makes 240 for a note type of 8. It is set before this
		// section serves as the earlier one in the next round, so later sections see the new
		// figure.
		if (t._clamped) {
			t._npm = p.end_quarter_notes_per_minute () * t._note_type / 4.0;
		}
		double const t0 = p.quarter_notes_per_minute ();
		double const t1 = p.end_quarter_notes_per_minute ();
		if (t._lock_style == MusicTime) {
			double const dq = t._quarter - p._quarter;
			// Written as a negated test so that NaN fails too. Two tempos on one quarter are
			// refused here, as the ramp constant would need a division by zero.
			if (!(dq > 0.0)) {
				return false;
			}
			// The length in quarters is known and the tempo is linear over it. From 120 to 240 in
			// 120 quarters, _c is 120 / 120 = 1 and the time taken ln 2 / 1 = 0.693 minutes, where
			// a constant 120 would take a whole minute.
			p._c = t1 == t0 ? 0.0 : (t1 - t0) / dq;
			t._minute = p._c == 0.0 ? p._minute + dq / t0 : p._minute + std::log (t1 / t0) / p._c;
		} else {
			double const dm = t._minute - p._minute;
			if (!(dm > 0.0)) {
				return false;
			}
			// Here the length in minutes is known instead, and the quarters follow. From 120 to
			// 240 in one minute, _c is ln 2 = 0.693 and the section holds 120 / 0.693, about 173
			// quarters.
			p._c = t1 == t0 ? 0.0 : std::log (t1 / t0) / dm;
			t._quarter = p._c == 0.0 ? p._quarter + dm * t0 : p._quarter + (t1 - t0) / p._c;
		}
	}
	// Nothing follows the last tempo for it to ramp towards, so it runs at its start tempo. A
	// constant left from when it had a successor has to be cleared.
	_tempos.back ()->_c = 0.0;

	// The tempos are finished by now, which the conversions below depend on: they read the
	// quarter, minute and ramp constant of the tempo sections.
	for (size_t i = 0; i < _meters.size (); ++i) {
		MeterSection& m = *_meters[i];
		m._initial = i == 0;
		m._rate = _rate;
		if (i == 0) {
			m._bar = 1;
			m._beat = 0.0;
			if (m._lock_style == AudioTime) {
				m._quarter = quarter_note_at_minute (m._minute);
			} else {
				m._quarter = 0.0;
				// This is the first tempo's own minute, which is not zero when that tempo was
				// placed in audio time.
				m._minute = minute_at_quarter_note (0.0);
			}
			continue;
		}
		MeterSection const& p = *_meters[i - 1];
		if (m._lock_style == MusicTime) {
			// Bars must rise strictly, so two meters in the same bar fail the edit.
			if (m._bar <= p._bar) {
				return false;
			}
			// Beats are counted in the earlier meter's own units. From a 6/8 at bar 1 to a meter
			// at bar 3 there are 2 * 6 = 12 beats, and 12 * 4 / 8 = 6 quarters.
			m._beat = p._beat + (double) (m._bar - p._bar) * p._divisions;
			m._quarter = p._quarter + (m._beat - p._beat) * 4.0 / p._divisor;
			m._minute = minute_at_quarter_note (m._quarter);
		} else {
			m._quarter = quarter_note_at_minute (m._minute);
			// The beat found here may be fractional, since an audio-time meter can start anywhere
			// between two beats.
			m._beat = p._beat + (m._quarter - p._quarter) * p._divisor / 4.0;
			// A meter ten beats into a 4/4 that began at bar 1 is 2.5 bars on; rounded up to 3, it
			// starts bar 4. The small amount taken off keeps a count of 2 that came out a hair too
			// large from becoming 3.
			double const bars = (m._beat - p._beat) / p._divisions;
			if (!(bars > 0.0)) {
				return false;
			}
			/* a bar cut short by the meter counts as a bar */
			m._bar = p._bar + (uint32_t) std::ceil (bars - 1e-9);
		}
	}
	return true;
}

double
TempoMap::minute_at_pulse_or_sample (double pulse, samplepos_t sample, PositionLockStyle ls) const
{
	// A pulse is four quarter notes. The coordinate that ls does not select is ignored.
	return ls == MusicTime ? minute_at_quarter_note (pulse * 4.0) : minute_at_sample (sample);
}

/* Puts a new section in time order; one at the very place of another
 * takes its place. The caller solves. */
TempoSection*
TempoMap::place_tempo (Tempo const& tempo, double pulse, samplepos_t sample, PositionLockStyle ls)
{
	// For an audio-time section the quarter is provisional, as solve () replaces it; for a
	// music-time one that is true of the minute.
	double const quarter = ls == MusicTime ? pulse * 4.0 : quarter_note_at_sample (sample);
	double const minute = minute_at_pulse_or_sample (pulse, sample, ls);
	TempoSection* t = new TempoSection (quarter, minute, tempo, ls, _rate);
	// The search runs on the coordinate the new section is locked to, and stops at the first
	// section not before it, so inserting there keeps the order.
	auto i = std::find_if (_tempos.begin (), _tempos.end (), [&] (TempoSection const* o) {
		return ls == MusicTime ? o->_quarter >= quarter : o->_minute >= minute;
	});
	bool const same =
		i != _tempos.end () && (ls == MusicTime ? (*i)->_quarter == quarter : (*i)->sample () == sample);
	if (same) {
		/* keeps its flags and address */
		TempoSection* o = *i;
		// Assigns the Tempo part alone, leaving the section's position and flags as they are.
		static_cast<Tempo&> (*o) = tempo;
		o->_lock_style = ls;
		o->_quarter = quarter;
		o->_minute = minute;
		// t never entered the map, so finish () would not find it to free it.
		delete t;
		return o;
	}
	_tempos.insert (i, t);
	return t;
}

MeterSection*
TempoMap::place_meter (Meter const& meter, BBT_Time const& where, samplepos_t sample, PositionLockStyle ls)
{
	double minute = minute_at_sample (sample);
	uint32_t bar = where.bars;
	// A music-time meter starts on a bar line: the beats and ticks of where are dropped, and the
	// minute comes from that bar in the map as it stands.
	if (ls == MusicTime) {
		minute = minute_at_quarter_note (quarter_note_at_beat (beat_at_bbt (BBT_Time (bar, 1, 0))));
	}
	MeterSection* m = new MeterSection (bar, 0.0, minute, meter, ls, _rate);
	auto i = std::find_if (_meters.begin (), _meters.end (), [&] (MeterSection const* o) {
		return ls == MusicTime ? o->_bar >= bar : o->_minute >= minute;
	});
	bool const same = i != _meters.end () && (ls == MusicTime ? (*i)->_bar == bar : (*i)->sample () == sample);
	if (same) {
		MeterSection* o = *i;
		static_cast<Meter&> (*o) = meter;
		o->_lock_style = ls;
		o->_minute = minute;
		o->_bar = bar;
		delete m;
		return o;
	}
	_meters.insert (i, m);
	return m;
}

bool
TempoMap::add_tempo (double quarter, double npm, double note_type)
{
	if (!std::isfinite (quarter) || quarter < 0.0) {
		return false;
	}
	return add_tempo (Tempo (npm, note_type), quarter / 4.0, 0, MusicTime) != nullptr;
}

bool
TempoMap::add_meter (uint32_t bar, double divisions, double divisor)
{
	if (bar < 1) {
		return false;
	}
	return add_meter (Meter (divisions, divisor), BBT_Time (bar, 1, 0), 0, MusicTime) != nullptr;
}

// Returns the section now holding the tempo, which may be one that already stood at that place, or
// nullptr with the map unchanged.
TempoSection*
TempoMap::add_tempo (Tempo const& tempo, double pulse, samplepos_t sample, PositionLockStyle ls)
{
	// Just the coordinate that ls selects is checked; the other may hold anything.
	if (!valid (tempo) || (ls == MusicTime ? !(std::isfinite (pulse) && pulse >= 0.0) : sample < 0)) {
		return nullptr;
	}
	TempoSection* t;
	{
		Glib::Threads::RWLock::WriterLock lm (_lock);
		Saved s = save ();
		t = place_tempo (tempo, pulse, sample, ls);
		if (!finish (s, false)) {
			return nullptr;
		}
	}
	// The inner block has closed and released the writer lock. A handler that calls get_state ()
	// or dump () takes the reader lock, and would block if this were emitted inside.
	PropertyChanged (Kiln::PropertyChange ()); /* EMIT SIGNAL */
	return t;
}

MeterSection*
TempoMap::add_meter (Meter const& meter, BBT_Time const& where, samplepos_t sample, PositionLockStyle ls)
{
	if (!positive (meter.divisions_per_bar ()) || !positive (meter.note_divisor ()) ||
	    (ls == MusicTime ? where.bars < 1 : sample < 0)) {
		return nullptr;
	}
	MeterSection* m;
	{
		Glib::Threads::RWLock::WriterLock lm (_lock);
		Saved s = save ();
		m = place_meter (meter, where, sample, ls);
		if (!finish (s, false)) {
			return nullptr;
		}
	}
	PropertyChanged (Kiln::PropertyChange ()); /* EMIT SIGNAL */
	return m;
}

// Adds a whole run of changes with one snapshot and one solve, so the cost is not paid again for
// each change. It is all or nothing: one bad entry leaves the map as it was.
bool
TempoMap::append_music_changes (std::vector<MusicChange> const& changes)
{
	{
		Glib::Threads::RWLock::WriterLock lm (_lock);
		if (_tempos.empty () || _meters.empty ()) {
			return false;
		}
		// The whole list is checked before anything is touched. Quarters have to rise strictly
		// from the last tempo on, which is what allows push_back below without a search.
		double after = _tempos.back ()->_quarter;
		for (MusicChange const& c : changes) {
			if (!valid (c.tempo) || !std::isfinite (c.quarter) || c.quarter <= after ||
			    (c.new_meter &&
			     (!positive (c.meter.divisions_per_bar ()) || !positive (c.meter.note_divisor ())))) {
				return false;
			}
			after = c.quarter;
		}
		Saved s = save ();
		/* where the last meter stands, kept as each new one comes */
		MeterSection* last = _meters.back ();
		// Bar and quarter are tracked by hand because the meters added in this loop have no solved
		// position until finish ().
		uint32_t bar = last->_bar;
		double quarter = last->_quarter;
		for (MusicChange const& c : changes) {
			_tempos.push_back (new TempoSection (c.quarter, 0.0, c.tempo, MusicTime, _rate));
			if (!c.new_meter) {
				continue;
			}
			/* the bar as bbt_at_beat counts it: no meter follows this one */
			double const in_meter = (c.quarter - quarter) * last->_divisor / 4.0;
			// The meter goes to the start of the bar that holds the change. With 4/4 from bar 1, a
			// change at quarter 9 is two bars and one beat in, so its meter starts bar 3 at
			// quarter 8, while its tempo stays at quarter 9.
			double bars = std::floor (in_meter / last->_divisions);
			double const in_bar = in_meter - bars * last->_divisions;
			// A change so close to the bar line that its ticks round up to a full beat belongs to
			// the next bar: 3.9999 beats into a 4/4 bar gives 1919.8, rounded to 1920.
			if (llround ((in_bar - std::floor (in_bar)) * 1920.0) >= 1920 &&
			    std::floor (in_bar) + 1.0 >= last->_divisions) {
				bars += 1.0;
			}
			uint32_t const at = bar + (uint32_t) bars;
			if (at == bar) {
				/* in the bar of the meter before: it takes that one's place */
				static_cast<Meter&> (*last) = c.meter;
				continue;
			}
			// Uses the length of the outgoing meter's bars, so it has to come before last is
			// replaced.
			quarter += (double) (at - bar) * last->_divisions * 4.0 / last->_divisor;
			bar = at;
			last = new MeterSection (bar, quarter, 0.0, c.meter, MusicTime, _rate);
			_meters.push_back (last);
		}
		if (!finish (s, false)) {
			return false;
		}
	}
	PropertyChanged (Kiln::PropertyChange ()); /* EMIT SIGNAL */
	return true;
}

// Changes a section in place, so its address stays good for whoever holds it. On nullptr both the
// section and its place in the order are as before.
TempoSection*
TempoMap::replace_tempo (TempoSection& section, Tempo const& tempo, double pulse, samplepos_t sample,
			 PositionLockStyle ls)
{
	if (!valid (tempo)) {
		return nullptr;
	}
	{
		Glib::Threads::RWLock::WriterLock lm (_lock);
		// The section is looked up by address, which refuses one that belongs to another map
		// before anything is written to it.
		auto i = std::find (_tempos.begin (), _tempos.end (), &section);
		if (i == _tempos.end ()) {
			return nullptr;
		}
		Saved s = save ();
		static_cast<Tempo&> (section) = tempo;
		if (!section.initial ()) {
			/* moved: out of the order, then back in where it goes */
			section._lock_style = ls;
			section._quarter = ls == MusicTime ? pulse * 4.0 : quarter_note_at_sample (sample);
			section._minute = minute_at_pulse_or_sample (pulse, sample, ls);
			// Erasing does not free the section; it goes back in below, and finish () then finds
			// it on both sides.
			_tempos.erase (i);
			auto j = std::find_if (_tempos.begin (), _tempos.end (), [&] (TempoSection const* o) {
				return ls == MusicTime ? o->_quarter >= section._quarter
						       : o->_minute >= section._minute;
			});
			// Landing on the exact place of another tempo is refused, unlike in place_tempo ():
			// the two would have no distance between them and solve () fails.
			_tempos.insert (j, &section);
		} else {
			/* the first stays first; in audio time it goes to sample */
			section._lock_style = ls;
			if (ls == AudioTime) {
				section._minute = minute_at_sample (std::max<samplepos_t> (0, sample));
			}
		}
		if (!finish (s, false)) {
			return nullptr;
		}
	}
	PropertyChanged (Kiln::PropertyChange ()); /* EMIT SIGNAL */
	return &section;
}

MeterSection*
TempoMap::replace_meter (MeterSection& section, Meter const& meter, BBT_Time const& where, samplepos_t sample,
			 PositionLockStyle ls)
{
	if (!positive (meter.divisions_per_bar ()) || !positive (meter.note_divisor ())) {
		return nullptr;
	}
	{
		Glib::Threads::RWLock::WriterLock lm (_lock);
		auto i = std::find (_meters.begin (), _meters.end (), &section);
		if (i == _meters.end ()) {
			return nullptr;
		}
		Saved s = save ();
		static_cast<Meter&> (section) = meter;
		section._lock_style = ls;
		if (section.initial () && ls == AudioTime) {
			/* the first stays bar 1, in audio time at sample */
			section._minute = minute_at_sample (std::max<samplepos_t> (0, sample));
		}
		// The first meter does not take part in the reordering, and where is not used for it.
		if (!section.initial ()) {
			_meters.erase (i);
			section._bar = where.bars;
			// A music-time meter keeps its old minute for the moment; solve () derives the new one
			// from the bar.
			section._minute = ls == MusicTime ? section._minute : minute_at_sample (sample);
			if (ls == MusicTime) {
				auto j = std::find_if (_meters.begin (), _meters.end (),
						       [&] (MeterSection const* o) { return o->_bar >= where.bars; });
				_meters.insert (j, &section);
			} else {
				auto j = std::find_if (_meters.begin (), _meters.end (), [&] (MeterSection const* o) {
					return o->_minute >= section._minute;
				});
				_meters.insert (j, &section);
			}
		}
		if (!finish (s, false)) {
			return nullptr;
		}
	}
	PropertyChanged (Kiln::PropertyChange ()); /* EMIT SIGNAL */
	return &section;
}

void
TempoMap::remove_tempo (TempoSection& section, bool complete_operation)
{
	{
		Glib::Threads::RWLock::WriterLock lm (_lock);
		auto i = std::find (_tempos.begin (), _tempos.end (), &section);
		// The order of the two tests matters: initial () is read after the section is known to be
		// in the map. The first tempo stays, as the map has to cover its own start.
		if (i == _tempos.end () || section.initial ()) {
			return;
		}
		Saved s = save ();
		// finish () deletes the section once the removal holds, so the caller's reference is dead
		// after a successful return.
		_tempos.erase (i);
		if (!finish (s, false)) {
			return;
		}
	}
	// False keeps the removal silent, for a step in a larger change or work on a scratch copy.
	if (complete_operation) {
		PropertyChanged (Kiln::PropertyChange ()); /* EMIT SIGNAL */
	}
}

void
TempoMap::remove_meter (MeterSection& section, bool complete_operation)
{
	{
		Glib::Threads::RWLock::WriterLock lm (_lock);
		auto i = std::find (_meters.begin (), _meters.end (), &section);
		if (i == _meters.end () || section.initial ()) {
			return;
		}
		Saved s = save ();
		// Later music-time meters keep their bar numbers, so they move in time. With 4/4 at bar 1,
		// 3/4 at bar 3 and a meter at bar 5, removing the 3/4 takes the last one from beat 14 to
		// beat 16.
		_meters.erase (i);
		if (!finish (s, false)) {
			return;
		}
	}
	if (complete_operation) {
		PropertyChanged (Kiln::PropertyChange ()); /* EMIT SIGNAL */
	}
}

// Hands the section's own position and lock style back, so that the tempo alone changes. A null
// section is ignored.
void
TempoMap::gui_change_tempo (TempoSection* section, Tempo const& tempo)
{
	if (section) {
		replace_tempo (*section, tempo, section->pulse (), section->sample (), section->position_lock_style ());
	}
}

void
TempoMap::change_initial_tempo (double npm, double note_type, double end_npm)
{
	gui_change_tempo (_tempos.front (), Tempo (npm, note_type, end_npm));
}

void
TempoMap::change_existing_tempo_at (samplepos_t sample, double npm, double note_type, double end_npm)
{
	TempoSection& t = tempo_section_at_sample (sample);
	// The lookup gives the tempo in force at sample, which may have started earlier; nothing is
	// changed unless it starts on that very sample.
	if (t.sample () == sample) {
		gui_change_tempo (&t, Tempo (npm, note_type, end_npm));
	}
}

void
TempoMap::gui_set_tempo_position (TempoSection* section, samplepos_t sample, int sub_num)
{
	// Compared by address before section is used, so a null pointer or one that is not in the map
	// ends here.
	auto i = std::find (_tempos.begin (), _tempos.end (), section);
	if (i == _tempos.end () || section->initial () || sample < 0) {
		return;
	}
	// An audio-time tempo goes straight to the sample, with no beats to count and no snapping by
	// sub_num.
	if (section->position_lock_style () == AudioTime) {
		replace_tempo (*section, *section, 0.0, sample, AudioTime);
		return;
	}
	/* where it goes is counted without it: its own tempo does not reach
	 * back over the way it moves */
	TempoMap without (*this);
	// The copy keeps the order, so the same index finds the section's twin.
	without.remove_tempo (*without._tempos[i - _tempos.begin ()], false);
	double const quarter = without.exact_qn_at_sample (sample, sub_num);
	// Quarter 0 belongs to the first tempo.
	if (!(quarter > 0.0)) {
		return;
	}
	replace_tempo (*section, *section, quarter / 4.0, sample, MusicTime);
}

void
TempoMap::gui_set_meter_position (MeterSection* section, samplepos_t sample)
{
	auto i = std::find (_meters.begin (), _meters.end (), section);
	if (i == _meters.end () || section->initial () || sample < 0) {
		return;
	}
	if (section->position_lock_style () == AudioTime) {
		replace_meter (*section, *section, section->bbt (), sample, AudioTime);
		return;
	}
	TempoMap without (*this);
	without.remove_meter (*without._meters[i - _meters.begin ()], false);
	// The nearest bar line, counted without the meter that is being moved.
	uint32_t const bar = without.bbt_at_sample (without.round_to_bar (sample, 0)).bars;
	// Bar 1 belongs to the first meter.
	if (bar < 2) {
		return;
	}
	replace_meter (*section, *section, BBT_Time (bar, 1, 0), 0, MusicTime);
}

void
TempoMap::gui_stretch_tempo (TempoSection* section, samplepos_t grabbed, samplepos_t pointer, double, double)
{
	if (std::find (_tempos.begin (), _tempos.end (), section) == _tempos.end ()) {
		return;
	}
	// Works on distances from the section's start, which does not move. Dragging a point from 2
	// minutes after the start to 1 minute after it gives k = 2, so 120 becomes 240.
	double const m0 = section->minute ();
	double const from = minute_at_sample (grabbed) - m0;
	double const to = minute_at_sample (pointer) - m0;
	// A point at or before the start would give a zero, negative or infinite factor.
	if (!(from > 0.0) || !(to > 0.0)) {
		return;
	}
	/* both tempi times k make every time in the section, ramp or not,
	 * 1/k as long from its start */
	double const k = from / to;
	Tempo const t (section->note_types_per_minute () * k, section->note_type (),
		       section->end_note_types_per_minute () * k);
	replace_tempo (*section, t, section->pulse (), section->sample (), section->position_lock_style ());
}

void
TempoMap::gui_stretch_tempo_end (TempoSection* section, samplepos_t, samplepos_t pointer)
{
	TempoSection const* next = next_tempo_section (section);
	// The quarters between the two sections are held and the time between them changes, which is
	// possible when the next section is locked to music. An audio-time one has a fixed minute.
	if (!next || next->position_lock_style () != MusicTime) {
		return;
	}
	double const dq = next->quarter () - section->quarter ();
	double const want = minute_at_sample (pointer) - section->minute ();
	double const t0 = section->quarter_notes_per_minute ();
	if (!(dq > 0.0) || !(want > 0.0)) {
		return;
	}
	/* the ramp's length in minutes falls as its end tempo rises: the end
	 * tempo is found by halving, in logarithms */
	auto length = [&] (double t1) { return t1 == t0 ? dq / t0 : dq * std::log (t1 / t0) / (t1 - t0); };
	// The search covers a thousandth to a thousand times the start tempo; a length outside what
	// those give ends up at the nearer bound. 200 halvings take the range down to what a double
	// can tell apart.
	double lo = std::log (t0) - std::log (1000.0), hi = std::log (t0) + std::log (1000.0);
	for (int n = 0; n < 200; ++n) {
		double const mid = (lo + hi) / 2;
		// Too long means that the end tempo is too low. For 120 quarters from a start of 120, an
		// end of 120 takes 1 minute and one of 240 takes 0.693.
		if (length (std::exp (mid)) > want) {
			lo = mid;
		} else {
			hi = mid;
		}
	}
	double const t1 = std::exp ((lo + hi) / 2);
	Tempo const t (section->note_types_per_minute (), section->note_type (), t1 * section->note_type () / 4.0);
	replace_tempo (*section, t, section->pulse (), section->sample (), section->position_lock_style ());
}

// Gives section a new tempo and picks the tempo of the next one so that the section after both
// keeps its minute.
void
TempoMap::gui_twist_tempi (TempoSection* section, Tempo const& tempo, samplepos_t, samplepos_t)
{
	TempoSection* next = next_tempo_section (section);
	TempoSection const* after = next ? next_tempo_section (next) : nullptr;
	// after is null when next is, so testing it first guards the uses of next. Ramps are refused
	// because the sums below divide quarters by one constant tempo.
	if (!after || !valid (tempo) || next->type () == TempoSection::Ramp || section->type () == TempoSection::Ramp) {
		return;
	}
	double const kept = after->minute () - section->minute ();
	double const dq1 = next->quarter () - section->quarter ();
	double const dq2 = after->quarter () - next->quarter ();
	/* the tempo counts the section's own note type */
	double const rest = kept - dq1 / (tempo.note_types_per_minute () * 4.0 / section->note_type ());
	// Nothing is left for the second section when the first would fill the whole span.
	if (!(rest > 0.0) || !(dq2 > 0.0)) {
		return;
	}
	// With 120 quarters in each section at 120, the span is 2 minutes. A new tempo of 240 takes
	// 0.5 of it, so the second has 1.5 minutes for its 120 quarters and gets 80.
	double const qpm2 = dq2 / rest;
	{
		Glib::Threads::RWLock::WriterLock lm (_lock);
		Saved s = save ();
		// Both tempi change under one snapshot. Two separate calls to replace_tempo () would move
		// the later sections in between and announce that state.
		static_cast<Tempo&> (*section) = Tempo (tempo.note_types_per_minute (), section->note_type ());
		static_cast<Tempo&> (*next) = Tempo (qpm2 * next->note_type () / 4.0, next->note_type ());
		if (!finish (s, false)) {
			return;
		}
	}
	PropertyChanged (Kiln::PropertyChange ()); /* EMIT SIGNAL */
}

// Moves the sections from where on, later for an insertion and earlier for a removal. The first
// tempo and the first meter stay put in either case.
bool
TempoMap::shift_sections (samplepos_t where, samplecnt_t distance, bool remove)
{
	if (distance <= 0) {
		return false;
	}
	samplepos_t const end = where + distance;
	// Taken before any lock style is touched, so a failure brings the styles back too.
	Saved s = save ();
	std::vector<std::pair<MetricSection*, PositionLockStyle>> moved;
	bool changed = false;
	auto move = [&] (auto& sections) {
		for (auto i = sections.begin (); i != sections.end ();) {
			MetricSection* m = *i;
			samplepos_t const at = m->sample ();
			if (i == sections.begin () || at < where) {
				++i;
				continue;
			}
			changed = true;
			if (remove && at < end) {
				/* finish deletes it once the change holds */
				i = sections.erase (i);
				continue;
			}
			// The lock style is noted and audio time put in its place, so that solve () takes the
			// shifted minute as given and derives the musical position from it.
			moved.emplace_back (m, m->_lock_style);
			m->_lock_style = AudioTime;
			// When 500 samples are removed at 1000, sections from 1000 to 1499 go and one at 1500
			// lands on 1000. Those before where did not move, so the order holds.
			m->_minute = minute_at_sample (remove ? at - distance : at + distance);
			++i;
		}
	};
	move (_tempos);
	move (_meters);
	// Nothing has been altered at this point, so there is nothing for finish () to settle.
	if (!changed) {
		return false;
	}
	if (solve ()) {
		/* solving gave the music-time ones the quarter or bar they
		 * landed on */
		for (auto const& m : moved) {
			m.first->_lock_style = m.second;
		}
	}
	// Solves once more with the original lock styles back in place, so music-time sections are now
	// placed from the quarter or bar just found.
	return finish (s);
}

bool
TempoMap::insert_time (samplepos_t where, samplecnt_t distance)
{
	return shift_sections (where, distance, false);
}

bool
TempoMap::remove_time (samplepos_t where, samplecnt_t distance)
{
	return shift_sections (where, distance, true);
}

// Gives nullptr for the last section and for one that is not in the map.
TempoSection*
TempoMap::next_tempo_section (TempoSection const* t) const
{
	auto i = std::find (_tempos.begin (), _tempos.end (), t);
	if (i == _tempos.end () || i + 1 == _tempos.end ()) {
		return nullptr;
	}
	return *(i + 1);
}

TempoSection*
TempoMap::previous_tempo_section (TempoSection const* t) const
{
	auto i = std::find (_tempos.begin (), _tempos.end (), t);
	if (i == _tempos.end () || i == _tempos.begin ()) {
		return nullptr;
	}
	return *(i - 1);
}

// Tells where section would land if it were moved to bbt, by doing the move on a copy. The map
// itself is not changed.
std::pair<double, samplepos_t>
TempoMap::predict_tempo_position (TempoSection* section, BBT_Time const& bbt) const
{
	double const pulse = quarter_note_at_beat (beat_at_bbt (bbt)) / 4.0;
	TempoMap scratch (*this);
	auto i = std::find (_tempos.begin (), _tempos.end (), section);
	if (i != _tempos.end () && !section->initial ()) {
		TempoSection* t = scratch._tempos[i - _tempos.begin ()];
		if (TempoSection* moved = scratch.replace_tempo (*t, *t, pulse, 0, MusicTime)) {
			return std::make_pair (pulse, moved->sample ());
		}
	}
	// Reached for the first tempo, for a section not in the map and when the copy refuses the
	// move; the answer is then where bbt lies in the map as it stands.
	return std::make_pair (pulse, sample_at_quarter_note_rounded (pulse * 4.0));
}

/* ---- lookups and conversions ---- */

namespace {

/* The last of sections in time order whose key is at or before x (the
 * first when none is): a binary search, as a map may have thousands. */
template <class V, class X, class Key>
size_t
last_at_or_before (V const& v, X x, Key key)
{
	if (v.size () < 2) {
		return 0;
	}
	// The first section is left out of the search, which makes anything before it come out as
	// index 0. For keys 0, 8 and 14 and x = 8, the first key after x is at index 2, so the result
	// is 1.
	auto const after = std::upper_bound (v.begin () + 1, v.end (), x,
					     [&] (X const& at, auto const* o) { return at < key (o); });
	return (size_t) (after - v.begin ()) - 1;
}

} // namespace

MeterSection&
TempoMap::meter_at_beat (double beat) const
{
	const size_t i = last_at_or_before (_meters, beat, [] (auto const* o) { return o->_beat; });
	return *_meters[i];
}

MeterSection&
TempoMap::meter_at_quarter_note (double quarter) const
{
	const size_t i = last_at_or_before (_meters, quarter, [] (auto const* o) { return o->_quarter; });
	return *_meters[i];
}

TempoSection&
TempoMap::tempo_at_quarter_note (double quarter) const
{
	const size_t i = last_at_or_before (_tempos, quarter, [] (auto const* o) { return o->_quarter; });
	return *_tempos[i];
}

TempoSection&
TempoMap::tempo_section_at_sample (samplepos_t s) const
{
	// Compares whole samples, so a position taken from a section's own sample () finds that
	// section. In minutes a rounding error could give the one before it.
	const size_t i = last_at_or_before (_tempos, s, [] (auto const* o) { return o->sample (); });
	return *_tempos[i];
}

MeterSection&
TempoMap::meter_section_at_sample (samplepos_t s) const
{
	const size_t i = last_at_or_before (_meters, s, [] (auto const* o) { return o->sample (); });
	return *_meters[i];
}

TempoSection&
TempoMap::tempo_section_at_minute (double minute) const
{
	const size_t i = last_at_or_before (_tempos, minute, [] (auto const* o) { return o->_minute; });
	return *_tempos[i];
}

/* Before the map's start the first sections extend backwards. */
double
TempoMap::quarter_note_at_beat (double beat) const
{
	MeterSection const& m = meter_at_beat (beat);
	// The divisor says what note a beat is: three beats of 6/8 are 3 * 4 / 8 = 1.5 quarters.
	return m._quarter + (beat - m._beat) * 4.0 / m._divisor;
}

double
TempoMap::beat_at_quarter_note (double quarter) const
{
	MeterSection const& m = meter_at_quarter_note (quarter);
	return m._beat + (quarter - m._quarter) * m._divisor / 4.0;
}

double
TempoMap::minute_at_quarter_note (double quarter) const
{
	// Two steps: find the tempo in force at the quarter, then let that section's formula do the
	// conversion, ramp included.
	return tempo_at_quarter_note (quarter).minute_at_quarter_note (quarter);
}

double
TempoMap::quarter_note_at_minute (double minute) const
{
	return tempo_section_at_minute (minute).quarter_note_at_minute (minute);
}

double
TempoMap::sample_at_quarter_note (double quarter) const
{
	return minute_at_quarter_note (quarter) * 60.0 * _rate;
}

samplepos_t
TempoMap::sample_at_quarter_note_rounded (double quarter) const
{
	return (samplepos_t) llround (sample_at_quarter_note (quarter));
}

double
TempoMap::quarter_note_at_sample (samplepos_t s) const
{
	return quarter_note_at_minute (minute_at_sample (s));
}

// Snaps a sample to music: sub_num 0 gives the exact quarter, a positive one the nearest part of a
// beat, a negative one the nearest bar line.
double
TempoMap::exact_qn_at_sample (samplepos_t s, int32_t sub_num) const
{
	double const q = quarter_note_at_sample (s);
	if (sub_num == 0) {
		return q;
	}
	double const beat = beat_at_quarter_note (q);
	if (sub_num > 0) {
		// The parts are of the meter's beat, not of a quarter note. With sub_num 4, beat 2.3
		// becomes 9.2, rounds to 9 and gives beat 2.25.
		return quarter_note_at_beat (std::round (beat * sub_num) / sub_num);
	}
	BBT_Time b = bbt_at_beat (beat);
	double const here = beat_at_bbt (BBT_Time (b.bars, 1, 0));
	double const next = beat_at_bbt (BBT_Time (b.bars + 1, 1, 0));
	// Half way between two bar lines goes to the later one.
	return quarter_note_at_beat (beat - here < next - beat ? here : next);
}

Tempo
TempoMap::tempo_at_sample (samplepos_t s) const
{
	double const minute = minute_at_sample (s);
	TempoSection const& t = tempo_section_at_sample (s);
	double const npm = t.tempo_at_minute (minute);
	// Start and end are both the tempo of the moment, so a position inside a ramp yields a
	// constant tempo.
	return Tempo (npm, t.note_type (), npm);
}

BBT_Time
TempoMap::bbt_at_beat (double beat) const
{
	// Bars and beats are unsigned and start at 1, so anything before the first beat is shown as
	// the first beat.
	if (beat < 0.0) {
		beat = 0.0;
	}
	MeterSection const& m = meter_at_beat (beat);
	double in_meter = beat - m._beat;
	double bars = std::floor (in_meter / m._divisions);
	double in_bar = in_meter - bars * m._divisions;
	double whole = std::floor (in_bar);
	uint32_t ticks = (uint32_t) llround ((in_bar - whole) * 1920.0);
	if (ticks >= 1920) { // rounding reached the next beat
		ticks = 0;
		whole += 1.0;
		// The carry may run on into the bar: beat 3.9999 of a 4/4 has ticks that round to 1920,
		// which makes it beat 5 of 4 and so bar 2, beat 1.
		if (whole >= m._divisions) {
			whole = 0.0;
			bars += 1.0;
		}
	}
	/* the beat after a bar a later meter cuts short is that meter's first */
	uint32_t bar = m._bar + (uint32_t) bars;
	// Meters stand in order of bar, so the first match is the nearest later meter.
	for (auto const* n : _meters) {
		if (n->_bar > m._bar && bar >= n->_bar) {
			return BBT_Time (n->_bar, 1, 0);
		}
	}
	return BBT_Time (bar, 1 + (uint32_t) whole, ticks);
}

double
TempoMap::beat_at_bbt (BBT_Time const& bbt) const
{
	const size_t i = last_at_or_before (_meters, bbt.bars, [] (auto const* o) { return o->_bar; });
	MeterSection const& m = *_meters[i];
	// A bar at or before the meter's own, or a beat of 0, counts as the first; without the tests
	// the unsigned subtraction would wrap to a huge number.
	uint32_t bars = bbt.bars > m._bar ? bbt.bars - m._bar : 0;
	uint32_t beats = bbt.beats > 0 ? bbt.beats - 1 : 0;
	// In 4/4 from bar 1, bar 3, beat 2, tick 960 is 8 + 1 + 0.5 = beat 9.5. Beats beyond the bar's
	// length are not cut off but run on into what follows.
	return m._beat + bars * m._divisions + beats + bbt.ticks / 1920.0;
}

samplecnt_t
TempoMap::bbt_duration_at (samplepos_t pos, BBT_Time const& length, int dir) const
{
	double const b = beat_at_sample (pos);
	// Here length is an amount, so its beats count from 0: one bar and two beats of 4/4 are 6
	// beats. Its bars are measured by the meter at pos, even if another begins within the length.
	double const beats = length.bars * meter_at_beat (b)._divisions + length.beats +
			     length.ticks / (double) BBT_Time::ticks_per_beat;
	if (dir >= 0) {
		return sample_at_beat (b + beats) - pos;
	}
	return pos - sample_at_beat (b - beats);
}

samplepos_t
TempoMap::round_to_bar (samplepos_t pos, int dir) const
{
	BBT_Time const b = bbt_at_sample (pos);
	samplepos_t const here = sample_at_bbt (BBT_Time (b.bars, 1, 0));
	samplepos_t const next = sample_at_bbt (BBT_Time (b.bars + 1, 1, 0));
	if (dir > 0) {
		// A position just before a bar line can have its ticks rounded up into that bar, so here
		// may lie after pos. In that case here is already the next line up, and going down needs
		// the bar before.
		return here >= pos ? here : next;
	}
	if (dir < 0) {
		return here <= pos ? here : sample_at_bbt (BBT_Time (b.bars > 1 ? b.bars - 1 : 1, 1, 0));
	}
	return pos - here < next - pos ? here : next;
}

samplepos_t
TempoMap::round_to_beat (samplepos_t pos, int dir) const
{
	double const b = beat_at_sample (pos);
	double const r = dir > 0 ? std::ceil (b) : (dir < 0 ? std::floor (b) : std::round (b));
	// Rounding down near the start may give a beat below zero, which is held at the first.
	return sample_at_beat (std::max (0.0, r));
}

MusicSample
TempoMap::round_to_quarter_note_subdivision (samplepos_t pos, int sub_num, RoundMode dir) const
{
	if (sub_num <= 0) {
		// Without a subdivision there is nothing to round to, and the position comes back
		// unchanged.
		return MusicSample (pos, 0);
	}
	// Counts parts of a quarter note, whatever the meter's beat is. With sub_num 4, quarter 1.3 is
	// 5.2 parts: the nearest is 5, or quarter 1.25, and rounding up gives 6, or quarter 1.5.
	double const q = std::max (0.0, quarter_note_at_sample (pos)) * sub_num;
	double const n = std::round (q);
	double r;
	/* a position on a line stays there in either direction, though the
	 * conversion may have put it a hair off */
	if (std::fabs (q - n) < 1e-6) {
		r = n;
	} else if (dir > 0) {
		r = std::ceil (q);
	} else if (dir < 0) {
		r = std::floor (q);
	} else {
		r = n;
	}
	return MusicSample (sample_at_quarter_note_rounded (r / sub_num), sub_num);
}

// Appends the points from lower up to but not including upper; what points already holds stays. A
// bar_modulo of 0 gives the beats, and n gives the first beat of bars 1, 1 + n, 1 + 2n and so on.
void
TempoMap::get_grid (std::vector<BBTPoint>& points, samplepos_t lower, samplepos_t upper, uint32_t bar_modulo) const
{
	if (upper <= lower) {
		return;
	}
	double const first = std::max (0.0, beat_at_sample (std::max<samplepos_t> (lower, 0)));
	MeterSection const& fm = meter_at_beat (first);
	/* beats count from the meter's start, which an audio-time meter may
	 * put between two beats of the one before */
	double beat = fm._beat + std::ceil (first - fm._beat - 1e-9);
	// The bound ends the loop even if no beat ever reaches upper.
	while (beat < 1e12) {
		double const q = quarter_note_at_beat (beat);
		samplepos_t const s = sample_at_quarter_note_rounded (q);
		if (s >= upper) {
			break;
		}
		MeterSection const& m = meter_at_beat (beat);
		BBT_Time const bbt = bbt_at_beat (beat);
		double step = 1.0;
		if (bar_modulo > 0) {
			// Needed when the range starts inside a bar, as the steps further on go from bar line
			// to bar line.
			if (bbt.beats != 1 || bbt.ticks != 0) {
				/* on to the next bar line */
				beat = beat_at_bbt (BBT_Time (bbt.bars + 1, 1, 0));
				continue;
			}
			// With a modulo of 4, bars 1, 5 and 9 count. From bar 3 the remainder is 2, so the
			// next is 3 + 4 - 2 = bar 5.
			if ((bbt.bars - 1) % bar_modulo != 0) {
				beat = beat_at_bbt (
					BBT_Time (bbt.bars + bar_modulo - (bbt.bars - 1) % bar_modulo, 1, 0));
				continue;
			}
			// Measured through beat_at_bbt () because the bars in between may belong to different
			// meters.
			step = beat_at_bbt (BBT_Time (bbt.bars + bar_modulo, 1, 0)) - beat;
		}
		if (s >= lower) {
			points.push_back (BBTPoint { s, q, bbt.bars, bbt.beats, m._divisions,
						     tempo_at_quarter_note (q).tempo_at_quarter_note (q) });
		}
		/* a beat cut short by a meter that starts inside it */
		double next = beat + step;
		// The nearest meter inside the step comes first in the list. Stopping there makes the next
		// round count from that meter's start and test its bar against bar_modulo again.
		for (auto const* n : _meters) {
			if (n->_beat > beat && n->_beat < next) {
				next = n->_beat;
				break;
			}
		}
		beat = next;
	}
}

/* ---- state ---- */

XMLNode&
TempoMap::get_state ()
{
	// The cast adds const to choose the other overload; without it this would call itself without
	// end.
	return const_cast<TempoMap const*> (this)->get_state ();
}

XMLNode&
TempoMap::get_state () const
{
	XMLNode* node = new XMLNode (xml_state_node_name);
	Glib::Threads::RWLock::ReaderLock lm (_lock);
	// All tempos come before all meters. set_state () sorts the children by name, so how the two
	// kinds are mixed does not matter to it, but the order within a kind does.
	for (auto const* t : _tempos) {
		node->add_child_nocopy (t->get_state ());
	}
	for (auto const* m : _meters) {
		node->add_child_nocopy (m->get_state ());
	}
	return *node;
}

/* Sections are read in the order written; files that predate lock styles
 * hold music-time sections only. */
int
TempoMap::set_state (XMLNode const& node, int)
{
	if (node.name () != xml_state_node_name) {
		return -1;
	}
	std::vector<TempoSection*> tempos;
	std::vector<MeterSection*> meters;
	// Frees the sections read so far and gives the error value. The map has not been touched while
	// this is in use.
	auto drop = [&] () {
		for (auto* t : tempos) {
			delete t;
		}
		for (auto* m : meters) {
			delete m;
		}
		return -1;
	};
	for (XMLNode* c : node.children ()) {
		PositionLockStyle ls = MusicTime;
		std::string lsn;
		if (c->get_property ("lock-style", lsn) && !lock_style_from_name (lsn, ls)) {
			return drop ();
		}
		samplepos_t sample = 0;
		// An audio-time section has no place without its sample.
		if (ls == AudioTime && (!c->get_property ("sample", sample) || sample < 0)) {
			return drop ();
		}
		// This is 0 for a music-time section, whose minute solve () fills in.
		double const minute = (double) sample / (60.0 * _rate);
		if (c->name () == TempoSection::xml_state_node_name) {
			double q, npm, nt;
			if (!c->get_property ("quarter", q) || !c->get_property ("note-types-per-minute", npm) ||
			    !c->get_property ("note-type", nt) || !std::isfinite (q) || q < 0.0) {
				return drop ();
			}
			double end = npm;
			c->get_property ("end-note-types-per-minute", end);
			Tempo const t (npm, nt, end);
			if (!valid (t)) {
				return drop ();
			}
			TempoSection* s = new TempoSection (q, minute, t, ls, _rate);
			// The results are not tested: get_state () leaves these flags out in the usual case,
			// and the constructor's values then stand.
			c->get_property ("active", s->_active);
			c->get_property ("locked-to-meter", s->_locked_to_meter);
			c->get_property ("clamped", s->_clamped);
			tempos.push_back (s);
		} else if (c->name () == MeterSection::xml_state_node_name) {
			uint32_t bar;
			double d, nt;
			if (!c->get_property ("bar", bar) || !c->get_property ("divisions-per-bar", d) ||
			    !c->get_property ("note-type", nt) || bar < 1 || !positive (d) || !positive (nt)) {
				return drop ();
			}
			meters.push_back (new MeterSection (bar, 0.0, minute, Meter (d, nt), ls, _rate));
		}
	}
	// solve () sets the first tempo to quarter 0 and the first meter to bar 1 whatever they hold,
	// so a node that begins elsewhere is refused here before it can be shifted unnoticed.
	if (tempos.empty () || tempos.front ()->_quarter != 0.0 || meters.empty () || meters.front ()->_bar != 1) {
		return drop ();
	}
	{
		Glib::Threads::RWLock::WriterLock lm (_lock);
		// From here on the new sections belong to the map, so drop () must not be used any more.
		Saved s = save ();
		_tempos = tempos;
		_meters = meters;
		/* replaced wholesale: finish frees the old sections, or on
		 * failure what the node gave */
		if (!finish (s, false)) {
			return -1;
		}
	}
	PropertyChanged (Kiln::PropertyChange ()); /* EMIT SIGNAL */
	return 0;
}

} // namespace SORREL
