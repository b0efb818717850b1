/* PortMatrix: the routing grid. Two lists of port groups, side 0 the
 * sources (ports that send) and side 1 the destinations, shown against
 * each other: one side down the rows, the other across the columns, a
 * notebook per axis whose tabs pick the group shown, titles and
 * scrollbars around the drawing body. It follows the session, the engine
 * and its lists and rebuilds itself when anything shown changes. What a
 * cell means and how a pair is associated are the subclasses' (connection
 * managers, selectors, the bundle editor).
 *
 * GUI thread only; engine notices reach it through the GUI event loop. */
#pragma once

#include <string>
#include <utility>

#include <boost/weak_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/notebook.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/table.h>
#include <gtkmm/window.h>

#include "kiln/scoped_connections.h"
#include "sorrel/bundle.h"
#include "sorrel/chan_count.h"
#include "sorrel/session_handle.h"

#include "routing/port_group.h"
#include "routing/port_matrix_component.h"

class PortMatrixBody;

class PortMatrix : public Gtk::Table, public SORREL::SessionHandlePtr
{
public:
	~PortMatrix ();

	enum Result {
		Cancelled = 0,
		Accepted = 1,
	};

	enum Arrangement {
		ColumnsOnTop = 0, // column labels and tabs above the grid, rows at the right
		RowsOnLeft = 1,   // rows at the left, column labels and tabs below the grid
	};

	/* emitted by the windows that hold a grid, never by the grid */
	sigc::signal<void, Result> Finished;

	void set_type (SORREL::DataType t) { _shown_type = t; }
	SORREL::DataType shown_type () const { return _shown_type; }
	bool should_show (SORREL::DataType) const;
	uint32_t count_of_our_type (SORREL::ChanCount) const;
	uint32_t count_of_our_type_min_1 (SORREL::ChanCount) const;
	static bool bundle_with_channels (boost::shared_ptr<SORREL::Bundle>);
	boost::shared_ptr<SORREL::IO> io_from_bundle (boost::shared_ptr<SORREL::Bundle>) const;

	PortGroupList const* rows () const { return &_side_lists[_row_side]; }
	PortGroupList const* columns () const { return &_side_lists[_column_side]; }
	boost::shared_ptr<PortGroup> visible_ports (int side) const;
	boost::shared_ptr<PortGroup> visible_rows () const { return visible_ports (_row_side); }
	boost::shared_ptr<PortGroup> visible_columns () const { return visible_ports (_column_side); }

	Arrangement arrangement () const { return _arrangement; }
	int row_side () const { return _row_side; }
	int column_side () const { return _column_side; }
	bool only_bundles () const { return _only_bundles; }
	int height_divisor () const { return _height_divisor; }
	void set_height_divisor (int d) { _height_divisor = d; }
	Gtk::Window* parent_window () const { return _parent_window; }

	std::pair<uint32_t, uint32_t> max_size () const;
	void setup ();
	void setup_all_ports ();
	void setup_global_ports ();
	void setup_global_ports_proxy ();
	void setup_scrollbars ();
	bool key_press (GdkEventKey*);
	void flip ();
	bool can_flip () const;
	std::pair<int, int> check_flip () const;
	void toggle_show_only_bundles ();
	void remove_notebook_pages (Gtk::Notebook&);

	/* refill the list of that side */
	virtual void setup_ports (int side) = 0;
	/* c is indexed by side, never by row or column */
	virtual void set_state (SORREL::BundleChannel c[2], bool s) = 0;
	virtual PortMatrixNode::State get_state (SORREL::BundleChannel c[2]) const = 0;
	/* that side shows every port of the session and is refilled when
	 * routes, bundles, ports or the presentation order change */
	virtual bool list_is_global (int side) const = 0;
	virtual bool can_add_channels (boost::shared_ptr<SORREL::Bundle>) const;
	virtual bool can_remove_channels (boost::shared_ptr<SORREL::Bundle>) const;
	virtual bool can_rename_channels (boost::shared_ptr<SORREL::Bundle>) const { return false; }
	virtual void rename_channel (SORREL::BundleChannel) {}
	/* by default a port added to or removed from the bundle's IO; a
	 * refusal is told in a dialog run at once */
	virtual void add_channel (boost::shared_ptr<SORREL::Bundle>, SORREL::DataType);
	virtual void remove_channel (SORREL::BundleChannel);
	virtual void remove_all_channels (boost::weak_ptr<SORREL::Bundle>);
	virtual std::string disassociation_verb () const = 0;
	virtual std::string channel_noun () const;

