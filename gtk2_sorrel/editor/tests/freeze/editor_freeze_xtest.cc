/* Freezing the clicked lane's track, bouncing the clicked range,
 * combining regions and removing lanes, through the editor of a running
 * program. */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <gtkmm/dialog.h>
#include <gtkmm/messagedialog.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/track.h"

#include "editor/editor.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "tests/app_fixture.h"
#include "tests/wav_file.h"

using SORREL::samplepos_t;

namespace {

typedef std::vector<std::pair<samplepos_t, samplepos_t>> Spans;

class EditorFreezeTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		if (!fresh_folders ("/tmp/mz-editor-freeze-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		write_wav (home + "/tone.wav", 48000);
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
		ed->get_selection ().clear ();
		run_pending ();
	}

	/* a track of that many channels holding the tone, 48000 samples, at pos */
	boost::shared_ptr<SORREL::AudioTrack> tone_track (std::string const& name, uint32_t chans, samplepos_t pos = 0)
	{
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl = s->new_audio_track (chans, 2, nullptr, 1, name);
		EXPECT_EQ (1u, tl.size ());
		boost::shared_ptr<SORREL::AudioTrack> t = tl.front ();
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs =
			s->import_audio_file (home + "/tone.wav");
		EXPECT_FALSE (srcs.empty ());
		SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
		t->playlist ()->add_region (SORREL::AudioRegion::create (*s, sl, name, 0, 48000), pos);
		run_pending ();
		return t;
	}

	static Spans spans (boost::shared_ptr<SORREL::Playlist> pl)
	{
		Spans v;
		for (auto const& r : pl->region_list ()) {
			v.push_back (std::make_pair (r->position (), r->position () + r->length ()));
		}
		std::sort (v.begin (), v.end ());
		return v;
	}

	RouteTimeAxisView* lane (boost::shared_ptr<SORREL::Route> r) { return ed->rtav_from_route (r); }
};

/* the shown message window of that title, or null */
Gtk::MessageDialog*
message (std::string const& title)
{
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		if (w->get_visible () && w->get_title () == title) {
			return dynamic_cast<Gtk::MessageDialog*> (w);
		}
	}
	return nullptr;
}

} // namespace

/* The clicked lane's track freezes and unfreezes; its lane shows it by
 * its playlist button; no freeze record is left once the command is over. */
TEST_F (EditorFreezeTest, TheClickedTrackFreezesAndUnfreezesWithItsLaneFollowing)
{
	boost::shared_ptr<SORREL::AudioTrack> t = tone_track ("Freeze", 2);
	RouteTimeAxisView* l = lane (t);
	ASSERT_TRUE (l);
	ed->set_clicked_axisview (l);
	uint32_t const depth = s->undo_depth ();

	ed->freeze_route ();
	EXPECT_EQ (SORREL::Track::Frozen, t->freeze_state ());
	EXPECT_FALSE (ed->current_interthread_info ());
	EXPECT_TRUE (run_until ([&] { return !l->playlist_button ().get_sensitive (); })) << "the frozen look";

	ed->unfreeze_route ();
	EXPECT_NE (SORREL::Track::Frozen, t->freeze_state ());
	EXPECT_TRUE (run_until ([&] { return l->playlist_button ().get_sensitive (); }));
	EXPECT_EQ (depth, s->undo_depth ()) << "neither makes an undo step";
}

/* A mono track, whose strip makes two channels of one, cannot be frozen:
 * the message says so and the track stays as it was. */
TEST_F (EditorFreezeTest, AMonoTrackIsNotFrozenAndTheMessageSaysWhy)
{
	boost::shared_ptr<SORREL::AudioTrack> t = tone_track ("Mono", 1);
	ed->set_clicked_axisview (lane (t));
	std::string text;
	sigc::connection answering = Glib::signal_timeout ().connect (
		[&] () {
			Gtk::MessageDialog* d = message ("Cannot freeze");
			if (!d || !d->get_mapped ()) {
				return true;
			}
			text = d->property_text ().get_value ();
			d->response (Gtk::RESPONSE_OK);
			return false;
		},
		20);
	ed->freeze_route ();
	answering.disconnect ();
	EXPECT_NE (std::string::npos, text.find ("adds or loses channels")) << text;
	EXPECT_EQ (SORREL::Track::NoFreeze, t->freeze_state ());
}

/* Bouncing the clicked range to the source list leaves the playlist as
 * it was; consolidating puts the bounce in the range's place. Each is one
 * undo step named "bounce range". */
TEST_F (EditorFreezeTest, ABounceOfTheClickedRangeIsOneUndoStep)
{
	boost::shared_ptr<SORREL::AudioTrack> t = tone_track ("Bounce", 2);
	boost::shared_ptr<SORREL::Playlist> pl = t->playlist ();
	RouteTimeAxisView* l = lane (t);
	ASSERT_TRUE (l);
	struct Case {
		bool replace;
		Spans after;
	};
	for (Case const& c :
	     { Case { false, { { 0, 48000 } } }, Case { true, { { 0, 1000 }, { 1000, 2000 }, { 2000, 48000 } } } }) {
		SCOPED_TRACE (c.replace ? "consolidate" : "to the source list");
		ed->get_selection ().set (l);
		ed->set_clicked_selection (ed->get_selection ().add (1000, 1999));
		uint32_t const depth = s->undo_depth ();
		ed->bounce_range_selection (c.replace, false);
		run_pending ();
		EXPECT_EQ (c.after, spans (pl));
		EXPECT_EQ (depth + 1, s->undo_depth ());
		EXPECT_EQ ("bounce range", s->next_undo ());
		s->undo (1);
		run_pending ();
		EXPECT_EQ ((Spans { { 0, 48000 } }), spans (pl));
	}
}

