/*
 * Loads a MIDI file into an event model, writes the model back, and keeps the settings saved with
 * the source rather than in the file. Construction ties the model to the source, restores any
 * saved state, reads the events and starts watching for setting changes last. Recording is a
 * sequence of start, appended events and completion, while edits go through one call that writes
 * only when there is reason to. A source can also stand for an absent file with a stored length
 * until a successful write makes it an ordinary one. The factory functions build sources and
 * register them with the session.
 */
#include "sorrel/midi_source.h"

#include <algorithm>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/xml++.h>
#include <tessera/smf.h>

#include "sorrel/event_type_map.h"
#include "sorrel/file_source.h"
#include "sorrel/session_context.h"

namespace SORREL {

MidiSource::MidiSource (SessionContext& s, std::string const& path, uint32_t flags)
	: Source (s, Glib::path_get_basename (path))
	, _path (resolve (path))
	, _flags (flags)
{
	_model.set_source (this);
	load ();
	watch_settings ();
}

MidiSource::MidiSource (SessionContext& s, XMLNode const& node, std::string const& path)
	: Source (s, std::string ())
	, _path (path)
	, _flags (0)
{
	_model.set_source (this);
	// The flags must be restored before load(), which asks writable() whether an absent file is
	// acceptable.
	set_state (node, 0);
	load ();
	watch_settings ();
}

// Stands in for a file that is not there: load() is not called, so its absence raises no Failed,
// and length_beats() answers with the given length. length_known decides whether get_state() may
// save that length again.
MidiSource::MidiSource (SessionContext& s, XMLNode const& node, std::string const& path, Horolog::Beats length,
			bool length_known)
	: Source (s, std::string ())
	, _path (path)
	, _flags (0)
	, _missing (true)
	, _length_known (length_known)
	, _missing_length (length)
{
	_model.set_source (this);
	set_state (node, 0);
	watch_settings ();
}

MidiSource::~MidiSource () {}

void
MidiSource::watch_settings ()
{
	/* they are saved with the source; those read with it changed nothing */
	_model.ControlSettingsChanged.connect_same_thread (_settings_connection,
							   [this] (Tessera::Parameter) { _session.set_dirty (); });
}

// Runs in the first constructor's initialiser list while _path is still being made, so it must not
// read _path.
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
		_model.events () = Tessera::SMF::read (_path, Tessera::SMF::Limits (), &_file_end);
	} catch (Tessera::SMF::Failed const& e) {
		// The reader's exception becomes this class's own type, the one createExternal() catches.
		throw Failed (e.what ());
	}
	_model.rebuild_notes ();
}

samplecnt_t
MidiSource::length () const
{
	// A nominal size, not a duration: a quarter of the largest position, which leaves room to add
	// a position without overflow. Only a present, read-only file without events gives 0. The
	// musical length comes from length_beats().
	return (_missing || writable () || !_model.events ().empty ()) ? max_samplepos / 4 : 0;
}

Horolog::Beats
MidiSource::length_beats () const
{
	if (_missing) {
		return _missing_length;
	}
	// The end read from the file is a lower bound. With an end at beat 8, a last event at 6 still
	// gives 8, while one at 9.5 gives 9.5.
	Horolog::Beats most = _file_end;
	for (auto const& ev : _model.events ()) {
		most = std::max (most, ev.time ());
	}
	return most;
}

void
MidiSource::mark_streaming_write_started (Glib::Threads::Mutex::Lock const&, uint8_t note_mode)
{
	_model.events ().clear ();
	// The end of the former file goes too, or a shorter take would still report the old length.
	_file_end = Horolog::Beats ();
	_model.set_note_mode (note_mode);
	_model.rebuild_notes ();
}

void
MidiSource::append_event_beats (Glib::Threads::Mutex::Lock const&, MidiModel::Event const& ev)
{
	// Notes are not rebuilt for each event, so they lag behind the list until the write is
	// completed.
	_model.events ().push_back (ev);
}

