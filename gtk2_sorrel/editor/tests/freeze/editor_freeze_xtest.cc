/* Freezing the clicked lane's track, bouncing the clicked range,
 * combining regions and removing lanes, through the editor of a running
 * program. */
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <set>
#include <string>
#include <vector>

#include <gtkmm/dialog.h>
#include <gtkmm/messagedialog.h>

#include <glibmm/miscutils.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/chan_count.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/record_enable_control.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_undo.h"
#include "sorrel/source_factory.h"
#include "sorrel/track.h"

#include "editor/editor.h"
#include "editor/editor_dialogs.h"
#include "editor/ops/export.h"
#include "editor/ops/freeze.h"
#include "editor/pointer_dispatch.h"
#include "guikit/action_manager.h"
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
		std::list<boost::shared_ptr<SORREL::AudioTrack>> tl =
			s->routes ().new_audio_track (chans, 2, nullptr, 1, name);
		EXPECT_EQ (1u, tl.size ());
		boost::shared_ptr<SORREL::AudioTrack> t = tl.front ();
		std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs =
			s->media ().import_audio_file (home + "/tone.wav");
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

	static void run_region_action (char const* name)
	{
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Region", name, false);
		ASSERT_TRUE (a);
		a->activate ();
		run_pending ();
	}

	/* the region views of these regions, as the editor's selection */
	static void select_regions (Editor& ed, std::vector<boost::shared_ptr<SORREL::Region>> const& regions)
	{
		ed.get_selection ().clear ();
		for (auto const& r : regions) {
			ASSERT_TRUE (run_until ([&] {
				RegionSelection rs;
				ed.get_regionviews_by_id (r->id (), rs);
				return !rs.empty ();
			}));
			RegionSelection rs;
			ed.get_regionviews_by_id (r->id (), rs);
			ed.get_selection ().add (rs.front ());
		}
	}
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
	ed->pointer ().set_clicked_axisview (l);
	uint32_t const depth = s->undo ().undo_depth ();

	freeze_route (*ed);
	EXPECT_EQ (SORREL::Track::Frozen, t->freeze_state ());
	EXPECT_FALSE (ed->dialogs ().current_interthread_info ());
	EXPECT_TRUE (run_until ([&] { return !l->playlist_button ().get_sensitive (); })) << "the frozen look";

	unfreeze_route (*ed);
	EXPECT_NE (SORREL::Track::Frozen, t->freeze_state ());
	EXPECT_TRUE (run_until ([&] { return l->playlist_button ().get_sensitive (); }));
	EXPECT_EQ (depth, s->undo ().undo_depth ()) << "neither makes an undo step";
}

/* A mono track, whose strip makes two channels of one, cannot be frozen:
 * the message says so and the track stays as it was. */
