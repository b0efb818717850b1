/*
 * Fills a one-field form with the text of a control point's value and turns the edited text back
 * into a height fraction, without changing the point itself.
 */
#include "lanes/control_point_dialog.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>

#include "config/i18n.h"
#include "lanes/automation_line.h"

ControlPointDialog::ControlPointDialog (ControlPoint* p)
	: SorrelDialog (_ ("Control point"), false, false)
	, point (p)
{
	AutomationLine& line = point->line ();
	double const h = line.height ();
	value_entry.set_text (line.fraction_to_string (h ? 1.0 - point->get_y () / h : 0.0));
	value_entry.set_activates_default (true);

	Gtk::HBox* b = Gtk::manage (new Gtk::HBox (false, 0));
	b->pack_start (*Gtk::manage (new Gtk::Label (_ ("Value"))), true, true, 0);
	b->pack_start (value_entry, true, true, 0);
	if (line.get_uses_gain_mapping ()) {
		b->pack_start (*Gtk::manage (new Gtk::Label (_ ("dB"))), true, true, 0);
	}
	get_vbox ()->pack_end (*b, true, true, 0);
	b->show_all ();

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (Gtk::Stock::APPLY, Gtk::RESPONSE_APPLY);
	set_default_response (Gtk::RESPONSE_APPLY);
}

double
ControlPointDialog::get_y_fraction () const
{
	return point->line ().string_to_fraction (value_entry.get_text ());
}
