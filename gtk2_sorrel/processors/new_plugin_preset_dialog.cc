/*
 * Builds the dialog and keeps its Add button in step with the name field and the replace tick. The
 * constructor copies the plug-in's presets once, then connects both widgets to one check and runs
 * it at the end, so that the buttons start out right.
 */
#include "processors/new_plugin_preset_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "config/i18n.h"

NewPluginPresetDialog::NewPluginPresetDialog (boost::shared_ptr<SORREL::Plugin> p, std::string const& title,
					      bool favourite_only)
	: SorrelDialog (title, false, false)
	, _replace (_ ("Replace existing preset with this name"))
{
	Gtk::HBox* h = Gtk::manage (new Gtk::HBox);
	h->set_spacing (6);
	h->pack_start (*Gtk::manage (new Gtk::Label (_ ("Name of new preset"))));
	h->pack_start (_name);
	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (*h);
	get_vbox ()->pack_start (_replace);

	Gtk::Dialog::add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	if (favourite_only) {
		Gtk::Dialog::add_button (_ ("New Favorite Only"), Gtk::RESPONSE_NO);
	}
	_add = Gtk::Dialog::add_button (Gtk::Stock::ADD, Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);
	// Enter in the name field gives the default response, the same as Add.
	_name.set_activates_default (true);

	show_all ();
	if (p) {
		_presets = p->get_presets ();
	}
	_name.signal_changed ().connect (sigc::mem_fun (*this, &NewPluginPresetDialog::setup_sensitivity));
	_replace.signal_toggled ().connect (sigc::mem_fun (*this, &NewPluginPresetDialog::setup_sensitivity));
	setup_sensitivity ();
}

// With a preset named "Warm", typing "Warm" leaves Add off until the tick is set, while "Warm 2"
// enables Add at once.
void
NewPluginPresetDialog::setup_sensitivity ()
{
	Glib::ustring const n = _name.get_text ();
	if (n.empty ()) {
		_replace.set_sensitive (false);
		_add->set_sensitive (false);
		return;
	}
	for (SORREL::Plugin::PresetRecord const& r : _presets) {
		if (n.compare (r.label) == 0) {
			_replace.set_sensitive (true);
			_add->set_sensitive (_replace.get_active ());
			return;
		}
	}
	_replace.set_sensitive (false);
	_add->set_sensitive (true);
}
