/* The flags of patch changes and system messages in a MIDI region of a
 * running program: where they show and what they say, and the edits of a
 * patch change through its flag (keys, wheel, drag, menu, dialog, the
 * real pointer), each one undo step of the model, read back from the
 * saved file and undone in turn. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <tuple>
#include <vector>

#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtkmm/menuitem.h>

#include "guikit/keyboard.h"
#include "notewire/midnam.h"
#include "sorrel/instrument_info.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"
#include "sorrel/session_undo.h"
#include "sorrel/source_factory.h"
#include "tableau/canvas.h"
#include "tableau/flag.h"
#include "tessera/smf.h"

#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/visual_change_queue.h"
#include "lanes/selection.h"
#include "lanes/verbose_cursor.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"
#include "midi/patch_change.h"
#include "midi/patch_change_dialog.h"
#include "midi/patch_change_drag.h"
#include "tests/app_fixture.h"
#include "tests/pointer.h"

using Horolog::Beats;
using SorrelCanvas::Duple;

namespace {

// Model events as the helpers build them and the MIDI source takes them in.
typedef SORREL::MidiModel::Event Event;
/* time in ticks, channel, program, bank */
typedef std::tuple<int64_t, int, int, int> P;

// Reads the patch changes under the model's read lock and sorts them by tuple order, time first
// and then channel, so a test can compare against a literal list whatever order the model keeps
// them in.
std::vector<P>
patches_of (SORREL::MidiModel const& m)
{
	std::vector<P> got;
	SORREL::MidiModel::ReadLock lm (m.read_lock ());
	for (auto const& p : m.patch_changes ()) {
		got.emplace_back (p->time ().to_ticks (), p->channel (), p->program (), p->bank ());
	}
	std::sort (got.begin (), got.end ());
	return got;
}

// Builds an event from raw MIDI bytes at a time given in beats; the size comes from the vector, so
// short messages and system exclusive ones go the same way.
Event
ev (double beats, std::vector<uint8_t> const& b)
{
	return Event (1, Beats::from_double (beats), (uint32_t) b.size (), b.data ());
}

/* a bank select and a program change */
std::vector<Event>
patch (double beats, uint8_t channel, uint8_t program, int bank)
{
	// The bank's 14 bits are split over controllers 0 (high seven) and 32 (low seven): 16383 gives
	// 127 and 127. Both precede the program change, since in MIDI a bank select takes effect with
	// the program change that follows it.
	return { ev (beats, { (uint8_t) (0xb0 | channel), 0, (uint8_t) (bank >> 7) }),
		 ev (beats, { (uint8_t) (0xb0 | channel), 32, (uint8_t) (bank & 0x7f) }),
		 ev (beats, { (uint8_t) (0xc0 | channel), program }) };
}

/* one bank, or two: the menu lists patches directly or under their banks */
std::string
midnam (bool two_banks)
{
	// Patch numbers count from 1 here, so "Organ" with Number 2 is program 1 in the model. The
	// underscores matter to the menu test: one bank's patches are expected with them, while two
	// banks and their patches are expected with spaces instead.
	std::string banks = "<PatchBank Name=\"My_Bank\"><PatchNameList><Patch Number=\"1\" Name=\"Grand_Piano\"/>"
			    "<Patch Number=\"2\" Name=\"Organ\"/></PatchNameList></PatchBank>";
	if (two_banks) {
		banks += "<PatchBank Name=\"Other\"><PatchNameList><Patch Number=\"1\" Name=\"Flute\"/>"
			 "</PatchNameList></PatchBank>";
	}
	// The names are tied to channel 1 alone, which is channel 0 in the events.
	return "<MIDINameDocument><MasterDeviceNames><Manufacturer>Acme</Manufacturer><Model>Box</Model>"
	       "<CustomDeviceMode Name=\"One\"><ChannelNameSetAssignments>"
	       "<ChannelNameSetAssign Channel=\"1\" NameSet=\"Set\"/></ChannelNameSetAssignments>"
	       "</CustomDeviceMode><ChannelNameSet Name=\"Set\">" +
	       banks + "</ChannelNameSet></MasterDeviceNames></MIDINameDocument>";
}

// Lists the menu's entries in order. An item without a text label, such as a separator, yields
// "-", so it keeps its place and an unexpected one makes the comparison fail.
std::vector<std::string>
labels (Gtk::Menu& m)
{
	std::vector<std::string> v;
	for (Gtk::Widget* w : m.get_children ()) {
		Gtk::MenuItem* i = dynamic_cast<Gtk::MenuItem*> (w);
		Gtk::Label* l = i ? dynamic_cast<Gtk::Label*> (i->get_child ()) : 0;
		v.push_back (l ? std::string (l->get_text ()) : "-");
	}
	return v;
}

