/* The averaged spectra of the selection in the spectral analysis window,
 * which the editor makes on first use and keeps. GUI thread only. */
#include "editor/editor.h"

#include "analysis/analysis_window.h"

void
Editor::spectral_analyze (bool regions)
{
	if (!_analysis_window) {
		_analysis_window.reset (new AnalysisWindow ());
		if (_session) {
			_analysis_window->set_session (_session);
		}
		_analysis_window->show_all ();
	}
	if (regions) {
		_analysis_window->set_regionmode ();
	} else {
		_analysis_window->set_rangemode ();
	}
	_analysis_window->analyze ();
	_analysis_window->present ();
}

void
Editor::spectral_analyze_range_selection ()
{
	spectral_analyze (false);
}

void
Editor::spectral_analyze_region_selection ()
{
	spectral_analyze (true);
}
