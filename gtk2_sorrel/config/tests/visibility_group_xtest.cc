/*
 * Checks VisibilityGroup, which shows and hides widgets according to a comma-separated list of
 * element ids. The same stored flags are changed through a state string, an XML property, the
 * right-click menu and the list view, and the tests compare the flags with what the widgets show.
 * StatusBar supplies a group of six labels and counts the change signals. The last test covers the
 * static functions that edit such a list as plain text.
 */
#include "tests/gtk_fixture.h"

#include <gtkmm.h>

#include "kiln/xml++.h"

#include "config/utils.h"
#include "config/visibility_group.h"

namespace {

// The members are destroyed in reverse order, so the connection whose slot uses this object goes
// first, then the group, and the labels it points to go after it.
struct StatusBar {
	char const* ids[6] = { "Peakfile", "Format", "TCFormat", "Audio", "Disk", "DSP" };
	Gtk::Label labels[6];
	Gtk::HBox box;
	Gtk::Window win;
	VisibilityGroup group;
	int changes = 0;
	Kiln::ScopedConnection c;

	StatusBar ()
		: group ("status-bar")
	{
		for (int i = 0; i < 6; ++i) {
			labels[i].set_text (ids[i]);
			box.pack_start (labels[i]);
			group.add (&labels[i], ids[i], ids[i], true);
		}
		win.add (box);
		win.show_all ();
		// Connected after the six add calls, so the count starts with what a test does.
		group.VisibilityChanged.connect_same_thread (c, [this] () { ++changes; });
	}

	std::string shown () const
	{
		std::string s;
		for (int i = 0; i < 6; ++i) {
			// Goes through the labels in the order they were added, so the result does not depend
			// on the order of ids in a state string.
			if (labels[i].get_visible ()) {
				s += s.empty () ? "" : " ";
				s += ids[i];
			}
		}
		return s;
	}
};

GdkEventButton
button (guint b)
{
	// Value-initialising sets all fields to zero, so the ones not filled in below have a defined
	// content.
	GdkEventButton ev = GdkEventButton ();
	ev.type = GDK_BUTTON_PRESS;
	ev.button = b;
	ev.time = GDK_CURRENT_TIME;
	return ev;
}

} // namespace

class VisibilityGroupTest : public GtkTest
{
};

TEST_F (VisibilityGroupTest, StateStringsChooseTheShownElements)
{
	StatusBar sb;
	struct {
		char const* state;
		char const* shown;
		char const* value;
	} const rows[] = {
		{ "DSP,Audio", "Audio DSP", "Audio,DSP" }, { "Audio,,DSP", "Audio DSP", "Audio,DSP" },
		{ "audio, Audio,DSP", "DSP", "DSP" },      { "", "", "" },
		{ "Nope,Disk,", "Disk", "Disk" },
	};
	for (auto const& r : rows) {
		int const before = sb.changes;
		// set_state also takes an XML node, so the text is made a std::string to name the overload
		// plainly.
		sb.group.set_state (std::string (r.state));
		EXPECT_EQ (r.shown, sb.shown ()) << r.state;
		EXPECT_EQ (r.value, sb.group.get_state_value ()) << r.state;
		// One signal for a whole state string, however many elements it shows or hides.
		EXPECT_EQ (before + 1, sb.changes);
	}

	XMLNode without ("UI");
	sb.group.set_state (without);
	// Disk is left over from the last row of the table.
	EXPECT_EQ ("Disk", sb.shown ()) << "a node without the property changes nothing";
	XMLNode with ("UI");
	with.set_property ("status-bar", "Format,TCFormat");
	int const before = sb.changes;
	sb.group.set_state (with);
	EXPECT_EQ ("Format TCFormat", sb.shown ());
	EXPECT_EQ (before + 1, sb.changes);
	EXPECT_EQ ("status-bar", sb.group.get_state_name ());
}

TEST_F (VisibilityGroupTest, OverridesAndStateOnlyMembers)
{
	Gtk::Label forced ("forced"), later ("later");
	forced.show ();
	later.show ();
	VisibilityGroup g ("mixer-element-visibility");
	// Its own flag is false while the override says true, so the two can be told apart.
	g.add (&forced, "Forced", "Forced", false, [] () { return boost::optional<bool> (true); });
	g.add (0, "VCA", "VCA", true);
	g.add (&later, "Later", "Later", false, [] () { return boost::optional<bool> (); });
	// Its flag is false, yet the label remains visible: the flags reach the widgets with
	// set_state, not with add.
	EXPECT_TRUE (later.get_visible ()) << "add leaves the widget alone";

	g.set_state (std::string (""));
	EXPECT_TRUE (forced.get_visible ()) << "the override wins";
	EXPECT_FALSE (later.get_visible ()) << "an empty override leaves it to the flag";
	// The value lists flags, not what is on screen, so the forced member is visible but absent.
	EXPECT_EQ ("", g.get_state_value ());
	g.set_state (std::string ("VCA"));
	EXPECT_EQ ("VCA", g.get_state_value ()) << "a member without a widget carries state";
}

