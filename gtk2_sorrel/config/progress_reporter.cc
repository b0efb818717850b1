#include "config/progress_reporter.h"

#include "sorrel/gui_support.h"

void
ProgressReporter::set_overall_progress (float p)
{
	/* no clamping, no throttling: every report reaches the display */
	update_progress_gui (p);
	SORREL::GUIIdle (); /* EMIT SIGNAL */
}
