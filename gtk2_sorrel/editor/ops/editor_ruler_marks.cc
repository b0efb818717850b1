/*
 * Supplies the rulers' marks by passing the scale state and the ruler's range to RulerScales. That
 * state has to be filled beforehand by the ruler scale functions, since nothing here computes it.
 * Without a session the marks vector is left as it came in.
 */
#include "sorrel/session.h"
#include "sorrel/tempo.h"

#include "editor/editor_context.h"
#include "editor/ops/ruler_marks.h"
#include "editor/ruler_scales.h"
#include "editor/time_bars.h"

using SorrelCanvas::Ruler;

void
metric_get_timecode (EditorContext& ed, std::vector<Ruler::Mark>& marks, double lower, double, int)
{
	if (ed.session ()) {
		RulerScales::timecode_marks (ed.time_bars ().state (), ed.time_bars ().timebase (), marks, lower);
	}
}

void
metric_get_minsec (EditorContext& ed, std::vector<Ruler::Mark>& marks, double lower, double upper, int)
{
	if (ed.session ()) {
		RulerScales::minsec_marks (ed.time_bars ().state (), ed.time_bars ().timebase (), marks, lower, upper);
	}
}

void
metric_get_samples (EditorContext& ed, std::vector<Ruler::Mark>& marks, double lower, double, int)
{
	if (ed.session ()) {
		RulerScales::samples_marks (ed.time_bars ().state (), marks, lower);
	}
}

// Besides the state, these marks need the session's tempo map and the current zoom in samples per
// pixel.
void
metric_get_bbt (EditorContext& ed, std::vector<Ruler::Mark>& marks, double lower, double upper, int)
{
	if (SORREL::Session* session = ed.session ()) {
		RulerScales::bbt_marks (ed.time_bars ().state (), session->tempo_map (),
					(double) ed.get_current_zoom (), marks, lower, upper);
	}
}
