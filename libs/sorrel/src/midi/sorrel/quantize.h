/* Quantize: moves note starts and ends toward a grid in beats, as one
 * note diff command of the notes' model.
 *
 * Each edge goes to its nearest grid line (the later one at a tie); with
 * swing, every second line is moved later by swing percent of a third of
 * the grid (100 % gives a triplet feel, negative swing moves it earlier).
 * An edge closer to its line than the threshold (ticks) stays; strength
 * says how much of the way (percent) the edge moves. A note keeps its
 * length when only its start is snapped, and never ends up shorter than
 * nothing: an end snapped onto or before its start lies one end grid
 * after it.
 *
 * GUI thread, like the commands it makes. */
#pragma once

#include <vector>

#include "sorrel/midi_model.h"

namespace SORREL {

class Quantize
{
public:
	/* grids in beats, strength and swing in percent, threshold in ticks */
	Quantize (bool snap_start, bool snap_end, double start_grid, double end_grid, float strength, float swing,
		  float threshold);

	/* A command named "quantize" that moves the notes given; origin: a
	 * source time on a grid line (the grid counts from there). */
	MidiModel::NoteDiffCommand* operator() (MidiModel&, std::vector<MidiModel::NotePtr> const&,
						Horolog::Beats origin = Horolog::Beats ()) const;

	/* where one edge goes (ticks from the origin), grid in ticks */
	int64_t quantized (int64_t ticks, int64_t grid) const;

private:
	bool _snap_start;
	bool _snap_end;
	int64_t _start_grid;
	int64_t _end_grid;
	double _strength;
	double _swing;
	double _threshold;
};

} // namespace SORREL
