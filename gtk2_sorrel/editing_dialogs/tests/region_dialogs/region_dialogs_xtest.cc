/* The editing dialogs in a running program with a session: the top-region
 * chooser from its region action, the playlist selector of a track lane,
 * the tempo and meter forms of the tempo map and the region editor. */
#include <gtest/gtest.h>

#include <gdk/gdkkeysyms.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/menuitem.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "guikit/action_manager.h"
#include "kiln/memento_command.h"
#include "kiln/scoped_connections.h"
#include "kiln/undo.h"
#include "kiln/xml++.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_media.h"
#include "sorrel/session_playlists.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"
#include "tableau/canvas.h"

#include "config/actions.h"
#include "config/application_hooks.h"
#include "config/ui_configuration.h"
#include "editing_dialogs/audio_region_editor.h"
#include "editing_dialogs/playlist_selector.h"
#include "editing_dialogs/region_layering_order_editor.h"
#include "editing_dialogs/tempo_dialog.h"
#include "editing_dialogs/time_fx_dialog.h"
#include "editor/editor.h"
#include "editor/editor_context_menus.h"
#include "editor/editor_dialogs.h"
#include "editor/editor_regions.h"
#include "editor/editor_side_panel.h"
#include "editor/ops/layering.h"
#include "editor/pointer_dispatch.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "tests/app_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"
#include "tests/wav_file.h"
#include "transport/main_clock.h"

using SORREL::samplepos_t;

namespace {

// The suite drives one running program with one session: the static editor is found once and the
// session pointer is fetched again before a test body runs. Tracks, tempo marks, playlists and
// settings outlive a test, so a test that adds or changes them has to put them back, or the counts
// and listings expected by the tests after it shift.
class RegionDialogsTest : public AppFixture
{
protected:
	// Static because the suite's setup fills it before there is a fixture object. It stays null
	// when the folders could not be made or the program's editor is not an Editor, and SetUp's
	// assertion then fails the test before its body runs.
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	// The order matters: the folders come before the program, the program before the session, and
	// the editor is asked for last. An early return leaves ed null, which SetUp reports.
	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-region-dialogs-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		// A mono sawtooth of 48000 frames that repeats after 4800: frame 2400 is 0.25, frame 4799
		// is just under 0.5 and frame 4800 is 0 again. Its length bounds what a region made from
		// it can cover, which the region editor test uses when it asks for an end far past the
		// source.
		write_wav (home + "/ramp.wav", 48000, 1, [] (int i, int) { return (float) (i % 4800) / 9600.f; });
		/* auditions that must not end by themselves while a test clicks */
		write_wav (home + "/long.wav", 48000 * 60, 1, [] (int i, int) { return (float) (i % 4800) / 9600.f; });
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ui->main_window_ref ().resize (1200, 800);
		ActionManager::get_action ("Common", "show-editor")->activate ();
		ui->main_window_ref ().present ();
		// Mapping and resizing complete in the main loop, not in the calls above, so the wait
		// covers both: the canvas has to be on screen and wide enough to show regions.
		ASSERT_TRUE (run_until (
			[] { return ed->track_canvas ()->get_mapped () && ed->visible_canvas_width () > 300; }));
		// The editor is the same object for the whole suite, so a selection made by an earlier
		// test would otherwise still be there.
		ed->get_selection ().clear ();
		run_pending ();
	}

	// Runs the pending main loop work before returning, so the GUI has a chance to react to the
	// new track. A test that needs the lane itself still waits for it with lane_of.
	boost::shared_ptr<SORREL::AudioTrack> new_track (std::string const& name)
	{
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (1, 2, nullptr, 1, name);
		EXPECT_EQ (1u, tl.size ());
		run_pending ();
		return tl.front ();
	}

	// Imports the file anew for this region and builds the region from the sources the import
	// returned, so a stereo file gives a region with two channels. The region begins at the start
	// of its source, runs for len samples and is put on the track's current playlist at the given
	// position. Regions may overlap, which is how the layering test builds its stack.
	boost::shared_ptr<SORREL::Region> add_region (boost::shared_ptr<SORREL::AudioTrack> t, std::string const& name,
						      samplepos_t at, SORREL::samplecnt_t len,
						      std::string const& file = "ramp.wav")
	{
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs =
			s->media ().import_audio_file (home + "/" + file);
		EXPECT_FALSE (srcs.empty ());
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		boost::shared_ptr<SORREL::Region> r = SORREL::AudioRegion::create (*s, sl, name, 0, len);
		t->playlist ()->add_region (r, at);
		return r;
	}

	/* the editor's view of a region, once it has one */
	RegionView* view_of (boost::shared_ptr<SORREL::Region> r)
	{
		RegionView* rv = 0;
		// The view appears some time after the region, so the lookup is repeated with a fresh
		// selection on each try. If the wait runs out, rv is still null and is returned as such;
		// callers assert on it.
		run_until ([&] {
			RegionSelection rs;
			ed->get_regionviews_by_id (r->id (), rs);
			rv = rs.empty () ? 0 : rs.front ();
			return rv != 0;
		});
		return rv;
	}

	RouteTimeAxisView* lane_of (boost::shared_ptr<SORREL::Route> r)
	{
		RouteTimeAxisView* v = 0;
		// The assignment inside the condition is intended: the pointer is both the result and the
		// sign that the lane exists. A view of another class casts to null and counts as not there
		// yet.
		run_until (
			[&] { return (v = dynamic_cast<RouteTimeAxisView*> (ed->time_axis_view_from_stripable (r))); });
		return v;
	}

	// Returns the names in the order of the model's rows, which the tests compare with the
	// expected layers from the top down.
	static std::vector<std::string> names (RegionLayeringOrderEditor& w)
	{
		std::vector<std::string> v;
		for (Gtk::TreeModel::Row const& row : w.list ().get_model ()->children ()) {
			v.push_back (row[w.columns ().name]);
		}
		return v;
	}

	// An empty string stands for no selected row, so a comparison with a region's name fails
	// cleanly instead of dereferencing an invalid iterator.
	static std::string selected (RegionLayeringOrderEditor& w)
	{
		Gtk::TreeModel::iterator i = w.list ().get_selection ()->get_selected ();
		return i ? std::string ((*i)[w.columns ().name]) : std::string ();
	}
};

} // namespace

/* The stack at the edit point is listed highest layer first with the top
 * selected, raising nothing; choosing another row puts that region on top
 * without an undo step, and choosing the old top puts it back. Fewer than
 * two regions hide the window. */
