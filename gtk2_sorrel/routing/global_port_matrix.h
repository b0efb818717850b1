/* GlobalPortMatrixWindow: the connection manager of one data type (audio
 * or MIDI) for a session. The "audio-connection-manager" and
 * "midi-connection-manager" window proxies build one each, only while a
 * session is loaded.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "sorrel/chan_count.h"

#include "config/sorrel_window.h"

namespace SORREL {
class Session;
}

class GlobalPortMatrixWindow : public SorrelWindow
{
public:
	GlobalPortMatrixWindow (SORREL::Session*, SORREL::DataType);

	void set_session (SORREL::Session*);
};
