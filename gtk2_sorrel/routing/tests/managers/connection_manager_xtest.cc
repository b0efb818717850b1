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
#include "sorrel/session.h"

#include "routing/global_port_matrix.h"
#include "routing/port_matrix_body.h"
#include "routing_fixture.h"
#include "tests/pointer.h"

using SORREL::BundleChannel;
using SORREL::DataType;

namespace {

std::string
tab (Gtk::Notebook& n, int page)
{
	Gtk::Widget* w = n.get_nth_page (page);
	Gtk::Label* l = w ? dynamic_cast<Gtk::Label*> (n.get_tab_label (*w)) : nullptr;
	return l ? l->get_label () : "(none)";
}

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
	void SetUp () override
	{
		ASSERT_TRUE (ui && ui->session ());
		s = ui->session ();
		if (!s->route_by_name ("Lead")) {
			s->new_audio_track (1, 2, nullptr, 1, "Lead");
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
				BundleChannel bc[2];
				bc[g.row_side ()] = rows[i].bc;
				bc[g.column_side ()] = cols[j].bc;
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

	/* the screen point of that cell's centre */
	static bool cell_on_screen (GlobalPortMatrix& g, std::string const& src, std::string const& dst, int& x, int& y)
	{
		size_t r, c;
		double cx, cy;
		if (!find_cell (g, src, dst, r, c) || !g.body ().cell_centre (r, c, cx, cy)) {
			return false;
		}
		g.body ().get_window ()->get_origin (x, y);
		x += (int) cx;
		y += (int) cy;
		return true;
	}

	/* the colour drawn at the centre of that cell */
	static guint32 cell_pixel (GlobalPortMatrix& g, std::string const& src, std::string const& dst)
	{
		size_t r, c;
		double cx, cy;
		if (!find_cell (g, src, dst, r, c) || !g.body ().cell_centre (r, c, cx, cy)) {
			return 0xffffffff;
		}
		run_pending ();
		gdk_window_process_all_updates ();
		Glib::RefPtr<Gdk::Pixbuf> pb = Gdk::Pixbuf::create (
			Glib::RefPtr<Gdk::Drawable> (g.body ().get_window ()), (int) cx, (int) cy, 1, 1);
		guint8 const* p = pb->get_pixels ();
		return (p[0] << 16) | (p[1] << 8) | p[2];
	}

	SORREL::Session* s = nullptr;
};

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
	ASSERT_TRUE (until ([&] {
		if (!find_cell (g, "keys:out_r", in, r, c)) {
			return false;
		}
		bc[g.row_side ()] = g.body ().row_lines ()[r].bc;
		bc[g.column_side ()] = g.body ().column_lines ()[c].bc;
		return g.get_state (bc) == PortMatrixNode::Associated;
	}));
	EXPECT_TRUE (until ([&] { return cell_pixel (g, "keys:out_r", in) != plain; })) << "drawn so";

	EXPECT_EQ (0, jack_disconnect (clients.front (), "keys:out_r", in.c_str ()));
}

TEST_F (ConnectionManagerTest, WithoutASessionTheWindowHides)
{
	GlobalPortMatrixWindow w (s, DataType::MIDI);
	EXPECT_EQ ("MIDI Connection Manager", w.get_title ());
	w.show_all ();
	run_pending ();
	w.set_session (nullptr);
	EXPECT_FALSE (w.get_visible ());
	BundleChannel bc[2];
	EXPECT_EQ (PortMatrixNode::NotAssociated, w.port_matrix ().get_state (bc)) << "nothing without a session";
	w.set_session (s);
	EXPECT_EQ (s, w.port_matrix ().session ());
}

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
	std::string const track = s->route_by_name ("Lead")->input ()->bundle ()->name ();
	/* a name's underscore is doubled, shown and not a mnemonic */
	EXPECT_EQ ((std::vector<std::string> { "keys", "  Disconnect all from 'out__l'", track, "  Disconnect all", "",
					       "Rescan", "Show individual ports", "Flip" }),
		   m.first);
	ASSERT_EQ (2u, m.second.size ());

	/* one channel of the keys: the other stays */
	m.second[0]->activate ();
	g.context_menu ()->popdown ();
	EXPECT_TRUE (until ([&] { return !s->engine ().connected_to ("keys:out_l", in); }));
	EXPECT_TRUE (s->engine ().connected_to ("keys:out_r", in));

	/* the track's whole input */
	m = menu ();
	ASSERT_EQ (2u, m.second.size ());
	m.second[1]->activate ();
	g.context_menu ()->popdown ();
	EXPECT_TRUE (until ([&] { return !s->engine ().connected_to ("keys:out_r", in); }));
}
