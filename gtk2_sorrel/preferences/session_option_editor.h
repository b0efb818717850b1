/* SessionOptionEditor: the session properties window, built for one
 * session by the "session-options-editor" window proxy's creator.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "config/sorrel_window.h"

namespace SORREL {
class Session;
}

class SessionOptionEditor : public SorrelWindow
{
public:
	/* the application's current session, which may be none */
	SessionOptionEditor (SORREL::Session*);
};