// One program and one session serve the whole suite, so a test must leave no track or setting
// behind. Each test makes its own track and source through region_of, and TearDown removes the
// track.
class PatchFlagTest : public AppFixture
{
protected:
	// Static, so that lambdas without a capture can use it, as the waits for the visual change
	// queue do.
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;
	boost::shared_ptr<SORREL::MidiTrack> track;
	boost::shared_ptr<SORREL::MidiSource> src;
	std::string path;

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-patch-flags-XXXXXX"); }
	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		// Fetched anew for each test, as a test may have reloaded the session. A failed assertion
		// here skips the test's body but not TearDown, which is why that checks both pointers.
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
		only_the_main_window ();
		/* 480 samples a pixel: 50 pixels a beat at 120 per minute */
		ed->reposition_and_zoom (0, 480);
		// The zoom is queued rather than applied at once; pixel positions read before the queue is
		// empty could still be on the old scale.
		ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
		// The beat grid makes drags land on whole beats, which the expected tick values count on.
		ed->set_grid_to (Editing::GridTypeBeat);
		ed->set_mouse_mode (Editing::MouseContent, true);
		run_pending ();
	}
	void TearDown () override
	{
		// The flag test turns this off for a while; setting it here too restores it when an
		// assertion ends that test early.
		UIConfiguration::instance ().set_never_display_periodic_midi (true);
		if (ed) {
			ed->set_mouse_mode (Editing::MouseObject, true);
			ed->get_selection ().clear ();
		}
		// The track is null if region_of did not get that far, or if the test removed it itself,
		// as the menu test does.
		if (s && track) {
			s->routes ().remove_route (track);
			track.reset ();
			run_pending ();
		}
	}

	/* a track with a region of 20 beats from the start over these
	 * events; the view of it, or of another region of the same source */
	MidiRegionView* region_of (std::vector<Event> const& events, std::string const& name)
	{
		// The name serves both the track and its file, and the tests share a session, so each call
		// needs a name of its own.
		track = s->routes ().new_midi_track (1, name).front ();
		path = Glib::build_filename (s->midi_path (), name + ".mid");
		src = SORREL::SourceFactory::createWritable (*s, path);
		EXPECT_TRUE (src);
		if (!src) {
			return nullptr;
		}
		{
			// The appending calls take the lock as an argument, so it is held from the start of
			// the write to its completion. The inner scope releases it before the region and its
			// view are made.
			Glib::Threads::Mutex::Lock lm (src->mutex ());
			src->mark_streaming_write_started (lm, 0);
			// The events go in as given, without sorting: the flag test passes those at beat 20
			// ahead of those at beats 2 and 3.
			for (Event const& e : events) {
				src->append_event_beats (lm, e);
			}
			/* the file's length */
			src->append_event_beats (lm, ev (19, { 0xb0, 7, 100 }));
			src->mark_streaming_write_completed (lm);
		}
		// 480000 samples at 24000 a beat are 20 beats, or 1000 pixels at the fixture's zoom.
		return view_of (0, 480000);
	}
	MidiRegionView* view_of (SORREL::samplepos_t at, SORREL::samplecnt_t length)
	{
		// The region starts at sample 0 of the source, so the times in the model are also offsets
		// into the region, wherever on the timeline it is placed.
		boost::shared_ptr<SORREL::MidiRegion> r =
			SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "phrase", 0, length);
		track->playlist ()->add_region (r, at);
		MidiTimeAxisView* lane = nullptr;
		// The lane, and below it the region's view, are waited for with the main loop running. The
		// assignment inside the condition ends the wait with the pointer set; a timeout is
		// reported and gives the caller null to assert on.
		EXPECT_TRUE (run_until (
			[&] { return (lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track))); }));
		if (!lane) {
			return nullptr;
		}
		lane->set_height (200);
		MidiRegionView* v = nullptr;
		EXPECT_TRUE (
			run_until ([&] { return (v = dynamic_cast<MidiRegionView*> (lane->view ()->find_view (r))); }));
		run_pending ();
		return v;
	}

	// Matches the exact tick and ignores the channel; null if nothing is there. The pointer
	// belongs to the view, and an edit may replace the flag, so the tests look it up again after a
	// change instead of keeping it.
	static PatchChange* flag_at (MidiRegionView* v, int64_t ticks)
	{
		for (auto const& p : v->patch_change_items ()) {
			if (p.first->time ().to_ticks () == ticks) {
				return p.second.get ();
			}
		}
		return nullptr;
	}
	/* a key or a wheel step at the flag, as the canvas hands it on */
	static bool send (PatchChange* f, GdkEventType type, unsigned value, unsigned state)
	{
		GdkEvent e;
		// GdkEvent is a union, so clearing the whole of it leaves the fields that are not set
		// below at zero.
		std::memset (&e, 0, sizeof (e));
		e.type = type;
		if (type == GDK_SCROLL) {
			e.scroll.direction = (GdkScrollDirection) value;
			e.scroll.state = state;
		} else if (type == GDK_BUTTON_PRESS) {
			e.button.button = value;
			e.button.state = state;
			e.button.time = GDK_CURRENT_TIME;
		} else {
			// Enter and leave events come through here too; their callers pass zeros, so nothing
			// is written over the cleared event.
			e.key.keyval = value;
			e.key.state = state;
		}
		return f->flag ()->Event (&e);
	}
};

} // namespace

