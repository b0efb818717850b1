/*
 * Narrows the IO selector to audio for the monitor outputs and wraps it in a window. The window
 * takes its title from the IO and renews it on NameChanged, refills the grid each time it is
 * mapped, before the base class maps it, and emits the grid's Finished before the base handles a
 * close.
 */
#include "routing/monitor_selector.h"

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "sorrel/io.h"

#include "config/i18n.h"
#include "config/utils.h"

MonitorSelector::MonitorSelector (Gtk::Window* parent, SORREL::Session* s, boost::shared_ptr<SORREL::IO> io)
	: IOSelector (parent, s, io)
{
	/* the monitor outputs feed speakers: audio, whatever else the IO has */
	if (shown_type () != SORREL::DataType (SORREL::DataType::AUDIO)) {
		// The base constructor has already filled both sides for the type it found, NIL for an IO
		// with 2 audio and 1 MIDI ports, so a change of type needs a second fill.
		set_type (SORREL::DataType::AUDIO);
		setup_all_ports ();
	}
}

MonitorSelectorWindow::MonitorSelectorWindow (SORREL::Session* s, boost::shared_ptr<SORREL::IO> io, bool)
	: SorrelWindow (_ ("Monitor output selector"))
	, _io_selector (this, s, io)
{
	set_name ("IOSelectorWindow2");
	add (_io_selector);
	io_name_changed ();
	io->NameChanged.connect (
		_name_connection, invalidator (*this), [this] () { io_name_changed (); }, Guikit::UI::instance ());
	show_all ();
}

void
MonitorSelectorWindow::io_name_changed ()
{
	boost::shared_ptr<SORREL::IO> io = _io_selector.io ();
	set_title (
		string_compose (io->direction () == SORREL::IO::Input ? _ ("%1 input") : _ ("%1 output"), io->name ()));
}

void
MonitorSelectorWindow::on_show ()
{
	SorrelWindow::on_show ();
	std::pair<uint32_t, uint32_t> const m = _io_selector.max_size ();
	SORREL_UI_UTILS::resize_window_to_proportion_of_monitor (this, (int) m.first, (int) m.second);
}

void
MonitorSelectorWindow::on_map ()
{
	/* the ports may have changed while it was hidden */
	_io_selector.setup_all_ports ();
	SorrelWindow::on_map ();
}

bool
MonitorSelectorWindow::on_delete_event (GdkEventAny* ev)
{
	_io_selector.Finished (PortMatrix::Accepted); /* EMIT SIGNAL */
	return SorrelWindow::on_delete_event (ev);
}
