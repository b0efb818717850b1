/* AudioRegion: a region over audio sources, one per channel, with a gain
 * (scale amplitude), a gain envelope and a fade at each end applied when
 * it is read.
 *
 * Fades: each an AutomationList of gain (0 to 1) over time in samples
 * from the fade's start, made from a shape and a length; the fade-out
 * list runs from 1 down to 0. Each has an inverse, the gain the layers
 * under the region keep during the fade, so that an opaque region over
 * others crossfades with them instead of cutting in. A fade that is not
 * active plays as a hard edge. An undo of a fade is a MementoCommand of
 * its list: the region follows the restored list (length, shape and
 * inverse).
 *
 * Envelope: an AutomationList of gain (0 to 2) over time from the
 * region's start, played when the envelope is active; its last point
 * follows the region's end.
 *
 * Set-up and edits in non-audio threads; read_at() is audio-thread safe
 * (called by the playlist under its read lock). */
#pragma once

#include <atomic>

#include <boost/shared_ptr.hpp>
#include <kiln/scoped_connections.h>

#include "sorrel/config_types.h"
#include "sorrel/region.h"
#include "sorrel/region_factory.h"

namespace SORREL {

class SessionContext;

class AudioSource;
class AutomationList;

namespace Properties {
/* announced by set_scale_amplitude; the gain is no undoable property */
extern Kiln::PropertyDescriptor<gain_t> scale_amplitude;
/* announced when a fade's list, shape or length changed */
extern Kiln::PropertyDescriptor<bool> fade_in;
extern Kiln::PropertyDescriptor<bool> fade_out;
extern Kiln::PropertyDescriptor<bool> fade_in_active;
extern Kiln::PropertyDescriptor<bool> fade_out_active;
extern Kiln::PropertyDescriptor<bool> envelope_active;
} // namespace Properties

class AudioRegion : public Region
{
public:
	/* A region over whole sources (start 0, their full length) unless a
	 * start and length are given. */
	static boost::shared_ptr<AudioRegion> create (SessionContext&, SourceList const&, std::string const& name,
						      samplepos_t start = 0, samplecnt_t length = -1);
	/* From state: the sources are looked up in the session by id. */
	static boost::shared_ptr<AudioRegion> create (SessionContext&, XMLNode const&);
	/* From state over the sources given (a copy's, whether the session
	 * holds them or not). */
	static boost::shared_ptr<AudioRegion> create (SessionContext&, SourceList const&, XMLNode const&);
	/* Leaves a region's state without the ids of its fade and gain lists,
	 * so that a region made from it has lists of its own. */
	static void forget_list_ids (XMLNode&);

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
	 * channel past the region's last is silent, or with
	 * "replicate-missing-region-channels" plays the region's channels in
	 * turn (a mono region on a stereo track on both sides). Returns the
	 * samples written. Audio-thread safe. */
	samplecnt_t read_at (Sample* buf, samplepos_t pos, samplecnt_t cnt, uint32_t chan) const;

	/* Where a region plays on into another piece of the same take, cut
	 * there and left in place (a split), front or back: the default fade
	 * on that side would dip where nothing was cut in the sound. */
	struct Joins {
		bool front;
		bool back;
	};

	/* Playlist: mixes channel chan of [pos, pos + cnt) into buf over
	 * what the lower layers left there. An opaque region replaces them,
	 * except under its active fades, where they keep the inverse fade's
	 * gain; a transparent one adds to them. A fade no longer than the
	 * default on a joined side is not played. Audio-thread safe. */
	samplecnt_t read_over (Sample* buf, samplepos_t pos, samplecnt_t cnt, uint32_t chan,
			       Joins joins = Joins { false, false }) const;

	/* named after this one with the channel's number from 1 */
	void separate_by_channel (std::vector<boost::shared_ptr<Region>>&) const override;
	/* a cut side gets the default fade, which plays nothing where the
	 * pieces join, so a cut changes nothing that is heard */
	void cut_at (bool front, bool back) override;

	Sample maximum_amplitude () const;

	/* "replicate-missing-region-channels", followed from the
	 * configuration from the first region on; any thread */
	static void set_replicate_missing_channels (bool);

	/* the shortest fade a region gets: its default, and the least a
	 * fade drag sets */
	static const samplecnt_t min_fade_length = 64;

	boost::shared_ptr<AutomationList> fade_in () const { return _fade_in; }
	boost::shared_ptr<AutomationList> fade_out () const { return _fade_out; }
	boost::shared_ptr<AutomationList> inverse_fade_in () const { return _inverse_fade_in; }
	boost::shared_ptr<AutomationList> inverse_fade_out () const { return _inverse_fade_out; }
	boost::shared_ptr<AutomationList> envelope () const { return _envelope; }

