/* A track lane's playlist menu, opened with the real pointer: its items,
 * new, copied and cleared playlists as undoable steps, renaming, takes
 * shared by the tracks of a group that shares selection, and a tape
 * track that keeps its playlist through all of them. */
#include <functional>

#include <gtkmm/radiomenuitem.h>
#include <gtkmm/separatormenuitem.h>

#include "sorrel/route_group.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_undo.h"

#include "tests/dialog_answers.h"
#include "tests/pointer.h"

#include "lane_menu_fixture.h"

TEST_F (LaneMenuTest, NewCopyClearAndRenameFromTheMenuUndo)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Solo");
	SORREL::Region::SourceList const src = tone ("solo");
	add_region (t, src, "r", 48000, 48000);
	AudioTimeAxisView* lane = lane_for (t);
	ASSERT_TRUE (lane);
	boost::shared_ptr<SORREL::Playlist> first = t->playlist ();
	ed->get_selection ().clear_tracks ();
	/* what the track plays inside the region */
	auto rendered = [&] {
		std::vector<SORREL::Sample> buf (100, 1.f);
		EXPECT_TRUE (t->playlist ()->read (buf.data (), 60000, 100, 0, true));
		return buf[50];
	};
	ASSERT_FLOAT_EQ (0.25f, rendered ());

	std::vector<std::string> const fixed = {
		"-", "Rename...", "-", "New...", "New Copy...", "-", "Clear Current", "-", "Select from All..."
	};
	std::vector<std::string> want = { "Solo (*)" };
	want.insert (want.end (), fixed.begin (), fixed.end ());
	EXPECT_EQ (want, playlist_menu_items (*lane));
	EXPECT_TRUE (lane->selected ()) << "the click selects the lane";

	/* "New..." asks for the name, offering a bumped one */
	{
		Answers a { { { false, GTK_RESPONSE_ACCEPT } } };
		a.start ();
		choose (*lane, "New...");
		ASSERT_EQ (1u, a.done);
		EXPECT_NE (std::string::npos, a.texts[0].find ("Name for new playlist:")) << a.texts[0];
	}
	ASSERT_NE (first, t->playlist ());
	EXPECT_EQ ("Solo.1", t->playlist ()->name ());
	EXPECT_TRUE (t->playlist ()->empty ());
	EXPECT_EQ (0.f, rendered ()) << "the new playlist is silent";
	EXPECT_EQ (1u, first->n_regions ()) << "the old one keeps its region";
	EXPECT_NE (std::string::npos, lane->playlist_button ().get_tooltip_text ().find ("Solo.1"));
	s->undo ().undo (1);
	run_pending ();
	EXPECT_EQ (first, t->playlist ()) << "undone, the track has its old playlist again";
	s->undo ().redo (1);
	run_pending ();
	EXPECT_EQ ("Solo.1", t->playlist ()->name ());

	/* both playlists are offered, oldest first; choosing one switches */
	want = { "Solo", "Solo.1 (*)" };
	want.insert (want.end (), fixed.begin (), fixed.end ());
	EXPECT_EQ (want, playlist_menu_items (*lane));
	choose (*lane, "Solo");
	EXPECT_EQ (first, t->playlist ());
	EXPECT_FLOAT_EQ (0.25f, rendered ()) << "the chosen playlist plays";

	/* a copy under a name typed in; a taken name is refused first */
	{
		Answers a { { { false, GTK_RESPONSE_ACCEPT, [] (GtkWidget* d) { set_entry (d, "Solo.1"); } },
			      { true, GTK_RESPONSE_OK },
			      { false, GTK_RESPONSE_ACCEPT, [] (GtkWidget* d) { set_entry (d, "Copied"); } } } };
		a.start ();
		playlist_menu_items (*lane);
		choose (*lane, "New Copy...");
		ASSERT_EQ (3u, a.done);
		EXPECT_NE (std::string::npos, a.texts[1].find ("Given playlist name is not unique.")) << a.texts[1];
	}
	EXPECT_EQ ("Copied", t->playlist ()->name ());
	ASSERT_EQ (1u, t->playlist ()->n_regions ());
	EXPECT_NE (first->region_list ().front (), t->playlist ()->region_list ().front ()) << "a copy";
	EXPECT_EQ (48000, t->playlist ()->region_list ().front ()->position ());

	/* cleared in one undo step */
	uint32_t const depth = s->undo ().undo_depth ();
	playlist_menu_items (*lane);
	choose (*lane, "Clear Current");
	EXPECT_TRUE (t->playlist ()->empty ());
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	s->undo ().undo (1);
	run_pending ();
	EXPECT_EQ (1u, t->playlist ()->n_regions ());

	/* renamed, and the button's tip follows */
	{
		Answers a { { { false, GTK_RESPONSE_ACCEPT, [] (GtkWidget* d) { set_entry (d, " Kept "); } } } };
		a.start ();
		playlist_menu_items (*lane);
		choose (*lane, "Rename...");
		ASSERT_EQ (1u, a.done);
	}
	EXPECT_EQ ("Kept", t->playlist ()->name ());
	EXPECT_EQ ("Playlist: Kept", lane->playlist_button ().get_tooltip_text ());
	/* the tip is markup: a name's own ampersand and angle brackets show as typed */
	{
		Answers a { { { false, GTK_RESPONSE_ACCEPT, [] (GtkWidget* d) { set_entry (d, "A&B<1>"); } } } };
		a.start ();
		playlist_menu_items (*lane);
		choose (*lane, "Rename...");
		ASSERT_EQ (1u, a.done);
	}
	EXPECT_EQ ("Playlist: A&B<1>", lane->playlist_button ().get_tooltip_text ());
	EXPECT_EQ ("Playlist: A&amp;B&lt;1&gt;", lane->playlist_button ().get_tooltip_markup ());

	/* a cancelled question changes nothing */
	{
		boost::shared_ptr<SORREL::Playlist> const now = t->playlist ();
		Answers a { { { false, GTK_RESPONSE_CANCEL } } };
		a.start ();
		playlist_menu_items (*lane);
		choose (*lane, "New...");
		EXPECT_EQ (now, t->playlist ());
	}
	s->routes ().remove_route (t);
}