TEST_F (PatchFlagTest, FlagsShowPatchChangesAndSystemMessagesInTheRegion)
{
	std::vector<Event> events = patch (0, 0, 4, 0);
	// Beat 20 is where the region ends, one sample past its last, so this patch change is in the
	// model but outside what the region shows.
	for (Event const& e : patch (20, 1, 9, 16383)) {
		events.push_back (e);
	}
	events.push_back (ev (2, { 0xf0, 0x7e, 0x7f, 0x06, 0x01, 0xf7 }));
	/* an MTC full frame */
	events.push_back (ev (3, { 0xf0, 0x7f, 0x7f, 0x01, 0x01, 0x20, 0x00, 0x00, 0x00, 0xf7 }));
	MidiRegionView* v = region_of (events, "flags");
	ASSERT_TRUE (v);

	// Two flags from six channel messages and the closing controller: the bank selects are part of
	// their patch change and get no flag of their own.
	ASSERT_EQ (v->patch_change_items ().size (), 2u);
	PatchChange* first = flag_at (v, 0);
	PatchChange* at_end = flag_at (v, 20 * 1920);
	ASSERT_TRUE (first && at_end);
	EXPECT_TRUE (first->flag ()->visible ()) << "at the region's start";
	EXPECT_EQ (first->flag ()->position ().x, 0.0);
	// Bank 0 and program 4, each shown plus one.
	EXPECT_EQ (first->flag ()->text (), "1:5") << "no names: bank and program from 1";
	EXPECT_FALSE (at_end->flag ()->visible ()) << "at the region's end";
	EXPECT_EQ (at_end->flag ()->text (), "16384:10") << "the highest bank";
	ASSERT_TRUE (SORREL::Config);
	// The setting moves the bank alone; the program is still counted from 1, hence "0:5".
	SORREL::Config->set_first_midi_bank_is_zero (true);
	EXPECT_TRUE (run_until ([&] { return first->flag ()->text () == "0:5"; })) << "banks counted from 0";
	SORREL::Config->set_first_midi_bank_is_zero (false);
	EXPECT_TRUE (run_until ([&] { return first->flag ()->text () == "1:5"; }));
	/* a view whose display is off is left as it is */
	v->enable_display (false);
	// Switched there and back while the display is off, so the text is right again for the setting
	// when the display returns.
	SORREL::Config->set_first_midi_bank_is_zero (true);
	run_pending ();
	EXPECT_EQ (first->flag ()->text (), "1:5") << "display off";
	SORREL::Config->set_first_midi_bank_is_zero (false);
	run_pending ();
	v->enable_display (true);
	EXPECT_EQ (first->flag ()->height (),
		   v->midi_stream_view ()->child_height () - TimeAxisViewItem::NAME_HIGHLIGHT_SIZE - 2)
		<< "as tall as the lane's regions, less the name";

	/* the pointer over the flag shows its patch in the read-out */
	send (first, GDK_ENTER_NOTIFY, 0, 0);
	// The handlers are reached without moving the real pointer, so the read-out depends on these
	// two events.
	EXPECT_TRUE (ed->verbose_cursor ()->visible ());
	send (first, GDK_LEAVE_NOTIFY, 0, 0);
	EXPECT_FALSE (ed->verbose_cursor ()->visible ());

	// Starts from a key that no patch change here has, so a lookup that left it untouched would
	// show.
	MIDI::Name::PatchPrimaryKey key (5, 5);
	v->get_patch_key_at (Beats (5, 0), 0, key);
	EXPECT_EQ (key, MIDI::Name::PatchPrimaryKey (0, 4)) << "in force since the start";
	v->get_patch_key_at (Beats (5, 0), 1, key);
	EXPECT_EQ (key, MIDI::Name::PatchPrimaryKey (0, 0)) << "before the channel's first";
	// A patch change exactly at the time asked for counts as in force, even though its flag is
	// hidden at the region's end.
	v->get_patch_key_at (Beats (20, 0), 1, key);
	EXPECT_EQ (key, MIDI::Name::PatchPrimaryKey (16383, 9));

	/* the system message in hexadecimal; the clock's message never by default */
	ASSERT_EQ (v->sysex_items ().size (), 1u);
	// Kept to tell the two system messages apart further on, and to check that this flag is still
	// the same object once the other has gone.
	SorrelCanvas::Flag* sx = v->sysex_items ().begin ()->second->flag ();
	// The bytes are not padded: 0x06 reads "6".
	EXPECT_EQ (sx->text (), "f0 7e 7f 6 1 f7");
	EXPECT_TRUE (sx->visible ());
	// Beat 2 at 50 pixels a beat.
	EXPECT_EQ (sx->position ().x, 100.0);

	/* shown as soon as allowed and zoomed in far enough, kept as it was when zoomed out */
	UIConfiguration::instance ().set_never_display_periodic_midi (false);
	ASSERT_TRUE (run_until ([&] { return v->sysex_items ().size () == 2u; })) << "the clock's message shows";
	// A hundred times further out: the region's 480000 samples shrink to 10 pixels.
	ed->reposition_and_zoom (0, 48000);
	ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
	/* zoomed out until the region is narrower than its first flag: no flag shows */
	EXPECT_TRUE (run_until ([&] { return !first->flag ()->visible (); })) << "narrower than its flag";
	v->redisplay_model ();
	EXPECT_EQ (v->sysex_items ().size (), 2u);
	for (auto const& i : v->sysex_items ()) {
		if (i.second->flag () != sx) {
			// Beat 3 on the earlier scale; on the present one it would be 1.5 pixels.
			EXPECT_EQ (i.second->flag ()->position ().x, 150.0) << "not moved while zoomed out";
		}
	}
	ed->reposition_and_zoom (0, 480);
	ASSERT_TRUE (run_until ([] { return ed->visual_changes ().pending ().pending == 0; }));
	EXPECT_TRUE (run_until ([&] { return first->flag ()->visible (); })) << "wide enough again";
	UIConfiguration::instance ().set_never_display_periodic_midi (true);
	EXPECT_TRUE (run_until ([&] { return v->sysex_items ().size () == 1u; })) << "the clock's message goes";
	EXPECT_EQ (v->sysex_items ().begin ()->second->flag (), sx) << "the other stays";

	/* a region narrower than its flag hides it */
	MidiRegionView* narrow = view_of (600000, 960);
	ASSERT_TRUE (narrow);
	PatchChange* squeezed = flag_at (narrow, 0);
	ASSERT_TRUE (squeezed);
	EXPECT_FALSE (squeezed->flag ()->visible ());
}