	bool fade_in_active () const { return _fade_in_active.load (); }
	bool fade_out_active () const { return _fade_out_active.load (); }
	bool envelope_active () const { return _envelope_active.load (); }
	void set_fade_in_active (bool);
	void set_fade_out_active (bool);
	void set_envelope_active (bool);

	FadeShape fade_in_shape () const { return _fade_in_shape; }
	FadeShape fade_out_shape () const { return _fade_out_shape; }
	/* the time of the fade list's last point */
	samplecnt_t fade_in_length () const { return (samplecnt_t) _fade_in_length.load (); }
	samplecnt_t fade_out_length () const { return (samplecnt_t) _fade_out_length.load (); }

	/* Remake a fade's list from its shape and a length (at least one
	 * sample, at most the region's length). */
	void set_fade_in (FadeShape, samplecnt_t);
	void set_fade_out (FadeShape, samplecnt_t);
	void set_fade_in_length (samplecnt_t l) { set_fade_in (_fade_in_shape, l); }
	void set_fade_out_length (samplecnt_t l) { set_fade_out (_fade_out_shape, l); }
	void set_fade_in_shape (FadeShape s) { set_fade_in (s, fade_in_length ()); }
	void set_fade_out_shape (FadeShape s) { set_fade_out (s, fade_out_length ()); }
	/* both fades back to the shortest linear ones, active */
	void set_default_fades ();
	/* the envelope back to unity from the start to the end */
	void set_default_envelope ();
	/* A range [start, end] that covers the region's first sample and
	 * ends inside it becomes its fade in; one that starts inside it and
	 * covers its last sample, its fade out; the fade is switched on. Any
	 * other range leaves the fades alone. */
	void fade_range (samplepos_t start, samplepos_t end);

	/* the gain of a fade shape at x (0 to 1 of the fade-in), and the
	 * gain the layers under it keep there */
	static double fade_in_gain (FadeShape, double x);
	static double inverse_gain (FadeShape, double gain);

	/* A compound region (see compound.h) keeps the regions it was made
	 * of, in their stacking order, lowest first; saved with it. Empty for
	 * any other region. */
	RegionList const& compound_parts () const { return _compound_parts; }
	void set_compound_parts (RegionList const& parts) { _compound_parts = parts; }

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	friend boost::shared_ptr<Region> RegionFactory::create (SourceList const&, samplepos_t, samplecnt_t,
								std::string const&);
	AudioRegion (SessionContext&, SourceList const&, samplepos_t start, samplecnt_t length,
		     std::string const& name);
	AudioRegion (SessionContext&, SourceList const&, XMLNode const&);

	void read_gain (XMLNode const&);
	void read_compound_parts (XMLNode const&);
	/* fades: whether to build the default ones (a state read makes its own) */
	void init_lists (bool fades = true);
	static void follow_configuration ();
	void read_fades_and_envelope (XMLNode const&);
	void write_fades_and_envelope (XMLNode&) const;
	/* a fade list was restored (undo, redo): follow it */
	void fade_list_restored (bool in);
	void remake_inverse (bool in);
	void envelope_follow_length ();
	/* channel chan of [pos, pos + n) of the region, n at most chunk,
	 * with gain, envelope and fades; pos within the region */
	void read_chunk (Sample* out, samplepos_t pos, samplecnt_t n, uint32_t chan,
			 Joins joins = Joins { false, false }) const;
	/* the lower layers' gain under the fades, for [pos, pos + n) */
	void lower_gain (float* out, samplepos_t pos, samplecnt_t n, Joins joins) const;
	/* the fades played, with the joined sides' default ones left out */
	bool plays_fade_in (Joins) const;
	bool plays_fade_out (Joins) const;

	std::atomic<gain_t> _scale_amplitude { 1.f };
	boost::shared_ptr<AutomationList> _fade_in;
	boost::shared_ptr<AutomationList> _fade_out;
	boost::shared_ptr<AutomationList> _inverse_fade_in;
	boost::shared_ptr<AutomationList> _inverse_fade_out;
	boost::shared_ptr<AutomationList> _envelope;
	std::atomic<bool> _fade_in_active { true };
	std::atomic<bool> _fade_out_active { true };
	std::atomic<bool> _envelope_active { false };
	FadeShape _fade_in_shape = FadeLinear;
	FadeShape _fade_out_shape = FadeLinear;
	/* the lists' lengths, for the audio thread */
	std::atomic<double> _fade_in_length { 0.0 };
	std::atomic<double> _fade_out_length { 0.0 };
	Kiln::ScopedConnectionList _list_connections;
	RegionList _compound_parts;
};

} // namespace SORREL
