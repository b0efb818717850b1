/* The routing grid's frame in a window: which side runs down the rows,
 * the group tabs, flipping, and a click on a cell that connects two
 * ports of the engine, the cell and the tab following what the engine
 * then tells. */
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/window.h>

#include "guikit/keyboard.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/bundle.h"
#include "sorrel/io.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "config/ui_configuration.h"
#include "routing/io_selector.h"
#include "routing/monitor_selector.h"
#include "routing/port_matrix.h"
#include "routing/port_matrix_body.h"
#include "routing/port_matrix_component.h"
#include "routing_fixture.h"

using boost::shared_ptr;
using SORREL::Bundle;
using SORREL::BundleChannel;
using SORREL::DataType;

namespace {

/* every audio port of the program: sources gathered as outputs,
 * destinations as inputs; a cell connects each port of one channel to
 * each port of the other */
class ConnectionGrid : public PortMatrix
{
public:
	ConnectionGrid (Gtk::Window* w, SORREL::Session* s)
		: PortMatrix (w, s, DataType::AUDIO)
	{
		setup_all_ports ();
		init ();
	}

	void setup_ports (int side) override
	{
		_side_lists[side].suspend_signals ();
		_side_lists[side].gather (_session, shown_type (), side == 1, false, false);
		_side_lists[side].resume_signals ();
		++refills;
	}

	void set_state (BundleChannel c[2], bool s) override
	{
		for (std::string const& a : c[0].bundle->channel_ports (c[0].channel)) {
			for (std::string const& b : c[1].bundle->channel_ports (c[1].channel)) {
				if (s) {
					_session->engine ().connect (a, b);
				} else {
					_session->engine ().disconnect (a, b);
				}
			}
		}
	}

	PortMatrixNode::State get_state (BundleChannel c[2]) const override
	{
		int n = 0;
		int on = 0;
		for (std::string const& a : c[0].bundle->channel_ports (c[0].channel)) {
			for (std::string const& b : c[1].bundle->channel_ports (c[1].channel)) {
				++n;
				on += _session->engine ().connected_to (a, b);
			}
		}
		return on == 0   ? PortMatrixNode::STATE_UNASSOCIATED
		       : on == n ? PortMatrixNode::STATE_ASSOCIATED
				 : PortMatrixNode::STATE_PARTIAL;
	}

	bool list_is_global (int) const override { return true; }
	std::string disassociation_verb () const override { return "Disconnect"; }

	int refills = 0;
};

/* sides filled by hand: per side, groups of one bundle each with that
 * many audio channels */
class HandGrid : public PortMatrix
{
public:
	typedef std::vector<std::pair<std::string, int>> Side;

	HandGrid (Gtk::Window* w, SORREL::Session* s, Side const& sources, Side const& destinations)
		: PortMatrix (w, s, DataType::AUDIO)
	{
		_sides[0] = sources;
		_sides[1] = destinations;
		setup_all_ports ();
		init ();
	}

	void setup_ports (int side) override
	{
		_side_lists[side].suspend_signals ();
		_side_lists[side].clear ();
		for (auto const& g : _sides[side]) {
			shared_ptr<PortGroup> pg (new PortGroup (g.first));
			shared_ptr<Bundle> b (new Bundle (g.first, side == 1));
			for (int i = 0; i < g.second; ++i) {
				b->add_channel (std::to_string (i + 1), DataType::AUDIO,
						g.first + ":" + std::to_string (i));
			}
			pg->add_bundle (b);
			_side_lists[side].add_group (pg);
		}
		_side_lists[side].resume_signals ();
	}

	/* each change asked for, as "row,column=state" of channel numbers */
	void set_state (BundleChannel* c, bool s) override
	{
		asked.push_back (std::to_string (c[row_side ()].channel) + "," +
				 std::to_string (c[column_side ()].channel) + "=" + (s ? "1" : "0"));
	}
	/* associated: the pairs in on, as "row,column" of channel numbers */
	PortMatrixNode::State get_state (BundleChannel* c) const override
	{
		std::string const k =
			std::to_string (c[row_side ()].channel) + "," + std::to_string (c[column_side ()].channel);
		return on.count (k) ? PortMatrixNode::STATE_ASSOCIATED : PortMatrixNode::STATE_UNASSOCIATED;
	}
	std::set<std::string> on;
	std::vector<std::string> asked;
	void remove_channel (BundleChannel c) override { removed.push_back (c); }
	std::vector<BundleChannel> removed;
	bool list_is_global (int) const override { return false; }
	std::string disassociation_verb () const override { return "Disassociate"; }

private:
	Side _sides[2];
};

std::string
tab (Gtk::Notebook& n, int page)
{
	Gtk::Widget* w = n.get_nth_page (page);
	Gtk::Label* l = w ? dynamic_cast<Gtk::Label*> (n.get_tab_label (*w)) : nullptr;
	return l ? l->get_label () : "(none)";
}

void
button (PortMatrixBody& b, GdkEventType type, double x, double y, guint state = 0, guint which = 1)
{
	GdkEventButton ev = {};
	ev.type = type;
	ev.window = b.get_window ()->gobj ();
	ev.button = which;
	ev.state = state;
	ev.x = x;
	ev.y = y;
	gtk_widget_event (GTK_WIDGET (b.gobj ()), (GdkEvent*) &ev);
}

} // namespace

