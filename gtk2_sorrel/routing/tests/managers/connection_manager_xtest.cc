/* The audio connection manager on a JACK server: a click of the real
 * pointer on a cell connects the two ports in the engine and a second
 * click breaks them, the cell's picture following; a connection made by
 * another program shows in the open window; the menu of a cell
 * disconnects one channel or a whole bundle. */
#include <gtest/gtest.h>

#include <gdkmm/pixbuf.h>

#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/bundle.h"
#include "sorrel/io.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "config/utils.h"
#include "routing/global_port_matrix.h"
#include "routing/port_matrix_body.h"
#include "routing/port_matrix_component.h"
#include "routing_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/pointer.h"

using SORREL::BundleChannel;
using SORREL::DataType;

namespace {

// Gives the tab's text with any markup it carries. A page without a label yields "(none)", so pick
// () can compare without testing for null.
std::string
tab (Gtk::Notebook& n, int page)
{
	Gtk::Widget* w = n.get_nth_page (page);
	Gtk::Label* l = w ? dynamic_cast<Gtk::Label*> (n.get_tab_label (*w)) : nullptr;
	return l ? l->get_label () : "(none)";
}

// Brings the first page of that name to the front and tells whether there was one. The tests call
// it before they look for a cell, because find_cell () sees the lines of the tabs now shown and
// nothing else.
bool
pick (Gtk::Notebook& n, std::string const& name)
{
	for (int p = 0; p < n.get_n_pages (); ++p) {
		std::string const t = tab (n, p);
		if (t == name || t == "<b>" + name + "</b>") {
			n.set_current_page (p);
			return true;
		}
	}
	return false;
}

} // namespace

class ConnectionManagerTest : public RoutingFixture
{
protected:
	// One session serves the tests of the program, so the track and the keys' ports are made once.
	// What a test changes stays for the next: several count on two master outputs and one track
	// input, and the tests that add such ports remove them again.
	void SetUp () override
	{
		ASSERT_TRUE (ui && ui->session ());
		s = ui->session ();
		if (!s->routes ().route_by_name ("Lead")) {
			s->routes ().new_audio_track (1, 2, nullptr, 1, "Lead");
			foreign_port ("keys", "out_l", true);
			foreign_port ("keys", "out_r", true);
		}
		run_pending ();
	}

	/* the row and column of the cell of those two ports, as shown now */
	static bool find_cell (GlobalPortMatrix& g, std::string const& src, std::string const& dst, size_t& row,
			       size_t& col)
	{
		std::vector<PortMatrixBody::Line> const& rows = g.body ().row_lines ();
		std::vector<PortMatrixBody::Line> const& cols = g.body ().column_lines ();
		for (size_t i = 0; i < rows.size (); ++i) {
			for (size_t j = 0; j < cols.size (); ++j) {
				// Index 0 is the source and 1 the destination, whichever of them the grid draws as
				// rows. With row_side () 1 the row goes to bc[1] and the column to bc[0], and the
				// comparison below stays the same.
				BundleChannel bc[2];
				bc[g.row_side ()] = rows[i].bc;
				bc[g.column_side ()] = cols[j].bc;
				// Both port lists must hold exactly the one name, so a line that bundles several
				// ports does not match. On failure row and col are left as they were.
				if (bc[0].bundle->channel_ports (bc[0].channel) == std::vector<std::string> { src } &&
				    bc[1].bundle->channel_ports (bc[1].channel) == std::vector<std::string> { dst }) {
					row = i;
					col = j;
					return true;
				}
			}
		}
		return false;
	}

public:
	static bool find_cell_of (GlobalPortMatrix& g, std::string const& src, std::string const& dst, size_t& row,
				  size_t& col)
	{
		return find_cell (g, src, dst, row, col);
	}

protected:
	/* the screen point of that cell's centre */
	static bool cell_on_screen (GlobalPortMatrix& g, std::string const& src, std::string const& dst, int& x, int& y)
	{
		size_t r, c;
		double cx, cy;
		if (!find_cell (g, src, dst, r, c) || !g.body ().cell_centre (r, c, cx, cy)) {
			return false;
		}
		// cell_centre () counts from the corner of the body's window, while the pointer needs
		// screen coordinates. With the window at (300, 200) and a centre of (45.5, 75.5) the point
		// is (345, 275).
		g.body ().get_window ()->get_origin (x, y);
		x += (int) cx;
		y += (int) cy;
		return true;
	}