TEST_F (VisibilityGroupTest, RightClickMenuTogglesOneMember)
{
	StatusBar sb;
	sb.group.set_state (std::string ("Audio,DSP"));
	GdkEventButton left = button (1), middle = button (2), right = button (3);
	// A false result leaves the event to other handlers; of these three buttons only the third is
	// taken.
	EXPECT_FALSE (sb.group.button_press_event (&left));
	EXPECT_FALSE (sb.group.button_press_event (&middle));
	ASSERT_TRUE (sb.group.button_press_event (&right));

	/* a second menu replaces the first */
	ASSERT_TRUE (sb.group.button_press_event (&right));
	settle ();

	/* find the menu on screen through the toolkit: the last popped menu */
	GList* tops = gtk_window_list_toplevels ();
	Gtk::Menu* menu = 0;
	for (GList* l = tops; l; l = l->next) {
		// GTK places a popped-up menu inside a toplevel window of its own. Hidden windows are
		// passed over, and as the loop does not break, the last match is kept.
		if (GTK_IS_WINDOW (l->data) && gtk_widget_get_visible (GTK_WIDGET (l->data))) {
			GtkWidget* child = gtk_bin_get_child (GTK_BIN (l->data));
			if (child && GTK_IS_MENU (child)) {
				menu = Glib::wrap (GTK_MENU (child));
			}
		}
	}
	g_list_free (tops);
	ASSERT_NE (nullptr, menu);
	std::vector<Gtk::Widget*> items = menu->get_children ();
	ASSERT_EQ (6u, items.size ());
	std::string marks;
	for (Gtk::Widget* w : items) {
		marks += dynamic_cast<Gtk::CheckMenuItem*> (w)->get_active () ? "x" : ".";
	}
	// Audio is the fourth element and DSP the sixth, hence the marks at those places.
	EXPECT_EQ ("...x.x", marks) << "marks follow the stored flags";

	int const before = sb.changes;
	// Item 4 is Disk. Activating it adds Disk and leaves the other flags alone, unlike set_state,
	// which replaces the whole set.
	dynamic_cast<Gtk::MenuItem*> (items[4])->activate ();
	EXPECT_EQ ("Audio Disk DSP", sb.shown ());
	EXPECT_EQ (before + 1, sb.changes);
	menu->popdown ();
}

TEST_F (VisibilityGroupTest, ListViewEditsTheFlags)
{
	StatusBar sb;
	sb.group.set_state (std::string ("Audio"));
	Gtk::TreeView* v = sb.group.list_view ();
	Gtk::Window w;
	w.add (*v);
	w.show_all ();
	Glib::RefPtr<Gtk::TreeModel> model = v->get_model ();
	ASSERT_EQ (6, (int) model->children ().size ());

	Gtk::CellRendererToggle* cell = dynamic_cast<Gtk::CellRendererToggle*> (v->get_column_cell_renderer (0));
	ASSERT_NE (nullptr, cell);
	// Emits the signal that a click on the check box would cause. The text is a row path counted
	// from 0, so "1" is Format.
	g_signal_emit_by_name (cell->gobj (), "toggled", "1");
	EXPECT_EQ ("Format,Audio", sb.group.get_state_value ());
	// There are six rows, so path 17 leads nowhere and must be ignored rather than used as an
	// index.
	g_signal_emit_by_name (cell->gobj (), "toggled", "17");
	EXPECT_EQ ("Format,Audio", sb.group.get_state_value ()) << "no such row";
}

TEST (VisibilityGroupLists, AddAndRemoveElements)
{
	struct {
		char const* list;
		char const* add;
		char const* remove;
	} const rows[] = {
		{ "", "VCA", "" },
		{ "Input,Output", "Input,Output,VCA", "Input,Output" },
		{ "Input,VCA", "Input,VCA", "Input" },
		{ "Input,VCA,Output", "Input,VCA,Output", "Input,Output" },
		{ "VCA", "VCA", "" },
		{ "VCA,Input,VCA", "VCA,Input,VCA", "Input" },
	};
	for (auto const& r : rows) {
		EXPECT_EQ (r.add, VisibilityGroup::add_element (r.list, "VCA")) << r.list;
		EXPECT_EQ (r.remove, VisibilityGroup::remove_element (r.list, "VCA")) << r.list;
	}
}