TEST_F (RegionDialogsTest, TheTopRegionChooserListsTheStackAndRaisesTheChoice)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Stack");
	boost::shared_ptr<SORREL::Region> a = add_region (t, "a", 0, 24000);
	boost::shared_ptr<SORREL::Region> b = add_region (t, "b", 0, 24000);
	boost::shared_ptr<SORREL::Region> c = add_region (t, "c", 0, 24000);
	// Covers samples 96000 to 119999, apart from the stack. The last part of the test uses it:
	// position 100000 finds this one region and 300000 finds none.
	add_region (t, "alone", 96000, 24000);
	// Raising b out of turn makes the layers differ from the order of creation: a is 0, c is 1 and
	// b is 2. A list that followed creation or names would therefore not pass for one sorted by
	// layer.
	t->playlist ()->raise_region_to_top (b);
	ASSERT_EQ (0u, a->layer ());
	ASSERT_EQ (1u, c->layer ());
	ASSERT_EQ (2u, b->layer ());
	RouteTimeAxisView* lane = lane_of (t);
	ASSERT_TRUE (lane);
	ASSERT_TRUE (view_of (c));

	// The expected listing needs the edit point within the first 24000 samples, where a, b and c
	// overlap, so the edit point is tied to the playhead and not to the mouse, whose place the
	// test does not control.
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
	// The action is activated without a click on the canvas, so the lane it should work on is set
	// by hand.
	ed->pointer ().set_clicked_axisview (lane);
	// Compared again after the listing and after the picks; the depth has to stay the same
	// throughout, since raising a region through this window is not recorded for undo.
	unsigned long const steps = s->undo ().history ().undo_depth ();
	ActionManager::get_action ("Region", "choose-top-region")->activate ();
	RegionLayeringOrderEditor* w = ed->dialogs ().layering_order_editor ();
	ASSERT_TRUE (w);
	ASSERT_TRUE (run_until ([&] { return w->get_mapped (); }));
	EXPECT_EQ ("Choose Top Region", w->get_title ());
	EXPECT_EQ ("Stack", w->track_name ().get_text ());
	EXPECT_EQ ((std::vector<std::string> { "b", "c", "a" }), names (*w));
	EXPECT_EQ ("b", selected (*w));
	EXPECT_EQ (steps, s->undo ().history ().undo_depth ()) << "listing raises nothing";
	EXPECT_EQ (2u, b->layer ());
	screenshot ("layering-order-editor");

	/* choosing the bottom region */
	Gtk::TreeModel::Children rows = w->list ().get_model ()->children ();
	// Row 2 is the bottom region, a. Raising it leaves b and c in their order beneath it, so the
	// layers become a 2, b 1, c 0. The layer is checked straight away, while the list is refilled
	// later from the main loop.
	w->list ().get_selection ()->select (rows[2]);
	EXPECT_EQ (2u, a->layer ());
	EXPECT_EQ (steps, s->undo ().history ().undo_depth ()) << "a pick is no undo step";
	ASSERT_TRUE (run_until ([&] {
		return names (*w) == std::vector<std::string> { "a", "b", "c" };
	})) << "the playlist's change refills the list";
	EXPECT_EQ ("a", selected (*w)) << "the refill's selection raises nothing";
	EXPECT_EQ (2u, a->layer ());

	/* the bottom one picked in turn */
	w->list ().get_selection ()->select (w->list ().get_model ()->children ()[2]);
	// The model was refilled, so its row 2 is now c. Raising it above a and b gives the order c,
	// a, b.
	EXPECT_EQ (2u, c->layer ());
	ASSERT_TRUE (run_until ([&] { return names (*w) == std::vector<std::string> { "c", "a", "b" }; }));
	EXPECT_EQ (steps, s->undo ().history ().undo_depth ());

	/* the region menu offers the chooser for a stack under manual layering, unless it is up */
	auto offers_chooser = [&] {
		// The menu is popped up afresh for each question, so its items reflect the layer model and
		// the chooser's visibility at that moment. The loop's own w is a menu item and hides the
		// chooser window of the same name. The menu is taken down before returning so that it
		// holds no grab during the next step.
		ed->context_menus ().popup_track_context_menu (1, GDK_CURRENT_TIME, RegionItem, false);
		Gtk::Menu& m = ed->context_menus ().track_region_context_menu ();
		bool found = false;
		for (Gtk::Widget* w : m.get_children ()) {
			Gtk::MenuItem* mi = dynamic_cast<Gtk::MenuItem*> (w);
			Gtk::Label* l = mi ? dynamic_cast<Gtk::Label*> (mi->get_child ()) : 0;
			found = found || (l && l->get_text () == "Choose Top...");
		}
		m.popdown ();
		run_pending ();
		return found;
	};
	// The layer model belongs to the global configuration, so the value found here is put back
	// once the three combinations are tried: manual with the chooser up, manual with it hidden,
	// and later-is-higher with it hidden. The middle one is the sole case that offers the item.
	SORREL::LayerModel const model = SORREL::Config->get_layer_model ();
	SORREL::Config->set_layer_model (SORREL::Manual);
	EXPECT_FALSE (offers_chooser ()) << "the chooser is up";
	w->hide ();
	EXPECT_TRUE (offers_chooser ());
	SORREL::Config->set_layer_model (SORREL::LaterHigher);
	EXPECT_FALSE (offers_chooser ());
	SORREL::Config->set_layer_model (model);

	/* one region or none at the position: hidden, empty, and kept hidden */
	for (samplepos_t at : { (samplepos_t) 100000, (samplepos_t) 300000 }) {
		SCOPED_TRACE (at);
		w->set_context ("Stack", s, lane, t->playlist (), at);
		// Asking for the window to be presented is the point of the step: with fewer than two
		// regions at the position the request must leave it hidden, and a window still up from
		// before must go away.
		w->maybe_present ();
		ASSERT_TRUE (run_until ([&] { return !w->get_mapped (); }));
		EXPECT_TRUE (names (*w).empty ());
	}
	/* the clicks of a hidden window do not bring it back */
	update_region_layering_order_editor (*ed);
	run_pending ();
	EXPECT_FALSE (w->get_mapped ());

	s->routes ().remove_route (t);
	run_pending ();
}

/* The served track's playlists come first, the others under "Other
 * tracks"; a group row switches nothing, a playlist row switches the track
 * and hides the selector, which empties it. */
