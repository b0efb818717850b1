/*
 * Drags a row between two real tree views with xdotool and checks what reaches the destination.
 * The fixture turns a cell's place into screen coordinates, then presses, moves in steps and
 * releases, with the main loop running in between so the toolkit handles the events. Both tests
 * register the drag and the drop targets first, count signal_drop calls, and look at the results
 * after the release has settled.
 */
#include <gtest/gtest.h>

#include <gtkmm.h>

#include "guikit/dndtreeview.h"
#include "toolkit_fixture.h"

using namespace Guikit;

namespace {

struct Cols : public Gtk::TreeModelColumnRecord {
	Cols ()
	{
		add (value);
		add (name);
	}
	Gtk::TreeModelColumn<int> value;
	Gtk::TreeModelColumn<Glib::ustring> name;
};

// The source holds three rows with the values 10, 11 and 12; the destination starts empty.
struct Window : public Gtk::Window {
	Cols cols;
	Glib::RefPtr<Gtk::ListStore> src_model;
	Glib::RefPtr<Gtk::ListStore> dst_model;
	DnDTreeView<int> src;
	DnDTreeView<int> dst;
	Gtk::HBox box;

	Window ()
	{
		src_model = Gtk::ListStore::create (cols);
		dst_model = Gtk::ListStore::create (cols);
		for (int i = 0; i < 3; ++i) {
			Gtk::TreeRow r = *src_model->append ();
			r[cols.value] = 10 + i;
			r[cols.name] = Glib::ustring::compose ("row %1", i);
		}
		src.set_model (src_model);
		dst.set_model (dst_model);
		src.append_column ("name", cols.name);
		dst.append_column ("name", cols.name);
		src.set_size_request (200, 200);
		dst.set_size_request (200, 200);
		box.pack_start (src);
		box.pack_start (dst);
		add (box);
		move (0, 0);
		show_all ();
	}
};

class DnDTreeViewTest : public ToolkitTest
{
protected:
	/* screen position of the middle of the first row of a view */
	static void row_point (Gtk::TreeView& v, int& x, int& y)
	{
		Gdk::Rectangle cell;
		// The cell area is relative to the bin window, so that window's screen origin is added to
		// get the root coordinates xdotool takes.
		v.get_cell_area (Gtk::TreePath ("0"), *v.get_column (0), cell);
		int ox, oy;
		v.get_bin_window ()->get_origin (ox, oy);
		x = ox + cell.get_x () + 20;
		y = oy + cell.get_y () + cell.get_height () / 2;
	}

	static void drag (int x0, int y0, int x1, int y1)
	{
		xdo ({ "mousemove", "--sync", std::to_string (x0), std::to_string (y0) });
		xdo ({ "mousedown", "1" });
		settle (2);
		// The toolkit begins a drag once the held pointer has passed a threshold, hence moves
		// rather than one jump. Multiplying before dividing lands the last one exactly on the
		// target: from 30 to 285, i = 1 gives 55 and i = 10 gives 285.
		for (int i = 1; i <= 10; ++i) {
			int x = x0 + (x1 - x0) * i / 10;
			int y = y0 + (y1 - y0) * i / 10;
			xdo ({ "mousemove", "--sync", std::to_string (x), std::to_string (y) });
			settle (1);
		}
		settle (3);
		xdo ({ "mouseup", "1" });
		settle (10);
	}

	/* selects the source's first row and drags it into the destination;
	 * gives the screen x where the drag began */
	static int drag_first_row (Window& w)
	{
		w.src.get_selection ()->select (Gtk::TreePath ("0"));
		int x0, y0;
		row_point (w.src, x0, y0);
		int dx, dy;
		w.dst.get_bin_window ()->get_origin (dx, dy);
		drag (x0, y0, dx + 80, dy + 80);
		return x0;
	}
};

} // namespace

TEST_F (DnDTreeViewTest, ObjectDragDeliversSourceAddressOnceAndRecordsPress)
{
	Window w;
	settle (10);
	w.src.add_object_drag (w.cols.value.index (), "regions");
	std::list<Gtk::TargetEntry> targets;
	targets.push_back (Gtk::TargetEntry ("regions", Gtk::TARGET_SAME_APP));
	/* the same target twice: a drop must still be handled once */
	targets.push_back (Gtk::TargetEntry ("regions", Gtk::TARGET_SAME_APP));
	w.dst.add_drop_targets (targets);

	int drops = 0;
	void* carried = 0;
	int length = -1, format = -1;
	Gtk::TreeView* source_seen = 0;
	w.dst.signal_drop.connect ([&] (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData const& sd) {
		++drops;
		length = sd.get_length ();
		format = sd.get_format ();
		if (length == (int) sizeof (void*)) {
			memcpy (&carried, sd.get_data (), sizeof (void*));
		}
		// Read inside the handler, since the shared drag data is cleared again by the time the
		// drag has ended.
		source_seen = DnDTreeViewBase::drag_data.source;
	});

	const int x0 = drag_first_row (w);

	EXPECT_EQ (1, drops);
	// The payload is the bare address: 8 bytes for a 64-bit pointer, in units of 8 bits.
	EXPECT_EQ (8, length);
	EXPECT_EQ (8, format);
	EXPECT_EQ ((void*) &w.src, carried);
	EXPECT_EQ (&w.src, source_seen);
	EXPECT_EQ (nullptr, DnDTreeViewBase::drag_data.source) << "cleared once the drag ended";

	int bx, by;
	// The press is recorded relative to the bin window, so x0 is converted from screen coordinates
	// before comparing.
	w.src.get_bin_window ()->get_origin (bx, by);
	EXPECT_NEAR (x0 - bx, w.src.get_press_start_x (), 1.0);
}

TEST_F (DnDTreeViewTest, UnknownTargetIsIgnored)
{
	Window w;
	settle (10);
	// The source offers a target name that the destination's list lacks, so the release must not
	// reach signal_drop.
	w.src.add_object_drag (w.cols.value.index (), "PluginInfoPtr");
	std::list<Gtk::TargetEntry> targets;
	targets.push_back (Gtk::TargetEntry ("regions", Gtk::TARGET_SAME_APP));
	w.dst.add_drop_targets (targets);
	int drops = 0;
	w.dst.signal_drop.connect ([&] (Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData const&) { ++drops; });

	drag_first_row (w);
	EXPECT_EQ (0, drops);
	EXPECT_EQ (3, (int) w.src_model->children ().size ()) << "rows stay in the source";
}
