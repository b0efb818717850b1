/* MidiRegion: a region over one or more MIDI sources. Beside its sample
 * position, start and length it keeps them in musical time (the position
 * in BBT beats and quarter notes, the start and length in BBT beats), which
 * follow the samples through the session's tempo map, and the position
 * lock style. RegionFactory::region_map lists every region of a session.
 *
 * Non-audio threads; edits as for every region. */
#pragma once

#include <map>

#include <kiln/id.h>

#include "sorrel/region.h"

namespace SORREL {

class SessionContext;

class MidiSource;

class MidiRegion : public Region
{
public:
	static boost::shared_ptr<MidiRegion> create (SessionContext&, SourceList const&, std::string const& name,
						     samplepos_t start, samplecnt_t length);
	static boost::shared_ptr<MidiRegion> create (SessionContext&, XMLNode const&);
	/* from state over the sources given (a copy's) */
	static boost::shared_ptr<MidiRegion> create (SessionContext&, SourceList const&, XMLNode const&);

	boost::shared_ptr<MidiSource> midi_source (uint32_t n = 0) const;
	/* Replaces every source by the one given. */
	void clobber_sources (boost::shared_ptr<MidiSource>);

	double beat () const
	{
		sync ();
		return _beat;
	}
	double quarter_note () const
	{
		sync ();
		return _quarter_note;
	}
	double start_beats () const
	{
		sync ();
		return _start_beats;
	}
	double length_beats () const
	{
		sync ();
		return _length_beats;
	}

	/* A region glued to bars and beats back to its beats (position and
	 * length) after the tempo map changed. */
	void follow_tempo_map () override;

	/* Writes what the region plays as a standard MIDI file at path, timed
	 * from the region's start and ending at its end: a note still
	 * sounding at its end stops there, and a note-off whose note-on lies
	 * before its start is left out. False when the file cannot be written, with the reason in
	 * error (when given); what was at path is then left as it was. */
	bool do_export (std::string const& path, std::string* error = nullptr) const;

	/* A copy of the region (same start, length and settings, no
	 * playlist) over target, into which it first writes what its own
	 * source holds, so that edits of either no longer reach the other.
	 * Throws MidiSource::Failed when target's file cannot be written;
	 * null without a source of its own. */
	boost::shared_ptr<MidiRegion> clone (boost::shared_ptr<MidiSource> target) const;

	/* The region's own setters: the musical values follow. */
	using Region::set_position;
	void set_position (samplepos_t) override;
	void set_start (samplepos_t) override;
	void set_length (samplecnt_t) override;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

protected:
	/* a source still to be written (a region drawn empty) fits any length */
	samplecnt_t longest_length () const override;

private:
	MidiRegion (SessionContext&, SourceList const&, samplepos_t start, samplecnt_t length, std::string const& name);
	MidiRegion (SessionContext&, SourceList const&, XMLNode const&);
	void update_music () const;
	void read_music (XMLNode const&);
	/* Edits through the Region base (a playlist placing the region) do
	 * not reach us: the musical values follow the samples when these
	 * moved since they were last worked out or loaded. */
	void sync () const;

	mutable double _beat = 0;
	mutable double _quarter_note = 0;
	mutable double _start_beats = 0;
	mutable double _length_beats = 0;
	mutable samplepos_t _music_position = -1;
	mutable samplepos_t _music_start = -1;
	mutable samplecnt_t _music_length = -1;
};

} // namespace SORREL