class PortMatrixTest : public RoutingFixture
{
protected:
	void SetUp () override
	{
		ASSERT_TRUE (ui && ui->session ());
		s = ui->session ();
		if (!s->routes ().route_by_name ("Voice")) {
			s->routes ().new_audio_track (1, 2, nullptr, 1, "Voice");
			foreign_port ("synth", "out_l", true);
			foreign_port ("synth", "out_r", true);
		}
		run_pending ();
	}

	SORREL::Session* s = nullptr;
};

TEST_F (PortMatrixTest, SideWithMoreChannelsRunsDownTheRows)
{
	struct Case {
		char const* why;
		HandGrid::Side sources;
		HandGrid::Side destinations;
		PortMatrix::Arrangement arrangement;
		char const* row_title;
	} const cases[] = {
		{ "equal counts: destinations as rows",
		  { { "A", 2 } },
		  { { "B", 2 } },
		  PortMatrix::ColumnsOnTop,
		  "<b>Destinations</b>" },
		{ "more sources", { { "A", 3 } }, { { "B", 2 } }, PortMatrix::RowsOnLeft, "<b>Sources</b>" },
		{ "more destinations",
		  { { "A", 1 } },
		  { { "B", 2 } },
		  PortMatrix::ColumnsOnTop,
		  "<b>Destinations</b>" },
		{ "no channel counts as one",
		  { { "A", 0 } },
		  { { "B", 1 } },
		  PortMatrix::ColumnsOnTop,
		  "<b>Destinations</b>" },
		{ "", { { "A", 1 } }, { { "B", 0 } }, PortMatrix::ColumnsOnTop, "<b>Destinations</b>" },
	};
	for (Case const& k : cases) {
		Gtk::Window w;
		HandGrid g (&w, s, k.sources, k.destinations);
		EXPECT_EQ (k.arrangement, g.arrangement ()) << k.why;
		EXPECT_EQ (k.arrangement == PortMatrix::RowsOnLeft ? 0 : 1, g.row_side ()) << k.why;
		EXPECT_EQ (1 - g.row_side (), g.column_side ()) << k.why;
		EXPECT_EQ (k.row_title, g.row_title ().get_label ()) << k.why;
	}
}

TEST_F (PortMatrixTest, TabsPickTheGroupsAndFlip)
{
	Gtk::Window w;
	/* more sources: rows on the left, the first row group the last tab */
	HandGrid g (&w, s, { { "A", 3 }, { "B", 3 }, { "C", 1 } }, { { "B", 2 }, { "A", 2 } });
	w.add (g);
	w.show_all ();
	run_pending ();
	ASSERT_EQ (PortMatrix::RowsOnLeft, g.arrangement ());
	ASSERT_EQ (3, g.row_notebook ().get_n_pages ());
	EXPECT_EQ ("A", tab (g.row_notebook (), 2));
	EXPECT_EQ ("C", tab (g.row_notebook (), 0));
	EXPECT_EQ ("B", tab (g.column_notebook (), 0));
	EXPECT_TRUE (g.row_box ().get_visible ());
	EXPECT_TRUE (g.column_box ().get_visible ());

	g.row_notebook ().set_current_page (2);
	g.column_notebook ().set_current_page (0);
	run_pending ();
	ASSERT_TRUE (g.visible_rows () && g.visible_columns ());
	EXPECT_EQ ("A", g.visible_rows ()->name);
	EXPECT_EQ ("B", g.visible_columns ()->name);
	EXPECT_EQ (3u, g.body ().row_lines ().size ());
	EXPECT_EQ (2u, g.body ().column_lines ().size ());

	GdkEventKey f = {};
	f.keyval = GDK_f;
	EXPECT_TRUE (g.key_press (&f));
	run_pending ();
	EXPECT_EQ ("B", g.visible_rows ()->name);
	EXPECT_EQ ("A", g.visible_columns ()->name);
	EXPECT_EQ (2u, g.body ().column_lines ().size ());

	/* "C" has no namesake among the columns: no flip, but the key is taken */
	g.row_notebook ().set_current_page (0);
	run_pending ();
	EXPECT_EQ ("C", g.visible_rows ()->name);
	EXPECT_FALSE (g.can_flip ());
	EXPECT_TRUE (g.key_press (&f));
	EXPECT_EQ ("C", g.visible_rows ()->name);
	GdkEventKey other = {};
	other.keyval = GDK_g;
	EXPECT_FALSE (g.key_press (&other));

	/* a rebuild keeps the pages */
	g.setup ();
	EXPECT_EQ (0, g.row_notebook ().get_current_page ());
	EXPECT_EQ ("A", g.visible_columns ()->name);

	/* one group on a side: no tabs for it */
	Gtk::Window w2;
	HandGrid one (&w2, s, { { "A", 1 } }, { { "B", 1 }, { "C", 1 } });
	w2.add (one);
	one.show ();
	w2.show ();
	run_pending ();
	EXPECT_FALSE (one.column_box ().get_visible ());
	EXPECT_TRUE (one.row_box ().get_visible ());
}