TEST_F (PatchFlagTest, EditsThroughTheFlagAreUndoStepsAndAreSaved)
{
	MidiRegionView* v = region_of (patch (4, 0, 4, 0), "edits");
	ASSERT_TRUE (v);
	SORREL::MidiModel& m = src->model ();
	const uint32_t tertiary = Guikit::Keyboard::TertiaryModifier;
	const int64_t beat = 1920;
	// The patch change under edit is at beat 4 until the drag step and at beat 6 after it. Null
	// once it is deleted, so the last step names the one at beat 8 instead.
	auto first = [&] { return flag_at (v, 4 * beat) ? flag_at (v, 4 * beat) : flag_at (v, 6 * beat); };
	/* the dialog, once it runs: its program set and answered */
	auto answer = [] (int response, int program) {
		Glib::signal_idle ().connect_once ([response, program] {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (PatchChangeDialog* d = dynamic_cast<PatchChangeDialog*> (w)) {
					if (d->get_visible ()) {
						// The dialog counts programs from 1, so 50 becomes program 49 in the
						// model.
						d->program ().set_value (program);
						d->response (response);
					}
				}
			}
		});
	};

	// A step starts from the model the one before it left, so their order matters and want lists
	// the complete set of patch changes, not just the one touched.
	struct Step {
		char const* what;
		std::function<void ()> edit;
		std::vector<P> want;
		char const* undo_name; // null: no undo step
	};
	std::vector<Step> const steps = {
		{ "added at 8 beats",
		  [&] { v->add_patch_change (8 * 24000, SORREL::MidiModel::PatchChangeType (Beats (), 2, 10, 130)); },
		  { P (4 * beat, 0, 4, 0), P (8 * beat, 2, 10, 130) },
		  "add patch change" },
		{ "Up steps the program",
		  [&] { EXPECT_TRUE (send (first (), GDK_KEY_PRESS, GDK_KEY_Up, 0)); },
		  { P (4 * beat, 0, 5, 0), P (8 * beat, 2, 10, 130) },
		  "alter patch change" },
		{ "the wheel with the tertiary modifier steps the bank",
		  [&] { EXPECT_TRUE (send (first (), GDK_SCROLL, GDK_SCROLL_UP, tertiary)); },
		  { P (4 * beat, 0, 5, 1), P (8 * beat, 2, 10, 130) },
		  "alter patch change" },
		{ "down again, and the bank down to 0",
		  [&] { EXPECT_TRUE (send (first (), GDK_KEY_PRESS, GDK_KEY_KP_Down, tertiary)); },
		  { P (4 * beat, 0, 5, 0), P (8 * beat, 2, 10, 130) },
		  "alter patch change" },
		{ "bank 0 stepped down stays 0, as a step of its own",
		  [&] { EXPECT_TRUE (send (first (), GDK_SCROLL, GDK_SCROLL_DOWN, tertiary)); },
		  { P (4 * beat, 0, 5, 0), P (8 * beat, 2, 10, 130) },
		  "alter patch change" },
		{ "dragged two beats on",
		  [&] {
			  PatchChange* f = first ();
			  // A point just inside the flag, in window coordinates as the drag wants them. 100
			  // pixels further on are two beats.
			  const Duple from = f->flag ()->item_to_window (Duple (1, 5));
			  drag_in_steps (new PatchChangeDrag (ed, f, v), from, from.translate (Duple (100, 0)));
		  },
		  { P (6 * beat, 0, 5, 0), P (8 * beat, 2, 10, 130) },
		  "move patch change" },
		{ "the dialog's cancel changes nothing",
		  [&] {
			  answer (Gtk::RESPONSE_CANCEL, 50);
			  v->edit_patch_change (first ());
		  },
		  { P (6 * beat, 0, 5, 0), P (8 * beat, 2, 10, 130) },
		  nullptr },
		{ "the dialog applies its program (from 1) in place",
		  [&] {
			  answer (Gtk::RESPONSE_ACCEPT, 50);
			  v->edit_patch_change (first ());
		  },
		  { P (6 * beat, 0, 49, 0), P (8 * beat, 2, 10, 130) },
		  "alter patch change" },
		{ "Delete removes it",
		  [&] { EXPECT_FALSE (send (first (), GDK_KEY_RELEASE, GDK_KEY_Delete, 0)); },
		  { P (8 * beat, 2, 10, 130) },
		  "delete patch change" },
		{ "the dialog's delete button removes it",
		  [&] {
			  // The reject response stands for the dialog's delete button; the program set along
			  // with it has no effect on the outcome.
			  answer (Gtk::RESPONSE_REJECT, 1);
			  v->edit_patch_change (flag_at (v, 8 * beat));
		  },
		  {},
		  "delete patch change" },
	};

	// states[i] is the model before step i and states[i + 1] the model after it; depths runs in
	// parallel. The undo loop at the end relies on this offset.
	std::vector<std::vector<P>> states = { patches_of (m) };
	ASSERT_EQ (states.back (), std::vector<P> ({ P (4 * beat, 0, 4, 0) }));
	std::vector<uint32_t> depths = { s->undo ().undo_depth () };
	for (Step const& st : steps) {
		SCOPED_TRACE (st.what);
		ASSERT_TRUE (st.edit);
		st.edit ();
		run_pending ();
		EXPECT_EQ (patches_of (m), st.want);
		// Exactly one deeper for a named step, even where the patches stay equal, as with bank 0
		// stepped down; unchanged for the cancelled dialog.
		EXPECT_EQ (s->undo ().undo_depth (), depths.back () + (st.undo_name ? 1 : 0));
		if (st.undo_name) {
			EXPECT_EQ (s->undo ().next_undo (), st.undo_name);
		}
		EXPECT_EQ (v->patch_change_items ().size (), st.want.size ()) << "a flag for each";
		for (auto const& i : v->patch_change_items ()) {
			// The region starts at pixel 0, so the position is the time in beats times 50: beat 8
			// is at 400.
			EXPECT_NEAR (i.second->flag ()->position ().x, i.first->time ().to_double () * 50, 0.5);
		}
		states.push_back (patches_of (m));
		depths.push_back (s->undo ().undo_depth ());
	}

	/* the file as saved holds none; an earlier state is saved with the patches */
	ASSERT_EQ (s->state ().save_state (""), 0);
	{
		// A separate model filled from the file on disk, so the check does not depend on what the
		// live model holds in memory.
		SORREL::MidiModel back;
		back.events () = Tessera::SMF::read (path);
		back.rebuild_notes ();
		EXPECT_EQ (patches_of (back), std::vector<P> ());
	}
	// Takes back the two deletions. With ten steps there are eleven states, and the third from the
	// end is the one after the dialog set program 49.
	s->undo ().undo (2);
	ASSERT_EQ (patches_of (m), states[states.size () - 3]);
	ASSERT_EQ (s->state ().save_state (""), 0);
	{
		SORREL::MidiModel back;
		back.events () = Tessera::SMF::read (path);
		back.rebuild_notes ();
		EXPECT_EQ (patches_of (back), states[states.size () - 3]) << "read back";
	}
	// Puts the deletions back, so that the loop below starts from the state after the last step.
	s->undo ().redo (2);

	/* undo takes each step back */
	for (size_t i = steps.size (); i-- > 0;) {
		SCOPED_TRACE (steps[i].what);
		// The cancelled dialog added nothing to undo; an undo for it would take back the drag
		// instead and shift the comparisons that follow.
		if (steps[i].undo_name) {
			s->undo ().undo ();
		}
		run_pending ();
		EXPECT_EQ (patches_of (m), states[i]);
		EXPECT_EQ (v->patch_change_items ().size (), states[i].size ());
	}
}

