/* Region: a stretch of one or more sources placed on a playlist: its
 * position on the timeline, its length, the offset into its sources
 * (start), its layer and flags.
 *
 * Edits and state in non-audio threads, under the owning playlist's
 * write lock when it has one; the audio thread only reads a region while
 * holding its playlist's read lock (see Playlist). */
#pragma once

#include <string>
#include <vector>

#include <kiln/signals.h>
#include <kiln/stateful_destructible.h>

#include "sorrel/types.h"

namespace SORREL {

class Session;
class Playlist;

class Region : public Kiln::StatefulDestructible, public boost::enable_shared_from_this<Region>
{
public:
	typedef std::vector<boost::shared_ptr<Source> > SourceList;

	~Region () override;

	std::string const& name () const { return _name; }
	void               set_name (std::string const&);

	samplepos_t position () const { return _position; }
	samplecnt_t length () const { return _length; }
	samplepos_t start () const { return _start; }
	samplepos_t last_sample () const { return _position + _length - 1; }
	samplepos_t end () const { return _position + _length; }
	layer_t layer () const { return _layer; }
	bool muted () const { return _muted; }
	bool opaque () const { return _opaque; }
	bool locked () const { return _locked; }

	void set_position (samplepos_t);
	void set_length (samplecnt_t);
	/* Offset into the sources; kept within them. */
	void set_start (samplepos_t);
	void set_layer (layer_t l) { _layer = l; }
	void set_muted (bool);
	void set_opaque (bool o) { _opaque = o; }
	void set_locked (bool l) { _locked = l; }

	/* Samples the sources hold past start. */
	samplecnt_t source_length (uint32_t n = 0) const;

	uint32_t n_channels () const { return (uint32_t) _sources.size (); }
	boost::shared_ptr<Source> source (uint32_t n = 0) const;
	SourceList const& sources () const { return _sources; }

	boost::shared_ptr<Playlist> playlist () const { return _playlist.lock (); }
	void set_playlist (boost::weak_ptr<Playlist> p) { _playlist = p; }

	bool covers (samplepos_t p) const { return p >= _position && p < end (); }

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

protected:
	friend class Playlist;

	/* Runs an edit under the playlist's write lock, so the process thread
	 * never sees it half done. */
	template <class F> void edit (F const& f);
	int set_state_locked (XMLNode const&, int version);

	Region (Session&, SourceList const&, samplepos_t start, samplecnt_t length, std::string const& name);
	Region (Session&, SourceList const&, XMLNode const&);

	Session& _session;
	SourceList _sources;
	std::string _name;
	samplepos_t _position = 0;
	samplecnt_t _length = 0;
	samplepos_t _start = 0;
	layer_t _layer = 0;
	bool _muted = false;
	bool _opaque = true;
	bool _locked = false;
	boost::weak_ptr<Playlist> _playlist;
};

} // namespace SORREL