	/* the colour drawn in that cell near its centre, off the lines the
	 * pointer resting on a cell draws through the centres of its row and
	 * column, still inside a connection's disc */
	static guint32 cell_pixel (GlobalPortMatrix& g, std::string const& src, std::string const& dst)
	{
		size_t r, c;
		double cx, cy;
		if (!find_cell (g, src, dst, r, c) || !g.body ().cell_centre (r, c, cx, cy)) {
			return 0xffffffff;
		}
		/* The toolkit holds a toplevel's drawing until the server has
		 * answered its resize (a tab switch resizes the window): what
		 * the window shows meanwhile is the old layout. Past a round
		 * trip with nothing left to handle, no resize is pending. */
		for (int i = 0; i < 100; ++i) {
			run_pending ();
			// The sync comes before the question for events: it waits for the server's answers,
			// and these may be the very events still to be handled. The limit of 100 rounds ends
			// the loop even if events keep coming.
			gdk_display_sync (gdk_display_get_default ());
			if (!Gtk::Main::events_pending ()) {
				break;
			}
		}
		gdk_window_process_all_updates ();
		int const off = (int) PortMatrixComponent::grid_spacing () / 8;
		Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (
			Glib::RefPtr<Gdk::Drawable> (g.body ().get_window ()), (int) cx + off, (int) cy + off, 1, 1);
		guint8 const* p = pb->get_pixels ();
		// Packs red, green and blue into one number: 0x12, 0x34 and 0x56 become 0x123456.
		return (p[0] << 16) | (p[1] << 8) | p[2];
	}

	SORREL::Session* s = nullptr;
};

// Drives the grid through the X server. A click is handled later by the main loop, and the engine
// and the drawing follow in their own time, so results are polled with until () and not read right
// after the click.
TEST_F (ConnectionManagerTest, RealClicksConnectAndDisconnect)
{
	GlobalPortMatrixWindow w (s, DataType::AUDIO);
	EXPECT_EQ ("Audio Connection Manager", w.get_title ());
	w.show_all ();
	ASSERT_TRUE (until ([&] { return w.get_window () && w.get_window ()->is_viewable (); }));
	GlobalPortMatrix& g = w.port_matrix ();

	/* sources "Other" (the keys), destinations the tracks */
	Gtk::Notebook& src = g.row_side () == 0 ? g.row_notebook () : g.column_notebook ();
	Gtk::Notebook& dst = g.row_side () == 1 ? g.row_notebook () : g.column_notebook ();
	ASSERT_TRUE (pick (src, "Other"));
	ASSERT_TRUE (pick (dst, "MartenZeta Tracks"));
	run_pending ();

	std::string const in = s->engine ().make_port_name_non_relative ("Lead/audio_in 1");
	ASSERT_FALSE (s->engine ().connected_to ("keys:out_l", in));
	// Taken while the ports are known to be unconnected, as the reference for both directions: the
	// pixel has to leave this colour after the first click and come back to it after the second.
	guint32 const plain = cell_pixel (g, "keys:out_l", in);

	int x, y;
	ASSERT_TRUE (cell_on_screen (g, "keys:out_l", in, x, y)) << "the cell is on screen";
	ASSERT_TRUE (click_at (x, y));
	EXPECT_TRUE (until ([&] { return s->engine ().connected_to ("keys:out_l", in); })) << "the engine made it";
	EXPECT_TRUE (until ([&] { return cell_pixel (g, "keys:out_l", in) != plain; }))
		<< "a connected cell looks otherwise";
	EXPECT_FALSE (s->engine ().connected_to ("keys:out_r", in)) << "only that pair";
	screenshot ("connection-manager");

	/* found anew: a late notice of the engine may have rebuilt the grid */
	ASSERT_TRUE (cell_on_screen (g, "keys:out_l", in, x, y));
	ASSERT_TRUE (click_at (x, y));
	EXPECT_TRUE (until ([&] { return !s->engine ().connected_to ("keys:out_l", in); })) << "the engine broke it";
	// The pointer still rests on the cell here; the colour can match the reference because the
	// sample lies off the lines drawn for a resting pointer.
	EXPECT_TRUE (until ([&] { return cell_pixel (g, "keys:out_l", in) == plain; }));
}

