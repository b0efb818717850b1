/* SessionAudition: the session's auditioner and what it plays, owned by
 * the session (Session::audition ()). */

#pragma once

#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>

#include <kiln/signals.h>

#include "sorrel/types.h"

namespace SORREL {

class Auditioner;
class Region;
class Session;
struct PluginInfo;

class SessionAudition
{
public:
	explicit SessionAudition (Session&);
	~SessionAudition ();

	SessionAudition (SessionAudition const&) = delete;
	SessionAudition& operator= (SessionAudition const&) = delete;

	/* The auditioner (Auditioner): one file or region at a time played
	 * from its start through the auditioner's own outputs, apart from the
	 * transport, rolling or not (not into a render): an audio one's first
	 * two channels (a mono one on both) streamed from disk as the region
	 * plays (gain and fades included), at the session's rate; a MIDI one
	 * through the instrument set for MIDI auditions. Non-audio threads
	 * start, seek and cancel; audition_file throws Failed naming the file.
	 * An audition that reaches its end stops by itself. AuditionActive on
	 * start and cancel, in the calling thread, and false from the butler
	 * thread when it has played to its end. The position (from the start
	 * of the file or region) is for polling, and is told by
	 * AuditionProgress (position, length) from the butler thread about
	 * ten times a second while it plays. A file at another rate is
	 * converted with the quality given, as it plays. */
	void audition_file (std::string const& path, SrcQuality = SrcGood);
	/* the route auditions play through: its gain control scales them and
	 * its peak meter reads them (falling back to silence when an audition
	 * ends or is cancelled); null when it could not be made, and then
	 * nothing is auditioned */
	boost::shared_ptr<Auditioner> the_auditioner () const { return _auditioner; }
	void audition_region (boost::shared_ptr<Region>);
	bool is_auditioning () const;
	void cancel_audition ();
	void seek_audition (samplecnt_t);
	/* 0 to 100 of the audition's length */
	void seek_audition_to_percent (float);
	samplecnt_t audition_position () const;
	samplecnt_t audition_length () const;
	/* the instrument that MIDI files are auditioned with, null for none.
	 * Non-audio threads. */
	void set_audition_instrument (std::shared_ptr<PluginInfo>);
	std::shared_ptr<PluginInfo> audition_instrument ();
	Kiln::Signal1<void, bool> AuditionActive;
	Kiln::Signal2<void, samplecnt_t, samplecnt_t> AuditionProgress;

private:
	friend class Session;
	friend class SessionButler;

	void setup_auditioner ();
	void rt_audition (pframes_t nframes);
	/* the butler tells what the auditioner's process noted */
	void tell_audition_ended ();
	void tell_audition_progress ();
	void quieten_auditioner_meter ();

	Session& _session;
	boost::shared_ptr<Auditioner> _auditioner;
};

} // namespace SORREL