TEST_F (RegionDialogsTest, ThePlaylistSelectorSwitchesTheServedTrack)
{
	boost::shared_ptr<SORREL::AudioTrack> mine = new_track ("Mine");
	boost::shared_ptr<SORREL::AudioTrack> theirs = new_track ("Theirs");
	// Present so that the walk over the rows below can show that its playlist is left out of the
	// choices and that no group is made under its name.
	boost::shared_ptr<SORREL::MidiTrack> keys = s->routes ().new_midi_track (1, "Keys").front ();
	boost::shared_ptr<SORREL::Playlist> own = mine->playlist ();
	boost::shared_ptr<SORREL::Playlist> other = theirs->playlist ();
	RouteTimeAxisView* lane = lane_of (mine);
	ASSERT_TRUE (lane);
	/* made for tracks that are gone: each its own "unassigned" group */
	std::vector<boost::shared_ptr<SORREL::Playlist>> orphans;
	for (char const* n : { "orphan 1", "orphan 2" }) {
		orphans.push_back (boost::shared_ptr<SORREL::Playlist> (new SORREL::Playlist (*s, n)));
		// A fresh ID matches no track in the session and differs between the two playlists. Had
		// both been given the same one, they could share a group and the check for separate groups
		// would mean nothing.
		orphans.back ()->set_orig_track_id (Kiln::ID ());
		ASSERT_TRUE (s->playlists ().add (orphans.back ()));
	}

	PlaylistSelector& sel = ed->dialogs ().playlist_selector ();
	sel.show_for (lane);
	ASSERT_TRUE (run_until ([&] { return sel.get_mapped (); }));
	EXPECT_EQ ("Playlist for Mine", sel.get_title ());
	Glib::RefPtr<Gtk::TreeModel> m = sel.tree ().get_model ();
	PlaylistSelector::ModelColumns const& col = sel.columns ();
	Gtk::TreeModel::Children top = m->children ();
	ASSERT_EQ (2u, top.size ());
	EXPECT_EQ ("Mine", std::string (top[0][col.text]));
	ASSERT_EQ (1u, top[0].children ().size ());
	EXPECT_EQ (own, boost::shared_ptr<SORREL::Playlist> (top[0].children ()[0][col.playlist]));
	EXPECT_EQ ("Other tracks", std::string (top[1][col.text]));
	std::vector<std::string> groups;
	Gtk::TreeModel::iterator theirs_row;
	std::vector<std::string> orphan_groups;
	// Two levels are walked: the groups under "Other tracks" and the playlists in each group. On
	// the way the row of the other track's playlist is kept for the later pick, and each orphan is
	// recorded as its group's text plus the group's size. Separate groups give "unassigned 1"
	// twice; one shared group would give "unassigned 2" twice.
	for (Gtk::TreeModel::Row const& g : top[1].children ()) {
		groups.push_back (g[col.text]);
		for (Gtk::TreeModel::Row const& p : g.children ()) {
			if (boost::shared_ptr<SORREL::Playlist> (p[col.playlist]) == other) {
				theirs_row = p;
			}
			for (auto const& o : orphans) {
				if (boost::shared_ptr<SORREL::Playlist> (p[col.playlist]) == o) {
					orphan_groups.push_back (std::string (g[col.text]) + " " +
								 std::to_string (g.children ().size ()));
				}
			}
			EXPECT_NE (keys->playlist (), boost::shared_ptr<SORREL::Playlist> (p[col.playlist]))
				<< "a MIDI track's playlist is no choice";
		}
	}
	EXPECT_EQ ("Imported", groups.back ());
	// Names are counted and the full list is not compared, so further groups in the session do not
	// disturb the test.
	EXPECT_EQ (1, std::count (groups.begin (), groups.end (), "Theirs"));
	EXPECT_EQ (0, std::count (groups.begin (), groups.end (), "Keys"));
	ASSERT_TRUE (theirs_row);
	EXPECT_EQ ((std::vector<std::string> { "unassigned 1", "unassigned 1" }), orphan_groups);
	screenshot ("playlist-selector");

	/* a group row switches nothing */
	unsigned long const steps = s->undo ().history ().undo_depth ();
	// GTK does not select a row whose parent is collapsed, so without this the pick of the nested
	// playlist row below would do nothing.
	sel.tree ().expand_all ();
	sel.tree ().get_selection ()->select (top[1]);
	EXPECT_EQ (own, mine->playlist ());
	EXPECT_TRUE (sel.get_mapped ());

	// The track has switched by the time the selection call returns, but the hiding is seen
	// through the main loop, hence the direct check for the first and the wait for the second.
	sel.tree ().get_selection ()->select (theirs_row);
	EXPECT_EQ (other, mine->playlist ());
	ASSERT_TRUE (run_until ([&] { return !sel.get_mapped (); }));
	EXPECT_EQ (0u, sel.tree ().get_model ()->children ().size ()) << "a hide empties it";
	EXPECT_EQ (steps, s->undo ().history ().undo_depth ());

	/* Close leaves the track as it was */
	sel.show_for (lane);
	ASSERT_TRUE (run_until ([&] { return sel.get_mapped (); }));
	sel.response (Gtk::RESPONSE_CANCEL);
	ASSERT_TRUE (run_until ([&] { return !sel.get_mapped (); }));
	EXPECT_EQ (other, mine->playlist ());

	// The track gets its own playlist back before the clean-up, and the orphans are taken out by
	// hand because no track's removal would account for them.
	mine->use_playlist (own);
	for (auto const& o : orphans) {
		s->playlists ().remove (o);
	}
	for (boost::shared_ptr<SORREL::Route> r :
	     std::vector<boost::shared_ptr<SORREL::Route>> { mine, theirs, keys }) {
		s->routes ().remove_route (r);
	}
	run_pending ();
}

/* Enter in the pitch boxes answers. While a time effect runs, Cancel and
 * closing the window each raise the cancel flag once and then leave the
 * window alone: it stays on screen with its progress bar, which the rapid
 * timer fills from what the worker reported. */
TEST_F (RegionDialogsTest, TheTimeEffectDialogCancelsOnceAndShowsTheReportedProgress)
{
	std::vector<std::string> const modes = { "Mushy", "Crisp monophonic instrumental" };
	for (bool pitching : { true, false }) {
		SCOPED_TRACE (pitching ? "pitch" : "stretch");
		TimeFXDialog d (s, modes, 1, pitching, 48000, 48000, 0);
		EXPECT_EQ (pitching ? "Pitch Shift Audio" : "Time Stretch Audio", d.get_title ());
		d.show ();
		ASSERT_TRUE (run_until ([&] { return d.get_mapped (); }));
		if (pitching) {
			/* Enter in any of the interval's boxes answers as "Shift" does */
			std::vector<int> responses;
			// The answers are collected, not just counted, so that the check after the loop can
			// tell ACCEPT from another response. The connection is cut before the cancel part of
			// the test, whose answers are not meant for this list.
			sigc::connection c = d.signal_response ().connect ([&] (int r) { responses.push_back (r); });
			for (Gtk::SpinButton* b :
			     { &d.octave_spinner (), &d.semitone_spinner (), &d.cent_spinner () }) {
				size_t const before = responses.size ();
				b->activate ();
				/* the default button shows its press before it answers */
				EXPECT_TRUE (run_until ([&] { return responses.size () > before; }));
			}
			c.disconnect ();
			// The parentheses build a vector of three equal elements, one per spin button; braces
			// would give the two elements 3 and RESPONSE_ACCEPT.
			EXPECT_EQ (std::vector<int> (3, Gtk::RESPONSE_ACCEPT), responses);
			EXPECT_TRUE (d.get_mapped ()) << "an answer does not hide it";
		}
		// Puts the dialog into its running state, in which the abort button and a window close ask
		// the worker to stop. The steps below depend on it having been called.
		d.start_run ();

		d.abort_button ()->clicked ();
		EXPECT_TRUE (d.fx_request.cancel.load ());
		// The flag is cleared by hand so that the second click can be told from the first: if the
		// handler were still connected, the flag would be true again.
		d.fx_request.cancel = false;
		d.abort_button ()->clicked ();
		EXPECT_FALSE (d.fx_request.cancel.load ()) << "the click's handler went with the first click";

		GdkEventAny close = {};
		close.type = GDK_DELETE;
		close.window = d.get_window ()->gobj ();
		run_pending ();
		EXPECT_TRUE (d.get_mapped ()) << "Cancel does not hide it";
		d.event ((GdkEvent*) &close);
		// The flag was false after the second click, so finding it true here shows that the close
		// event raised it and not an earlier click.
		EXPECT_TRUE (d.fx_request.cancel.load ());
		run_pending ();
		ASSERT_TRUE (d.get_mapped ()) << "the close is taken as the cancel only";

		Glib::RefPtr<Gdk::Pixbuf> empty, half;
		// The empty bar is captured before the updates start, and the same box is later compared
		// in both pictures. Checking pixels as well as the fraction shows that the bar is really
		// redrawn, not just given a new value.
		PixelBox const box = grab_face (d.progress_bar (), empty);
		d.start_updates ();
		d.set_progress (0.5f);
		// An exact comparison works because 0.5 is held without rounding in both float and double.
		ASSERT_TRUE (run_until ([&] { return d.progress_bar ().get_fraction () == 0.5; }));
		grab_face (d.progress_bar (), half);
		EXPECT_GT (differing_pixels (empty, half, box), 0) << "the bar shows the progress";
		screenshot (pitching ? "pitch-shift" : "time-stretch");
		// Marks the work as finished before the dialog goes out of scope at the end of the loop
		// pass.
		d.fx_request.done = true;
	}
}

/* The new length's clock and percentage follow each other without
 * bouncing back; the clock's bars and beats are those where the region
 * starts, here after a change to half the tempo, both shown and read. */
