/* SpeakerDialog: the tool window in which the user edits a speaker
 * layout of the engine, built on first use by the "speaker-config" window
 * proxy.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "config/sorrel_window.h"

class SpeakerDialog : public SorrelWindow
{
public:
	SpeakerDialog ();
};
