/*
 * Creates the rhythm ferret on first use, then hands it the current session on each call before
 * raising it.
 */
#include "editor/editor.h"
#include "editor/rhythm_ferret.h"

void
Editor::show_rhythm_ferret ()
{
	if (!_rhythm_ferret) {
		_rhythm_ferret.reset (new RhythmFerret (*this));
	}
	_rhythm_ferret->set_session (_session);
	_rhythm_ferret->show ();
	_rhythm_ferret->present ();
}
