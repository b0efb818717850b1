#include "processors/plugin_dspload_window.h"

#include "config/i18n.h"

PluginDSPLoadWindow::PluginDSPLoadWindow ()
	: SorrelWindow (_ ("Plugin DSP Load"))
{
}