TEST_F (ConnectionManagerTest, ConnectionOfAnotherProgramShows)
{
	GlobalPortMatrixWindow w (s, DataType::AUDIO);
	w.show_all ();
	ASSERT_TRUE (until ([&] { return w.get_window () && w.get_window ()->is_viewable (); }));
	GlobalPortMatrix& g = w.port_matrix ();
	Gtk::Notebook& src = g.row_side () == 0 ? g.row_notebook () : g.column_notebook ();
	Gtk::Notebook& dst = g.row_side () == 1 ? g.row_notebook () : g.column_notebook ();
	ASSERT_TRUE (pick (src, "Other"));
	ASSERT_TRUE (pick (dst, "MartenZeta Tracks"));
	run_pending ();

	std::string const in = s->engine ().make_port_name_non_relative ("Lead/audio_in 1");
	guint32 const plain = cell_pixel (g, "keys:out_r", in);
	ASSERT_FALSE (clients.empty ());
	ASSERT_EQ (0, jack_connect (clients.front (), "keys:out_r", in.c_str ()));

	size_t r, c;
	BundleChannel bc[2];
	// The cell is looked up in every round, since a notice from the engine may rebuild the grid
	// and leave old row and column numbers pointing elsewhere. A round without the cell counts as
	// not yet, not as a failure.
	ASSERT_TRUE (until ([&] {
		if (!find_cell (g, "keys:out_r", in, r, c)) {
			return false;
		}
		bc[g.row_side ()] = g.body ().row_lines ()[r].bc;
		bc[g.column_side ()] = g.body ().column_lines ()[c].bc;
		return g.get_state (bc) == PortMatrixNode::STATE_ASSOCIATED;
	}));
	EXPECT_TRUE (until ([&] { return cell_pixel (g, "keys:out_r", in) != plain; })) << "drawn so";

	/* and its undoing by that program clears the cell */
	ASSERT_EQ (0, jack_disconnect (clients.front (), "keys:out_r", in.c_str ()));
	EXPECT_TRUE (until ([&] {
		if (!find_cell (g, "keys:out_r", in, r, c)) {
			return false;
		}
		bc[g.row_side ()] = g.body ().row_lines ()[r].bc;
		bc[g.column_side ()] = g.body ().column_lines ()[c].bc;
		return g.get_state (bc) == PortMatrixNode::STATE_UNASSOCIATED;
	})) << "the engine's port forgets it";
	EXPECT_FALSE (s->engine ().connected_to ("keys:out_r", in));
	EXPECT_TRUE (until ([&] { return cell_pixel (g, "keys:out_r", in) == plain; })) << "drawn so";
}

TEST_F (ConnectionManagerTest, WithoutASessionTheWindowHides)
{
	GlobalPortMatrixWindow w (s, DataType::MIDI);
	EXPECT_EQ ("MIDI Connection Manager", w.get_title ());
	w.show_all ();
	run_pending ();
	w.set_session (nullptr);
	EXPECT_FALSE (w.get_visible ());
	// The pair is default-built and names no real channel: without a session the state must be
	// UNASSOCIATED whatever it is asked about.
	BundleChannel bc[2];
	EXPECT_EQ (PortMatrixNode::STATE_UNASSOCIATED, w.port_matrix ().get_state (bc)) << "nothing without a session";
	w.set_session (s);
	EXPECT_EQ (s, w.port_matrix ().session ());
}

// Sets up two connections into one track input, then undoes them by two routes: first from the
// source's side for a single channel, then from the destination's side for the bundle. The order
// matters, for "Disconnect all" would leave nothing for the first item to break.
TEST_F (ConnectionManagerTest, TheMenuOfACellDisconnectsAChannelOrAll)
{
	GlobalPortMatrixWindow w (s, DataType::AUDIO);
	w.show_all ();
	ASSERT_TRUE (until ([&] { return w.get_window () && w.get_window ()->is_viewable (); }));
	GlobalPortMatrix& g = w.port_matrix ();
	Gtk::Notebook& src = g.row_side () == 0 ? g.row_notebook () : g.column_notebook ();
	Gtk::Notebook& dst = g.row_side () == 1 ? g.row_notebook () : g.column_notebook ();
	ASSERT_TRUE (pick (src, "Other"));
	ASSERT_TRUE (pick (dst, "MartenZeta Tracks"));
	run_pending ();

	std::string const in = s->engine ().make_port_name_non_relative ("Lead/audio_in 1");
	/* both keys into the track, through the grid */
	for (char const* k : { "keys:out_l", "keys:out_r" }) {
		size_t r, c;
		ASSERT_TRUE (find_cell (g, k, in, r, c));
		BundleChannel bc[2];
		bc[g.row_side ()] = g.body ().row_lines ()[r].bc;
		bc[g.column_side ()] = g.body ().column_lines ()[c].bc;
		g.set_state (bc, true);
	}
	ASSERT_TRUE (until ([&] {
		return s->engine ().connected_to ("keys:out_l", in) && s->engine ().connected_to ("keys:out_r", in);
	}));

	// Right-clicks the cell and flattens the menu that opens. labels gets the top items and,
	// indented, their submenu items; items gets the submenu items alone, so the two vectors do not
	// share indices.
	auto menu = [&] () {
		int x, y;
		EXPECT_TRUE (cell_on_screen (g, "keys:out_l", in, x, y));
		EXPECT_TRUE (click_at (x, y, 3));
		EXPECT_TRUE (until ([&] { return g.context_menu () && g.context_menu ()->get_mapped (); }));
		std::vector<std::string> labels;
		std::vector<Gtk::MenuItem*> items;
		for (Gtk::MenuItem& i : g.context_menu ()->items ()) {
			labels.push_back (i.get_label ());
			if (Gtk::Menu* sub = i.get_submenu ()) {
				for (Gtk::MenuItem& j : sub->items ()) {
					labels.push_back ("  " + j.get_label ());
					items.push_back (&j);
				}
			}
		}
		return std::make_pair (labels, items);
	};
	auto m = menu ();
	std::string const track = s->routes ().route_by_name ("Lead")->input ()->bundle ()->name ();
	/* a name's underscore is doubled, shown and not a mnemonic */
	EXPECT_EQ ((std::vector<std::string> { "keys", "  Disconnect all from 'out__l'", track, "  Add audio port",
					       "  Add MIDI port", "  Remove 'audio__in 1'", "  Disconnect all", "",
					       "Rescan", "Show individual ports", "Flip" }),
		   m.first);
	// One item comes from the keys' submenu and four from the track's: 0 is "Disconnect all from
	// 'out__l'", 3 the removal and 4 "Disconnect all". The count is asserted because items are
	// then picked by index.
	ASSERT_EQ (5u, m.second.size ());

	/* one channel of the keys: the other stays */
	m.second[0]->activate ();
	// Activating an item from code does not close the menu, which would go on holding the pointer
	// and swallow the next click.
	g.context_menu ()->popdown ();
	EXPECT_TRUE (until ([&] { return !s->engine ().connected_to ("keys:out_l", in); }));
	EXPECT_TRUE (s->engine ().connected_to ("keys:out_r", in));

	/* the track's whole input */
	m = menu ();
	ASSERT_EQ (5u, m.second.size ());
	m.second[4]->activate ();
	g.context_menu ()->popdown ();
	EXPECT_TRUE (until ([&] { return !s->engine ().connected_to ("keys:out_r", in); }));
}

