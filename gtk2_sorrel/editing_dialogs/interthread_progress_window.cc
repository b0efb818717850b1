/*
 * The constructor clears the record's cancel flag, builds the bar and the Cancel button, and
 * starts a timeout on update (). Each tick copies the record into the widgets, and the poll ends
 * when update () returns false. Cancelling only raises the flag, which the next tick sees. The
 * poll is bound to a virtual method, so an ImportProgressWindow gets its own update () from the
 * same timeout.
 */
#include "editing_dialogs/interthread_progress_window.h"

#include <algorithm>

#include <glibmm/main.h>
#include <gtkmm/stock.h>

#include "guikit/utils.h"
#include "kiln/compose.h"
#include "sorrel/import_status.h"

#include "config/i18n.h"

InterthreadProgressWindow::InterthreadProgressWindow (SORREL::InterThreadInfo* i, std::string const& title,
						      std::string const& cancel_text)
	: SorrelDialog (title, true, false)
	, _interthread_info (i)
{
	// A request left from earlier use would end the poll at its first tick; equally, a cancel set
	// before the window is built is lost.
	if (_interthread_info) {
		_interthread_info->cancel = false;
	}
	_bar.set_orientation (Gtk::PROGRESS_LEFT_TO_RIGHT);
	set_border_width (12);
	get_vbox ()->set_spacing (6);
	get_vbox ()->pack_start (_bar, false, false);

	Gtk::Button* b = add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	b->signal_clicked ().connect (sigc::mem_fun (*this, &InterthreadProgressWindow::cancel_clicked));
	_cancel_label.set_text (cancel_text);
	_cancel_button.add (_cancel_label);

	set_default_size (200, 100);
	show_all ();

	/* a slot of a trackable dies with the window, and the timeout with it */
	Glib::signal_timeout ().connect (sigc::mem_fun (*this, &InterthreadProgressWindow::update), 100);
}

bool
InterthreadProgressWindow::update ()
{
	if (!_interthread_info) {
		return false;
	}
	_bar.set_fraction (std::clamp (_interthread_info->progress.load (), 0.f, 1.f));
	return !(_interthread_info->done || _interthread_info->cancel);
}

void
InterthreadProgressWindow::cancel_clicked ()
{
	if (_interthread_info) {
		_interthread_info->cancel = true;
	}
}

void
InterthreadProgressWindow::on_hide ()
{
	SorrelDialog::on_hide ();
	// Work that has finished keeps its flag, so hiding the window afterwards does not make it look
	// cancelled.
	if (_interthread_info && !_interthread_info->done) {
		_interthread_info->cancel = true;
	}
}

ImportProgressWindow::ImportProgressWindow (SORREL::ImportStatus* s, std::string const& title,
					    std::string const& cancel_text)
	: InterthreadProgressWindow (s, title, cancel_text)
	, _import_status (s)
{
	_label.set_alignment (0, 0.5);
	_label.set_use_markup (true);
	get_vbox ()->pack_start (_label, false, false);
	// The base constructor has already called show_all (), so a label packed after it is shown by
	// itself.
	_label.show ();
}

bool
ImportProgressWindow::update ()
{
	if (!_import_status) {
		return false;
	}
	_cancel_button.set_sensitive (!_import_status->freeze);
	// Escaped because the label parses markup: a "&" or "<" in a file name would otherwise spoil
	// it.
	_label.set_markup ("<i>" + Guikit::markup_escape_text (_import_status->doing_what_now ()) + "</i>");
	uint32_t const count = _import_status->total;
	uint32_t const current = _import_status->current;
	if (count > 0) {
		// current counts from 1, so the files before it are current - 1: file 2 of 4, half done,
		// gives (2 - 1 + 0.5) / 4 = 0.375. A current of 0 can go below zero and is clamped.
		float const p = ((float) current - 1.f + _import_status->progress.load ()) / (float) count;
		_bar.set_fraction (std::clamp (p, 0.f, 1.f));
	}
	_bar.set_text (string_compose (_ ("Importing file: %1 of %2"), std::min (current, count), count));
	return !(_import_status->all_done || _import_status->cancel);
}
