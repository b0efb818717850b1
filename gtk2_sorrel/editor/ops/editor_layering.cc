/*
 * Shows and refreshes the window that lists the layering order of regions at the edit position.
 * The window is created on first use and kept in the dialogs' slot, so later calls give the same
 * one a new context.
 */
#include "sorrel/playlist.h"
#include "sorrel/track.h"

#include "editing_dialogs/region_layering_order_editor.h"
#include "editor/editor_context.h"
#include "editor/editor_dialogs.h"
#include "editor/ops/layering.h"
#include "editor/pointer_dispatch.h"
#include "lanes/editor_commands.h"
#include "lanes/route_time_axis.h"

using SORREL::samplepos_t;

void
change_region_layering_order (EditorContext& ed, bool from_context_menu)
{
	samplepos_t const position = ed.get_preferred_edit_position (Editing::EDIT_IGNORE_NONE, from_context_menu);
	std::unique_ptr<RegionLayeringOrderEditor>& window = ed.dialogs ().layering_order_editor_slot ();

	RouteTimeAxisView* lane = ed.pointer ().clicked_routeview ();
	if (!lane) {
		// With no clicked lane an open window is hidden; a lane without a track or playlist leaves
		// it as it was.
		if (window) {
			window->hide ();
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
	// window refers to the slot itself, so reset stores the new editor there for later calls.
	if (!window) {
		window.reset (new RegionLayeringOrderEditor (ed.public_editor ()));
	}
	window->set_context (lane->name (), ed.session (), lane, pl, position);
	window->maybe_present ();
}

void
update_region_layering_order_editor (EditorContext& ed)
{
	std::unique_ptr<RegionLayeringOrderEditor> const& window = ed.dialogs ().layering_order_editor_slot ();
	// Refreshing goes through the full command, so the visibility test is what stops it from
	// opening a closed window.
	if (window && window->is_visible ()) {
		change_region_layering_order (ed, true);
	}
}