	void session_going_away () override;

	/* the context menu of a right click on a cell; either channel may
	 * have no bundle, channel -1 stands for the whole bundle */
	void popup_menu (SORREL::BundleChannel column, SORREL::BundleChannel row, uint32_t time);
	/* breaks every association of that channel (or bundle) of that side */
	void disassociate_all_on_channel (boost::weak_ptr<SORREL::Bundle>, uint32_t channel, int side);
	void disassociate_all_on_bundle (boost::weak_ptr<SORREL::Bundle>, int side);
	void disassociate_all ();
	/* a cell's state; with only bundles shown, of the two bundles channel
	 * by channel: associated when exactly the matching channels are */
	PortMatrixNode::State get_association (PortMatrixNode) const;
	/* with only bundles shown, associating two bundles pairs their
	 * channels by index and breaks every other pair */
	void set_association (PortMatrixNode, bool);
	/* the menu of the last right click, or null */
	Gtk::Menu* context_menu () const { return _context_menu; }

	/* the menu's actions: each holds the bundle weakly and does nothing
	 * once it has gone */
	bool can_add_channel_proxy (boost::weak_ptr<SORREL::Bundle>, SORREL::DataType) const;
	void add_channel_proxy (boost::weak_ptr<SORREL::Bundle>, SORREL::DataType);
	void remove_channel_proxy (boost::weak_ptr<SORREL::Bundle>, uint32_t);
	void rename_channel_proxy (boost::weak_ptr<SORREL::Bundle>, uint32_t);
	/* one item each, for that channel of the bundle */
	void add_remove_option (Gtk::Menu_Helpers::MenuList&, boost::weak_ptr<SORREL::Bundle>, int channel);
	void add_disassociate_option (Gtk::Menu_Helpers::MenuList&, boost::weak_ptr<SORREL::Bundle>, int side,
				      int channel);

	/* for tests: the notebooks and titles as shown */
	Gtk::Notebook& row_notebook () { return _row_notebook; }
	Gtk::Notebook& column_notebook () { return _column_notebook; }
	Gtk::Label& row_title () { return _row_title; }
	Gtk::Label& column_title () { return _column_title; }
	Gtk::Box& row_box () { return _row_box; }
	Gtk::Box& column_box () { return _column_box; }
	PortMatrixBody& body () const { return *_grid_body; }

protected:
	PortMatrix (Gtk::Window* parent, SORREL::Session*, SORREL::DataType);

	/* after the lists are filled: arrangement, connections, first build */
	void init ();

	bool on_scroll_event (GdkEventScroll*) override;

	PortGroupList _side_lists[2];

private:
	void notebook_page_selected (GtkNotebookPage*, guint);
	void hscroll_changed ();
	void vscroll_changed ();
	void body_dimensions_changed ();
	void routes_changed ();
	void route_processors_changed ();
	void port_connected_or_disconnected ();
	void parameter_changed (std::string);
	void reconnect_to_routes ();
	void select_arrangement ();
	void setup_notebooks ();
	void update_tab_highlighting ();
	bool refill_allowed () const;

	sigc::connection _hscroll_connection;
	sigc::connection _vscroll_connection;

	Gtk::Window* _parent_window;
	SORREL::DataType _shown_type;
	Kiln::ScopedConnectionList _route_connections;
	Kiln::ScopedConnectionList _list_connections;
	Kiln::ScopedConnectionList _bundle_connections;
	PortMatrixBody* _grid_body;
	Gtk::Menu* _context_menu = nullptr;
	Gtk::HScrollbar _horizontal_scrollbar;
	Gtk::VScrollbar _vertical_scrollbar;
	Gtk::Notebook _row_notebook;
	Gtk::Notebook _column_notebook;
	Gtk::Label _row_title;
	Gtk::Label _column_title;
	Gtk::VBox _row_box;
	Gtk::HBox _column_box;
	Gtk::Label _column_spacer;
	Gtk::Label _row_spacer;
	Arrangement _arrangement;
	int _row_side;
	int _column_side;
	int _height_divisor;
	bool _only_bundles;
	bool _only_bundles_toggle_inhibited;
	bool _ignore_page_switch;
};
