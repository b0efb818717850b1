/* The bundle manager on a JACK server: "New" makes a bundle and opens its
 * editor, whose grid puts a track's input into the bundle's channel; the
 * bundle shows in the connection manager's grid, is saved with the
 * session and listed again after a reload, and "Delete" takes it away. */
#include <gtest/gtest.h>

#include <glibmm/main.h>

#include "sorrel/audioengine.h"
#include "sorrel/bundle.h"
#include "sorrel/session.h"
#include "sorrel/session_bundles.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "routing/bundle_editor.h"
#include "routing/bundle_manager.h"
#include "routing/global_port_matrix.h"
#include "routing/port_matrix_body.h"
#include "routing_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/pointer.h"

using SORREL::BundleChannel;
using SORREL::DataType;
using SORREL::UserBundle;

namespace {

// Switches to the first page whose tab text matches, either plain or wrapped in bold tags, since
// get_label () hands back the markup along with the text. Without a match it returns false and the
// current page stays.
bool
pick (Gtk::Notebook& n, std::string const& name)
{
	for (int p = 0; p < n.get_n_pages (); ++p) {
		Gtk::Widget* w = n.get_nth_page (p);
		// A page may have no tab label, or a tab widget that is no Gtk::Label; the result is null
		// for either and the page is passed over.
		Gtk::Label* l = w ? dynamic_cast<Gtk::Label*> (n.get_tab_label (*w)) : nullptr;
		if (l && (l->get_label () == name || l->get_label () == "<b>" + name + "</b>")) {
			n.set_current_page (p);
			return true;
		}
	}
	return false;
}

} // namespace

class BundleManagerTest : public RoutingFixture
{
protected:
	// The session outlives the single test, so the track and the keys' ports are made once. The
	// track "Lead" stands for all three: where it exists, the ports are not registered again,
	// which foreign_port () would report as a failure.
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

	static std::vector<std::string> names (BundleManager& m)
	{
		std::vector<std::string> v;
		for (Gtk::TreeModel::Row r : m.tree_view ().get_model ()->children ()) {
			v.push_back (r[m.columns ().name]);
		}
		return v;
	}

	// Finds the first user bundle of that name. Bundles of another class fail the cast and are
	// skipped even if their name fits; no match gives an empty pointer, which the tests read as
	// false.
	static boost::shared_ptr<UserBundle> user_bundle (SORREL::Session* s, std::string const& name)
	{
		boost::shared_ptr<SORREL::SessionBundles::BundleList> const all = s->bundles ().list ();
		for (auto const& b : *all) {
			boost::shared_ptr<UserBundle> u = boost::dynamic_pointer_cast<UserBundle> (b);
			if (u && u->name () == name) {
				return u;
			}
		}
		return boost::shared_ptr<UserBundle> ();
	}

	/* the bundle among the bundles of a grid's side */
	static bool shown (PortGroupList const& l, std::string const& name)
	{
		for (PortGroup::BundleRecord const* r : l.bundles ()) {
			if (r->bundle->name () == name) {
				return true;
			}
		}
		return false;
	}

	SORREL::Session* s = nullptr;
};

