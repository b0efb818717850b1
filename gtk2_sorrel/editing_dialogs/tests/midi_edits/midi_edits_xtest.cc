/* The quantise and patch change dialogs of a running program with a
 * session: their widgets, what the editor's commands do to the selected
 * MIDI region's notes and patch changes after OK (one undo step, undone
 * exactly), that Cancel changes nothing, and that the quantise dialog
 * keeps its values for the next use; the transpose and transform dialogs
 * worked with the real pointer and keys. */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <tuple>
#include <vector>

#include <glibmm/miscutils.h>
#include <gtk/gtk.h>

#include "guikit/action_manager.h"
#include "notewire/midnam.h"
#include "sorrel/instrument_info.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/source_factory.h"
#include "sorrel/tempo.h"
#include "sorrel/track.h"
#include "tableau/canvas.h"

#include "editing_dialogs/quantize_dialog.h"
#include "editor/editor.h"
#include "editor/ops/timefx.h"
#include "lanes/selection.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/midi_time_axis.h"
#include "midi/patch_change.h"
#include "midi/patch_change_dialog.h"
#include "midi/transform_dialog.h"
#include "midi/transpose_dialog.h"
#include "tests/app_fixture.h"
#include "tests/pointer.h"
#include "transport/audio_clock.h"

namespace {

// Finds an open dialog of class D among the toplevel windows, or gives null when none is up.
// Unmapped dialogs are passed over, because a dialog that was hidden after use can still be in the
// list. With several matches the last one listed wins. The pointer is borrowed from the running
// program.
template <class D>
D*
shown_dialog ()
{
	D* r = nullptr;
	GList* tops = gtk_window_list_toplevels ();
	for (GList* l = tops; l; l = l->next) {
		GtkWidget* w = GTK_WIDGET (l->data);
		if (GTK_IS_DIALOG (w) && gtk_widget_get_mapped (w)) {
			if (D* d = dynamic_cast<D*> (Glib::wrap (GTK_WINDOW (w)))) {
				r = d;
			}
		}
	}
	// Frees the list cells alone; the windows in the list belong to GTK.
	g_list_free (tops);
	return r;
}

/* Answers the next dialog of that class: set () works its widgets, then
 * the button of the response is clicked. */
template <class D>
struct Answer {
	Answer (std::function<void (D&)> s, int r)
		: set (s)
		, response (r)
	{
	}
	// Called without a test for emptiness, so a caller with nothing to do must still pass an empty
	// lambda.
	std::function<void (D&)> set;
	int response;
	bool answered = false;
	// Kept so that the caller can stop the polling when no dialog ever came up.
	sigc::connection timer;

	// Polls every 5 ms from the main loop, which is what lets it work a dialog while the command
	// that opened it has not yet returned. The lambda holds this object's address, so the Answer
	// must outlive the timer or have it disconnected first.
	void start ()
	{
		timer = Glib::signal_timeout ().connect (
			[this] {
				D* d = shown_dialog<D> ();
				if (!d) {
					// Not shown yet: true keeps the timer going.
					return true;
				}
				set (*d);
				GtkWidget* b = gtk_dialog_get_widget_for_response (GTK_DIALOG (d->gobj ()), response);
				EXPECT_TRUE (b);
				if (b) {
					gtk_button_clicked (GTK_BUTTON (b));
				}
				// Set after set () and the click, so a true value tells the test that the checks
				// inside set () really ran. Returning false then ends the timer, and a later
				// dialog is left alone.
				answered = true;
				return false;
			},
			5);
	}
};

/* start and length in ticks, note */
typedef std::tuple<int64_t, int64_t, int> N;

// One program and one session serve the whole suite, so tracks, undo history and the edit point
// carry over from test to test. For that reason the tests make tracks under names of their own and
// compare the undo depth with one they read themselves, never with zero.
class MidiEditsTest : public AppFixture
{
protected:
	static inline Editor* ed = nullptr;
	SORREL::Session* s = nullptr;

	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-midi-edits-XXXXXX"); }
	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		s = ui->session ();
		ASSERT_TRUE (ed && s);
		ASSERT_TRUE (show_editor ());
	}
	// A selection left behind would make the next test's region command act on this test's region
	// too. The editor pointer is tested because this also runs after a SetUp that failed.
	void TearDown () override
	{
		if (ed) {
			ed->get_selection ().clear ();
		}
	}

	/* a track with one selected region over a file of these notes */
	boost::shared_ptr<SORREL::MidiSource> selected_region (std::string const& name, std::vector<N> const& notes)
	{
		// Works in three stages: a new track, a MIDI source filled event by event, and a region
		// over that source whose view is then selected. The view has to be selected, not just the
		// region added, because the editor's commands work on the selection.
		std::list<boost::shared_ptr<SORREL::MidiTrack>> tl = s->routes ().new_midi_track (1, name);
		EXPECT_EQ (1u, tl.size ());
		boost::shared_ptr<SORREL::MidiSource> src = SORREL::SourceFactory::createWritable (
			*s, Glib::build_filename (s->midi_path (), name + ".mid"));
		EXPECT_TRUE (src);
		{
			// One lock spans the whole write, from the start mark to the completion mark, and is
			// handed to the calls in between that ask for it.
			Glib::Threads::Mutex::Lock lm (src->mutex ());
			src->mark_streaming_write_started (lm, 0);
			for (N const& n : notes) {
				// A note-on for the first MIDI channel with velocity 100; the tuple gives the
				// start in ticks and the note number.
				uint8_t on[] = { 0x90, (uint8_t) std::get<2> (n), 100 };
				src->append_event_beats (
					lm,
					SORREL::MidiModel::Event (1, Horolog::Beats::ticks (std::get<0> (n)), 3, on));
			}
			/* the offs after all ons: the notes do not overlap their own number */
			for (N const& n : notes) {
				// The matching note-off, placed at start plus length: N (200, 1000, 60) ends at
				// tick 1200.
				uint8_t off[] = { 0x80, (uint8_t) std::get<2> (n), 0 };
				src->append_event_beats (
					lm,
					SORREL::MidiModel::Event (
						1, Horolog::Beats::ticks (std::get<0> (n) + std::get<1> (n)), 3, off));
			}
			// The ons were appended first and the offs after them, so the list is out of time
			// order until this sort. It is stable: where one note ends at the tick at which
			// another starts, as with N (0, 960, 60) and N (960, 960, 62), the on of 62 stays
			// ahead of the off of 60.
			std::stable_sort (src->model ().events ().begin (), src->model ().events ().end (),
					  [] (auto const& a, auto const& b) { return a.time () < b.time (); });
			src->mark_streaming_write_completed (lm);
		}
		/* ten seconds at 120 per minute: twenty beats from the session's start */
		boost::shared_ptr<SORREL::MidiRegion> r =
			SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "phrase", 0, 480000);
		tl.front ()->playlist ()->add_region (r, 0);
		RegionSelection rs;
		// The view may not exist yet when the region has just been added, so it is looked up by
		// the region's id until it turns up. A fresh selection is used for each try, and rs gets
		// exactly one view.
		EXPECT_TRUE (run_until ([&] {
			RegionSelection one;
			ed->get_regionviews_by_id (r->id (), one);
			if (one.empty ()) {
				return false;
			}
			rs.push_back (one.front ());
			return true;
		}));
		ed->get_selection ().set (rs);
		run_pending ();
		return src;
	}

	// Copies the notes into plain tuples under the model's read lock, so that whole phrases can be
	// compared with == and a failure prints the values. The order is the one in which the model
	// goes through its notes, so expected lists must be written in that order.
	static std::vector<N> notes_of (SORREL::MidiModel const& m)
	{
		std::vector<N> got;
		SORREL::MidiModel::ReadLock lm (m.read_lock ());
		for (auto const& n : m.notes ()) {
			got.emplace_back (n->time ().to_ticks (), n->length ().to_ticks (), n->note ());
		}
		return got;
	}

	template <class D>
	void answer (char const* action, Answer<D>& a)
	{
		// The timer has to run before the action is activated, because activating it returns only
		// after the dialog has been closed. Disconnecting afterwards matters when no dialog came:
		// the timer would otherwise go on with a pointer to an Answer that is gone.
		a.start ();
		ActionManager::get_action ("Region", action)->activate ();
		a.timer.disconnect ();
		run_pending ();
		EXPECT_TRUE (a.answered) << action << " showed its dialog";
	}
};

} // namespace