TEST_F (PortMatrixTest, ClickConnectsThroughTheEngine)
{
	Gtk::Window w;
	w.set_title ("Routing grid");
	ConnectionGrid g (&w, s);
	w.add (g);
	w.show_all ();
	run_pending ();

	/* sources "Other" (the synth), destinations the tracks */
	auto pick = [] (Gtk::Notebook& n, std::string const& name) {
		for (int p = 0; p < n.get_n_pages (); ++p) {
			std::string t = tab (n, p);
			if (t == name || t == "<b>" + name + "</b>") {
				n.set_current_page (p);
				return true;
			}
		}
		return false;
	};
	Gtk::Notebook& src = g.row_side () == 0 ? g.row_notebook () : g.column_notebook ();
	Gtk::Notebook& dst = g.row_side () == 1 ? g.row_notebook () : g.column_notebook ();
	ASSERT_TRUE (pick (src, "Other"));
	ASSERT_TRUE (pick (dst, "MartenZeta Tracks"));
	run_pending ();
	ASSERT_EQ ("Other", g.visible_ports (0)->name);

	/* the cell of synth:out_l and Voice's first input, found anew for
	 * each click: a late notice of the engine may rebuild the grid */
	std::string const voice_in = s->engine ().make_port_name_non_relative ("Voice/audio_in 1");
	BundleChannel bc[2];
	auto click = [&] () {
		std::vector<PortMatrixBody::Line> const& rows = g.body ().row_lines ();
		std::vector<PortMatrixBody::Line> const& cols = g.body ().column_lines ();
		for (size_t i = 0; i < rows.size (); ++i) {
			for (size_t j = 0; j < cols.size (); ++j) {
				bc[g.row_side ()] = rows[i].bc;
				bc[g.column_side ()] = cols[j].bc;
				if (bc[0].bundle->channel_ports (bc[0].channel) ==
					    std::vector<std::string> { "synth:out_l" } &&
				    bc[1].bundle->channel_ports (bc[1].channel) ==
					    std::vector<std::string> { voice_in }) {
					double x, y;
					if (!g.body ().cell_centre (i, j, x, y)) {
						return false;
					}
					button (g.body (), GDK_BUTTON_PRESS, x, y);
					button (g.body (), GDK_BUTTON_RELEASE, x, y);
					return true;
				}
			}
		}
		return false;
	};
	ASSERT_FALSE (s->engine ().connected_to ("synth:out_l", voice_in));
	EXPECT_EQ ("Other", tab (src, src.get_current_page ())) << "no connection yet: a plain tab";

	int told = 0;
	Kiln::ScopedConnection tc;
	s->engine ().PortConnectedOrDisconnected.connect_same_thread (
		tc, [&told] (std::string a, std::string, bool) { told += a.empty (); });
	ASSERT_TRUE (click ()) << "the cell is on screen";
	/* the server shows a change of its graph from its next cycle on */
	EXPECT_TRUE (run_until ([&] { return s->engine ().connected_to ("synth:out_l", voice_in); }))
		<< "the engine made it";
	ASSERT_TRUE (run_until ([&] { return tab (src, src.get_current_page ()) == "<b>Other</b>"; }))
		<< "the connected group's tab in bold";
	ASSERT_TRUE (run_until ([&] { return told > 0; })) << "the back end told of it";
	EXPECT_EQ (PortMatrixNode::STATE_ASSOCIATED, g.get_state (bc));
	screenshot ("routing-grid");

	ASSERT_TRUE (click ());
	EXPECT_TRUE (run_until ([&] { return !s->engine ().connected_to ("synth:out_l", voice_in); }))
		<< "the engine broke it";
	EXPECT_TRUE (run_until ([&] { return tab (src, src.get_current_page ()) == "Other"; }))
		<< "the last connection gone: the plain name";
}

TEST_F (PortMatrixTest, RefillsWhenPortsAndRoutesCome)
{
	Gtk::Window w;
	ConnectionGrid g (&w, s);
	w.add (g);
	w.show_all ();
	run_pending ();

	auto has = [&] (int side, std::string const& port) {
		PortGroupList const* l = g.row_side () == side ? g.rows () : g.columns ();
		for (PortGroup::BundleRecord const* br : l->bundles ()) {
			if (br->bundle->offers_port (port)) {
				return true;
			}
		}
		return false;
	};
	foreign_port ("late", "out", true);
	EXPECT_TRUE (run_until ([&] { return has (0, "late:out"); })) << "a port registered by another program";

	s->routes ().new_audio_track (1, 2, nullptr, 1, "Late track");
	std::string const in = s->engine ().make_port_name_non_relative ("Late track/audio_in 1");
	EXPECT_TRUE (run_until ([&] { return has (1, in); })) << "a new route's inputs";

	int const before = g.refills;
	g.setup_global_ports_proxy ();
	EXPECT_EQ (before, g.refills) << "from the idle loop, not at once";
	EXPECT_TRUE (run_until ([&] { return g.refills == before + 2; }));
}

