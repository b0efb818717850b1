/* AudioRegion: a region over audio sources, one per channel, with a gain
 * (scale amplitude) applied when it is read.
 *
 * Set-up and edits in non-audio threads; read_at() is audio-thread safe
 * (called by the playlist under its read lock). */
#pragma once

#include <atomic>

#include "sorrel/region.h"

namespace SORREL {

class AudioSource;

namespace Properties {
/* announced by set_scale_amplitude; the gain is no undoable property */
extern Kiln::PropertyDescriptor<gain_t> scale_amplitude;
} // namespace Properties

class AudioRegion : public Region
{
public:
	/* A region over whole sources (start 0, their full length) unless a
	 * start and length are given. */
	static boost::shared_ptr<AudioRegion> create (Session&, SourceList const&, std::string const& name,
	                                              samplepos_t start = 0, samplecnt_t length = -1);
	/* From state: the sources are looked up in the session by id. */
	static boost::shared_ptr<AudioRegion> create (Session&, XMLNode const&);

	boost::shared_ptr<AudioSource> audio_source (uint32_t n = 0) const;

	gain_t scale_amplitude () const { return _scale_amplitude.load (); }
	/* announces a change on PropertyChanged (Properties::scale_amplitude) */
	void set_scale_amplitude (gain_t);
	/* the first source was recorded at another rate than sr, so the
	 * region plays at the wrong speed */
	bool speed_mismatch (float sr) const;

	/* Writes channel chan of the region's samples that fall in
	 * [pos, pos + cnt) of the timeline into buf (buf[0] is pos), times
	 * the gain; samples outside the region are left as they are. A
	 * channel past the region's last reads its last. Returns the samples
	 * written. Audio-thread safe. */
	samplecnt_t read_at (Sample* buf, samplepos_t pos, samplecnt_t cnt, uint32_t chan) const;

	Sample maximum_amplitude () const;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	AudioRegion (Session&, SourceList const&, samplepos_t start, samplecnt_t length, std::string const& name);
	AudioRegion (Session&, SourceList const&, XMLNode const&);

	void read_gain (XMLNode const&);

	std::atomic<gain_t> _scale_amplitude { 1.f };
};

} // namespace SORREL
