/* Tessera::SMF: Standard MIDI Files read into and written from a list of
 * timed MIDI events (channel messages, system-exclusive messages and, in
 * escapes, system common and real-time ones; meta events are not kept,
 * the tempo map is read and written on its own). Times are
 * Horolog::Beats: a file's own division is converted on reading, and
 * files are written as format 0 at 1920 ticks per quarter note.
 *
 * Any non-audio thread; reading and writing allocate and do file I/O.
 * Writing goes to a temporary name that is renamed over the target, so a
 * failed write leaves what was there. Failures throw SMF::Failed with a
 * message that names the file. */
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include <horolog/beats.h>

#include "tessera/event.h"

namespace Tessera {

/* What a reader takes of a file it did not write itself; past a limit it
 * fails with a message saying which. 0: no limit. */
struct SMFLimits {
	size_t file_bytes = 0;
	/* the time of the last event, in quarter notes */
	int64_t quarter_notes = 0;
	/* tracks that hold events */
	size_t tracks = 0;
	/* tempo and meter changes */
	size_t tempo_changes = 0;
	/* the shortest quarter note a tempo may give */
	uint32_t shortest_quarter_note_us = 0;
};

class SMF
{
public:
	typedef Event<Horolog::Beats> MidiEvent;

	/* The event type of everything SMF reads. */
	static const uint32_t midi_event_type = 1;

	class Failed : public std::runtime_error
	{
	public:
		explicit Failed (std::string const& what)
			: std::runtime_error (what)
		{
		}
	};

	typedef SMFLimits Limits;

	/* Every track's events merged in time order (events at one time keep
	 * the order of their tracks, then of the file). With end, also where
	 * the file ends: the latest end of its tracks (see Track::end). */
	static std::vector<MidiEvent> read (std::string const& path, Limits const& = Limits (),
					    Horolog::Beats* end = nullptr);

	/* One file track: its events in time order and the first name and
	 * instrument name it gives (empty when it gives none; bytes as in
	 * the file, not checked for any encoding). */
	struct Track {
		std::string name;
		std::string instrument;
		std::vector<MidiEvent> events;
		/* where the track ends: its end-of-track event, which may lie
		 * well after its last event (a bar of rest kept), never before it */
		Horolog::Beats end;
	};

	/* Every track of the file by itself, in file order; fails as read
	 * does. */
	static std::vector<Track> read_tracks (std::string const& path, Limits const& = Limits ());

	/* A change of tempo or meter: both as they stand from its time on
	 * (until a file gives them, 120 quarter notes a minute in 4/4). */
	struct Tempo {
		int64_t time_pulses; // in the file's own pulses per quarter note
		uint32_t microseconds_per_quarter_note;
		int numerator;
		int denominator;
		int clocks_per_click;
		int notes_per_note; // 32nd notes per quarter note
	};
	struct TempoMap {
		uint16_t ppqn = 0;
		std::vector<Tempo> tempos; // in time order, one per time
	};

	/* The tempo and time-signature events of every track; a file without
	 * any gives none. Fails as read does, and on a tempo or time signature
	 * that holds no usable value. */
	static TempoMap read_tempo_map (std::string const& path, Limits const& = Limits ());

	/* Writes the events in time order (stable), the end of the track at
	 * end or at the last event, whichever is later; refuses negative
	 * times and messages that are not complete channel or
	 * system-exclusive messages. */
	static void write (std::string const& path, std::vector<MidiEvent> const& events,
			   Horolog::Beats end = Horolog::Beats ());
	/* The same, with the tempo and time-signature events of tempos (in
	 * its own pulses per quarter note) before the events at their times.
	 * Refuses a tempo of no length and a meter whose denominator is not
	 * a power of two. */
	static void write (std::string const& path, std::vector<MidiEvent> const& events, TempoMap const& tempos,
			   Horolog::Beats end = Horolog::Beats ());
};

} // namespace Tessera
