/*
 * Makes regions, as copies of others or over audio sources, and hands out numbered region names. A
 * copy goes through saved state: the original writes its state, the ids are taken out, and a
 * region of the same kind is built from the rest. The create with a property list edits such a
 * copy. Names share one table of the highest number for each base, which note_region_name raises
 * and region_name counts on from.
 */
#include "sorrel/region_factory.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <mutex>

#include "kiln/properties.h"
#include "kiln/property_list.h"
#include "kiln/xml++.h"
#include "sorrel/audio_region.h"
#include "sorrel/midi_region.h"
#include "sorrel/source.h"

#include "region_names.h"

namespace SORREL {

Kiln::Signal1<void, boost::shared_ptr<Region>> RegionFactory::CheckNewRegion;

namespace {

// Leaves v as it was and returns false when the list lacks the property or holds it under another
// value type, so v may be read only after true.
template <class T>
bool
value_of (Kiln::PropertyList const& plist, Kiln::PropertyDescriptor<T> d, T& v)
{
	auto const i = plist.find (d.property_id);
	if (i == plist.end ()) {
		return false;
	}
	auto const* p = dynamic_cast<Kiln::PropertyTemplate<T> const*> (i->second);
	if (!p) {
		return false;
	}
	v = p->val ();
	return true;
}

// Guards name_numbers, which maps a base to the highest number noted or handed out for it.
std::mutex name_numbers_lock;
std::map<std::string, uint32_t> name_numbers;

/* "base.N" into base and N; false for a name without such a number */
bool
split_level (std::string const& name, std::string& base, uint32_t& n)
{
	std::string::size_type const dot = name.find_last_of ('.');
	// The size test allows nine digits at most, so the number fits in 32 bits. "Take.12" gives
	// "Take" and 12, while ".5" and "Take." give false.
	if (dot == std::string::npos || dot == 0 || dot + 1 >= name.size () || name.size () - dot > 10) {
		return false;
	}
	for (std::string::size_type i = dot + 1; i < name.size (); ++i) {
		if (!std::isdigit ((unsigned char) name[i])) {
			return false;
		}
	}
	base = name.substr (0, dot);
	n = (uint32_t) std::stoul (name.substr (dot + 1));
	return true;
}

} // namespace

void
note_region_name (std::string const& name)
{
	std::string base;
	uint32_t n;
	if (!split_level (name, base, n)) {
		return;
	}
	std::lock_guard<std::mutex> lm (name_numbers_lock);
	uint32_t& last = name_numbers[base];
	// A base not met before starts at 0, and max keeps a lower number noted later from pulling the
	// count back.
	last = std::max (last, n);
}

boost::shared_ptr<Region>
RegionFactory::create (boost::shared_ptr<Region const> other, bool, bool)
{
	if (!other) {
		return boost::shared_ptr<Region> ();
	}
	/* the state of the original without its id: the copy keeps its own */
	std::unique_ptr<XMLNode> node (&const_cast<Region&> (*other).get_state ());
	node->remove_property ("id");
	AudioRegion::forget_list_ids (*node);
	boost::shared_ptr<Region> r;
	/* over the original's own sources, which the session need not hold
	 * (an audition's) */
	if (boost::dynamic_pointer_cast<AudioRegion const> (other)) {
		r = AudioRegion::create (other->session_context (), other->sources (), *node);
	} else if (boost::dynamic_pointer_cast<MidiRegion const> (other)) {
		r = MidiRegion::create (other->session_context (), other->sources (), *node);
	}
	// Still null when the original is neither an audio nor a MIDI region.
	return r;
}

boost::shared_ptr<Region>
RegionFactory::create (boost::shared_ptr<Region const> other, Kiln::PropertyList const& plist, bool announce)
{
	boost::shared_ptr<Region> r = create (other);
	if (!r) {
		return r;
	}
	samplepos_t start;
	samplecnt_t length;
	bool const has_start = value_of (plist, Properties::start, start);
	bool const has_length = value_of (plist, Properties::length, length);
	if (has_start) {
		/* at one sample first, so that the old length cannot hold the
		 * new start back from where it is asked to be */
		r->set_length (1);
		r->set_start (start);
		r->set_length (has_length ? length : other->length ());
	} else if (has_length) {
		r->set_length (length);
	}
	samplepos_t position;
	if (value_of (plist, Properties::position, position)) {
		r->set_position (position);
	}
	std::string name;
	if (value_of (plist, Properties::name, name)) {
		r->set_name (name);
	}
	layer_t layer;
	if (value_of (plist, Properties::layer, layer)) {
		r->set_layer (layer);
	}
	if (announce) {
		// Comes last, so that listeners get the region with its place, name and layer set.
		CheckNewRegion (r); /* EMIT SIGNAL */
	}
	return r;
}

int
RegionFactory::region_name (std::string& result, std::string base, bool newlevel)
{
	/* a path is no region's name: its last part is */
	std::string::size_type const slash = base.find_last_of ('/');
	if (slash != std::string::npos) {
		base = base.substr (slash + 1);
	}
	if (base.empty ()) {
		base = "region";
	} else if (!newlevel) {
		std::string stem;
		uint32_t level;
		// Without newlevel "Take.3" counts on as "Take": if 7 is the highest so far, the result is
		// "Take.8". With newlevel the first result is "Take.3.1".
		if (split_level (base, stem, level)) {
			base = stem;
		}
	}
	uint32_t n;
	{
		std::lock_guard<std::mutex> lm (name_numbers_lock);
		// Counted and read under one lock, so two threads cannot get the same number.
		n = ++name_numbers[base];
	}
	result = base + "." + std::to_string (n);
	return 0;
}

boost::shared_ptr<Region>
RegionFactory::create (std::vector<boost::shared_ptr<Source>> const& srcs, samplepos_t start, samplecnt_t length,
		       std::string const& name)
{
	if (srcs.empty () || start < 0 || length < 1) {
		return boost::shared_ptr<Region> ();
	}
	for (auto const& src : srcs) {
		// The cast gives null for a null source too, so that is refused like a source of another
		// kind.
		if (!boost::dynamic_pointer_cast<AudioSource> (src)) {
			return boost::shared_ptr<Region> ();
		}
	}
	return boost::shared_ptr<Region> (
		new AudioRegion (srcs.front ()->session_context (), srcs, start, length, name));
}

} // namespace SORREL
