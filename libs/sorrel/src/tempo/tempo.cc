#include "sorrel/tempo.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <kiln/xml++.h>

namespace SORREL {

const std::string TempoSection::xml_state_node_name = "Tempo";
const std::string MeterSection::xml_state_node_name = "Meter";
const std::string TempoMap::xml_state_node_name = "TempoMap";

static bool
positive (double v)
{
	return std::isfinite (v) && v > 0.0;
}

XMLNode&
TempoSection::get_state () const
{
	XMLNode* node = new XMLNode (xml_state_node_name);
	node->set_property ("quarter", _quarter);
	node->set_property ("note-types-per-minute", _npm);
	node->set_property ("note-type", _note_type);
	return *node;
}

XMLNode&
MeterSection::get_state () const
{
	XMLNode* node = new XMLNode (xml_state_node_name);
	node->set_property ("bar", _bar);
	node->set_property ("divisions-per-bar", _divisions);
	node->set_property ("note-type", _divisor);
	return *node;
}

TempoMap::TempoMap (samplecnt_t sample_rate)
	: _rate (sample_rate > 0 ? sample_rate : 48000)
{
	_tempos.push_back (TempoSection (0.0, 120.0, 4.0));
	_meters.push_back (MeterSection (1, 4.0, 4.0));
	recompute ();
}

TempoMap::TempoMap (TempoMap const& o)
	: _rate (o._rate)
	, _tempos (o._tempos)
	, _meters (o._meters)
{
}

TempoMap&
TempoMap::operator= (TempoMap const& o)
{
	if (this != &o) {
		_rate = o._rate;
		_tempos = o._tempos;
		_meters = o._meters;
		PropertyChanged (Kiln::PropertyChange ()); /* EMIT SIGNAL */
	}
	return *this;
}

bool
TempoMap::add_tempo (double quarter, double npm, double note_type)
{
	if (!std::isfinite (quarter) || quarter < 0.0 || !positive (npm) || !positive (note_type)) {
		return false;
	}
	TempoSection t (quarter, npm, note_type);
	auto i = std::find_if (_tempos.begin (), _tempos.end (), [&] (TempoSection const& o) { return o._quarter >= quarter; });
	if (i != _tempos.end () && i->_quarter == quarter) {
		*i = t;
	} else {
		_tempos.insert (i, t);
	}
	recompute ();
	PropertyChanged (Kiln::PropertyChange ()); /* EMIT SIGNAL */
	return true;
}

bool
TempoMap::add_meter (uint32_t bar, double divisions, double divisor)
{
	if (bar < 1 || !positive (divisions) || !positive (divisor)) {
		return false;
	}
	MeterSection m (bar, divisions, divisor);
	auto i = std::find_if (_meters.begin (), _meters.end (), [&] (MeterSection const& o) { return o._bar >= bar; });
	if (i != _meters.end () && i->_bar == bar) {
		*i = m;
	} else {
		_meters.insert (i, m);
	}
	recompute ();
	PropertyChanged (Kiln::PropertyChange ()); /* EMIT SIGNAL */
	return true;
}

/* Meter starts follow from the bars before them; tempo starts from the
 * quarters before them. */
void
TempoMap::recompute ()
{
	for (size_t i = 0; i < _meters.size (); ++i) {
		if (i == 0) {
			_meters[i]._beat = 0.0;
			_meters[i]._quarter = 0.0;
			continue;
		}
		MeterSection const& p = _meters[i - 1];
		double beats = (double) (_meters[i]._bar - p._bar) * p._divisions;
		_meters[i]._beat = p._beat + beats;
		_meters[i]._quarter = p._quarter + beats * 4.0 / p._divisor;
	}
	for (size_t i = 0; i < _tempos.size (); ++i) {
		if (i == 0) {
			_tempos[i]._sample = 0.0;
			continue;
		}
		TempoSection const& p = _tempos[i - 1];
		_tempos[i]._sample = p._sample + (_tempos[i]._quarter - p._quarter) * 60.0 * _rate / p.quarters_per_minute ();
	}
}

MeterSection const&
TempoMap::meter_at_beat (double beat) const
{
	size_t i = 0;
	while (i + 1 < _meters.size () && _meters[i + 1]._beat <= beat) {
		++i;
	}
	return _meters[i];
}

MeterSection const&
TempoMap::meter_at_quarter_note (double quarter) const
{
	size_t i = 0;
	while (i + 1 < _meters.size () && _meters[i + 1]._quarter <= quarter) {
		++i;
	}
	return _meters[i];
}

TempoSection const&
TempoMap::tempo_at_quarter_note (double quarter) const
{
	size_t i = 0;
	while (i + 1 < _tempos.size () && _tempos[i + 1]._quarter <= quarter) {
		++i;
	}
	return _tempos[i];
}

/* Before the map's start the first sections extend backwards. */
double
TempoMap::quarter_note_at_beat (double beat) const
{
	MeterSection const& m = meter_at_beat (beat);
	return m._quarter + (beat - m._beat) * 4.0 / m._divisor;
}

double
TempoMap::beat_at_quarter_note (double quarter) const
{
	MeterSection const& m = meter_at_quarter_note (quarter);
	return m._beat + (quarter - m._quarter) * m._divisor / 4.0;
}

double
TempoMap::sample_at_quarter_note (double quarter) const
{
	TempoSection const& t = tempo_at_quarter_note (quarter);
	return t._sample + (quarter - t._quarter) * 60.0 * _rate / t.quarters_per_minute ();
}

samplepos_t
TempoMap::sample_at_quarter_note_rounded (double quarter) const
{
	return (samplepos_t) llround (sample_at_quarter_note (quarter));
}

double
TempoMap::quarter_note_at_sample (samplepos_t s) const
{
	size_t i = 0;
	while (i + 1 < _tempos.size () && _tempos[i + 1]._sample <= (double) s) {
		++i;
	}
	TempoSection const& t = _tempos[i];
	return t._quarter + ((double) s - t._sample) * t.quarters_per_minute () / (60.0 * _rate);
}

BBT_Time
TempoMap::bbt_at_beat (double beat) const
{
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
		if (whole >= m._divisions) {
			whole = 0.0;
			bars += 1.0;
		}
	}
	return BBT_Time (m._bar + (uint32_t) bars, 1 + (uint32_t) whole, ticks);
}

