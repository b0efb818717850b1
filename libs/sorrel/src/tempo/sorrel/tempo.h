/* TempoMap: the session's musical time. Tempo sections map quarter notes
 * to time from their position on: constant, or ramped (the tempo grows or
 * falls linearly in quarter notes up to the end tempo at the next section,
 * so that time is a logarithm of the position and both ways are exact).
 * Meter sections (from a bar on: divisions per bar and the note value a
 * division counts) map bars-beats-ticks and BBT beats to quarter notes.
 * A BBT beat is one division of the meter in force: in 6/8 an eighth
 * note, in 4/4 a quarter.
 *
 * A section locked to music time keeps its place in quarter notes (tempo)
 * or bars (meter) when the sections before it change; one locked to audio
 * time keeps its time. A change whose sections would no longer follow one
 * another is refused and leaves the map as it was.
 *
 * Sections are owned by the map and keep their address while they exist.
 * Owned by the GUI thread; others read under lock() (reader). Changing it
 * allocates; the conversions do not. */
#pragma once

#include <iosfwd>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include <glibmm/threads.h>

#include "kiln/property_basics.h"
#include "kiln/signals.h"
#include "kiln/stateful_destructible.h"
#include "sorrel/types.h"

class XMLNode;

namespace SORREL {

struct BBT_Time {
	static constexpr uint32_t ticks_per_beat = 1920;

	uint32_t bars = 1;  // from 1
	uint32_t beats = 1; // from 1
	uint32_t ticks = 0; // of 1920 per beat
	BBT_Time () {}
	BBT_Time (uint32_t ba, uint32_t be, uint32_t t)
		: bars (ba)
		, beats (be)
		, ticks (t)
	{
	}
	bool operator== (BBT_Time const& o) const { return bars == o.bars && beats == o.beats && ticks == o.ticks; }
	bool operator!= (BBT_Time const& o) const { return !(*this == o); }
};

/* note types per minute at the start and at the end, and the note type
 * counted (4: quarter notes) */
class Tempo
{
public:
	Tempo (double npm, double note_type)
		: _npm (npm)
		, _end_npm (npm)
		, _note_type (note_type)
	{
	}
	Tempo (double npm, double note_type, double end_npm)
		: _npm (npm)
		, _end_npm (end_npm)
		, _note_type (note_type)
	{
	}

	double note_types_per_minute () const { return _npm; }
	double end_note_types_per_minute () const { return _end_npm; }
	double note_type () const { return _note_type; }
	double quarter_notes_per_minute () const { return _npm * 4.0 / _note_type; }
	double end_quarter_notes_per_minute () const { return _end_npm * 4.0 / _note_type; }
	/* the old name */
	double quarters_per_minute () const { return quarter_notes_per_minute (); }

protected:
	double _npm;
	double _end_npm;
	double _note_type;
};

class Meter
{
public:
	Meter (double divisions_per_bar, double note_divisor)
		: _divisions (divisions_per_bar)
		, _divisor (note_divisor)
	{
	}

	double divisions_per_bar () const { return _divisions; }
	double note_divisor () const { return _divisor; }

protected:
	double _divisions;
	double _divisor;
};

/* short text forms for diagnostics: "120 (1/4)", "120 > 90 (1/4)" for a
 * ramp, "6/8" */
std::ostream& operator<< (std::ostream&, Tempo const&);
std::ostream& operator<< (std::ostream&, Meter const&);

/* Where a section starts: in quarter notes (pulse: whole notes) and in
 * minutes, whichever it is locked to being given, the other worked out. */
class MetricSection
{
public:
	virtual ~MetricSection () {}

	double quarter () const { return _quarter; }
	double pulse () const { return _quarter / 4.0; }
	double minute () const { return _minute; }
	samplepos_t sample () const { return sample_at_minute (_minute); }
	bool initial () const { return _initial; }
	PositionLockStyle position_lock_style () const { return _lock_style; }

	samplepos_t sample_at_minute (double minute) const;
	double minute_at_sample (samplepos_t) const;

protected:
	friend class TempoMap;
	MetricSection (double quarter, double minute, PositionLockStyle ls, samplecnt_t rate)
		: _quarter (quarter)
		, _minute (minute)
		, _lock_style (ls)
		, _rate (rate)
	{
	}

