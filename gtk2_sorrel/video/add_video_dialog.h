/* AddVideoDialog: the dialog that picks the video file of the session's
 * video timeline, built for the current session by the "add-video"
 * window proxy's creator.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "config/sorrel_dialog.h"

namespace SORREL {
class Session;
}

class AddVideoDialog : public SorrelDialog
{
public:
	AddVideoDialog (SORREL::Session*);
};
