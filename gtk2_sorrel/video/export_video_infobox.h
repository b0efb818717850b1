/* ExportVideoInfobox: the notice shown before a video export, about codec
 * licences and the manual's chapter on it; it asks whether to open that
 * chapter and offers not to be shown again. The caller acts on both.
 *
 * GUI thread only; modal. */
#pragma once

#include <string>

#include <gtkmm/checkbutton.h>

#include "config/sorrel_dialog.h"

namespace SORREL {
class Session;
}

class ExportVideoInfobox : public SorrelDialog
{
public:
	ExportVideoInfobox (SORREL::Session*);
	~ExportVideoInfobox ();

	bool dont_show_again () { return showagain_checkbox.get_active (); }

	/* the manual's address the notice names, without the chapter: the
	 * engine configuration's "reference-manual-url" */
	static std::string manual_base ();

	Gtk::CheckButton& dont_show_box () { return showagain_checkbox; }

private:
	Gtk::CheckButton showagain_checkbox;
};
