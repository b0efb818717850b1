/*
 * Polls for step entry while it is switched on: a timer asks each MIDI lane among the track views
 * to check its step edit every 20 ms.
 */
#include <glibmm/main.h>

#include "editor/editor_context.h"
#include "editor/ops/step_entry.h"
#include "lanes/track_view_list.h"
#include "midi/midi_time_axis.h"

namespace {

bool
check_step_edit (EditorContext& ed)
{
	for (TimeAxisView* tv : ed.get_track_views ()) {
		if (MidiTimeAxisView* mtv = dynamic_cast<MidiTimeAxisView*> (tv)) {
			mtv->check_step_edit ();
		}
	}
	// True keeps the timeout alive; it ends by disconnecting.
	return true;
}

} // namespace

void
StepEntryPoll::status_change (EditorContext& ed, bool yn)
{
	if (yn) {
		start (ed);
	} else {
		stop ();
	}
}

void
StepEntryPoll::start (EditorContext& ed)
{
	// Without this a second start would leave two timers running.
	_connection.disconnect ();
	_connection = Glib::signal_timeout ().connect ([&ed] () { return check_step_edit (ed); }, 20);
}

void
StepEntryPoll::stop ()
{
	_connection.disconnect ();
}
