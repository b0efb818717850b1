/*
 * Pulls note starts and ends toward a beat grid and returns the moves as a diff command, which the
 * caller still has to apply. The constructor turns grids into whole ticks and percentages into
 * fractions. For each note, operator() counts ticks from the origin, passes the snapped edges
 * through quantized and records only what differs.
 */
#include "sorrel/quantize.h"

#include <algorithm>
#include <cmath>

namespace SORREL {

namespace {

int64_t
grid_ticks (double beats)
{
	// At least one tick, since nearest_line divides by it.
	return std::max<int64_t> (1, llround (beats * Horolog::Beats::PPQN));
}

/* nearest multiple of g, the later one at a tie, for negative t too */
int64_t
nearest_line (int64_t t, int64_t g)
{
	// Division truncates toward zero, so negative times step down a line: t = -5, g = 4 gives k =
	// -2, remainder 3, hence line -1.
	int64_t k = t / g;
	if (t % g != 0 && t < 0) {
		--k;
	}
	return (t - k * g) * 2 >= g ? k + 1 : k;
}

} // namespace

Quantize::Quantize (bool snap_start, bool snap_end, double start_grid, double end_grid, float strength, float swing,
		    float threshold)
	: _snap_start (snap_start)
	, _snap_end (snap_end)
	, _start_grid (grid_ticks (start_grid))
	, _end_grid (grid_ticks (end_grid))
	, _strength (std::max (0.0, std::min (100.0, (double) strength)) / 100.0)
	, _swing (swing / 100.0)
	, _threshold (threshold)
{
}

int64_t
Quantize::quantized (int64_t t, int64_t g) const
{
	const int64_t k = nearest_line (t, g);
	int64_t line = k * g;
	if (k % 2 != 0) {
		line += llround (_swing * g / 3.0);
	}
	const int64_t delta = line - t;
	if (std::fabs ((double) delta) < _threshold) {
		return t;
	}
	return t + llround (delta * _strength);
}

MidiModel::NoteDiffCommand*
Quantize::operator() (MidiModel& model, std::vector<MidiModel::NotePtr> const& notes, Horolog::Beats origin) const
{
	typedef MidiModel::NoteDiffCommand Cmd;
	Cmd* cmd = model.new_note_diff_command ("quantize");
	const int64_t o = origin.to_ticks ();
	for (MidiModel::NotePtr const& n : notes) {
		const int64_t start = n->time ().to_ticks () - o, end = n->end_time ().to_ticks () - o;
		// -o is source time 0, so no start lands before it.
		const int64_t new_start = std::max (-o, _snap_start ? quantized (start, _start_grid) : start);
		int64_t new_end = _snap_end ? quantized (end, _end_grid) : new_start + (end - start);
		if (_snap_end && new_end <= new_start) {
			new_end = new_start + _end_grid;
		}
		if (new_start != start) {
			cmd->change (n, Cmd::StartTime, Horolog::Beats::ticks (new_start + o));
		}
		if (new_end - new_start != end - start) {
			cmd->change (n, Cmd::Length, Horolog::Beats::ticks (new_end - new_start));
		}
	}
	return cmd;
}

} // namespace SORREL
