/* The format profile editor on a running program: what a chosen format
 * cannot hold turns red (and back), the chosen values reach the profile,
 * Cancel puts the profile back, and a profile made from the export
 * window's file page is stored and exported as chosen. */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include <sndfile.h>

#include <glibmm/miscutils.h>
#include <gtkmm/bin.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/label.h>

#include "kiln/xml++.h"

#include "sorrel/any_time.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/export_profile_store.h"
#include "sorrel/playlist.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_routes.h"
#include "sorrel/sorrel.h"

#include "editor/editor.h"
#include "export/export_dialog.h"
#include "export/export_format_dialog.h"
#include "export/export_format_selector.h"
#include "tests/app_fixture.h"
#include "tests/dialog_answers.h"
#include "tests/pixels.h"
#include "tests/wav_file.h"

using namespace SORREL;

namespace {

// One second at 48 kHz, the rate the session runs at in the checks below. It sizes the tone, the
// regions and the session range, and sec / 10 gives the 4800 samples of added silence.
samplepos_t const sec = 48000;

/* the row of a list showing text: its colour and whether it is chosen */
struct Row {
	// A missing row leaves found false and color empty, so comparing the colour with "white" or
	// "red" also fails when the text is not in the list at all.
	bool found = false;
	std::string color;
	bool selected = false;
};

// The text is looked for in the last column, so lists with different column counts share one
// lookup. The loop does not stop at a match: with two rows of the same text, the colour and
// selection of the later one are returned.
Row
row (Gtk::TreeView& v, std::string const& text)
{
	Row r;
	Glib::RefPtr<Gtk::TreeModel> m = v.get_model ();
	const int n = m->get_n_columns ();
	for (Gtk::TreeModel::iterator i = m->children ().begin (); i != m->children ().end (); ++i) {
		Glib::ustring t, c;
		i->get_value (n - 1, t);
		if (t == text) {
			r.found = true;
			// Column 1 is a colour only in a list of three columns where it holds a string. The
			// compatibility list keeps a bool there (see ticked), which must not be read into a
			// string.
			if (n == 3 && m->get_column_type (1) == G_TYPE_STRING) {
				i->get_value (1, c);
				r.color = c;
			}
			r.selected = v.get_selection ()->is_selected (i);
		}
	}
	return r;
}

/* chosen as a click would: the tree's selection */
void
pick (Gtk::TreeView& v, std::string const& text)
{
	// Takes the first match and lets the selection's own signals drive the dialog. A missing text
	// is recorded as a failure but does not stop the test, so the checks after it run on the
	// previous choice.
	Glib::RefPtr<Gtk::TreeModel> m = v.get_model ();
	const int n = m->get_n_columns ();
	for (Gtk::TreeModel::iterator i = m->children ().begin (); i != m->children ().end (); ++i) {
		Glib::ustring t;
		i->get_value (n - 1, t);
		if (t == text) {
			v.get_selection ()->select (i);
			return;
		}
	}
	ADD_FAILURE () << "no row " << text;
}

/* a click on the check box of a compatibility row */
void
tick (Gtk::TreeView& v, int n)
{
	// The check box is expected in the view's first column. The assertion returns from this helper
	// only; the calling test goes on.
	Gtk::CellRendererToggle* t = dynamic_cast<Gtk::CellRendererToggle*> (v.get_column_cell_renderer (0));
	ASSERT_TRUE (t);
	// The signal carries the row as a path string, which for a flat list is just its number: row 1
	// is "1". The renderer itself changes no data, so a tick appears only if the dialog's handler
	// writes it to the model.
	g_signal_emit_by_name (t->gobj (), "toggled", std::to_string (n).c_str ());
}

// Makes each row active in turn until the shown text matches, so the combo box's change handlers
// also run for the rows passed on the way. Choosing the third row applies the first and second
// before it. Without a match the last row stays active.
void
choose_text (Gtk::ComboBoxText& c, std::string const& text)
{
	for (int i = 0; i < (int) c.get_model ()->children ().size (); ++i) {
		c.set_active (i);
		if (c.get_active_text () == text) {
			return;
		}
	}
	ADD_FAILURE () << "no choice " << text;
}

// Compares by identity and looks at direct children only: a widget packed inside a box in the
// table does not count as being in the grid.
bool
in_grid (Gtk::Table& t, Gtk::Widget& w)
{
	for (Gtk::Widget* c : t.get_children ()) {
		if (c == &w) {
			return true;
		}
	}
	return false;
}

/* every text the dialog shows in a label, however deep */
void
collect_texts (Gtk::Widget& w, std::vector<std::string>& out)
{
	// The two casts are tried one after the other, not as alternatives, so a button contributes
	// the label packed inside it. A widget taken out of the dialog is not reached, and its text is
	// not collected.
	if (Gtk::Label* l = dynamic_cast<Gtk::Label*> (&w)) {
		out.push_back (l->get_text ());
	}
	if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (&w)) {
		for (Gtk::Widget* k : c->get_children ()) {
			collect_texts (*k, out);
		}
	}
}

/* the texts of a list or a combo box's rows, in order */
std::vector<std::string>
row_texts (Glib::RefPtr<Gtk::TreeModel> m, int column)
{
	// The model's order is kept, since callers check sorting and the position of single entries
	// with it.
	std::vector<std::string> v;
	for (Gtk::TreeModel::iterator i = m->children ().begin (); i != m->children ().end (); ++i) {
		Glib::ustring t;
		i->get_value (column, t);
		v.push_back (t);
	}
	return v;
}

// Reads the tick from the model, not from the drawn cell, so it shows what the dialog's handler
// stored. Row n must exist.
bool
ticked (Gtk::TreeView& v, int n)
{
	bool t = false;
	v.get_model ()->children ()[n]->get_value (1, t);
	return t;
}

// Turns the whole state into one string, so a single comparison covers whatever get_state writes,
// with no list of fields to keep up to date here.
std::string
state_text (ExportFormatSpecification const& spec)
{
	XMLTree t;
	t.set_root (&spec.get_state ());
	return t.write_buffer ();
}

/* expected, in this order, among what was said (other words may come
 * between: one action may announce a change more than once) */
bool
said_in_order (std::vector<std::string> const& said, std::vector<std::string> const& expected)
{
	// k counts the expected words met so far and is also the index of the next one. With said
	// "new", "changed", "saved", "changed" and expected "new", "saved", "changed", the first
	// "changed" is skipped and k ends at 3. The bound check keeps words said after the last match
	// from reading past the end.
	size_t k = 0;
	for (std::string const& s : said) {
		if (k < expected.size () && s == expected[k]) {
			++k;
		}
	}
	return k == expected.size ();
}

/* A page's format strip over a profile list of its own, wired as the page
 * wires it: the manager's list changes reach it through the event loop. */
struct Strip {
	// Declared before state, which is built on it, and shared with it, so a push or remove here is
	// seen through the state as well. The handlers and idle calls capture this: a Strip must stay
	// at its address and outlive the idle calls it has queued.
	boost::shared_ptr<ExportProfileManager::FormatList> list { new ExportProfileManager::FormatList };
	boost::shared_ptr<ExportProfileManager::FormatState> state;
	ExportFormatSelector sel;
	std::vector<std::string> said;

	static ExportFormatSpecPtr named (std::string const& n)
	{
		ExportFormatSpecPtr f (new ExportFormatSpecification);
		f->set_name (n);
		return f;
	}

	// The last name given becomes the chosen profile: "Cello", "Alto", "Bass" starts on Bass,
	// although the combo box sorts its rows. With no names the state is left without a choice from
	// here.
	Strip (std::vector<std::string> const& names, Session* s)
	{
		for (std::string const& n : names) {
			list->push_back (named (n));
		}
		// The page's settings are a specification of their own, apart from the profiles in the
		// list, so a page can differ from the profile it has chosen.
		state.reset (new ExportProfileManager::FormatState (list, named ("settings")));
		if (!list->empty ()) {
			state->format = list->back ();
		}
		// The handlers are connected before set_state, so announcements made while loading may
		// already be in said. Tests clear it before the action they want to watch.
		sel.ProfileChanged.connect ([this] { said.push_back ("changed"); });
		sel.ProfileSaved.connect ([this] (ExportFormatSpecPtr) { said.push_back ("saved"); });
		sel.ProfileEditCancelled.connect ([this] (ExportFormatSpecPtr) { said.push_back ("cancelled"); });
		// The profile is taken by value: this copy keeps it alive after the list has dropped its
		// own pointer. The list compares pointers, so another profile of the same name would stay.
		sel.ProfileRemovalAsked.connect ([this] (ExportFormatSpecPtr f) {
			said.push_back ("remove " + f->name ());
			list->remove (f);
			// The refresh waits for the event loop, so it runs after the selector has finished the
			// click that asked for the removal. A test has to call run_pending before it looks at
			// the rows.
			Glib::signal_idle ().connect_once ([this] { sel.update_format_list (); });
		});
		// The new profile goes into the list first and is then handed back as the signal's result,
		// which is how the selector learns what to edit. The profile passed in is not used: the
		// new one is called "Fresh" whatever was chosen.
		sel.NewProfileAsked.connect ([this] (ExportFormatSpecPtr) {
			said.push_back ("new");
			ExportFormatSpecPtr f = named ("Fresh");
			list->push_back (f);
			Glib::signal_idle ().connect_once ([this] { sel.update_format_list (); });
			return f;
		});
		sel.set_state (state, s);
	}

