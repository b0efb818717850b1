/* The arithmetic of the editor's time rulers: from the visible range and
 * the zoom, the spacing, label modulo and count of the marks of the
 * timecode, minutes:seconds and samples rulers, the scale of the
 * bars:beats ruler, and the marks of each. The editor keeps the scales
 * (Editor::RulerScales) and asks these for the marks of the range a ruler
 * or the grid is about to draw. Pure: any thread, nothing kept. */
#pragma once

#include <cstdint>
#include <vector>

#include "sorrel/tempo.h"
#include "sorrel/types.h"
#include "tableau/ruler.h"

#include "config/editing.h"

namespace RulerScales {

typedef SorrelCanvas::Ruler::Mark Mark;

enum TimecodeRulerScale {
	timecode_show_sub_frames = 0,
	timecode_show_frames,
	timecode_show_seconds,
	timecode_show_minutes,
	timecode_show_hours,
	timecode_show_many_hours
};

enum MinsecRulerScale {
	minsec_show_msecs = 0,
	minsec_show_seconds,
	minsec_show_minutes,
	minsec_show_hours,
	minsec_show_many_hours
};

enum BBTRulerScale {
	bbt_show_many = 0,
	bbt_show_64,
	bbt_show_16,
	bbt_show_4,
	bbt_show_1,
	bbt_show_quarters,
	bbt_show_eighths,
	bbt_show_sixteenths,
	bbt_show_thirtyseconds
};

/* what the rulers read of the session and the view */
struct Timebase {
	int64_t sample_rate = 48000;
	double timecode_fps = 30;
	bool drop = false;
	uint32_t subframes_per_frame = 100;
	double samples_per_pixel = 1;
	double canvas_width = 0;
	double samples_per_timecode_frame () const { return sample_rate / timecode_fps; }
};

/* the editor's ruler state; every field starts at 0, the beat
 * subdivision at 4 */
struct State {
	TimecodeRulerScale timecode_ruler_scale = timecode_show_sub_frames;
	int32_t timecode_label_modulo = 0;
	int32_t timecode_mark_count = 0;
	MinsecRulerScale minsec_ruler_scale = minsec_show_msecs;
	int64_t minsec_mark_interval = 0; // thousandths of a sample
	int32_t minsec_label_modulo = 0;
	int32_t minsec_mark_count = 0;
	int64_t samples_mark_interval = 0;

	BBTRulerScale bbt_ruler_scale = bbt_show_many;
	uint32_t bbt_bar_count = 0;
	int32_t bbt_mark_count = 0;
	uint32_t bbt_edge_label_on = 0;
	uint32_t bbt_accent_modulo = 0;
	uint32_t bbt_beat_subdivision = 4;
};

void set_timecode_ruler_scale (State&, Timebase const&, SORREL::samplepos_t lower, SORREL::samplepos_t upper);
void set_minsec_ruler_scale (State&, Timebase const&, SORREL::samplepos_t lower, SORREL::samplepos_t upper);
void set_samples_ruler_scale (State&, SORREL::samplepos_t lower, SORREL::samplepos_t upper);
void compute_bbt_ruler_scale (State&, SORREL::TempoMap const&, Editing::GridType, SORREL::samplepos_t lower,
			      SORREL::samplepos_t upper);

/* Mark generators: they append to marks, never clear it. */
void timecode_marks (State const&, Timebase const&, std::vector<Mark>& marks, double lower);
void minsec_marks (State const&, Timebase const&, std::vector<Mark>& marks, double lower, double upper);
void samples_marks (State const&, std::vector<Mark>& marks, double lower);
void current_bbt_points (State const&, SORREL::TempoMap const&, std::vector<SORREL::TempoMap::BBTPoint>&,
			 SORREL::samplepos_t lower, SORREL::samplepos_t upper);
void bbt_marks (State const&, SORREL::TempoMap const&, double samples_per_pixel, std::vector<Mark>& marks, double lower,
		double upper);

} // namespace RulerScales