// Opens the dialog twice on the same region. The first opening checks the starting values, changes
// some and cancels; the second finds those changes still there and uses them. The two parts
// therefore depend on their order.
TEST_F (MidiEditsTest, QuantizeDialogMovesTheNotesAsOneStepAndKeepsItsValues)
{
	// Ticks at 1920 to the beat. The starts lie 200, 120 and 160 ticks from the nearest quarter,
	// and the ends 240, 380 and 200 from the nearest eighth, so no edge is on the grid to begin
	// with.
	const std::vector<N> was = { N (200, 1000, 60), N (1800, 500, 62), N (4000, 1000, 64) };
	boost::shared_ptr<SORREL::MidiSource> src = selected_region ("Quantize", was);
	ASSERT_EQ (notes_of (src->model ()), was);
	const uint32_t depth = s->undo ().undo_depth ();

	Answer<QuantizeDialog> cancel (
		[] (QuantizeDialog& d) {
			EXPECT_EQ (d.get_title (), "Quantize");
			EXPECT_TRUE (d.snap_note_start_button.get_active ());
			EXPECT_FALSE (d.snap_note_end_button.get_active ());
			EXPECT_EQ (d.start_grid_combo ().get_active_text (), "Main Grid");
			EXPECT_EQ (d.end_grid_combo ().get_active_text (), "Main Grid");
			EXPECT_DOUBLE_EQ (d.strength_spinner ().get_value (), 100);
			EXPECT_DOUBLE_EQ (d.threshold_spinner ().get_value (), 0);
			EXPECT_FALSE (d.swing_button ().get_active ());
			EXPECT_EQ (d.swing (), 0.f) << "off, whatever the spin shows";
			EXPECT_DOUBLE_EQ (d.swing_spinner ().get_value (), 100);
			/* the limits of the spins */
			struct Limit {
				Gtk::SpinButton* spin;
				double low, high;
			} const limits[] = { { &d.strength_spinner (), 0, 100 },
					     { &d.swing_spinner (), -130, 130 },
					     { &d.threshold_spinner (), -1920, 1920 } };
			for (Limit const& l : limits) {
				// The value is put back after the probing because the dialog keeps what it is left
				// with: the second opening would otherwise start from the extremes.
				const double v = l.spin->get_value ();
				// Far outside the three ranges on either side, so what is read back is the limit
				// the spin clamps to.
				l.spin->set_value (-5000);
				EXPECT_DOUBLE_EQ (l.spin->get_value (), l.low);
				l.spin->set_value (5000);
				EXPECT_DOUBLE_EQ (l.spin->get_value (), l.high);
				EXPECT_EQ (l.spin->get_digits (), 0u);
				l.spin->set_value (v);
			}
			struct Grid {
				char const* name;
				double beats;
			} const grids[] = { { "1/4 Note", 1.0 },
					    { "1/8 Note", 0.5 },
					    { "1/6 (16th triplet)", 1.0 / 6 },
					    { "1/28 (32nd septuplet)", 1.0 / 28 },
					    { "no such grid", 1.0 } };
			// The names are turned into beats, a quarter being 1.0; a sixth of a beat is the 16th
			// triplet. A name that is not known falls back to one beat.
			for (Grid const& g : grids) {
				EXPECT_DOUBLE_EQ (d.grid_size_to_musical_time (g.name), g.beats) << g.name;
			}
			// "Main Grid" stands for whatever the editor's grid is at the moment. When that grid
			// is not a musical one there is no length in beats to take, and one beat is used.
			bool musical = false;
			const Horolog::Beats main = ed->get_grid_type_as_beats (musical, 0);
			EXPECT_DOUBLE_EQ (d.grid_size_to_musical_time ("Main Grid"), musical ? main.to_double () : 1.0);

			// Changed just before Cancel on purpose: the notes must stay as they are, while the
			// next opening must show these values.
			d.start_grid_combo ().set_active (1); // 1/4 Note
			d.end_grid_combo ().set_active (2);   // 1/8 Note
			d.snap_note_end_button.set_active (true);
			d.strength_spinner ().set_value (50);
		},
		Gtk::RESPONSE_CANCEL);
	answer ("quantize-region", cancel);
	EXPECT_EQ (notes_of (src->model ()), was) << "Cancel changes nothing";
	EXPECT_EQ (s->undo ().undo_depth (), depth);

	Answer<QuantizeDialog> ok (
		[] (QuantizeDialog& d) {
			EXPECT_EQ (d.start_grid_combo ().get_active_text (), "1/4 Note") << "kept from the last use";
			EXPECT_TRUE (d.snap_note_end_button.get_active ());
			EXPECT_DOUBLE_EQ (d.strength_spinner ().get_value (), 50);
			EXPECT_DOUBLE_EQ (d.start_grid_size (), 1.0);
			EXPECT_DOUBLE_EQ (d.end_grid_size (), 0.5);
			EXPECT_FLOAT_EQ (d.strength (), 50.f);
			// The threshold leaves alone the edges that are already close to the grid. The nearest
			// edge here is 120 ticks off, so with 100 everything still moves, and the result shows
			// strength and grids alone.
			d.threshold_spinner ().set_value (100); // every edge is more than 100 ticks off
		},
		Gtk::RESPONSE_OK);
	answer ("quantize-region", ok);
	/* starts half way to the quarters; ends half way to the eighths */
	const std::vector<N> want = { N (100, 980, 60), N (1860, 250, 62), N (3920, 980, 64) };
	// The second note traced: its start 1800 goes half way to 1920, giving 1860; its end 2300 goes
	// half way to 1920, giving 2110; the length is 2110 - 1860 = 250. For the first, 200 becomes
	// 100 and the end 1200 becomes 1080, so the length is 980.
	EXPECT_EQ (notes_of (src->model ()), want);
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1) << "one step for the region";
	s->undo ().undo ();
	EXPECT_EQ (notes_of (src->model ()), was);
}