/* The selected regions of a lane combine into one compound region, which
 * is then the selection; uncombining brings the parts back; each is one
 * undo step. */
TEST_F (EditorFreezeTest, CombineAndUncombineAreOneUndoStepEach)
{
	boost::shared_ptr<SORREL::AudioTrack> t = tone_track ("Combine", 2);
	boost::shared_ptr<SORREL::Playlist> pl = t->playlist ();
	{
		boost::shared_ptr<SORREL::Region> first = pl->region_list ().front ();
		SORREL::Region::SourceList srcs { first->source (0) };
		pl->add_region (SORREL::AudioRegion::create (*s, srcs, "second", 0, 24000), 60000);
	}
	run_pending ();
	Spans const parts = spans (pl);
	ASSERT_TRUE (run_until ([&] {
		RegionSelection rs;
		for (auto const& r : pl->region_list ()) {
			ed->get_regionviews_by_id (r->id (), rs);
		}
		return rs.size () == 2;
	}));
	ed->get_selection ().clear ();
	for (auto const& r : pl->region_list ()) {
		RegionSelection rs;
		ed->get_regionviews_by_id (r->id (), rs);
		ed->get_selection ().add (rs.front ());
	}

	uint32_t const depth = s->undo_depth ();
	ed->combine_regions ();
	run_pending ();
	EXPECT_EQ ((Spans { { 0, 84000 } }), spans (pl));
	EXPECT_EQ (depth + 1, s->undo_depth ());
	ASSERT_EQ (1u, ed->get_selection ().regions.size ()) << "the compound is selected";
	EXPECT_EQ (pl->region_list ().front (), ed->get_selection ().regions.front ()->region ());

	ed->uncombine_regions ();
	run_pending ();
	EXPECT_EQ (parts, spans (pl));
	EXPECT_EQ (depth + 2, s->undo_depth ());

	s->undo (1);
	run_pending ();
	EXPECT_EQ ((Spans { { 0, 84000 } }), spans (pl)) << "uncombine undone";
	s->undo (1);
	run_pending ();
	EXPECT_EQ (parts, spans (pl)) << "combine undone";
}

namespace {

/* the labels of the buttons under w, in packing order */
void
button_labels (Gtk::Widget& w, std::vector<std::string>& out)
{
	if (Gtk::Button* b = dynamic_cast<Gtk::Button*> (&w)) {
		out.push_back (b->get_label ());
		return;
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* child : c->get_children ()) {
			button_labels (*child, out);
		}
	}
}

} // namespace

/* Removing the selected lanes asks first, as many words as there are
 * tracks; the master bus is never removed; "No" keeps everything, and a
 * removal makes no undo step. */
TEST_F (EditorFreezeTest, TrackRemovalAsksFirstAndIsNoUndoStep)
{
	struct Case {
		char const* why;
		int tracks;
		bool with_master;
		int answer;
		char const* title;
		char const* question;
		std::vector<std::string> buttons;
	};
	Case const cases[] = {
		{ "two tracks and the master, kept",
		  2,
		  true,
		  0,
		  "Remove tracks",
		  "Do you really want to remove 2 tracks?",
		  { "No, do nothing.", "Yes, remove them." } },
		{ "two tracks and the master, removed",
		  2,
		  true,
		  1,
		  "Remove tracks",
		  "Do you really want to remove 2 tracks?",
		  { "No, do nothing.", "Yes, remove them." } },
		{ "one track, removed",
		  1,
		  false,
		  1,
		  "Remove track",
		  "Do you really want to remove 1 track?",
		  { "No, do nothing.", "Yes, remove it." } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.why);
		std::vector<boost::shared_ptr<SORREL::AudioTrack>> tracks;
		for (int i = 0; i < c.tracks; ++i) {
			tracks.push_back (tone_track ("Gone", 1));
		}
		/* a new track's lane is selected on its own */
		ed->get_selection ().clear ();
		for (auto const& t : tracks) {
			ed->get_selection ().add (lane (t));
		}
		if (c.with_master) {
			ed->get_selection ().add (lane (s->master_out ()));
		}
		uint32_t const routes = s->nroutes ();
		uint32_t const depth = s->undo_depth ();
		std::string title, text;
		std::vector<std::string> shown;
		bool asked = false;
		sigc::connection answering = Glib::signal_timeout ().connect (
			[&] () {
				/* any question of removal, so a wrong title fails instead of waiting */
				Gtk::MessageDialog* d = nullptr;
				for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
					if (w->get_visible () && w->get_title ().find ("Remove") == 0) {
						d = dynamic_cast<Gtk::MessageDialog*> (w);
					}
				}
				if (!d || !d->get_mapped ()) {
					return true;
				}
				title = d->get_title ();
				text = d->property_text ().get_value ();
				button_labels (*d->get_action_area (), shown);
				asked = true;
				d->response (c.answer);
				return false;
			},
			20);
		ed->remove_tracks ();
		EXPECT_TRUE (run_until ([&] { return asked; }));
		answering.disconnect ();
		run_pending ();
		EXPECT_EQ (c.title, title);
		EXPECT_NE (std::string::npos, text.find (c.question)) << text;
		EXPECT_NE (std::string::npos, text.find ("This action cannot be undone")) << text;
		std::sort (shown.begin (), shown.end ());
		std::vector<std::string> want = c.buttons;
		std::sort (want.begin (), want.end ());
		EXPECT_EQ (want, shown);
		EXPECT_EQ (c.answer ? routes - c.tracks : routes, s->nroutes ());
		EXPECT_TRUE (s->master_out ()) << "the master stays";
		EXPECT_EQ (depth, s->undo_depth ());
		for (auto const& t : tracks) {
			if (!c.answer) {
				s->remove_route (t);
			}
		}
		run_pending ();
	}
}
