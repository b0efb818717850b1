/* TransportRequests: the one way the GUI asks the engine to roll, stop or
 * change speed, and the roll rules in one place. A roll does nothing while
 * an outside transport master has the transport, and a running audition
 * only ends; a roll leaves loop play unless looping is a mode (a stopped
 * transport in that mode starts the loop again) and ends range play, or
 * rolls out of them on request. The plain requests (scrubs, the shuttle,
 * drags, commands that need the transport still) pass here too, as they
 * are. GUI thread only; nothing here blocks: the engine carries the
 * requests out in its own time.
 */
#pragma once

namespace SORREL {
class Session;
}

class TimeSelection;

namespace TransportRequests {

/* the transport bar's play: rolling on from where the transport is */
void roll (SORREL::Session*);
/* the transport bar's stop: an audition first */
void stop (SORREL::Session*);
/* the space bar: stops a rolling transport (dropping the takes with
 * abort) or, out of a bounded mode, rolls on out of it; starts a stopped
 * one, over the time selection when "follow edits" puts it at its start */
void toggle_roll (SORREL::Session*, bool with_abort, bool roll_out_of_bounded_mode,
		  TimeSelection const* follow_edits_range);
/* the playhead's commands: normal speed one way or the other */
void roll_from_playhead (SORREL::Session*, bool forwards);

/* a plain change of speed (0 stops); the non-zero one ignores 0 */
void set_speed (SORREL::Session*, double speed, bool as_default = true);
void set_speed_nonzero (SORREL::Session*, double speed, bool as_default = true);
/* a plain stop; with abort what was captured is not kept */
void halt (SORREL::Session*, bool abort = false, bool clear_state = false);

} // namespace TransportRequests