TEST_F (PatchFlagTest, TheFlagsMenuOffersTheInstrumentsPatches)
{
	// The manager is shared by the whole program, so each case removes its document before the
	// next adds another under the same model name.
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	// Top lists the flag's menu itself, first_bank the submenu of its first entry; that is empty
	// where the patches are listed directly.
	struct Case {
		bool two_banks;
		std::vector<std::string> top;
		std::vector<std::string> first_bank;
	} const cases[] = {
		{ false, { "Grand_Piano", "Organ" }, {} },
		{ true, { "My Bank", "Other" }, { "Grand Piano", "Organ" } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.two_banks ? "two banks" : "one bank");
		std::string why;
		ASSERT_TRUE (pm.add_custom_midnam ("Box Plug", midnam (k.two_banks), why)) << why;
		MidiRegionView* v = region_of (patch (0, 0, 4, 0), k.two_banks ? "menu2" : "menu1");
		ASSERT_TRUE (v);
		track->instrument_info ().set_external_instrument ("Box Plug", "One");
		// Draws the flags again once the track has its instrument, before the flag is looked up
		// and its menu opened.
		v->redisplay_model ();
		PatchChange* f = flag_at (v, 0);
		ASSERT_TRUE (f);
		ASSERT_TRUE (send (f, GDK_BUTTON_PRESS, 3, 0)) << "a context click";
		// An open GTK menu grabs the pointer and keys. Closed, it keeps its items, which can still
		// be read and activated.
		f->popup_menu ().popdown ();
		ASSERT_EQ (labels (f->popup_menu ()), k.top);
		// Points at the menu that holds the patches: the top one, or the first bank's submenu.
		// "Organ" is the last entry in either case.
		Gtk::Menu* choices = &f->popup_menu ();
		if (k.two_banks) {
			Gtk::MenuItem* bank = dynamic_cast<Gtk::MenuItem*> (
				std::vector<Gtk::Widget*> (choices->get_children ()).front ());
			ASSERT_TRUE (bank && bank->get_submenu ());
			choices = bank->get_submenu ();
			EXPECT_EQ (labels (*choices), k.first_bank);
		}
		const uint32_t depth = s->undo ().undo_depth ();
		dynamic_cast<Gtk::MenuItem*> (std::vector<Gtk::Widget*> (choices->get_children ()).back ())
			->activate ();
		run_pending ();
		EXPECT_EQ (patches_of (src->model ()), std::vector<P> ({ P (0, 0, 1, 0) })) << "Organ, program 1";
		EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
		// Looked up again, since f may not have outlived the edit.
		ASSERT_TRUE (flag_at (v, 0));
		EXPECT_EQ (flag_at (v, 0)->flag ()->text (), "Organ");
		// Done here rather than left to TearDown, which would find just the last case's track.
		s->routes ().remove_route (track);
		track.reset ();
		run_pending ();
		pm.remove_custom_midnam ("Box Plug");
	}
}

