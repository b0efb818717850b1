/*
 * Lays the two lists of port groups against each other as rows and columns and keeps tabs, titles,
 * scrollbars and drawing body in step with them. A subclass fills the lists and then calls init(),
 * which picks the arrangement, connects the notices and builds the display. From then on, changes
 * of routes, ports, bundles or order refill the global sides through setup_ports(). A changed list
 * leads to setup(), which rebuilds the display from the lists without refilling them. Tab pages
 * stand for groups by position, so code that turns a page into a group must allow for the reversed
 * row tabs of RowsOnLeft.
 */
#include "routing/port_matrix.h"

#include <gdk/gdkkeysyms.h>
#include <glibmm/main.h>

#include "guikit/gtk_ui.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "sorrel/audioengine.h"
#include "sorrel/presentation_info.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_bundles.h"
#include "sorrel/session_routes.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "routing/port_matrix_body.h"

using namespace SORREL;
using boost::shared_ptr;

// The arrangement and sides given here are placeholders until init() runs select_arrangement(),
// because the lists that decide them are still empty. The row box is left unpacked for the same
// reason, as its order depends on the arrangement.
PortMatrix::PortMatrix (Gtk::Window* parent, Session* session, DataType type)
	: Gtk::Table (4, 4, false)
	, _parent_window (parent)
	, _shown_type (type)
	, _grid_body (0)
	, _row_box (false, 0)
	, _column_box (false, 0)
	, _arrangement (ColumnsOnTop)
	, _row_side (0)
	, _column_side (1)
	, _height_divisor (1)
	, _only_bundles (false)
	, _only_bundles_toggle_inhibited (false)
	, _ignore_page_switch (false)
{
	SessionHandlePtr::set_session (session);

	_grid_body = new PortMatrixBody (this);
	_grid_body->DimensionsChanged.connect (sigc::mem_fun (*this, &PortMatrix::body_dimensions_changed));

	// With pack_end the first widget packed lies outermost, so from left to right the box shows
	// title, tabs, spacer.
	_column_box.pack_end (_column_spacer, true, true);
	_column_box.pack_end (_column_notebook, false, false);
	_column_box.pack_end (_column_title, false, false);

	Gtk::Notebook* const notebooks[] = { &_row_notebook, &_column_notebook };
	for (Gtk::Notebook* n : notebooks) {
		/* after the notebook has made the page current */
		n->signal_switch_page ().connect (sigc::mem_fun (*this, &PortMatrix::notebook_page_selected), true);
		g_object_set (G_OBJECT (n->gobj ()), "tab-border", 4, NULL);
		n->set_name ("PortMatrixLabel");
	}

	_row_title.set_use_markup ();
	_row_title.set_alignment (1.0, 1.0);
	_row_title.set_padding (4, 16);
	_row_title.set_name ("PortMatrixLabel");
	_column_title.set_use_markup ();
	_column_title.set_alignment (1.0, 0.5);
	_column_title.set_padding (16, 4);
	_column_title.set_name ("PortMatrixLabel");

	set_row_spacing (0, 8);
	set_row_spacing (2, 8);
	set_col_spacing (0, 8);
	set_col_spacing (2, 8);

	_grid_body->show ();
	_row_box.show ();
	_column_box.show ();
	_horizontal_scrollbar.show ();
	_vertical_scrollbar.show ();
	_row_title.show ();
	_column_title.show ();
	_row_spacer.show ();
	_column_spacer.show ();
	_row_notebook.show ();
	_column_notebook.show ();

	UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &PortMatrix::parameter_changed));
}

// The body was made with new and not with Gtk::manage, so the table does not own it and it is
// deleted by hand. The context menu may still be null here, which delete accepts.
PortMatrix::~PortMatrix ()
{
	/* the body leaves the table before it goes */
	if (_grid_body->get_parent ()) {
		remove (*_grid_body);
	}
	delete _grid_body;
	delete _context_menu;
}

