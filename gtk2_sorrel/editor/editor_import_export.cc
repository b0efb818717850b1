/* The editor's side of import and export: its public interface's import
 * and export commands hand over to ops/import.h and ops/export.h. */
#include "sorrel/region.h"
#include "sorrel/session.h"

#include "editor/editor.h"
#include "editor/marker_display.h"
#include "editor/ops/export.h"
#include "editor/ops/import.h"

using SORREL::samplepos_t;

// The leading :: is needed in each of these functions: inside a member, the plain name finds the
// member itself and hides the free function.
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

// The position is passed on by reference, so a new value written by the free function reaches the
// caller. The paths are a copy, and changing them leaves the caller's list alone.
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

// Path and position come by value here, so nothing is reported back.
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

// The marker is asked for at the moment of the call, so the export gets whichever one the marker
// display holds then.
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