/* The real pointer drags a flag: the press on its box, the release two
 * beats on, the patch change moved there (to the beat) as one step; the
 * real keys and wheel over it step its program. */
TEST_F (PatchFlagTest, ThePointerDragsAFlagAlongItsRegion)
{
	MidiRegionView* v = region_of (patch (4, 0, 4, 0), "pointer");
	ASSERT_TRUE (v);
	PatchChange* f = flag_at (v, 4 * 1920);
	ASSERT_TRUE (f && f->flag ()->visible ());
	Gtk::Widget* canvas = dynamic_cast<Gtk::Widget*> (f->flag ()->canvas ());
	int x, y;
	ASSERT_TRUE (canvas && screen_origin (*canvas, x, y));
	/* on the box, at the foot of the pole */
	const Duple at = f->flag ()->item_to_window (Duple (2, f->flag ()->height () - 3));
	const uint32_t depth = s->undo ().undo_depth ();
	ASSERT_TRUE (drag_between (x + (int) at.x, y + (int) at.y, x + (int) at.x + 100, y + (int) at.y));
	// The X server delivers the events in its own time, so the result is waited for, not read at
	// once.
	EXPECT_TRUE (
		run_until ([&] { return patches_of (src->model ()) == std::vector<P> ({ P (6 * 1920, 0, 4, 0) }); }));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	EXPECT_EQ (s->undo ().next_undo (), "move patch change");
	ASSERT_TRUE (flag_at (v, 6 * 1920));
	EXPECT_NEAR (flag_at (v, 6 * 1920)->flag ()->position ().x, 300, 0.5);

	/* over the flag the arrow keys and the wheel step its program */
	ASSERT_TRUE (move_pointer (x + (int) at.x + 100, y + (int) at.y - 30));
	ASSERT_TRUE (move_pointer (x + (int) at.x + 100, y + (int) at.y));
	ASSERT_TRUE (xdo ({ "key", "Up" }));
	EXPECT_TRUE (
		run_until ([&] { return patches_of (src->model ()) == std::vector<P> ({ P (6 * 1920, 0, 5, 0) }); }));
	// Button 4 is the wheel turned up.
	ASSERT_TRUE (xdo ({ "click", "4" }));
	EXPECT_TRUE (
		run_until ([&] { return patches_of (src->model ()) == std::vector<P> ({ P (6 * 1920, 0, 6, 0) }); }));
	// One step each for the drag, the key and the wheel.
	EXPECT_EQ (s->undo ().undo_depth (), depth + 3);
	EXPECT_EQ (s->undo ().next_undo (), "alter patch change");
}

