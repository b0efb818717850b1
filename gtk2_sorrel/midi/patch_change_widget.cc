#include "midi/patch_change_widget.h"

#include <iostream>

#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/event_loop.h"
#include "notewire/midnam.h"
#include "sorrel/instrument_info.h"
#include "sorrel/midnam_provider.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"

#include "config/i18n.h"

PatchChangeWidget::PatchChangeWidget (boost::shared_ptr<SORREL::Route> r)
	: _route (r)
	, _channel_adj (1, 1, 16, 1, 4)
	, _bank_adj (0, 0, 16383, 1, 128)
	, _channel (_channel_adj)
	, _bank (_bank_adj)
{
	set_spacing (4);
	set_border_width (4);
	Gtk::Table* t = Gtk::manage (new Gtk::Table (3, 2));
	t->set_spacings (4);
	char const* const labels[] = { N_ ("Channel:"), N_ ("Bank:"), N_ ("Program:") };
	Gtk::Widget* const choosers[] = { &_channel, &_bank, &_program };
	for (int i = 0; i < 3; ++i) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (_ (labels[i]), Gtk::ALIGN_RIGHT));
		t->attach (*l, 0, 1, i, i + 1, Gtk::FILL, Gtk::SHRINK);
		t->attach (*choosers[i], 1, 2, i, i + 1, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK);
	}
	pack_start (*t, false, false);
	_channel.set_numeric (true);
	_bank.set_numeric (true);
	refresh ();
	/* the names may differ by channel and bank */
	_channel.signal_value_changed ().connect (sigc::mem_fun (*this, &PatchChangeWidget::refresh));
	_bank.signal_value_changed ().connect (sigc::mem_fun (*this, &PatchChangeWidget::refresh));
	_program.signal_changed ().connect (sigc::mem_fun (*this, &PatchChangeWidget::send_patch));
	if (_route) {
		_route->instrument_info ().Changed.connect (
			_names_connections, invalidator (*this), [this] () { refresh (); }, Guikit::UI::instance ());
	}
	MIDI::Name::MidiPatchManager::instance ().PatchesChanged.connect (
		_names_connections, invalidator (*this), [this] () { refresh (); }, Guikit::UI::instance ());
	show_all ();
}

void
PatchChangeWidget::refresh ()
{
	boost::shared_ptr<SORREL::PluginInsert> pi =
		_route ? _route->the_instrument () : boost::shared_ptr<SORREL::PluginInsert> ();
	SORREL::MidnamProvider* names = pi ? pi->midnam_provider () : nullptr;
	const uint8_t chn = (uint8_t) (_channel.get_value_as_int () - 1);
	const uint16_t bank = (uint16_t) _bank.get_value_as_int ();
	const int was = _program.get_active_row_number ();
	_ignore = true;
	_program.clear_items ();
	/* the patch-name documents of the instrument chosen for the route,
	 * where the plug-in names nothing itself */
	std::shared_ptr<MIDI::Name::ChannelNameSet> set =
		_route ? _route->instrument_info ().get_patches (chn) : std::shared_ptr<MIDI::Name::ChannelNameSet> ();
	for (int p = 0; p < 128; ++p) {
		std::string name = names ? names->midnam_program_name (chn, bank, (uint8_t) p) : std::string ();
		if (name.empty () && set) {
			if (MIDI::Name::Patch const* known = set->find_patch (bank, (uint8_t) p)) {
				name = known->name;
			}
		}
		_program.append_text (name.empty () ? std::to_string (p + 1) : string_compose ("%1 %2", p + 1, name));
	}
	if (was >= 0) {
		_program.set_active (was);
	}
	_ignore = false;
}

void
PatchChangeWidget::send_patch ()
{
	const int p = _program.get_active_row_number ();
	boost::shared_ptr<SORREL::PluginInsert> pi =
		_route ? _route->the_instrument () : boost::shared_ptr<SORREL::PluginInsert> ();
	if (_ignore || p < 0 || !pi) {
		return;
	}
	const uint8_t chn = (uint8_t) (_channel.get_value_as_int () - 1);
	const int bank = _bank.get_value_as_int ();
	const uint8_t msb[3] = { (uint8_t) (0xb0 | chn), 0, (uint8_t) ((bank >> 7) & 0x7f) };
	const uint8_t lsb[3] = { (uint8_t) (0xb0 | chn), 32, (uint8_t) (bank & 0x7f) };
	const uint8_t pgm[2] = { (uint8_t) (0xc0 | chn), (uint8_t) p };
	if (!pi->write_immediate_event (3, msb) || !pi->write_immediate_event (3, lsb) ||
	    !pi->write_immediate_event (2, pgm)) {
		std::cerr << string_compose (_ ("The patch could not be sent to \"%1\""), _route->name ()) << std::endl;
	}
}

PatchChangeGridDialog::PatchChangeGridDialog (boost::shared_ptr<SORREL::Route> r)
	: SorrelDialog (std::string (), false, false)
	, _route (r)
	, _widget (r)
{
	set_name ("PatchChangeGridDialog");
	set_title_from_route ();
	get_vbox ()->pack_start (_widget, true, true);
	add_button (Gtk::Stock::CLOSE, Gtk::RESPONSE_CLOSE);
	signal_response ().connect ([this] (int) { hide (); });
	_route->NameChanged.connect (
		_route_connection, invalidator (*this), [this] () { set_title_from_route (); },
		Guikit::UI::instance ());
}

void
PatchChangeGridDialog::set_title_from_route ()
{
	set_title (string_compose (_ ("Select Patch for \"%1\""), _route->name ()));
}
