/* Importing parts of another session's state file into this one: each
 * handler lists the elements of one kind that it found in the file (its
 * regions, playlists, audio tracks, locations, tempo map), and each
 * element is prepared (names asked for, questions put) and then moved.
 * The audio and MIDI an element needs are copied into this session's
 * folder (audio at this session's rate) when the element is moved; the
 * playlists are audio and MIDI ones.
 *
 * The file is outside input: every element is checked before it is
 * listed, and one that does not hold together is left out (with _dirty
 * set and its reason on the error stream). A move that fails leaves
 * nothing of itself behind (_errors set). GUI thread only. */
#pragma once

#include <functional>
#include <list>
#include <map>
#include <string>
#include <utility>

#include <boost/shared_ptr.hpp>

#include "kiln/id.h"
#include "kiln/signals.h"
#include "kiln/xml++.h"
#include "sorrel/types.h"

namespace SORREL {

class Region;
class Session;
class Source;

/* The audio and MIDI sources of the other session, copied into this one
 * on first use and shared by every element that uses them. The other
 * session's files are looked for in its own folders only: under the
 * session name its state file gives (a session copied to a folder of
 * another name keeps its name there), then under the others it has. */
class ImportedSources
{
public:
	ImportedSources (XMLTree const& source, Session&);
	/* the copy of the other session's source of that id, made now when
	 * needed; null (with the reason in `why`) when it cannot be */
	boost::shared_ptr<Source> get (Kiln::ID const&, std::string& why);
	/* the copies made since mark(), dropped with their files */
	void mark () { _made_since_mark.clear (); }
	void drop_since_mark ();
	/* true when the other session has an audio or MIDI source of that id */
	bool has (Kiln::ID const&) const;

private:
	/* the other session's own file of that name in its folder leaf
	 * ("audiofiles", "midifiles") */
	std::string own_file (char const* leaf, std::string const& file) const;

	XMLTree const& _source;
	Session& _session;
	/* the source's node, and whether it is MIDI */
	std::map<Kiln::ID, std::pair<XMLNode const*, bool>> _nodes;
	std::map<Kiln::ID, boost::shared_ptr<Source>> _copies;
	std::list<Kiln::ID> _made_since_mark;
};

class ElementImporter
{
public:
	ElementImporter (XMLTree const& source, Session&);
	virtual ~ElementImporter () {}

	virtual std::string get_name () const { return name; }
	virtual std::string get_info () const = 0;

	/* true when the element can be imported; may ask through Rename and
	 * Prompt */
	bool prepare_move ();
	void cancel_move ();
	/* imports a prepared element */
	void move ();

	/* (text, proposed name) -> (accepted, name) */
	static Kiln::Signal2<std::pair<bool, std::string>, std::string, std::string> Rename;
	/* (question) -> yes */
	static Kiln::Signal1<bool, std::string> Prompt;

protected:
	virtual bool _prepare_move () = 0;
	virtual void _cancel_move () {}
	/* false when nothing was imported (the reason on the error stream) */
	virtual bool _move () = 0;

	/* a sample count of the other session at this session's rate */
	samplepos_t convert (samplepos_t) const;
	/* asks for a name until the answer is free by `taken`; false when
	 * the user gives up */
	bool ask_name (std::string const& text, std::function<bool (std::string const&)> const& taken);
	static std::pair<bool, std::string> rename (std::string const& text, std::string const& proposal);
	static bool prompt (std::string const& text);

	XMLTree const& source;
	Session& session;
	std::string name;
	samplecnt_t source_rate;
	bool queued = false;
};

class ElementImportHandler
{
public:
	typedef boost::shared_ptr<ElementImporter> ElementPtr;
	typedef std::list<ElementPtr> ElementList;

	ElementImportHandler (XMLTree const& source, Session&);
	virtual ~ElementImportHandler () {}

	virtual std::string get_info () const = 0;
	ElementList& elements () { return _elements; }

	/* some element of the file was left out as damaged */
	static bool _dirty;
	/* some move failed */
	static bool _errors;

protected:
	XMLTree const& source;
	Session& session;
	ElementList _elements;
};

/* a playlist of the other session as regions of this one */
class PlaylistCopier
{
public:
	PlaylistCopier (XMLTree const& source, Session&, ImportedSources&);
	/* the regions of a playlist node (or a "Regions" node), checked
	 * against their sources but not yet made */
	bool check (XMLNode const& playlist, std::string& why) const;
	/* the regions made at this session's rate; empty with `why` set when
	 * one cannot be */
	std::list<boost::shared_ptr<Region>> regions (XMLNode const& playlist, std::string& why);

private:
	XMLTree const& _source;
	Session& _session;
	ImportedSources& _sources;
	samplecnt_t _rate;
};

class AudioRegionImportHandler : public ElementImportHandler
{
public:
	AudioRegionImportHandler (XMLTree const& source, Session&);
	std::string get_info () const override;
	ImportedSources& sources () { return _sources; }
	PlaylistCopier& copier () { return _copier; }

private:
	ImportedSources _sources;
	PlaylistCopier _copier;
};

class AudioPlaylistImportHandler : public ElementImportHandler
{
public:
	AudioPlaylistImportHandler (XMLTree const& source, Session&, AudioRegionImportHandler&,
				    char const* nodename = "Playlists");
	std::string get_info () const override;
	AudioRegionImportHandler& region_handler () { return _regions; }
	/* the other session's playlist of that id, or null */
	XMLNode const* playlist_node (Kiln::ID const&) const;

protected:
	AudioRegionImportHandler& _regions;
};

class UnusedAudioPlaylistImportHandler : public AudioPlaylistImportHandler
{
public:
	UnusedAudioPlaylistImportHandler (XMLTree const& source, Session&, AudioRegionImportHandler&);
	std::string get_info () const override;
};

class AudioTrackImportHandler : public ElementImportHandler
{
public:
	AudioTrackImportHandler (XMLTree const& source, Session&, AudioPlaylistImportHandler&);
	std::string get_info () const override;
};

class LocationImportHandler : public ElementImportHandler
{
public:
	LocationImportHandler (XMLTree const& source, Session&);
	std::string get_info () const override;
};

class TempoMapImportHandler : public ElementImportHandler
{
public:
	TempoMapImportHandler (XMLTree const& source, Session&);
	std::string get_info () const override;
};

} // namespace SORREL