TEST_F (PortMatrixTest, ADragTogglesTheCellsOnItsLine)
{
	Gtk::Window w;
	HandGrid g (&w, s, { { "A", 4 } }, { { "B", 4 } });
	w.add (g);
	w.show_all ();
	run_pending ();
	PortMatrixBody& b = g.body ();
	ASSERT_EQ (4u, b.row_lines ().size ());
	ASSERT_EQ (4u, b.column_lines ().size ());
	auto centre = [&] (size_t r, size_t c) {
		double x = 0, y = 0;
		EXPECT_TRUE (b.cell_centre (r, c, x, y));
		return std::make_pair (x, y);
	};
	auto drag = [&] (std::pair<double, double> from, std::vector<std::pair<double, double>> const& path) {
		g.asked.clear ();
		button (b, GDK_BUTTON_PRESS, from.first, from.second);
		for (auto const& p : path) {
			motion (b, p.first, p.second);
		}
		button (b, GDK_BUTTON_RELEASE, path.back ().first, path.back ().second);
		return g.asked;
	};

	/* nothing happens before the release */
	std::pair<double, double> const start = centre (0, 0);
	button (b, GDK_BUTTON_PRESS, start.first, start.second);
	EXPECT_TRUE (g.asked.empty ());
	button (b, GDK_BUTTON_RELEASE, start.first, start.second);
	EXPECT_EQ ((std::vector<std::string> { "0,0=1" }), g.asked) << "a click";

	/* columns 0 to 3 over rows 0 to 1, all to the first cell's opposite */
	EXPECT_EQ ((std::vector<std::string> { "0,0=1", "0,1=1", "1,2=1", "1,3=1" }),
		   drag (start, { centre (0, 1), centre (1, 2), centre (1, 3) }));
	EXPECT_EQ ((std::vector<std::string> { "0,0=1", "1,1=1", "2,2=1" }), drag (start, { centre (2, 2) }))
		<< "a diagonal";
	/* within the start cell: still a click */
	EXPECT_EQ ((std::vector<std::string> { "0,0=1" }),
		   drag (start, { std::make_pair (start.first + 1, start.second + 1) }));
	/* ending off the grid changes nothing */
	Gtk::Allocation const a = b.get_allocation ();
	EXPECT_TRUE (drag (start, { centre (1, 1), std::make_pair (a.get_width () + 50.0, a.get_height () + 50.0) })
			     .empty ());
	/* a click with the primary modifier walks the diagonal */
	g.asked.clear ();
	std::pair<double, double> const second = centre (1, 0);
	button (b, GDK_BUTTON_PRESS, second.first, second.second, Guikit::Keyboard::PrimaryModifier);
	button (b, GDK_BUTTON_RELEASE, second.first, second.second, Guikit::Keyboard::PrimaryModifier);
	EXPECT_EQ ((std::vector<std::string> { "1,0=1", "2,1=1", "3,2=1" }), g.asked);
}

TEST_F (PortMatrixTest, WithNothingOnASideItSaysSo)
{
	Gtk::Window w;
	HandGrid g (&w, s, {}, { { "B", 2 } });
	w.add (g);
	w.show_all ();
	run_pending ();
	EXPECT_EQ ("There are no audio ports to connect.", g.body ().no_ports_message ());
	g.set_type (DataType::NIL);
	EXPECT_EQ ("There are no ports to connect.", g.body ().no_ports_message ());

	Gtk::Window w2;
	HandGrid full (&w2, s, { { "A", 1 } }, { { "B", 2 } });
	EXPECT_EQ ("", full.body ().no_ports_message ());
}

/* a selector shows the one type its IO has ports of, and every type for
 * an IO of both types or of none, whose other side then offers both */
TEST_F (PortMatrixTest, ASelectorShowsTheTypesOfItsIO)
{
	boost::shared_ptr<SORREL::IO> empty (new SORREL::IO ("Nothing yet", SORREL::IO::Output));
	ASSERT_EQ (SORREL::ChanCount::ZERO, empty->n_ports ());
	boost::shared_ptr<SORREL::IO> audio = s->routes ().route_by_name ("Voice")->output ();
	ASSERT_EQ (0u, audio->n_ports ().n_midi ());
	ASSERT_LT (0u, audio->n_ports ().n_audio ());
	struct Case {
		boost::shared_ptr<SORREL::IO> io;
		DataType shown;
		bool offers_midi;
	} const cases[] = {
		{ empty, DataType::NIL, true },
		{ audio, DataType::AUDIO, false },
	};
	for (Case const& k : cases) {
		Gtk::Window w;
		IOSelector sel (&w, s, k.io);
		EXPECT_EQ (k.shown, sel.shown_type ()) << k.io->name ();
		/* a bundle of MIDI alone, such as the sync ports */
		bool midi = false;
		for (PortGroupList const* side : { sel.columns (), sel.rows () }) {
			for (PortGroup::BundleRecord const* br : side->bundles ()) {
				SORREL::ChanCount const n = br->bundle->nchannels ();
				midi = midi || (n.n_midi () > 0 && n.n_audio () == 0);
			}
		}
		EXPECT_EQ (k.offers_midi, midi) << k.io->name ();
	}
}