// The lists must be filled first, since select_arrangement() compares their channel counts. The
// list and scrollbar connections are dropped before they are made again, so that a further call
// does not double them.
void
PortMatrix::init ()
{
	select_arrangement ();

	_list_connections.drop_connections ();
	_bundle_connections.drop_connections ();
	Kiln::EventLoop* gui = Guikit::UI::instance ();
	// Both signals end in setup(), which redraws from the lists but refills neither, so a list
	// change does not set off another refill by this path.
	for (int i = 0; i < 2; ++i) {
		_side_lists[i].Changed.connect (
			_list_connections, invalidator (*this), [this] () { setup (); }, gui);
		_side_lists[i].BundleChanged.connect (
			_bundle_connections, invalidator (*this), [this] (Bundle::Change) { setup (); }, gui);
	}

	// Most of these notices refill the global sides, and the grid follows when the lists report
	// their change. A connection made or broken leaves the ports as they are, so it takes the
	// shorter way of a redraw.
	if (_session) {
		_session->routes ().RouteAdded.connect (
			_session_connections, invalidator (*this), [this] (SORREL::RouteList&) { routes_changed (); },
			gui);
		_session->bundles ().BundleAddedOrRemoved.connect (
			_session_connections, invalidator (*this), [this] () { setup_global_ports (); }, gui);
		AudioEngine& e = _session->engine ();
		e.PortRegisteredOrUnregistered.connect (
			_session_connections, invalidator (*this), [this] () { setup_global_ports (); }, gui);
		PresentationInfo::Change.connect (
			_session_connections, invalidator (*this),
			[this] (Kiln::PropertyChange const&) { setup_global_ports_proxy (); }, gui);
		e.PortConnectedOrDisconnected.connect (
			_session_connections, invalidator (*this),
			[this] (std::string, std::string, bool) { port_connected_or_disconnected (); }, gui);
	}

	_hscroll_connection.disconnect ();
	_vscroll_connection.disconnect ();
	_hscroll_connection = _horizontal_scrollbar.signal_value_changed ().connect (
		sigc::mem_fun (*this, &PortMatrix::hscroll_changed));
	_vscroll_connection = _vertical_scrollbar.signal_value_changed ().connect (
		sigc::mem_fun (*this, &PortMatrix::vscroll_changed));

	reconnect_to_routes ();
	setup ();
}

// Drops the connections to the old routes and connects to each route of the present list. Without
// the drop, a route that stays in the session would be connected once more at every change, and
// one processor change would refill the grid several times.
void
PortMatrix::reconnect_to_routes ()
{
	_route_connections.drop_connections ();
	if (!_session) {
		return;
	}
	Kiln::EventLoop* gui = Guikit::UI::instance ();
	shared_ptr<RouteList> routes = _session->routes ().get_routes ();
	for (shared_ptr<Route> const& r : *routes) {
		/* the engine tells no kind of change: a move of the meter
		 * alone refills too */
		r->processors_changed.connect (
			_route_connections, invalidator (*this), [this] () { route_processors_changed (); }, gui);
		r->DropReferences.connect (
			_route_connections, invalidator (*this), [this] () { routes_changed (); }, gui);
	}
}

void
PortMatrix::route_processors_changed ()
{
	setup_global_ports ();
}

// Runs both when routes are added and when one drops its references. Reconnecting comes before the
// refill, so that new routes are already followed when the lists are gathered.
void
PortMatrix::routes_changed ()
{
	if (!_session) {
		return;
	}
	reconnect_to_routes ();
	setup_global_ports ();
}

// The set of ports is unchanged, so the notebooks, scrollbars and lists stay; only the cells and
// the bold tabs can differ.
void
PortMatrix::port_connected_or_disconnected ()
{
	_grid_body->rebuild_and_draw_grid ();
	update_tab_highlighting ();
}

void
PortMatrix::parameter_changed (std::string p)
{
	if (p == "font-scale") {
		setup ();
	}
}

void
PortMatrix::session_going_away ()
{
	SessionHandlePtr::session_going_away ();
}

