/* ProgressReporter: the mix-in of dialogs that show the progress of a long
 * engine operation. Every value the engine reports goes to the derived
 * class's update_progress_gui, then the engine's GUI idle signal lets
 * pending GUI events run (redraws, a click on Cancel).
 *
 * Called in the thread that does the work; from a worker thread the
 * derived class must only store the value, not touch widgets.
 */
#pragma once

#include "sorrel/progress.h"

class ProgressReporter : public SORREL::Progress
{
public:
	ProgressReporter () {}
	virtual ~ProgressReporter () {}

protected:
	virtual void update_progress_gui (float) = 0;

private:
	void set_overall_progress (float);
};