/* the submenu of the bundle of that name in the menu of a right click on
 * the cell of those two ports: its labels and items */
static std::vector<std::pair<std::string, Gtk::MenuItem*>>
submenu_at (GlobalPortMatrix& g, std::string const& src, std::string const& dst, std::string const& bundle)
{
	// Stays empty when the cell is not shown or the menu has no submenu of that label. The item
	// pointers belong to the menu now open and are of use only as long as it lives.
	std::vector<std::pair<std::string, Gtk::MenuItem*>> v;
	size_t r, c;
	double cx, cy;
	if (!ConnectionManagerTest::find_cell_of (g, src, dst, r, c) || !g.body ().cell_centre (r, c, cx, cy)) {
		return v;
	}
	int x, y;
	g.body ().get_window ()->get_origin (x, y);
	EXPECT_TRUE (click_at (x + (int) cx, y + (int) cy, 3));
	EXPECT_TRUE (until ([&] { return g.context_menu () && g.context_menu ()->get_mapped (); }));
	for (Gtk::MenuItem& i : g.context_menu ()->items ()) {
		if (i.get_label () == bundle && i.get_submenu ()) {
			for (Gtk::MenuItem& j : i.get_submenu ()->items ()) {
				v.push_back (std::make_pair (j.get_label (), &j));
			}
		}
	}
	return v;
}

static std::vector<std::string>
labels_of (std::vector<std::pair<std::string, Gtk::MenuItem*>> const& m)
{
	std::vector<std::string> v;
	for (auto const& i : m) {
		v.push_back (i.first);
	}
	return v;
}

