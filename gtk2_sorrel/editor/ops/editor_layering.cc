/* The editor's "Choose Top Region" window: it shows the stack of regions
 * at the edit position on the lane the user last clicked. */
#include "sorrel/playlist.h"
#include "sorrel/track.h"

#include "editing_dialogs/region_layering_order_editor.h"
#include "editor/editor.h"
#include "lanes/route_time_axis.h"

using SORREL::samplepos_t;

void
Editor::change_region_layering_order (bool from_context_menu)
{
	samplepos_t const position = get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, from_context_menu);

	RouteTimeAxisView* lane = clicked_routeview ();
	if (!lane) {
		if (_layering_order_editor) {
			_layering_order_editor->hide ();
		}
		return;
	}
	boost::shared_ptr<SORREL::Track> track = lane->track ();
	if (!track) {
		return;
	}
	boost::shared_ptr<SORREL::Playlist> pl = track->playlist ();
	if (!pl) {
		return;
	}
	if (!_layering_order_editor) {
		_layering_order_editor.reset (new RegionLayeringOrderEditor (*this));
	}
	_layering_order_editor->set_context (lane->name (), _session, lane, pl, position);
	_layering_order_editor->maybe_present ();
}

void
Editor::update_region_layering_order_editor ()
{
	if (_layering_order_editor && _layering_order_editor->is_visible ()) {
		change_region_layering_order (true);
	}
}
