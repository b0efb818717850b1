/*
 * Keeps a MIDI region's place both in samples and in beats, copies it onto another source and
 * exports it as a MIDI file. The samples normally lead: the setters and sync() read the beats off
 * the tempo map, and the _music_ members record which samples those beats belong to.
 * follow_tempo_map() goes the other way and places the region by its beats. Saved state carries
 * the beats too, and loading prefers them to computed ones.
 */
#include "sorrel/midi_region.h"

#include <algorithm>
#include <cmath>

#include <kiln/xml++.h>
#include <tessera/smf.h>

#include "sorrel/midi_event_rules.h"
#include "sorrel/midi_source.h"
#include "sorrel/playlist.h"
#include "sorrel/region_factory.h"
#include "sorrel/session_context.h"
#include "sorrel/session_exception.h"
#include "sorrel/tempo.h"

namespace SORREL {

MidiRegion::MidiRegion (SessionContext& s, SourceList const& srcs, samplepos_t start, samplecnt_t length,
			std::string const& name)
	: Region (s, srcs, start, length, name)
{
	_position_lock_style = MusicTime;
	// Keeps this default from counting as an edit.
	_position_lock_style.clear_changes ();
	update_music ();
}

MidiRegion::MidiRegion (SessionContext& s, SourceList const& srcs, XMLNode const& node)
	: Region (s, srcs, node)
{
	/* notes are glued to their beats unless the file says otherwise */
	if (!node.property ("position-lock-style")) {
		_position_lock_style = MusicTime;
	}
	_position_lock_style.clear_changes ();
	// Computed first, then overwritten by what the node holds, so that a value the node lacks
	// still fits the samples.
	update_music ();
	read_music (node);
}

boost::shared_ptr<MidiRegion>
MidiRegion::create (SessionContext& s, SourceList const& srcs, std::string const& name, samplepos_t start,
		    samplecnt_t length)
{
	for (auto const& src : srcs) {
		if (!boost::dynamic_pointer_cast<MidiSource> (src)) {
			throw SessionFailed ("MIDI region \"" + name + "\" over a source that is not MIDI");
		}
	}
	return boost::shared_ptr<MidiRegion> (new MidiRegion (s, srcs, start, length, name));
}

boost::shared_ptr<MidiRegion>
MidiRegion::create (SessionContext& s, XMLNode const& node)
{
	std::string name;
	node.get_property ("name", name);
	SourceList srcs;
	// Sources are numbered from source-0 without gaps: the first number missing ends the list.
	for (uint32_t n = 0;; ++n) {
		Kiln::ID id (uint64_t (0));
		if (!node.get_property (("source-" + std::to_string (n)).c_str (), id)) {
			break;
		}
		boost::shared_ptr<MidiSource> src = boost::dynamic_pointer_cast<MidiSource> (s.source_by_id (id));
		if (!src) {
			throw SessionFailed ("MIDI region \"" + name + "\" uses a MIDI source (id " + id.to_s () +
					     ") that the session does not have");
		}
		srcs.push_back (src);
	}
	if (srcs.empty ()) {
		throw SessionFailed ("MIDI region \"" + name + "\" has no source");
	}
	return boost::shared_ptr<MidiRegion> (new MidiRegion (s, srcs, node));
}

boost::shared_ptr<MidiRegion>
MidiRegion::create (SessionContext& s, SourceList const& srcs, XMLNode const& node)
{
	return boost::shared_ptr<MidiRegion> (new MidiRegion (s, srcs, node));
}

// Copies all the events of the source, not just the region's range, into target and returns a
// region that uses target. Null if either source is missing or both are the same.
boost::shared_ptr<MidiRegion>
MidiRegion::clone (boost::shared_ptr<MidiSource> target) const
{
	boost::shared_ptr<MidiSource> own = midi_source ();
	if (!own || !target || own == target) {
		return boost::shared_ptr<MidiRegion> ();
	}
	MidiModel::Events events;
	uint8_t note_mode;
	{
		// Events are copied out under one mutex and written under the other, so the two are not
		// held together and no lock order is needed.
		Glib::Threads::Mutex::Lock lm (own->mutex ());
		events = own->model ().events ();
		note_mode = own->model ().note_mode ();
	}
	{
		Glib::Threads::Mutex::Lock lm (target->mutex ());
		target->mark_streaming_write_started (lm, note_mode);
		for (MidiModel::Event const& e : events) {
			target->append_event_beats (lm, e);
		}
		target->mark_streaming_write_completed (lm);
	}
	boost::shared_ptr<MidiRegion> copy =
		boost::dynamic_pointer_cast<MidiRegion> (RegionFactory::create (shared_from_this ()));
	if (copy) {
		copy->clobber_sources (target);
	}
	return copy;
}

boost::shared_ptr<MidiSource>
MidiRegion::midi_source (uint32_t n) const
{
	return boost::dynamic_pointer_cast<MidiSource> (source (n));
}

void
MidiRegion::clobber_sources (boost::shared_ptr<MidiSource> s)
{
	if (!s) {
		return;
	}
	for (auto& src : _sources) {
		src->dec_use_count ();
	}
	_sources.assign (1, s);
	s->inc_use_count ();
}

/* Samples lead; the musical values are read off the tempo map. */
void
MidiRegion::sync () const
{
	// The _music_ values are the samples the beats were worked out for; if the region has been
	// changed through the base class since, the beats are redone.
	if (_music_position != _position || _music_start != _start || _music_length != _length) {
		update_music ();
	}
}

void
MidiRegion::update_music () const
{
	TempoMap const& map = _session.tempo_map ();
	_quarter_note = map.quarter_note_at_sample (_position);
	_beat = map.beat_at_quarter_note (_quarter_note);
	// With 24000 samples to a beat, position 96000, start 24000 and length 48000 give beat 4,
	// start 1 (4 minus the 3 found at 72000) and length 2.
	_start_beats = _beat - map.beat_at_sample (_position - _start);
	_length_beats = map.beat_at_sample (_position + _length) - _beat;
	_music_position = _position;
	_music_start = _start;
	_music_length = _length;
}

void
MidiRegion::read_music (XMLNode const& node)
{
	node.get_property ("beat", _beat);
	node.get_property ("quarter-note", _quarter_note);
	node.get_property ("start-beats", _start_beats);
	node.get_property ("length-beats", _length_beats);
	// Marks the stored beats as current; otherwise sync() could replace them with values worked
	// out from the samples.
	_music_position = _position;
	_music_start = _start;
	_music_length = _length;
}

// For use after the tempo map has changed: with the samples as they were, sync() keeps the old
// beats, which are then looked up in the new map. At 48000 samples per second, going from 120 to
// 60 quarter notes a minute moves a region at quarter note 8 from 192000 to 384000, and 4 beats of
// length grow from 96000 to 192000.
void
MidiRegion::follow_tempo_map ()
{
	if (position_lock_style () != MusicTime) {
		return;
	}
	sync ();
	TempoMap const& map = _session.tempo_map ();
	samplepos_t const p = map.sample_at_quarter_note_rounded (_quarter_note);
	samplepos_t const e = map.sample_at_beat (_beat + _length_beats);
	if (p != _position) {
		// The base class's setter, since this class's own would read the beats back from the
		// rounded sample and let them drift.
		Region::set_position (p);
	}
	if (e > p && e - p != _length) {
		Region::set_length (e - p);
	}
	_music_position = _position;
	_music_length = _length;
}

/* Each setter moves only its own musical value, so that a start set
 * from a stored length in beats does not overwrite that length. */
void
MidiRegion::set_position (samplepos_t p)
{
	// Comes before the move: it brings the other musical values up to date, which setting
	// _music_position below would otherwise pass off as current.
	sync ();
	Region::set_position (p);
	TempoMap const& map = _session.tempo_map ();
	_quarter_note = map.quarter_note_at_sample (_position);
	_beat = map.beat_at_quarter_note (_quarter_note);
	_music_position = _position;
}

void
MidiRegion::set_start (samplepos_t s)
{
	sync ();
	Region::set_start (s);
	_start_beats = _beat - _session.tempo_map ().beat_at_sample (_position - _start);
	_music_start = _start;
}

void
MidiRegion::set_length (samplecnt_t l)
{
	sync ();
	Region::set_length (l);
	_length_beats = _session.tempo_map ().beat_at_sample (_position + _length) - _beat;
	_music_length = _length;
}

samplecnt_t
MidiRegion::longest_length () const
{
	boost::shared_ptr<MidiSource> const src = midi_source ();
	// A writable source can take more events, so its present extent sets no limit here.
	if (src && src->writable ()) {
		return max_samplepos / 4 - _start;
	}
	return Region::longest_length ();
}

XMLNode&
MidiRegion::get_state ()
{
	// The beats saved must match the samples that the base class saves.
	sync ();
	XMLNode& node = Region::get_state ();
	node.set_property ("type", std::string ("midi"));
	node.set_property ("beat", _beat);
	node.set_property ("quarter-note", _quarter_note);
	node.set_property ("start-beats", _start_beats);
	node.set_property ("length-beats", _length_beats);
	return node;
}

int
MidiRegion::set_state (XMLNode const& node, int version)
{
	if (Region::set_state (node, version)) {
		return -1;
	}
	update_music ();
	read_music (node);
	return 0;
}

namespace {

/* The tempo and meter over [start, end) as a file plays them, timed from
 * start. A file's tempo holds until the next change, so a ramp goes in
 * steps of a sixteenth note, each at the tempo that takes it exactly as
 * long as the ramp does: every step begins where the session has it. */
Tessera::SMF::TempoMap
file_tempo_map (TempoMap const& map, samplepos_t start, samplepos_t end)
{
	const double q0 = map.quarter_note_at_sample (start);
	const double q1 = std::max (q0, map.quarter_note_at_sample (end));
	std::vector<double> changes { q0 };
	for (MetricSection const* m : map.metrics ()) {
		TempoSection const* t = dynamic_cast<TempoSection const*> (m);
		// What holds at q0 itself is looked up below, so changes up to there are left out. Meter
		// sections get past the first test because t is null for them.
		if ((t && !t->active ()) || m->quarter () <= q0 || m->quarter () >= q1) {
			continue;
		}
		changes.push_back (m->quarter ());
	}
	std::sort (changes.begin (), changes.end ());
	// A tempo and a meter changing at the same place count as one change.
	changes.erase (std::unique (changes.begin (), changes.end ()), changes.end ());
	changes.push_back (q1);

	Tessera::SMF::TempoMap out;
	out.ppqn = Horolog::Beats::PPQN;
	const double step = 0.25;
	for (size_t i = 0; i + 1 < changes.size (); ++i) {
		const double from = changes[i], to = changes[i + 1];
		TempoSection const& tempo = map.tempo_at_quarter_note (from);
		MeterSection const& meter = map.meter_at_beat (map.beat_at_quarter_note (from));
		const bool ramp = tempo.type () == TempoSection::Ramp && tempo.c () != 0.0;
		for (double a = from; a < to || (a == from && from == to);) {
			const double b = ramp ? std::min (to, a + step) : to;
			/* a region of no length still says what holds at its start */
			const double minutes = b > a ? map.minute_at_quarter_note (b) - map.minute_at_quarter_note (a)
						     : 1.0 / tempo.quarter_notes_per_minute ();
			const double span = b > a ? b - a : 1.0;
			Tessera::SMF::Tempo t;
			t.time_pulses = (int64_t) std::llround ((a - q0) * Horolog::Beats::PPQN);
			// A sixteenth lasting 0.125 seconds gives 125000 / 0.25 = 500000 microseconds per
			// quarter note. A MIDI file has three bytes for this, hence the upper limit.
			t.microseconds_per_quarter_note = (uint32_t) std::max (
				1.0, std::min ((double) 0xffffff, std::round (minutes * 60e6 / span)));
			/* a file's meter counts whole divisions of a power-of-two note */
			t.numerator = (int) std::max (1.0, std::min (255.0, std::round (meter.divisions_per_bar ())));
			int d = 1;
			// Finds the largest power of two not above the divisor, up to 128: 6 gives 4.
			while (d < 128 && d * 2 <= (int) std::lround (meter.note_divisor ())) {
				d *= 2;
			}
			t.denominator = d;
			t.clocks_per_click = 24;
			t.notes_per_note = 8;
			// When two entries round to the same pulse, the later one replaces the earlier.
			if (!out.tempos.empty () && out.tempos.back ().time_pulses == t.time_pulses) {
				out.tempos.back () = t;
			} else {
				out.tempos.push_back (t);
			}
			if (b <= a) {
				break;
			}
			a = b;
		}
	}
	return out;
}

} // namespace

// Writes the region's stretch of the source as a MIDI file timed from the region's start. On
// failure it returns false and puts the reason into error, which may be null.
bool
MidiRegion::do_export (std::string const& path, std::string* error) const
{
	boost::shared_ptr<MidiSource> src = midi_source ();
	if (!src) {
		if (error) {
			*error = "the region \"" + name () + "\" has no MIDI source";
		}
		return false;
	}
	/* the source's beats count from where the source starts on the timeline */
	TempoMap const& map = _session.tempo_map ();
	const double origin = map.quarter_note_at_sample (_position - _start);
	// A region at quarter note 8 that starts 2 quarter notes into its source has origin 6, so from
	// is 2 and an event at 3 goes into the file at 1.
	const Horolog::Beats from = Horolog::Beats::from_double (map.quarter_note_at_sample (_position) - origin);
	const Horolog::Beats to =
		Horolog::Beats::from_double (map.quarter_note_at_sample (_position + _length) - origin);

	std::vector<Tessera::SMF::MidiEvent> out;
	auto put = [&out, from] (Horolog::Beats at, uint32_t size, uint8_t const* b) {
		out.push_back (Tessera::SMF::MidiEvent (Tessera::SMF::midi_event_type, at - from, size, b));
	};
	MidiEventRules::RegionClip<Horolog::Beats> clip (from, to, to);
	{
		Glib::Threads::Mutex::Lock lm (src->mutex ());
		for (MidiModel::Event const& e : src->model ().events ()) {
			if (e.size () > 0) {
				clip.add (e.time (), e.size (), e.buffer (), put);
			}
		}
	}
	// Has to follow the last add(), as it is given put and can still write events of its own.
	clip.finish (put);
	try {
		/* another program plays the region at the session's tempo and meter */
		/* the file lasts as long as the region, its silence after the
		 * last note included */
		Tessera::SMF::write (path, out, file_tempo_map (map, _position, _position + _length), to - from);
	} catch (Tessera::SMF::Failed const& e) {
		if (error) {
			*error = e.what ();
		}
		return false;
	}
	return true;
}

} // namespace SORREL
