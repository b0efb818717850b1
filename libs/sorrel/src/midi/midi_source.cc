#include "sorrel/midi_source.h"

#include <algorithm>
#include <deque>
#include <map>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/xml++.h>
#include <tessera/smf.h>

#include "sorrel/file_source.h"
#include "sorrel/session.h"

namespace SORREL {

void
MidiModel::rebuild_notes ()
{
	Notes fresh;
	/* the notes sounding on each channel and number, oldest first */
	std::map<int, std::deque<NotePtr>> open;
	Tessera::event_id_t next_id = 0;
	Horolog::Beats last;
	// Without notes these stay as they are, the lowest above the highest.
	uint8_t lo = 127, hi = 0;
	for (Event const& e : _events) {
		last = std::max (last, e.time ());
		if (e.size () < 2 || e.size () > 3) {
			continue;
		}
		uint8_t const* b = e.buffer ();
		const uint8_t status = b[0] & 0xf0, chn = b[0] & 0x0f, num = b[1] & 0x7f;
		const uint8_t vel = e.size () == 3 ? (b[2] & 0x7f) : 0;
		const int key = chn * 128 + num;
		if (status == 0x90 && vel > 0) {
			NotePtr n (new NoteType (chn, e.time (), Horolog::Beats (), num, vel));
			n->set_id (next_id++);
			open[key].push_back (n);
			fresh.insert (n);
			lo = std::min (lo, num);
			hi = std::max (hi, num);
		} else if (status == 0x80 || status == 0x90) {
			std::deque<NotePtr>& q = open[key];
			if (q.empty ()) {
				continue; // an off without its on
			}
			// The oldest open note of this pitch ends first: ons at beats 0 and 2 with offs at 3
			// and 4 give lengths 3 and 2.
			q.front ()->set_length (e.time () - q.front ()->time ());
			q.front ()->set_off_velocity (vel);
			q.pop_front ();
		}
	}
	for (auto& k : open) {
		for (NotePtr const& n : k.second) {
			n->set_length (last - n->time ());
		}
	}
	{
		Glib::Threads::RWLock::WriterLock lm (_notes_lock);
		// The old notes move into fresh, which outlives this block, so they are released after the
		// lock is.
		_notes.swap (fresh);
		_lowest = lo;
		_highest = hi;
	}
	ContentsChanged (); /* EMIT SIGNAL */
}

MidiSource::MidiSource (Session& s, std::string const& path, uint32_t flags)
	: Source (s, Glib::path_get_basename (path))
	, _path (resolve (path))
	, _flags (flags)
{
	load ();
}

MidiSource::MidiSource (Session& s, XMLNode const& node, std::string const& path)
	: Source (s, std::string ())
	, _path (path)
	, _flags (0)
{
	// Has to come before load: the flags are read from the node, and load asks writable () when
	// the file is not there.
	set_state (node, 0);
	load ();
}

MidiSource::MidiSource (Session& s, XMLNode const& node, std::string const& path, Horolog::Beats length,
			bool length_known)
	: Source (s, std::string ())
	, _path (path)
	, _flags (0)
	, _missing (true)
	, _length_known (length_known)
	, _missing_length (length)
{
	// Nothing is loaded, so the model stays empty and length_beats answers with the length passed
	// in.
	set_state (node, 0);
}

MidiSource::~MidiSource () {}

std::string
MidiSource::resolve (std::string const& file) const
{
	return FileSource::find (_session, DataType::MIDI, file);
}

void
MidiSource::load ()
{
	if (!Glib::file_test (_path, Glib::FILE_TEST_EXISTS)) {
		if (writable ()) {
			return; // written later
		}
		throw Failed ("MIDI file \"" + _path + "\" is missing");
	}
	/* a FIFO or a device would block the reader or never end */
	if (!Glib::file_test (_path, Glib::FILE_TEST_IS_REGULAR)) {
		throw Failed ("MIDI file \"" + _path + "\" is not a regular file");
	}
	try {
		_model.events () = Tessera::SMF::read (_path);
	} catch (Tessera::SMF::Failed const& e) {
		// Passed on as this class's own error, so callers have one type to catch.
		throw Failed (e.what ());
	}
	_model.rebuild_notes ();
}

samplecnt_t
MidiSource::length () const
{
	return (_missing || !_model.events ().empty ()) ? max_samplepos / 4 : 0;
}

Horolog::Beats
MidiSource::length_beats () const
{
	if (_missing) {
		return _missing_length;
	}
	// Events of every kind count, so a controller after the last note extends the length. Without
	// events it is 0.
	Horolog::Beats most;
	for (auto const& ev : _model.events ()) {
		most = std::max (most, ev.time ());
	}
	return most;
}

void
MidiSource::mark_streaming_write_started (Glib::Threads::Mutex::Lock const&, uint8_t note_mode)
{
	_model.events ().clear ();
	_model.set_note_mode (note_mode);
	_model.rebuild_notes ();
}

void
MidiSource::append_event_beats (Glib::Threads::Mutex::Lock const&, MidiModel::Event const& ev)
{
	_model.events ().push_back (ev);
}

void
MidiSource::mark_streaming_write_completed (Glib::Threads::Mutex::Lock const&)
{
	try {
		Tessera::SMF::write (_path, _model.events ());
	} catch (Tessera::SMF::Failed const& e) {
		// The appended events stay in the model when the write fails, so the notes are rebuilt to
		// match them before the error leaves. _missing and _length_known keep their values.
		_model.rebuild_notes ();
		throw Failed (e.what ());
	}
	_model.rebuild_notes ();
	_missing = false; // the file is there now, with these events
	_length_known = true;
}

XMLNode&
MidiSource::get_state ()
{
	XMLNode& node = Source::get_state ();
	node.set_property ("type", std::string ("midi"));
	// The comparison below adds a dummy name to midi_path and takes the directory again, so that a
	// trailing slash there does not make equal directories differ.
	std::string file = _path;
	/* files inside the session are named relative to it */
	if (Glib::path_get_dirname (_path) ==
	    Glib::path_get_dirname (Glib::build_filename (_session.midi_path (), "x"))) {
		file = Glib::path_get_basename (_path);
	}
	node.set_property ("file", file);
	node.set_property ("flags", _flags);
	node.set_property ("natural-position", _natural_position);
	/* what a stand-in needs should the file go missing; a length taken
	 * from the regions is not written as the file's */
	if (_length_known) {
		node.set_property ("length-beats", length_beats ().to_double ());
	}
	return node;
}

int
MidiSource::set_state (XMLNode const& node, int version)
{
	Source::set_state (node, version);
	node.get_property ("flags", _flags);
	node.get_property ("natural-position", _natural_position);
	return 0;
}

boost::shared_ptr<MidiSource>
SourceFactory::createWritable (Session& s, std::string const& path)
{
	// Only the directory has to exist; load lets a writable source begin without its file.
	if (!Glib::file_test (Glib::path_get_dirname (path), Glib::FILE_TEST_IS_DIR)) {
		return boost::shared_ptr<MidiSource> ();
	}
	boost::shared_ptr<MidiSource> src (new MidiSource (s, path, MidiSource::Writable | MidiSource::Removable));
	s.add_source (src);
	return src;
}

boost::shared_ptr<MidiSource>
SourceFactory::createExternal (Session& s, std::string const& path, uint32_t flags)
{
	try {
		boost::shared_ptr<MidiSource> src (new MidiSource (s, path, flags));
		// Reached only when construction succeeded, so a source that failed to load is not added
		// to the session.
		s.add_source (src);
		return src;
	} catch (MidiSource::Failed const&) {
		return boost::shared_ptr<MidiSource> ();
	}
}

} // namespace SORREL