// Cancels one insertion and accepts another, checking on the way how the numbers shown relate to
// those stored: channel and program count from 1 in the dialog and from 0 in the patch change.
TEST_F (MidiEditsTest, PatchChangeDialogAddsOnePatchChangeAtTheEditPoint)
{
	boost::shared_ptr<SORREL::MidiSource> src = selected_region ("Patch", { N (0, 1920, 60) });
	const uint32_t depth = s->undo ().undo_depth ();

	Answer<PatchChangeDialog> cancel (
		[] (PatchChangeDialog& d) {
			EXPECT_EQ (d.get_title (), "Patch Change");
			EXPECT_DOUBLE_EQ (d.channel ().get_value (), 1);
			EXPECT_DOUBLE_EQ (d.program ().get_value (), 1);
			EXPECT_DOUBLE_EQ (d.bank_msb ().get_value (), 0);
			EXPECT_DOUBLE_EQ (d.bank_lsb ().get_value (), 0);
			EXPECT_FALSE (gtk_dialog_get_widget_for_response (GTK_DIALOG (d.gobj ()), GTK_RESPONSE_REJECT))
				<< "no delete button when inserting";
			// Something is changed before Cancel, so that an insertion made by mistake would not
			// pass for an untouched dialog.
			d.program ().set_value (9);
		},
		Gtk::RESPONSE_CANCEL);
	answer ("insert-patch-change", cancel);
	EXPECT_TRUE (src->model ().patch_changes ().empty ());
	EXPECT_EQ (s->undo ().undo_depth (), depth);

	/* a beat and a half in, at 120 per minute */
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
	// A beat is 24000 samples at this tempo, so 36000 is 1.5 beats, which the model holds as Beats
	// (1, 960).
	s->transport ().request_locate (36000);
	// A locate is only a request. The playhead is the edit point here, so opening the dialog
	// before it has arrived would put the patch change at the old position.
	ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == 36000; }));
	Answer<PatchChangeDialog> ok (
		[] (PatchChangeDialog& d) {
			d.channel ().set_value (10);
			d.program ().set_value (5);
			d.bank_msb ().set_value (1);
			d.bank_lsb ().set_value (2);
			// The coarse and fine bank numbers make one 14-bit number, 1 * 128 + 2 = 130.
			EXPECT_EQ (d.get_14bit_bank (), 130);
			const PatchChangeDialog::PatchChange p = d.patch ();
			EXPECT_EQ (p.channel (), 9);
			EXPECT_EQ (p.program (), 4);
			EXPECT_EQ (p.bank_msb (), 1);
			EXPECT_EQ (p.bank_lsb (), 2);
		},
		Gtk::RESPONSE_ACCEPT);
	answer ("insert-patch-change", ok);
	ASSERT_EQ (src->model ().patch_changes ().size (), 1u);
	auto const& p = *src->model ().patch_changes ().begin ();
	EXPECT_EQ (p->channel (), 9);
	EXPECT_EQ (p->program (), 4);
	EXPECT_EQ (p->bank (), 130);
	EXPECT_EQ (p->time (), Horolog::Beats (1, 960));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	s->undo ().undo ();
	EXPECT_TRUE (src->model ().patch_changes ().empty ());
}

/* The patch change goes into each selected MIDI region under the edit
 * point, up to a region's last sample, each as an undo step of its own. */
TEST_F (MidiEditsTest, APatchChangeGoesIntoEachRegionUnderTheEditPoint)
{
	struct Case {
		char const* name;
		SORREL::samplepos_t at;
		size_t changes;
	};
	// The regions are 480000 samples long and the edit point is sample 479999. A region at 0
	// covers 0 to 479999 and so still holds it; one at 479999 holds it as its first sample; one at
	// 480000 begins a sample too late.
	Case const cases[] = {
		{ "EndsThere", 0, 1 },        // its last sample is the edit point
		{ "StartsThere", 479999, 1 }, // its first sample is
		{ "StartsAfter", 480000, 0 },
	};
	std::vector<boost::shared_ptr<SORREL::MidiSource>> srcs;
	RegionSelection all;
	for (Case const& c : cases) {
		// Selects its own region alone and so drops the one of the round before. The views are
		// gathered in a list of their own and selected together after the loop.
		srcs.push_back (selected_region (c.name, { N (0, 1920, 60) }));
		// The helper gives back just the source, so the region is reached through the track, which
		// was given the case's name.
		boost::shared_ptr<SORREL::Track> t =
			boost::dynamic_pointer_cast<SORREL::Track> (s->routes ().route_by_name (c.name));
		ASSERT_TRUE (t);
		boost::shared_ptr<SORREL::Region> r = t->playlist ()->region_list ().front ();
		r->set_position (c.at);
		RegionSelection one;
		ed->get_regionviews_by_id (r->id (), one);
		ASSERT_FALSE (one.empty ());
		all.push_back (one.front ());
	}
	ed->get_selection ().set (all);
	ed->set_edit_point_preference (Editing::EditAtPlayhead);
	s->transport ().request_locate (479999);
	ASSERT_TRUE (run_until ([&] { return s->transport ().audible_sample () == 479999; }));
	// Read after the regions are made and moved, so that only what the command adds is counted.
	const uint32_t depth = s->undo ().undo_depth ();

	// Nothing is set: the dialog's starting values are accepted as they are.
	Answer<PatchChangeDialog> ok ([] (PatchChangeDialog&) {}, Gtk::RESPONSE_ACCEPT);
	answer ("insert-patch-change", ok);
	for (size_t i = 0; i < srcs.size (); ++i) {
		EXPECT_EQ (cases[i].changes, srcs[i]->model ().patch_changes ().size ()) << cases[i].name;
	}
	// One step for each of the two regions that took the change; the region passed over adds none.
	EXPECT_EQ (depth + 2, s->undo ().undo_depth ());
	EXPECT_EQ ("add patch change", s->undo ().next_undo ());
}

