/*
 * Checks that each progress value reported through the engine's interface reaches the display
 * unaltered, and that the idle signal is raised after the display update and not before it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sorrel/gui_support.h"

#include "config/progress_reporter.h"

namespace {

struct Bar : public ProgressReporter {
	std::vector<float> shown;
	void update_progress_gui (float p) { shown.push_back (p); }
	/* as the engine reports: through its progress interface */
	void report (float p) { static_cast<SORREL::Progress&> (*this).set_overall_progress (p); }
};

} // namespace

TEST (ProgressReporter, EveryValueReachesTheDisplayThenTheGuiRuns)
{
	Bar bar;
	std::vector<float> seen_at_idle;
	{
		Kiln::ScopedConnection c;
		// The -99 would show an idle signal that came before any display update. The connection
		// ends with this block, so the last report runs without a listener.
		SORREL::GUIIdle.connect_same_thread (
			c, [&] () { seen_at_idle.push_back (bar.shown.empty () ? -99 : bar.shown.back ()); });
		for (float p : { 0.25f, 0.25f, 1.5f, -1.0f }) {
			bar.report (p);
		}
	}
	EXPECT_EQ ((std::vector<float> { 0.25f, 0.25f, 1.5f, -1.0f }), bar.shown) << "unchanged, repeated values too";
	EXPECT_EQ (bar.shown, seen_at_idle) << "the idle signal follows each display update";

	bar.report (0.5f);
	EXPECT_EQ (5u, bar.shown.size ()) << "with nothing connected only the display changes";
}