TEST_F (RegionDialogsTest, TheStretchLengthIsCountedInTheBeatsWhereTheRegionStarts)
{
	SORREL::TempoMap& map = s->tempo_map ();
	// The map so far runs at 120, so this change halves the tempo. A length of 48000 samples that
	// starts here is one beat at 60; counted from the start of the session it would be two beats
	// at 120, which is how the test tells the two readings apart.
	SORREL::TempoSection* slow = map.add_tempo (SORREL::Tempo (60, 4), 2.0, 0, SORREL::MusicTime);
	ASSERT_TRUE (slow);
	samplepos_t const at = slow->sample ();
	ASSERT_GT (at, 0);
	{
		// The inner block ends the dialog's life before the tempo section it was opened at is
		// removed from the map.
		TimeFXDialog d (s, { "Mushy" }, 0, false, 48000, 48000, at);
		AudioClock& c = *d.length_clock ();
		EXPECT_NE (std::string::npos, c.text ().find ("|01|")) << c.text () << ": one beat at 60 bpm";

		// 150 percent of the 48000 samples is 72000. The percentage is then read again, because a
		// clock that answered the change by setting it once more could shift it.
		d.percent_adjustment ().set_value (150.0);
		EXPECT_EQ (72000, c.current_time ());
		EXPECT_DOUBLE_EQ (150.0, d.percent_adjustment ().get_value ());

		/* as the clock's own editing leaves it */
		c.set (96000, true);
		EXPECT_NE (std::string::npos, c.text ().find ("|02|")) << c.text ();
		// Setting the clock does not count as an edit, so the signal that follows a user's edit is
		// sent by hand. 96000 out of 48000 samples then reads as 200 percent.
		c.ValueEdited (); /* EMIT SIGNAL */
		EXPECT_NEAR (200.0, d.percent_adjustment ().get_value (), 1e-9);
		EXPECT_EQ (96000, c.current_time ()) << "the percentage does not set the clock back";
	}
	map.remove_tempo (*slow, true);
}

namespace {

/* what the tempo and meter forms can change of the map */
struct MapState {
	std::vector<std::vector<double>> tempos, meters;

	static MapState of (SORREL::TempoMap const& map)
	{
		MapState m;
		for (SORREL::TempoSection const* t : map.tempos ()) {
			m.tempos.push_back ({ t->note_types_per_minute (), t->end_note_types_per_minute (),
					      t->note_type (), (double) t->sample (),
					      (double) t->position_lock_style () });
		}
		for (SORREL::MeterSection const* t : map.meters ()) {
			m.meters.push_back ({ t->divisions_per_bar (), t->note_divisor (), (double) t->sample (),
					      (double) t->position_lock_style () });
		}
		return m;
	}
	// The doubles are compared exactly: an undo has to bring back the very values, not ones close
	// to them.
	bool operator== (MapState const& o) const { return tempos == o.tempos && meters == o.meters; }
};

/* the next visible modal dialog of that class gets filled in and answered */
template <class D>
void
answer (std::function<void (D&)> fill, int response)
{
	// Called before the dialog opens, because the call that opens it does not return until the
	// dialog is answered. The timer runs inside the dialog's own main loop, looks every 20 ms for
	// a visible window of class D, fills and answers it, and removes itself by returning false.
	// The function and the response are captured by value, since answer has returned long before
	// the timer fires.
	Glib::signal_timeout ().connect (
		[fill, response] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				D* d = dynamic_cast<D*> (w);
				if (d && d->get_visible ()) {
					fill (*d);
					d->response (response);
					return false;
				}
			}
			return true;
		},
		20);
}

} // namespace

/* Each form's OK changes the second tempo or meter through the map as one
 * undo step, whose undo brings the whole map back; Cancel changes nothing. */
TEST_F (RegionDialogsTest, TheTempoAndMeterFormsChangeTheMapAsOneUndoStep)
{
	SORREL::TempoMap& map = s->tempo_map ();
	ed->begin_reversible_command ("metric marks");
	// The state is taken before the two sections are added and again after both, so a single
	// command covers the pair. The last undo of the test relies on this: one step takes the map
	// from two tempos and two meters back to one of each.
	XMLNode* before = &map.get_state ();
	map.add_tempo (SORREL::Tempo (120, 4), 2.0, 0, SORREL::MusicTime);
	map.add_meter (SORREL::Meter (4, 4), SORREL::BBT_Time (2, 1, 0), 0, SORREL::MusicTime);
	s->undo ().add_command (new MementoCommand<SORREL::TempoMap> (map, before, &map.get_state ()));
	ed->commit_reversible_command ();
	ASSERT_EQ (2u, map.n_tempos ());
	ASSERT_EQ (2u, map.n_meters ());

	// Builds a runner that arms the answer and then opens the form, in that order, since opening
	// blocks. The last section is looked up at each run and not stored, because edits and undos
	// may have replaced it. The fill function is copied into the runner, which outlives this call;
	// the map is captured by reference.
	auto tempo = [&] (std::function<void (TempoDialog&)> fill) {
		return [&map, fill] (int response) {
			answer<TempoDialog> (fill, response);
			ed->edit_tempo_section (map.tempos ().back ());
		};
	};
	auto meter = [&] (std::function<void (MeterDialog&)> fill) {
		return [&map, fill] (int response) {
			answer<MeterDialog> (fill, response);
			ed->edit_meter_section (map.meters ().back ());
		};
	};
	struct Case {
		char const* what;
		std::function<void (int)> run;
		std::function<bool ()> done;
	} const cases[] = {
		{ "tempo 90", tempo ([] (TempoDialog& d) { d.start_bpm ().set_value (90); }),
		  [&] { return map.tempos ().back ()->note_types_per_minute () == 90; } },
		{ "ramped to 150", tempo ([] (TempoDialog& d) {
			  // The type is set before the end tempo because the form reads an end tempo of its
			  // own for a ramp only; for a constant tempo the end follows the start.
			  d.tempo_type ().set_active_text ("ramped");
			  d.end_bpm ().set_value (150);
		  }),
		  [&] { return map.tempos ().back ()->end_note_types_per_minute () == 150; } },
		{ "tempo locked to audio", tempo ([] (TempoDialog& d) { d.lock_style ().set_active_text ("audio"); }),
		  [&] { return map.tempos ().back ()->position_lock_style () == SORREL::AudioTime; } },
		{ "meter 3/8", meter ([] (MeterDialog& d) {
			  d.bpb ().set_text ("3");
			  d.divisor ().set_active_text ("eighth");
		  }),
		  [&] {
			  return map.meters ().back ()->divisions_per_bar () == 3 &&
				 map.meters ().back ()->note_divisor () == 8;
		  } },
		{ "meter at bar 5", meter ([] (MeterDialog& d) { d.bar ().set_text ("5"); }),
		  [&] { return map.meters ().back ()->bbt ().bars == 5; } },
	};
	// Each case ends with an undo, so the next one starts from the same map. The form is filled in
	// the same way for both answers: first it is cancelled, which shows that filling it in changes
	// nothing by itself, then it is accepted.
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		MapState const was = MapState::of (map);
		unsigned long const steps = s->undo ().history ().undo_depth ();

		c.run (Gtk::RESPONSE_CANCEL);
		run_pending ();
		EXPECT_TRUE (was == MapState::of (map)) << "Cancel changes nothing";
		EXPECT_EQ (steps, s->undo ().history ().undo_depth ());

		c.run (Gtk::RESPONSE_ACCEPT);
		EXPECT_TRUE (c.done ());
		EXPECT_EQ (steps + 1, s->undo ().history ().undo_depth ());
		s->undo ().undo (1);
		EXPECT_TRUE (was == MapState::of (map)) << "the undo restores the map";
	}
	// Takes back the setup's own command, leaving the session with its first tempo and meter for
	// the tests that follow.
	s->undo ().undo (1);
	EXPECT_EQ (1u, map.n_tempos ());
	EXPECT_EQ (1u, map.n_meters ());
}

