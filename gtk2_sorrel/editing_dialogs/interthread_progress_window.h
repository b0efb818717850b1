/* InterthreadProgressWindow: a small modal window that shows the progress
 * a worker thread writes into an InterThreadInfo, polled every 100 ms, and
 * asks it to stop through the record's cancel flag (Cancel, or hiding the
 * window before the work is done). It never starts or stops the work.
 * ImportProgressWindow adds the import's step, file number and count.
 * GUI thread only; the record is not owned and outlives the window. */
#pragma once

#include <string>

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>

#include "config/sorrel_dialog.h"

namespace SORREL {
class InterThreadInfo;
class ImportStatus;
} // namespace SORREL

class InterthreadProgressWindow : public SorrelDialog
{
public:
	InterthreadProgressWindow (SORREL::InterThreadInfo*, std::string const& title, std::string const& cancel_text);

	Gtk::ProgressBar& progress_bar () { return _bar; }

	/* the poll: whether it keeps running */
	virtual bool update ();
	void cancel_clicked ();

protected:
	void on_hide ();

	/* labelled with the cancel text; not packed (the stock button is) */
	Gtk::Button _cancel_button;
	Gtk::Label _cancel_label;
	Gtk::ProgressBar _bar;

private:
	SORREL::InterThreadInfo* _interthread_info;
};

class ImportProgressWindow : public InterthreadProgressWindow
{
public:
	ImportProgressWindow (SORREL::ImportStatus*, std::string const& title, std::string const& cancel_text);

	Gtk::Label& step_label () { return _label; }
	bool update ();

private:
	Gtk::Label _label;
	SORREL::ImportStatus* _import_status;
};