/* In a group that shares selection the menu offers takes: a new take of
 * every track of the group in one step, under the next take number;
 * choosing a take on one lane brings the others to the same take, making
 * it where they lack it. */
TEST_F (LaneMenuTest, AGroupSharingSelectionMakesAndSwitchesTakes)
{
	std::list<boost::shared_ptr<SORREL::AudioTrack>> tl = s->routes ().new_audio_track (1, 2, nullptr, 2, "Kit");
	ASSERT_EQ (2u, tl.size ());
	boost::shared_ptr<SORREL::AudioTrack> kick = tl.front (), snare = tl.back ();
	kick->set_name ("Kick");
	snare->set_name ("Snare");
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*s, "Drums");
	s->groups ().add_route_group (g);
	g->add (kick);
	g->add (snare);
	g->set_active (true);
	g->set_select (true);
	SORREL::Region::SourceList const src = tone ("kit");
	add_region (kick, src, "k", 0, 48000);
	add_region (snare, src, "s", 96000, 48000);
	/* a playlist of another take number raises the next one */
	boost::shared_ptr<SORREL::Playlist> odd (new SORREL::Playlist (*s, "Snare.Drums.4"));
	odd->set_orig_track_id (snare->id ());
	s->playlists ().add (odd);
	AudioTimeAxisView* kl = lane_for (kick);
	AudioTimeAxisView* sl = lane_for (snare);
	ASSERT_TRUE (kl && sl);
	boost::shared_ptr<SORREL::Playlist> const k0 = kick->playlist (), s0 = snare->playlist ();

	std::vector<std::string> const items = playlist_menu_items (*kl);
	ASSERT_EQ (10u, items.size ());
	EXPECT_EQ ("New Take", items[4]);
	EXPECT_EQ ("Copy Take", items[5]);

	uint32_t const depth = s->undo ().undo_depth ();
	choose (*kl, "Copy Take");
	EXPECT_EQ ("Kick.Drums.5", kick->playlist ()->name ()) << "no question for a group";
	EXPECT_EQ ("Snare.Drums.5", snare->playlist ()->name ());
	EXPECT_EQ (1u, snare->playlist ()->n_regions ()) << "copies";
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ()) << "one step for the group";
	EXPECT_EQ ("Take: Drums.5", kl->playlist_button ().get_tooltip_text ());
	g->set_select (false);
	kl->update_playlist_tip ();
	EXPECT_EQ ("Playlist: Kick.Drums.5", kl->playlist_button ().get_tooltip_text ()) << "no takes unshared";
	g->set_select (true);
	kl->update_playlist_tip ();
	s->undo ().undo (1);
	run_pending ();
	EXPECT_EQ (k0, kick->playlist ());
	EXPECT_EQ (s0, snare->playlist ());
	s->undo ().redo (1);
	run_pending ();

	/* the snare's take 4 chosen on its lane: the kick has none, so it
	 * gets an empty one of that name */
	playlist_menu_items (*sl);
	choose (*sl, "Snare.Drums.4");
	EXPECT_EQ (odd, snare->playlist ());
	EXPECT_EQ ("Kick.Drums.4", kick->playlist ()->name ());
	EXPECT_TRUE (kick->playlist ()->empty ());
	/* take 5 on the kick's lane brings the snare back to its take 5 */
	playlist_menu_items (*kl);
	choose (*kl, "Kick.Drums.5");
	EXPECT_EQ ("Snare.Drums.5", snare->playlist ()->name ());
	EXPECT_EQ (1u, snare->playlist ()->n_regions ());
	std::vector<SORREL::Sample> buf (10, 0.f);
	ASSERT_TRUE (snare->playlist ()->read (buf.data (), 100000, 10, 0, true));
	EXPECT_FLOAT_EQ (0.25f, buf[5]) << "the take plays";

	s->groups ().remove_route_group (g);
	s->routes ().remove_route (kick);
	s->routes ().remove_route (snare);
}