/* Each time edited in the audio region editor is one undo step, whose undo
 * brings every bound of the region back, however the engine clamped it. */
TEST_F (RegionDialogsTest, EachRegionEditorEditUndoesToTheRegionAsItWas)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Props");
	boost::shared_ptr<SORREL::Region> r = add_region (t, "props", 48000, 24000);
	RegionView* rv = view_of (r);
	ASSERT_TRUE (rv);
	rv->show_region_editor ();
	AudioRegionEditor* re = dynamic_cast<AudioRegionEditor*> (rv->region_editor ());
	ASSERT_TRUE (re);
	ASSERT_TRUE (run_until ([&] { return re->get_mapped (); }));

	auto bounds = [&] {
		return std::vector<samplepos_t> { r->position (), r->length (), r->start (), r->sync_position () };
	};
	// Pairs a clock with the editor's handler for it. The test sets the clock and calls the
	// handler directly, as if the user had finished an edit. An end is the position of the last
	// sample: 48000 + 5999 asks for a length of 6000. The relative sync value counts from the
	// region's start and the absolute one from the session's, so 50000 means 2000 samples into the
	// region.
	struct Case {
		char const* what;
		AudioClock& clock;
		void (RegionEditor::*edited) ();
		samplepos_t value;
	} const cases[] = {
		{ "position", re->position_clock (), &RegionEditor::position_clock_changed, 96000 },
		{ "end", re->end_clock (), &RegionEditor::end_clock_changed, 48000 + 5999 },
		{ "end past the source", re->end_clock (), &RegionEditor::end_clock_changed, 48000 + 480000 },
		{ "length", re->length_clock (), &RegionEditor::length_clock_changed, 12000 },
		{ "relative sync", re->sync_offset_relative_clock (), &RegionEditor::sync_offset_relative_clock_changed,
		  1000 },
		{ "absolute sync", re->sync_offset_absolute_clock (), &RegionEditor::sync_offset_absolute_clock_changed,
		  50000 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		std::vector<samplepos_t> const was = bounds ();
		unsigned long const steps = s->undo ().history ().undo_depth ();
		c.clock.set (c.value, true);
		(re->*c.edited) ();
		EXPECT_EQ (steps + 1, s->undo ().history ().undo_depth ());
		// Guards the check after the undo: if the edit had changed nothing, the bounds would
		// compare equal there without the undo having restored anything.
		EXPECT_NE (was, bounds ());
		s->undo ().undo (1);
		EXPECT_EQ (was, bounds ());
		run_pending ();
		// The end clock shows the last sample, not the one after it: 48000 + 24000 - 1 = 71999 for
		// the restored region.
		EXPECT_EQ (r->position () + r->length () - 1, re->end_clock ().current_time ()) << "the window follows";
	}
	s->routes ().remove_route (t);
	run_pending ();
}

/* The region editor's audition toggle, clicked, plays its region through
 * the session's auditioner and, clicked again, stops it; any audition
 * that is cancelled, this one's or another region's, releases it. */
TEST_F (RegionDialogsTest, TheRegionEditorsAuditionTogglePlaysItsRegion)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Heard");
	boost::shared_ptr<SORREL::Region> r = add_region (t, "heard", 48000, 48000 * 50, "long.wav");
	// Its length of 2 seconds differs from the 50 seconds of the first region, so the auditioner's
	// length tells which of the two is playing. It starts after the first region's end and does
	// not overlap it.
	boost::shared_ptr<SORREL::Region> other = add_region (t, "other", 48000 * 52, 48000 * 2, "long.wav");
	RegionView* rv = view_of (r);
	ASSERT_TRUE (rv);
	rv->show_region_editor ();
	RegionEditor* re = dynamic_cast<RegionEditor*> (rv->region_editor ());
	ASSERT_TRUE (re);
	ASSERT_TRUE (run_until ([&] { return re->audition_button ().get_mapped (); }));
	// Brings the editor's window to the front so that the click lands on the button and not on a
	// window covering it.
	re->get_window ()->raise ();
	run_pending ();
	Gtk::ToggleButton& b = re->audition_button ();
	ASSERT_TRUE (b.get_sensitive ());

	ASSERT_TRUE (click (b));
	ASSERT_TRUE (run_until ([&] { return b.get_active (); }));
	EXPECT_TRUE (s->audition ().is_auditioning ());
	EXPECT_EQ (r->length (), s->audition ().audition_length ());
	// Lets notices of the audition's start arrive before the toggle is checked again: a handler
	// that took its own start for somebody else's would pop the button out here.
	run_pending ();
	EXPECT_TRUE (b.get_active ()) << "its own start keeps the toggle in";

	ASSERT_TRUE (click (b));
	ASSERT_TRUE (run_until ([&] { return !b.get_active (); }));
	EXPECT_FALSE (s->audition ().is_auditioning ());

	struct Case {
		char const* what;
		std::function<void ()> stop;
	} const cases[] = {
		{ "its own audition cancelled", [&] { s->audition ().cancel_audition (); } },
		{ "another region's audition cancelled",
		  [&] {
			  s->audition ().audition_region (other);
			  run_pending ();
			  EXPECT_EQ (other->length (), s->audition ().audition_length ());
			  s->audition ().cancel_audition ();
		  } },
	};
	// Each pass begins and ends with the toggle out and nothing playing, so the click starts an
	// audition. If a pass left the button in, the next click would stop instead of start.
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_TRUE (click (b));
		ASSERT_TRUE (run_until ([&] { return b.get_active () && s->audition ().is_auditioning (); }));
		c.stop ();
		EXPECT_TRUE (run_until ([&] { return !b.get_active (); }));
		EXPECT_FALSE (s->audition ().is_auditioning ());
	}

	re->hide ();
	s->routes ().remove_route (t);
	run_pending ();
}

/* An audition that plays to its end stops by itself and the engine says
 * so: the region editor's toggle pops out and the transport's audition
 * indicator goes out, whether the region editor or the region list
 * started it. */