namespace {

/* banks with numbers, one named twice, one without a number; names with
 * underscores */
std::string const named_patches =
	"<MIDINameDocument><MasterDeviceNames><Manufacturer>Acme</Manufacturer><Model>Box</Model>"
	"<CustomDeviceMode Name=\"One\"><ChannelNameSetAssignments>"
	"<ChannelNameSetAssign Channel=\"1\" NameSet=\"Set\"/></ChannelNameSetAssignments>"
	"</CustomDeviceMode><ChannelNameSet Name=\"Set\">"
	"<PatchBank Name=\"Keys_A\"><MIDICommands><ControlChange Control=\"0\" Value=\"0\"/>"
	"<ControlChange Control=\"32\" Value=\"0\"/></MIDICommands><PatchNameList>"
	"<Patch Number=\"1\" Name=\"Grand_Piano\" ProgramChange=\"0\"/>"
	"<Patch Number=\"2\" Name=\"Organ\" ProgramChange=\"16\"/></PatchNameList></PatchBank>"
	"<PatchBank Name=\"Strings\"><MIDICommands><ControlChange Control=\"0\" Value=\"1\"/>"
	"<ControlChange Control=\"32\" Value=\"2\"/></MIDICommands><PatchNameList>"
	"<Patch Number=\"1\" Name=\"Violin\" ProgramChange=\"40\"/>"
	"<Patch Number=\"2\" Name=\"Cello\" ProgramChange=\"42\"/></PatchNameList></PatchBank>"
	"<PatchBank Name=\"Strings\"><MIDICommands><ControlChange Control=\"0\" Value=\"3\"/>"
	"</MIDICommands><PatchNameList><Patch Number=\"1\" Name=\"Harp\" ProgramChange=\"46\"/>"
	"</PatchNameList></PatchBank>"
	"<PatchBank Name=\"Loose\"><PatchNameList><Patch Number=\"1\" Name=\"Bell\" ProgramChange=\"9\"/>"
	"</PatchNameList></PatchBank>"
	"<PatchBank Name=\"Brass\"><MIDICommands><ControlChange Control=\"0\" Value=\"2\"/>"
	"</MIDICommands><PatchNameList><Patch Number=\"1\" Name=\"French_Horn\" ProgramChange=\"60\"/>"
	"</PatchNameList></PatchBank>"
	"</ChannelNameSet>"
	"<CustomDeviceMode Name=\"Two\"><ChannelNameSetAssignments>"
	"<ChannelNameSetAssign Channel=\"1\" NameSet=\"Kit\"/></ChannelNameSetAssignments>"
	"</CustomDeviceMode><ChannelNameSet Name=\"Kit\">"
	"<PatchBank Name=\"Drum_Kits\"><MIDICommands><ControlChange Control=\"0\" Value=\"1\"/>"
	"<ControlChange Control=\"32\" Value=\"2\"/></MIDICommands><PatchNameList>"
	"<Patch Number=\"1\" Name=\"Room\" ProgramChange=\"42\"/></PatchNameList></PatchBank>"
	"</ChannelNameSet></MasterDeviceNames></MIDINameDocument>";

// Reads the text column of the list's rows from top to bottom. Names that occur twice are kept
// twice, which the tests need for the two banks called "Strings".
std::vector<std::string>
rows_of (Gtk::ComboBoxText& c)
{
	std::vector<std::string> v;
	Glib::RefPtr<Gtk::TreeModel> m = c.get_model ();
	for (Gtk::TreeModel::iterator i = m->children ().begin (); i != m->children ().end (); ++i) {
		Glib::ustring t;
		i->get_value (0, t);
		v.push_back (t);
	}
	return v;
}

} // namespace

/* The bank and patch lists come from the instrument's names; choosing
 * from them sets the numbers, and the numbers choose in the lists. */
TEST_F (MidiEditsTest, PatchChangeDialogChoosesBanksAndPatchesByName)
{
	// The manager is shared by the whole program, so the names added here are taken out again at
	// the end; the next test adds a document under the same name.
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	std::string why;
	ASSERT_TRUE (pm.add_custom_midnam ("Box Names", named_patches, why)) << why;
	boost::shared_ptr<SORREL::MidiSource> src = selected_region ("Named", { N (0, 1920, 60) });
	MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (ed->get_selection ().regions.front ());
	ASSERT_TRUE (mrv);
	// Must come before the dialog is opened: mode "One" gives the first channel the name set whose
	// banks are checked below.
	mrv->instrument_info ().set_external_instrument ("Box Names", "One");
	const uint32_t depth = s->undo ().undo_depth ();

	Answer<PatchChangeDialog> ok (
		[] (PatchChangeDialog& d) {
			EXPECT_FALSE (d.time_clock ()) << "no time row when inserting";
			// The banks come in the document's order, and underscores in names are shown as
			// spaces.
			EXPECT_EQ (rows_of (d.bank_combo ()),
				   std::vector<std::string> ({ "Keys A", "Strings", "Strings", "Loose", "Brass" }));
			EXPECT_EQ (d.bank_combo ().get_active_text (), "Keys A") << "bank 0 is the first";
			EXPECT_EQ (rows_of (d.patch_combo ()), std::vector<std::string> ({ "Grand Piano", "Organ" }));
			EXPECT_EQ (d.patch_combo ().get_active_text (), "Grand Piano") << "program 1";

			d.patch_combo ().set_active_text ("Organ");
			// The document gives "Organ" as program 16, and the spin counts from 1.
			EXPECT_DOUBLE_EQ (d.program ().get_value (), 17);

			/* of the two named alike, the later */
			d.bank_combo ().set_active_text ("Strings");
			EXPECT_EQ (rows_of (d.patch_combo ()), std::vector<std::string> ({ "Harp" }));
			// This bank has a coarse number alone, 3, and the fine number counts as 0, so the bank
			// is 3 * 128 = 384.
			EXPECT_EQ (d.get_14bit_bank (), 3 << 7);
			// The program is left at 17 by the change of bank. The new bank's single patch is at
			// 47 in the dialog's counting, so no row can be the active one.
			EXPECT_EQ (d.patch_combo ().get_active_row_number (), -1) << "no harp at program 17";

			/* numbers choose the bank and the patch */
			d.bank_msb ().set_value (1);
			d.bank_lsb ().set_value (2);
			d.program ().set_value (43);
			// Bank 1 * 128 + 2 = 130 belongs to the first "Strings", row 1. Here the number tells
			// the two banks apart, which the name could not.
			EXPECT_EQ (d.bank_combo ().get_active_row_number (), 1);
			EXPECT_EQ (d.patch_combo ().get_active_text (), "Cello");
			d.patch_combo ().set_active_text ("Violin");
			EXPECT_DOUBLE_EQ (d.program ().get_value (), 41);

			/* a bank without a number leaves the numbers as they are */
			d.bank_combo ().set_active_text ("Loose");
			EXPECT_EQ (rows_of (d.patch_combo ()), std::vector<std::string> ({ "Bell" }));
			// Still the 130 set through the spins, although the patch list now shows the other
			// bank's patches.
			EXPECT_EQ (d.get_14bit_bank (), 130);
			d.bank_combo ().set_active_text ("Brass");
			d.patch_combo ().set_active_text ("French Horn");
			EXPECT_EQ (d.get_14bit_bank (), 256);
			EXPECT_DOUBLE_EQ (d.program ().get_value (), 61);
		},
		Gtk::RESPONSE_ACCEPT);
	answer ("insert-patch-change", ok);
	ASSERT_EQ (src->model ().patch_changes ().size (), 1u);
	SORREL::MidiModel::PatchChangePtr p = *src->model ().patch_changes ().begin ();
	EXPECT_EQ (p->program (), 60);
	EXPECT_EQ (p->bank (), 256);
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);

	/* edited from its flag: the time row shows where it is, and an edit
	 * by name is one step */
	mrv->redisplay_model ();
	// Lets the redrawn view settle before its flags are read; the test needs the flag itself to
	// open the dialog for an existing change.
	run_pending ();
	ASSERT_EQ (mrv->patch_change_items ().size (), 1u);
	// A borrowed pointer: the view's own map holds the item.
	PatchChange* flag = mrv->patch_change_items ().begin ()->second.get ();
	const Horolog::Beats was = p->time ();
	Answer<PatchChangeDialog> edit (
		[] (PatchChangeDialog& d) {
			// A failed ASSERT leaves this lambda alone, not the test. The button is clicked all
			// the same, so the dialog does not stay open.
			ASSERT_TRUE (d.time_clock ());
			EXPECT_EQ (d.bank_combo ().get_active_text (), "Brass");
			EXPECT_EQ (d.patch_combo ().get_active_text (), "French Horn");
			d.bank_combo ().set_active_text ("Keys A");
			d.patch_combo ().set_active_text ("Organ");
		},
		Gtk::RESPONSE_ACCEPT);
	// The same order as in answer (), written out because this dialog is opened by a direct call
	// on the view and not by an action.
	edit.start ();
	mrv->edit_patch_change (flag);
	edit.timer.disconnect ();
	run_pending ();
	EXPECT_TRUE (edit.answered);
	ASSERT_EQ (src->model ().patch_changes ().size (), 1u);
	// Fetched again from the model, since the pointer held from before the edit need not be the
	// change that is there now.
	p = *src->model ().patch_changes ().begin ();
	EXPECT_EQ (p->program (), 16);
	EXPECT_EQ (p->bank (), 0);
	EXPECT_EQ (p->time (), was) << "the time as it was";
	EXPECT_EQ (s->undo ().undo_depth (), depth + 2);
	// Takes back the edit alone: the patch change inserted earlier is still there, with its
	// program 60.
	s->undo ().undo ();
	p = *src->model ().patch_changes ().begin ();
	EXPECT_EQ (p->program (), 60);
	pm.remove_custom_midnam ("Box Names");
}

