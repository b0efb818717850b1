/* MissingPluginDialog: tells, once a session has loaded, which of its
 * plug-ins this system does not have; they stand in as inactive stubs.
 * Built on the stack, run modally, destroyed.
 *
 * GUI thread only.
 */
#pragma once

#include <list>
#include <string>

#include "config/sorrel_dialog.h"

class MissingPluginDialog : public SorrelDialog
{
public:
	MissingPluginDialog (SORREL::Session*, std::list<std::string> const& plugins);
};