/* Each label strip measures its own names: a renamed row bundle widens
 * the row labels alone, through the bundle's own change notice; with
 * bundles only the row labels keep just the bundle-name column. */
TEST_F (PortMatrixTest, EachLabelStripMeasuresItsOwnNamesAndFollowsItsBundles)
{
	Gtk::Window w;
	HandGrid g (&w, s, { { "A", 2 } }, { { "B", 3 } });
	w.add (g);
	w.show_all ();
	run_pending ();
	PortMatrixBody& b = g.body ();
	PortMatrixRowLabels& rows = b.row_labels ();
	PortMatrixColumnLabels& columns = b.column_labels ();
	ASSERT_TRUE (g.visible_rows () && !g.visible_rows ()->bundles ().empty ());
	shared_ptr<Bundle> const row_bundle = g.visible_rows ()->bundles ().front ()->bundle;
	uint32_t const row_width = rows.dimensions ().first;
	double const column_bundle = columns.longest_bundle_name ();
	ASSERT_GT (row_width, 0u);

	row_bundle->set_name ("A much longer name for the sources");
	ASSERT_TRUE (run_until ([&] {
		run_pending ();
		return rows.dimensions ().first > row_width;
	})) << "the row labels re-measure on the bundle's change";
	EXPECT_EQ (column_bundle, columns.longest_bundle_name ()) << "the column labels are left as they were";
	EXPECT_GE (rows.longest_bundle_name (), 100.0);
	/* channel names next to the grid, bundle names farther out */
	if (g.arrangement () == PortMatrix::RowsOnLeft) {
		EXPECT_EQ (rows.longest_bundle_name () + 16, rows.port_name_x ());
		EXPECT_EQ (0.0, rows.bundle_name_x ());
	} else {
		EXPECT_EQ (rows.longest_port_name () + 16, rows.bundle_name_x ());
		EXPECT_EQ (0.0, rows.port_name_x ());
	}

	g.toggle_show_only_bundles ();
	run_pending ();
	ASSERT_TRUE (g.only_bundles ());
	uint32_t const m = (uint32_t) (columns.dimensions ().second * std::tan (PortMatrixColumnLabels::angle));
	EXPECT_EQ (std::max (m, (uint32_t) (16 + rows.longest_bundle_name ())), rows.dimensions ().first)
		<< "no channel-name column";
	EXPECT_EQ (0.0, rows.bundle_name_x ());
}

/* the delete gesture on a row's channel label asks to remove that
 * channel, on its bundle's label nothing, whichever button it is set to */
TEST_F (PortMatrixTest, TheDeleteGestureOnALabelRemovesItsChannel)
{
	Gtk::Window w;
	HandGrid g (&w, s, { { "A", 2 } }, { { "B", 3 } });
	w.add (g);
	w.show_all ();
	run_pending ();
	PortMatrixBody& b = g.body ();
	ASSERT_TRUE (b.get_window ());
	/* a point on a channel's label and one on its bundle's, of the rows */
	int cx = -1, cy = -1, bx = -1, by = -1;
	Gtk::Allocation const a = b.get_allocation ();
	for (int y = 0; y < a.get_height (); ++y) {
		for (int x = 0; x < a.get_width (); ++x) {
			BundleChannel row, column;
			if (!b.label_at (x, y, row, column) || !row.bundle) {
				continue;
			}
			if (row.channel == 1 && cx < 0) {
				cx = x;
				cy = y;
			} else if (row.channel < 0 && bx < 0) {
				bx = x;
				by = y;
			}
		}
	}
	ASSERT_GE (cx, 0);
	ASSERT_GE (bx, 0);
	uint32_t const was = Guikit::Keyboard::delete_but;
	for (guint which : { 3u, 2u }) {
		Guikit::Keyboard::set_delete_button (which);
		g.removed.clear ();
		button (b, GDK_BUTTON_PRESS, bx, by, GDK_SHIFT_MASK, which);
		EXPECT_TRUE (g.removed.empty ()) << "button " << which;
		button (b, GDK_BUTTON_PRESS, cx, cy, GDK_SHIFT_MASK, which);
		ASSERT_EQ (1u, g.removed.size ()) << "button " << which;
		EXPECT_EQ (1, g.removed.front ().channel);
		EXPECT_EQ (g.rows ()->bundles ().front ()->bundle, g.removed.front ().bundle);
	}
	Guikit::Keyboard::set_delete_button (was);
}

/* a bundle without channels of the type shown keeps one line under its
 * name, on which nothing connects */
