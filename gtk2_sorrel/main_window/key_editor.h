/* KeyEditor: the tool window that shows and edits the key bindings, one
 * tab per set of bindings. Built on first use by the "key-editor" window
 * proxy's creator and kept for the program's life.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "config/sorrel_window.h"

class KeyEditor : public SorrelWindow
{
public:
	KeyEditor ();
};
