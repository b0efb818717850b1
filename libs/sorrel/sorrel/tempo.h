/* TempoMap: the session's musical time. Tempo sections (constant tempo
 * from a position in quarter notes on) map quarter notes to samples;
 * meter sections (from a bar on: divisions per bar and the note value a
 * division counts) map bars-beats-ticks and BBT beats to quarter notes.
 * A BBT beat is one division of the meter in force: in 6/8 an eighth
 * note, in 4/4 a quarter.
 *
 * A value object for non-audio threads; it does not lock. Changing it
 * allocates; the conversions do not. */
#pragma once

#include <string>
#include <vector>

#include "kiln/property_basics.h"
#include "kiln/signals.h"
#include "sorrel/types.h"

class XMLNode;

namespace SORREL {

struct BBT_Time {
	static constexpr uint32_t ticks_per_beat = 1920;

	uint32_t bars = 1;  // from 1
	uint32_t beats = 1; // from 1
	uint32_t ticks = 0; // of 1920 per beat
	BBT_Time () {}
	BBT_Time (uint32_t ba, uint32_t be, uint32_t t) : bars (ba), beats (be), ticks (t) {}
	bool operator== (BBT_Time const& o) const { return bars == o.bars && beats == o.beats && ticks == o.ticks; }
};

class TempoSection
{
public:
	static const std::string xml_state_node_name;

	TempoSection (double quarter, double note_types_per_minute, double note_type)
		: _quarter (quarter), _npm (note_types_per_minute), _note_type (note_type) {}

	double quarter () const { return _quarter; }
	double note_types_per_minute () const { return _npm; }
	double note_type () const { return _note_type; }
	double quarters_per_minute () const { return _npm * 4.0 / _note_type; }

	XMLNode& get_state () const;

private:
	friend class TempoMap;
	double _quarter;
	double _npm;
	double _note_type;
	double _sample = 0; // where it starts, kept by the map
};

class MeterSection
{
public:
	static const std::string xml_state_node_name;

	MeterSection (uint32_t bar, double divisions_per_bar, double note_divisor)
		: _bar (bar), _divisions (divisions_per_bar), _divisor (note_divisor) {}

	uint32_t bar () const { return _bar; }
	double divisions_per_bar () const { return _divisions; }
	double note_divisor () const { return _divisor; }
	/* Where it starts, in BBT beats and in quarter notes. */
	double beat () const { return _beat; }
	double quarter () const { return _quarter; }

	XMLNode& get_state () const;

private:
	friend class TempoMap;
	uint32_t _bar;
	double _divisions;
	double _divisor;
	double _beat = 0;
	double _quarter = 0;
};

class TempoMap
{
public:
	static const std::string xml_state_node_name;

	/* 120 quarter notes per minute in 4/4. */
	explicit TempoMap (samplecnt_t sample_rate);
	/* the sections are copied, not who listens; an assignment tells */
	TempoMap (TempoMap const&);
	TempoMap& operator= (TempoMap const&);

	/* a section was added, changed or the map replaced; emitted in the
	 * thread that changed the map */
	Kiln::Signal1<void, Kiln::PropertyChange> PropertyChanged;

	samplecnt_t sample_rate () const { return _rate; }

	std::vector<TempoSection> const& tempos () const { return _tempos; }
	std::vector<MeterSection> const& meters () const { return _meters; }

	/* Replaces a section at the same place, else adds one. Refused
	 * (false) for values that are not positive or a first section that
	 * does not start the map. */
	bool add_tempo (double quarter, double note_types_per_minute, double note_type);
	bool add_meter (uint32_t bar, double divisions_per_bar, double note_divisor);

	double quarter_note_at_beat (double beat) const;
	double beat_at_quarter_note (double quarter) const;
	double sample_at_quarter_note (double quarter) const; // not rounded
	samplepos_t sample_at_quarter_note_rounded (double quarter) const;
	double quarter_note_at_sample (samplepos_t) const;
	double beat_at_sample (samplepos_t s) const { return beat_at_quarter_note (quarter_note_at_sample (s)); }
	samplepos_t sample_at_beat (double beat) const { return sample_at_quarter_note_rounded (quarter_note_at_beat (beat)); }

	BBT_Time bbt_at_beat (double beat) const;
	double beat_at_bbt (BBT_Time const&) const;

	/* The bar, beat and tick a position falls in, and what holds there. */
	BBT_Time bbt_at_sample (samplepos_t s) const { return bbt_at_beat (beat_at_sample (s)); }
	samplepos_t sample_at_bbt (BBT_Time const& b) const { return sample_at_beat (beat_at_bbt (b)); }
	TempoSection const& tempo_at_sample (samplepos_t s) const { return tempo_at_quarter_note (quarter_note_at_sample (s)); }
	MeterSection const& meter_at_sample (samplepos_t s) const { return meter_at_beat (beat_at_sample (s)); }
	/* How many samples a length of bars, beats and ticks (bars counted in
	 * the meter at pos) covers from pos forward (dir > 0) or back to pos
	 * (dir < 0). */
	samplecnt_t bbt_duration_at (samplepos_t pos, BBT_Time const& length, int dir) const;

	MeterSection const& meter_at_beat (double beat) const;
	TempoSection const& tempo_at_quarter_note (double quarter) const;

	XMLNode& get_state () const;
	/* Sections the node does not give sensibly are refused: -1, and the
	 * map stays as it was. */
	int set_state (XMLNode const&, int version);

private:
	void recompute ();
	MeterSection const& meter_at_quarter_note (double quarter) const;

	samplecnt_t _rate;
	std::vector<TempoSection> _tempos; // by quarter
	std::vector<MeterSection> _meters; // by bar
};

} // namespace SORREL