TEST_F (RegionDialogsTest, AnAuditionThatPlaysOutReleasesItsToggle)
{
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Short");
	// 2400 samples last about a twentieth of a second, short enough to play out during the test
	// and too short to rely on catching it in the act by polling.
	boost::shared_ptr<SORREL::Region> r = add_region (t, "short", 48000, 2400);
	RegionView* rv = view_of (r);
	ASSERT_TRUE (rv);
	// Searches the widget tree depth first by widget name and returns the first match or null. It
	// is held in a std::function because a lambda cannot otherwise call itself by name.
	std::function<Gtk::Widget*(Gtk::Widget&)> find = [&] (Gtk::Widget& w) -> Gtk::Widget* {
		if (w.get_name () == "rude audition") {
			return &w;
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
			for (Gtk::Widget* k : c->get_children ()) {
				if (Gtk::Widget* f = find (*k)) {
					return f;
				}
			}
		}
		return nullptr;
	};
	Gtk::Widget* indicator = find (ui->main_window_ref ());
	ASSERT_TRUE (indicator);
	ASSERT_FALSE (ActionManager::transport_sensitive_actions.empty ());
	Glib::RefPtr<Gtk::Action> transport = ActionManager::transport_sensitive_actions.front ();

	rv->show_region_editor ();
	RegionEditor* re = dynamic_cast<RegionEditor*> (rv->region_editor ());
	ASSERT_TRUE (re);
	ASSERT_TRUE (run_until ([&] { return re->audition_button ().get_mapped (); }));
	re->get_window ()->raise ();
	run_pending ();
	Gtk::ToggleButton& b = re->audition_button ();
	EditorRegions* list = ed->side_panel ().region_list ();
	ASSERT_TRUE (list);

	// Counts the starts that were signalled, as a brief audition could be over between two polls.
	// It is atomic because connect_same_thread runs the handler in the thread that emits, which
	// need not be this one. The connection is declared after the counter and so is cut before the
	// counter goes away.
	std::atomic<int> starts { 0 };
	Kiln::ScopedConnection told;
	s->audition ().AuditionActive.connect_same_thread (told, [&] (bool on) { starts += on ? 1 : 0; });

	struct Case {
		char const* what;
		std::function<bool ()> start;
	} const cases[] = {
		{ "the region editor's toggle", [&] { return click (b); } },
		{ "the region list's Audition",
		  [&] {
			  Gtk::TreeModel::Row row = list->row_of (r);
			  Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("RegionList", "rlAudition");
			  if (!row || !a) {
				  return false;
			  }
			  // Clears the list's selection first so that the action applies to this region alone.
			  list->display ().get_selection ()->unselect_all ();
			  list->display ().get_selection ()->select (row);
			  a->activate ();
			  return true;
		  } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ASSERT_FALSE (s->audition ().is_auditioning ());
		int const before = starts;
		ASSERT_TRUE (c.start ());
		ASSERT_TRUE (run_until ([&] { return starts == before + 1; })) << "it started";
		EXPECT_EQ (r->length (), s->audition ().audition_length ());
		EXPECT_TRUE (run_until ([&] { return !s->audition ().is_auditioning (); }));
		// The position equals the full length of 2400 only when the region was played through;
		// this is what separates an ending from a cancelled audition.
		EXPECT_EQ (r->length (), s->audition ().audition_position ()) << "played to its end, not cancelled";
		EXPECT_TRUE (run_until ([&] { return !b.get_active (); })) << "the toggle is released";
		EXPECT_TRUE (run_until ([&] { return !indicator->get_sensitive (); })) << "the indicator goes out";
		EXPECT_TRUE (transport->get_sensitive ()) << "the transport is free again";
		// Popping the toggle out from code runs its toggled handlers too. Pending work is run
		// first so that an audition started by mistake from there would show up in the flag and
		// the count.
		run_pending ();
		EXPECT_FALSE (s->audition ().is_auditioning ()) << "the released toggle starts nothing";
		EXPECT_EQ (before + 1, starts);
	}

	re->hide ();
	s->routes ().remove_route (t);
	run_pending ();
}

/* The tap button's tempo is the least-squares beat of the running
 * sequence; a tap that does not fit, or the button losing the focus,
 * starts a new sequence without changing the tempo. */
TEST_F (RegionDialogsTest, TheTempoFormMeasuresTheTapsOfASequence)
{
	TempoDialog d (s->tempo_map (), 0, "add");
	EXPECT_EQ (&d.tap (), d.get_focus ()) << "the tap button takes the focus";
	/* its owner shows it */
	d.show ();
	ASSERT_TRUE (run_until ([&] { return d.tap ().get_realized (); }));
	d.start_bpm ().set_value (60);
	// Traced: the first tap has no gap to measure, so 60 stays. 0 and 0.5 s give a beat of 0.5 s,
	// 120. Adding 1.2 gives a least-squares beat of (1.2 - 0) / 2 = 0.6 s, 100. The gap of 2 s
	// before 3.2 does not fit a beat of 0.6, so a new sequence begins and 100 stays. 3.7 and 4.2
	// then give 0.5 s again, 120.
	struct Tap {
		double at;
		double bpm;
	} const taps[] = { { 0, 60 }, { 0.5, 120 }, { 1.2, 100 }, { 3.2, 100 }, { 3.7, 120 }, { 4.2, 120 } };
	for (Tap const& t : taps) {
		SCOPED_TRACE (t.at);
		// Seconds become microseconds, shifted by one second: 0.5 turns into 1500000. The shift is
		// the same for every tap, so the gaps are unaffected, and the first tap does not carry the
		// time 0.
		d.tap_tempo_at ((int64_t) (t.at * 1e6) + 1000000);
		EXPECT_NEAR (t.bpm, d.start_bpm ().get_value (), 0.05);
	}
	GdkEvent* out = gdk_event_new (GDK_FOCUS_CHANGE);
	// The event owns a reference to its window, which gdk_event_free drops. Without the extra
	// reference taken here, the button's own window would lose one it still needs.
	out->focus_change.window = GDK_WINDOW (g_object_ref (d.tap ().get_window ()->gobj ()));
	out->focus_change.in = FALSE;
	gtk_widget_event (GTK_WIDGET (d.tap ().gobj ()), out);
	gdk_event_free (out);
	/* 0.45 s would fit the running beat of 0.5 s and give 126.3 */
	d.tap_tempo_at (4650000 + 1000000);
	EXPECT_NEAR (120, d.start_bpm ().get_value (), 0.05) << "a new sequence after the focus left";
	// 0.25 s after the previous tap, which began the new sequence, gives 60 / 0.25 = 240.
	d.tap_tempo_at (4900000 + 1000000);
	EXPECT_NEAR (240, d.start_bpm ().get_value (), 0.05);
}

/* The meter form's entries take numbers only; the beats per bar open
 * selected, so that typing replaces them. */
TEST_F (RegionDialogsTest, TheMeterFormsEntriesTakeNumbersOnly)
{
	MeterDialog d (s->tempo_map (), 0, "add");
	// Starting at -1 makes sure that the values 0 and 4 checked below were written by the call.
	// They span the four characters of "4.00".
	int from = -1, to = -1;
	EXPECT_EQ ("4.00", std::string (d.bpb ().get_text ()));
	EXPECT_TRUE (d.bpb ().get_selection_bounds (from, to));
	EXPECT_EQ (0, from);
	EXPECT_EQ (4, to);

	// A key is taken when it changes the entry's text. Digits from both parts of the keyboard, the
	// comma and the period pass; letters, the minus sign, the keypad's decimal key and the arrows
	// up and down leave the text alone.
	struct Key {
		guint keyval;
		bool taken;
	} const keys[] = { { GDK_7, true },           { GDK_KP_5, true }, { GDK_comma, true },
			   { GDK_period, true },      { GDK_a, false },   { GDK_minus, false },
			   { GDK_KP_Decimal, false }, { GDK_Up, false },  { GDK_Down, false } };
	for (Gtk::Entry* e : { &d.bpb (), &d.bar () }) {
		for (Key const& k : keys) {
			SCOPED_TRACE (k.keyval);
			e->set_text ("1");
			// Puts the cursor at the end and leaves nothing selected, so a taken key adds to the
			// text: 7 turns "1" into "17". With the text selected, a typed character would replace
			// it.
			e->set_position (-1);
			GdkEvent* ev = gdk_event_new (GDK_KEY_PRESS);
			ev->key.window = GDK_WINDOW (g_object_ref (d.get_window ()->gobj ()));
			ev->key.keyval = k.keyval;
			ev->key.state = 0;
			gtk_widget_event (GTK_WIDGET (e->gobj ()), ev);
			gdk_event_free (ev);
			EXPECT_EQ (k.taken, std::string (e->get_text ()) != "1");
		}
	}
	d.bar ().set_text ("3.9");
	SORREL::BBT_Time bbt;
	EXPECT_TRUE (d.get_bbt_time (bbt));
	// The fraction is cut off and not rounded: 3.9 is bar 3.
	EXPECT_EQ (3u, bbt.bars);
}

/* A new meter opens at the bar nearest its position; Apply wants a bar
 * other than 0 and some beats per bar (a count below one is raised by
 * the editor), and the initial meter shows neither bar nor lock style. */
TEST_F (RegionDialogsTest, TheMeterFormOpensAtTheNearestBarAndWantsABar)
{
	SORREL::TempoMap& map = s->tempo_map ();
	SORREL::samplepos_t const bar2 = map.sample_at_bbt (SORREL::BBT_Time (2, 1, 0));
	// The positions below are made from an eighth of the bar, which must not come out as 0. With a
	// bar of 96000 samples they would be 12000, 84000, 96000 and 108000, nearest to bars 1, 2, 2
	// and 2.
	ASSERT_GT (bar2, 8);
	struct At {
		SORREL::samplepos_t pos;
		char const* bar;
	} const ats[] = { { bar2 / 8, "1" }, { bar2 - bar2 / 8, "2" }, { bar2, "2" }, { bar2 + bar2 / 8, "2" } };
	for (At const& at : ats) {
		SCOPED_TRACE (at.pos);
		MeterDialog d (map, at.pos, "add");
		EXPECT_EQ (at.bar, std::string (d.bar ().get_text ()));
		EXPECT_EQ (SORREL::MusicTime, d.get_lock_style ());
	}

	MeterDialog d (map, bar2, "add");
	GtkWidget* apply = gtk_dialog_get_widget_for_response (d.gobj (), GTK_RESPONSE_ACCEPT);
	ASSERT_TRUE (apply);
	// Emptiness is what blocks the beats per bar: "0" passes, "" does not. The bar has to be there
	// and differ from 0. A comma is accepted as the decimal sign. The button follows the text
	// itself here, with no key event sent.
	struct Case {
		char const* bpb;
		char const* bar;
		bool ok;
	} const cases[] = { { "4.00", "3", true }, { "4", "0", false }, { "4", "", false },
			    { "", "3", false },    { "0", "3", true },  { "7,5", "3.9", true } };
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.bpb) + " / " + c.bar);
		d.bpb ().set_text (c.bpb);
		d.bar ().set_text (c.bar);
		EXPECT_EQ (c.ok, (bool) gtk_widget_is_sensitive (apply));
	}
	EXPECT_EQ ("MetricDialog", d.get_name ());

	ASSERT_TRUE (map.meters ().front ()->initial ());
	MeterDialog first (map, *map.meters ().front (), "done");
	// A widget without a parent was not packed into the form. The entry still exists, so the
	// accessor can be called, and the place is still answered below as bar 1, beat 1.
	EXPECT_FALSE (first.bar ().get_parent ()) << "no bar row for the initial meter";
	SORREL::BBT_Time bbt;
	EXPECT_TRUE (first.get_bbt_time (bbt));
	EXPECT_EQ (1u, bbt.bars);
	EXPECT_EQ (1u, bbt.beats);
}