// Leaves the ports as it found them: the master goes from two outputs to three and back, the track
// from one input to two and back, with a refused removal in between. An item's effect on the ports
// is read at once, while the grid, which follows through the main loop, is waited for.
TEST_F (ConnectionManagerTest, TheMenuAddsAndRemovesPortsOfAnOutput)
{
	GlobalPortMatrixWindow w (s, DataType::AUDIO);
	w.show_all ();
	ASSERT_TRUE (until ([&] { return w.get_window () && w.get_window ()->is_viewable (); }));
	GlobalPortMatrix& g = w.port_matrix ();
	Gtk::Notebook& src = g.row_side () == 0 ? g.row_notebook () : g.column_notebook ();
	Gtk::Notebook& dst = g.row_side () == 1 ? g.row_notebook () : g.column_notebook ();
	ASSERT_TRUE (pick (src, "MartenZeta Busses"));
	ASSERT_TRUE (pick (dst, "MartenZeta Tracks"));
	run_pending ();

	boost::shared_ptr<SORREL::IO> out = s->routes ().master_out ()->output ();
	ASSERT_EQ (2u, out->n_ports ().n_audio ());
	std::string const in = s->engine ().make_port_name_non_relative ("Lead/audio_in 1");
	std::string const out1 = out->audio (0)->full_name ();
	std::string const master = out->bundle ()->name ();

	auto m = submenu_at (g, out1, in, master);
	EXPECT_EQ ((std::vector<std::string> { "Add audio port", "Remove 'audio__out 1'",
					       "Disconnect all from 'audio__out 1'" }),
		   labels_of (m));
	ASSERT_FALSE (m.empty ());
	m[0].second->activate ();
	g.context_menu ()->popdown ();
	ASSERT_EQ (3u, out->n_ports ().n_audio ());
	// The name is copied while the port exists, for it is still needed after the removal, to ask
	// the engine and the grid for a port that is gone.
	std::string const out3 = out->audio (2)->full_name ();
	size_t r, c;
	EXPECT_TRUE (until ([&] { return find_cell (g, out3, in, r, c); })) << "the grid shows the new port";
	screenshot ("connection-manager-added-port");

	m = submenu_at (g, out3, in, master);
	ASSERT_EQ (3u, m.size ());
	EXPECT_EQ ("Remove 'audio__out 3'", m[1].first);
	m[1].second->activate ();
	g.context_menu ()->popdown ();
	EXPECT_EQ (2u, out->n_ports ().n_audio ());
	EXPECT_FALSE (s->engine ().port_engine ()->get_port_by_name (out3));
	EXPECT_TRUE (until ([&] { return !find_cell (g, out3, in, r, c); })) << "and drops it";

	/* the track's one input may take ports; its removal is refused */
	boost::shared_ptr<SORREL::IO> lead = s->routes ().route_by_name ("Lead")->input ();
	m = submenu_at (g, out1, in, lead->bundle ()->name ());
	EXPECT_EQ ((std::vector<std::string> { "Add audio port", "Add MIDI port", "Remove 'audio__in 1'",
					       "Disconnect all" }),
		   labels_of (m));
	ASSERT_EQ (4u, m.size ());
	Answers a { { { false, Gtk::RESPONSE_ACCEPT } } };
	a.start ();
	// "Add MIDI port" stands second in the track's submenu, so the removal is item 2 here against
	// item 1 in the master's. The refusal is a dialog, which is why its answer is started
	// beforehand.
	m[2].second->activate ();
	g.context_menu ()->popdown ();
	EXPECT_TRUE (until ([&] { return a.done == 1; })) << "the refusal is shown";
	ASSERT_EQ (1u, a.texts.size ());
	EXPECT_NE (std::string::npos, a.texts[0].find ("The last port cannot be removed")) << a.texts[0];
	EXPECT_EQ (1u, lead->n_ports ().n_audio ());

	/* a port added to the track's input gives it a channel, which the
	 * port's removal takes again */
	boost::shared_ptr<SORREL::Route> track = s->routes ().route_by_name ("Lead");
	m = submenu_at (g, out1, in, lead->bundle ()->name ());
	m[0].second->activate ();
	g.context_menu ()->popdown ();
	EXPECT_EQ (2u, lead->n_ports ().n_audio ());
	EXPECT_EQ (2u, track->n_channels ());
	std::string const in2 = lead->audio (1)->full_name ();
	EXPECT_TRUE (until ([&] { return find_cell (g, out1, in2, r, c); })) << "the grid shows the new port";
	m = submenu_at (g, out1, in2, lead->bundle ()->name ());
	ASSERT_EQ (4u, m.size ());
	// Asserted and not merely expected, so that a wrong item is not activated.
	ASSERT_EQ ("Remove 'audio__in 2'", m[2].first);
	m[2].second->activate ();
	g.context_menu ()->popdown ();
	EXPECT_EQ (1u, lead->n_ports ().n_audio ());
	EXPECT_EQ (1u, track->n_channels ());
}

TEST_F (ConnectionManagerTest, ALongLabelIsCutAt63Bytes)
{
	std::string const port = "a_port_whose_name_is_long_enough_to_pass_the_cap";
	/* two channels: a menu item names the one clicked */
	if (!s->engine ().port_engine ()->get_port_by_name ("pads:" + port)) {
		foreign_port ("pads", port, true);
		foreign_port ("pads", port + "_too", true);
	}
	GlobalPortMatrixWindow w (s, DataType::AUDIO);
	w.show_all ();
	ASSERT_TRUE (until ([&] { return w.get_window () && w.get_window ()->is_viewable (); }));
	GlobalPortMatrix& g = w.port_matrix ();
	Gtk::Notebook& src = g.row_side () == 0 ? g.row_notebook () : g.column_notebook ();
	Gtk::Notebook& dst = g.row_side () == 1 ? g.row_notebook () : g.column_notebook ();
	std::string const in = s->engine ().make_port_name_non_relative ("Lead/audio_in 1");
	size_t r, c;
	// New ports reach the grid some time after their registration, so tabs and cell are tried
	// together until all are there; picking a tab again does no harm.
	ASSERT_TRUE (until ([&] {
		return pick (src, "Other") && pick (dst, "MartenZeta Tracks") &&
		       find_cell (g, "pads:" + port, in, r, c);
	}));

	auto m = submenu_at (g, "pads:" + port, in, "pads");
	ASSERT_EQ (1u, m.size ());
	// The port's name has 48 bytes, 10 of them underscores, so it takes 58 once these are doubled.
	// With the 21 bytes up to the opening quote and the closing quote the whole label makes 80;
	// cut at 63 it keeps 42 bytes of the escaped name and loses the closing quote.
	std::string const whole = "Disconnect all from '" + SORREL_UI_UTILS::escape_underscores (port) + "'";
	ASSERT_GT (whole.size (), 63u);
	EXPECT_EQ (whole.substr (0, 63), m[0].first);
	g.context_menu ()->popdown ();
}