// Guards the refills below. Without a session, or while it is being deleted, they quietly do
// nothing. A call from another thread is a programming error, and g_error() ends the process
// there, so true is returned on the GUI thread alone.
bool
PortMatrix::refill_allowed () const
{
	if (!_session || _session->deletion_in_progress ()) {
		return false;
	}
	if (!Guikit::UI::instance ()->caller_is_self ()) {
		g_error ("the routing grid was refilled outside the GUI thread");
	}
	return true;
}

void
PortMatrix::setup_all_ports ()
{
	if (!refill_allowed ()) {
		return;
	}
	setup_ports (0);
	setup_ports (1);
}

// A side that is not global keeps its contents; its subclass refills it when needed.
void
PortMatrix::setup_global_ports ()
{
	if (!refill_allowed ()) {
		return;
	}
	for (int i = 0; i < 2; ++i) {
		if (list_is_global (i)) {
			setup_ports (i);
		}
	}
}

// Each call queues its own refill, so several changes in a row give several. The session is
// checked when the idle call runs, not here, as it may go away in between.
void
PortMatrix::setup_global_ports_proxy ()
{
	/* after the change and everything delivered with it */
	Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &PortMatrix::setup_global_ports));
}

// Puts the side with more channels down the rows. With 8 sources and 2 destinations, 2 < 8 holds
// and the sources become rows at the left. A tie takes the other branch, sources on top. An empty
// side counts as 1, so 1 source against no destination is a tie too. setup() does not call this,
// so a later refill that changes the counts leaves the arrangement alone.
void
PortMatrix::select_arrangement ()
{
	uint32_t const n0 = count_of_our_type_min_1 (_side_lists[0].total_channels ());
	uint32_t const n1 = count_of_our_type_min_1 (_side_lists[1].total_channels ());

	// The two arrangements pack these in opposite orders, so they are taken out first. On the
	// first call they have no parent yet and are skipped.
	Gtk::Widget* const in_row_box[] = { &_row_spacer, &_row_notebook, &_row_title };
	for (Gtk::Widget* w : in_row_box) {
		if (w->get_parent () == &_row_box) {
			_row_box.remove (*w);
		}
	}

	if (n1 < n0) {
		_row_side = 0;
		_column_side = 1;
		_arrangement = RowsOnLeft;
		_row_title.set_markup (_ ("<b>Sources</b>"));
		_column_title.set_markup (_ ("<b>Destinations</b>"));
		_row_title.set_angle (90);
		_row_box.pack_end (_row_title, false, false);
		_row_box.pack_end (_row_notebook, false, false);
		_row_box.pack_end (_row_spacer, true, true);
	} else {
		_row_side = 1;
		_column_side = 0;
		_arrangement = ColumnsOnTop;
		_column_title.set_markup (_ ("<b>Sources</b>"));
		_row_title.set_markup (_ ("<b>Destinations</b>"));
		_row_title.set_angle (-90);
		_row_box.pack_end (_row_spacer, true, true);
		_row_box.pack_end (_row_notebook, false, false);
		_row_box.pack_end (_row_title, false, false);
	}

	// A GTK widget can have one parent at a time, so each is detached before it is attached to its
	// new cells. Removal does not destroy them: the members live as long as the matrix, and the
	// body is deleted in the destructor.
	Gtk::Widget* const placed[] = { _grid_body, &_vertical_scrollbar, &_horizontal_scrollbar, &_row_box,
					&_column_box };
	for (Gtk::Widget* w : placed) {
		if (Gtk::Container* p = w->get_parent ()) {
			p->remove (*w);
		}
	}

	Gtk::AttachOptions const ef = Gtk::EXPAND | Gtk::FILL;
	// The label boxes lie between the grid and the scrollbars: rows at the left and columns below
	// in the first case, columns above and rows at the right in the second. The scrollbars keep to
	// the last column and row in both.
	if (_arrangement == RowsOnLeft) {
		attach (*_grid_body, 2, 3, 1, 2, ef, ef, 0, 0);
		attach (_vertical_scrollbar, 3, 4, 1, 2, Gtk::SHRINK, ef, 0, 0);
		attach (_horizontal_scrollbar, 2, 3, 3, 4, ef, Gtk::SHRINK, 0, 0);
		attach (_row_box, 1, 2, 1, 2, Gtk::SHRINK, ef, 0, 0);
		attach (_column_box, 2, 3, 2, 3, ef, Gtk::SHRINK, 0, 0);
	} else {
		attach (*_grid_body, 1, 2, 2, 3, ef, ef, 0, 0);
		attach (_vertical_scrollbar, 3, 4, 2, 3, Gtk::SHRINK, ef, 0, 0);
		attach (_horizontal_scrollbar, 1, 2, 3, 4, ef, Gtk::SHRINK, 0, 0);
		attach (_row_box, 2, 3, 2, 3, Gtk::SHRINK, ef, 0, 0);
		attach (_column_box, 1, 2, 1, 2, ef, Gtk::SHRINK, 0, 0);
	}
}

