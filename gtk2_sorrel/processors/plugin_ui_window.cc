#include "processors/plugin_ui_window.h"

#include <algorithm>

#include "guikit/gtk_ui.h"
#include "sorrel/automation_control.h"
#include "sorrel/plugin_insert.h"

#include "config/i18n.h"
#include "processors/plugin_presets_ui.h"

using boost::shared_ptr;
using namespace SORREL;

GenericPluginControls::GenericPluginControls (shared_ptr<PluginInsert> pi)
	: _table (1, 2, false)
{
	shared_ptr<Plugin> const plugin = pi->plugin ();
	uint32_t row = 0;
	for (uint32_t port = 0; plugin && port < plugin->port_count (); ++port) {
		shared_ptr<AutomationControl> c = pi->control (port);
		if (!c) {
			continue;
		}
		Plugin::PortInfo const& info = plugin->port_info (port);
		double const lower = c->lower ();
		double const upper = c->upper () > lower ? c->upper () : lower + 1.0;
		/* switches and whole numbers move in steps of one */
		bool const whole = info.toggled || info.integer;
		double const step = whole ? 1.0 : (upper - lower) / 100.0;
		/* no page: the slider reaches the top of the range */
		Gtk::Adjustment* adj = Gtk::manage (new Gtk::Adjustment (lower, lower, upper, step, 10 * step, 0));
		ControlRow* r = new ControlRow { port, c, Gtk::manage (new Gtk::HScale (*adj)), false };
		_rows.push_back (r);
		r->scale->set_digits (whole ? 0 : 2);
		r->scale->set_value_pos (Gtk::POS_RIGHT);
		r->scale->set_size_request (240, -1);
		r->scale->set_value (c->get_value ());
		r->scale->signal_value_changed ().connect (
			sigc::bind (sigc::mem_fun (*this, &GenericPluginControls::scale_moved), r));
		c->Changed.connect (
			_control_connections, invalidator (*this),
			[this, r] (bool, Kiln::Controllable::GroupControlDisposition) { control_changed (r); },
			Guikit::UI::instance ());
		Gtk::Label* l = Gtk::manage (new Gtk::Label (info.name));
		l->set_alignment (1.0, 0.5);
		_table.attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::FILL, 4, 2);
		_table.attach (*r->scale, 1, 2, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::FILL, 4, 2);
		++row;
	}
	if (_rows.empty ()) {
		_table.attach (*Gtk::manage (new Gtk::Label (_ ("This plugin has no controls"))), 0, 2, 0, 1);
	}
	set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	add (_table);
	set_size_request (-1, std::min (400, 40 + 32 * (int) std::max<size_t> (1, _rows.size ())));
}

GenericPluginControls::~GenericPluginControls ()
{
	_control_connections.drop_connections ();
	for (ControlRow* r : _rows) {
		delete r;
	}
}

Gtk::HScale*
GenericPluginControls::slider (uint32_t port) const
{
	for (ControlRow* r : _rows) {
		if (r->port == port) {
			return r->scale;
		}
	}
	return 0;
}

void
GenericPluginControls::scale_moved (ControlRow* r)
{
	if (!r->updating) {
		r->control->set_value (r->scale->get_value (), Kiln::Controllable::NoGroup);
	}
}

void
GenericPluginControls::control_changed (ControlRow* r)
{
	r->updating = true;
	r->scale->set_value (r->control->get_value ());
	r->updating = false;
}

PluginUIWindow::PluginUIWindow (shared_ptr<PluginInsert> pi, bool ask_for_own_editor)
	: SorrelWindow (pi->name ())
	, _insert (pi)
	, _own_editor_asked (ask_for_own_editor)
	, _presets_button (_ ("Presets..."))
	, _controls (pi)
	, _presets_window (0)
	, _presets_ui (0)
{
	_presets_button.set_name ("generic button");
	_presets_button.signal_clicked ().connect (sigc::mem_fun (*this, &PluginUIWindow::show_presets));
	_top_bar.set_spacing (6);
	_top_bar.pack_start (_presets_button, false, false);
	_vbox.set_spacing (4);
	_vbox.set_border_width (4);
	_vbox.pack_start (_top_bar, false, false);
	_vbox.pack_start (_controls, true, true);
	add (_vbox);
	_vbox.show_all ();
}

PluginUIWindow::~PluginUIWindow ()
{
	delete _presets_window;
}

void
PluginUIWindow::show_presets ()
{
	if (!_presets_window) {
		_presets_window = new Gtk::Window ();
		_presets_window->set_title (_ ("Select Preset"));
		_presets_window->set_transient_for (*this);
		_presets_window->set_keep_above (true);
		_presets_ui = Gtk::manage (new PluginPresetsUI (_insert));
		_presets_window->add (*_presets_ui);
		_presets_ui->show_all ();
	}
	_presets_window->present ();
}