/* A window-manager close only hides the region editor and reads every
 * clock again; the primary clock's display mode reaches all six clocks,
 * one clock's own choice the group alone; a stereo region lists one source
 * per channel. */
TEST_F (RegionDialogsTest, TheRegionEditorFollowsItsWindowItsClocksAndItsChannels)
{
	// Channel 0 is a ramp from 0 to 0.495 that repeats after 100 frames, channel 1 a constant 0.5,
	// so the two channels differ.
	write_wav (home + "/stereo.wav", 48000, 2, [] (int i, int c) { return c ? 0.5f : (float) (i % 100) / 200.f; });
	boost::shared_ptr<SORREL::AudioTrack> t = new_track ("Wide");
	boost::shared_ptr<SORREL::Region> r = add_region (t, "wide", 48000, 24000, "stereo.wav");
	ASSERT_EQ (2u, r->n_channels ());
	RegionView* rv = view_of (r);
	ASSERT_TRUE (rv);
	rv->show_region_editor ();
	RegionEditor* re = dynamic_cast<RegionEditor*> (rv->region_editor ());
	ASSERT_TRUE (re);
	ASSERT_TRUE (run_until ([&] { return re->get_mapped (); }));
	EXPECT_EQ ("Sources:", re->sources_label ().get_text ());
	ASSERT_EQ (2u, re->sources ().size ());
	EXPECT_EQ (r->source (0)->name (), re->sources ().get_text (0));
	EXPECT_EQ (r->source (1)->name (), re->sources ().get_text (1));

	AudioClock* const clocks[] = { &re->position_clock (),
				       &re->end_clock (),
				       &re->length_clock (),
				       &re->sync_offset_relative_clock (),
				       &re->sync_offset_absolute_clock (),
				       &re->start_clock () };
	for (AudioClock* c : clocks) {
		// Puts a value in each clock that matches none of the region's times, without running the
		// edit handlers. After the close, a clock that still showed 7 would not have been read
		// again.
		c->set (7, true);
	}
	unsigned long const steps = s->undo ().history ().undo_depth ();
	GdkEvent* close = gdk_event_new (GDK_DELETE);
	close->any.window = GDK_WINDOW (g_object_ref (re->get_window ()->gobj ()));
	// Sent through GTK's main event handling and not straight to the widget, because that is where
	// a window is destroyed when nobody handles its delete event. The comparison of pointers below
	// would then not find the same editor.
	gtk_main_do_event (close);
	gdk_event_free (close);
	ASSERT_TRUE (run_until ([&] { return !re->get_mapped (); }));
	EXPECT_EQ (re, rv->region_editor ()) << "hidden, not destroyed";
	EXPECT_EQ (steps, s->undo ().history ().undo_depth ()) << "the typed values were not applied";
	EXPECT_EQ (48000, re->position_clock ().current_time ());
	EXPECT_EQ (48000 + 24000 - 1, re->end_clock ().current_time ());
	EXPECT_EQ (24000, re->length_clock ().current_time ());
	EXPECT_EQ (0, re->sync_offset_relative_clock ().current_time ());
	EXPECT_EQ (48000, re->sync_offset_absolute_clock ().current_time ());
	EXPECT_EQ (0, re->start_clock ().current_time ());
	rv->show_region_editor ();
	ASSERT_TRUE (run_until ([&] { return re->get_mapped (); }));

	MainClock* primary = ApplicationHooks::instance ()->primary_clock_ptr ();
	ASSERT_TRUE (primary);
	AudioClock::Mode const was = primary->mode ();
	// Ends on Samples, which the step after the loop builds on: setting one clock to BBT is then a
	// visible change for the group, while the primary clock can be seen to stay on Samples.
	for (AudioClock::Mode m : { AudioClock::BBT, AudioClock::MinSec, AudioClock::Samples }) {
		SCOPED_TRACE (m);
		primary->set_mode (m);
		for (AudioClock* c : clocks) {
			EXPECT_EQ (m, c->mode ());
		}
	}
	re->length_clock ().set_mode (AudioClock::BBT);
	for (AudioClock* c : clocks) {
		EXPECT_EQ (AudioClock::BBT, c->mode ()) << "one clock's choice is the group's";
	}
	EXPECT_EQ (AudioClock::Samples, primary->mode ()) << "but not the primary clock's";
	// The primary clock belongs to the whole program, so its mode is put back for the tests that
	// follow.
	primary->set_mode (was);

	re->hide ();
	s->routes ().remove_route (t);
	run_pending ();
}

namespace {

// Setting an entry's text from code sends no key event, so the tempo form is told of the change
// with a key release, as after typing. The window reference is taken because freeing the event
// drops one.
void
release_key (Gtk::Entry& e)
{
	GdkEvent* ev = gdk_event_new (GDK_KEY_RELEASE);
	ev->key.window = GDK_WINDOW (g_object_ref (e.get_toplevel ()->get_window ()->gobj ()));
	ev->key.keyval = GDK_1;
	gtk_widget_event (GTK_WIDGET (e.gobj ()), ev);
	gdk_event_free (ev);
}

// Also false when the dialog has no button for the accept response, so a missing button cannot
// pass for an enabled one.
bool
apply_sensitive (Gtk::Dialog& d)
{
	GtkWidget* apply = gtk_dialog_get_widget_for_response (d.gobj (), GTK_RESPONSE_ACCEPT);
	return apply && gtk_widget_is_sensitive (apply);
}

} // namespace