// The order matters. The notebooks decide which groups are visible, the body lays those out, the
// scrollbars read the body's sizes, and the highlighting needs the new tab labels. Without a
// session the old display is left standing and only the route connections go.
void
PortMatrix::setup ()
{
	if (!_session) {
		_route_connections.drop_connections ();
		return;
	}
	setup_notebooks ();
	_grid_body->setup ();
	setup_scrollbars ();
	update_tab_highlighting ();
	queue_draw ();
}

// Page 0 is removed each time because the remaining pages move down by one.
void
PortMatrix::remove_notebook_pages (Gtk::Notebook& n)
{
	int const N = n.get_n_pages ();
	for (int i = 0; i < N; ++i) {
		n.remove_page (0);
	}
}

// Rebuilds the tabs of both axes and goes back to the page numbers shown before. The number is
// kept, not the group: if groups were added or removed, the same page may show another one. A
// number past the new end, such as page 3 of 2 pages, falls back to page 0.
void
PortMatrix::setup_notebooks ()
{
	int const h_current_page = _column_notebook.get_current_page ();
	int const v_current_page = _row_notebook.get_current_page ();

	// Removing and adding pages makes the notebook switch pages by itself. With the flag set,
	// notebook_page_selected() ignores this and does not lay out the body from half-built tabs.
	_ignore_page_switch = true;
	remove_notebook_pages (_column_notebook);
	remove_notebook_pages (_row_notebook);

	for (shared_ptr<PortGroup> const& g : _side_lists[_row_side]) {
		// The page itself is an empty box, as the notebook serves only for its tabs and the grid
		// is drawn by the body. Being managed, box and label go with the page.
		Gtk::HBox* dummy = Gtk::manage (new Gtk::HBox);
		dummy->show ();
		Gtk::Label* label = Gtk::manage (new Gtk::Label (g->name, false));
		label->set_angle (_arrangement == RowsOnLeft ? 90 : -90);
		label->set_use_markup ();
		label->show ();
		// At the left the tab text runs upwards, so the first group goes to the bottom. Groups A,
		// B, C become pages C, B, A, which visible_ports(), check_flip() and
		// update_tab_highlighting() must each undo.
		if (_arrangement == RowsOnLeft) {
			_row_notebook.prepend_page (*dummy, *label);
		} else {
			_row_notebook.append_page (*dummy, *label);
		}
	}

	for (shared_ptr<PortGroup> const& g : _side_lists[_column_side]) {
		Gtk::HBox* dummy = Gtk::manage (new Gtk::HBox);
		dummy->show ();
		Gtk::Label* label = Gtk::manage (new Gtk::Label (g->name, false));
		label->set_use_markup ();
		label->show ();
		_column_notebook.append_page (*dummy, *label);
	}

	// The page changes below count again and may run notebook_page_selected() at once, so both
	// notebooks must be complete by this point.
	_ignore_page_switch = false;

	if (_arrangement == ColumnsOnTop) {
		_row_notebook.set_tab_pos (Gtk::POS_RIGHT);
		_column_notebook.set_tab_pos (Gtk::POS_TOP);
	} else {
		_row_notebook.set_tab_pos (Gtk::POS_LEFT);
		_column_notebook.set_tab_pos (Gtk::POS_BOTTOM);
	}

	if (h_current_page != -1 && h_current_page < _column_notebook.get_n_pages ()) {
		_column_notebook.set_current_page (h_current_page);
	} else {
		_column_notebook.set_current_page (0);
	}
	if (v_current_page != -1 && v_current_page < _row_notebook.get_n_pages ()) {
		_row_notebook.set_current_page (v_current_page);
	} else {
		_row_notebook.set_current_page (0);
	}

	// With one group or none there is nothing to choose, and the whole box goes, title and spacer
	// included.
	if (_column_notebook.get_n_pages () < 2) {
		_column_box.hide ();
	} else {
		_column_box.show ();
	}
	if (_row_notebook.get_n_pages () < 2) {
		_row_box.hide ();
	} else {
		_row_box.show ();
	}
}