// Works in stages that build on each other: the editor creates "Lead in", the connection manager
// shows it, the session carries it over a reload, and a second manager deletes it. The inner
// blocks destroy their windows before the reload, so neither is left holding the former session.
TEST_F (BundleManagerTest, ANewBundleIsEditedShownSavedAndDeleted)
{
	std::string const in = s->engine ().make_port_name_non_relative ("Lead/audio_in 1");
	{
		BundleManager m (s);
		EXPECT_EQ ("Bundle Manager", m.get_title ());
		EXPECT_TRUE (names (m).empty ());
		EXPECT_FALSE (m.edit_button ().is_sensitive ()) << "nothing selected";
		EXPECT_FALSE (m.delete_button ().is_sensitive ());

		/* what the editor showed, seen from inside its run () */
		std::string title, direction;
		std::vector<std::string> listed_while_open;
		bool associated = false;
		// The timer must be set before the click on "New", since that click returns only when the
		// editor has closed. The callback therefore runs inside the editor's own loop, and its
		// hide () at the end lets the click return. If it finds no editor, the locals keep their
		// first values and the expectations below fail.
		Glib::signal_timeout ().connect_once (
			[&] () {
				BundleEditor* e = nullptr;
				for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
					if (BundleEditor* b = dynamic_cast<BundleEditor*> (w)) {
						e = b;
					}
				}
				if (!e) {
					return;
				}
				title = e->get_title ();
				direction = e->direction ().get_active_text ();
				listed_while_open = names (m);
				// The name is typed before the search below, which knows the edited bundle by
				// "Lead in"; the list was read before that and still has the default "Bundle".
				e->name_entry ().set_text ("Lead in");
				run_pending ();
				/* the track's input into the bundle's channel "1" */
				BundleEditorMatrix& g = e->matrix ();
				pick (g.row_side () == 0 ? g.row_notebook () : g.column_notebook (),
				      "MartenZeta Tracks");
				run_pending ();
				for (PortMatrixBody::Line const& a : g.body ().row_lines ()) {
					for (PortMatrixBody::Line const& b : g.body ().column_lines ()) {
						BundleChannel bc[2];
						// Side numbers, not rows and columns, index the pair, so the search works
						// in both arrangements. In the editor's grid side 0 is the ports on offer
						// and side 1 the edited bundle; with row_side () 0, bc[0] comes from the
						// row and bc[1] from the column.
						bc[g.row_side ()] = a.bc;
						bc[g.column_side ()] = b.bc;
						if (bc[0].bundle->channel_ports (bc[0].channel) ==
							    std::vector<std::string> { in } &&
						    bc[1].bundle->name () == "Lead in") {
							g.set_state (bc, true);
							associated =
								g.get_state (bc) == PortMatrixNode::STATE_ASSOCIATED;
						}
					}
				}
				screenshot ("bundle-editor");
				e->hide ();
			},
			200);
		m.new_button ().clicked ();

		EXPECT_EQ ("Edit Bundle", title) << "New opens the editor";
		EXPECT_EQ ("Destination", direction);
		EXPECT_EQ ((std::vector<std::string> { "Bundle" }), listed_while_open) << "listed at once";
		EXPECT_TRUE (associated);
		EXPECT_EQ ((std::vector<std::string> { "Lead in" }), names (m)) << "the row follows the name";
		boost::shared_ptr<UserBundle> b = user_bundle (s, "Lead in");
		ASSERT_TRUE (b) << "in the session after the editor closed";
		EXPECT_EQ (1u, b->nchannels ().n_audio ());
		EXPECT_EQ ("1", b->channel_name (0));
		EXPECT_EQ (std::vector<std::string> { in }, b->channel_ports (0));
	}

	/* a bundle of inputs, among the connection manager's destinations */
	{
		GlobalPortMatrixWindow w (s, DataType::AUDIO);
		w.show_all ();
		run_pending ();
		GlobalPortMatrix& g = w.port_matrix ();
		EXPECT_TRUE (shown (g.row_side () == 1 ? *g.rows () : *g.columns (), "Lead in"));
		EXPECT_FALSE (shown (g.row_side () == 0 ? *g.rows () : *g.columns (), "Lead in"));
	}

	ASSERT_EQ (0, s->state ().save_state (""));
	reload_session ();
	s = ui->session ();
	boost::shared_ptr<UserBundle> b = user_bundle (s, "Lead in");
	ASSERT_TRUE (b) << "reloaded with the session";
	EXPECT_EQ (std::vector<std::string> { in }, b->channel_ports (0));

	BundleManager m (s);
	ASSERT_EQ ((std::vector<std::string> { "Lead in" }), names (m));
	m.tree_view ().get_selection ()->select (m.tree_view ().get_model ()->children ().begin ());
	EXPECT_TRUE (m.edit_button ().is_sensitive ());
	EXPECT_TRUE (m.delete_button ().is_sensitive ());
	m.delete_button ().clicked ();
	EXPECT_TRUE (names (m).empty ());
	EXPECT_FALSE (user_bundle (s, "Lead in")) << "deleted without a question";
	EXPECT_FALSE (m.delete_button ().is_sensitive ());
}

/* the first text entry inside a dialog */
static GtkEntry*
entry_in (GtkWidget* w)
{
	// Searches depth first, w itself included, and ends at the first entry found; null means there
	// is none.
	if (GTK_IS_ENTRY (w)) {
		return GTK_ENTRY (w);
	}
	GtkEntry* r = nullptr;
	if (GTK_IS_CONTAINER (w)) {
		GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
		for (GList* k = kids; k && !r; k = k->next) {
			r = entry_in (GTK_WIDGET (k->data));
		}
		// This frees the list cells alone; the widgets in them still belong to the container.
		g_list_free (kids);
	}
	return r;
}

