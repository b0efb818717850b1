/* The session's auditions: what the auditioner plays, and what the butler
 * tells of it. */
#include "sorrel/session_audition.h"

#include "sorrel/session.h"
#include "sorrel/session_render.h"
#include "sorrel/session_routes.h"

#include <cmath>

#include <kiln/error.h>

#include "sorrel/auditioner.h"
#include "sorrel/io.h"
#include "sorrel/meter.h"
#include "sorrel/port.h"

namespace SORREL {

SessionAudition::SessionAudition (Session& s)
	: _session (s)
{
}

SessionAudition::~SessionAudition () = default;

SessionAudition&
Session::audition ()
{
	return *_audition;
}

SessionAudition const&
Session::audition () const
{
	return *_audition;
}

void
SessionAudition::setup_auditioner ()
{
	boost::shared_ptr<Auditioner> a (new Auditioner (_session));
	try {
		a->init ();
	} catch (std::exception const& e) {
		Kiln::error << "Cannot create the auditioner: " << e.what () << endmsg;
		return;
	}
	/* its outputs go where the master's go */
	const uint32_t n = _session.routes ().master_out ()
				   ? _session.routes ().master_out ()->output ()->n_ports ().n_audio ()
				   : 0;
	for (uint32_t i = 0; n > 0 && i < a->output ()->n_ports ().n_audio (); ++i) {
		std::vector<std::string> to;
		if (boost::shared_ptr<AudioPort> p =
			    _session.routes ().master_out ()->output ()->audio (std::min (i, n - 1))) {
			p->get_connections (to);
		}
		for (std::string const& other : to) {
			a->output ()->connect (i, other);
		}
	}
	_auditioner = a;
}

void
SessionAudition::rt_audition (pframes_t nframes)
{
	/* not into a render, which plays faster than the reader is filled */
	if (_auditioner && !_session._render->rendering ()) {
		_auditioner->rt_run (nframes);
	}
}

void
SessionAudition::audition_region (boost::shared_ptr<Region> r)
{
	if (_auditioner && r && _auditioner->audition (r)) {
		AuditionActive (true); /* EMIT SIGNAL */
	}
}

bool
SessionAudition::is_auditioning () const
{
	return _auditioner && _auditioner->auditioning ();
}

samplecnt_t
SessionAudition::audition_position () const
{
	return _auditioner ? _auditioner->position () : 0;
}

samplecnt_t
SessionAudition::audition_length () const
{
	return _auditioner ? _auditioner->length () : 0;
}

void
SessionAudition::set_audition_instrument (std::shared_ptr<PluginInfo> p)
{
	if (_auditioner) {
		_auditioner->set_instrument (p);
	}
}

std::shared_ptr<PluginInfo>
SessionAudition::audition_instrument ()
{
	return _auditioner ? _auditioner->instrument () : std::shared_ptr<PluginInfo> ();
}

void
SessionAudition::seek_audition (samplecnt_t pos)
{
	if (_auditioner) {
		_auditioner->seek (pos);
	}
}

void
SessionAudition::seek_audition_to_percent (float percent)
{
	const double p = std::max (0.0, std::min (100.0, (double) percent));
	seek_audition ((samplecnt_t) llrint (p * (double) audition_length () / 100.0));
}

void
SessionAudition::quieten_auditioner_meter ()
{
	/* it stops running with the audition: its last reading would stay */
	if (_auditioner) {
		_auditioner->peak_meter ()->reset ();
	}
}

void
SessionAudition::cancel_audition ()
{
	if (!_auditioner) {
		return;
	}
	/* one that played out but is not told yet is told here */
	const bool was = _auditioner->auditioning () || _auditioner->take_ended ();
	_auditioner->cancel ();
	quieten_auditioner_meter ();
	if (was) {
		AuditionActive (false); /* EMIT SIGNAL */
	}
}

void
SessionAudition::tell_audition_progress ()
{
	if (_auditioner && _auditioner->take_progress () && _auditioner->auditioning ()) {
		AuditionProgress (_auditioner->position (), _auditioner->length ()); /* EMIT SIGNAL */
	}
}

void
SessionAudition::tell_audition_ended ()
{
	/* a new audition started since is not over */
	if (_auditioner && _auditioner->take_ended () && !_auditioner->auditioning ()) {
		quieten_auditioner_meter ();
		AuditionActive (false); /* EMIT SIGNAL */
	}
}

} // namespace SORREL