// Only the visible group has changed, so the tabs are kept. Calling setup() here would remove the
// pages from within their own switch signal.
void
PortMatrix::notebook_page_selected (GtkNotebookPage*, guint)
{
	if (_ignore_page_switch) {
		return;
	}
	_grid_body->setup ();
	setup_scrollbars ();
	queue_draw ();
}

// Turns the current page of that side's notebook into its group. With 3 groups in RowsOnLeft, page
// 0 gives 3 - 0 - 1 = 2, the last group. The result is null when the notebook has no page, or when
// the list has been refilled with fewer groups and the tabs are not yet rebuilt, so callers must
// check it.
shared_ptr<PortGroup>
PortMatrix::visible_ports (int side) const
{
	PortGroupList const& p = _side_lists[side];
	int n;
	if (side == _column_side) {
		n = _column_notebook.get_current_page ();
	} else {
		n = _row_notebook.get_current_page ();
		if (_arrangement == RowsOnLeft && n >= 0) {
			n = (int) p.size () - n - 1;
		}
	}
	if (n < 0 || n >= (int) p.size ()) {
		return shared_ptr<PortGroup> ();
	}
	return *(p.begin () + n);
}

// Makes the tab of a group bold when one of its bundles is connected to anything. The label text
// itself holds the present state: a leading '<' means it carries the bold markup, so a label that
// is already right is not touched.
void
PortMatrix::update_tab_highlighting ()
{
	if (!_session) {
		return;
	}
	for (int i = 0; i < 2; ++i) {
		Gtk::Notebook* notebook = _row_side == i ? &_row_notebook : &_column_notebook;
		PortGroupList const& gl = _side_lists[i];
		int k = 0;
		for (shared_ptr<PortGroup> const& g : gl) {
			bool has_connection = false;
			for (PortGroup::BundleRecord const* br : g->bundles ()) {
				if (br->bundle->connected_to_anything (_session->engine ())) {
					has_connection = true;
					break;
				}
			}
			// The same reversal as in setup_notebooks(): of 3 row pages at the left, group 0 has
			// page 2.
			int page = k;
			if (i == _row_side && _arrangement == RowsOnLeft) {
				page = notebook->get_n_pages () - k - 1;
			}
			++k;
			// A connection notice can arrive after a list was refilled and before its tabs were
			// rebuilt, so a group may have no page yet.
			Gtk::Widget* w = notebook->get_nth_page (page);
			Gtk::Label* label = w ? dynamic_cast<Gtk::Label*> (notebook->get_tab_label (*w)) : nullptr;
			if (!label) {
				continue;
			}
			std::string const c = label->get_label ();
			if (c.length () && c[0] == '<' && !has_connection) {
				label->set_text (g->name);
			} else if (c.length () && c[0] != '<' && has_connection) {
				// The name is escaped because set_markup() parses it; set_text() above takes it
				// literally.
				label->set_markup (string_compose ("<b>%1</b>", Guikit::markup_escape_text (g->name)));
			}
		}
	}
}