TEST_F (ConnectionManagerTest, ALabelOpensTheMenuOfItsOwnBundle)
{
	GlobalPortMatrixWindow w (s, DataType::AUDIO);
	w.show_all ();
	ASSERT_TRUE (until ([&] { return w.get_window () && w.get_window ()->is_viewable (); }));
	GlobalPortMatrix& g = w.port_matrix ();
	Gtk::Notebook& src = g.row_side () == 0 ? g.row_notebook () : g.column_notebook ();
	Gtk::Notebook& dst = g.row_side () == 1 ? g.row_notebook () : g.column_notebook ();
	ASSERT_TRUE (pick (src, "MartenZeta Busses"));
	ASSERT_TRUE (pick (dst, "MartenZeta Tracks"));
	run_pending ();

	std::string const in = s->engine ().make_port_name_non_relative ("Lead/audio_in 1");
	std::string const out1 = s->routes ().master_out ()->output ()->audio (0)->full_name ();
	size_t r, c;
	double cx, cy;
	ASSERT_TRUE (find_cell (g, out1, in, r, c) && g.body ().cell_centre (r, c, cx, cy));
	/* just past the grid's edge, beside the cell, where that line's label is */
	double const half = PortMatrixComponent::grid_spacing () / 2;
	// The arrangement tells where the labels are: with rows on the left the row labels lie left of
	// the grid and the column labels below it, otherwise they lie right of it and above it.
	bool const rows_left = g.arrangement () == PortMatrix::RowsOnLeft;
	size_t const nr = g.body ().row_lines ().size (), nc = g.body ().column_lines ().size ();
	double row_x, col_y;
	if (rows_left) {
		// cx is the centre of column c. Going back c cells of 2 * half reaches column 0, a further
		// half the edge, and 4 more the label: with half 12 and c 2 that is 48 + 12 + 4 = 64 to
		// the left.
		row_x = cx - c * 2 * half - half - 4;
		// Below the cell's row there are nr - 1 - r more; with nr 3 and r 0 the point moves down
		// two cells, then half a cell and 4 to get past the edge.
		col_y = cy + (nr - 1 - r) * 2 * half + half + 4;
	} else {
		row_x = cx + (nc - 1 - c) * 2 * half + half + 4;
		col_y = cy - r * 2 * half - half - 4;
	}
	int ox, oy;
	g.body ().get_window ()->get_origin (ox, oy);
	std::string const master = s->routes ().master_out ()->output ()->bundle ()->name ();
	std::string const track = s->routes ().route_by_name ("Lead")->input ()->bundle ()->name ();

	/* the menu's bundle items, and the items of the first one's submenu */
	auto menu_at = [&] (double x, double y) {
		std::vector<std::string> labels;
		EXPECT_TRUE (click_at (ox + (int) x, oy + (int) y, 3));
		EXPECT_TRUE (until ([&] { return g.context_menu () && g.context_menu ()->get_mapped (); }));
		for (Gtk::MenuItem& i : g.context_menu ()->items ()) {
			// Items without a submenu, such as "Rescan", are left out. If the label's menu offered
			// a second bundle, its name and items would follow here and the comparison would fail.
			if (Gtk::Menu* sub = i.get_submenu ()) {
				labels.push_back (i.get_label ());
				for (Gtk::MenuItem& j : sub->items ()) {
					labels.push_back ("  " + j.get_label ());
				}
			}
		}
		g.context_menu ()->popdown ();
		run_pending ();
		return labels;
	};
	/* the master's outputs are sources: on the side its label is on */
	bool const master_on_rows = g.row_side () == 0;
	std::vector<std::string> const of_master { master, "  Add audio port", "  Remove 'audio__out 1'",
						   "  Disconnect all from 'audio__out 1'" };
	std::vector<std::string> const of_track { track, "  Add audio port", "  Add MIDI port",
						  "  Remove 'audio__in 1'", "  Disconnect all" };
	// Each click keeps one coordinate of the cell and moves the other past the edge: the row's
	// label shares cy, the column's label cx.
	EXPECT_EQ (master_on_rows ? of_master : of_track, menu_at (row_x, cy)) << "the row's label";
	EXPECT_EQ (master_on_rows ? of_track : of_master, menu_at (cx, col_y)) << "the column's label";
}

