#include <gtest/gtest.h>

#include <gtkmm.h>

#include "guikit/dnd_vbox.h"
#include "toolkit_fixture.h"

using namespace Guikit;

namespace {

/* a row of 20 pixels; child 4 cannot be selected */
struct Row : public DnDVBoxChild {
	explicit Row (int n, bool selectable = true)
		: n (n)
		, selectable (selectable)
		, label (std::to_string (n))
	{
		box.add (label);
		box.set_size_request (100, 20);
		box.show_all ();
	}
	Gtk::Widget& widget () override { return box; }
	Gtk::EventBox& action_widget () override { return box; }
	std::string drag_text () const override { return label.get_text (); }
	void set_visual_state (VisualState s, bool on) override { look = on ? (look | s) : (look & ~s); }
	bool is_selectable () const override { return selectable; }
	bool can_copy_state (DnDVBoxChild*) const override { return false; }

	int n;
	bool selectable;
	int look = 0;
	Gtk::EventBox box;
	Gtk::Label label;
};

struct Window : public Gtk::Window {
	DnDVBox<Row> list;
	std::vector<Row*> rows;
	int changed = 0;
	int pressed = 0;
	Row* pressed_on = 0;
	/* the owner keeps the press: it goes no further up */
	bool keep = false;

	Window ()
		: list (std::list<Gtk::TargetEntry> (1, Gtk::TargetEntry ("row")))
	{
		for (int i = 0; i < 5; ++i) {
			rows.push_back (new Row (i, i != 4));
			list.add_child (rows.back ());
		}
		list.selection_changed.connect ([this] () { ++changed; });
		list.child_button_pressed.connect ([this] (GdkEventButton*, Row* r) {
			++pressed;
			pressed_on = r;
			return keep;
		});
		list.set_size_request (100, 140);
		add (list);
		move (0, 0);
		show_all ();
	}

	/* a press as the toolkit delivers it: to the row's window (the
	 * box's own below the rows for none), then up to the parents */
	void press (int row, guint button, guint state, guint32 time = GDK_CURRENT_TIME)
	{
		GdkEventButton ev = GdkEventButton ();
		ev.type = GDK_BUTTON_PRESS;
		ev.window = row >= 0 ? rows[row]->box.get_window ()->gobj () : list.get_window ()->gobj ();
		ev.send_event = TRUE;
		ev.time = time;
		ev.x = 10;
		ev.y = row >= 0 ? 10 : 130;
		ev.button = button;
		ev.state = state;
		ev.device = gdk_device_get_core_pointer ();
		gtk_main_do_event ((GdkEvent*) &ev);
	}

	std::vector<int> selection (bool sorted) const
	{
		std::vector<int> v;
		for (Row* r : list.selection (sorted)) {
			v.push_back (r->n);
		}
		return v;
	}

	std::vector<int> looks () const
	{
		std::vector<int> v;
		for (Row* r : rows) {
			if (r->look & Selected) {
				v.push_back (r->n);
			}
		}
		return v;
	}
};

class DnDVBoxTest : public ToolkitTest
{
};

} // namespace