/* The lists follow the channel (only the first has names here) and the
 * instrument; a time row shows where the patch change is, in bars and
 * beats, and gives back the time it is moved to. */
TEST_F (MidiEditsTest, PatchChangeDialogFollowsChannelInstrumentAndTime)
{
	MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
	std::string why;
	ASSERT_TRUE (pm.add_custom_midnam ("Box Names", named_patches, why)) << why;
	// Declared ahead of the dialog, which goes on following it: the switch to mode "Two" further
	// down reaches the dialog while it is open.
	SORREL::InstrumentInfo info;
	info.set_external_instrument ("Box Names", "One");
	/* a beat is a thousand samples */
	PatchChangeDialog::TimeConverter const tc = {
		[] (Horolog::Beats b) { return (SORREL::samplepos_t) llrint (b.to_double () * 1000); },
		[] (SORREL::samplepos_t at) { return Horolog::Beats::from_double (at / 1000.0); },
	};
	/* bank 130, "Strings" of the first channel, program 43 ("Cello") */
	PatchChangeDialog d (&tc, s, PatchChangeDialog::PatchChange (Horolog::Beats (2, 960), 0, 42, 130), info,
			     Gtk::Stock::APPLY, true, true);
	// This dialog is built directly and never run, so there is no Answer here. Its widgets are
	// worked from the test itself, and what it would give back is read with patch ().
	run_pending ();
	EXPECT_EQ (d.bank_combo ().get_active_text (), "Strings");
	EXPECT_EQ (d.patch_combo ().get_active_text (), "Cello") << "the first of the banks named alike";
	EXPECT_EQ (d.patch ().bank (), 130) << "opening keeps the bank";

	d.channel ().set_value (2);
	EXPECT_TRUE (rows_of (d.bank_combo ()).empty ()) << "no names on the second channel";
	EXPECT_TRUE (rows_of (d.patch_combo ()).empty ());
	// Set while there are no names to choose from. Back on the first channel these numbers, 3 and
	// 0, pick the second "Strings", whereas the dialog opened on the first one.
	d.bank_msb ().set_value (3);
	d.bank_lsb ().set_value (0);
	EXPECT_EQ (d.patch ().bank (), 3 << 7) << "the numbers alone";
	d.channel ().set_value (1);
	EXPECT_EQ (d.bank_combo ().get_active_text (), "Strings") << "the bank of the numbers, 3";
	EXPECT_EQ (rows_of (d.patch_combo ()), std::vector<std::string> ({ "Harp" }));
	EXPECT_EQ (d.patch_combo ().get_active_row_number (), -1) << "no harp at program 43";

	/* another mode: the new banks are offered, none chosen */
	info.set_external_instrument ("Box Names", "Two");
	run_pending ();
	EXPECT_EQ (rows_of (d.bank_combo ()), std::vector<std::string> ({ "Drum Kits" }));
	// Mode "Two" has one bank, numbered 130, while the dialog stands at 384. Nothing matches, so
	// no bank is chosen and the patch list stays empty instead of the numbers being changed to
	// fit.
	EXPECT_EQ (d.bank_combo ().get_active_row_number (), -1);
	EXPECT_TRUE (rows_of (d.patch_combo ()).empty ());
	EXPECT_EQ (d.get_14bit_bank (), 3 << 7) << "the numbers as they were";

	AudioClock* clock = d.time_clock ();
	ASSERT_TRUE (clock);
	EXPECT_EQ (clock->mode (), AudioClock::BBT);
	// Beats (2, 960) is 2.5 beats, and at a thousand samples to the beat that is 2500.
	EXPECT_EQ (clock->current_time (), 2500);
	EXPECT_EQ (d.patch ().time (), Horolog::Beats (2, 960)) << "unmoved: the time as it was";
	// Sample 4000 goes back through the converter as exactly 4 beats.
	clock->set (4000, true);
	const PatchChangeDialog::PatchChange p = d.patch ();
	EXPECT_EQ (p.time (), Horolog::Beats (4, 0));
	EXPECT_EQ (p.channel (), 0);
	EXPECT_EQ (p.program (), 42);
	pm.remove_custom_midnam ("Box Names");
	run_pending ();
}

/* A stretched MIDI region gets its notes' times and lengths scaled in a
 * source of its own, as one step; the old source keeps its notes. */
