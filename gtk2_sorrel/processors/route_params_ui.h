/* RouteParams_UI: the inspector, a tool window that lists the session's
 * tracks and busses and shows, for the one selected, the connections of
 * its input and output in routing grids and its processor box, with the
 * generic editor of the plug-in chosen in that box beside it (a press on
 * an already selected row chooses it). Built on
 * first use by the "inspector" window proxy.
 *
 * GUI thread only; engine signals arrive through the GUI event loop with
 * the inspector's invalidation record.
 */
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/menu.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>

#include "controls/pane.h"
#include "kiln/scoped_connections.h"
#include "sorrel/types.h"

#include "config/sorrel_window.h"
#include "strip/processor_selection.h"

namespace SORREL {
class Processor;
class Route;
} // namespace SORREL

class IOSelector;
class PluginSelector;
class ProcessorBox;

class RouteParams_UI : public SorrelWindow, public Kiln::ScopedConnectionList
{
public:
	RouteParams_UI ();
	~RouteParams_UI ();

	void set_session (SORREL::Session*) override;
	void session_going_away () override;

	PluginSelector* plugin_selector ();

	/* for the tests */
	Gtk::TreeView& route_display () { return _route_display; }
	Gtk::Label& title_label () { return _title_label; }
	Gtk::Notebook& notebook () { return _notebook; }
	ProcessorBox* processor_box () const { return _insert_box; }
	Gtk::Widget* active_view () const { return _active_view; }
	IOSelector* input_selector () const { return _input_iosel; }
	IOSelector* output_selector () const { return _output_iosel; }
	boost::shared_ptr<SORREL::Route> current_route () const { return _route; }
	boost::shared_ptr<SORREL::Processor> current_processor () const { return _processor; }

private:
	struct RouteDisplayModelColumns : public Gtk::TreeModel::ColumnRecord {
		RouteDisplayModelColumns ()
		{
			add (text);
			add (route);
		}
		Gtk::TreeModelColumn<std::string> text;
		Gtk::TreeModelColumn<boost::shared_ptr<SORREL::Route>> route;
	};

	SorrelWidgets::HPane _list_hpane;
	Gtk::VBox _list_vpacker;
	Gtk::Frame _route_select_frame;
	Gtk::ScrolledWindow _route_select_scroller;
	Gtk::TreeView _route_display;
	Glib::RefPtr<Gtk::ListStore> _route_display_model;
	RouteDisplayModelColumns _route_display_columns;

	Gtk::VBox _route_vpacker;
	Gtk::Label _title_label;
	Gtk::HBox _notebook_box;
	Gtk::Notebook _notebook;
	Gtk::Frame _input_frame;
	Gtk::Frame _output_frame;
	SorrelWidgets::HPane _redir_hpane;

	ProcessorBox* _insert_box;
	IOSelector* _input_iosel;
	IOSelector* _output_iosel;
	Gtk::Widget* _active_view;
	ProcessorSelection _rp_selection;
	Gtk::Menu* _track_menu;

	boost::shared_ptr<SORREL::Route> _route;
	boost::shared_ptr<SORREL::Processor> _processor;

	Kiln::ScopedConnection _route_processors_connection;
	Kiln::ScopedConnectionList _freeze_connections;
	/* the shown editor's processor going away */
	Kiln::ScopedConnection _processor_going_away_connection;
	sigc::connection _update_connection;

	void add_routes (SORREL::RouteList const&);
	void update_views ();
	void start_updating ();
	void stop_updating ();
	void route_name_changed (boost::weak_ptr<SORREL::Route>);
	void route_removed (boost::weak_ptr<SORREL::Route>);
	void route_selected ();
	void redirect_selected (boost::shared_ptr<SORREL::Processor>);
	void processors_changed ();
	void processor_going_away (boost::weak_ptr<SORREL::Processor>);
	void map_frozen ();
	void show_track_menu ();

	void update_title ();
	void setup_io_selector ();
	void cleanup_io_selector ();
	void setup_processor_boxes ();
	void cleanup_processor_boxes ();
	void cleanup_view ();
	void forget_route ();
};
