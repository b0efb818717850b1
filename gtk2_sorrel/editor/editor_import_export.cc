/* The editor's side of import, export and drops: its public interface's
 * import and export commands hand over to ops/import.h and ops/export.h,
 * and a region dragged out of a side list is dropped here, as its insert
 * drag takes the editor itself. */
#include <cstring>

#include "sorrel/playlist.h"
#include "sorrel/region.h"
#include "sorrel/region_factory.h"
#include "sorrel/session.h"
#include "tableau/canvas.h"

#include "editor/drags/editor_drag.h"
#include "editor/editor.h"
#include "editor/marker_display.h"
#include "editor/ops/export.h"
#include "editor/ops/import.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"

using SORREL::samplepos_t;

bool
Editor::drop_region (boost::shared_ptr<SORREL::Region> region, int x, int y)
{
	if (!_session || !region) {
		return false;
	}
	SorrelCanvas::Duple const d = _track_canvas->window_to_canvas (SorrelCanvas::Duple (x, y));
	std::pair<TimeAxisView*, double> const under = trackview_by_y_position (d.y, false);
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (under.first);
	boost::shared_ptr<SORREL::Playlist> pl =
		rtv && rtv->is_track () ? rtv->playlist () : boost::shared_ptr<SORREL::Playlist> ();
	if (!pl) {
		return false;
	}
	/* the insert drag places it, starting and ending at the drop point so
	 * that the snap and its modifiers apply as to any drag */
	GdkEvent ev;
	memset (&ev, 0, sizeof (ev));
	ev.type = GDK_BUTTON_RELEASE;
	ev.button.x = d.x;
	ev.button.y = d.y;
	ev.button.button = 1;
	ev.button.time = GDK_CURRENT_TIME;
	if (Glib::RefPtr<Gdk::Window> w = _track_canvas->get_window ()) {
		int px, py;
		Gdk::ModifierType state;
		w->get_pointer (px, py, state);
		ev.button.state = state & ~(GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK);
	}
	samplepos_t const at = std::max (samplepos_t (0), pixel_to_sample (std::max (0.0, d.x)));
	RegionInsertDrag* drag = new RegionInsertDrag (this, SORREL::RegionFactory::create (region, true), rtv, at);
	if (!drag->primary ()) {
		/* a lane of the other data type */
		delete drag;
		return false;
	}
	uint32_t const depth = _session->undo_depth ();
	_drags->set (drag, &ev);
	_drags->end_grab (&ev);
	return _session->undo_depth () != depth;
}

void
Editor::external_audio_dialog ()
{
	::external_audio_dialog (*this);
}

void
Editor::session_import_dialog ()
{
	::session_import_dialog (*this);
}

void
Editor::do_import (std::vector<std::string> paths, Editing::ImportDisposition disposition, Editing::ImportMode mode,
		   SORREL::SrcQuality quality, SORREL::MidiTrackNameSource track_names,
		   SORREL::MidiTempoMapDisposition tempo, samplepos_t& pos,
		   boost::shared_ptr<SORREL::PluginInfo> instrument)
{
	::do_import (*this, paths, disposition, mode, quality, track_names, tempo, pos, instrument);
}

void
Editor::do_embed (std::vector<std::string> paths, Editing::ImportDisposition disposition, Editing::ImportMode mode,
		  samplepos_t& pos, boost::shared_ptr<SORREL::PluginInfo> instrument)
{
	::do_embed (*this, paths, disposition, mode, pos, instrument);
}

void
Editor::embed_audio_from_video (std::string path, samplepos_t pos, bool lock_position_to_video)
{
	::embed_audio_from_video (*this, path, pos, lock_position_to_video);
}

void
Editor::export_audio ()
{
	::export_audio (*this);
}

void
Editor::stem_export ()
{
	::stem_export (*this);
}

void
Editor::export_selection ()
{
	::export_selection (*this);
}

void
Editor::export_range ()
{
	::export_range (*this, _markers->menu_marker ());
}

void
Editor::cleanup_regions ()
{
	::cleanup_regions (*this);
}
