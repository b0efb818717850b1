#include "sorrel/playlist.h"
#include "sorrel/midi_region.h"

#include <algorithm>
#include <cstring>

#include <kiln/xml++.h>

#include "sorrel/audio_region.h"
#include "sorrel/session.h"

namespace SORREL {

Playlist::Playlist (Session& s, std::string const& name, bool hidden)
	: _session (s)
	, _name (xml_valid_text (name))
	, _hidden (hidden)
{
}

void
Playlist::set_name (std::string const& n)
{
	/* saved with the session, whose file holds UTF-8 only */
	_name = xml_valid_text (n);
}

Playlist::Playlist (Session& s, XMLNode const& node)
	: _session (s)
	, _hidden (false)
{
	if (set_state (node, 0)) {
		throw Session::Failed ("a playlist in the session file is damaged");
	}
}

Playlist::~Playlist ()
{
}

namespace {
bool
by_position (boost::shared_ptr<Region> const& a, boost::shared_ptr<Region> const& b)
{
	if (a->position () != b->position ()) {
		return a->position () < b->position ();
	}
	return a->layer () < b->layer ();
}
}

void
Playlist::add_region (boost::shared_ptr<Region> r, samplepos_t position)
{
	{
		Glib::Threads::RWLock::WriterLock lm (_region_lock);
		layer_t top = 0;
		for (auto const& e : _regions) {
			top = std::max (top, e->layer () + 1);
		}
		r->_position = std::max<samplepos_t> (0, position);
		r->set_layer (top);
		r->set_playlist (shared_from_this ());
		_regions.push_back (r);
		_regions.sort (by_position);
		relayer_sorted ();
	}
	_session.maybe_update_session_range (r->position (), r->end ());
	ContentsChanged (); /* EMIT SIGNAL */
}

int
Playlist::remove_region (boost::shared_ptr<Region> r)
{
	{
		Glib::Threads::RWLock::WriterLock lm (_region_lock);
		auto i = std::find (_regions.begin (), _regions.end (), r);
		if (i == _regions.end ()) {
			return -1;
		}
		_regions.erase (i);
		relayer_sorted ();
	}
	r->set_playlist (boost::weak_ptr<Playlist> ());
	ContentsChanged (); /* EMIT SIGNAL */
	return 0;
}

void
Playlist::clear ()
{
	{
		Glib::Threads::RWLock::WriterLock lm (_region_lock);
		_regions.clear ();
		relayer_sorted ();
	}
	ContentsChanged (); /* EMIT SIGNAL */
}

RegionList
Playlist::region_list () const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	return _regions;
}

uint32_t
Playlist::n_regions () const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	return (uint32_t) _regions.size ();
}

boost::shared_ptr<Region>
Playlist::region_by_id (Kiln::ID const& id) const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	for (auto const& r : _regions) {
		if (r->id () == id) {
			return r;
		}
	}
	return boost::shared_ptr<Region> ();
}

boost::shared_ptr<Region>
Playlist::top_region_at (samplepos_t p) const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	boost::shared_ptr<Region> top;
	for (auto const& r : _regions) {
		if (r->covers (p) && (!top || r->layer () > top->layer ())) {
			top = r;
		}
	}
	return top;
}

std::pair<samplepos_t, samplepos_t>
Playlist::get_extent () const
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	std::pair<samplepos_t, samplepos_t> e (max_samplepos, 0);
	for (auto const& r : _regions) {
		e.first = std::min (e.first, r->position ());
		e.second = std::max (e.second, r->end ());
	}
	return e;
}

bool
Playlist::read (Sample* buf, samplepos_t pos, samplecnt_t cnt, uint32_t chan, bool wait) const
{
	memset (buf, 0, sizeof (Sample) * (size_t) cnt);
	if (wait) {
		_region_lock.reader_lock ();
	} else if (!_region_lock.reader_trylock ()) {
		return false;
	}
	/* lowest layer first: higher layers overwrite where they play */
	for (Region const* r : _by_layer) {
		if (r->position () >= pos + cnt || r->end () <= pos) {
			continue;
		}
		/* MIDI regions sound through no instrument here */
		if (AudioRegion const* ar = dynamic_cast<AudioRegion const*> (r)) {
			ar->read_at (buf, pos, cnt, chan);
		}
	}
	_region_lock.reader_unlock ();
	return true;
}

void
Playlist::relayer_sorted ()
{
	_by_layer.clear ();
	for (auto const& r : _regions) {
		_by_layer.push_back (r.get ());
	}
	std::stable_sort (_by_layer.begin (), _by_layer.end (),
	                  [] (Region const* a, Region const* b) { return a->layer () < b->layer (); });
}

void
Playlist::adopt_regions ()
{
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	for (auto& r : _regions) {
		r->set_playlist (shared_from_this ());
	}
}

void
Playlist::use ()
{
	if (++_refcnt == 1) {
		InUse (true); /* EMIT SIGNAL */
	}
}

void
Playlist::release ()
{
	if (_refcnt == 0) {
		return;
	}
	if (--_refcnt == 0) {
		InUse (false); /* EMIT SIGNAL */
	}
}

void
Playlist::foreach_region (std::function<void (boost::shared_ptr<Region>)> const& f)
{
	RegionList rl = region_list ();
	for (auto& r : rl) {
		f (r);
	}
}

XMLNode&
Playlist::get_state ()
{
	XMLNode* node = new XMLNode ("Playlist");
	node->set_property ("id", id ());
	node->set_property ("name", _name);
	node->set_property ("type", std::string ("audio"));
	node->set_property ("hidden", _hidden);
	Glib::Threads::RWLock::ReaderLock lm (_region_lock);
	for (auto const& r : _regions) {
		node->add_child_nocopy (r->get_state ());
	}
	return *node;
}

int
Playlist::set_state (XMLNode const& node, int version)
{
	if (node.name () != "Playlist") {
		return -1;
	}
	Kiln::ID id;
	if (node.get_property ("id", id)) {
		_id = id;
	}
	node.get_property ("name", _name);
	node.get_property ("hidden", _hidden);
	RegionList rl;
	for (XMLNode* child : node.children ("Region")) {
		std::string type;
		boost::shared_ptr<Region> r;
		if (child->get_property ("type", type) && type == "midi") {
			r = MidiRegion::create (_session, *child);
		} else {
			r = AudioRegion::create (_session, *child);
		}
		rl.push_back (r);
	}
	(void) version;
	{
		Glib::Threads::RWLock::WriterLock lm (_region_lock);
		_regions.swap (rl);
		_regions.sort (by_position);
		relayer_sorted ();
	}
	boost::weak_ptr<Playlist> self;
	try {
		self = shared_from_this ();
	} catch (boost::bad_weak_ptr const&) {
		/* still being constructed: the owner sets it with adopt_regions() */
	}
	for (auto& r : _regions) {
		r->set_playlist (self);
	}
	ContentsChanged (); /* EMIT SIGNAL */
	return 0;
}

} // namespace SORREL
