/* The editor's export commands: each opens the export window for its kind
 * of export (the session, stems, the time selection, a range marker, a
 * region); a MIDI region is written as a MIDI file. Also a direct export of
 * spans to WAV files for callers without a window, the writing of regions
 * and time ranges straight into new files of the sound folder, and the
 * clean-up of the session's unused whole-file regions. GUI thread only. */
#pragma once

#include <list>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "sorrel/types.h"

namespace SORREL {
class AudioPort;
class AudioRegion;
class ChanCount;
class Playlist;
} // namespace SORREL

class EditorContext;
class RegionSelection;
class SorrelMarker;
class TimeSelection;

void export_audio (EditorContext&);
void stem_export (EditorContext&);
/* the time selection; nothing when there is none */
void export_selection (EditorContext&);
/* the range of the marker; a plain marker or an empty range has nothing
 * to export */
void export_range (EditorContext&, SorrelMarker*);
/* the first selected region: an audio region over its track's output, a
 * MIDI region as a MIDI file */
void export_region (EditorContext&);
void cleanup_regions (EditorContext&);

/* One WAV file of the session range per target (its audio ports), rendered
 * by the engine in one pass with a progress window; "" when every file was
 * written, otherwise why not ("cancelled" for Cancel). */
struct ExportTarget {
	std::string path;
	std::vector<boost::weak_ptr<SORREL::AudioPort>> ports;
};
std::string export_session_range (EditorContext&, std::vector<ExportTarget> const&);
/* the same over start up to end (not included); range_id and name name
 * the span */
std::string export_span (EditorContext&, std::vector<ExportTarget> const&, SORREL::samplepos_t start,
			 SORREL::samplepos_t end, std::string const& range_id, std::string const& name);
/* the targets of a stem export into folder: one file per track */
std::vector<ExportTarget> stem_targets (EditorContext&, std::string const& folder);

/* Straight into new WAV files of the session's sound folder, one per
 * channel, without a window. The time selection when there is one, else
 * the selected regions. */
void write_selection (EditorContext&);
/* every audio region of the selection; -1 at the first that fails */
int write_region_selection (EditorContext&, RegionSelection&);
/* each selected audio track's playlist over the ranges; -1 at the first
 * that fails */
int write_audio_selection (EditorContext&, TimeSelection&);
/* path is left empty: the files are named after the region. Nothing is
 * written for a region that is its whole first source. */
bool write_region (EditorContext&, std::string path, boost::shared_ptr<SORREL::AudioRegion>);
/* the ranges one after the other with silence between them */
bool write_audio_range (EditorContext&, SORREL::Playlist&, SORREL::ChanCount const&, std::list<SORREL::AudioRange>&);
