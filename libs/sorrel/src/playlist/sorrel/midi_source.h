/* MidiSource, SourceFactory: MIDI material of a session. A MidiSource is
 * one Standard MIDI File in the session's MIDI folder,
 * held in memory as its model (events timed in beats from the source's
 * start); a streaming write replaces the model and writes the file when it
 * completes.
 *
 * Non-audio threads only: loading and writing do file I/O and allocate;
 * nothing here runs in the process thread (MIDI tracks play a copy
 * laid out in sample time).
 * Writes happen under the source's own lock, which the caller holds.
 *
 * A source whose file the load did not find, once the user chose to skip
 * it, stands in empty and flagged missing: it keeps the file's path and
 * length so that saving loses nothing and a later load plays the file. */
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

#include <boost/shared_ptr.hpp>

#include <glibmm/threads.h>

#include <horolog/beats.h>
#include <kiln/scoped_connections.h>

#include "sorrel/midi_model.h"
#include "sorrel/source.h"

class XMLNode;

namespace SORREL {

class SessionContext;

class MidiSource : public Source
{
public:
	enum Flag {
		Writable = 0x1,
		Removable = 0x2,
	};

	/* Opens (flags as given) or, for a writable source whose file does not
	 * exist yet, starts empty. Throws Failed naming the file when an
	 * existing file does not read. */
	MidiSource (SessionContext&, std::string const& path, uint32_t flags);
	/* From the session file, with the file found at path. */
	MidiSource (SessionContext&, XMLNode const&, std::string const& path);
	/* The stand-in for a missing file looked for at path; length_known:
	 * the session file recorded the length, rather than it being taken
	 * from the regions. */
	MidiSource (SessionContext&, XMLNode const&, std::string const& path, Horolog::Beats length, bool length_known);
	~MidiSource () override;

	class Failed : public std::runtime_error
	{
	public:
		explicit Failed (std::string const& what)
			: std::runtime_error (what)
		{
		}
	};

	std::string const& path () const { return _path; }
	/* After the session's folders moved. */
	void set_path (std::string const& p) { _path = p; }
	uint32_t flags () const { return _flags; }
	bool writable () const { return _flags & Writable; }

	/* MIDI has no length of its own in samples: any region length fits a
	 * source that holds events, one that can be written (a region drawn
	 * empty keeps its length), or one that stands in for a missing file
	 * (its regions keep their lengths); an empty read-only source is 0 long. */
	samplecnt_t length () const override;
	bool empty () const override { return !_missing && _model.events ().empty (); }
	/* How far the source reaches: its file's end (the end of its
	 * tracks, which may lie after the last event) or its last event,
	 * whichever is later (for a stand-in, the length its file had). */
	Horolog::Beats length_beats () const;

	bool missing () const { return _missing; }
	bool length_known () const { return _length_known; }

	MidiModel& model () { return _model; }
	MidiModel const& model () const { return _model; }

	Glib::Threads::Mutex& mutex () { return _lock; }

	/* A streaming write: begin empties the model (with the note mode given),
	 * append adds events, complete writes the file. Each takes the held
	 * lock of this source. */
	void mark_streaming_write_started (Glib::Threads::Mutex::Lock const&, uint8_t note_mode);
	void append_event_beats (Glib::Threads::Mutex::Lock const&, MidiModel::Event const&);
	void mark_streaming_write_completed (Glib::Threads::Mutex::Lock const&);
	/* Before completing a streaming write: the file is to end there at
	 * the least (an imported file keeps the rest after its last event). */
	void set_end (Glib::Threads::Mutex::Lock const&, Horolog::Beats end) { _file_end = end; }
	/* Writes an edited model to the file (safely: a failed write leaves
	 * the file as it was); throws Failed naming it. */
	void write_edits (Glib::Threads::Mutex::Lock const&);

	/* Renames the source (its file keeps its name). */
	void set_name (std::string const& n) { _name = n; }

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	void load ();
	std::string resolve (std::string const& file) const;
	void watch_settings ();
	Kiln::ScopedConnection _settings_connection;

	std::string _path;
	uint32_t _flags;
	MidiModel _model;
	Glib::Threads::Mutex _lock;
	bool _missing = false;
	bool _length_known = true;
	Horolog::Beats _missing_length;
	/* where the file's tracks end */
	Horolog::Beats _file_end;
};

namespace SourceFactory {

/* A new writable MIDI source for a file to be written at path; null when
 * the folder cannot take it. */
boost::shared_ptr<MidiSource> createWritable (SessionContext&, std::string const& path);
/* An existing MIDI file with the flags given; null when it does not read. */
boost::shared_ptr<MidiSource> createExternal (SessionContext&, std::string const& path, uint32_t flags);

} // namespace SourceFactory

} // namespace SORREL
