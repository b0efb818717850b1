/* Bringing existing audio and MIDI files into the session: the engine's
 * import copies them in a worker while a progress window polls it, then
 * the sources are placed as regions by the import mode; an embed uses the
 * files where they lie. Files dropped on the canvas come the same way, and
 * the source list's region is inserted at the edit point. The chooser here
 * is the least form of the import window. One import at a time: the
 * editor keeps the worker's record and the options window. GUI thread
 * only. */
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <glib.h>
#include <glibmm/refptr.h>

#include "sorrel/types.h"

#include "config/editing.h"

namespace Gdk {
class DragContext;
}
namespace Gtk {
class SelectionData;
}
namespace SORREL {
class AudioTrack;
class MidiTrack;
struct PluginInfo;
} // namespace SORREL

class EditorContext;

/* the import options window, for the selected tracks */
void external_audio_dialog (EditorContext&);
void session_import_dialog (EditorContext&);
/* copied into the session (import) or played where they are (embed); pos
 * -1: each file at its own timestamp */
void do_import (EditorContext&, std::vector<std::string> paths, Editing::ImportDisposition, Editing::ImportMode,
		SORREL::SrcQuality, SORREL::MidiTrackNameSource, SORREL::MidiTempoMapDisposition,
		SORREL::samplepos_t& pos, boost::shared_ptr<SORREL::PluginInfo> instrument);
void do_embed (EditorContext&, std::vector<std::string> paths, Editing::ImportDisposition, Editing::ImportMode,
	       SORREL::samplepos_t& pos, boost::shared_ptr<SORREL::PluginInfo> instrument);
/* the audio a video's file gave, onto a new track at pos; the file goes
 * in any case */
void embed_audio_from_video (EditorContext&, std::string path, SORREL::samplepos_t pos, bool lock_position_to_video);
/* each file copied into the session onto a new track of its own at pos,
 * one undo step each, then the session saved; a file that does not come is
 * named to the user. The number that came; the end of the longest in
 * end_out. */
int import_audio_files_as_tracks (EditorContext&, std::vector<std::string> const& paths, SORREL::samplepos_t pos,
				  SORREL::samplepos_t* end_out = 0);

/* the track of the lane n audio (MIDI) lanes into the selection, the last
 * lane past its end; empty when that lane is of another kind */
boost::shared_ptr<SORREL::AudioTrack> get_nth_selected_audio_track (EditorContext&, int n);
boost::shared_ptr<SORREL::MidiTrack> get_nth_selected_midi_track (EditorContext&, int n);

/* Drops of files: the local paths of a URI list (or of text holding one),
 * 0, or -1 when there is none. drop_paths imports them at the drop point
 * (x, y in the canvas widget) once the drop is answered; a null context
 * answers nothing. */
int convert_drop_to_paths (EditorContext&, std::vector<std::string>& paths, Gtk::SelectionData const&);
void drop_paths (EditorContext&, Glib::RefPtr<Gdk::DragContext> const&, int x, int y, Gtk::SelectionData const&,
		 guint time);

/* the source list's region at the edit point of the selected tracks */
void insert_source_list_selection (EditorContext&, float times);