TEST_F (PortMatrixTest, ABundleWithoutChannelsOfTheTypeKeepsOneLine)
{
	Gtk::Window w;
	HandGrid g (&w, s, { { "A", 2 } }, { { "B", 3 } });
	w.add (g);
	w.show_all ();
	run_pending ();
	g.set_type (DataType::MIDI);
	g.body ().setup ();
	run_pending ();
	PortMatrixBody& b = g.body ();
	ASSERT_EQ (1u, b.row_lines ().size ());
	ASSERT_EQ (1u, b.column_lines ().size ());
	EXPECT_TRUE (b.row_lines ().front ().slot_only && b.column_lines ().front ().slot_only);
	EXPECT_GT (b.row_labels_width (), 0u) << "its name is shown";
	double x, y;
	ASSERT_TRUE (b.cell_centre (0, 0, x, y));
	PortMatrixNode n;
	EXPECT_FALSE (b.node_at (x, y, n));
	button (b, GDK_BUTTON_PRESS, x, y);
	button (b, GDK_BUTTON_RELEASE, x, y);
	EXPECT_TRUE (g.asked.empty ());
}

/* A window taller than the grid needs: with the rows on the left the
 * grid and its column names stand at the bottom, above the column tabs;
 * the tabs start where the slanted names do. Cells are still found where
 * they are drawn. */
TEST_F (PortMatrixTest, SpareHeightGoesAboveTheGridWithTheRowsOnTheLeft)
{
	struct Case {
		char const* why;
		HandGrid::Side sources;
		HandGrid::Side destinations;
		PortMatrix::Arrangement arrangement;
	} const cases[] = {
		{ "rows on the left", { { "A", 3 } }, { { "B", 2 } }, PortMatrix::RowsOnLeft },
		{ "columns on top", { { "A", 2 } }, { { "B", 3 } }, PortMatrix::ColumnsOnTop },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.why);
		Gtk::Window w;
		HandGrid g (&w, s, k.sources, k.destinations);
		w.add (g);
		w.show_all ();
		run_pending ();
		ASSERT_EQ (k.arrangement, g.arrangement ());
		PortMatrixBody& b = g.body ();
		int const before = b.get_allocation ().get_height ();
		int ww, wh;
		w.get_size (ww, wh);
		/* asked again until it holds: the grid's own sizing of its window
		 * may answer an allocation with the size it had before */
		ASSERT_TRUE (run_until ([&] {
			w.resize (ww, wh + 300);
			run_pending ();
			return b.get_allocation ().get_height () >= before + 200;
		}));
		int const height = b.get_allocation ().get_height ();
		Gdk::Rectangle const r = b.grid ().parent_rectangle ();
		ASSERT_GT (r.get_height (), 0);
		/* with the columns on top the grid's rectangle takes the rest of the
		 * height; with the rows on the left it is as high as the rows */
		if (k.arrangement == PortMatrix::RowsOnLeft) {
			EXPECT_EQ ((uint32_t) r.get_height (), b.full_scroll_height ()) << "the whole grid fits";
		} else {
			EXPECT_EQ (height - (int) b.column_labels_height (), r.get_height ());
			EXPECT_GE ((uint32_t) r.get_height (), b.full_scroll_height ()) << "the whole grid fits";
		}
		double cx, cy;
		b.column_labels_origin (cx, cy);
		if (k.arrangement == PortMatrix::RowsOnLeft) {
			EXPECT_EQ (height, r.get_y () + r.get_height () + (int) b.column_labels_height ());
			EXPECT_EQ (r.get_y () + r.get_height (), (int) cy) << "the names right under the grid";
			EXPECT_EQ (std::max (0, (int) b.row_labels_width () - (int) b.column_labels_overhang ()),
				   (int) b.column_labels_border_x ());
		} else {
			EXPECT_EQ ((int) b.column_labels_height (), r.get_y ()) << "the names on top, then the grid";
			EXPECT_EQ (b.column_labels_overhang (), b.column_labels_border_x ());
		}
		double x, y;
		ASSERT_TRUE (b.cell_centre (0, 0, x, y));
		EXPECT_GE (y, r.get_y ());
		PortMatrixNode n;
		ASSERT_TRUE (b.node_at (x, y, n));
		EXPECT_EQ (b.row_lines ()[0].bc, n.row);
		EXPECT_EQ (b.column_lines ()[0].bc, n.column);
		button (b, GDK_BUTTON_PRESS, x, y);
		button (b, GDK_BUTTON_RELEASE, x, y);
		EXPECT_EQ ((std::vector<std::string> { "0,0=1" }), g.asked) << "a click on the cell drawn there";
	}
}

/* with only bundles shown a cell stands for two whole bundles: its state
 * and a click go channel by channel, pairing channels by index */
