/* The marks of the time rulers, and of the grid lines that follow them,
 * between lower and upper (in samples) by the scales the rulers last
 * computed, appended to marks; none without a session. The rulers' metrics and the grid ask
 * for them. GUI thread only. */
#pragma once

#include <vector>

#include "tableau/ruler.h"

class EditorContext;

void metric_get_timecode (EditorContext&, std::vector<SorrelCanvas::Ruler::Mark>&, double lower, double upper,
			  int maxchars);
void metric_get_minsec (EditorContext&, std::vector<SorrelCanvas::Ruler::Mark>&, double lower, double upper,
			int maxchars);
void metric_get_samples (EditorContext&, std::vector<SorrelCanvas::Ruler::Mark>&, double lower, double upper,
			 int maxchars);
void metric_get_bbt (EditorContext&, std::vector<SorrelCanvas::Ruler::Mark>&, double lower, double upper, int maxchars);
