#include "transport/transport_requests.h"

#include "sorrel/location.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_record.h"
#include "sorrel/session_transport.h"

#include "lanes/time_selection.h"

namespace TransportRequests {

namespace {
/* an outside master drives the transport; a running audition only ends */
bool
transport_is_ours (SORREL::Session* s)
{
	if (s->audition ().is_auditioning ()) {
		s->audition ().cancel_audition ();
		return false;
	}
	return !s->transport ().transport_master_is_external ();
}
} // namespace

void
roll (SORREL::Session* s)
{
	if (!s) {
		return;
	}
	/* an audition or an external master has the transport */
	if (s->audition ().is_auditioning () || s->transport ().transport_master_is_external ()) {
		return;
	}
	bool const rolling = s->transport ().transport_rolling ();
	/* a roll leaves loop play, unless looping is a mode */
	if (s->transport ().get_play_loop ()) {
		if (!SORREL::Config->get_loop_is_mode ()) {
			s->transport ().request_play_loop (false, false);
		}
	} else if (s->transport ().get_play_range ()) {
		s->transport ().request_play_range (nullptr, true);
	}
	if (!rolling) {
		s->transport ().request_transport_speed (1.0);
	}
}

void
stop (SORREL::Session* s)
{
	if (!s) {
		return;
	}
	/* stop ends what is heard: an audition first */
	if (s->audition ().is_auditioning ()) {
		s->audition ().cancel_audition ();
		return;
	}
	s->transport ().request_stop (false, true, SORREL::TRS_UI);
}

void
toggle_roll (SORREL::Session* s, bool with_abort, bool roll_out_of_bounded_mode,
	     TimeSelection const* follow_edits_range)
{
	if (!s || !transport_is_ours (s)) {
		return;
	}
	if (s->transport ().transport_rolling ()) {
		if (roll_out_of_bounded_mode) {
			/* out of loop or range play, rolling on */
			if (s->transport ().get_play_loop ()) {
				s->transport ().request_play_loop (false, s->record ().record_status () ==
										  SORREL::SessionRecord::Recording);
			} else if (s->transport ().get_play_range ()) {
				s->transport ().request_cancel_play_range ();
			}
			return;
		}
		/* with abort the engine drops the takes instead of keeping them */
		s->transport ().request_stop (with_abort, true, SORREL::TRS_UI);
		return;
	}
	if (with_abort) {
		return;
	}
	if (s->transport ().get_play_loop () && SORREL::Config->get_loop_is_mode ()) {
		if (SORREL::Location* loop = s->locations ()->auto_loop_location ()) {
			s->transport ().request_locate (loop->start (), SORREL::MustRoll, SORREL::TRS_UI);
			return;
		}
	}
	if (follow_edits_range && !follow_edits_range->empty () &&
	    follow_edits_range->front ().start == s->transport ().transport_sample ()) {
		s->transport ().request_play_range (follow_edits_range, true);
		s->transport ().set_requested_return_sample (follow_edits_range->front ().start);
	}
	s->transport ().request_transport_speed (1.0);
}

void
roll_from_playhead (SORREL::Session* s, bool forwards)
{
	if (!s) {
		return;
	}
	/* an outside master drives the transport */
	if (s->transport ().transport_master_is_external ()) {
		return;
	}
	/* a running audition only ends */
	if (s->audition ().is_auditioning ()) {
		s->audition ().cancel_audition ();
		return;
	}
	s->transport ().request_transport_speed (forwards ? 1.0 : -1.0, true, SORREL::TRS_UI);
}

void
set_speed (SORREL::Session* s, double speed, bool as_default)
{
	if (s) {
		s->transport ().request_transport_speed (speed, as_default, SORREL::TRS_UI);
	}
}

void
set_speed_nonzero (SORREL::Session* s, double speed, bool as_default)
{
	if (s) {
		s->transport ().request_transport_speed_nonzero (speed, as_default, SORREL::TRS_UI);
	}
}

void
halt (SORREL::Session* s, bool abort, bool clear_state)
{
	if (s) {
		s->transport ().request_stop (abort, clear_state, SORREL::TRS_UI);
	}
}

} // namespace TransportRequests
