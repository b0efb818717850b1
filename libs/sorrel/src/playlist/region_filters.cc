/*
 * Finds silence in audio regions and makes new regions out of old ones. Region::apply hands the
 * region to a filter's run, which returns 0 or -1 and leaves its results in new_regions.
 * RewriteFilter writes changed samples to new files, with transform supplying the change, while
 * StripSilence cuts copies that keep using the old sources. Silences are ranges on the timeline,
 * not offsets into a source.
 */
#include "sorrel/region_filters.h"

#include <algorithm>
#include <cmath>

#include <unistd.h>

#include <kiln/error.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/import_status.h"
#include "sorrel/progress.h"
#include "sorrel/region_factory.h"
#include "sorrel/session_context.h"
#include "sorrel/source.h"

namespace SORREL {

// The region must already be held by a shared_ptr, or shared_from_this throws.
int
Region::apply (Filter& filter, Progress* progress)
{
	return filter.run (shared_from_this (), progress);
}

AudioIntervalResult
find_silence (AudioRegion const& r, Sample threshold, samplecnt_t min_length, samplecnt_t fade_length,
	      InterThreadInfo* info)
{
	AudioIntervalResult out;
	// At least 1, so that the empty range found when the region's first sample is loud is dropped.
	min_length = std::max<samplecnt_t> (1, min_length);
	fade_length = std::max<samplecnt_t> (0, fade_length);
	/* the sound's fades lie in the silence beside it */
	auto found = [&] (samplepos_t from, samplepos_t to) {
		if (to - from < min_length) {
			return;
		}
		// A side on the region's own edge has no sound beside it and stays put. In a region from 0
		// to 1000 with a fade of 10, silence from 200 to 300 becomes 210 to 290, and silence from
		// 0 to 100 becomes 0 to 90.
		samplepos_t const a = from == r.position () ? from : from + fade_length;
		samplepos_t const b = to == r.end () ? to : to - fade_length;
		if (b > a) {
			out.push_back (std::make_pair (a, b));
		}
	};
	gain_t const gain = r.scale_amplitude ();
	samplecnt_t const block = 65536;
	std::vector<Sample> buf ((size_t) block);
	std::vector<bool> loud ((size_t) block);
	samplepos_t silent_from = r.position ();
	// Kept across blocks, so that a silence longer than a block stays one range.
	bool in_silence = true;

	for (samplecnt_t done = 0; done < r.length (); done += block) {
		if (info) {
			if (info->cancel) {
				// A cancel returns the ranges completed so far.
				return out;
			}
			info->progress = (float) ((double) done / (double) r.length ());
		}
		samplecnt_t const n = std::min (block, r.length () - done);
		std::fill (loud.begin (), loud.end (), false);
		for (uint32_t c = 0; c < r.n_channels (); ++c) {
			boost::shared_ptr<AudioSource> src = r.audio_source (c);
			// Cleared for each channel, so that a missing source counts as silence and not as the
			// samples of the channel before.
			std::fill (buf.begin (), buf.end (), 0.f);
			if (src) {
				src->read (buf.data (), r.start () + done, n);
			}
			for (samplecnt_t i = 0; i < n; ++i) {
				// One channel above the threshold makes the sample loud. The region's gain is
				// counted in, its envelope and fades are not.
				if (std::fabs (buf[i] * gain) > threshold) {
					loud[i] = true;
				}
			}
		}
		for (samplecnt_t i = 0; i < n; ++i) {
			samplepos_t const at = r.position () + done + i;
			if (loud[i] && in_silence) {
				found (silent_from, at);
				in_silence = false;
			} else if (!loud[i] && !in_silence) {
				silent_from = at;
				in_silence = true;
			}
		}
	}
	if (in_silence) {
		found (silent_from, r.end ());
	}
	if (info) {
		info->progress = 1.f;
	}
	return out;
}

int
RewriteFilter::run (boost::shared_ptr<Region> region, Progress* progress)
{
	new_regions.clear ();
	boost::shared_ptr<AudioRegion> ar = boost::dynamic_pointer_cast<AudioRegion> (region);
	if (!ar || ar->length () <= 0) {
		return -1;
	}
	Region::SourceList made;
	try {
		for (uint32_t c = 0; c < ar->n_channels (); ++c) {
			boost::shared_ptr<AudioSource> src = ar->audio_source (c);
			if (!src) {
				return -1;
			}
			std::vector<Sample> buf ((size_t) ar->length (), 0.f);
			src->read (buf.data (), ar->start (), ar->length ());
			transform (buf);
			made.push_back (AudioFileSource::create (_session, ar->name () + "-" + _suffix, buf.data (),
								 (samplecnt_t) buf.size ()));
			if (progress) {
				progress->set_progress ((float) (c + 1) / (float) ar->n_channels ());
			}
		}
	} catch (std::exception const& e) {
		/* all channels or none: the files of those done go again */
		for (auto const& s : made) {
			::unlink (boost::dynamic_pointer_cast<AudioFileSource> (s)->path ().c_str ());
		}
		Kiln::error << "no new files for region \"" << ar->name () << "\": " << e.what () << endmsg;
		return -1;
	}
	// The session gets the sources only once the files of all channels are written.
	for (auto const& s : made) {
		_session.add_source (s);
	}
	// The new files hold just the region's span, so the new region starts at 0 in them.
	boost::shared_ptr<AudioRegion> nr =
		AudioRegion::create (_session, made, ar->name () + "-" + _suffix, 0, ar->length ());
	nr->set_position (ar->position ());
	// The samples were read without gain or fades, so these are carried over as settings.
	nr->set_scale_amplitude (ar->scale_amplitude ());
	nr->set_fade_in (ar->fade_in_shape (), ar->fade_in_length ());
	nr->set_fade_out (ar->fade_out_shape (), ar->fade_out_length ());
	nr->set_fade_in_active (ar->fade_in_active ());
	nr->set_fade_out_active (ar->fade_out_active ());
	new_regions.push_back (nr);
	return 0;
}

void
Reverse::transform (std::vector<Sample>& v) const
{
	std::reverse (v.begin (), v.end ());
}

void
Polarity::transform (std::vector<Sample>& v) const
{
	for (Sample& s : v) {
		s = -s;
	}
}

int
StripSilence::run (boost::shared_ptr<Region> region, Progress* progress)
{
	new_regions.clear ();
	boost::shared_ptr<AudioRegion> ar = boost::dynamic_pointer_cast<AudioRegion> (region);
	SilenceMap::const_iterator s = ar ? _silences.find (ar) : _silences.end ();
	if (s == _silences.end ()) {
		return -1;
	}
	/* the sounds are what lies between the silences */
	std::vector<std::pair<samplepos_t, samplepos_t>> sounds;
	samplepos_t from = ar->position ();
	for (auto const& q : s->second) {
		samplepos_t const a = std::max (q.first, ar->position ());
		if (a > from) {
			sounds.push_back (std::make_pair (from, a));
		}
		// The max keeps from from moving back when silences overlap. In a region from 0 to 1000,
		// silences 100 to 300 and 600 to 1000 leave the sounds 0 to 100 and 300 to 600.
		from = std::max (from, std::min (q.second, ar->end ()));
	}
	// A region that is silent throughout adds nothing here, gives no pieces and still returns 0.
	if (from < ar->end ()) {
		sounds.push_back (std::make_pair (from, ar->end ()));
	}

	samplecnt_t const fade = std::max<samplecnt_t> (0, _fade_length);
	int n = 0;
	for (auto const& q : sounds) {
		boost::shared_ptr<AudioRegion> piece =
			boost::dynamic_pointer_cast<AudioRegion> (RegionFactory::create (ar));
		if (!piece) {
			return -1;
		}
		piece->trim_front (q.first);
		// A sound's end is one past its last sample, hence the 1 taken off. Trimming comes before
		// the fades, as a fade's length is limited by the region's length.
		piece->trim_end (q.second - 1);
		piece->set_name (ar->name () + "." + std::to_string (++n));
		if (fade > 0) {
			piece->set_fade_in_length (fade);
			piece->set_fade_out_length (fade);
			piece->set_fade_in_active (true);
			piece->set_fade_out_active (true);
		}
		new_regions.push_back (piece);
		if (progress) {
			progress->set_progress ((float) n / (float) sounds.size ());
		}
	}
	(void) _session;
	return 0;
}

} // namespace SORREL