TEST_F (DnDVBoxTest, PressesSelectByTheRulesOfTheirButtonsAndModifiers)
{
	Window w;
	settle (10);
	guint const C = GDK_CONTROL_MASK, S = GDK_SHIFT_MASK;
	struct Step {
		const char* what;
		int row; // -1: below every row
		guint button;
		guint state;
		std::vector<int> selected; // in the order of selecting
		int changes;               // selection_changed emissions
	};
	const std::vector<Step> steps = {
		{ "a plain click", 1, 1, 0, { 1 }, 1 },
		{ "control adds", 3, 1, C, { 1, 3 }, 1 },
		{ "a plain click on another leaves it alone", 0, 1, 0, { 0 }, 1 },
		{ "control with button 1 on a selected row drops it", 0, 1, C, {}, 1 },
		{ "button 3 on an unselected row", 2, 3, 0, { 2 }, 1 },
		{ "control with button 3 on a selected row changes nothing", 2, 3, C, { 2 }, 0 },
		{ "a plain click on a selected row changes nothing", 2, 1, 0, { 2 }, 0 },
		{ "shift runs up to the clicked row", 0, 1, S, { 2, 0, 1 }, 1 },
		{ "a row that cannot be selected still empties the selection", 4, 1, 0, {}, 1 },
		{ "button 2 selects nothing", 3, 2, 0, {}, 0 },
		{ "a click", 1, 1, 0, { 1 }, 1 },
		{ "shift below every row runs to the end, unselectable left out", -1, 1, S, { 1, 2, 3 }, 1 },
		{ "a click below every row empties it", -1, 1, 0, {}, 1 },
	};
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		int const changed = w.changed, pressed = w.pressed;
		w.press (st.row, st.button, st.state);
		pump_events ();
		EXPECT_EQ (st.selected, w.selection (false));
		std::vector<int> sorted = st.selected;
		std::sort (sorted.begin (), sorted.end ());
		EXPECT_EQ (sorted, w.selection (true));
		EXPECT_EQ (sorted, w.looks ());
		EXPECT_EQ (st.changes, w.changed - changed);
		/* once, though the press also reaches the box itself */
		EXPECT_EQ (1, w.pressed - pressed);
		EXPECT_EQ (st.row >= 0 ? w.rows[st.row] : 0, w.pressed_on);
	}

	/* all: the selectable ones, once each; none */
	int const changed = w.changed;
	w.list.select_all_children ();
	EXPECT_EQ ((std::vector<int> { 0, 1, 2, 3 }), w.selection (false));
	w.list.deselect_all_children ();
	EXPECT_TRUE (w.selection (false).empty ());
	EXPECT_EQ (2, w.changed - changed);

	/* the active row looks selected, selected or not */
	w.list.set_active_child (w.rows[2]);
	EXPECT_EQ ((std::vector<int> { 2 }), w.looks ());
	w.list.set_active_child (w.rows[3]);
	EXPECT_EQ ((std::vector<int> { 3 }), w.looks ());
	w.list.set_active_child (0);
	EXPECT_TRUE (w.looks ().empty ());
}

/* A row's press the owner keeps never reaches the box itself, so the
 * next press below the rows is the owner's again (a context menu opened
 * on a row, then one on the empty space below). */
TEST_F (DnDVBoxTest, APressBelowTheRowsAfterOneTheOwnerKeptStillReachesTheOwner)
{
	Window w;
	settle (10);
	w.keep = true;
	w.press (1, 3, 0, 1000);
	pump_events ();
	EXPECT_EQ (w.rows[1], w.pressed_on);
	int const pressed = w.pressed;
	w.press (-1, 3, 0, 1200);
	pump_events ();
	EXPECT_EQ (1, w.pressed - pressed);
	EXPECT_EQ (0, w.pressed_on);
	EXPECT_TRUE (w.selection (false).empty ());
}

TEST_F (DnDVBoxTest, PositionsOfAHeightCountRowsAndTheirFractions)
{
	Window w;
	settle (10);
	struct Case {
		double y;
		double position;
	};
	for (Case const& c : { Case { 0, 0 }, Case { 10, 0.5 }, Case { 30, 1.5 }, Case { 95, 4.75 }, Case { 100, -1 },
			       Case { 130, -1 } }) {
		EXPECT_DOUBLE_EQ (c.position, w.list.position_at_y (c.y)) << c.y;
	}
	/* the placeholder stands at the nearer gap, and counts for nothing */
	EXPECT_EQ (2, w.list.place_placeholder_at_y (30));
	settle (3);
	EXPECT_DOUBLE_EQ (1.5, w.list.position_at_y (30));
	EXPECT_EQ (5u, w.list.children ().size ());
	w.list.remove_placeholder ();
	EXPECT_EQ (-1, w.list.place_placeholder_at_y (120));
	w.list.remove_placeholder ();

	w.list.remove_all_children ();
	w.rows.clear ();
	EXPECT_DOUBLE_EQ (-1, w.list.position_at_y (10));
	EXPECT_TRUE (w.list.children ().empty ());
}

