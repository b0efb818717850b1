/*
 * Renders several audio regions of a playlist into one new region, and takes such a region apart
 * again. Combining writes the parts to new files, hands these to the session and swaps the parts
 * for a region that remembers them; uncombining reads that list to put them back. The playlist is
 * not touched until the files are written, so a failed render leaves it as it was.
 */
#include "sorrel/compound.h"

#include <algorithm>
#include <vector>

#include <unistd.h>

#include <kiln/error.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/playlist.h"
#include "sorrel/session_context.h"

namespace SORREL {

boost::shared_ptr<AudioRegion>
combine_regions (Playlist& pl, RegionList const& regions)
{
	RegionList const in_playlist = pl.region_list ();
	std::vector<boost::shared_ptr<AudioRegion>> parts;
	// A region counts once, and only if it is audio and in this playlist; with fewer than two left
	// there is nothing to combine.
	for (auto const& r : regions) {
		boost::shared_ptr<AudioRegion> ar = boost::dynamic_pointer_cast<AudioRegion> (r);
		if (ar && std::find (in_playlist.begin (), in_playlist.end (), r) != in_playlist.end () &&
		    std::find (parts.begin (), parts.end (), ar) == parts.end ()) {
			parts.push_back (ar);
		}
	}
	if (parts.size () < 2) {
		return boost::shared_ptr<AudioRegion> ();
	}
	/* lowest layer first, as the playlist paints them */
	std::stable_sort (parts.begin (), parts.end (),
			  [] (boost::shared_ptr<AudioRegion> const& a, boost::shared_ptr<AudioRegion> const& b) {
				  return a->layer () < b->layer ();
			  });
	// Parts at 1000 to 3000 and 2000 to 5000 give first 1000 and len 4000; nch is that of the
	// widest part.
	samplepos_t first = parts.front ()->position ();
	samplepos_t end = parts.front ()->end ();
	uint32_t nch = 0;
	for (auto const& p : parts) {
		first = std::min (first, p->position ());
		end = std::max (end, p->end ());
		nch = std::max (nch, p->n_channels ());
	}
	const samplecnt_t len = end - first;

	SessionContext& s = parts.front ()->session_context ();
	std::string const name = parts.front ()->name () + ".comp";
	std::vector<boost::shared_ptr<AudioFileSource>> made;
	std::vector<Sample> buf ((size_t) len);
	try {
		// One file per channel. buf is cleared for each, as the parts may leave gaps and are laid
		// over one another in layer order.
		for (uint32_t c = 0; c < nch; ++c) {
			std::fill (buf.begin (), buf.end (), 0.f);
			for (auto const& p : parts) {
				p->read_over (buf.data (), first, len, c);
			}
			made.push_back (AudioFileSource::create (
				s, nch > 1 ? name + "-" + std::to_string (c + 1) : name, buf.data (), len));
		}
	} catch (AudioFileSource::Failed const& e) {
		Kiln::error << e.what () << endmsg;
		// Files finished before the failure are deleted; none of them has been added to the
		// session yet.
		for (auto const& f : made) {
			::unlink (f->path ().c_str ());
		}
		return boost::shared_ptr<AudioRegion> ();
	}
	Region::SourceList srcs;
	for (auto const& f : made) {
		s.add_source (f);
		srcs.push_back (f);
	}
	boost::shared_ptr<AudioRegion> compound = AudioRegion::create (s, srcs, name);
	/* it plays its parts' own fades, no more */
	compound->set_fade_in_active (false);
	compound->set_fade_out_active (false);
	compound->set_compound_parts (RegionList (parts.begin (), parts.end ()));
	for (auto const& p : parts) {
		pl.remove_region (p);
	}
	pl.add_region (compound, first);
	return compound;
}

RegionList
uncombine_region (Playlist& pl, boost::shared_ptr<Region> r)
{
	boost::shared_ptr<AudioRegion> compound = boost::dynamic_pointer_cast<AudioRegion> (r);
	RegionList const in_playlist = pl.region_list ();
	if (!compound || compound->compound_parts ().empty () ||
	    std::find (in_playlist.begin (), in_playlist.end (), r) == in_playlist.end ()) {
		return RegionList ();
	}
	RegionList const parts = compound->compound_parts ();
	pl.remove_region (compound);
	for (auto const& p : parts) {
		pl.add_region (p, p->position ());
	}
	return parts;
}

} // namespace SORREL