	// Gives an empty string when no row is active, so a check for a leading name fails instead of
	// reading an invalid row.
	std::string active_text ()
	{
		Gtk::TreeModel::iterator i = sel.combo ().get_active ();
		Glib::ustring t;
		if (i) {
			i->get_value (1, t);
		}
		return t;
	}
};

class ExportFormatDialogTest : public AppFixture
{
protected:
	// Set once for the suite. The tests share one editor, session and track, so each test that
	// adds a region or stores a profile has to take it away again before it ends.
	static inline Editor* ed = nullptr;
	Session* s = nullptr;

	static void SetUpTestSuite ()
	{
		// Leaving early keeps ed null, and SetUp then fails before a test touches the missing
		// program.
		if (!fresh_folders ("/tmp/mz-export-format-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
		ASSERT_TRUE (ui->session ());
		// The export tests look this track up again by its name, "Track".
		ASSERT_EQ (1u, ui->session ()->routes ().new_audio_track (1, 2, nullptr, 1, "Track").size ());
		ed = dynamic_cast<Editor*> (ui->editor_ptr ());
		// A 441 Hz sine with a peak of 0.5. That is well above the 0.1 the export test asks for,
		// so the tone can be told from silence without depending on its exact level.
		write_wav (home + "/tone.wav", (int) sec, 1,
			   [] (int i, int) { return 0.5 * std::sin (2 * M_PI * 441. * i / sec); });
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override
	{
		// ed is tested first, because ui may not be set up when the suite's preparation stopped
		// early. A fatal failure here keeps the test body from running.
		ASSERT_TRUE (ed && ui->session ());
		s = ui->session ();
	}

	// Tests open a second store on this folder to see what the export window really wrote to disk,
	// independent of what the window holds in memory.
	std::string profile_folder () const { return Glib::build_filename (user_config_directory (), "export"); }
};

} // namespace

TEST_F (ExportFormatDialogTest, AChosenFormatReddensWhatItCannotHoldAndTheChoicesReachTheProfile)
{
	// Only a name is set. The checks after show() therefore also pin down what an untouched
	// specification loads as: WAV, 16-bit and the session's 48 kHz.
	ExportFormatSpecPtr spec (new ExportFormatSpecification);
	spec->set_name ("plain");
	// The second argument tells a new profile from an existing one. Here it is false, which gives
	// the "Edit" title; the Cancel test passes true and expects "New".
	ExportFormatDialog d (spec, false);
	d.set_session (s);
	d.show ();
	run_pending ();
	EXPECT_EQ ("Edit Export Format Profile", d.get_title ());
	EXPECT_TRUE (row (d.format_view (), "WAV").selected) << "the profile's own format";
	EXPECT_TRUE (row (d.sample_rate_view (), "48 kHz").selected) << "no rate of its own: the session's";
	EXPECT_TRUE (row (d.sample_format_view (), "16-bit").selected);
	EXPECT_EQ ("Linear encoding options", d.encoding_heading ().get_text ());
	EXPECT_TRUE (d.save ().get_sensitive ());
	EXPECT_FALSE (d.src_quality_combo ().get_sensitive ()) << "the session's rate needs no conversion";

	// The rows build on each other. One without a rate keeps the rate left by the row before: the
	// 32-bit case still runs at 44.1 kHz. saveable is about the chosen combination only: 96 kHz is
	// red under MP3 while Save stays usable, until 96 kHz is itself chosen.
	struct Case {
		char const* what;
		char const* format;
		char const* rate; // or none
		// A pointer to the accessor, so each row names the list whose colour it checks. The chosen
		// format may redden a rate, and the chosen rate may redden a format.
		Gtk::TreeView& (ExportFormatDialog::*list) ();
		char const* item;
		char const* color;
		bool saveable;
	} const cases[] = {
		{ "MP3 cannot hold 96 kHz", "MP3", nullptr, &ExportFormatDialog::sample_rate_view, "96 kHz", "red",
		  true },
		{ "MP3 holds 48 kHz", "MP3", nullptr, &ExportFormatDialog::sample_rate_view, "48 kHz", "white", true },
		{ "96 kHz chosen: MP3 cannot hold it", "MP3", "96 kHz", &ExportFormatDialog::format_view, "MP3", "red",
		  false },
		{ "WAV holds 96 kHz", "WAV", "96 kHz", &ExportFormatDialog::sample_rate_view, "96 kHz", "white", true },
		{ "MP3 stays red at 96 kHz", "WAV", "96 kHz", &ExportFormatDialog::format_view, "MP3", "red", true },
		{ "44.1 kHz: MP3 back", "WAV", "44.1 kHz", &ExportFormatDialog::format_view, "MP3", "white", true },
		{ "CD-less WAV holds 32-bit", "WAV", nullptr, &ExportFormatDialog::sample_format_view, "32-bit",
		  "white", true },
		{ "FLAC holds 24-bit", "FLAC", nullptr, &ExportFormatDialog::sample_format_view, "24-bit", "white",
		  true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		pick (d.format_view (), c.format);
		if (c.rate) {
			pick (d.sample_rate_view (), c.rate);
		}
		run_pending ();
		EXPECT_EQ (c.color, row ((d.*c.list) (), c.item).color);
		EXPECT_EQ (c.saveable, d.save ().get_sensitive ());
	}
	/* what FLAC cannot hold at all is not offered: the export would refuse it */
	pick (d.format_view (), "FLAC");
	// FLAC's unsupported depths are checked with found, not with a colour: they must be absent,
	// while unsupported rates stay in their list and turn red.
	run_pending ();
	EXPECT_TRUE (row (d.sample_format_view (), "16-bit").found);
	EXPECT_TRUE (row (d.sample_format_view (), "24-bit").found);
	EXPECT_FALSE (row (d.sample_format_view (), "32-bit").found);
	EXPECT_FALSE (row (d.sample_format_view (), "float").found);

	/* the page follows the format */
	pick (d.format_view (), "Ogg Vorbis");
	// Read without run_pending in between: the options page has to change within the selection's
	// own handler, not in a later idle call.
	EXPECT_EQ ("Ogg Vorbis options", d.encoding_heading ().get_text ());
	EXPECT_TRUE (in_grid (d.encoding_grid (), d.codec_quality_combo ()));
	EXPECT_TRUE (in_grid (d.encoding_grid (), d.tag ()));
	EXPECT_TRUE (d.tag ().get_active ()) << "a WAV profile that tags where it can shows it on Ogg Vorbis";
	d.tag ().set_active (false);
	// The tick reaches the profile as soon as it is changed, long before Save is clicked.
	EXPECT_FALSE (spec->tag ());
	d.tag ().set_active (true);
	pick (d.format_view (), "Broadcast Wave");
	EXPECT_EQ ("Broadcast Wave options", d.encoding_heading ().get_text ());
	EXPECT_FALSE (in_grid (d.encoding_grid (), d.tag ()));
	// The flag follows the format. It is set by choosing Broadcast Wave and must be gone again
	// once FLAC is chosen, which is checked after Save.
	EXPECT_TRUE (spec->has_broadcast_info ());

	/* a medium ticked: only what it takes stays white; unticked, back */
	pick (d.format_view (), "WAV");
	pick (d.sample_rate_view (), "48 kHz");
	// The chosen 48 kHz and the ticked medium now contradict each other, so the rate turns red and
	// Save is blocked. Unticking has to undo both without another choice being made.
	tick (d.compatibility_view (), 0);
	run_pending ();
	EXPECT_EQ ("red", row (d.sample_rate_view (), "48 kHz").color) << "a CD holds 44.1 kHz";
	EXPECT_EQ ("red", row (d.format_view (), "Ogg Vorbis").color);
	EXPECT_FALSE (d.save ().get_sensitive ());
	tick (d.compatibility_view (), 0);
	EXPECT_EQ ("white", row (d.sample_rate_view (), "48 kHz").color);
	EXPECT_TRUE (d.save ().get_sensitive ());
	EXPECT_EQ (0, d.compatibility_view ().get_selection ()->count_selected_rows ()) << "never highlighted";

	/* the values chosen are the profile's */
	pick (d.format_view (), "FLAC");
	pick (d.sample_rate_view (), "44.1 kHz");
	pick (d.sample_format_view (), "24-bit");
	pick (d.dither_type_view (), "Triangular");
	d.trim_end ().set_active (true);
	d.normalize ().set_active (true);
	d.loudness ().set_active (true);
	d.loudness_target ().set_value (-16);
	d.name ().set_text ("Master");
	d.command ().set_text ("flac --test %f");
	d.cue ().set_active (true);
	// With loudness chosen, only the loudness and true peak targets count, so the peak target is
	// greyed out although normalising is on.
	EXPECT_FALSE (d.peak_target ().get_sensitive ());
	EXPECT_TRUE (d.true_peak ().get_sensitive ());
	EXPECT_TRUE (d.src_quality_combo ().get_sensitive ()) << "44.1 kHz is converted from 48";
	// This is the row, not the enum value. Row 3 is "Linear", which comes before "Zero order hold"
	// in the list though its value is the higher one, so SRC_Linear is expected below.
	d.src_quality_combo ().set_active (3);
	// The text starts at the colon because the name is not part of it: "Master" has been typed
	// above and does not appear.
	EXPECT_EQ (": FLAC 24-bit 44100 Hz, normalised (loudness), dithered, trimmed, CUE",
		   d.description ().get_text ());
	EXPECT_TRUE (d.save ().get_sensitive ());
	d.save ().clicked ();
	EXPECT_EQ (ExportFormatBase::F_FLAC, spec->format_id ());
	EXPECT_FALSE (spec->has_broadcast_info ());
	EXPECT_EQ (44100u, spec->sample_rate ());
	EXPECT_EQ (ExportFormatBase::SF_24, spec->sample_format ());
	EXPECT_EQ (ExportFormatBase::D_Tri, spec->dither_type ());
	EXPECT_EQ (ExportFormatBase::SRC_Linear, spec->src_quality ());
	EXPECT_TRUE (spec->trim_end () && spec->normalize () && spec->normalize_loudness () && spec->with_cue ());
	EXPECT_EQ (-16.f, spec->normalize_lufs ());
	EXPECT_EQ ("Master", spec->name ());
	EXPECT_EQ ("flac --test %f", spec->command ());

	/* kept and read back by the store as chosen */
	std::string const folder = home + "/profiles";
	// The folder is separate from the one the export window uses, so this profile is not counted
	// by the tests that expect an empty list or exactly one stored profile.
	ExportProfileStore store (folder);
	spec->set_id ("master-1");
	ASSERT_TRUE (store.save_format (*spec)) << store.errors ();
	std::vector<ExportFormatSpecPtr> back = store.load_formats ();
	ASSERT_EQ (1u, back.size ());
	EXPECT_EQ (spec->description (true), back[0]->description (true));
	// Checked on its own, since the description shown in the dialog above does not mention the
	// conversion quality.
	EXPECT_EQ (ExportFormatBase::SRC_Linear, back[0]->src_quality ());
}

TEST_F (ExportFormatDialogTest, CancelPutsTheProfileBackAsItWasWhenTheEditorOpened)
{
	ExportFormatSpecPtr spec (new ExportFormatSpecification);
	spec->set_name ("kept");
	spec->set_format_id (ExportFormatBase::F_AIFF);
	spec->set_sample_format (ExportFormatBase::SF_24);
	// Differs from the session's 48 kHz, so the check below can tell the profile's own rate from
	// the fallback to the session's.
	spec->set_sample_rate (96000);
	ExportFormatDialog d (spec, true);
	d.set_session (s);
	d.show ();
	run_pending ();
	EXPECT_EQ ("New Export Format Profile", d.get_title ());
	EXPECT_TRUE (row (d.sample_rate_view (), "96 kHz").selected) << "its own rate kept";
	EXPECT_TRUE (row (d.sample_format_view (), "24-bit").selected);

	pick (d.format_view (), "MP3");
	pick (d.sample_rate_view (), "22.05 kHz");
	d.name ().set_text ("changed");
	d.normalize ().set_active (true);
	// Edits go straight into the shared specification while the editor is open. Cancel therefore
	// cannot just close the window: it has to put back the state the dialog found when it opened.
	EXPECT_EQ (ExportFormatBase::F_MP3, spec->format_id ());
	d.cancel ().clicked ();
	run_pending ();
	EXPECT_EQ ("kept", spec->name ());
	EXPECT_EQ (ExportFormatBase::F_AIFF, spec->format_id ());
	EXPECT_EQ (ExportFormatBase::SF_24, spec->sample_format ());
	EXPECT_EQ (96000u, spec->sample_rate ());
	EXPECT_FALSE (spec->normalize ());
	EXPECT_EQ ("kept", d.name ().get_text ()) << "the controls reloaded";
	EXPECT_TRUE (row (d.format_view (), "AIFF").selected);
	EXPECT_FALSE (d.normalize ().get_active ());
}

TEST_F (ExportFormatDialogTest, AProfileMadeOnTheFilePageIsStoredAndExportedAsChosen)
{
	boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (s->routes ().route_by_name ("Track"));
	ASSERT_TRUE (t);
	auto srcs = s->media ().import_audio_file (home + "/tone.wav");
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	boost::shared_ptr<SORREL::Region> r = SORREL::AudioRegion::create (*s, sl, "tone", 0, sec);
	t->playlist ()->add_region (r, 0);
	// Gives the session export a span: one second from the start, the same length as the region
	// just added.
	s->ranges ().maybe_update_session_range (0, sec);
	std::string const out = home + "/out";
	std::filesystem::create_directories (out);

	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	ExportFormatSelector& sel = d.format_selector ();
	// Holds only if no earlier test left a profile in the store, which is why the tests that make
	// one on a page remove it again.
	EXPECT_FALSE (sel.edit_button ().get_sensitive ()) << "no profile yet";
	EXPECT_TRUE (sel.new_button ().get_sensitive ());

	std::string title;
	// The answers must be started before the click that opens the editor, as the edits run from
	// inside that click while the dialog is open. a.done afterwards proves that the dialog did
	// appear and was answered.
	Answers a { { { false, Gtk::RESPONSE_APPLY, [&] (GtkWidget* w) {
			       ExportFormatDialog* f = dynamic_cast<ExportFormatDialog*> (Glib::wrap (GTK_WINDOW (w)));
			       // Inside the lambda a failed assertion leaves only the lambda. The test itself
			       // continues and has to notice through the later checks.
			       ASSERT_TRUE (f);
			       title = f->get_title ();
			       pick (f->format_view (), "FLAC");
			       pick (f->sample_rate_view (), "44.1 kHz");
			       pick (f->sample_format_view (), "24-bit");
			       f->name ().set_text ("For the CD");
			       /* a tenth of a second before the sound */
			       f->silence_start ().set_mode (AudioClock::Samples);
			       f->silence_start ().set (sec / 10, true);
			       f->add_silence_start ().set_active (true);
			       EXPECT_TRUE (f->save ().get_sensitive ());
		       } } } };
	a.start ();
	sel.new_button ().clicked ();
	run_pending ();
	ASSERT_EQ (1u, a.done);
	EXPECT_EQ ("New Export Format Profile", title);
	EXPECT_TRUE (sel.edit_button ().get_sensitive ());
	// The combo boxes on the page must follow the saved profile, or the export would be described
	// by other values than the ones it uses.
	EXPECT_EQ ("FLAC", d.type_combo ().get_active_text ()) << "the page shows the profile";
	EXPECT_EQ ("24-bit integer", d.depth_combo ().get_active_text ());
	EXPECT_EQ ("44100 Hz", d.rate_combo ().get_active_text ());

	ExportProfileStore store (profile_folder ());
	std::vector<ExportFormatSpecPtr> kept = store.load_formats ();
	ASSERT_EQ (1u, kept.size ()) << store.errors ();
	EXPECT_EQ ("For the CD", kept[0]->name ());
	EXPECT_EQ (ExportFormatBase::F_FLAC, kept[0]->format_id ());
	EXPECT_EQ (ExportFormatBase::SF_24, kept[0]->sample_format ());
	EXPECT_EQ (44100u, kept[0]->sample_rate ());
	// Still 4800, counted at the session's rate. The conversion to 44.1 kHz concerns the written
	// file, not the stored length.
	EXPECT_EQ (sec / 10, convert_to_samples (*s, kept[0]->silence_beginning ()));

	d.folder_entry ().set_text (out);
	d.label_entry ().set_text ("cd");
	ASSERT_TRUE (d.export_button ()->get_sensitive ()) << d.warning_text ();
	d.export_button ()->clicked ();
	run_pending ();
	EXPECT_EQ ("", d.failure ());
	// libsndfile wants the format field to be zero when a file is opened for reading; the empty
	// braces see to that.
	SF_INFO info {};
	SNDFILE* sf = sf_open ((out + "/cd.flac").c_str (), SFM_READ, &info);
	ASSERT_TRUE (sf) << "no file";
	// One float per frame and channel. sf_readf_float is then given the number of frames, not of
	// floats.
	std::vector<float> v (info.frames * info.channels);
	sf_readf_float (sf, v.data (), info.frames);
	sf_close (sf);
	EXPECT_EQ (SF_FORMAT_FLAC | SF_FORMAT_PCM_24, info.format);
	EXPECT_EQ (44100, info.samplerate);
	/* the second at 44.1 kHz after the added tenth */
	EXPECT_EQ (44100 + 4410, info.frames);
	float before = 0, after = 0;
	// Only the first channel is looked at. The split is at 4400, ten frames short of the computed
	// 4410, so the frames right at the join are not held to exact silence.
	for (sf_count_t f = 0; f < info.frames; ++f) {
		(f < 4400 ? before : after) = std::max (f < 4400 ? before : after, std::fabs (v[f * info.channels]));
	}
	// Exactly zero, not merely quiet: added silence must not carry any of the tone, and this
	// profile was saved without choosing a dither.
	EXPECT_EQ (0.f, before) << "silence first";
	EXPECT_GT (after, 0.1f) << "then the tone";

	/* the tab names the profile while the page writes its type, and the
	 * type the page writes once another is chosen there */
	ExportFileNotebook::FilePage& page = *d.file_notebook ().file_pages ()[0];
	EXPECT_EQ ("Format 1: For the CD", page.tab_label ().get_text ());
	// Choosing a type on the page changes the page's settings but not the stored profile. The tab
	// drops the profile's name while the two differ and takes it back once the page agrees again.
	choose_text (d.type_combo (), "WAV");
	EXPECT_EQ ("Format 1: WAV", page.tab_label ().get_text ());
	choose_text (d.type_combo (), "FLAC");
	EXPECT_EQ ("Format 1: For the CD", page.tab_label ().get_text ());

	/* the next window opens on the stored profile; Remove takes it away */
	ExportDialog e (*ed, "Export", ExportDialog::SessionExport);
	e.set_session (s);
	// Also shows that trying WAV in the first window did not reach the stored profile.
	EXPECT_EQ ("FLAC", e.type_combo ().get_active_text ());
	Answers yes { { { true, Gtk::RESPONSE_YES } } };
	yes.start ();
	e.format_selector ().remove_button ().clicked ();
	run_pending ();
	EXPECT_EQ (1u, yes.done);
	EXPECT_NE (std::string::npos, yes.texts[0].find ("Do you really want to remove the format?"));
	// Read from disk again through the store opened earlier, so the removal is shown to have
	// deleted the file and not only the row.
	EXPECT_TRUE (store.load_formats ().empty ());
	EXPECT_FALSE (e.format_selector ().edit_button ().get_sensitive ());
	// The track belongs to the whole suite; a region left here would end up in the next test's
	// export.
	t->playlist ()->clear ();
}

/* A Broadcast Wave profile from the editor writes the broadcast chunk:
 * the session's name and the program, the span's start as the time
 * reference, and loudness fields that say nothing was measured. Read from
 * the file's bytes. */
TEST_F (ExportFormatDialogTest, ABroadcastWaveProfileWritesTheBroadcastChunk)
{
	boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (s->routes ().route_by_name ("Track"));
	ASSERT_TRUE (t);
	auto srcs = s->media ().import_audio_file (home + "/tone.wav");
	SORREL::Region::SourceList sl (srcs.begin (), srcs.end ());
	t->playlist ()->add_region (SORREL::AudioRegion::create (*s, sl, "tone", 0, sec), 0);
	s->ranges ().maybe_update_session_range (0, sec);
	std::string const out = home + "/bwf";
	std::filesystem::create_directories (out);

	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	Answers a { { { false, Gtk::RESPONSE_APPLY, [&] (GtkWidget* w) {
			       ExportFormatDialog* f = dynamic_cast<ExportFormatDialog*> (Glib::wrap (GTK_WINDOW (w)));
			       ASSERT_TRUE (f);
			       pick (f->format_view (), "Broadcast Wave");
			       pick (f->sample_format_view (), "24-bit");
			       f->name ().set_text ("Broadcast");
		       } } } };
	a.start ();
	d.format_selector ().new_button ().clicked ();
	run_pending ();
	ASSERT_EQ (1u, a.done);
	d.folder_entry ().set_text (out);
	d.label_entry ().set_text ("air");
	ASSERT_TRUE (d.export_button ()->get_sensitive ()) << d.warning_text ();
	d.export_button ()->clicked ();
	run_pending ();
	EXPECT_EQ ("", d.failure ());

	FILE* f = fopen ((out + "/air.wav").c_str (), "rb");
	ASSERT_TRUE (f) << "no file";
	std::vector<unsigned char> b;
	unsigned char buf[65536];
	// Reads until fread returns 0, so the file may be longer than the buffer. Only the n bytes
	// actually read are appended.
	for (size_t n; (n = fread (buf, 1, sizeof (buf), f)) > 0;) {
		b.insert (b.end (), buf, buf + n);
	}
	fclose (f);
	// Assembles a little-endian number of up to four bytes, starting from the last one: the bytes
	// 0x10 0x27 give 0x27 << 8 | 0x10 = 10000.
	auto le = [&b] (size_t at, int bytes) {
		uint32_t v = 0;
		for (int i = bytes - 1; i >= 0; --i) {
			v = (v << 8) | b[at + i];
		}
		return v;
	};
	// Zero can stand for "not found", because a chunk's body begins at byte 20 or later.
	size_t bext = 0;
	// Starts behind the 12 bytes of the RIFF header. Each step skips a chunk's 8-byte header, its
	// body and the pad byte after an odd size: 603 bytes of body advance by 8 + 603 + 1 = 612.
	// Without the pad the walk would lose its place after the first odd chunk.
	for (size_t at = 12; at + 8 <= b.size () && !bext; at += 8 + le (at + 4, 4) + (le (at + 4, 4) & 1)) {
		if (std::string (b.begin () + at, b.begin () + at + 4) == "bext") {
			bext = at + 8;
		}
	}
	ASSERT_NE (0u, bext) << "no bext chunk";
	// Cuts a fixed-width field at its first zero byte. A field filled to its last byte has none;
	// find then returns npos and the whole field is kept. Offsets count from the chunk's body, not
	// from the start of the file.
	auto text = [&b, bext] (size_t at, size_t size) {
		std::string t (b.begin () + bext + at, b.begin () + bext + at + size);
		return t.substr (0, t.find ('\0'));
	};
	EXPECT_EQ (s->name (), text (0, 256));
	EXPECT_EQ ("MartenZeta", text (256, 32));
	EXPECT_EQ ((uint32_t) s->ranges ().current_start_sample (), le (bext + 338, 4)) << "the time reference";
	EXPECT_EQ (2u, le (bext + 346, 2)) << "the chunk's version";
	// Five neighbouring two-byte fields, at 412, 414, 416, 418 and 420 from the start of the body.
	for (int i = 0; i < 5; ++i) {
		EXPECT_EQ (0x7fffu, le (bext + 412 + 2 * i, 2)) << "loudness field " << i << " not measured";
	}
	std::filesystem::remove_all (out);
	/* the stored profile goes with the test */
	Answers yes { { { true, Gtk::RESPONSE_YES } } };
	yes.start ();
	d.format_selector ().remove_button ().clicked ();
	run_pending ();
	EXPECT_EQ (1u, yes.done);
	t->playlist ()->clear ();
}

TEST_F (ExportFormatDialogTest, TheEditorShowsItsTextsAndEachFormatItsOwnPage)
{
	ExportFormatSpecPtr spec (new ExportFormatSpecification);
	// Not chosen at random: 60 must come up as "Medium (60%)", row 3 of the codec quality list, on
	// each page that has that list.
	spec->set_codec_quality (60);
	ExportFormatDialog d (spec, false);
	d.set_session (s);
	d.show ();
	run_pending ();

	std::vector<std::string> texts;
	// Walks the dialog as it is now, on the WAV page, so these texts have to be present without
	// choosing another format.
	collect_texts (d, texts);
	for (char const* t :
	     { "Label: ",
	       "Normalize:",
	       "Peak",
	       "dBFS",
	       "Loudness",
	       "LUFS",
	       "\u2227",
	       "dBTP",
	       "Trim silence at start",
	       "Add silence at start:",
	       "Trim silence at end",
	       "Add silence at end:",
	       "Command to run post-export\n(%f=file path, %d=directory, %b=basename, see tooltip for more):",
	       "Compatibility",
	       "Quality",
	       "File format",
	       "Sample rate",
	       "Sample rate conversion quality:",
	       "Sample Format",
	       "Dithering",
	       "Create CUE file for disk-at-once CD/DVD creation",
	       "Create TOC file for disk-at-once CD/DVD creation",
	       "Create chapter mark file for MP4 chapter marks" }) {
		EXPECT_NE (texts.end (), std::find (texts.begin (), texts.end (), t)) << "missing: " << t;
	}
	// Asked of the button itself, because the WAV page does not hold it in its grid and the walk
	// above would not meet its label.
	EXPECT_EQ ("Tag file with session's metadata", d.tag ().get_label ());
	// A position of 0 means the text begins with the colon, not just that it contains one.
	EXPECT_EQ (0u, d.description ().get_text ().find (": ")) << d.description ().get_text ();
	EXPECT_NE (std::string::npos, d.loudness ().get_tooltip_text ().find ("Normalize to EBU-R128 LUFS target"));
	EXPECT_EQ (0u, d.command ().get_tooltip_text ().find ("%a Artist name\n%b File's base-name\n"));

	/* the conversion qualities: 4 before 3, and the best first */
	EXPECT_EQ ((std::vector<std::string> { "Best (sinc)", "Medium (sinc)", "Fast (sinc)", "Linear",
					       "Zero order hold" }),
		   row_texts (d.src_quality_combo ().get_model (), 1));
	// The enum values are read beside the texts because the order differs from the numbering:
	// Linear is 4 and sits before Zero order hold, which is 3. Code that took the row number for
	// the value would swap the last two.
	std::vector<int> values;
	for (Gtk::TreeModel::iterator i = d.src_quality_combo ().get_model ()->children ().begin ();
	     i != d.src_quality_combo ().get_model ()->children ().end (); ++i) {
		ExportFormatBase::SRCQuality q;
		i->get_value (0, q);
		values.push_back ((int) q);
	}
	EXPECT_EQ ((std::vector<int> { 0, 1, 2, 4, 3 }), values);
	EXPECT_EQ (0, d.src_quality_combo ().get_active_row_number ());

	for (Gtk::SpinButton* sp : { &d.peak_target (), &d.loudness_target (), &d.true_peak () }) {
		EXPECT_EQ (-90, sp->get_adjustment ()->get_lower ());
		EXPECT_EQ (0, sp->get_adjustment ()->get_upper ());
		EXPECT_DOUBLE_EQ (0.1, sp->get_adjustment ()->get_step_increment ());
		EXPECT_EQ (2u, sp->get_digits ());
	}

	// What each format's page must hold: lists stands for both the sample format and the dither
	// list, codec for the quality combo box and tag for the tag button. rows shows that the grid
	// is resized as well, so that nothing of a larger page stays behind.
	struct Page {
		char const* format;
		char const* heading;
		guint rows;
		bool lists, codec, tag;
	} const pages[] = {
		{ "WAV", "Linear encoding options", 2, true, false, false },
		{ "AIFF", "Linear encoding options", 2, true, false, false },
		{ "Broadcast Wave", "Broadcast Wave options", 2, true, false, false },
		{ "FLAC", "FLAC options", 3, true, false, true },
		{ "Ogg Vorbis", "Ogg Vorbis options", 2, false, true, true },
		{ "MP3", "FFMPEG/MP3 options", 2, false, true, true },
	};
	for (Page const& p : pages) {
		SCOPED_TRACE (p.format);
		pick (d.format_view (), p.format);
		EXPECT_EQ (p.heading, d.encoding_heading ().get_text ());
		EXPECT_EQ (p.rows, d.encoding_grid ().property_n_rows ().get_value ());
		EXPECT_EQ (p.lists, in_grid (d.encoding_grid (), d.sample_format_view ()));
		EXPECT_EQ (p.lists, in_grid (d.encoding_grid (), d.dither_type_view ()));
		EXPECT_EQ (p.codec, in_grid (d.encoding_grid (), d.codec_quality_combo ()));
		EXPECT_EQ (p.tag, in_grid (d.encoding_grid (), d.tag ()));
		// Checked only where the combo box is on the page; for the other formats it is no part of
		// what the user sees.
		if (p.codec) {
			/* the engine's order, on the profile's own quality */
			EXPECT_EQ ((std::vector<std::string> { "Encoder default", "Low (0%)", "Moderate (40%)",
							       "Medium (60%)", "High (80%)", "Very High (100%)" }),
				   row_texts (d.codec_quality_combo ().get_model (), 1));
			EXPECT_EQ (3, d.codec_quality_combo ().get_active_row_number ());
		}
	}
	// Row 4 is "High (80%)". MP3 was the last page visited, so the combo box is in use and its
	// change must reach the profile.
	d.codec_quality_combo ().set_active (4);
	EXPECT_EQ (80, spec->codec_quality ());
}

TEST_F (ExportFormatDialogTest, NormalisingSendsAllItsValuesAndOnlyTheChosenTargetsAreSensitive)
{
	ExportFormatSpecPtr spec (new ExportFormatSpecification);
	ExportFormatDialog d (spec, false);
	// The dialog is not shown in this test: loading the controls and sending their values must
	// work from set_session alone.
	d.set_session (s);
	EXPECT_EQ (0, d.peak_target ().get_value ());
	EXPECT_EQ (-23, d.loudness_target ().get_value ());
	EXPECT_EQ (-1, d.true_peak ().get_value ());

	// The first two columns are the input, the rest the expected sensitivity. The peak target
	// needs normalising on and peak chosen; the other two need it on and loudness chosen. With
	// normalising off, all three are grey.
	struct Case {
		bool on, loudness;
		bool peak, lufs, dbtp;
	} const cases[] = {
		{ false, false, false, false, false },
		{ false, true, false, false, false },
		{ true, false, true, false, false },
		{ true, true, false, true, true },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (std::string (c.on ? "on" : "off") + (c.loudness ? ", loudness" : ", peak"));
		d.normalize ().set_active (c.on);
		(c.loudness ? static_cast<Gtk::RadioButton&> (d.loudness ()) : d.peak ()).set_active (true);
		EXPECT_EQ (c.peak, d.peak_target ().get_sensitive ());
		EXPECT_EQ (c.lufs, d.loudness_target ().get_sensitive ());
		EXPECT_EQ (c.dbtp, d.true_peak ().get_sensitive ());
		// The switches themselves stay usable in each case, so the kind can be chosen before
		// normalising is turned on. The second row shows that this choice reaches the profile
		// while it is off.
		EXPECT_TRUE (d.normalize ().get_sensitive () && d.peak ().get_sensitive () &&
			     d.loudness ().get_sensitive ());
		EXPECT_EQ (c.on, spec->normalize ());
		EXPECT_EQ (c.loudness, spec->normalize_loudness ());
	}

	/* one control changed: the other values are sent again as shown */
	spec->set_normalize_lufs (-5);
	spec->set_normalize_dbtp (-7);
	spec->set_normalize (false);
	d.peak_target ().set_value (-3);
	EXPECT_FLOAT_EQ (-3.f, spec->normalize_dbfs ());
	EXPECT_FLOAT_EQ (-23.f, spec->normalize_lufs ());
	EXPECT_FLOAT_EQ (-1.f, spec->normalize_dbtp ());
	EXPECT_TRUE (spec->normalize ());
}

TEST_F (ExportFormatDialogTest, AddedSilenceOfEveryKindLoadsTickedInItsOwnClockMode)
{
	auto timecode = [] (uint32_t frames, uint32_t subframes) {
		AnyTime t;
		t.type = AnyTime::Timecode;
		t.timecode.frames = frames;
		t.timecode.subframes = subframes;
		return t;
	};
	// The values are a length, not a position, so they count from zero: (0, 1, 0) is one beat,
	// where a position would start at bar 1, beat 1.
	auto bbt = [] (uint32_t bars, uint32_t beats, uint32_t ticks) {
		AnyTime t;
		t.type = AnyTime::BBT;
		t.bbt = BBT_Time (bars, beats, ticks);
		return t;
	};
	AnyTime samples, seconds, no_samples;
	samples.type = AnyTime::Samples;
	samples.samples = 4800;
	// The count is left at its default and must load as no silence, although a type has been set.
	no_samples.type = AnyTime::Samples;
	seconds.type = AnyTime::Seconds;
	seconds.seconds = 0.5;
	struct Case {
		char const* what;
		AnyTime t;
		bool ticked;
		AudioClock::Mode mode;
	} const cases[] = {
		{ "no samples", no_samples, false, AudioClock::Samples },
		{ "one frame", timecode (1, 0), true, AudioClock::Timecode },
		{ "subframes do not count", timecode (0, 40), false, AudioClock::Timecode },
		{ "a beat", bbt (0, 1, 0), true, AudioClock::BBT },
		{ "a tick", bbt (0, 0, 1), true, AudioClock::BBT },
		{ "samples", samples, true, AudioClock::Samples },
		{ "seconds", seconds, true, AudioClock::MinSec },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		ExportFormatSpecPtr spec (new ExportFormatSpecification);
		spec->set_silence_beginning (c.t);
		spec->set_silence_end (c.t);
		ExportFormatDialog d (spec, false);
		d.set_session (s);
		EXPECT_EQ (c.ticked, d.add_silence_start ().get_active ());
		EXPECT_EQ (c.ticked, d.add_silence_end ().get_active ());
		EXPECT_EQ (c.mode, d.silence_start ().mode ());
		EXPECT_EQ (c.mode, d.silence_end ().mode ());
		// Holds for the unticked cases as well: 40 subframes leave the box empty, yet the clock
		// still shows their length. The 0.5 seconds come out as 24000 samples at 48 kHz.
		EXPECT_EQ (convert_to_samples (*s, c.t), d.silence_start ().current_duration (0));
	}

	/* unticked: none sent, the clock kept; ticked again: the clock's */
	ExportFormatSpecPtr spec (new ExportFormatSpecification);
	spec->set_silence_beginning (samples);
	{
		ExportFormatDialog d (spec, false);
		d.set_session (s);
		d.add_silence_start ().set_active (false);
		EXPECT_FALSE (spec->silence_beginning ().not_zero ());
		EXPECT_EQ (4800, d.silence_start ().current_duration (0));
		// Setting the clock while the box is empty sends nothing visible to the profile yet; the
		// tick on the next line has to pick up 9600 and not the 4800 loaded first.
		d.silence_start ().set (9600, true);
		d.add_silence_start ().set_active (true);
		EXPECT_EQ (AnyTime::Samples, spec->silence_beginning ().type);
		EXPECT_EQ (9600, spec->silence_beginning ().samples);
		/* a clock in seconds keeps the time in seconds */
		d.silence_start ().set_mode (AudioClock::Seconds);
		// Unticking and ticking again makes the dialog send the clock's value anew, now in its new
		// unit: 9600 samples / 48000 = 0.2 seconds.
		d.add_silence_start ().set_active (false);
		d.add_silence_start ().set_active (true);
		EXPECT_EQ (AnyTime::Seconds, spec->silence_beginning ().type);
		EXPECT_DOUBLE_EQ (0.2, spec->silence_beginning ().seconds);
	}
	// A second editor on the same profile, opened after the first is gone. The stored type is
	// seconds, and that loads as the MinSec mode even though the clock was in Seconds mode when
	// the value was sent.
	ExportFormatDialog again (spec, false);
	again.set_session (s);
	EXPECT_EQ (AudioClock::MinSec, again.silence_start ().mode ());
	EXPECT_EQ (9600, again.silence_start ().current_duration (0));
}

TEST_F (ExportFormatDialogTest, CancelPutsEveryFieldBackAndClosingKeepsTheChanges)
{
	ExportFormatSpecPtr spec (new ExportFormatSpecification);
	spec->set_name ("saved");
	spec->set_format_id (ExportFormatBase::F_FLAC);
	spec->set_tag_support (true);
	spec->set_tag (true);
	spec->set_sample_format (ExportFormatBase::SF_24);
	spec->set_dither_type (ExportFormatBase::D_Tri);
	spec->set_sample_rate (96000);
	spec->set_src_quality (ExportFormatBase::SRC_SincFast);
	spec->set_normalize (true);
	spec->set_normalize_loudness (true);
	spec->set_normalize_lufs (-18);
	spec->set_trim_beginning (true);
	spec->set_with_toc (true);
	AnyTime tenth;
	tenth.type = AnyTime::Samples;
	tenth.samples = 4800;
	spec->set_silence_end (tenth);
	// Taken after the last setter, so it is the full state that Cancel has to reproduce.
	std::string const saved = state_text (*spec);

	{
		ExportFormatDialog d (spec, false);
		d.set_session (s);
		d.show ();
		run_pending ();
		// SRC_SincFast is "Fast (sinc)", the third row.
		EXPECT_EQ (2, d.src_quality_combo ().get_active_row_number ());
		EXPECT_TRUE (d.tag ().get_active ());
		// Each control is moved away from what the profile holds, so a field that Cancel forgets
		// to put back shows up in the comparison of the two states.
		d.name ().set_text ("changed");
		d.command ().set_text ("echo %f");
		d.normalize ().set_active (false);
		d.peak ().set_active (true);
		d.loudness_target ().set_value (-30);
		d.trim_start ().set_active (false);
		d.trim_end ().set_active (true);
		d.cue ().set_active (true);
		d.toc ().set_active (false);
		d.mp4chaps ().set_active (true);
		d.tag ().set_active (false);
		pick (d.format_view (), "AIFF");
		pick (d.sample_rate_view (), "44.1 kHz");
		pick (d.sample_format_view (), "16-bit");
		pick (d.dither_type_view (), "Rectangular");
		d.src_quality_combo ().set_active (4);
		// Without this the comparison after Cancel would prove nothing: it would also pass if the
		// edits had not reached the profile.
		ASSERT_NE (saved, state_text (*spec));
		d.cancel ().clicked ();
		run_pending ();
		EXPECT_EQ (saved, state_text (*spec));
		EXPECT_EQ ("saved", d.name ().get_text ()) << "the controls reloaded";
		EXPECT_EQ ("", d.command ().get_text ());
		EXPECT_TRUE (row (d.format_view (), "FLAC").selected);
		EXPECT_FALSE (row (d.format_view (), "AIFF").selected);
		EXPECT_TRUE (row (d.sample_rate_view (), "96 kHz").selected);
		EXPECT_TRUE (row (d.sample_format_view (), "24-bit").selected);
		EXPECT_TRUE (row (d.dither_type_view (), "Triangular").selected);
		EXPECT_TRUE (d.normalize ().get_active () && d.loudness ().get_active ());
		EXPECT_EQ (2, d.src_quality_combo ().get_active_row_number ());

		/* the unticked silence comes back ticked with the clock's length */
		d.add_silence_end ().set_active (false);
		d.silence_end ().set (9600, true);
		d.cancel ().clicked ();
		EXPECT_TRUE (d.add_silence_end ().get_active ());
		EXPECT_EQ (9600, convert_to_samples (*s, spec->silence_end ()));
	}

	// Opened once the first dialog is destroyed, so that only one editor works on the profile.
	ExportFormatDialog d (spec, false);
	d.set_session (s);
	d.show ();
	run_pending ();
	d.name ().set_text ("kept on close");
	// The event a window manager sends when the window is closed. The window has to be realized
	// first, hence show() and run_pending above.
	GdkEvent* ev = gdk_event_new (GDK_DELETE);
	// The event owns a reference to its window and gdk_event_free releases it, so one is added
	// here. Otherwise the dialog's own reference would be dropped.
	ev->any.window = GDK_WINDOW (g_object_ref (d.get_window ()->gobj ()));
	gtk_main_do_event (ev);
	gdk_event_free (ev);
	run_pending ();
	EXPECT_FALSE (d.get_visible ());
	// Closing is neither Save nor Cancel: the edits already made in the shared profile simply
	// stay.
	EXPECT_EQ ("kept on close", spec->name ());
}

TEST_F (ExportFormatDialogTest, TheListsFollowTheEngineWithoutWritingItsChoiceBack)
{
	ExportFormatSpecPtr spec (new ExportFormatSpecification);
	spec->set_format_id (ExportFormatBase::F_WAV);
	// Float takes no dither, so this profile starts in the state where the dither colours should
	// be red. The checks below show that they turn red only on a later change of depth, not while
	// the list is first filled.
	spec->set_sample_format (ExportFormatBase::SF_Float);
	ExportFormatDialog d (spec, false);
	d.set_session (s);
	d.show ();
	run_pending ();

	/* a fresh dither list is white whatever the engine thinks of it */
	EXPECT_TRUE (row (d.sample_format_view (), "float").selected);
	EXPECT_EQ ("white", row (d.dither_type_view (), "Triangular").color);
	pick (d.sample_format_view (), "24-bit");
	EXPECT_EQ ("white", row (d.dither_type_view (), "Triangular").color);
	pick (d.sample_format_view (), "float");
	EXPECT_EQ ("red", row (d.dither_type_view (), "Triangular").color) << "float takes no dither";
	EXPECT_EQ ("white", row (d.dither_type_view (), "None").color);

	/* FLAC holds no float: the engine picks the nearest depth below and
	 * the list follows it */
	pick (d.format_view (), "FLAC");
	EXPECT_FALSE (row (d.sample_format_view (), "float").found) << "not offered";
	// The selected row and the profile must agree after the engine has replaced float by 24-bit.
	EXPECT_TRUE (row (d.sample_format_view (), "24-bit").selected);
	EXPECT_EQ (ExportFormatBase::SF_24, spec->sample_format ());
	// Following the engine must leave one format chosen, with no second row selected along the
	// way.
	EXPECT_EQ (1, d.format_view ().get_selection ()->count_selected_rows ());

	/* two media ticked stay ticked; a click on a name highlights nothing */
	tick (d.compatibility_view (), 0);
	tick (d.compatibility_view (), 1);
	EXPECT_TRUE (ticked (d.compatibility_view (), 0));
	EXPECT_TRUE (ticked (d.compatibility_view (), 1));
	// Selects the row as a click on its text would. The view has to refuse it, since ticks alone
	// say which media are chosen.
	d.compatibility_view ().get_selection ()->select (d.compatibility_view ().get_model ()->children ()[1]);
	EXPECT_EQ (0, d.compatibility_view ().get_selection ()->count_selected_rows ());
	EXPECT_EQ ("red", row (d.format_view (), "MP3").color);
	tick (d.compatibility_view (), 0);
	tick (d.compatibility_view (), 1);
	EXPECT_FALSE (ticked (d.compatibility_view (), 0) || ticked (d.compatibility_view (), 1));
	EXPECT_EQ ("white", row (d.format_view (), "MP3").color);

	/* a rate turned red is drawn differently */
	pick (d.format_view (), "WAV");
	run_pending ();
	Glib::RefPtr<Gdk::Pixbuf> white, red;
	// The area returned by the first grab is reused to compare both pictures, so the same part of
	// the list is looked at each time.
	PixelBox const box = grab_face (d.sample_rate_view (), white);
	pick (d.format_view (), "MP3");
	ASSERT_EQ ("red", row (d.sample_rate_view (), "96 kHz").color);
	grab_face (d.sample_rate_view (), red);
	// The colour checks elsewhere read only the model. This one shows that the renderer uses it:
	// the format changes from WAV to MP3 and the list must look different.
	EXPECT_GT (differing_pixels (white, red, box), 20);
}

/* Each format against each rate and depth: red where the format cannot
 * hold it, as libsndfile's own check of the pair says for the depths. */
TEST_F (ExportFormatDialogTest, EveryFormatReddensTheRatesAndDepthsItCannotHold)
{
	ExportFormatSpecPtr spec (new ExportFormatSpecification);
	ExportFormatDialog d (spec, false);
	d.set_session (s);
	// Broadcast Wave is checked as plain WAV, since both take the same depths. The two formats
	// with 0 have no depth list on their page, so only their rates are compared.
	struct Format {
		char const* name;
		int sndfile; // 0: no depths of its own
		uint32_t top_rate;
	} const formats[] = {
		{ "WAV", SF_FORMAT_WAV, 192000 },
		{ "AIFF", SF_FORMAT_AIFF, 192000 },
		{ "Broadcast Wave", SF_FORMAT_WAV, 192000 },
		{ "FLAC", SF_FORMAT_FLAC, 192000 },
		{ "Ogg Vorbis", 0, 192000 },
		{ "MP3", 0, 48000 },
	};
	struct Rate {
		char const* name;
		uint32_t hz;
	} const rates[] = { { "22.05 kHz", 22050 }, { "44.1 kHz", 44100 }, { "48 kHz", 48000 },
			    { "88.2 kHz", 88200 },  { "96 kHz", 96000 },   { "192 kHz", 192000 } };
	struct Depth {
		char const* name;
		int sndfile;
	} const depths[] = { { "16-bit", SF_FORMAT_PCM_16 },
			     { "24-bit", SF_FORMAT_PCM_24 },
			     { "32-bit", SF_FORMAT_PCM_32 },
			     { "float", SF_FORMAT_FLOAT } };
	for (Format const& f : formats) {
		SCOPED_TRACE (f.name);
		pick (d.format_view (), f.name);
		for (Rate const& r : rates) {
			// The top rate itself is still allowed: with MP3's 48000, "48 kHz" stays white and
			// "88.2 kHz" is the first red one.
			EXPECT_EQ (r.hz <= f.top_rate ? "white" : "red", row (d.sample_rate_view (), r.name).color)
				<< r.name;
		}
		if (!f.sndfile) {
			continue;
		}
		for (Depth const& dp : depths) {
			SF_INFO info {};
			// A rate and channel count that are fine for these types, so the answer of the check
			// depends on the pair of type and depth alone: FLAC with 24-bit passes, FLAC with
			// float does not.
			info.samplerate = 48000;
			info.channels = 2;
			info.format = f.sndfile | dp.sndfile;
			/* a depth the file type cannot hold is not offered at all */
			if (sf_format_check (&info)) {
				EXPECT_EQ ("white", row (d.sample_format_view (), dp.name).color) << dp.name;
			} else {
				EXPECT_FALSE (row (d.sample_format_view (), dp.name).found) << dp.name;
			}
		}
	}
}

/* The profiles are the manager's: one made on a page is offered on the
 * other pages too, and gone from them when removed; ticking "Analyze
 * Exported Audio" stores the chosen profile at once. */
TEST_F (ExportFormatDialogTest, EveryFilePageOffersTheProfilesOneOfThemMakesOrRemoves)
{
	ExportDialog d (*ed, "Export", ExportDialog::SessionExport);
	d.set_session (s);
	d.show ();
	run_pending ();
	ExportFileNotebook& nb = d.file_notebook ();
	nb.add_button ().clicked ();
	run_pending ();
	ASSERT_EQ (2u, nb.file_pages ().size ());
	ExportFileNotebook::FilePage& first = *nb.file_pages ()[0];
	ExportFileNotebook::FilePage& second = *nb.file_pages ()[1];
	// Column 1 holds the descriptions shown in the combo box, the same column active_text reads in
	// Strip.
	auto rows = [] (ExportFileNotebook::FilePage& p) {
		return row_texts (p.get_format_selector ().combo ().get_model (), 1);
	};
	// A page added later must start as empty as the first, so the rows found below can only come
	// from the profile made next.
	EXPECT_TRUE (rows (second).empty ());

	Answers a { { { false, Gtk::RESPONSE_APPLY, [&] (GtkWidget* w) {
			       ExportFormatDialog* f = dynamic_cast<ExportFormatDialog*> (Glib::wrap (GTK_WINDOW (w)));
			       ASSERT_TRUE (f);
			       pick (f->format_view (), "FLAC");
			       pick (f->sample_format_view (), "24-bit");
			       f->name ().set_text ("Shared");
		       } } } };
	a.start ();
	// The profile is made on the first page only; the second has to learn of it without being
	// touched.
	first.get_format_selector ().new_button ().clicked ();
	run_pending ();
	ASSERT_EQ (1u, a.done);
	ASSERT_EQ (1u, rows (first).size ());
	EXPECT_EQ (rows (first), rows (second)) << "offered on the other page";
	EXPECT_EQ ("Format 1: Shared", first.tab_label ().get_text ());

	ExportProfileStore store (profile_folder ());
	ASSERT_EQ (1u, store.load_formats ().size ()) << store.errors ();
	EXPECT_FALSE (store.load_formats ()[0]->analyse ());
	first.analyse_button ().set_active (true);
	// Still one profile: ticking the box must replace the stored one, not add another beside it.
	ASSERT_EQ (1u, store.load_formats ().size ());
	EXPECT_TRUE (store.load_formats ()[0]->analyse ()) << "stored as it is ticked";
	// The page's settings are separate from the stored profile, so the tick has to reach both: the
	// store for the next window and the settings for this export.
	EXPECT_TRUE (first.get_format_state ()->settings->analyse ()) << "and exported so";

	/* a preset names each page's profile: the next window chooses them again */
	choose_text (second.type_combo (), "AIFF");
	d.preset_combo ().get_entry ()->set_text ("On the shared profile");
	d.preset_save_button ().clicked ();
	run_pending ();
	{
		ExportDialog e (*ed, "Export", ExportDialog::SessionExport);
		e.set_session (s);
		ASSERT_EQ (1u, e.preset_combo ().get_model ()->children ().size ());
		e.preset_combo ().set_active (0);
		run_pending ();
		std::vector<ExportFileNotebook::FilePage*> const pages = e.file_notebook ().file_pages ();
		ASSERT_EQ (2u, pages.size ());
		for (ExportFileNotebook::FilePage* p : pages) {
			// Checked before it is used, because a page without a chosen profile has a null
			// pointer here.
			ASSERT_TRUE (p->get_format_state ()->format);
			EXPECT_EQ ("Shared", p->get_format_state ()->format->name ());
		}
		EXPECT_EQ ("FLAC", pages[0]->type_combo ().get_active_text ());
		EXPECT_EQ ("AIFF", pages[1]->type_combo ().get_active_text ()) << "the page's own settings on it";
		Answers gone { { { true, Gtk::RESPONSE_YES } } };
		gone.start ();
		// The preset is stored outside this window, so it is removed again and not left for later
		// ones.
		e.preset_remove_button ().clicked ();
		run_pending ();
	}

	/* the preset saved is loaded at once: its pages are new ones */
	ASSERT_EQ (2u, nb.file_pages ().size ());
	// The references first and second were taken before the preset replaced the pages and must not
	// be used any more, so the pages are fetched again.
	ExportFileNotebook::FilePage& one = *nb.file_pages ()[0];
	ExportFileNotebook::FilePage& two = *nb.file_pages ()[1];
	EXPECT_EQ ("AIFF", two.type_combo ().get_active_text ());
	Answers yes { { { true, Gtk::RESPONSE_YES } } };
	yes.start ();
	one.get_format_selector ().remove_button ().clicked ();
	run_pending ();
	EXPECT_EQ (1u, yes.done);
	EXPECT_TRUE (store.load_formats ().empty ());
	EXPECT_TRUE (rows (one).empty ());
	EXPECT_TRUE (rows (two).empty ()) << "gone from every page";
	// The second page loses its choice too, although the removal was asked for on the first and
	// its own type had been changed to AIFF.
	EXPECT_FALSE (two.get_format_state ()->format);
}

/* The format strip shows a page's profiles sorted by description, finds
 * the chosen one again by identity, and announces each action in order;
 * a new profile left without Save is taken away again. */
TEST_F (ExportFormatDialogTest, TheFormatStripSortsFindsItsChoiceAgainAndAnnouncesEachActionInOrder)
{
	Strip a ({ "Cello", "Alto", "Bass" }, s);
	// The last profile in the list is the one Strip chooses, so this is also the expected choice.
	ExportFormatSpecPtr bass = a.list->back ();
	std::vector<std::string> texts = row_texts (a.sel.combo ().get_model (), 1);
	ASSERT_EQ (3u, texts.size ());
	EXPECT_TRUE (std::is_sorted (texts.begin (), texts.end ()));
	// Each text begins with the profile's name and a colon, which is why sorting by description
	// puts the names in order: Alto, Bass, Cello.
	EXPECT_EQ (0u, texts[0].find ("Alto:"));
	EXPECT_EQ (bass, a.state->format);
	EXPECT_EQ (0u, a.active_text ().find ("Bass:"));

	// The new name moves the chosen profile from the middle to the last row. A selector that
	// remembered the row or the old text would now point at Cello or at nothing.
	bass->set_name ("Zither");
	a.sel.update_format_list ();
	EXPECT_EQ (bass, a.state->format) << "found by identity, not by its text";
	EXPECT_EQ (0u, a.active_text ().find ("Zither:"));
	EXPECT_EQ (0u, row_texts (a.sel.combo ().get_model (), 1)[2].find ("Zither:"));

	a.said.clear ();
	Answers no { { { true, Gtk::RESPONSE_NO } } };
	no.start ();
	a.sel.remove_button ().clicked ();
	run_pending ();
	ASSERT_EQ (1u, no.done);
	EXPECT_TRUE (a.said.empty ()) << "No changes nothing";
	Answers yes { { { true, Gtk::RESPONSE_YES } } };
	yes.start ();
	a.sel.remove_button ().clicked ();
	run_pending ();
	ASSERT_FALSE (a.said.empty ());
	// Only the first word is pinned: the refresh that follows from the event loop may announce
	// changes of its own.
	EXPECT_EQ ("remove Zither", a.said.front ()) << "then the list's refresh";
	ASSERT_EQ (2u, row_texts (a.sel.combo ().get_model (), 1).size ());

	auto rename = [] (std::string const& n) {
		// The name is captured by value, because the inner function runs after rename has returned
		// and a reference to its argument could be gone by then.
		return [n] (GtkWidget* w) {
			ExportFormatDialog* f = dynamic_cast<ExportFormatDialog*> (Glib::wrap (GTK_WINDOW (w)));
			ASSERT_TRUE (f);
			f->name ().set_text (n);
		};
	};
	a.said.clear ();
	Answers save { { { false, Gtk::RESPONSE_APPLY, rename ("Viola") } } };
	save.start ();
	a.sel.edit_button ().clicked ();
	run_pending ();
	ASSERT_EQ (1u, save.done);
	// Compared exactly, without said_in_order: editing does not touch the list itself, so no
	// refresh adds words. The save comes before the change, so whoever hears "changed" finds the
	// profile already saved.
	EXPECT_EQ ((std::vector<std::string> { "saved", "changed" }), a.said);
	EXPECT_EQ (0u, a.active_text ().find ("Viola:")) << "the row shows the saved description at once";

	a.said.clear ();
	Answers cancel { { { false, Gtk::RESPONSE_CANCEL, rename ("Oboe"), true } } };
	cancel.start ();
	a.sel.edit_button ().clicked ();
	run_pending ();
	ASSERT_EQ (1u, cancel.done);
	EXPECT_EQ ((std::vector<std::string> { "cancelled", "changed" }), a.said);
	EXPECT_EQ (0u, a.active_text ().find ("Viola:")) << "the row is not touched";

	a.said.clear ();
	Answers made { { { false, Gtk::RESPONSE_APPLY } } };
	made.start ();
	a.sel.new_button ().clicked ();
	run_pending ();
	ASSERT_EQ (1u, made.done);
	// Looser than for an edit, because the new profile also queues a refresh of the list that may
	// announce further changes in between.
	EXPECT_TRUE (said_in_order (a.said, { "new", "saved", "changed" })) << testing::PrintToString (a.said);
	EXPECT_EQ ("changed", a.said.back ());
	EXPECT_EQ ("Fresh", a.state->format->name ());
	EXPECT_EQ (0u, a.active_text ().find ("Fresh:"));

	/* an empty list: only New; left without Save, nothing stays chosen */
	Strip b ({}, s);
	EXPECT_TRUE (row_texts (b.sel.combo ().get_model (), 1).empty ());
	EXPECT_FALSE (b.sel.edit_button ().get_sensitive ());
	EXPECT_FALSE (b.sel.remove_button ().get_sensitive ());
	EXPECT_TRUE (b.sel.new_button ().get_sensitive ());
	b.said.clear ();
	/* a question before the removal would be answered No, and counted */
	Answers dropped { { { false, Gtk::RESPONSE_CANCEL, {}, true }, { true, Gtk::RESPONSE_NO } } };
	dropped.start ();
	b.sel.new_button ().clicked ();
	run_pending ();
	// Two answers are waiting and only the editor's may be used. A count of 2 would mean that the
	// user was asked to confirm the removal of a profile that was not saved.
	ASSERT_EQ (1u, dropped.done) << "no question";
	// The order matters: the edit is cancelled first and the profile removed only afterwards, so
	// the listeners to the cancel still find it in the list.
	EXPECT_TRUE (said_in_order (b.said, { "new", "cancelled", "changed", "remove Fresh" }))
		<< testing::PrintToString (b.said);
	EXPECT_TRUE (b.list->empty ());
	EXPECT_FALSE (b.state->format);
	EXPECT_FALSE (b.sel.edit_button ().get_sensitive ());
}