/* A patch change added in the view is saved with the session and comes
 * back as a flag when the session is opened again. */
TEST_F (PatchFlagTest, AnAddedPatchChangeComesBackWithTheSession)
{
	MidiRegionView* v = region_of (patch (0, 0, 4, 0), "Kept");
	ASSERT_TRUE (v);
	// The id is saved with the session and finds the region again after the reload; the pointers
	// to the region and its view do not carry over.
	const Kiln::ID region = v->region ()->id ();
	// Sample 240000 is beat 10. The empty time in the patch change is not used: the position
	// argument decides where it goes.
	v->add_patch_change (10 * 24000, SORREL::MidiModel::PatchChangeType (Beats (), 3, 20, 300));
	const std::vector<P> want = { P (0, 0, 4, 0), P (10 * 1920, 3, 20, 300) };
	ASSERT_EQ (patches_of (src->model ()), want);
	ASSERT_EQ (0, ui->save_state_canfail ());

	// Lets go of the old session's objects before it is closed; v must not be used from here on
	// either.
	track.reset ();
	src.reset ();
	// A fatal failure inside a called function returns from that function alone; this wrapper ends
	// the test as well.
	ASSERT_NO_FATAL_FAILURE (reload_session ());
	s = ui->session ();
	ASSERT_TRUE (s);
	// Stored in the fixture's member, so that TearDown removes the reopened track.
	track = boost::dynamic_pointer_cast<SORREL::MidiTrack> (s->routes ().route_by_name ("Kept"));
	ASSERT_TRUE (track);
	boost::shared_ptr<SORREL::Region> back = track->playlist ()->region_by_id (region);
	ASSERT_TRUE (back);
	MidiTimeAxisView* lane = nullptr;
	ASSERT_TRUE (
		run_until ([&] { return (lane = dynamic_cast<MidiTimeAxisView*> (ed->rtav_from_route (track))); }));
	MidiRegionView* bv = nullptr;
	ASSERT_TRUE (
		run_until ([&] { return (bv = dynamic_cast<MidiRegionView*> (lane->view ()->find_view (back))); }));
	ASSERT_TRUE (run_until ([&] { return bv->patch_change_items ().size () == 2u; }));
	PatchChange* added = flag_at (bv, 10 * 1920);
	ASSERT_TRUE (added);
	EXPECT_EQ (added->patch ()->channel (), 3);
	EXPECT_EQ (added->patch ()->program (), 20);
	EXPECT_EQ (added->patch ()->bank (), 300);
	// Bank 300 and program 20, each plus one.
	EXPECT_EQ (added->flag ()->text (), "301:21");
	EXPECT_TRUE (added->flag ()->visible ());
}

