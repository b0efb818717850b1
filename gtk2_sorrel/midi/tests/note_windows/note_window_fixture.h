/* A running program with a session and a MIDI track whose region holds
 * the notes a test gives: what the note dialog and note list tests share. */
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <tuple>
#include <vector>

#include <glibmm/miscutils.h>

#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/source_factory.h"

#include "editor/editor.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"
#include "midi/note_base.h"
#include "tests/app_fixture.h"
#include "tests/pointer.h"

/* the program's home, kept for all suites and removed after the last */
struct NoteWindowApp : public AppFixture {
	static void clean () { remove_home (); }
};
// Declared outside the anonymous namespace, so every source file including this header shares one
// flag. NoteWindowTest lies inside it, so each such file has its own copy of that class and its
// own suite setup.
struct NoteWindowHome : public ::testing::Environment {
	static inline bool started = false;
	void TearDown () override { NoteWindowApp::clean (); }
};
// An inline variable has one definition per program, so the environment is registered once.
// GoogleTest owns the object and deletes it.
inline ::testing::Environment* const note_window_home = ::testing::AddGlobalTestEnvironment (new NoteWindowHome);

namespace {

// Ticks in a beat: a note at 2 * B starts at tick 3840.
const int64_t B = 1920;
/* start and length in ticks, note number, channel, velocity */
typedef std::tuple<int64_t, int64_t, int, int, int> N;
typedef std::vector<N> Ns;

// Copies the notes under the model's read lock, then sorts by start, length, pitch, channel and
// velocity, so comparisons don't depend on the model's order.
Ns
notes_of (SORREL::MidiModel const& m)
{
	Ns got;
	SORREL::MidiModel::ReadLock lm (m.read_lock ());
	for (auto const& n : m.notes ()) {
		// Channels count from 0 here, so channel 1 reads as 0.
		got.emplace_back (n->time ().to_ticks (), n->length ().to_ticks (), n->note (), n->channel (),
				  n->velocity ());
	}
	std::sort (got.begin (), got.end ());
	return got;
}

class NoteWindowTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;
	boost::shared_ptr<SORREL::MidiTrack> track;
	boost::shared_ptr<SORREL::MidiRegion> region;
	boost::shared_ptr<SORREL::MidiSource> src;
	// Null until make_region finds the region's view.
	MidiRegionView* v = nullptr;

	/* one program for all suites of this binary: it starts only once */
	static void SetUpTestSuite ()
	{
		if (!NoteWindowHome::started) {
			// Set before the start, so a later suite doesn't repeat a start that failed.
			NoteWindowHome::started = true;
			start_on_new_session ("/tmp/mz-note-windows-XXXXXX");
		}
	}

	void SetUp () override
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
		only_the_main_window ();
		run_pending ();
	}
	void TearDown () override
	{
		// GoogleTest runs TearDown even after a fatal failure in SetUp, so these pointers may be
		// null.
		if (ed) {
			ed->get_selection ().clear ();
		}
		if (s && track) {
			s->routes ().remove_route (track);
			track.reset ();
			run_pending ();
		}
	}

	/* a track whose region, 20 beats long, holds these notes (start and
	 * length in ticks, note), channel 1, velocity 100 */
	void make_region (std::string const& name, std::vector<std::tuple<int64_t, int64_t, int>> const& notes)
	{
		// A failed ASSERT only returns from this method; callers need ASSERT_NO_FATAL_FAILURE to
		// stop as well.
		std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (1, name);
		ASSERT_EQ (1u, tl.size ());
		track = tl.front ();
		src = SORREL::SourceFactory::createWritable (*s, Glib::build_filename (s->midi_path (), name + ".mid"));
		ASSERT_TRUE (src);
		{
			Glib::Threads::Mutex::Lock lm (src->mutex ());
			src->mark_streaming_write_started (lm, 0);
			std::vector<std::tuple<int64_t, bool, int>> evs;
			for (auto const& n : notes) {
				// A note { 3840, 1920, 60 } becomes an on at 3840 and an off at 5760.
				evs.emplace_back (std::get<0> (n), true, std::get<2> (n));
				evs.emplace_back (std::get<0> (n) + std::get<1> (n), false, std::get<2> (n));
			}
			// At equal times false sorts first, so an off precedes an on and can't end a repeated
			// note of the same pitch just begun.
			std::sort (evs.begin (), evs.end (), [] (auto const& a, auto const& b) {
				return std::get<0> (a) != std::get<0> (b) ? std::get<0> (a) < std::get<0> (b)
									  : std::get<1> (a) < std::get<1> (b);
			});
			for (auto const& e : evs) {
				uint8_t ev[] = { (uint8_t) (std::get<1> (e) ? 0x90 : 0x80), (uint8_t) std::get<2> (e),
						 (uint8_t) (std::get<1> (e) ? 100 : 0) };
				src->append_event_beats (
					lm,
					SORREL::MidiModel::Event (1, Horolog::Beats::ticks (std::get<0> (e)), 3, ev));
			}
			src->mark_streaming_write_completed (lm);
		}
		// At 120 beats per minute and 24000 samples a beat, 480000 samples make 20 beats.
		region = SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), name, 0, 480000);
		track->playlist ()->add_region (region, 0);
		MidiTimeAxisView* lane = nullptr;
		ASSERT_TRUE (run_until (
			[&] { return (lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track))); }));
		// Waits for the note items too, since tests look notes up in the view's events.
		ASSERT_TRUE (run_until ([&] {
			return (v = dynamic_cast<MidiRegionView*> (lane->view ()->find_view (region))) &&
			       v->events ().size () == notes.size ();
		}));
	}
};

} // namespace