void
MidiSource::mark_streaming_write_completed (Glib::Threads::Mutex::Lock const&)
{
	try {
		Tessera::SMF::write (_path, _model.events (), _file_end);
	} catch (Tessera::SMF::Failed const& e) {
		// Even when the write fails the recorded events stay in memory, so their notes are rebuilt
		// before the throw. _missing keeps its value, as no file was made.
		_model.rebuild_notes ();
		throw Failed (e.what ());
	}
	_model.rebuild_notes ();
	_missing = false; // the file is there now, with these events
	_length_known = true;
}

void
MidiSource::write_edits (Glib::Threads::Mutex::Lock const&)
{
	/* a new source that never got a note (a region drawn and left empty)
	 * still needs its file, else the next load finds it missing */
	const bool unwritten = writable () && !_missing && !Glib::file_test (_path, Glib::FILE_TEST_EXISTS);
	// A missing source does not count as unwritten, so its absent file is not replaced by an empty
	// one unless the model was edited.
	if (!_model.edited () && !unwritten) {
		return;
	}
	try {
		Tessera::SMF::write (_path, _model.events (), _file_end);
	} catch (Tessera::SMF::Failed const& e) {
		// The edited mark is still set here, so a later call tries the write again.
		throw Failed (e.what ());
	}
	_model.set_edited (false);
	_missing = false;
	_length_known = true;
}

XMLNode&
MidiSource::get_state ()
{
	XMLNode& node = Source::get_state ();
	node.set_property ("type", std::string ("midi"));
	// Both sides of the comparison pass through path_get_dirname, so a trailing slash on the
	// session's folder does no harm: "/s/midi/" with "x" gives "/s/midi", the folder of
	// "/s/midi/a.mid", which is then saved as "a.mid".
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
	for (auto const& c : _model.changed_control_settings ()) {
		XMLNode* n = node.add_child ("Control");
		n->set_property ("parameter", EventTypeMap::instance ().to_symbol (c.first));
		n->set_property ("state", auto_state_to_string (c.second.state));
		n->set_property ("interpolation-style", (int) c.second.style);
	}
	return node;
}

int
MidiSource::set_state (XMLNode const& node, int version)
{
	Source::set_state (node, version);
	node.get_property ("flags", _flags);
	node.get_property ("natural-position", _natural_position);
	for (XMLNode const* n : node.children ("Control")) {
		std::string symbol, state;
		int style = Tessera::ControlList::Discrete;
		if (!n->get_property ("parameter", symbol)) {
			continue;
		}
		MidiModel::ControlSettings cs;
		if (n->get_property ("state", state)) {
			cs.state = string_to_auto_state (state);
		}
		// The cast checks nothing, so a number outside the known styles is dropped here and cs
		// keeps its default.
		if (n->get_property ("interpolation-style", style) && style >= Tessera::ControlList::Discrete &&
		    style <= Tessera::ControlList::Exponential) {
			cs.style = (Tessera::ControlList::InterpolationStyle) style;
		}
		_model.set_control_settings (EventTypeMap::instance ().from_symbol (symbol), cs);
	}
	return 0;
}

// Gives an empty pointer when the parent folder does not exist. The file itself may be absent,
// since the Writable flag lets load() return early. If it exists it is read, and a Failed from
// that reaches the caller.
boost::shared_ptr<MidiSource>
SourceFactory::createWritable (SessionContext& s, std::string const& path)
{
	if (!Glib::file_test (Glib::path_get_dirname (path), Glib::FILE_TEST_IS_DIR)) {
		return boost::shared_ptr<MidiSource> ();
	}
	boost::shared_ptr<MidiSource> src (new MidiSource (s, path, MidiSource::Writable | MidiSource::Removable));
	s.add_source (src);
	return src;
}

boost::shared_ptr<MidiSource>
SourceFactory::createExternal (SessionContext& s, std::string const& path, uint32_t flags)
{
	// A file that cannot be loaded gives an empty pointer instead of an exception, and nothing is
	// added to the session then.
	try {
		boost::shared_ptr<MidiSource> src (new MidiSource (s, path, flags));
		s.add_source (src);
		return src;
	} catch (MidiSource::Failed const&) {
		return boost::shared_ptr<MidiSource> ();
	}
}

} // namespace SORREL