TEST_F (EditorFreezeTest, AMonoTrackIsNotFrozenAndTheMessageSaysWhy)
{
	boost::shared_ptr<SORREL::AudioTrack> t = tone_track ("Mono", 1);
	ed->pointer ().set_clicked_axisview (lane (t));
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
	freeze_route (*ed);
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
		ed->pointer ().set_clicked_selection (ed->get_selection ().add (1000, 1999));
		uint32_t const depth = s->undo ().undo_depth ();
		bounce_range_selection (*ed, c.replace, false);
		run_pending ();
		EXPECT_EQ (c.after, spans (pl));
		EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
		EXPECT_EQ ("bounce range", s->undo ().next_undo ());
		s->undo ().undo (1);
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

	run_pending ();
	Glib::RefPtr<Gtk::Action> uncombine = ActionManager::get_action ("Region", "uncombine-regions", false);
	ASSERT_TRUE (uncombine);
	EXPECT_FALSE (uncombine->get_sensitive ()) << "no compound selected";

	uint32_t const depth = s->undo ().undo_depth ();
	combine_regions (*ed);
	run_pending ();
	EXPECT_EQ ((Spans { { 0, 84000 } }), spans (pl));
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	ASSERT_EQ (1u, ed->get_selection ().regions.size ()) << "the compound is selected";
	EXPECT_EQ (pl->region_list ().front (), ed->get_selection ().regions.front ()->region ());

	/* as a user reaches it: through the action, which the compound enables */
	EXPECT_TRUE (uncombine->get_sensitive ());
	run_region_action ("uncombine-regions");
	EXPECT_EQ (parts, spans (pl));
	EXPECT_EQ (depth + 2, s->undo ().undo_depth ());

	s->undo ().undo (1);
	run_pending ();
	EXPECT_EQ ((Spans { { 0, 84000 } }), spans (pl)) << "uncombine undone";
	s->undo ().undo (1);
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
			ed->get_selection ().add (lane (s->routes ().master_out ()));
		}
		uint32_t const routes = s->routes ().nroutes ();
		uint32_t const depth = s->undo ().undo_depth ();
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
		EXPECT_EQ (c.answer ? routes - c.tracks : routes, s->routes ().nroutes ());
		EXPECT_TRUE (s->routes ().master_out ()) << "the master stays";
		EXPECT_EQ (depth, s->undo ().undo_depth ());
		for (auto const& t : tracks) {
			if (!c.answer) {
				s->routes ().remove_route (t);
			}
		}
		run_pending ();
	}
}

/* "Bounce (without processing)" makes new files of each selected region
 * and leaves the playlists and the undo history as they were. */
TEST_F (EditorFreezeTest, ABounceOfTheSelectedRegionsMakesSourcesAndLeavesThePlaylists)
{
	boost::shared_ptr<SORREL::AudioTrack> t = tone_track ("Regions", 2, 1000);
	boost::shared_ptr<SORREL::Playlist> pl = t->playlist ();
	boost::shared_ptr<SORREL::Region> r = pl->region_list ().front ();
	r->set_length (30000);
	run_pending ();
	select_regions (*ed, { r });
	std::map<Kiln::ID, boost::shared_ptr<SORREL::Source>> const before = s->media ().sources ();
	uint32_t const depth = s->undo ().undo_depth ();

	run_region_action ("bounce-regions-unprocessed");

	std::vector<boost::shared_ptr<SORREL::AudioFileSource>> made;
	for (auto const& e : s->media ().sources ()) {
		if (!before.count (e.first)) {
			made.push_back (boost::dynamic_pointer_cast<SORREL::AudioFileSource> (e.second));
		}
	}
	ASSERT_EQ (2u, made.size ()) << "one file per channel";
	for (auto const& f : made) {
		ASSERT_TRUE (f);
		EXPECT_EQ (30000, f->length ()) << "the region's length";
	}
	EXPECT_EQ ((Spans { { 1000, 31000 } }), spans (pl));
	EXPECT_EQ (depth, s->undo ().undo_depth ());
}

/* "Unlink from other copies" gives each selected MIDI region a source of
 * its own in one undo step, which undo takes back; audio regions are left
 * alone, and with only those selected nothing is recorded. */
