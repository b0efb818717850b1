/* VirtualKeyboardWindow: the on-screen MIDI keyboard, built by the
 * "virtual-keyboard" window proxy's creator, which then hands it the
 * current session. The arrow keys switch its octave.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "config/sorrel_window.h"
#include "midi/piano_keyboard.h"

class VirtualKeyboardWindow : public SorrelWindow
{
public:
	VirtualKeyboardWindow ();

	APianoKeyboard& keyboard () { return _keyboard; }

private:
	APianoKeyboard _keyboard;
};
