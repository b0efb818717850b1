/*
 * Gives a SorrelWindow a translated title and adds nothing else to it.
 */
#include "plugin_dspload_window.h"

#include "i18n.h"

PluginDSPLoadWindow::PluginDSPLoadWindow ()
	: SorrelWindow (_("Plugin DSP Load"))
{
}
