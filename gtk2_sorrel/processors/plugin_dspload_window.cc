#include "processors/plugin_dspload_window.h"

#include "app/i18n.h"

PluginDSPLoadWindow::PluginDSPLoadWindow ()
	: SorrelWindow (_ ("Plugin DSP Load"))
{
}
