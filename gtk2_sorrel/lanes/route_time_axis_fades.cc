/* A track lane fading its regions over the editor's time ranges. */
#include "lanes/route_time_axis.h"

#include "kiln/memento_command.h"
#include "sorrel/audio_region.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_undo.h"

#include "lanes/time_selection.h"

void
RouteTimeAxisView::fade_range (TimeSelection& ranges)
{
	boost::shared_ptr<SORREL::Playlist> pl = playlist ();
	SORREL::Session* s = session ();
	if (!pl || !s) {
		return;
	}
	for (SORREL::AudioRange const& r : ranges) {
		for (boost::shared_ptr<SORREL::Region> const& reg : pl->regions_touched (r.start, r.end)) {
			boost::shared_ptr<SORREL::AudioRegion> ar =
				boost::dynamic_pointer_cast<SORREL::AudioRegion> (reg);
			if (!ar) {
				continue;
			}
			/* fade lengths and switches are no diffable properties */
			XMLNode* before = &ar->get_state ();
			ar->fade_range (r.start, r.end);
			s->undo ().add_command (new MementoCommand<SORREL::Region> (*ar, before, &ar->get_state ()));
		}
	}
}