// Finds the row and column pages that would exchange the two visible groups, matching them by
// name. Both names must occur on the opposite side, otherwise both numbers are -1; there is no
// half flip. The results are page numbers, not list positions: in RowsOnLeft with 3 groups, a
// match at position 0 gives row page 2.
std::pair<int, int>
PortMatrix::check_flip () const
{
	shared_ptr<PortGroup> r = visible_ports (_row_side);
	shared_ptr<PortGroup> c = visible_ports (_column_side);
	if (!r || !c) {
		return std::make_pair (-1, -1);
	}

	int new_column = -1;
	int n = 0;
	for (shared_ptr<PortGroup> const& g : _side_lists[_column_side]) {
		if (g->name == r->name) {
			new_column = n;
			break;
		}
		++n;
	}
	if (new_column == -1) {
		return std::make_pair (-1, -1);
	}

	int new_row = -1;
	n = 0;
	PortGroupList const& rl = _side_lists[_row_side];
	for (shared_ptr<PortGroup> const& g : rl) {
		if (g->name == c->name) {
			new_row = _arrangement == RowsOnLeft ? (int) rl.size () - n - 1 : n;
			break;
		}
		++n;
	}
	if (new_row == -1) {
		return std::make_pair (-1, -1);
	}
	return std::make_pair (new_row, new_column);
}

bool
PortMatrix::can_flip () const
{
	return check_flip ().first != -1;
}

// Both pages are worked out before either is set, since check_flip() reads the visible groups and
// the first switch changes them.
void
PortMatrix::flip ()
{
	std::pair<int, int> const n = check_flip ();
	if (n.first == -1) {
		return;
	}
	_row_notebook.set_current_page (n.first);
	_column_notebook.set_current_page (n.second);
}

// The key counts as handled even when no flip is possible.
bool
PortMatrix::key_press (GdkEventKey* k)
{
	if (k->keyval == GDK_f) {
		flip ();
		return true;
	}
	return false;
}

// Moves by one grid cell a step. The scrollbar keeps the value within its range, and its change
// signal passes the new offset to the body.
bool
PortMatrix::on_scroll_event (GdkEventScroll* ev)
{
	double const s = PortMatrixComponent::grid_spacing ();
	switch (ev->direction) {
	case GDK_SCROLL_UP:
		_vertical_scrollbar.set_value (_vertical_scrollbar.get_value () - s);
		break;
	case GDK_SCROLL_DOWN:
		_vertical_scrollbar.set_value (_vertical_scrollbar.get_value () + s);
		break;
	case GDK_SCROLL_LEFT:
		_horizontal_scrollbar.set_value (_horizontal_scrollbar.get_value () - s);
		break;
	case GDK_SCROLL_RIGHT:
		_horizontal_scrollbar.set_value (_horizontal_scrollbar.get_value () + s);
		break;
	}
	return true;
}

void
PortMatrix::hscroll_changed ()
{
	_grid_body->set_xoffset ((uint32_t) _horizontal_scrollbar.get_adjustment ()->get_value ());
}

void
PortMatrix::vscroll_changed ()
{
	_grid_body->set_yoffset ((uint32_t) _vertical_scrollbar.get_adjustment ()->get_value ());
}

// Fits the ranges to the body: the allocated size is the page, the full size the upper limit. When
// the full size stays the same, as on a mere window resize, the position is kept. When it goes
// from 900 to 600, an old position of 700 would lie past the end, so the value returns to 0.
void
PortMatrix::setup_scrollbars ()
{
	struct Axis {
		Gtk::Adjustment* a;
		uint32_t alloc;
		uint32_t full;
	} const axes[] = {
		{ _horizontal_scrollbar.get_adjustment (), _grid_body->alloc_scroll_width (),
		  _grid_body->full_scroll_width () },
		{ _vertical_scrollbar.get_adjustment (), _grid_body->alloc_scroll_height (),
		  _grid_body->full_scroll_height () },
	};
	for (Axis const& x : axes) {
		x.a->set_lower (0);
		x.a->set_page_size (x.alloc);
		x.a->set_step_increment (32);
		x.a->set_page_increment (128);
		/* back to the start only when the full size changed */
		if (x.a->get_upper () != x.full) {
			x.a->set_upper (x.full);
			x.a->set_value (0);
		}
		x.a->changed ();
	}
}