/* A dragged flag stays inside its region, from its first sample to its
 * last; Escape puts it back with nothing changed; a double click on it
 * without motion opens its dialog, a single click does nothing. */
TEST_F (PatchFlagTest, AFlagDragStaysInItsRegionAndADoubleClickEditsIt)
{
	MidiRegionView* v = region_of (patch (4, 0, 4, 0), "bounds");
	ASSERT_TRUE (v);
	/* 4 beats into the session, so that the pointer can go before it */
	v->region ()->set_position (96000);
	run_pending ();
	SORREL::MidiModel& m = src->model ();
	const std::vector<P> before = { P (4 * 1920, 0, 4, 0) };
	ASSERT_EQ (patches_of (m), before);
	auto flag = [&] { return flag_at (v, 4 * 1920); };
	ASSERT_TRUE (flag ());
	const double home_x = flag ()->flag ()->position ().x;

	struct Case {
		char const* what;
		// In pixels: -400 takes the pointer to the session's start, 200 pixels before the
		// region's, and 2000 takes it far past the region's end.
		double dx;
		int64_t want; // ticks
	} const cases[] = {
		{ "before the region's start: at its start", -400, 0 },
		{ "past its end: at its last sample", 2000, 20 * 1920 },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		const uint32_t depth = s->undo ().undo_depth ();
		const Duple from = flag ()->flag ()->item_to_window (Duple (1, 5));
		drag_in_steps (new PatchChangeDrag (ed, flag (), v), from, from.translate (Duple (c.dx, 0)));
		ASSERT_EQ (s->undo ().undo_depth (), depth + 1);
		std::vector<P> got = patches_of (m);
		ASSERT_EQ (got.size (), 1u);
		// A tick is 12.5 samples, so the last sample, 479999, lies less than a tick before 38400;
		// rounding may give either neighbour.
		EXPECT_NEAR (std::get<0> (got[0]), c.want, 1);
		// Returns the flag to beat 4, where flag() and the next case expect it.
		s->undo ().undo ();
		run_pending ();
		ASSERT_EQ (patches_of (m), before);
		ASSERT_TRUE (flag ());
	}

	/* Escape during the drag */
	const uint32_t depth = s->undo ().undo_depth ();
	const Duple from = flag ()->flag ()->item_to_window (Duple (1, 5));
	// The final false leaves the drag under way, so that the flag can be looked at before the drag
	// is aborted.
	drag_in_steps (new PatchChangeDrag (ed, flag (), v), from, from.translate (Duple (150, 0)), 0, false);
	EXPECT_NEAR (flag ()->flag ()->position ().x, home_x + 150, 1) << "the flag follows";
	// The drag is aborted directly, with no key event sent.
	ed->drags ()->abort ();
	run_pending ();
	EXPECT_NEAR (flag ()->flag ()->position ().x, home_x, 0.5) << "and goes back";
	EXPECT_EQ (patches_of (m), before);
	EXPECT_EQ (s->undo ().undo_depth (), depth);

	/* the dialog sets program 50 if it opens */
	for (bool twice : { false, true }) {
		SCOPED_TRACE (twice ? "a double click" : "a click");
		// Queued for the single click as well: if a dialog opened by mistake it would be accepted,
		// and the changed program would show in the comparison below. With none open the handler
		// finds nothing and is spent.
		Glib::signal_idle ().connect_once ([] {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (PatchChangeDialog* d = dynamic_cast<PatchChangeDialog*> (w)) {
					if (d->get_visible ()) {
						d->program ().set_value (50);
						d->response (Gtk::RESPONSE_ACCEPT);
					}
				}
			}
		});
		const Duple at = flag ()->flag ()->item_to_window (Duple (1, 5));
		GdkEvent press = pointer_event (GDK_BUTTON_PRESS, at, 0);
		ed->drags ()->set (new PatchChangeDrag (ed, flag (), v), &press);
		if (twice) {
			// Marks the drag just set, so it has to come after set and before end_grab.
			ed->drags ()->mark_double_click ();
		}
		// Released at the point of the press, so the drag ends without motion.
		GdkEvent release = pointer_event (GDK_BUTTON_RELEASE, at, GDK_BUTTON1_MASK);
		ed->drags ()->end_grab (&release);
		run_pending ();
		EXPECT_EQ (patches_of (m), twice ? std::vector<P> ({ P (4 * 1920, 0, 49, 0) }) : before);
	}
}