TEST_F (MidiEditsTest, TimeStretchScalesTheNotesOfMidiRegions)
{
	const std::vector<N> was = { N (0, 960, 60), N (960, 480, 62), N (2880, 1920, 64) };
	boost::shared_ptr<SORREL::MidiSource> src = selected_region ("Stretch", was);
	MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (ed->get_selection ().regions.front ());
	ASSERT_TRUE (mrv);
	boost::shared_ptr<SORREL::Playlist> pl = mrv->region ()->playlist ();
	ASSERT_TRUE (pl);
	// Read once for both cases: each round ends with an undo, so the next one starts from the same
	// depth and from the original region.
	const uint32_t depth = s->undo ().undo_depth ();

	struct Case {
		float ratio;
		std::vector<N> want;
	} const cases[] = {
		{ 2.f, { N (0, 1920, 60), N (1920, 960, 62), N (5760, 3840, 64) } },
		{ 0.5f, { N (0, 480, 60), N (480, 240, 62), N (1440, 960, 64) } },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.ratio);
		RegionSelection rs;
		// Looked up in each round, because the stretch puts another region in the playlist and the
		// undo brings the old one back; a view kept from before might not be current.
		ed->get_regionviews_by_id (pl->region_list ().front ()->id (), rs);
		ASSERT_EQ (rs.size (), 1u);
		EXPECT_EQ (time_stretch (*ed, rs, c.ratio), 0);
		run_pending ();
		ASSERT_EQ (pl->n_regions (), 1u);
		auto r = boost::dynamic_pointer_cast<SORREL::MidiRegion> (pl->region_list ().front ());
		ASSERT_TRUE (r && r->midi_source ());
		EXPECT_NE (r->midi_source (), src);
		EXPECT_EQ (r->position (), 0);
		EXPECT_EQ (r->length (), (SORREL::samplecnt_t) (480000 * c.ratio));
		EXPECT_EQ (notes_of (r->midi_source ()->model ()), c.want);
		// The old source must stay untouched, as the undo below returns to it and expects its
		// notes unchanged.
		EXPECT_EQ (notes_of (src->model ()), was);
		EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
		EXPECT_EQ (s->undo ().next_undo (), "stretch/shrink");
		s->undo ().undo ();
		run_pending ();
		ASSERT_EQ (pl->n_regions (), 1u);
		auto back = boost::dynamic_pointer_cast<SORREL::MidiRegion> (pl->region_list ().front ());
		ASSERT_TRUE (back);
		EXPECT_EQ (back->midi_source (), src);
		EXPECT_EQ (pl->region_list ().front ()->length (), 480000);
	}
}

// Two overlapping regions, the lower one stretched. The region that replaces it is new to the
// playlist, and the check is that it takes over layer 0 rather than going on top as a newly added
// one does.
TEST_F (MidiEditsTest, AStretchedMidiRegionKeepsItsPlaceInTheStack)
{
	boost::shared_ptr<SORREL::MidiSource> src = selected_region ("Stacked", { N (0, 960, 60) });
	MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (ed->get_selection ().regions.front ());
	ASSERT_TRUE (mrv);
	boost::shared_ptr<SORREL::Region> low = mrv->region ();
	boost::shared_ptr<SORREL::Playlist> pl = low->playlist ();
	ASSERT_TRUE (pl);
	/* added later, so above the selected one where they overlap */
	boost::shared_ptr<SORREL::MidiRegion> high =
		SORREL::MidiRegion::create (*s, SORREL::Region::SourceList (1, src), "above", 0, 480000);
	pl->add_region (high, 240000);
	run_pending ();
	ASSERT_EQ (low->layer (), 0u);
	ASSERT_EQ (high->layer (), 1u);

	RegionSelection rs;
	ed->get_regionviews_by_id (low->id (), rs);
	ASSERT_EQ (rs.size (), 1u);
	EXPECT_EQ (time_stretch (*ed, rs, 2.f), 0);
	run_pending ();
	ASSERT_EQ (pl->n_regions (), 2u);
	// At sample 100 the upper region, which starts at 240000, does not reach, so this finds the
	// stretched one.
	boost::shared_ptr<SORREL::Region> now = pl->top_region_at (100);
	ASSERT_TRUE (now);
	EXPECT_NE (now, low);
	EXPECT_EQ (now->length (), 960000);
	EXPECT_EQ (now->layer (), 0u);
	EXPECT_EQ (high->layer (), 1u);
	// Both regions cover this sample, the stretched one now running from 0 to 960000, so the
	// layers alone decide which is found.
	EXPECT_EQ (pl->top_region_at (300000), high);
}

// Works the dialog through the pointer and keyboard in four rounds: out of range and cancelled,
// zero and accepted, two notes selected, and none selected. The undo after a change restores the
// phrase, so the rounds share one starting point.
TEST_F (MidiEditsTest, TransposeDialogMovesTheSelectedNotesOrAllAsOneStep)
{
	const std::vector<N> was = { N (0, 960, 60), N (960, 960, 62), N (1920, 960, 64) };
	boost::shared_ptr<SORREL::MidiSource> src = selected_region ("Transpose", was);
	ASSERT_EQ (ed->get_selection ().regions.size (), 1u);
	MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (ed->get_selection ().regions.front ());
	ASSERT_TRUE (mrv);
	const uint32_t depth = s->undo ().undo_depth ();

	/* the spins typed into and the button clicked, as a hand does; then
	 * what the dialog offers */
	struct Typed {
		char const* octaves;
		char const* semitones;
		int response;
		// The sum expected of the dialog in semitones, twelve to the octave: 2 octaves and -5 give
		// 24 - 5 = 19.
		int want;
	};
	auto run = [&] (Typed const& t) {
		bool answered = false;
		sigc::connection timer = Glib::signal_timeout ().connect (
			[&] {
				TransposeDialog* d = shown_dialog<TransposeDialog> ();
				// Being mapped is not enough for a real click, so this waits until the window and
				// the spin are realized and have a place on the screen.
				if (!d || !d->get_window () || !d->octaves_spinner ().get_realized ()) {
					return true;
				}
				// Dropped before the work begins, so the typing and clicking are done once for
				// each opening.
				timer.disconnect ();
				EXPECT_EQ (d->get_title (), "Transpose MIDI");
				EXPECT_EQ (d->semitones (), 0) << "untouched";
				d->present ();
				settle ();
				for (auto f : { std::make_pair (&d->octaves_spinner (), t.octaves),
						std::make_pair (&d->semitones_spinner (), t.semitones) }) {
					EXPECT_TRUE (click (*f.first));
					xdo_step ("key ctrl+a");
					xdo ({ "type", "--delay", "10", "--", f.second });
					settle ();
					// Compared before Tab, while the entry still holds the raw text: "-9" stands
					// there as typed and is cut to the limit once the spin takes it over.
					EXPECT_EQ (f.first->get_text (), f.second) << "typed";
					// Leaving the field makes the spin take the typed text as its value; without
					// it semitones () could still give the old one.
					xdo_step ("key Tab");
				}
				EXPECT_EQ (d->semitones (), t.want) << t.octaves << " octaves " << t.semitones;
				GtkWidget* b = gtk_dialog_get_widget_for_response (GTK_DIALOG (d->gobj ()), t.response);
				EXPECT_TRUE (b);
				answered = true;
				if (b) {
					EXPECT_TRUE (click (*Glib::wrap (b)));
				}
				return false;
			},
			20);
		ActionManager::get_action ("Region", "transpose-region")->activate ();
		timer.disconnect ();
		run_pending ();
		EXPECT_TRUE (answered);
	};

	/* the ranges: at most four octaves and twelve semitones each way */
	run ({ "-9", "-20", GTK_RESPONSE_CANCEL, -60 });
	// The round above typed -9 and -20, which were held to -4 octaves and -12 semitones: -48 - 12
	// = -60.
	EXPECT_EQ (notes_of (src->model ()), was) << "Cancel changes nothing";
	EXPECT_EQ (s->undo ().undo_depth (), depth);
	/* accepted without a change: nothing moves, so no undo step */
	run ({ "0", "0", GTK_RESPONSE_ACCEPT, 0 });
	EXPECT_EQ (notes_of (src->model ()), was);
	EXPECT_EQ (s->undo ().undo_depth (), depth) << "an edit that changes nothing is no step";

	/* two of the three notes selected: only they move */
	mrv->select_notes ({ 0, 2 });
	run_pending ();
	// Checked first because an empty selection means the whole region: a selection that failed
	// would move the middle note as well.
	ASSERT_EQ (mrv->selected_notes ().size (), 2u);
	run ({ "2", "-5", GTK_RESPONSE_ACCEPT, 19 });
	// 60 + 19 = 79 and 64 + 19 = 83, while the unselected 62 stays.
	EXPECT_EQ (notes_of (src->model ()), (std::vector<N> { N (0, 960, 79), N (960, 960, 62), N (1920, 960, 83) }));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	s->undo ().undo ();
	EXPECT_EQ (notes_of (src->model ()), was);

	/* none selected: every note of the region */
	mrv->clear_selection_internal ();
	run_pending ();
	run ({ "1", "0", GTK_RESPONSE_ACCEPT, 12 });
	EXPECT_EQ (notes_of (src->model ()), (std::vector<N> { N (0, 960, 72), N (960, 960, 74), N (1920, 960, 76) }));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	s->undo ().undo ();
	EXPECT_EQ (notes_of (src->model ()), was);
}