// The largest useful size of the whole table: what the body wants, plus the scrollbars and label
// boxes at their present sizes and a small margin.
std::pair<uint32_t, uint32_t>
PortMatrix::max_size () const
{
	std::pair<uint32_t, uint32_t> m = _grid_body->max_size ();
	m.first += 4 + _vertical_scrollbar.get_width () + _row_box.get_width ();
	m.second += 4 + _horizontal_scrollbar.get_height () + _column_box.get_height ();
	return m;
}

// Sizes the spacers from the body's label areas. The row spacer is needed only with the column
// labels above the grid. The size then asked for the window is at least its present one: a window
// 800 wide whose grid needs 600 still asks for 800.
void
PortMatrix::body_dimensions_changed ()
{
	_column_spacer.set_size_request (_grid_body->column_labels_border_x (), -1);
	if (_arrangement == ColumnsOnTop) {
		_row_spacer.set_size_request (-1, _grid_body->column_labels_height ());
		_row_spacer.show ();
	} else {
		_row_spacer.hide ();
	}

	if (!_parent_window) {
		return;
	}
	int w, h;
	_parent_window->get_size (w, h);
	std::pair<uint32_t, uint32_t> const m = max_size ();
	SORREL_UI_UTILS::resize_window_to_proportion_of_monitor (_parent_window, std::max (w, (int) m.first),
								 std::max (h, (int) m.second));
}

// The flag is changed before the two calls, because the display and the refill both depend on it.
void
PortMatrix::toggle_show_only_bundles ()
{
	if (_only_bundles_toggle_inhibited) {
		return;
	}
	_only_bundles = !_only_bundles;
	setup ();
	/* the subclasses gather with the flag */
	setup_all_ports ();
}

bool
PortMatrix::should_show (DataType t) const
{
	return _shown_type.symbol () == DataType::NIL || t == _shown_type;
}

// For a grid of all types (NIL) every channel counts: 2 audio and 1 MIDI give 3, while an audio
// grid counts 2.
uint32_t
PortMatrix::count_of_our_type (ChanCount c) const
{
	if (_shown_type.symbol () == DataType::NIL) {
		return c.n_total ();
	}
	return c.get (_shown_type);
}

uint32_t
PortMatrix::count_of_our_type_min_1 (ChanCount c) const
{
	uint32_t const n = count_of_our_type (c);
	return n == 0 ? 1 : n;
}

// Accepts a null bundle and answers false. Channels of every type count here, not just those of
// the shown type.
bool
PortMatrix::bundle_with_channels (shared_ptr<Bundle> b)
{
	return b && b->nchannels () != ChanCount::ZERO;
}

// Side 0 is asked first, so it wins if both sides hold the bundle. Null means that neither side
// gives a live IO for it.
shared_ptr<IO>
PortMatrix::io_from_bundle (shared_ptr<Bundle> b) const
{
	shared_ptr<IO> io = _side_lists[0].io_from_bundle (b);
	if (!io) {
		io = _side_lists[1].io_from_bundle (b);
	}
	return io;
}

// By default channels can be added where the bundle stands for an IO that still exists, since the
// port is added to that IO.
bool
PortMatrix::can_add_channels (shared_ptr<Bundle> b) const
{
	return (bool) io_from_bundle (b);
}

bool
PortMatrix::can_remove_channels (shared_ptr<Bundle> b) const
{
	/* an IO's last port is offered too: removing it says why it stays */
	return (bool) io_from_bundle (b);
}

std::string
PortMatrix::channel_noun () const
{
	return _ ("channel");
}