	double _quarter;
	double _minute;
	PositionLockStyle _lock_style;
	samplecnt_t _rate;
	bool _initial = false;
};

class TempoSection : public MetricSection, public Tempo
{
public:
	enum Type { Ramp, Constant };
	static const std::string xml_state_node_name;

	Type type () const { return _end_npm != _npm ? Ramp : Constant; }
	/* how fast the tempo moves towards the next section, in quarter
	 * notes per minute per quarter note; 0 when constant or last */
	double c () const { return _c; }
	bool active () const { return _active; }
	bool locked_to_meter () const { return _locked_to_meter; }
	/* starts at the previous section's end tempo */
	bool clamped () const { return _clamped; }
	void set_clamped (bool yn) { _clamped = yn; }

	/* note types per minute at a time, and where in minutes a tempo is
	 * reached, within the section (constant after its end) */
	double tempo_at_minute (double minute) const;
	double tempo_at_quarter_note (double quarter) const;
	double minute_at_quarter_note (double quarter) const;
	double quarter_note_at_minute (double minute) const;

	XMLNode& get_state () const;

private:
	friend class TempoMap;
	TempoSection (double quarter, double minute, Tempo const& t, PositionLockStyle ls, samplecnt_t rate)
		: MetricSection (quarter, minute, ls, rate)
		, Tempo (t)
	{
	}

	double _c = 0;
	bool _active = true;
	bool _locked_to_meter = false;
	bool _clamped = false;
};

class MeterSection : public MetricSection, public Meter
{
public:
	static const std::string xml_state_node_name;

	uint32_t bar () const { return _bar; }
	BBT_Time bbt () const { return BBT_Time (_bar, 1, 0); }
	/* where it starts in BBT beats */
	double beat () const { return _beat; }

	XMLNode& get_state () const;

private:
	friend class TempoMap;
	MeterSection (uint32_t bar, double quarter, double minute, Meter const& m, PositionLockStyle ls,
		      samplecnt_t rate)
		: MetricSection (quarter, minute, ls, rate)
		, Meter (m)
		, _bar (bar)
	{
	}

	uint32_t _bar;
	double _beat = 0;
};

class TempoMap : public Kiln::StatefulDestructible
{
public:
	static const std::string xml_state_node_name;

	/* A beat or bar line of the grid: get_grid's points. */
	struct BBTPoint {
		samplepos_t sample;
		double quarter;
		uint32_t bar;
		uint32_t beat;
		double divisions_per_bar;
		double tempo; // note types per minute there
		bool is_bar () const { return beat == 1; }
	};

	/* 120 quarter notes per minute in 4/4. */
	explicit TempoMap (samplecnt_t sample_rate);
	/* the sections are copied, not who listens; an assignment tells */
	TempoMap (TempoMap const&);
	TempoMap& operator= (TempoMap const&);
	~TempoMap () override;

	/* PropertyChanged (of Stateful): a section was added, changed or
	 * removed, or the map replaced; emitted in the thread that changed it.
	 * Everything placed in bars and beats follows it. */

	Glib::Threads::RWLock& lock () const { return _lock; }
	samplecnt_t sample_rate () const { return _rate; }

	std::vector<TempoSection*> const& tempos () const { return _tempos; }
	std::vector<MeterSection*> const& meters () const { return _meters; }
	/* tempo and meter sections in time order, a meter before a tempo at
	 * the same place */
	std::list<MetricSection*> metrics () const;
	/* every section in time order, one line each, for diagnostics */
	void dump (std::ostream&) const;
	uint32_t n_tempos () const { return _tempos.size (); }
	uint32_t n_meters () const { return _meters.size (); }

	/* Replaces a section at the same place, else adds one, locked to
	 * music time. Refused (false) for values that are not positive or a
	 * first section that does not start the map. */
	bool add_tempo (double quarter, double note_types_per_minute, double note_type);
	bool add_meter (uint32_t bar, double divisions_per_bar, double note_divisor);

