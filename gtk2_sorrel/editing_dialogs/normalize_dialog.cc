/*
 * The dialog has two phases. run () shows the choices, filled from the static last values, and
 * stores them again when it returns; the caller then reads them through the getters. watch () then
 * keeps the same window in use: a nested main loop polls the worker's record and moves the
 * progress bar until the worker sets done. _watched links the phases to the buttons, since
 * button_clicked () passes a cancel on only while it is set.
 */
#include "editing_dialogs/normalize_dialog.h"

#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/stock.h>
#include <gtkmm/table.h>

#include "sorrel/import_status.h"

#include "config/i18n.h"

// Read by the constructor and written by run (); the values are in dBFS where they are levels.
double NormalizeDialog::_last_normalization_value = 0;
double NormalizeDialog::_last_rms_target_value = -9;
bool NormalizeDialog::_last_normalize_individually = true;
bool NormalizeDialog::_last_constrain_rms = false;

namespace {

Gtk::SpinButton*
db_spinner (double value)
{
	Gtk::SpinButton* s = Gtk::manage (new Gtk::SpinButton (0.2, 2));
	// The range comes before the value, because a spin button clamps what it is set to: -9 is kept
	// only once the range reaches below it.
	s->set_range (-112, 0);
	s->set_increments (0.1, 1);
	s->set_numeric (true);
	s->set_value (value);
	return s;
}

} // namespace

NormalizeDialog::NormalizeDialog (bool more_than_one)
	: SorrelDialog (more_than_one ? _ ("Normalize regions") : _ ("Normalize region"), false, false)
{
	get_vbox ()->set_spacing (12);

	Gtk::Table* tbl = Gtk::manage (new Gtk::Table);
	tbl->set_spacings (6);
	tbl->set_border_width (6);

	_peak_spinner = db_spinner (_last_normalization_value);
	_peak_spinner->set_activates_default ();

	_constrain_rms_button = Gtk::manage (new Gtk::CheckButton (_ ("Constrain RMS to:")));
	_constrain_rms_button->set_active (_last_constrain_rms);

	_rms_spinner = db_spinner (_last_rms_target_value);

	Gtk::Label* l = Gtk::manage (new Gtk::Label (_ ("Normalize to:")));
	l->set_alignment (1, 0.5);
	tbl->attach (*l, 0, 1, 0, 1, Gtk::FILL, Gtk::SHRINK);
	tbl->attach (*_peak_spinner, 1, 2, 0, 1, Gtk::SHRINK, Gtk::SHRINK);
	tbl->attach (*Gtk::manage (new Gtk::Label (_ ("dBFS"))), 2, 3, 0, 1, Gtk::SHRINK, Gtk::SHRINK);
	tbl->attach (*_constrain_rms_button, 0, 1, 1, 2, Gtk::SHRINK, Gtk::SHRINK);
	tbl->attach (*_rms_spinner, 1, 2, 1, 2, Gtk::SHRINK, Gtk::SHRINK);
	tbl->attach (*Gtk::manage (new Gtk::Label (_ ("dBFS"))), 2, 3, 1, 2, Gtk::SHRINK, Gtk::SHRINK);
	get_vbox ()->pack_start (*tbl, true, false);

	if (more_than_one) {
		Gtk::VBox* box = Gtk::manage (new Gtk::VBox (false, 0));
		// Both buttons join this group, which makes them exclude each other.
		Gtk::RadioButtonGroup group;
		_individually_button = Gtk::manage (
			new Gtk::RadioButton (group, _ ("Normalize each region using its own peak value")));
		Gtk::RadioButton* all = Gtk::manage (
			new Gtk::RadioButton (group, _ ("Normalize each region using the peak value of all regions")));
		box->pack_start (*_individually_button, true, false);
		box->pack_start (*all, true, false);
		_individually_button->set_active (_last_normalize_individually);
		all->set_active (!_last_normalize_individually);
		get_vbox ()->pack_start (*box, true, false);
	}

	_normalize_progress_bar = Gtk::manage (new Gtk::ProgressBar);
	get_vbox ()->pack_start (*_normalize_progress_bar, true, false);

	// The toggle is not connected yet, so the RMS spinner's first state has to be set by hand.
	update_sensitivity ();
	show_all ();
	// show_all () has just shown the bar too; it stays hidden until update_progress_gui () shows
	// it.
	_normalize_progress_bar->hide ();

	add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	add_button (_ ("Normalize"), Gtk::RESPONSE_ACCEPT);
	set_default_response (Gtk::RESPONSE_ACCEPT);

	_constrain_rms_button->signal_toggled ().connect (sigc::mem_fun (*this, &NormalizeDialog::update_sensitivity));
	signal_response ().connect (sigc::mem_fun (*this, &NormalizeDialog::button_clicked));
}

int
NormalizeDialog::run ()
{
	int const r = Gtk::Dialog::run ();
	// Kept whatever the response was, so values typed before a Cancel also come back in the next
	// dialog.
	_last_normalization_value = target_peak ();
	_last_rms_target_value = target_rms ();
	_last_constrain_rms = constrain_rms ();
	// There is no such button for a single region, and the choice last made for several is then
	// left alone.
	if (_individually_button) {
		_last_normalize_individually = _individually_button->get_active ();
	}
	return r;
}

double
NormalizeDialog::target_peak () const
{
	return _peak_spinner->get_value ();
}

double
NormalizeDialog::target_rms () const
{
	return _rms_spinner->get_value ();
}

bool
NormalizeDialog::constrain_rms () const
{
	return _constrain_rms_button->get_active ();
}

bool
NormalizeDialog::normalize_individually () const
{
	// A single region has only its own peak, hence true.
	return _individually_button ? _individually_button->get_active () : true;
}

void
NormalizeDialog::update_sensitivity ()
{
	_rms_spinner->set_sensitive (_constrain_rms_button->get_active ());
}

void
NormalizeDialog::button_clicked (int response)
{
	// _watched is null during run (), so a Cancel there sets no flag and is seen only as the
	// response.
	if (_watched && (response == Gtk::RESPONSE_CANCEL || response == Gtk::RESPONSE_DELETE_EVENT)) {
		_watched->cancel = true;
	}
}

void
NormalizeDialog::on_response (int r)
{
	/* the toolkit's own handling only: the dialog stays up as the progress display */
	Gtk::Dialog::on_response (r);
}

void
NormalizeDialog::update_progress_gui (float p)
{
	_normalize_progress_bar->show ();
	_normalize_progress_bar->set_fraction (std::max (0.f, std::min (1.f, p)));
}

// Blocks the caller while events are still handled. The record must stay alive until this returns,
// as the poll and the buttons both use it.
bool
NormalizeDialog::watch (SORREL::InterThreadInfo& info)
{
	_watched = &info;
	Glib::RefPtr<Glib::MainLoop> loop = Glib::MainLoop::create ();
	auto poll = [this, &info, loop] () {
		update_progress_gui (info.progress.load ());
		// Tested after the bar is moved, so the last progress value is still shown. Returning
		// false removes the timeout.
		if (info.done) {
			loop->quit ();
			return false;
		}
		return true;
	};
	sigc::connection c = Glib::signal_timeout ().connect (poll, 50);
	// Cancel does not end this loop. It runs until done is set, so a worker that obeys a cancel
	// must set done as well.
	loop->run ();
	c.disconnect ();
	// A later response must not write to a record that the caller may have let go.
	_watched = nullptr;
	// A cancel made before the poll has noticed done gives false, even if the work was complete by
	// then.
	return !info.cancel;
}
