/* BundleManager: the dialog that lists the session's user bundles, built
 * for the current session by the "bundle-manager" window proxy's creator.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include "config/sorrel_dialog.h"

namespace SORREL {
class Session;
}

class BundleManager : public SorrelDialog
{
public:
	BundleManager (SORREL::Session*);
};
