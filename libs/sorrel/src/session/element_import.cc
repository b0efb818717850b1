/*
 * Takes elements of another session's XML tree (regions, playlists, tracks, locations, the tempo
 * map) into this session. Each handler scans the tree in its constructor, checks what it finds and
 * lists one importer for each element that could come over. An importer then goes through two
 * steps: prepare_move() settles names or consent and queues it, and move() does the work. Regions,
 * playlists and tracks share one set of source copies and one PlaylistCopier, held by the region
 * handler. When an element fails, the source copies made for it are dropped again, so those of
 * earlier elements stay.
 */
#include "sorrel/element_importer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/compose.h>
#include <kiln/error.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/import_status.h"
#include "sorrel/location.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/playlist.h"
#include "sorrel/presentation_info.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_routes.h"
#include "sorrel/tempo.h"

namespace SORREL {

// Questions to the user go out through these two signals. With nobody connected there is no
// answer, which rename() and prompt() take as a refusal.
Kiln::Signal2<std::pair<bool, std::string>, std::string, std::string> ElementImporter::Rename;
Kiln::Signal1<bool, std::string> ElementImporter::Prompt;
// Shared by all handlers. _dirty means something was left out while scanning, _errors that a
// queued element failed in move(). Here they are only ever set to true, so one handler's result
// stays visible after the next has run.
bool ElementImportHandler::_dirty = false;
bool ElementImportHandler::_errors = false;

namespace {

// Gives 0 for a rate that is absent, unreadable, not positive or above 1536000. Callers take 0 as
// unknown: convert() then leaves positions alone, while PlaylistCopier::regions() and the tempo
// map handler refuse.
samplecnt_t
rate_of (XMLTree const& t)
{
	samplecnt_t r = 0;
	if (!t.root () || !t.root ()->get_property ("sample-rate", r) || r <= 0 || r > 4 * 384000) {
		return 0;
	}
	return r;
}

/* the children of a top-level node of the file, or none */
XMLNodeList
kids (XMLTree const& t, char const* node, char const* child)
{
	// The list points at nodes inside the tree, and the importers keep references to them, so the
	// tree has to outlive the handlers and their elements.
	XMLNode* n = t.root () ? t.root ()->child (node) : nullptr;
	return n ? n->children (child) : XMLNodeList ();
}

// For an element left out during a scan: the scan goes on, and the flag records that the list is
// not complete.
void
damaged (std::string const& what)
{
	ElementImportHandler::_dirty = true;
	Kiln::error << what << endmsg;
}

/* a MIDI copy made for an element that was not imported, with its file */
void
drop_midi (Session& s, boost::shared_ptr<Source> const& src)
{
	// Anything that is not a MIDI source, a null pointer included, is passed over. The source
	// leaves the session before its file is deleted.
	if (boost::shared_ptr<MidiSource> m = boost::dynamic_pointer_cast<MidiSource> (src)) {
		s.media ().remove_source (m);
		::unlink (m->path ().c_str ());
	}
}

} // namespace

/* sources */

ImportedSources::ImportedSources (XMLTree const& source, Session& s)
	: _source (source)
	, _session (s)
{
	// Only an index is built here; no media file is touched until get() is called. Sources of
	// another type or without an id are not entered, so has() is false for them and check()
	// refuses the regions that use them.
	for (XMLNode* n : kids (source, "Sources", "Source")) {
		std::string type;
		Kiln::ID id (uint64_t (0));
		if (n->get_property ("type", type) && (type == "audio" || type == "midi") &&
		    n->get_property ("id", id)) {
			// The second value is true for MIDI. If an id comes twice, the later node wins.
			_nodes[id] = std::make_pair (n, type == "midi");
		}
	}
}

// Tells that the tree describes the source, not that its media file exists; get() can still fail
// for it.
bool
ImportedSources::has (Kiln::ID const& id) const
{
	return _nodes.count (id) > 0;
}

// Looks in interchange/<name>/<leaf>/ for the file, trying the session's saved name first, then
// the name of its folder, then every other entry of interchange. For a session saved as "Song" in
// a folder since renamed "Song-old", interchange/Song is tried before interchange/Song-old. If no
// try succeeds, the first candidate path is returned, so the caller's import has a path to fail
// on.
std::string
ImportedSources::own_file (char const* leaf, std::string const& file) const
{
	std::string const folder = Glib::path_get_dirname (_source.filename ());
	std::string const interchange = Glib::build_filename (folder, "interchange");
	/* a name from the file is taken as one folder's name, never as a path */
	auto plain = [] (std::string const& n) {
		return !n.empty () && n != "." && n != ".." && n.find ('/') == std::string::npos;
	};
	std::vector<std::string> names;
	std::string own;
	if (_source.root () && _source.root ()->get_property ("name", own) && plain (own)) {
		names.push_back (own);
	}
	// Added without a condition, so names is never empty and names.front() at the end is valid.
	names.push_back (Glib::path_get_basename (folder));
	std::vector<std::string> others;
	try {
		Glib::Dir d (interchange);
		for (std::string const& n : d) {
			others.push_back (n);
		}
	} catch (Glib::Error const&) {
		/* no interchange folder: the file is not there */
	}
	// A directory is read in no fixed order. Sorting makes the choice the same each time when
	// several folders hold a file of this name.
	std::sort (others.begin (), others.end ());
	names.insert (names.end (), others.begin (), others.end ());
	for (std::string const& n : names) {
		std::string const p = Glib::build_filename (interchange, n, leaf, file);
		// The folder's own name has not been through plain() yet: for a tree loaded from a bare
		// "x.session" the folder is ".", which must not be used as a name.
		if (plain (n) && Glib::file_test (p, Glib::FILE_TEST_IS_REGULAR)) {
			return p;
		}
	}
	return Glib::build_filename (interchange, names.front (), leaf, file);
}

// Copies a source at its first use and hands out the same copy afterwards, so regions that shared
// a source still share one. On failure it returns null with the reason in why. A failure is not
// remembered, so the next region using that id tries again.
boost::shared_ptr<Source>
ImportedSources::get (Kiln::ID const& id, std::string& why)
{
	auto c = _copies.find (id);
	if (c != _copies.end ()) {
		return c->second;
	}
	auto n = _nodes.find (id);
	if (n == _nodes.end ()) {
		why = "a region uses a source that the session file does not have";
		return boost::shared_ptr<Source> ();
	}
	XMLNode const& node = *n->second.first;
	bool const midi = n->second.second;
	std::string file;
	// The "name" property stands in when "file" is absent or empty. Either is cut to its last part
	// below, so "/other/place/kick.wav" is searched for as "kick.wav".
	if (!node.get_property ("file", file) || file.empty ()) {
		node.get_property ("name", file);
	}
	/* only the other session's own files: a name is never taken as a
	 * path elsewhere */
	std::string const path = own_file (midi ? "midifiles" : "audiofiles", Glib::path_get_basename (file));
	boost::shared_ptr<Source> copy;
	if (midi) {
		/* a file of this session's own is one track: one source */
		ImportStatus st;
		st.paths.push_back (path);
		_session.media ().import_files (st);
		// The import can report errors and still have made some sources, or make several from one
		// file. Each of them is taken out again with its file before giving up.
		if (!st.errors.empty () || st.sources.size () != 1) {
			why = st.errors.empty () ? string_compose ("\"%1\" is not the one track a source holds", path)
						 : st.errors.front ();
			for (auto const& made : st.sources) {
				drop_midi (_session, made);
			}
			return boost::shared_ptr<Source> ();
		}
		copy = st.sources.front ();
	} else {
		std::vector<boost::shared_ptr<AudioFileSource>> made;
		try {
			made = _session.media ().import_audio_file (path);
		} catch (Session::Failed const& e) {
			why = e.what ();
			return boost::shared_ptr<Source> ();
		}
		// One source node stands for one channel. If the file comes back as two sources, for
		// instance, both are dropped and the region using it is refused.
		if (made.size () != 1) {
			_session.media ().drop_imported_sources (made);
			why = string_compose ("\"%1\" is not the one channel a source holds", path);
			return boost::shared_ptr<Source> ();
		}
		copy = made.front ();
	}
	// Reached only when the copy succeeded, so both containers hold finished copies only. The
	// second one lets drop_since_mark() take them back.
	_copies[id] = copy;
	_made_since_mark.push_back (id);
	return copy;
}

// Undoes the copies listed in _made_since_mark. The importers call mark() before building an
// element and this when it fails.
void
ImportedSources::drop_since_mark ()
{
	std::vector<boost::shared_ptr<AudioFileSource>> gone;
	for (Kiln::ID const& id : _made_since_mark) {
		// Audio copies are collected and dropped together in one call at the end; MIDI copies go
		// one at a time, each with its file.
		if (auto f = boost::dynamic_pointer_cast<AudioFileSource> (_copies[id])) {
			gone.push_back (f);
		} else {
			drop_midi (_session, _copies[id]);
		}
		// The entry must go too, or a later get() would hand out a source that the session has
		// already dropped.
		_copies.erase (id);
	}
	_made_since_mark.clear ();
	_session.media ().drop_imported_sources (gone);
}

/* regions of a playlist */

PlaylistCopier::PlaylistCopier (XMLTree const& source, Session& s, ImportedSources& srcs)
	: _source (source)
	, _session (s)
	, _sources (srcs)
	, _rate (rate_of (source))
{
}

// Looks at the nodes without making anything, so the handlers can use it while scanning. A
// playlist with no regions passes.
bool
PlaylistCopier::check (XMLNode const& playlist, std::string& why) const
{
	for (XMLNode* r : playlist.children ("Region")) {
		samplepos_t position = -1, start = -1;
		samplecnt_t length = 0;
		// The last test is written as a subtraction because position + length could overflow. It
		// comes after length is known to be positive: with a length of 100, the highest position
		// accepted is max_samplepos - 100.
		if (!r->get_property ("position", position) || !r->get_property ("start", start) ||
		    !r->get_property ("length", length) || position < 0 || start < 0 || length <= 0 ||
		    position > max_samplepos - length) {
			why = "a region has no position, start or length that could be";
			return false;
		}
		bool any = false;
		// Sources are numbered from source-0 and the first gap ends the list: with source-0 and
		// source-2 but no source-1, just source-0 is looked at. regions() walks them the same way,
		// so both see the same sources.
		for (uint32_t n = 0;; ++n) {
			Kiln::ID sid (uint64_t (0));
			if (!r->get_property (("source-" + std::to_string (n)).c_str (), sid)) {
				break;
			}
			if (!_sources.has (sid)) {
				why = "a region uses a source that the session file does not have";
				return false;
			}
			any = true;
		}
		if (!any) {
			why = "a region has no sources";
			return false;
		}
	}
	return true;
}

// Builds new regions from a playlist's nodes, all or none: the first one that fails empties the
// list and sets why. An empty list is also the right result for a playlist without regions, so
// callers have to compare with the node. Source copies made before a failure are left for the
// caller to drop.
std::list<boost::shared_ptr<Region>>
PlaylistCopier::regions (XMLNode const& playlist, std::string& why)
{
	std::list<boost::shared_ptr<Region>> made;
	if (!check (playlist, why) || _rate <= 0) {
		// check() gives a reason whenever it fails, so an empty one here means that the rate was
		// the problem.
		if (why.empty ()) {
			why = "the session file gives no sample rate";
		}
		return made;
	}
	// From a 48000 session into a 96000 one the ratio is 2, and a region at 1000 lands at 2000.
	double const ratio = (double) _session.sample_rate () / (double) _rate;
	auto at_rate = [ratio] (samplepos_t v) { return (samplepos_t) llround ((double) v * ratio); };
	for (XMLNode* r : playlist.children ("Region")) {
		// All changes go into a copy of the node, so the other session's tree stays as read and
		// can be used again, by a track and by a playlist importer for instance.
		XMLNode copy (*r);
		std::string type;
		bool const midi = copy.get_property ("type", type) && type == "midi";
		/* a region of its own, on the copies of its sources */
		copy.remove_property ("id");
		AudioRegion::forget_list_ids (copy);
		for (uint32_t n = 0;; ++n) {
			std::string const key = "source-" + std::to_string (n);
			Kiln::ID sid (uint64_t (0));
			if (!copy.get_property (key.c_str (), sid)) {
				break;
			}
			boost::shared_ptr<Source> src = _sources.get (sid, why);
			// The region's type and its source's type come from different nodes and may disagree.
			// If get() failed, src is null already and why keeps its reason.
			if (src && midi != (bool) boost::dynamic_pointer_cast<MidiSource> (src)) {
				why = midi ? "a MIDI region uses an audio source"
					   : "an audio region uses a MIDI source";
				src.reset ();
			}
			if (!src) {
				made.clear ();
				return made;
			}
			// From here on the node names this session's copy, which is the id that create() below
			// will meet.
			copy.set_property (key.c_str (), src->id ());
		}
		// The results of these reads are not tested, as check() has already refused regions that
		// lack any of the three.
		samplepos_t position = 0, start = 0, sync = 0;
		samplecnt_t length = 0;
		copy.get_property ("position", position);
		copy.get_property ("start", start);
		copy.get_property ("length", length);
		copy.set_property ("position", at_rate (position));
		copy.set_property ("start", at_rate (start));
		// Rounding may bring a very short region to nothing: 1 sample going from 192000 to 48000
		// is 0.25, which rounds to 0. It is kept at 1, since a region needs a positive length.
		copy.set_property ("length", std::max<samplecnt_t> (1, at_rate (length)));
		if (copy.get_property ("sync-position", sync)) {
			copy.set_property ("sync-position", at_rate (sync));
		}
		boost::shared_ptr<Region> region;
		try {
			if (midi) {
				region = MidiRegion::create (_session, copy);
			} else {
				region = AudioRegion::create (_session, copy);
			}
		} catch (std::exception const& e) {
			why = e.what ();
			made.clear ();
			return made;
		}
		boost::shared_ptr<AudioRegion> ar = boost::dynamic_pointer_cast<AudioRegion> (region);
		// Compares the region's end inside its source with the length of the first source's copy:
		// a start of 100 and a length of 50 need 150 samples there. MIDI regions are not tested,
		// as ar is null for them.
		if (ar && ar->start () + ar->length () > ar->audio_source (0)->length ()) {
			why = string_compose ("region \"%1\" is longer than its source", region->name ());
			made.clear ();
			return made;
		}
		made.push_back (region);
	}
	return made;
}

/* the element base */

ElementImporter::ElementImporter (XMLTree const& src, Session& s)
	: source (src)
	, session (s)
	, source_rate (rate_of (src))
{
}

// Must succeed before move() does anything. An element already queued returns at once, so the user
// is not asked the same question twice.
bool
ElementImporter::prepare_move ()
{
	if (queued) {
		return true;
	}
	queued = _prepare_move ();
	return queued;
}

// Takes the element out of the queue; _cancel_move() is called only if a prepare_move() had
// succeeded.
void
ElementImporter::cancel_move ()
{
	if (queued) {
		_cancel_move ();
	}
	queued = false;
}

// Has no return value, so a failure shows in _errors. The element leaves the queue whether it
// worked or not, and another try needs a new prepare_move().
void
ElementImporter::move ()
{
	if (!queued) {
		return;
	}
	if (!_move ()) {
		ElementImportHandler::_errors = true;
	}
	queued = false;
}

// Brings a position or length from the other session's rate to this one's: 44100 samples at 44100
// become 48000 at 48000. An unknown source rate leaves the value as it is.
samplepos_t
ElementImporter::convert (samplepos_t v) const
{
	if (source_rate <= 0 || source_rate == session.sample_rate ()) {
		return v;
	}
	return (samplepos_t) llround ((double) v * (double) session.sample_rate () / (double) source_rate);
}

std::pair<bool, std::string>
ElementImporter::rename (std::string const& text, std::string const& proposal)
{
	boost::optional<std::pair<bool, std::string>> r = Rename (text, proposal);
	return r ? *r : std::make_pair (false, std::string ());
}

bool
ElementImporter::prompt (std::string const& text)
{
	boost::optional<bool> r = Prompt (text);
	return r && *r;
}

// Makes sure that name is free, asking only if it is taken. The proposal is the first free
// numbered form: with "Bass" and "Bass 2" taken it is "Bass 3". An answer that is taken as well
// brings the question back; a refusal or an empty answer returns false, so the element is not
// queued.
bool
ElementImporter::ask_name (std::string const& text, std::function<bool (std::string const&)> const& taken)
{
	std::string proposal = name;
	for (int n = 2; taken (proposal); ++n) {
		proposal = string_compose ("%1 %2", name, n);
	}
	while (taken (name)) {
		std::pair<bool, std::string> answer = rename (text, proposal);
		if (!answer.first || answer.second.empty ()) {
			return false;
		}
		name = answer.second;
	}
	return true;
}

ElementImportHandler::ElementImportHandler (XMLTree const& src, Session& s)
	: source (src)
	, session (s)
{
}

namespace {

/* a whole-file region of the other session */
class AudioRegionImporter : public ElementImporter
{
public:
	AudioRegionImporter (XMLTree const& src, Session& s, AudioRegionImportHandler& h, XMLNode const& node)
		: ElementImporter (src, s)
		, _handler (h)
		, _node (node)
	{
		node.get_property ("name", name);
		node.get_property ("length", _length);
	}
	std::string get_info () const override { return string_compose ("Length: %1 samples", convert (_length)); }

protected:
	bool _prepare_move () override { return true; }
	bool _move () override
	{
		// regions() expects a playlist-like node, so the single region is wrapped in one.
		XMLNode list ("Regions");
		list.add_child_copy (_node);
		_handler.sources ().mark ();
		std::string why;
		std::list<boost::shared_ptr<Region>> made = _handler.copier ().regions (list, why);
		// The list held exactly one region, so an empty result can only be a failure here.
		if (made.empty ()) {
			_handler.sources ().drop_since_mark ();
			Kiln::error << string_compose ("Region \"%1\" was not imported: %2", name, why) << endmsg;
			return false;
		}
		session.media ().add_whole_file_region (made.front ());
		return true;
	}

private:
	AudioRegionImportHandler& _handler;
	XMLNode const& _node;
	samplecnt_t _length = 0;
};

/* a playlist and its regions */
class AudioPlaylistImporter : public ElementImporter
{
public:
	AudioPlaylistImporter (XMLTree const& src, Session& s, AudioRegionImportHandler& h, XMLNode const& node)
		: ElementImporter (src, s)
		, _handler (h)
		, _node (node)
	{
		node.get_property ("name", name);
	}
	std::string get_info () const override
	{
		// Counts the regions in the other session's node; no region has been built at this point.
		return string_compose ("Regions: %1", _node.children ("Region").size ());
	}

protected:
	bool _prepare_move () override
	{
		return ask_name ("A playlist with this name already exists, please rename it.",
				 [this] (std::string const& n) { return (bool) session.playlists ().by_name (n); });
	}
	bool _move () override
	{
		_handler.sources ().mark ();
		std::string why;
		std::list<boost::shared_ptr<Region>> made = _handler.copier ().regions (_node, why);
		// A playlist that was empty in the other session is still imported. Only an empty result
		// from a node with regions is a failure.
		if (made.empty () && !_node.children ("Region").empty ()) {
			_handler.sources ().drop_since_mark ();
			Kiln::error << string_compose ("Playlist \"%1\" was not imported: %2", name, why) << endmsg;
			return false;
		}
		// Made after the regions have succeeded, so a failed import leaves no empty playlist
		// behind.
		boost::shared_ptr<Playlist> pl (new Playlist (session, name));
		for (auto const& r : made) {
			// The regions' positions are at this session's rate already; converting them again
			// would move them.
			pl->add_region (r, r->position ());
		}
		session.playlists ().add (pl);
		return true;
	}

private:
	AudioRegionImportHandler& _handler;
	XMLNode const& _node;
};

/* an audio track with what its playlist holds */
class AudioTrackImporter : public ElementImporter
{
public:
	// playlist may be null, for a route that names none. The track is then made without regions.
	AudioTrackImporter (XMLTree const& src, Session& s, AudioPlaylistImportHandler& h, XMLNode const& route,
			    XMLNode const* playlist, uint32_t channels)
		: ElementImporter (src, s)
		, _handler (h)
		, _playlist (playlist)
		, _channels (channels)
	{
		route.get_property ("name", name);
	}
	std::string get_info () const override
	{
		return string_compose ("Channels: %1\nRegions: %2", _channels,
				       _playlist ? _playlist->children ("Region").size () : 0);
	}

protected:
	bool _prepare_move () override
	{
		return ask_name ("A track with this name already exists, please rename it.",
				 [this] (std::string const& n) { return (bool) session.routes ().route_by_name (n); });
	}
	bool _move () override
	{
		// Reached through the playlist handler, so tracks use the same source copies as playlists
		// and regions: a file used by both is copied once.
		AudioRegionImportHandler& regions = _handler.region_handler ();
		regions.sources ().mark ();
		std::string why;
		std::list<boost::shared_ptr<Region>> made;
		if (_playlist) {
			made = regions.copier ().regions (*_playlist, why);
			if (made.empty () && !_playlist->children ("Region").empty ()) {
				regions.sources ().drop_since_mark ();
				Kiln::error << string_compose ("Track \"%1\" was not imported: %2", name, why)
					    << endmsg;
				return false;
			}
		}
		// The regions were built first, so a damaged playlist is found before there is a track to
		// take away again.
		std::list<boost::shared_ptr<AudioTrack>> t =
			session.routes ().new_audio_track ((int) _channels, 2, nullptr, 1, name);
		if (t.empty ()) {
			regions.sources ().drop_since_mark ();
			Kiln::error << string_compose ("Track \"%1\" could not be made", name) << endmsg;
			return false;
		}
		// The new track comes with a playlist of its own, which is filled instead of adding
		// another one to the session.
		boost::shared_ptr<Playlist> pl = t.front ()->playlist ();
		for (auto const& r : made) {
			pl->add_region (r, r->position ());
		}
		return true;
	}

private:
	AudioPlaylistImportHandler& _handler;
	XMLNode const* _playlist;
	uint32_t _channels;
};

/* a marker or range */
class LocationImporter : public ElementImporter
{
public:
	// start, end and mark come from the Location the handler built as a probe. They are at the
	// other session's rate and are converted when shown or moved.
	LocationImporter (XMLTree const& src, Session& s, XMLNode const& node, samplepos_t start, samplepos_t end,
			  bool mark)
		: ElementImporter (src, s)
		, _node (node)
		, _start (start)
		, _end (end)
		, _mark (mark)
	{
		node.get_property ("name", name);
	}
	std::string get_info () const override
	{
		if (_mark) {
			return string_compose ("Marker at %1", convert (_start));
		}
		return string_compose ("Range from %1 to %2", convert (_start), convert (_end));
	}

protected:
	bool _prepare_move () override { return true; }
	bool _move () override
	{
		XMLNode copy (_node);
		// Location::set_state() takes over an id that it finds in the node. Without one, the new
		// location keeps an id of its own.
		copy.remove_property ("id");
		copy.set_property ("start", convert (_start));
		copy.set_property ("end", convert (_end));
		Location* loc;
		try {
			loc = new Location (session, copy);
		} catch (std::exception const& e) {
			Kiln::error << string_compose ("Location \"%1\" was not imported: %2", name, e.what ())
				    << endmsg;
			return false;
		}
		// From here the session's Locations owns the object and deletes it.
		session.locations ()->add (loc);
		return true;
	}

private:
	XMLNode const& _node;
	samplepos_t _start, _end;
	bool _mark;
};

// Replaces the whole tempo map instead of adding something, so it asks for consent where other
// importers ask for a name.
class TempoMapImporter : public ElementImporter
{
public:
	TempoMapImporter (XMLTree const& src, Session& s, XMLNode const& node, uint32_t tempos)
		: ElementImporter (src, s)
		, _node (node)
		, _tempos (tempos)
	{
		name = "Tempo map";
	}
	std::string get_info () const override { return string_compose ("Tempo changes: %1", _tempos); }

protected:
	bool _prepare_move () override
	{
		return prompt ("This will replace the current tempo map!\nAre you sure you want to do this?");
	}
	bool _move () override
	{
		// The state is read into a separate map, and the session's map is assigned only after that
		// worked. A damaged node leaves the current tempo map as it was.
		TempoMap map (session.sample_rate ());
		if (map.set_state (_node, 0)) {
			Kiln::error << "The tempo map was not imported: it is damaged" << endmsg;
			return false;
		}
		session.tempo_map () = map;
		return true;
	}

private:
	XMLNode const& _node;
	uint32_t _tempos;
};

} // namespace

/* handlers */

AudioRegionImportHandler::AudioRegionImportHandler (XMLTree const& src, Session& s)
	: ElementImportHandler (src, s)
	, _sources (src, s)
	, _copier (src, s, _sources)
{
	for (XMLNode* r : kids (src, "Regions", "Region")) {
		std::string type;
		r->get_property ("type", type);
		XMLNode one ("Regions");
		one.add_child_copy (*r);
		std::string why;
		// Regions of another type are passed over without a word: they do not count as damage and
		// do not set _dirty.
		if (type != "audio") {
			continue;
		}
		if (!_copier.check (one, why)) {
			damaged ("A region of the session file was left out: " + why);
			continue;
		}
		_elements.push_back (ElementPtr (new AudioRegionImporter (src, s, *this, *r)));
	}
}

std::string
AudioRegionImportHandler::get_info () const
{
	return "Regions";
}

AudioPlaylistImportHandler::AudioPlaylistImportHandler (XMLTree const& src, Session& s,
							AudioRegionImportHandler& regions, char const* nodename)
	: ElementImportHandler (src, s)
	, _regions (regions)
{
	for (XMLNode* p : kids (src, nodename, "Playlist")) {
		std::string type, why;
		p->get_property ("type", type);
		if (type != "audio") {
			continue;
		}
		// One region that fails the check leaves out the whole playlist, since regions() would
		// refuse all of it anyway.
		if (!regions.copier ().check (*p, why)) {
			damaged ("A playlist of the session file was left out: " + why);
			continue;
		}
		_elements.push_back (ElementPtr (new AudioPlaylistImporter (src, s, regions, *p)));
	}
}

std::string
AudioPlaylistImportHandler::get_info () const
{
	return "Playlists";
}

// Searches both lists whichever one this handler shows, so a track finds its playlist in either.
// Returns the first match, as a pointer into the tree, or null.
XMLNode const*
AudioPlaylistImportHandler::playlist_node (Kiln::ID const& id) const
{
	for (char const* where : { "Playlists", "UnusedPlaylists" }) {
		for (XMLNode* p : kids (source, where, "Playlist")) {
			Kiln::ID pid (uint64_t (0));
			if (p->get_property ("id", pid) && pid == id) {
				return p;
			}
		}
	}
	return nullptr;
}

UnusedAudioPlaylistImportHandler::UnusedAudioPlaylistImportHandler (XMLTree const& src, Session& s,
								    AudioRegionImportHandler& regions)
	: AudioPlaylistImportHandler (src, s, regions, "UnusedPlaylists")
{
}

std::string
UnusedAudioPlaylistImportHandler::get_info () const
{
	return "Unused playlists";
}

AudioTrackImportHandler::AudioTrackImportHandler (XMLTree const& src, Session& s, AudioPlaylistImportHandler& pl)
	: ElementImportHandler (src, s)
{
	for (XMLNode* r : kids (src, "Routes", "Route")) {
		PresentationInfo pi;
		XMLNode* pn = r->child ("PresentationInfo");
		// A route without readable presentation info, or one that is not an audio track, is
		// skipped and not reported as damaged.
		if (!pn || pi.set_state (*pn, 0) || !(pi.flags () & PresentationInfo::AudioTrack)) {
			continue;
		}
		std::string name;
		uint32_t channels = 0;
		if (!r->get_property ("name", name) || name.empty () || !r->get_property ("channels", channels) ||
		    channels < 1 || channels > 64) {
			damaged ("A track of the session file was left out: it has no name or channels");
			continue;
		}
		XMLNode const* playlist = nullptr;
		Kiln::ID pid (uint64_t (0));
		// Naming no playlist is allowed and gives an empty track. Naming one that cannot be found
		// counts as damage.
		if (r->get_property ("audio-playlist", pid)) {
			playlist = pl.playlist_node (pid);
			std::string why;
			if (!playlist) {
				damaged ("Track \"" + name +
					 "\" of the session file was left out: its playlist is missing");
				continue;
			}
			if (!pl.region_handler ().copier ().check (*playlist, why)) {
				damaged ("Track \"" + name + "\" of the session file was left out: " + why);
				continue;
			}
		}
		_elements.push_back (ElementPtr (new AudioTrackImporter (src, s, pl, *r, playlist, channels)));
	}
}

std::string
AudioTrackImportHandler::get_info () const
{
	return "Tracks";
}

LocationImportHandler::LocationImportHandler (XMLTree const& src, Session& s)
	: ElementImportHandler (src, s)
{
	for (XMLNode* l : kids (src, "Locations", "Location")) {
		// Building a Location runs the full reading of its node, which throws on damage. The probe
		// also supplies the values for the importer and is deleted at the end of each round.
		std::unique_ptr<Location> probe;
		try {
			probe.reset (new Location (s, *l));
		} catch (std::exception const&) {
			damaged ("A location of the session file was left out: it is damaged");
			continue;
		}
		/* the session's own ranges stay this session's */
		if (probe->is_session_range () || probe->is_auto_loop () || probe->is_auto_punch ()) {
			continue;
		}
		_elements.push_back (ElementPtr (
			new LocationImporter (src, s, *l, probe->start (), probe->end (), probe->is_mark ())));
	}
}

std::string
LocationImportHandler::get_info () const
{
	return "Locations";
}

TempoMapImportHandler::TempoMapImportHandler (XMLTree const& src, Session& s)
	: ElementImportHandler (src, s)
{
	XMLNode* t = src.root () ? src.root ()->child (TempoMap::xml_state_node_name) : nullptr;
	if (!t) {
		return;
	}
	// The probe needs some rate to be constructed, hence the session's own as a stand-by. A tree
	// without a usable rate is refused just below all the same.
	samplecnt_t const rate = rate_of (src);
	TempoMap probe (rate > 0 ? rate : s.sample_rate ());
	if (rate <= 0 || probe.set_state (*t, 0)) {
		damaged ("The tempo map of the session file was left out: it is damaged");
		return;
	}
	_elements.push_back (ElementPtr (new TempoMapImporter (src, s, *t, probe.n_tempos ())));
}

std::string
TempoMapImportHandler::get_info () const
{
	return "Tempo map";
}

} // namespace SORREL