/* A tape track keeps its one playlist, its name and its regions whatever
 * asks: the group's new, copied and cleared takes from another lane's
 * menu, the editor's playlist commands on its own lane (no question is
 * asked), and the editor's clearing of its playlist as a script asks. */
TEST_F (LaneMenuTest, ATapeTrackKeepsItsPlaylistThroughEveryPlaylistCommand)
{
	boost::shared_ptr<SORREL::AudioTrack> plain = new_track ("Plain");
	boost::shared_ptr<SORREL::AudioTrack> tape =
		s->routes ()
			.new_audio_track (1, 2, nullptr, 1, "Tape", SORREL::PresentationInfo::max_order,
					  SORREL::Destructive)
			.front ();
	SORREL::RouteGroup* g = new SORREL::RouteGroup (*s, "Band");
	s->groups ().add_route_group (g);
	g->add (plain);
	g->add (tape);
	g->set_active (true);
	g->set_select (true);
	SORREL::Region::SourceList const src = tone ("band");
	add_region (plain, src, "p", 0, 48000);
	add_region (tape, src, "t", 48000, 48000);
	AudioTimeAxisView* pl = lane_for (plain);
	AudioTimeAxisView* tl = lane_for (tape);
	ASSERT_TRUE (pl && tl);
	boost::shared_ptr<SORREL::Playlist> const kept = tape->playlist ();
	std::string const name = kept->name ();
	auto unchanged = [&] {
		EXPECT_EQ (kept, tape->playlist ());
		EXPECT_EQ (name, kept->name ());
		EXPECT_EQ (1u, kept->n_regions ());
	};

	/* the tape lane shows no playlist button: its commands come from the
	 * editor (its actions, a script) */
	auto menu = [&] (char const* item) {
		return [this, pl, item] {
			playlist_menu_items (*pl);
			choose (*pl, item);
		};
	};
	struct Row {
		char const* what;
		bool group;
		std::function<void ()> act;
	} const rows[] = {
		{ "the plain lane's New Take", true, menu ("New Take") },
		{ "the plain lane's Copy Take", true, menu ("Copy Take") },
		{ "the plain lane's Clear Current", true, menu ("Clear Current") },
		{ "new playlists on the tape lane", true, [&] { ed->new_playlists (tl); } },
		{ "cleared playlists on the tape lane", true, [&] { ed->clear_playlists (tl); } },
		{ "a new playlist on the tape lane alone", false, [&] { ed->new_playlists (tl); } },
		{ "a copied playlist on the tape lane alone", false, [&] { ed->copy_playlists (tl); } },
		{ "the tape lane's rename", false, [&] { tl->rename_current_playlist (); } },
		{ "the editor's clearing of the tape's playlist", false, [&] { ed->clear_playlist (kept); } },
	};
	for (Row const& r : rows) {
		SCOPED_TRACE (r.what);
		g->set_select (r.group);
		Answers a { { { false, GTK_RESPONSE_ACCEPT } } };
		a.start ();
		r.act ();
		run_pending ();
		EXPECT_EQ (0u, a.done) << "no question for the tape";
		unchanged ();
	}
	EXPECT_NE (std::string::npos, plain->playlist ()->name ().find ("Band")) << "the plain track took the takes";

	s->groups ().remove_route_group (g);
	s->routes ().remove_route (plain);
	s->routes ().remove_route (tape);
}
