#include "sorrel/timefx.h"

#include <rubberband/RubberBandStretcher.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <vector>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/progress.h"
#include "sorrel/session_context.h"

namespace SORREL {

namespace {

samplecnt_t const chunk = 1024;

/* The new length as the stretch dialog shows it: the source's length
 * times the fraction, cut to a whole sample. The fraction came through
 * single precision, which may leave the product a hair below the whole
 * sample the dialog's percentage gives: within that it is the sample. */
samplecnt_t
stretched_length (samplecnt_t len, float fraction)
{
	double const exact = (double) len * (double) fraction;
	double const nearest = std::round (exact);
	if (std::fabs (exact - nearest) <= exact * 2.5e-7) {
		return (samplecnt_t) nearest;
	}
	return (samplecnt_t) std::floor (exact);
}

} // namespace

RBEffect::RBEffect (SessionContext& s, TimeFXRequest& r, bool pitching)
	: _session (s)
	, _request (r)
	, _pitching (pitching)
{
}

int
RBEffect::run (boost::shared_ptr<Region> r, Progress* progress)
{
	boost::shared_ptr<AudioRegion> region = boost::dynamic_pointer_cast<AudioRegion> (r);
	if (!region || region->length () <= 0 || !(_request.time_fraction > 0.f) || !(_request.pitch_fraction > 0.f)) {
		return -1;
	}
	uint32_t const nch = region->n_channels ();
	samplecnt_t const len = region->length ();
	samplecnt_t const target = std::max<samplecnt_t> (1, stretched_length (len, _request.time_fraction));

	/* the sources' own samples, not the region's gain or fades, which the
	 * new region takes over */
	std::vector<std::vector<Sample>> in (nch, std::vector<Sample> ((size_t) len, 0.f));
	for (uint32_t c = 0; c < nch; ++c) {
		boost::shared_ptr<AudioSource> src = region->audio_source (c);
		if (!src) {
			return -1;
		}
		src->read (in[c].data (), region->start (), len);
	}

	RubberBand::RubberBandStretcher rb ((size_t) _session.sample_rate (), nch,
					    _request.opts & ~RubberBand::RubberBandStretcher::OptionProcessRealTime,
					    _request.time_fraction, _request.pitch_fraction);
	rb.setExpectedInputDuration ((size_t) len);

	std::vector<float const*> ip (nch);
	std::vector<std::vector<Sample>> out (nch);
	std::vector<std::vector<Sample>> got (nch, std::vector<Sample> ((size_t) chunk));
	std::vector<float*> op (nch);
	for (uint32_t c = 0; c < nch; ++c) {
		op[c] = got[c].data ();
	}

	/* what is ready; -1 once the stretcher has given everything */
	auto collect = [&] {
		int avail;
		while ((avail = rb.available ()) > 0) {
			size_t n = rb.retrieve (op.data (), std::min ((size_t) avail, (size_t) chunk));
			for (uint32_t c = 0; c < nch; ++c) {
				out[c].insert (out[c].end (), got[c].begin (), got[c].begin () + (long) n);
			}
		}
		return avail;
	};

	/* the study pass is the first half of the progress, processing the second */
	for (int pass = 0; pass < 2; ++pass) {
		for (samplecnt_t at = 0; at < len; at += chunk) {
			if (_request.cancel.load ()) {
				return -1;
			}
			samplecnt_t const n = std::min (chunk, len - at);
			for (uint32_t c = 0; c < nch; ++c) {
				ip[c] = in[c].data () + at;
			}
			bool const last = at + n >= len;
			if (pass == 0) {
				rb.study (ip.data (), (size_t) n, last);
			} else {
				rb.process (ip.data (), (size_t) n, last);
				collect ();
			}
			if (progress) {
				progress->set_progress ((pass + (float) (at + n) / (float) len) * 0.5f);
			}
		}
	}
	/* the stretcher's own threads may still be at the last of it after
	 * the final block: what they make is part of the stretch */
	while (collect () == 0 && (samplecnt_t) out[0].size () < target) {
		if (_request.cancel.load ()) {
			return -1;
		}
		std::this_thread::sleep_for (std::chrono::milliseconds (1));
	}

	if (out.empty () || out[0].empty ()) {
		return -1;
	}
	/* the length asked, not the stretcher's rounding of it */
	for (auto& o : out) {
		o.resize ((size_t) target, 0.f);
	}

	std::string const name = region->name () + (_pitching ? ".pshift" : ".stretch");
	Region::SourceList made;
	try {
		for (uint32_t c = 0; c < nch; ++c) {
			made.push_back (AudioFileSource::create (_session,
								 nch > 1 ? name + "-" + std::to_string (c + 1) : name,
								 out[c].data (), (samplecnt_t) out[c].size ()));
		}
	} catch (AudioFileSource::Failed const&) {
		return -1;
	}
	boost::shared_ptr<AudioRegion> result = AudioRegion::create (_session, made, name);
	result->set_scale_amplitude (region->scale_amplitude ());
	new_regions.push_back (result);
	return 0;
}

} // namespace SORREL