TEST_F (EditorFreezeTest, UnlinkingMidiRegionsGivesThemSourcesOfTheirOwnInOneUndoStep)
{
	boost::shared_ptr<SORREL::AudioTrack> audio = tone_track ("Beside", 2);
	boost::shared_ptr<SORREL::Region> audio_region = audio->playlist ()->region_list ().front ();
	boost::shared_ptr<SORREL::MidiTrack> keys = s->routes ().new_midi_track (1, "Keys").front ();
	ASSERT_TRUE (keys);
	boost::shared_ptr<SORREL::MidiSource> shared =
		SORREL::SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), "shared.mid"));
	ASSERT_TRUE (shared);
	{
		Glib::Threads::Mutex::Lock lm (shared->mutex ());
		shared->mark_streaming_write_started (lm, 0);
		uint8_t const on[] = { 0x90, 60, 100 }, off[] = { 0x80, 60, 0 };
		shared->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (), 3, on));
		shared->append_event_beats (lm, SORREL::MidiModel::Event (1, Horolog::Beats (1, 0), 3, off));
		shared->mark_streaming_write_completed (lm);
	}
	boost::shared_ptr<SORREL::Playlist> pl = keys->playlist ();
	std::vector<boost::shared_ptr<SORREL::Region>> copies;
	for (samplepos_t at : { 0, 100000, 200000 }) {
		copies.push_back (
			SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, shared), "phrase", 0, 48000));
		pl->add_region (copies.back (), at);
	}
	run_pending ();

	uint32_t depth = s->undo ().undo_depth ();
	select_regions (*ed, { audio_region });
	run_region_action ("fork-region");
	EXPECT_EQ (depth, s->undo ().undo_depth ()) << "audio regions alone: nothing";
	EXPECT_EQ (audio_region, audio->playlist ()->region_list ().front ());

	select_regions (*ed, { copies[0], audio_region, copies[2] });
	run_region_action ("fork-region");
	EXPECT_EQ (depth + 1, s->undo ().undo_depth ());
	EXPECT_EQ ("Fork Region(s)", s->undo ().next_undo ());
	std::set<boost::shared_ptr<SORREL::MidiSource>> own;
	for (samplepos_t at : { 0, 200000 }) {
		auto r = boost::dynamic_pointer_cast<SORREL::MidiRegion> (pl->top_region_at (at + 10));
		ASSERT_TRUE (r);
		EXPECT_NE (shared, r->midi_source ()) << at;
		EXPECT_EQ (1u, r->midi_source ()->model ().notes ().size ()) << at;
		EXPECT_EQ (at, r->position ());
		own.insert (r->midi_source ());
	}
	EXPECT_EQ (2u, own.size ()) << "a source each";
	EXPECT_EQ (copies[1], pl->top_region_at (100010)) << "not selected: still shared";
	EXPECT_EQ (audio_region, audio->playlist ()->region_list ().front ());

	s->undo ().undo (1);
	run_pending ();
	EXPECT_EQ (copies[0], pl->top_region_at (10));
	EXPECT_EQ (copies[2], pl->top_region_at (200010));
	EXPECT_EQ (3u, pl->region_list ().size ());
}

/* "Bring all media into session folder" copies a file from outside the
 * session into it while its message window is up, and the source then
 * uses the copy. */
TEST_F (EditorFreezeTest, BringingMediaInCopiesOutsideFilesUnderItsWindow)
{
	const std::string outside = home + "/outside.wav";
	write_wav (outside, 4800);
	boost::shared_ptr<SORREL::AudioFileSource> a (new SORREL::AudioFileSource (*s, outside));
	s->media ().add_source (a);
	bool window_seen = false;
	Glib::signal_idle ().connect_once ([&] {
		for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
			window_seen |=
				w->get_visible () && w->get_title () == "Moving embedded files into session folder";
		}
	});
	ActionManager::get_action ("Editor", "bring-into-session")->activate ();
	run_pending ();
	EXPECT_TRUE (window_seen);
	EXPECT_EQ (Glib::build_filename (s->audio_path (), "outside.wav"), a->path ());
	EXPECT_TRUE (Glib::file_test (a->path (), Glib::FILE_TEST_IS_REGULAR));
	for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
		EXPECT_FALSE (w->get_visible () && w->get_title () == "Moving embedded files into session folder");
	}
}

/* Removing the last capture asks first while verification is on ("No"
 * keeps the take) and not at all while it is off. */