TEST_F (ConnectionManagerTest, TheDeleteGestureOnALabelRemovesItsPortOrSaysWhyNot)
{
	GlobalPortMatrixWindow w (s, DataType::AUDIO);
	w.show_all ();
	ASSERT_TRUE (until ([&] { return w.get_window () && w.get_window ()->is_viewable (); }));
	GlobalPortMatrix& g = w.port_matrix ();
	Gtk::Notebook& src = g.row_side () == 0 ? g.row_notebook () : g.column_notebook ();
	Gtk::Notebook& dst = g.row_side () == 1 ? g.row_notebook () : g.column_notebook ();
	ASSERT_TRUE (pick (src, "MartenZeta Busses"));
	ASSERT_TRUE (pick (dst, "MartenZeta Tracks"));
	run_pending ();

	boost::shared_ptr<SORREL::IO> out = s->routes ().master_out ()->output ();
	ASSERT_EQ (0, out->add_port ("", nullptr, DataType::AUDIO));
	std::string const out3 = out->audio (2)->full_name ();
	std::string const in = s->engine ().make_port_name_non_relative ("Lead/audio_in 1");
	size_t r, c;
	ASSERT_TRUE (until ([&] { return find_cell (g, out3, in, r, c); }));

	/* the screen point of the label of that side's channel of a cell */
	auto label_of = [&] (std::string const& from, int side, int& x, int& y) {
		size_t r, c;
		double cx, cy;
		if (!find_cell (g, from, in, r, c) || !g.body ().cell_centre (r, c, cx, cy)) {
			return false;
		}
		double const half = PortMatrixComponent::grid_spacing () / 2;
		size_t const nr = g.body ().row_lines ().size (), nc = g.body ().column_lines ().size ();
		bool const rows_left = g.arrangement () == PortMatrix::RowsOnLeft;
		g.body ().get_window ()->get_origin (x, y);
		// Moving along x reaches the row's label, along y the column's; the side asked for
		// decides, so one cell serves for the source's and the destination's label. The distance
		// is the cells between, half a cell and 4.
		if (side == g.row_side ()) {
			x += (int) (rows_left ? cx - c * 2 * half - half - 4 : cx + (nc - 1 - c) * 2 * half + half + 4);
			y += (int) cy;
		} else {
			x += (int) cx;
			y += (int) (rows_left ? cy + (nr - 1 - r) * 2 * half + half + 4 : cy - r * 2 * half - half - 4);
		}
		return true;
	};
	// Shift is held down through the click and let go whatever the click's outcome, as the checks
	// here do not end the function; a key left down would alter the clicks that follow.
	auto delete_gesture = [&] (int x, int y) {
		EXPECT_TRUE (xdo ({ "keydown", "shift" }));
		EXPECT_TRUE (click_at (x, y, 3));
		EXPECT_TRUE (xdo ({ "keyup", "shift" }));
		settle ();
	};

	/* on the master's third output: it goes, and no menu comes */
	int x, y;
	ASSERT_TRUE (label_of (out3, 0, x, y));
	delete_gesture (x, y);
	EXPECT_TRUE (until ([&] { return out->n_ports ().n_audio () == 2u; })) << "the port is removed";
	EXPECT_FALSE (s->engine ().port_engine ()->get_port_by_name (out3));
	EXPECT_TRUE (!g.context_menu () || !g.context_menu ()->get_mapped ());
	EXPECT_TRUE (until ([&] { return !find_cell (g, out3, in, r, c); })) << "and the grid drops it";

	/* on the track's one input: a modal refusal */
	std::string const out1 = out->audio (0)->full_name ();
	ASSERT_TRUE (until ([&] { return find_cell (g, out1, in, r, c); }));
	Answers a { { { false, Gtk::RESPONSE_ACCEPT } } };
	a.shot_name = "port-removal-refused";
	a.start ();
	// Side 1 of the same cell is the track's input, whose one port must stay; the refusal is a
	// modal dialog, so the answer has to be waiting before the gesture.
	ASSERT_TRUE (label_of (out1, 1, x, y));
	delete_gesture (x, y);
	EXPECT_TRUE (until ([&] { return a.done == 1; })) << "the refusal is shown";
	ASSERT_EQ (1u, a.texts.size ());
	EXPECT_NE (std::string::npos, a.texts[0].find ("The last port cannot be removed")) << a.texts[0];
	EXPECT_EQ (1u, s->routes ().route_by_name ("Lead")->input ()->n_ports ().n_audio ());
	EXPECT_EQ (2u, out->n_ports ().n_audio ());
}

