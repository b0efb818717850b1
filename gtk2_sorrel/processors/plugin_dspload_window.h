/* PluginDSPLoadWindow: the tool window that lists the load statistics of
 * the session's plug-in inserts (those shown in the strips' boxes), one
 * framed row per insert, with buttons that reset them all and sort the
 * rows by average or worst-case load. Built on first use by the
 * "plugin-dsp-load" window proxy. The rows exist only while it is shown
 * with a session, and are rebuilt whenever routes or their processors
 * change.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include <boost/weak_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/scrolledwindow.h>

#include "controls/sorrel_button.h"
#include "kiln/signals.h"

#include "config/sorrel_window.h"

namespace SORREL {
class Processor;
}

class PluginDSPLoadWindow : public SorrelWindow
{
public:
	PluginDSPLoadWindow ();
	~PluginDSPLoadWindow () override;

	void set_session (SORREL::Session*) override;
	void session_going_away () override;

	void refill_processors ();
	void sort_by_stats (bool average);
	void clear_all_stats ();

	Gtk::VBox& plugin_box () { return _plugin_box; }
	SorrelWidgets::SorrelButton& reset_button () { return _reset_button; }

protected:
	void on_show () override;
	void on_hide () override;

private:
	Gtk::ScrolledWindow _scroller;
	Gtk::VBox _plugin_box;
	Gtk::HBox _control_box;
	SorrelWidgets::SorrelButton _reset_button;
	SorrelWidgets::SorrelButton _sort_avg_button;
	SorrelWidgets::SorrelButton _sort_max_button;
	Kiln::ScopedConnectionList _insert_connections;
	Kiln::ScopedConnectionList _route_connections;

	void add_processor_to_display (boost::weak_ptr<SORREL::Processor>, std::string const& route_name);
	void drop_references ();
};