/* The tempo form of a section: its values, the end tempo shown for a ramp
 * only, the tap button above the form, Return accepting, and Apply refused
 * for a position that is no bar or where the map could not put the
 * section; any other change lets Apply go again. */
TEST_F (RegionDialogsTest, TheTempoFormShowsItsSectionAndRefusesAPlaceTheMapCannotTake)
{
	SORREL::TempoMap& map = s->tempo_map ();
	// A place of 2.0 is two whole 4/4 bars after the start, which the form shows as bar 3, beat 1.
	SORREL::TempoSection* second = map.add_tempo (SORREL::Tempo (90, 4), 2.0, 0, SORREL::MusicTime);
	ASSERT_TRUE (second);
	{
		TempoDialog d (map, *second, "done");
		EXPECT_EQ ("Edit Tempo", d.get_title ());
		EXPECT_EQ ("MetricDialog", d.get_name ());
		EXPECT_EQ ("3", std::string (d.bar ().get_text ()));
		EXPECT_EQ ("1", std::string (d.beat ().get_text ()));
		EXPECT_EQ ("constant", std::string (d.tempo_type ().get_active_text ()));
		EXPECT_FALSE (d.end_bpm ().get_visible ());
		EXPECT_FALSE (d.end_bpm_caption ().get_visible ());
		d.start_bpm ().set_value (95);
		EXPECT_EQ (95, d.get_end_bpm ()) << "a constant tempo ends where it starts";
		EXPECT_FALSE (d.pulse ().get_parent ()) << "no pulse row unless non-quarter pulses are allowed";
		EXPECT_EQ (4, d.get_note_type ());
		EXPECT_EQ (&d.tap (), d.get_focus ());

		d.show ();
		// A widget that has not been laid out reports a height of 1, so the wait for more than
		// that makes sure the positions compared next are real ones.
		ASSERT_TRUE (
			run_until ([&] { return d.get_mapped () && d.tap ().get_allocation ().get_height () > 1; }));
		EXPECT_LT (d.tap ().get_allocation ().get_y (), d.start_bpm ().get_allocation ().get_y ())
			<< "the tap button stands above the form";

		d.tempo_type ().set_active_text ("ramped");
		EXPECT_TRUE (d.end_bpm ().get_visible ());
		d.end_bpm ().set_value (150);
		EXPECT_EQ (150, d.get_end_bpm ());

		// "1|1" is refused because the first tempo is there; "x", an empty entry and bar 0 name no
		// bar. Valid places stand at both ends of the table, so the last row shows that a refusal
		// is lifted once the place is good again.
		struct Place {
			char const* bar;
			char const* beat;
			bool ok;
		} const places[] = { { "5", "2", true }, { "3", "0", true },  { "0", "1", false }, { "", "1", false },
				     { "3", "", false }, { "1", "1", false }, { "x", "1", false }, { "4", "1", true } };
		for (Place const& p : places) {
			SCOPED_TRACE (std::string (p.bar) + "|" + p.beat);
			d.bar ().set_text (p.bar);
			d.beat ().set_text (p.beat);
			release_key (d.bar ());
			EXPECT_EQ (p.ok, apply_sensitive (d));
		}
		// The beat is still 1 from the last row, so this asks for 1|1 again. The release goes to
		// the beat entry this time, showing that either entry has the whole place checked.
		d.bar ().set_text ("1");
		release_key (d.beat ());
		ASSERT_FALSE (apply_sensitive (d)) << "the first tempo holds bar 1";
		d.lock_style ().set_active_text ("audio");
		EXPECT_TRUE (apply_sensitive (d)) << "another change lets Apply go";
		EXPECT_EQ (SORREL::AudioTime, d.get_lock_style ());

		std::vector<int> responses;
		d.signal_response ().connect ([&] (int r) { responses.push_back (r); });
		d.start_bpm ().activate ();
		d.beat ().activate ();
		EXPECT_EQ (std::vector<int> ({ Gtk::RESPONSE_ACCEPT, Gtk::RESPONSE_ACCEPT }), responses);
	}
	map.remove_tempo (*second, true);
	EXPECT_EQ (1u, map.n_tempos ());
}

/* Values the form has no line for open at its default and read back as
 * the fallback; the first section shows neither its place nor its lock
 * style yet still gives both; the pulse row comes with its setting. */
TEST_F (RegionDialogsTest, TheTempoFormFallsBackForWhatItHasNoLineFor)
{
	SORREL::TempoMap& map = s->tempo_map ();
	// A note type of 6 has no line in the form's list, so the pulse opens on "quarter" and reads
	// back as 4.
	SORREL::TempoSection* sixth = map.add_tempo (SORREL::Tempo (120, 6), 2.0, 0, SORREL::MusicTime);
	ASSERT_TRUE (sixth);
	{
		TempoDialog d (map, *sixth, "done");
		EXPECT_EQ ("quarter", std::string (d.pulse ().get_active_text ()));
		EXPECT_EQ (4, d.get_note_type ());

		// Ties a list to the getter that turns its active text into a value. A line the getter
		// does not know is added and chosen; the pulse then reads 0, the type constant and the
		// lock style music. The results are cast to double so that one table can hold the three.
		struct Stray {
			Gtk::ComboBoxText& combo;
			std::function<double ()> read;
			double fallback;
		} const strays[] = {
			{ d.pulse (), [&] { return d.get_note_type (); }, 0 },
			{ d.tempo_type (), [&] { return (double) d.get_tempo_type (); },
			  SORREL::TempoSection::Constant },
			{ d.lock_style (), [&] { return (double) d.get_lock_style (); }, SORREL::MusicTime },
		};
		for (Stray const& st : strays) {
			st.combo.append_text ("stray");
			st.combo.set_active_text ("stray");
			EXPECT_EQ (st.fallback, st.read ());
		}
	}
	map.remove_tempo (*sixth, true);

	SORREL::TempoSection& first = *map.tempos ().front ();
	ASSERT_TRUE (first.initial ());
	{
		TempoDialog d (map, first, "done");
		EXPECT_FALSE (d.bar ().get_parent ()) << "no position row";
		EXPECT_FALSE (d.lock_style ().get_parent ()) << "no lock style row";
		// Filled with values that are not the answer, so the 1|1|0 found afterwards must have been
		// written by the call and not left over.
		SORREL::BBT_Time bbt (7, 7, 7);
		EXPECT_TRUE (d.get_bbt_time (bbt));
		EXPECT_EQ (SORREL::BBT_Time (1, 1, 0), bbt);
		EXPECT_EQ (first.position_lock_style (), d.get_lock_style ());
		EXPECT_TRUE (apply_sensitive (d));
	}

	// The form is built after the setting changes, since the earlier forms in this suite left the
	// pulse row out when they were made with it off. The setting is program-wide and is turned off
	// again at the end.
	UIConfiguration::instance ().set_allow_non_quarter_pulse (true);
	{
		TempoDialog d (map, first, "done");
		EXPECT_TRUE (d.pulse ().get_parent ());
		d.pulse ().set_active_text ("eighth");
		EXPECT_EQ (8, d.get_note_type ());
	}
	UIConfiguration::instance ().set_allow_non_quarter_pulse (false);
}
