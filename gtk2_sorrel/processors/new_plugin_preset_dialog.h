/* NewPluginPresetDialog: asks for the name of a new preset of a plug-in;
 * a name one of its presets has already may be taken only with "Replace"
 * ticked. With favourite_only, a "New Favorite Only" button answers "no".
 *
 * GUI thread only. */
#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>

#include "sorrel/plugin.h"

#include "config/sorrel_dialog.h"

class NewPluginPresetDialog : public SorrelDialog
{
public:
	NewPluginPresetDialog (boost::shared_ptr<SORREL::Plugin>, std::string const& title,
			       bool favourite_only = false);

	std::string name () const { return _name.get_text (); }
	bool replace () const { return _replace.get_active (); }

	Gtk::Entry& name_entry () { return _name; }
	Gtk::CheckButton& replace_button () { return _replace; }
	Gtk::Button* add_button () const { return _add; }

private:
	Gtk::Entry _name;
	Gtk::CheckButton _replace;
	Gtk::Button* _add;
	std::vector<SORREL::Plugin::PresetRecord> _presets;

	void setup_sensitivity ();
};
