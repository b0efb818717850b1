/* MissingFileSourceDialog: tells, once a session has loaded, which of its
 * source files were not found and stand in as silence (or empty MIDI).
 * Built on the stack, run modally, destroyed.
 *
 * GUI thread only.
 */
#pragma once

#include <list>
#include <string>

#include "config/sorrel_dialog.h"
#include "sorrel/chan_count.h"

class MissingFileSourceDialog : public SorrelDialog
{
public:
	MissingFileSourceDialog (SORREL::Session*, std::list<std::string> const& files, SORREL::DataType type);
};