// Checks the formula as the program that the dialog builds from its widgets, a list in which
// values are pushed and operators then combine them, without applying it. A second opening applies
// a simple formula to the notes.
TEST_F (MidiEditsTest, TransformDialogWritesItsFormulaAsAProgramForTheNotes)
{
	const std::vector<N> was = { N (0, 960, 60), N (960, 960, 62) };
	boost::shared_ptr<SORREL::MidiSource> src = selected_region ("Transform", was);
	const uint32_t depth = s->undo ().undo_depth ();
	typedef SORREL::Transform::Operation O;
	typedef SORREL::Transform::Value V;
	/* what a program is, in short: each push by its source, each operator by its code */
	auto program_of = [] (TransformDialog const& d) {
		// A push is written as 100 plus its source and an operator as its bare code, so the two
		// are told apart in one list. As used below, 101 is a value of this note, 105 a fixed
		// number and 106 a random one. The number beside it is filled in for fixed values and is 0
		// otherwise.
		std::vector<std::pair<int, double>> v;
		for (O const& o : d.get ().ops) {
			v.emplace_back (o.op == O::PUSH ? 100 + (int) o.value.source : (int) o.op,
					o.value.source == V::LITERAL ? o.value.value : 0);
		}
		return v;
	};
	typedef std::vector<std::pair<int, double>> P;

	// Like the run of the transpose test, with the work handed in: wait until the dialog's widgets
	// are realized, do the work, click the button of the response with the pointer.
	auto run = [&] (std::function<void (TransformDialog&)> const& work, int response) {
		bool answered = false;
		sigc::connection timer = Glib::signal_timeout ().connect (
			[&] {
				TransformDialog* d = shown_dialog<TransformDialog> ();
				if (!d || !d->add_row_button ().get_realized ()) {
					return true;
				}
				timer.disconnect ();
				d->present ();
				settle ();
				work (*d);
				GtkWidget* b = gtk_dialog_get_widget_for_response (GTK_DIALOG (d->gobj ()), response);
				EXPECT_TRUE (b);
				answered = true;
				if (b) {
					EXPECT_TRUE (click (*Glib::wrap (b)));
				}
				return false;
			},
			20);
		ActionManager::get_action ("Region", "transform-region")->activate ();
		timer.disconnect ();
		run_pending ();
		EXPECT_TRUE (answered);
	};

	run (
		[&] (TransformDialog& d) {
			EXPECT_EQ (d.get_title (), "Transform");
			EXPECT_EQ (d.get ().prop, SORREL::MidiModel::NoteDiffCommand::Velocity);
			EXPECT_EQ (program_of (d), (P { { 101, 0 } })) << "set velocity to this note's velocity";
			/* two rows added and the first removed, with the pointer */
			EXPECT_TRUE (click (d.add_row_button ()));
			EXPECT_TRUE (click (d.add_row_button ()));
			settle ();
			std::vector<Gtk::Widget*> rows = d.operations_box ().get_children ();
			// Guards the indexing that follows. When it fails it leaves just this work function,
			// and the dialog is still closed by the button.
			ASSERT_EQ (rows.size (), 2u);
			auto* second = dynamic_cast<TransformDialog::OperationChooser*> (rows[1]);
			ASSERT_TRUE (second);
			second->operator_combo.set_active (2);             // "*"
			second->value_chooser.source_combo.set_active (4); // "exactly"
			second->value_chooser.value_spinner.set_value (2);
			// Reads as (velocity + velocity) * 2. The first row was left as it was added, with
			// plus and this note's velocity, and the second was set to times 2; the rows apply
			// from top to bottom.
			EXPECT_EQ (program_of (d),
				   (P { { 101, 0 }, { 101, 0 }, { O::ADD, 0 }, { 105, 2 }, { O::MULT, 0 } }));
			auto* first = dynamic_cast<TransformDialog::OperationChooser*> (rows[0]);
			// The row goes away with this click, so first is not used after it. The pointer to the
			// second row stays in use further down.
			EXPECT_TRUE (click (first->remove_button));
			settle ();
			EXPECT_EQ (d.operations_box ().get_children ().size (), 1u);
			EXPECT_EQ (program_of (d), (P { { 101, 0 }, { 105, 2 }, { O::MULT, 0 } }));

			/* the start value's ranges follow the property */
			TransformDialog::ValueChooser& v = d.value_chooser ();
			v.source_combo.set_active (4);
			v.value_spinner.set_value (127);
			d.property_combo ().set_active (4); // channel
			// The 127 set before is beyond the channel's range and is pulled to its upper limit.
			EXPECT_DOUBLE_EQ (v.value_spinner.get_value (), 16);
			EXPECT_DOUBLE_EQ (v.get_value (), 15) << "channels count from 0 inside";
			d.property_combo ().set_active (2); // start time
			EXPECT_EQ (v.value_spinner.get_digits (), 2u);
			EXPECT_DOUBLE_EQ (v.value_spinner.get_adjustment ()->get_step_increment (), 0.125);
			v.value_spinner.set_value (0.13);
			// 0.13 beats are 249.6 ticks at 1920 to the beat; cut off that is 249, where rounding
			// would have given 250.
			EXPECT_DOUBLE_EQ (d.get ().ops.front ().value.value, 249.0 / 1920) << "whole ticks, cut off";
			d.property_combo ().set_active (3); // length
			v.value_spinner.set_value (1.5);
			// 1.5 beats are 2880 ticks, a whole number, so nothing is cut off.
			EXPECT_DOUBLE_EQ (d.get ().ops.front ().value.value, 1.5);
			d.property_combo ().set_active (2);
			EXPECT_DOUBLE_EQ (second->value_chooser.value_spinner.get_adjustment ()->get_upper (), 127)
				<< "a row keeps the velocity range";
			/* a random number either way round, equal steps in their order */
			d.property_combo ().set_active (1);
			v.source_combo.set_active (5);
			v.value_spinner.set_value (10);
			v.max_spinner.set_value (1);
			// The bounds 10 and 1 are put in order for a random number: random * 9 + 1, with 9 =
			// 10 - 1. The last two entries are the remaining row, times 2.
			EXPECT_EQ (program_of (d), (P { { 106, 0 },
							{ 105, 9 },
							{ O::MULT, 0 },
							{ 105, 1 },
							{ O::ADD, 0 },
							{ 105, 2 },
							{ O::MULT, 0 } }));
			v.source_combo.set_active (6);
			std::vector<std::pair<int, double>> steps = program_of (d);
			ASSERT_GE (steps.size (), 9u);
			// For equal steps the order counts, so the width is 1 - 10 = -9 and the series starts
			// from 10 and falls. The same two bounds gave +9 and 1 for the random number.
			EXPECT_EQ (steps[1], std::make_pair (105, -9.0));
			EXPECT_EQ (steps[7], std::make_pair (105, 10.0));
		},
		GTK_RESPONSE_CANCEL);
	EXPECT_EQ (notes_of (src->model ()), was) << "Cancel changes nothing";
	EXPECT_EQ (s->undo ().undo_depth (), depth);

	/* the note numbers raised by seven: no note selected, so every note */
	run (
		[&] (TransformDialog& d) {
			// Both the property to set and the value to start from are made the note number, so
			// with the added row the formula is this note's number plus 7.
			d.property_combo ().set_active (0); // note number
			d.value_chooser ().property_combo.set_active (0);
			EXPECT_TRUE (click (d.add_row_button ()));
			settle ();
			std::vector<Gtk::Widget*> rows = d.operations_box ().get_children ();
			ASSERT_EQ (rows.size (), 1u);
			auto* row = dynamic_cast<TransformDialog::OperationChooser*> (rows[0]);
			ASSERT_TRUE (row);
			row->value_chooser.source_combo.set_active (4);
			// Choosing "exactly" changes what the row shows, so the window gets time to settle
			// before the pointer goes to the spin.
			settle ();
			/* typed, as a hand does */
			EXPECT_TRUE (click (row->value_chooser.value_spinner));
			xdo_step ("key ctrl+a");
			xdo ({ "type", "--delay", "10", "--", "7" });
			xdo_step ("key Tab");
			EXPECT_DOUBLE_EQ (row->value_chooser.value_spinner.get_value (), 7);
		},
		GTK_RESPONSE_OK);
	// 60 + 7 = 67 and 62 + 7 = 69; times and lengths are not touched.
	EXPECT_EQ (notes_of (src->model ()), (std::vector<N> { N (0, 960, 67), N (960, 960, 69) }));
	EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
	s->undo ().undo ();
	EXPECT_EQ (notes_of (src->model ()), was);
}

