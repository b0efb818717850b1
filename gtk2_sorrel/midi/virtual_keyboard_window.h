/* VirtualKeyboardWindow: the on-screen MIDI keyboard, built by the
 * "virtual-keyboard" window proxy's creator, which then hands it the
 * current session.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "config/sorrel_window.h"

class VirtualKeyboardWindow : public SorrelWindow
{
public:
	VirtualKeyboardWindow ();
};