	/* The editing calls. A tempo goes at pulse (whole notes) for music
	 * time, at sample for audio time; a meter at bbt's bar, or at sample
	 * for audio time. Null (and no change) when refused. */
	TempoSection* add_tempo (Tempo const&, double pulse, samplepos_t sample, PositionLockStyle);
	MeterSection* add_meter (Meter const&, BBT_Time const& where, samplepos_t sample, PositionLockStyle);
	/* Tempo changes after every section there is, in time order and
	 * locked to music time, as an import brings them: each a tempo at
	 * its quarter note and, where it says so, a meter at the bar that
	 * quarter note falls in (as add_meter at bbt_at_quarter_note would
	 * place it). Solved once for all, so a long list costs what it holds;
	 * false (and no change) when the map would not follow. */
	struct MusicChange {
		double quarter;
		Tempo tempo;
		bool new_meter;
		Meter meter;
	};
	bool append_music_changes (std::vector<MusicChange> const&);
	/* A section's new values where the lock style puts it. The first
	 * section stays first (quarter 0, bar 1): in audio time at sample,
	 * the map's start then lying there, in music time at the session's
	 * start. */
	TempoSection* replace_tempo (TempoSection&, Tempo const&, double pulse, samplepos_t sample, PositionLockStyle);
	MeterSection* replace_meter (MeterSection&, Meter const&, BBT_Time const& where, samplepos_t sample,
				     PositionLockStyle);
	/* The initial sections stay. complete_operation false leaves telling
	 * for the caller's next change. */
	void remove_tempo (TempoSection&, bool complete_operation);
	void remove_meter (MeterSection&, bool complete_operation);
	/* a new tempo for a section where it is */
	void gui_change_tempo (TempoSection*, Tempo const&);
	/* new values for the first tempo, and for the tempo section that
	 * starts at sample (none starting there: no change) */
	void change_initial_tempo (double note_types_per_minute, double note_type, double end_note_types_per_minute);
	void change_existing_tempo_at (samplepos_t, double note_types_per_minute, double note_type,
				       double end_note_types_per_minute);
	/* The drags' calls; each is refused (no change) where the map would
	 * not follow. A tempo section to a sample: a music-time one to the
	 * quarter note there as the map without it has it, rounded as by
	 * exact_qn_at_sample with sub_num; the initial section stays. */
	void gui_set_tempo_position (TempoSection*, samplepos_t, int sub_num);
	/* a meter section to a sample: a music-time one to the bar nearest
	 * it as the map without it counts bars; the initial one stays */
	void gui_set_meter_position (MeterSection*, samplepos_t);
	/* both tempi of a section scaled alike so that its grabbed quarter
	 * note, at grabbed, comes to pointer; the section keeps its start */
	void gui_stretch_tempo (TempoSection*, samplepos_t grabbed, samplepos_t pointer, double grabbed_quarter,
				double pointer_quarter);
	/* a section's end tempo so that its end, at grabbed (the start of
	 * the music-time section after it), comes to pointer */
	void gui_stretch_tempo_end (TempoSection*, samplepos_t grabbed, samplepos_t pointer);
	/* a section's tempo, and the next section's so that the section after
	 * that keeps its time: the two are twisted against each other */
	void gui_twist_tempi (TempoSection*, Tempo const&, samplepos_t grabbed, samplepos_t pointer);

	/* Every section but the initial ones at or after where moves distance
	 * later in time, keeping its lock style (one locked to music time
	 * takes the quarter note or bar it lands on). False, and no change,
	 * when the map would not follow. */
	bool insert_time (samplepos_t where, samplecnt_t distance);
	/* Sections in [where, where + distance) go, later ones move back by
	 * distance; true when the map changed. */
	bool remove_time (samplepos_t where, samplecnt_t distance);

	TempoSection* next_tempo_section (TempoSection const*) const;
	TempoSection* previous_tempo_section (TempoSection const*) const;
	/* where a section would go, as pulse and sample, if it were moved to bbt */
	std::pair<double, samplepos_t> predict_tempo_position (TempoSection*, BBT_Time const&) const;

	double quarter_note_at_beat (double beat) const;
	double beat_at_quarter_note (double quarter) const;
	double sample_at_quarter_note (double quarter) const; // not rounded
	samplepos_t sample_at_quarter_note_rounded (double quarter) const;
	double quarter_note_at_sample (samplepos_t) const;
	double minute_at_quarter_note (double quarter) const;
	double quarter_note_at_minute (double minute) const;
	double beat_at_sample (samplepos_t s) const { return beat_at_quarter_note (quarter_note_at_sample (s)); }
	samplepos_t sample_at_beat (double beat) const
	{
		return sample_at_quarter_note_rounded (quarter_note_at_beat (beat));
	}
	/* the quarter note at a position, rounded to 1/sub_num of a beat
	 * (sub_num > 0), to a bar (sub_num < 0), or exact (0) */
	double exact_qn_at_sample (samplepos_t, int32_t sub_num) const;