TEST_F (EditorFreezeTest, RemovingTheLastCaptureAsksOnlyWhileVerificationIsOn)
{
	boost::shared_ptr<SORREL::AudioTrack> t = record_take (s, "Take", 4800);
	ASSERT_TRUE (t);

	struct Case {
		bool verify;
		int answer;
		size_t regions_after;
	};
	for (Case const& c : { Case { true, Gtk::RESPONSE_CANCEL, 1 }, Case { false, 0, 0 } }) {
		SCOPED_TRACE (c.verify ? "asked, declined" : "not asked");
		SORREL::Config->set_verify_remove_last_capture (c.verify);
		bool asked = false;
		sigc::connection answering = Glib::signal_timeout ().connect (
			[&] () {
				Gtk::MessageDialog* d = message ("Destroy last capture");
				if (!d || !d->get_mapped ()) {
					return true;
				}
				asked = true;
				d->response (c.answer);
				return false;
			},
			20);
		ActionManager::get_action ("Editor", "remove-last-capture")->activate ();
		answering.disconnect ();
		run_pending ();
		EXPECT_EQ (c.verify, asked);
		EXPECT_EQ (c.regions_after, t->playlist ()->n_regions ());
	}
	SORREL::Config->set_verify_remove_last_capture (true);
}

namespace {

/* every channel of a WAV file, channel by channel; empty when it cannot be read */
std::vector<std::vector<float>>
read_channels (std::string const& path)
{
	SF_INFO info = SF_INFO ();
	SNDFILE* sf = sf_open (path.c_str (), SFM_READ, &info);
	if (!sf) {
		return {};
	}
	std::vector<float> v ((size_t) info.frames * info.channels);
	sf_readf_float (sf, v.data (), info.frames);
	sf_close (sf);
	std::vector<std::vector<float>> ch (info.channels, std::vector<float> (info.frames));
	for (sf_count_t f = 0; f < info.frames; ++f) {
		for (int c = 0; c < info.channels; ++c) {
			ch[c][f] = v[(size_t) f * info.channels + c];
		}
	}
	return ch;
}

} // namespace

/* A region is written channel by channel into new files of the sound
 * folder named after it, each with its own counter, in chunks that leave
 * no sample out; a region that is its whole file writes nothing. */
TEST_F (EditorFreezeTest, ARegionIsWrittenIntoAFileOfItsOwnPerChannelUnderAFreeName)
{
	write_wav (home + "/two.wav", 20000, 2,
		   [] (int i, int c) { return c == 0 ? 0.1 + (i % 97) * 0.001 : -0.2 - (i % 89) * 0.001; });
	std::vector<boost::shared_ptr<SORREL::AudioFileSource>> srcs =
		s->media ().import_audio_file (home + "/two.wav");
	ASSERT_EQ (2u, srcs.size ());
	std::string const dir = s->audio_path ();
	/* only the first channel's first name is taken */
	write_wav (dir + "/gtr_0-0.wav", 10);
	write_wav (dir + "/gtr_0.wav", 10);

	/* 10000 samples: three chunks, the last short */
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	boost::shared_ptr<SORREL::AudioRegion> stereo = SORREL::AudioRegion::create (*s, sl, "gtr", 300, 10000);
	ASSERT_TRUE (write_region (*ed, "", stereo));
	std::vector<std::vector<float>> const left = read_channels (dir + "/gtr_1-0.wav");
	std::vector<std::vector<float>> const right = read_channels (dir + "/gtr_0-1.wav");
	ASSERT_EQ (1u, left.size ());
	ASSERT_EQ (1u, right.size ());
	ASSERT_EQ (10000u, left[0].size ());
	ASSERT_EQ (10000u, right[0].size ());
	/* clear of the region's fades */
	for (int i = 200; i < 9800; ++i) {
		int const at = 300 + i;
		ASSERT_NEAR (0.1 + (at % 97) * 0.001, left[0][i], 1e-4) << i;
		ASSERT_NEAR (-0.2 - (at % 89) * 0.001, right[0][i], 1e-4) << i;
	}

	SORREL::Region::SourceList first { srcs[0] };
	ASSERT_TRUE (write_region (*ed, "", SORREL::AudioRegion::create (*s, first, "gtr", 300, 10000)));
	EXPECT_EQ (1u, read_channels (dir + "/gtr_1.wav").size ());

	/* a region that is its whole file */
	ASSERT_TRUE (write_region (*ed, "", SORREL::AudioRegion::create (*s, first, "whole", 0, 20000)));
	EXPECT_FALSE (Glib::file_test (dir + "/whole_0.wav", Glib::FILE_TEST_EXISTS));

	/* names made safe for any platform */
	ASSERT_TRUE (write_region (*ed, "", SORREL::AudioRegion::create (*s, first, "a:b?", 300, 100)));
	EXPECT_EQ (1u, read_channels (dir + "/a_b__0.wav").size ());
}