TEST_F (PortMatrixTest, ABundleCellPairsTheChannelsByIndex)
{
	Gtk::Window w;
	HandGrid g (&w, s, { { "A", 2 } }, { { "B", 2 } });
	w.add (g);
	w.show_all ();
	run_pending ();
	g.toggle_show_only_bundles ();
	run_pending ();
	PortMatrixBody& b = g.body ();
	ASSERT_EQ (1u, b.row_lines ().size ());
	ASSERT_EQ (1u, b.column_lines ().size ());
	PortMatrixNode const node (b.row_lines ()[0].bc, b.column_lines ()[0].bc);

	struct Case {
		std::set<std::string> on;
		PortMatrixNode::State want;
		char const* why;
	} const cases[] = {
		{ { "0,0", "1,1" }, PortMatrixNode::STATE_ASSOCIATED, "1 to 1 and 2 to 2" },
		{ { "0,0" }, PortMatrixNode::STATE_PARTIAL, "a gap on the diagonal" },
		{ { "0,1" }, PortMatrixNode::STATE_PARTIAL, "off the diagonal only" },
		{ { "0,0", "1,1", "1,0" }, PortMatrixNode::STATE_PARTIAL, "the diagonal and more" },
		{ {}, PortMatrixNode::STATE_UNASSOCIATED, "nothing" },
	};
	for (Case const& c : cases) {
		g.on = c.on;
		EXPECT_EQ (c.want, g.get_association (node)) << c.why;
	}

	double x = 0, y = 0;
	ASSERT_TRUE (b.cell_centre (0, 0, x, y));
	auto click = [&] (std::set<std::string> const& on) {
		g.on = on;
		b.rebuild_and_draw_grid ();
		g.asked.clear ();
		button (b, GDK_BUTTON_PRESS, x, y);
		button (b, GDK_BUTTON_RELEASE, x, y);
		return g.asked;
	};
	EXPECT_EQ ((std::vector<std::string> { "0,0=1", "1,0=0", "0,1=0", "1,1=1" }), click ({ "0,1" }))
		<< "a partial cell is associated: the diagonal made, the rest broken";
	EXPECT_EQ ((std::vector<std::string> { "0,0=0", "1,0=0", "0,1=0", "1,1=0" }), click ({ "0,0", "1,1" }))
		<< "an associated cell is broken pair by pair";
}

/* the monitor outputs feed speakers: audio stays the shown type when the
 * IO changes, and no bundle offers ports to add, remove or rename */
/* A selector connects through its IO's own ports, whichever side sends:
 * the IO then holds the connection it saves; a pair already half made
 * gets only what it misses, and a disconnection takes only what is
 * there. Its menus speak of ports. */
TEST_F (PortMatrixTest, ASelectorConnectsThroughItsIOsOwnPorts)
{
	if (!s->routes ().route_by_name ("Late track")) {
		s->routes ().new_audio_track (1, 2, nullptr, 1, "Late track");
	}
	boost::shared_ptr<SORREL::Route> late = s->routes ().route_by_name ("Late track");
	boost::shared_ptr<SORREL::Route> voice = s->routes ().route_by_name ("Voice");
	ASSERT_TRUE (late && voice);
	/* a bundle of one channel holding two ports */
	auto pair_of = [] (std::vector<std::string> const& ports, bool inputs) {
		boost::shared_ptr<Bundle> b (new Bundle ("pair", inputs));
		b->add_channel ("1", DataType::AUDIO, ports.at (0));
		b->add_port_to_channel (0, ports.at (1));
		return b;
	};
	std::vector<std::string> const late_out = late->output ()->port_full_names ();
	std::vector<std::string> const inputs = { voice->input ()->port_full_names ().at (0),
						  late->input ()->port_full_names ().at (0) };
	struct Case {
		boost::shared_ptr<SORREL::IO> io;
		boost::shared_ptr<Bundle> other;
		char const* why;
	} const cases[] = {
		{ voice->input (), pair_of (late_out, false), "an input IO: the other side sends" },
		{ late->output (), pair_of (inputs, true), "an output IO: its own side sends" },
	};
	for (Case const& k : cases) {
		Gtk::Window w;
		IOSelector sel (&w, s, k.io);
		EXPECT_EQ ("port", sel.channel_noun ());
		EXPECT_EQ ("Disconnect", sel.disassociation_verb ());
		EXPECT_EQ (k.io->direction () == SORREL::IO::Output, sel.io_is_output ()) << k.why;
		EXPECT_EQ (sel.io_is_output () ? 0 : 1, sel.own_side ()) << k.why;
		BundleChannel bc[2];
		bc[sel.own_side ()] = BundleChannel (k.io->bundle (), 0);
		bc[sel.other_side ()] = BundleChannel (k.other, 0);
		std::string const mine = k.io->port_full_names ().at (0);
		std::vector<std::string> const theirs = k.other->channel_ports (0);

		k.io->disconnect_all ();
		s->engine ().get_port_by_name (mine)->connect (theirs[1]);
		sel.set_state (bc, true);
		EXPECT_TRUE (k.io->connected_to (theirs[0])) << k.why << ": the IO holds the new connection";
		EXPECT_TRUE (k.io->connected_to (theirs[1])) << k.why;
		EXPECT_EQ (PortMatrixNode::STATE_ASSOCIATED, sel.get_state (bc)) << k.why;
		std::vector<std::string> held;
		s->engine ().get_port_by_name (mine)->get_connections (held);
		EXPECT_EQ (2u, held.size ()) << k.why << ": none twice";

		sel.set_state (bc, false);
		EXPECT_FALSE (k.io->connected_to (theirs[0]) || k.io->connected_to (theirs[1])) << k.why;
		EXPECT_EQ (PortMatrixNode::STATE_UNASSOCIATED, sel.get_state (bc)) << k.why;
	}
}

