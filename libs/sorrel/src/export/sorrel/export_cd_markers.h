/* CD marker files: a CUE sheet or a cdrdao TOC file beside an exported
 * audio file, one track per CD marker of the exported span; and an MP4
 * chapter file, one chapter per mark.
 *
 * Track 1 starts at the file's start; each CD marker (a mark or a range
 * start flagged as CD) after the span's start begins the next track. A
 * marker at the span's start only names track 1. Times are written in
 * CD frames (75 a second) of the file's own rate.
 *
 * Writer thread only; the files are written under a temporary name and
 * renamed into place, so a failure leaves no half-written file. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sorrel/export_format_base.h"
#include "sorrel/types.h"

namespace SORREL {

class Session;

struct ExportCDTrack {
	uint64_t start; // frames from the file's start
	std::string title;
};

/* The tracks of the span [start, end) in a file that holds it from
 * frame `offset` on (padding minus what trimming dropped), at `ratio`
 * file frames per session frame, clamped to the file's `length`. */
std::vector<ExportCDTrack> export_cd_tracks (Session&, samplepos_t start, samplepos_t end, double ratio, int64_t offset,
					     uint64_t length, std::string const& first_title);

/* The chapters of an MP4 chapter file: the same, from every plain mark. */
std::vector<ExportCDTrack> export_chapters (Session&, samplepos_t start, samplepos_t end, double ratio, int64_t offset,
					    uint64_t length, std::string const& first_title);

/* "hh:mm:ss.mmm" of a frame count at a rate */
std::string chapter_time (uint64_t frames, uint32_t rate);

/* one "hh:mm:ss.mmm title" line a chapter, as chapter tools read them */
bool write_chapters_file (std::string const& path, std::vector<ExportCDTrack> const& chapters, uint32_t rate,
			  std::string& why);

/* "mm:ss:ff" of a frame count at a rate */
std::string cd_frame_time (uint64_t frames, uint32_t rate);

bool write_cue_file (std::string const& path, std::string const& audio_path, ExportFormatBase::FormatId,
		     std::string const& title, std::vector<ExportCDTrack> const&, uint32_t rate, std::string& why);
bool write_toc_file (std::string const& path, std::string const& audio_path, std::string const& title,
		     std::vector<ExportCDTrack> const&, uint64_t length, uint32_t rate, std::string& why);

} // namespace SORREL