/* The selected tracks are written over the time ranges one after the
 * other with the silence between them; the time selection goes before
 * selected regions. */
TEST_F (EditorFreezeTest, TheTimeSelectionIsWrittenWithTheGapsBetweenItsRangesAndBeforeTheRegions)
{
	boost::shared_ptr<SORREL::AudioTrack> t = tone_track ("Writes", 1);
	std::string const dir = s->audio_path ();
	std::string const name = t->playlist ()->name ();

	std::list<SORREL::AudioRange> ranges { SORREL::AudioRange (1000, 1099, 1), SORREL::AudioRange (1200, 1299, 2) };
	ASSERT_TRUE (write_audio_range (*ed, *t->playlist (), SORREL::ChanCount (SORREL::DataType::AUDIO, 1), ranges));
	std::vector<std::vector<float>> const got = read_channels (dir + "/" + name + "_0.wav");
	ASSERT_EQ (1u, got.size ());
	ASSERT_EQ (301u, got[0].size ());
	for (size_t i = 0; i < got[0].size (); ++i) {
		float const want = (i < 100 || i >= 201) ? 0.25f : 0.f;
		ASSERT_FLOAT_EQ (want, got[0][i]) << i;
	}

	/* a region (one that would be written) is selected too: the ranges win */
	boost::shared_ptr<SORREL::Region> r;
	{
		SORREL::Region::SourceList srcs { t->playlist ()->region_list ().front ()->source (0) };
		r = SORREL::AudioRegion::create (*s, srcs, "Other", 100, 1000);
		t->playlist ()->add_region (r, 60000);
	}
	RegionSelection rs;
	ASSERT_TRUE (run_until ([&] {
		rs.clear ();
		ed->get_regionviews_by_id (r->id (), rs);
		return !rs.empty ();
	}));
	ed->get_selection ().set (lane (t));
	ed->get_selection ().add (1000, 1999);
	/* the selection's own calls keep the two apart; its lists need not */
	ed->get_selection ().regions.add (rs.front ());
	ASSERT_FALSE (ed->get_selection ().time.empty ());
	ASSERT_FALSE (ed->get_selection ().tracks.empty ());
	write_selection (*ed);
	std::vector<std::vector<float>> const again = read_channels (dir + "/" + name + "_1.wav");
	ASSERT_EQ (1u, again.size ());
	EXPECT_EQ (1000u, again[0].size ());
	EXPECT_FALSE (Glib::file_test (dir + "/Other_0.wav", Glib::FILE_TEST_EXISTS));
	/* and alone, it is written */
	ed->get_selection ().clear ();
	ed->get_selection ().add (rs.front ());
	write_selection (*ed);
	EXPECT_EQ (1000u, read_channels (dir + "/Other_0.wav").at (0).size ());

	/* ranges out of order or overlapping have no gap between them: each
	 * is written whole, one after the other */
	std::list<SORREL::AudioRange> back { SORREL::AudioRange (1200, 1299, 3), SORREL::AudioRange (1000, 1099, 4),
					     SORREL::AudioRange (1050, 1149, 5) };
	ASSERT_TRUE (write_audio_range (*ed, *t->playlist (), SORREL::ChanCount (SORREL::DataType::AUDIO, 1), back));
	std::vector<std::vector<float>> const unordered = read_channels (dir + "/" + name + "_2.wav");
	ASSERT_EQ (1u, unordered.size ());
	EXPECT_EQ (300u, unordered[0].size ());
}