namespace {

/* counts the refills that changes of its IO bring */
struct CountingSelector : public IOSelector {
	using IOSelector::IOSelector;
	int refills = 0;
	void io_changed () override
	{
		++refills;
		IOSelector::io_changed ();
	}
};

} // namespace

/* Each change of the IO brings one refill of its own, once the main loop
 * is idle; a selector gone meanwhile is left alone. */
TEST_F (PortMatrixTest, ASelectorRefillsOnceTheIOsChangesAreThrough)
{
	boost::shared_ptr<SORREL::IO> io = s->routes ().route_by_name ("Voice")->output ();
	Gtk::Window w;
	CountingSelector sel (&w, s, io);
	std::unique_ptr<CountingSelector> gone (new CountingSelector (&w, s, io));
	io->changed (SORREL::IOChange (SORREL::IOChange::ConfigurationChanged), nullptr); /* EMIT SIGNAL */
	io->changed (SORREL::IOChange (SORREL::IOChange::ConnectionsChanged), nullptr);   /* EMIT SIGNAL */
	EXPECT_EQ (0, sel.refills) << "not inside the notice";
	gone.reset ();
	run_pending ();
	EXPECT_EQ (2, sel.refills) << "one for each change, none merged";
}

TEST_F (PortMatrixTest, TheMonitorSelectorStaysAudio)
{
	/* an IO of no ports would show every type in a plain selector */
	boost::shared_ptr<SORREL::IO> io (new SORREL::IO ("Speakers", SORREL::IO::Output));
	Gtk::Window w;
	MonitorSelector sel (&w, s, io);
	EXPECT_EQ (DataType::AUDIO, sel.shown_type ());
	io->changed (SORREL::IOChange (SORREL::IOChange::ConfigurationChanged), nullptr); /* EMIT SIGNAL */
	run_pending ();
	EXPECT_EQ (DataType::AUDIO, sel.shown_type ()) << "after the IO told of a change";

	for (PortGroupList const* side : { sel.columns (), sel.rows () }) {
		for (PortGroup::BundleRecord const* br : side->bundles ()) {
			EXPECT_FALSE (sel.can_add_channels (br->bundle) || sel.can_remove_channels (br->bundle) ||
				      sel.can_rename_channels (br->bundle))
				<< br->bundle->name ();
		}
	}
}

TEST_F (PortMatrixTest, AWheelScrollsOneCellAndTheWindowGrowsWithinTheMonitor)
{
	Gtk::Window w;
	w.set_default_size (200, 150);
	/* far more channels than a monitor holds */
	HandGrid g (&w, s, { { "A", 90 } }, { { "B", 120 } });
	w.add (g);
	w.show_all ();
	run_pending ();
	ASSERT_EQ (PortMatrix::ColumnsOnTop, g.arrangement ());

	Gdk::Rectangle mon;
	w.get_screen ()->get_monitor_geometry (0, mon);
	int const cap_w = (int) (mon.get_width () * 0.8), cap_h = (int) (mon.get_height () * 0.8);
	int ww = 0, wh = 0;
	EXPECT_TRUE (run_until ([&] {
		w.get_size (ww, wh);
		return ww == cap_w && wh == cap_h;
	})) << ww
	    << "x" << wh << " for a cap of " << cap_w << "x" << cap_h;

	auto wheel = [&] (GdkScrollDirection d) {
		GdkEventScroll ev = {};
		ev.type = GDK_SCROLL;
		ev.window = g.body ().get_window ()->gobj ();
		ev.direction = d;
		EXPECT_TRUE (gtk_widget_event (GTK_WIDGET (g.gobj ()), (GdkEvent*) &ev)) << "always taken";
		run_pending ();
	};
	uint32_t const s24 = (uint32_t) PortMatrixComponent::grid_spacing ();
	wheel (GDK_SCROLL_DOWN);
	wheel (GDK_SCROLL_DOWN);
	EXPECT_EQ (2 * s24, g.body ().yoffset ());
	wheel (GDK_SCROLL_UP);
	EXPECT_EQ (s24, g.body ().yoffset ());
	wheel (GDK_SCROLL_RIGHT);
	EXPECT_EQ (s24, g.body ().xoffset ());
	wheel (GDK_SCROLL_LEFT);
	wheel (GDK_SCROLL_LEFT);
	EXPECT_EQ (0u, g.body ().xoffset ()) << "held at the start";

	/* only the font scale rebuilds the tabs */
	Gtk::Widget* page = g.row_notebook ().get_nth_page (0);
	Gtk::Widget* label = page ? g.row_notebook ().get_tab_label (*page) : nullptr;
	UIConfiguration::instance ().ParameterChanged ("meter-hold");
	page = g.row_notebook ().get_nth_page (0);
	EXPECT_EQ (label, page ? g.row_notebook ().get_tab_label (*page) : nullptr);
	UIConfiguration::instance ().ParameterChanged ("font-scale");
	page = g.row_notebook ().get_nth_page (0);
	EXPECT_NE (label, page ? g.row_notebook ().get_tab_label (*page) : nullptr);
}