	BBT_Time bbt_at_beat (double beat) const;
	double beat_at_bbt (BBT_Time const&) const;
	BBT_Time bbt_at_quarter_note (double quarter) const { return bbt_at_beat (beat_at_quarter_note (quarter)); }

	/* The bar, beat and tick a position falls in, and what holds there. */
	BBT_Time bbt_at_sample (samplepos_t s) const { return bbt_at_beat (beat_at_sample (s)); }
	samplepos_t sample_at_bbt (BBT_Time const& b) const { return sample_at_beat (beat_at_bbt (b)); }
	/* the tempo at a position, ramps followed: its start and end both that */
	Tempo tempo_at_sample (samplepos_t) const;
	/* a section starts at its own (rounded) sample */
	TempoSection& tempo_section_at_sample (samplepos_t) const;
	MeterSection& meter_section_at_sample (samplepos_t) const;
	MeterSection const& meter_at_sample (samplepos_t s) const { return meter_section_at_sample (s); }
	/* How many samples a length of bars, beats and ticks (bars counted in
	 * the meter at pos) covers from pos forward (dir > 0) or back to pos
	 * (dir < 0). */
	samplecnt_t bbt_duration_at (samplepos_t pos, BBT_Time const& length, int dir) const;
	/* the nearest bar line (dir 0), the next (> 0) or previous (< 0) at
	 * or beyond pos */
	samplepos_t round_to_bar (samplepos_t pos, int dir) const;
	samplepos_t round_to_beat (samplepos_t pos, int dir) const;
	/* the nearest, next or previous 1/sub_num of a quarter note (sub_num
	 * > 0), at or beyond pos; the division of the result is sub_num */
	MusicSample round_to_quarter_note_subdivision (samplepos_t pos, int sub_num, RoundMode dir) const;

	/* The beats (bar_modulo 0) or the bar lines of every bar_modulo-th bar
	 * from lower up to before upper. */
	void get_grid (std::vector<BBTPoint>&, samplepos_t lower, samplepos_t upper, uint32_t bar_modulo = 0) const;

	MeterSection& meter_at_beat (double beat) const;
	TempoSection& tempo_at_quarter_note (double quarter) const;
	TempoSection& tempo_section_at_minute (double minute) const;

	XMLNode& get_state () override;
	XMLNode& get_state () const;
	/* Sections the node does not give sensibly are refused: -1, and the
	 * map stays as it was. */
	int set_state (XMLNode const&, int version) override;

private:
	/* the sections as they were before a change, to go back to */
	struct Saved {
		std::vector<TempoSection*> tempo_ptrs;
		std::vector<TempoSection> tempo_values;
		std::vector<MeterSection*> meter_ptrs;
		std::vector<MeterSection> meter_values;
	};
	Saved save () const;
	/* solves the map; keeps the change (and tells) or goes back */
	bool finish (Saved&, bool tell = true);
	bool solve ();
	/* moves sections by distance (dropping those inside a removed span)
	 * through audio time, then gives them their lock style back */
	bool shift_sections (samplepos_t where, samplecnt_t distance, bool remove);

	void clear ();
	void copy_from (TempoMap const&);
	double minute_at_sample (samplepos_t s) const { return (double) s / (60.0 * _rate); }
	double minute_at_pulse_or_sample (double pulse, samplepos_t, PositionLockStyle) const;
	MeterSection& meter_at_quarter_note (double quarter) const;
	TempoSection* place_tempo (Tempo const&, double pulse, samplepos_t sample, PositionLockStyle);
	MeterSection* place_meter (Meter const&, BBT_Time const&, samplepos_t sample, PositionLockStyle);

	samplecnt_t _rate;
	mutable Glib::Threads::RWLock _lock;
	std::vector<TempoSection*> _tempos; // in time order
	std::vector<MeterSection*> _meters; // in time order
};

} // namespace SORREL