// Asks the matrix directly with bundles made by hand, so the window is not shown and no cell has
// to exist. Two ports against two give four pairs, and the test also changes connections without
// going through the grid, to see which of them count.
TEST_F (ConnectionManagerTest, ACellTakesEveryPortPairOfItsChannels)
{
	foreign_port ("sink", "in_1", false);
	foreign_port ("sink", "in_2", false);
	GlobalPortMatrixWindow w (s, DataType::AUDIO);
	GlobalPortMatrix& g = w.port_matrix ();
	SORREL::AudioEngine& e = s->engine ();
	boost::shared_ptr<SORREL::IO> out = s->routes ().master_out ()->output ();
	std::string const o1 = out->audio (0)->full_name (), o2 = out->audio (1)->full_name ();

	auto channel = [] (std::vector<std::string> const& ports, bool inputs) {
		boost::shared_ptr<SORREL::Bundle> b (new SORREL::Bundle ("b", inputs));
		b->add_channel ("c", DataType::AUDIO);
		for (std::string const& p : ports) {
			b->add_port_to_channel (0, p);
		}
		return b;
	};
	auto state = [&] (boost::shared_ptr<SORREL::Bundle> src, boost::shared_ptr<SORREL::Bundle> dst) {
		BundleChannel bc[2] = { BundleChannel (src, 0), BundleChannel (dst, 0) };
		return g.get_state (bc);
	};
	auto mark = [&] (boost::shared_ptr<SORREL::Bundle> src, boost::shared_ptr<SORREL::Bundle> dst, bool on) {
		BundleChannel bc[2] = { BundleChannel (src, 0), BundleChannel (dst, 0) };
		g.set_state (bc, on);
	};
	std::vector<std::pair<std::string, std::string>> const all4 {
		{ o1, "sink:in_1" }, { o2, "sink:in_1" }, { o1, "sink:in_2" }, { o2, "sink:in_2" }
	};
	auto connected = [&] () {
		size_t n = 0;
		for (auto const& p : all4) {
			n += e.connected_to (p.first, p.second) ? 1 : 0;
		}
		return n;
	};

	/* the program's own senders: every pair counts */
	boost::shared_ptr<SORREL::Bundle> ours = channel ({ o1, o2 }, false);
	boost::shared_ptr<SORREL::Bundle> sink = channel ({ "sink:in_1", "sink:in_2" }, true);
	ASSERT_EQ (0u, connected ());
	mark (ours, sink, true);
	EXPECT_TRUE (until ([&] { return connected () == 4u; })) << "all four pairs";
	EXPECT_EQ (PortMatrixNode::STATE_ASSOCIATED, state (ours, sink));
	// Breaks o2 to in_2 and leaves three pairs, enough to turn the cell to UNASSOCIATED.
	out->audio (1)->disconnect ("sink:in_2");
	EXPECT_TRUE (until ([&] { return connected () == 3u; }));
	EXPECT_EQ (PortMatrixNode::STATE_UNASSOCIATED, state (ours, sink)) << "one pair missing";
	// The cell is already UNASSOCIATED here with three pairs standing, so clearing has to work on
	// the pairs and not rely on the cell's state.
	mark (ours, sink, false);
	EXPECT_TRUE (until ([&] { return connected () == 0u; })) << "clearing breaks every pair";

	/* ports of other programs: the first pair decides */
	boost::shared_ptr<SORREL::Bundle> keys = channel ({ "keys:out_l", "keys:out_r" }, false);
	// keys:out_l to sink:in_1 joins the first port of each channel, and alone it is enough for
	// ASSOCIATED; below, the second ports connected without it are not.
	ASSERT_EQ (0, jack_connect (clients.front (), "keys:out_l", "sink:in_1"));
	EXPECT_TRUE (until ([&] { return state (keys, sink) == PortMatrixNode::STATE_ASSOCIATED; }))
		<< "the first pair only";
	ASSERT_EQ (0, jack_disconnect (clients.front (), "keys:out_l", "sink:in_1"));
	ASSERT_EQ (0, jack_connect (clients.front (), "keys:out_r", "sink:in_2"));
	EXPECT_TRUE (until ([&] { return !e.connected_to ("keys:out_l", "sink:in_1"); }));
	EXPECT_EQ (PortMatrixNode::STATE_UNASSOCIATED, state (keys, sink)) << "a later pair alone";
	ASSERT_EQ (0, jack_disconnect (clients.front (), "keys:out_r", "sink:in_2"));

	/* nothing to connect: no channel, or a channel of no port */
	boost::shared_ptr<SORREL::Bundle> none (new SORREL::Bundle ("none", false));
	boost::shared_ptr<SORREL::Bundle> empty = channel ({}, false);
	// none has no channel 0 at all and empty has one without ports. Setting either must connect
	// nothing, and asking for the state must still give an answer.
	for (boost::shared_ptr<SORREL::Bundle> const& b : { none, empty }) {
		mark (b, sink, true);
		run_pending ();
		EXPECT_EQ (PortMatrixNode::STATE_UNASSOCIATED, state (b, sink));
	}
	EXPECT_EQ (0u, connected ());

	// The ports go, so that neither other tests nor a second run of this one meets them. JACK lets
	// a client unregister its own ports alone, hence the search for "sink" among the clients; the
	// client itself stays open until the program ends.
	for (char const* p : { "sink:in_1", "sink:in_2" }) {
		for (jack_client_t* k : clients) {
			if (std::string ("sink") == jack_get_client_name (k)) {
				jack_port_unregister (k, jack_port_by_name (k, p));
			}
		}
	}
	run_pending ();
}
