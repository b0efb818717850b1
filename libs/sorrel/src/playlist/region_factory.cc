#include "sorrel/region_factory.h"

#include <memory>

#include "kiln/xml++.h"
#include "sorrel/audio_region.h"
#include "sorrel/midi_region.h"
#include "sorrel/source.h"

namespace SORREL {

boost::shared_ptr<Region>
RegionFactory::create (boost::shared_ptr<Region const> other, bool, bool)
{
	if (!other) {
		return boost::shared_ptr<Region> ();
	}
	/* the state of the original without its id: the copy keeps its own */
	std::unique_ptr<XMLNode> node (&const_cast<Region&> (*other).get_state ());
	node->remove_property ("id");
	boost::shared_ptr<Region> r;
	if (boost::dynamic_pointer_cast<AudioRegion const> (other)) {
		r = AudioRegion::create (other->session (), *node);
	} else if (boost::dynamic_pointer_cast<MidiRegion const> (other)) {
		r = MidiRegion::create (other->session (), *node);
	}
	return r;
}

boost::shared_ptr<Region>
RegionFactory::create (std::vector<boost::shared_ptr<Source>> const& srcs, samplepos_t start, samplecnt_t length,
		       std::string const& name)
{
	if (srcs.empty () || start < 0 || length < 1) {
		return boost::shared_ptr<Region> ();
	}
	for (auto const& src : srcs) {
		if (!boost::dynamic_pointer_cast<AudioSource> (src)) {
			return boost::shared_ptr<Region> ();
		}
	}
	return boost::shared_ptr<Region> (new AudioRegion (srcs.front ()->session (), srcs, start, length, name));
}

} // namespace SORREL
