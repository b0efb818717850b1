/* Message catalogue of the GUI program. */
#pragma once

#ifndef GETTEXT_PACKAGE
#define GETTEXT_PACKAGE "gtk2_sorrel6"
#endif

#include <glib/gi18n-lib.h>