// The dialogs are answered from a script, taken in order: accept "snare", cancel "ignored", accept
// "hat". The bundle is made here and not added to the session.
TEST_F (BundleManagerTest, TheChannelNameDialogNamesANewChannelAndRenamesOne)
{
	boost::shared_ptr<UserBundle> b (new UserBundle ("Pads"));
	b->add_channel ("kick", SORREL::DataType::AUDIO);
	BundleEditor e (s, b);
	BundleEditorMatrix& g = e.matrix ();

	/* what each dialog showed: its title and its entry's text */
	std::vector<std::string> seen;
	auto type = [&] (std::string const& name) {
		// The handler keeps its own copy of the name, as the argument is gone when the dialog
		// opens, and a reference to seen, which is declared before the answers and so outlives
		// them. The old text is noted before it is overwritten.
		return [&seen, name] (GtkWidget* d) {
			GtkEntry* en = entry_in (d);
			seen.push_back (std::string (gtk_window_get_title (GTK_WINDOW (d))) + ": " +
					(en ? gtk_entry_get_text (en) : "(no entry)"));
			if (en) {
				gtk_entry_set_text (en, name.c_str ());
			}
		};
	};
	Answers a { { { false, Gtk::RESPONSE_ACCEPT, type ("snare") },
		      { false, Gtk::RESPONSE_CANCEL, type ("ignored") },
		      { false, Gtk::RESPONSE_ACCEPT, type ("hat") } } };
	a.shot_name = "channel-name";
	a.start ();

	g.add_channel (b, SORREL::DataType::AUDIO);
	ASSERT_EQ (2u, b->n_total ()) << "added, named as typed";
	EXPECT_EQ ("snare", b->channel_name (1));
	EXPECT_EQ (SORREL::DataType::AUDIO, b->channel_type (1));

	g.add_channel (b, SORREL::DataType::AUDIO);
	EXPECT_EQ (2u, b->n_total ()) << "a cancelled dialog adds nothing";

	g.rename_channel (BundleChannel (b, 0));
	EXPECT_EQ ("hat", b->channel_name (0));
	EXPECT_EQ ("snare", b->channel_name (1));
	EXPECT_EQ (3u, a.done);
	EXPECT_EQ ((std::vector<std::string> { "Add Channel: ", "Add Channel: ", "Rename Channel: kick" }), seen);
}

/* Turning the bundle round empties its channels and offers the ports of the
 * other direction; removing and renaming act on the edited bundle only. */
TEST_F (BundleManagerTest, TheEditorTurnsTheBundleRoundAndEditsOnlyItsOwnChannels)
{
	std::string const in = s->engine ().make_port_name_non_relative ("Lead/audio_in 1");
	std::string const out = s->engine ().make_port_name_non_relative ("Lead/audio_out 1");
	boost::shared_ptr<UserBundle> b (new UserBundle ("Turned"));
	b->add_channel ("1", DataType::AUDIO);
	b->add_channel ("2", DataType::AUDIO);
	b->set_ports_are_inputs (true);
	b->add_port_to_channel (0, in);
	BundleEditor e (s, b);
	BundleEditorMatrix& g = e.matrix ();
	// Side 0 of the editor's grid is searched channel by channel. A match returns at once, so the
	// check that b is not opposite itself covers the full list in the calls that find nothing.
	auto offered = [&] (std::string const& port) {
		PortGroupList const& l = g.row_side () == 0 ? *g.rows () : *g.columns ();
		for (PortGroup::BundleRecord const* r : l.bundles ()) {
			for (uint32_t c = 0; c < r->bundle->n_total (); ++c) {
				std::vector<std::string> const p = r->bundle->channel_ports (c);
				if (std::find (p.begin (), p.end (), port) != p.end ()) {
					return true;
				}
			}
			EXPECT_NE (r->bundle, b) << "never opposite itself";
		}
		return false;
	};
	EXPECT_EQ ("Destination", e.direction ().get_active_text ());
	EXPECT_EQ (std::vector<std::string> { in }, b->channel_ports (0)) << "the first choice changes nothing";
	EXPECT_TRUE (offered (in));
	EXPECT_FALSE (offered (out));

	e.direction ().set_active_text ("Source");
	EXPECT_FALSE (b->ports_are_inputs ());
	ASSERT_EQ (2u, b->n_total ()) << "the channels stay";
	EXPECT_EQ ("2", b->channel_name (1));
	EXPECT_TRUE (b->channel_ports (0).empty ()) << "their ports go";
	EXPECT_TRUE (offered (out));
	EXPECT_FALSE (offered (in));

	boost::shared_ptr<SORREL::Bundle> other = s->routes ().route_by_name ("Lead")->output ()->bundle ();
	EXPECT_TRUE (g.can_rename_channels (b));
	EXPECT_FALSE (g.can_rename_channels (other));
	EXPECT_TRUE (g.can_remove_channels (b));
	// Removing channel 0 moves the second channel down to index 0, so the name left there is "2".
	g.remove_channel (BundleChannel (b, 0));
	ASSERT_EQ (1u, b->n_total ());
	EXPECT_EQ ("2", b->channel_name (0));
}