// Runs two commands that open no dialog over the same phrase, with and without selected notes.
// Legatize makes a note end where the next one starts, longer or shorter; remove overlap only
// shortens. The last note has no next start and keeps its length.
TEST_F (MidiEditsTest, LegatizeAndRemoveOverlapEndTheNotesAtTheNextStartAsOneStep)
{
	const std::vector<N> was = { N (0, 1500, 60), N (960, 500, 62), N (1920, 500, 64) };
	boost::shared_ptr<SORREL::MidiSource> src = selected_region ("Legato", was);
	ASSERT_EQ (ed->get_selection ().regions.size (), 1u);
	MidiRegionView* mrv = dynamic_cast<MidiRegionView*> (ed->get_selection ().regions.front ());
	ASSERT_TRUE (mrv);
	run_pending ();
	struct Case {
		char const* action;
		// Passed on as event ids, which in this fresh source number the notes in their order from
		// 0.
		std::vector<size_t> selected; // none: all the region's notes
		char const* step;
		std::vector<N> want;
	};
	// The first note runs 540 ticks into the second, and the second ends 460 before the third.
	// Legatize changes both, remove overlap the first alone. With 0 and 2 selected the next start
	// is that of the third note, so the first grows to 1920 across the unselected one. With 1 and
	// 2 selected nothing overlaps.
	const Case cases[] = {
		{ "legatize-region", {}, "legatize", { N (0, 960, 60), N (960, 960, 62), N (1920, 500, 64) } },
		{ "remove-overlap", {}, "remove overlap", { N (0, 960, 60), N (960, 500, 62), N (1920, 500, 64) } },
		{ "legatize-region", { 0, 2 }, "legatize", { N (0, 1920, 60), N (960, 500, 62), N (1920, 500, 64) } },
		{ "remove-overlap", { 1, 2 }, "remove overlap", was },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (testing::Message () << k.action << " of " << k.selected.size () << " selected");
		mrv->clear_selection_internal ();
		if (!k.selected.empty ()) {
			mrv->select_notes (std::list<Tessera::event_id_t> (k.selected.begin (), k.selected.end ()));
		}
		run_pending ();
		// Also proves the empty case: a selection left from the round before would narrow a
		// command meant for the whole region.
		ASSERT_EQ (mrv->selected_notes ().size (), k.selected.size ());
		Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Region", k.action);
		ASSERT_TRUE (a);
		EXPECT_TRUE (a->get_sensitive ()) << "offered for a MIDI region";
		const uint32_t depth = s->undo ().undo_depth ();
		a->activate ();
		run_pending ();
		EXPECT_EQ (notes_of (src->model ()), k.want);
		// No step was made, so the round ends before the undo below, which would take back
		// something done earlier in the session.
		if (k.want == was) {
			EXPECT_EQ (s->undo ().undo_depth (), depth) << "nothing changed, no step";
			continue;
		}
		EXPECT_EQ (s->undo ().undo_depth (), depth + 1);
		EXPECT_EQ (s->undo ().next_undo (), k.step);
		s->undo ().undo ();
		EXPECT_EQ (notes_of (src->model ()), was);
	}
}