TEST_F (DnDVBoxTest, ADragInsideTheBoxMovesTheRowAndTellsTheOwnerAtItsEnd)
{
	Window w;
	settle (10);
	int orders = 0;
	w.list.order_changed.connect ([&] () { ++orders; });
	/* the box finishes every drop as unsuccessful: the source is never
	 * asked to delete what it offered, though a reorder is a move */
	int deletes = 0;
	for (Row* r : w.rows) {
		r->box.signal_drag_data_delete ().connect ([&] (Glib::RefPtr<Gdk::DragContext> const&) { ++deletes; });
	}
	int ox, oy;
	w.list.get_window ()->get_origin (ox, oy);
	/* the second row into the lower half of the third */
	int const x = ox + 50;
	xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (oy + 30) });
	xdo ({ "mousedown", "1" });
	settle (2);
	for (int i = 1; i <= 10; ++i) {
		xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (oy + 30 + 25 * i / 10) });
		settle (1);
	}
	settle (3);
	xdo ({ "mouseup", "1" });
	settle (10);
	std::vector<int> order;
	for (Row* r : w.list.children ()) {
		order.push_back (r->n);
	}
	EXPECT_EQ ((std::vector<int> { 0, 2, 1, 3, 4 }), order);
	EXPECT_EQ (1, orders);
	EXPECT_EQ (0, deletes);
	/* the order of adding waits for the owner */
	w.list.select_all_children ();
	EXPECT_EQ ((std::vector<int> { 0, 1, 2, 3 }), w.selection (true));
}

/* Hovering where the dragged row already is shows no placeholder, a real
 * slot does; a cancelled drag still ends with order_changed and leaves
 * neither a placeholder nor a new order behind. */
TEST_F (DnDVBoxTest, ADragOverItsOwnPlaceShowsNoSlotAndACancelStillTellsTheOwner)
{
	Window w;
	settle (10);
	int orders = 0;
	w.list.order_changed.connect ([&] () { ++orders; });
	int const row3_top = w.rows[3]->box.get_allocation ().get_y ();
	auto until = [] (std::function<bool ()> const& f) {
		for (int i = 0; i < 200 && !f (); ++i) {
			settle (1);
		}
		return f ();
	};
	auto row3_moved = [&] () { return w.rows[3]->box.get_allocation ().get_y () != row3_top; };
	int ox, oy;
	w.list.get_window ()->get_origin (ox, oy);
	int const x = ox + 50;
	/* the second row, held by its upper half */
	xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (oy + 22) });
	xdo ({ "mousedown", "1" });
	settle (2);
	/* its own lower half, then the upper half of the row below it */
	for (int y : { 26, 30, 34, 38, 42, 45 }) {
		xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (oy + y) });
		settle (2);
	}
	ASSERT_TRUE (w.list.drag_source () == &w.list) << "the drag did not start";
	EXPECT_FALSE (row3_moved ()) << "a placeholder where the row would land as it is";
	/* the lower half of the third row: a real slot, below it */
	for (int y : { 50, 54, 56 }) {
		xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (oy + y) });
		settle (2);
	}
	EXPECT_TRUE (until (row3_moved)) << "no placeholder before the fourth row";

	xdo ({ "key", "Escape" });
	EXPECT_TRUE (until ([&] { return orders == 1; }));
	EXPECT_TRUE (until ([&] { return !row3_moved (); })) << "the placeholder stayed";
	xdo ({ "mouseup", "1" });
	settle (5);
	std::vector<int> order;
	for (Row* r : w.list.children ()) {
		order.push_back (r->n);
	}
	EXPECT_EQ ((std::vector<int> { 0, 1, 2, 3, 4 }), order);
	EXPECT_EQ (1, orders);
	EXPECT_FALSE (w.list.drag_source ());
}
