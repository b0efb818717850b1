/* ExportVideoDialog: the dialog that exports the session's mix together
 * with a video file. One instance, built on first use by the
 * "video-export" window proxy and kept.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "kiln/scoped_connections.h"

#include "config/sorrel_dialog.h"

class ExportVideoDialog : public SorrelDialog, public Kiln::ScopedConnectionList
{
public:
	ExportVideoDialog ();
};