double
TempoMap::beat_at_bbt (BBT_Time const& bbt) const
{
	size_t i = 0;
	while (i + 1 < _meters.size () && _meters[i + 1]._bar <= bbt.bars) {
		++i;
	}
	MeterSection const& m = _meters[i];
	uint32_t bars = bbt.bars > m._bar ? bbt.bars - m._bar : 0;
	uint32_t beats = bbt.beats > 0 ? bbt.beats - 1 : 0;
	return m._beat + bars * m._divisions + beats + bbt.ticks / 1920.0;
}

samplecnt_t
TempoMap::bbt_duration_at (samplepos_t pos, BBT_Time const& length, int dir) const
{
	double const b = beat_at_sample (pos);
	double const beats =
		length.bars * meter_at_beat (b)._divisions + length.beats + length.ticks / (double) BBT_Time::ticks_per_beat;
	if (dir >= 0) {
		return sample_at_beat (b + beats) - pos;
	}
	return pos - sample_at_beat (b - beats);
}

XMLNode&
TempoMap::get_state () const
{
	XMLNode* node = new XMLNode (xml_state_node_name);
	for (auto const& t : _tempos) {
		node->add_child_nocopy (t.get_state ());
	}
	for (auto const& m : _meters) {
		node->add_child_nocopy (m.get_state ());
	}
	return *node;
}

int
TempoMap::set_state (XMLNode const& node, int)
{
	if (node.name () != xml_state_node_name) {
		return -1;
	}
	TempoMap m (_rate);
	m._tempos.clear ();
	m._meters.clear ();
	for (XMLNode* c : node.children ()) {
		if (c->name () == TempoSection::xml_state_node_name) {
			double q, npm, nt;
			if (!c->get_property ("quarter", q) || !c->get_property ("note-types-per-minute", npm) ||
			    !c->get_property ("note-type", nt) || !m.add_tempo (q, npm, nt)) {
				return -1;
			}
		} else if (c->name () == MeterSection::xml_state_node_name) {
			uint32_t bar;
			double d, nt;
			if (!c->get_property ("bar", bar) || !c->get_property ("divisions-per-bar", d) ||
			    !c->get_property ("note-type", nt) || !m.add_meter (bar, d, nt)) {
				return -1;
			}
		}
	}
	if (m._tempos.empty () || m._tempos.front ()._quarter != 0.0 || m._meters.empty () || m._meters.front ()._bar != 1) {
		return -1;
	}
	_tempos.swap (m._tempos);
	_meters.swap (m._meters);
	recompute ();
	PropertyChanged (Kiln::PropertyChange ()); /* EMIT SIGNAL */
	return 0;
}

} // namespace SORREL
