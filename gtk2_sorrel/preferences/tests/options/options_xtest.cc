/* Option rows, the session properties window and the colour-theme page in
 * the running program: every row kind follows its variable both ways, the
 * window's edits reach the session and survive a save and reload, and a
 * palette edit redraws in the edited colour until the stock theme is
 * restored, a theme switch in the colours of each theme, and a
 * transparency slider moved with the real pointer stores its value. */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <thread>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtkmm/main.h>
#include <gtkmm/scale.h>
#include <gtkmm/window.h>

#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_state.h"
#include "sorrel/transport_master.h"

#include "guikit/action_manager.h"

#include "config/gui_paths.h"
#include "config/ui_configuration.h"
#include "preferences/color_theme_manager.h"
#include "preferences/option.h"
#include "preferences/option_editor.h"
#include "preferences/session_option_editor.h"
#include "tests/app_fixture.h"
#include "tests/pixels.h"
#include "tests/pointer.h"

namespace {

/* the row of that key on any of the editor's pages */
template <typename R>
R*
row_of (OptionEditor& ed, std::string const& key)
{
	// Components that are not options, such as headings, fail the first cast and are passed over.
	// The first option with the key decides the result: if its type is not R the second cast gives
	// null, the same answer as for a key no row has, so callers that test the pointer catch both.
	for (auto const& p : ed.pages ()) {
		for (OptionEditorComponent* c : p.second->components) {
			Option* o = dynamic_cast<Option*> (c);
			if (o && o->id () == key) {
				return dynamic_cast<R*> (o);
			}
		}
	}
	return nullptr;
}

/* the colour page in a shown window of its own, on one of its tabs
 * (-1 leaves the first) */
struct ColourPage {
	// The order of these members matters. The container takes the address of c, so c has to be
	// built first and destroyed last; the window is declared last and goes first. Tests still call
	// win.remove () at their end, which unparents the container while both are alive.
	SORREL::SessionConfiguration c;
	OptionEditorContainer ed { &c, "Colors" };
	ColorThemeManager* page = new ColorThemeManager;
	Gtk::Window win;

	explicit ColourPage (int tab)
	{
		ed.add_option ("Colors", page);
		win.add (ed);
		win.set_default_size (700, 600);
		win.show_all ();
		// The tab is chosen after show_all because a GTK notebook refuses to switch to a page
		// whose child is not visible. Done earlier, the call would leave the first tab in front
		// and the test would grab the wrong page.
		if (tab >= 0) {
			page->tabs ().set_current_page (tab);
		}
	}
};

} // namespace

// One user interface and one session serve the whole suite, because they are started once in
// SetUpTestSuite. Configuration values, the current theme and the transport master therefore carry
// over from test to test, so a test sets the values it depends on and puts back shared state that
// others would trip over.
class OptionsTest : public AppFixture
{
protected:
	static void SetUpTestSuite ()
	{
		// When the folders cannot be made, neither the interface nor the session is started. The
		// check in SetUp then fails, and gtest skips the body of a test whose SetUp failed
		// fatally, so no body runs with a null ui.
		if (!fresh_folders ("/tmp/mz-options-XXXXXX")) {
			return;
		}
		start_ui ();
		start_session ();
	}

	static void TearDownTestSuite () { remove_home (); }

	void SetUp () override { ASSERT_TRUE (ui && ui->session ()); }
};

// Both macros capture a variable that must be called c in the scope where they are used. They hold
// it by reference, so the configuration has to outlive the option built with them. Blocks further
// down declare their own c to point the same macros at another configuration.
#define CFG_GET(var) [&c] () { return c.get_##var (); }
// The generic parameter lets one macro serve bool, float, enum and string variables. The setter's
// result is passed on because a row uses it to learn whether the value was accepted.
#define CFG_SET(var) [&c] (auto v) { return c.set_##var (v); }

/* One case per row kind: a change made elsewhere shows in the widget, and
 * the user's change reaches the variable. */
TEST_F (OptionsTest, EveryRowKindFollowsItsVariableBothWays)
{
	SORREL::SessionConfiguration c;
	OptionEditorContainer ed (&c, "Test");
	Gtk::Window win;
	win.add (ed);
	win.show_all ();

	// The four functions run in this order for a row: change the variable behind the widget's
	// back, see it in the widget, act as the user on the widget, see it in the variable. Each user
	// change has to differ from the value set before it, or the last check would pass without any
	// write.
	struct Case {
		char const* kind;
		std::function<void ()> change_elsewhere;
		std::function<bool ()> widget_shows_it;
		std::function<void ()> user_change;
		std::function<bool ()> variable_holds_it;
	};
	std::vector<Case> cases;

	BoolOption* b = new BoolOption ("count-in", "Count in", CFG_GET (count_in), CFG_SET (count_in));
	ed.add_option ("Rows", b);
	cases.push_back ({ "bool", [&] { c.set_count_in (true); }, [&] { return b->button ()->get_active (); },
			   [&] { b->button ()->set_active (false); }, [&] { return !c.get_count_in (); } });

	// Row 0 stands for false and row 1 for true: storing false has to select row 0, and choosing
	// row 1 has to store true.
	BoolComboOption* bc = new BoolComboOption ("use-region-fades", "Fades", "on", "off", CFG_GET (use_region_fades),
						   CFG_SET (use_region_fades));
	ed.add_option ("Rows", bc);
	cases.push_back ({ "bool combo", [&] { c.set_use_region_fades (false); },
			   [&] { return bc->combo ()->get_active_row_number () == 0; },
			   [&] { bc->combo ()->set_active (1); }, [&] { return c.get_use_region_fades (); } });

	ComboOption<SORREL::HeaderFormat>* hf = new ComboOption<SORREL::HeaderFormat> (
		"native-file-header-format", "Type", CFG_GET (native_file_header_format),
		CFG_SET (native_file_header_format));
	// Rows are numbered in the order they are added, so BWF is 0, WAVE is 1 and CAF is 2. The case
	// below relies on these numbers.
	hf->add (SORREL::BWF, "bwf");
	hf->add (SORREL::WAVE, "wave");
	hf->add (SORREL::CAF, "caf");
	ed.add_option ("Rows", hf);
	cases.push_back ({ "combo", [&] { c.set_native_file_header_format (SORREL::CAF); },
			   [&] { return hf->combo ()->get_active_row_number () == 2; },
			   [&] { hf->combo ()->set_active (0); },
			   [&] { return c.get_native_file_header_format () == SORREL::BWF; } });

	ComboStringOption* cs = new ComboStringOption ("take-name", "Take", CFG_GET (take_name), CFG_SET (take_name));
	cs->set_popdown_strings ({ "One", "Two", "Three" });
	ed.add_option ("Rows", cs);
	cases.push_back ({ "string combo", [&] { c.set_take_name ("Three"); },
			   [&] { return cs->combo ()->get_active_text () == "Three"; },
			   [&] { cs->combo ()->set_active (1); }, [&] { return c.get_take_name () == "Two"; } });

	/* shown divided by its scale, written multiplied */
	SpinOption<float>* sp = new SpinOption<float> ("video-pullup", "Pull", CFG_GET (video_pullup),
						       CFG_SET (video_pullup), -10, 10, 1, 5, "%", 2, 1);
	ed.add_option ("Numbers", sp);
	// The scale here is 2: a stored 4 shows as 4 / 2 = 2, and a 3 set in the widget is stored as 3
	// * 2 = 6.
	cases.push_back ({ "spin", [&] { c.set_video_pullup (4.f); }, [&] { return sp->spin ()->get_value () == 2.0; },
			   [&] { sp->spin ()->set_value (3); }, [&] { return c.get_video_pullup () == 6.f; } });

	// The spin, slider and fader rows all use the key video-pullup but with different ranges, so
	// each gets its own configuration and container. On a shared one the slider's 1000 would also
	// be announced to the spin row, whose widget stops at 10.
	SORREL::SessionConfiguration c2;
	OptionEditorContainer ed2 (&c2, "More");
	// A window holds a single child and a widget has a single parent, so the first container must
	// leave the window before it can be packed into the box with the others.
	win.remove ();
	Gtk::VBox both;
	both.pack_start (ed);
	both.pack_start (ed2);
	win.add (both);
	win.show_all ();
	{
		// This name hides the outer c so that the macros reach c2. The lambdas run long after the
		// block has ended: capturing c by reference binds to c2 itself, which is still alive,
		// while the row pointer is a local of the block and is captured by value.
		SORREL::SessionConfiguration& c = c2;
		HSliderOption* hs = new HSliderOption ("video-pullup", "Log", CFG_GET (video_pullup),
						       CFG_SET (video_pullup), 0, 4, 1, 1, 1.0, true);
		ed2.add_option ("Sliders", hs);
		// The slider's position is the base-10 logarithm of the value: 1000 puts it at 3, and
		// moving it to 2 stores 100. The tolerances absorb the rounding of float logarithms and
		// powers.
		cases.push_back ({ "log slider", [&c] { c.set_video_pullup (1000.f); },
				   [hs] { return std::abs (hs->adjustment ().get_value () - 3.0) < 1e-5; },
				   [hs] { hs->adjustment ().set_value (2.0); },
				   [&c] { return std::abs (c.get_video_pullup () - 100.f) < 1e-3; } });
	}

	SORREL::SessionConfiguration c3;
	OptionEditorContainer ed3 (&c3, "Gain");
	both.pack_start (ed3);
	ed3.show_all ();
	{
		SORREL::SessionConfiguration& c = c3;
		FaderOption* fo =
			new FaderOption ("video-pullup", "Gain", CFG_GET (video_pullup), CFG_SET (video_pullup));
		ed3.add_option ("Faders", fo);
		// The display is in decibels and the variable is a linear gain. 0.5 gives 20 * log10 (0.5)
		// = -6.02, and typing -12 stores 10 to the power of -12 / 20, which is about 0.251.
		cases.push_back ({ "fader", [&c] { c.set_video_pullup (0.5f); },
				   [fo] { return fo->db_display ().get_text () == "-6.02"; },
				   [fo] {
					   fo->db_display ().set_text ("-12");
					   // Setting the text is not an edit by itself, so the activation that commits
					   // it is called directly.
					   fo->on_activate ();
				   },
				   [&c] { return std::abs (c.get_video_pullup () - std::pow (10.f, -0.6f)) < 1e-3; } });
	}

	ClockOption* co = new ClockOption ("slave-timecode-offset", "Offset", CFG_GET (slave_timecode_offset),
					   CFG_SET (slave_timecode_offset));
	// The clock turns timecode text into samples and back, so it is given the session before the
	// row is added and first asked to show a value.
	co->set_session (ui->session ());
	ed.add_option ("Clocks", co);
	/* 30 frames a second at 48 kHz */
	cases.push_back ({ "clock", [&] { c.set_slave_timecode_offset (" 00:00:01:15"); },
			   [&] { return co->clock ().current_time () == 48000 + 24000; },
			   [&] {
				   // The text " 00:00:01:15" is one second plus 15 of 30 frames, 48000 + 24000
				   // samples. In the other direction 96000 samples are two seconds, written "
				   // 00:00:02:00". The first character is the sign's place, a space for an offset
				   // that is not negative.
				   co->clock ().set (96000, true);
				   // The clock is set from code, so the signal that reports a finished edit is
				   // emitted by hand; the row writes the variable in answer to it.
				   co->clock ().ValueEdited ();
			   },
			   [&] { return c.get_slave_timecode_offset () == " 00:00:02:00"; } });

	std::string const d1 = home + "/one", d2 = home + "/two";
	// The folder chooser works on real folders, so both must exist before it is told to show one
	// and select the other.
	g_mkdir (d1.c_str (), 0755);
	g_mkdir (d2.c_str (), 0755);
	// take-name already drives the string combo on c, and a path stored there would also be sent
	// to that row. The folder row gets a configuration of its own for this reason.
	SORREL::SessionConfiguration c4;
	OptionEditorContainer ed4 (&c4, "Folders");
	both.pack_start (ed4);
	ed4.show_all ();
	{
		SORREL::SessionConfiguration& c = c4;
		DirectoryOption* dir =
			new DirectoryOption ("take-name", "Folder", CFG_GET (take_name), CFG_SET (take_name));
		ed4.add_option ("Folders", dir);
		cases.push_back ({ "folder", [&c, d1] { c.set_take_name (d1); },
				   [dir, d1] { return dir->chooser ().get_current_folder () == d1; },
				   [dir, d2] { dir->chooser ().select_filename (d2); },
				   [&c, d2] { return c.get_take_name () == d2; } });
	}

	EntryOption* en = new EntryOption ("timecode-generator-offset", "Entry", CFG_GET (timecode_generator_offset),
					   CFG_SET (timecode_generator_offset));
	ed.add_option ("Texts", en);
	cases.push_back ({ "entry", [&] { c.set_timecode_generator_offset ("from elsewhere"); },
			   [&] { return en->entry ()->get_text () == "from elsewhere"; },
			   [&] {
				   en->entry ()->set_text ("typed");
				   // Changing the entry's text writes nothing to the variable yet; the activation
				   // does.
				   en->activated ();
			   },
			   [&] { return c.get_timecode_generator_offset () == "typed"; } });

	SearchPathOption* spo = new SearchPathOption ("midi-search-path", "Search", "/the/session",
						      CFG_GET (midi_search_path), CFG_SET (midi_search_path));
	ed.add_option ("Texts", spo);
	// The stored text is split at the colon into one line per folder, in order. Taking away the
	// first line must leave exactly d2, with no colon in front of it.
	cases.push_back ({ "search path", [&] { c.set_midi_search_path (d1 + ":" + d2); },
			   [&] {
				   return spo->entries ().size () == 2 &&
					  spo->entries ().front ()->entry.get_text () == d1 &&
					  spo->entries ().back ()->entry.get_text () == d2;
			   },
			   [&] { spo->remove_path (spo->entries ().front ()); },
			   [&] { return c.get_midi_search_path () == d2; } });

	// Whatever the building and showing of the rows has queued is worked off first, so that it
	// cannot be mistaken for the effect of the first case.
	run_pending ();
	for (Case& k : cases) {
		SCOPED_TRACE (k.kind);
		k.change_elsewhere ();
		EXPECT_TRUE (run_until (k.widget_shows_it)) << "the change made elsewhere is shown";
		k.user_change ();
		EXPECT_TRUE (run_until (k.variable_holds_it)) << "the user's change is written";
		EXPECT_TRUE (run_until (k.variable_holds_it, 50)) << "and stays after the announcement comes back";
	}
	// The box leaves the window and the containers leave the box before the locals are destroyed
	// in reverse order of declaration. Otherwise the box would be destroyed with containers still
	// packed in it, and others would go while they still had a parent.
	win.remove ();
	both.remove (ed);
	both.remove (ed2);
	both.remove (ed3);
	both.remove (ed4);
}

TEST_F (OptionsTest, RowsReadOnlyTheirExactKeyAndRefusedValuesSnapBack)
{
	SORREL::SessionConfiguration c;
	OptionEditorContainer ed (&c, "Test");
	// These two locals play the configuration: value is what the getter reports, and accept
	// decides whether the setter stores a new value or refuses it by returning false.
	bool value = false;
	bool accept = true;
	BoolOption* b = new BoolOption (
		"count-in", "Count in", [&] { return value; },
		[&] (bool v) {
			if (accept) {
				value = v;
			}
			return accept;
		});
	ed.add_option ("Page", b);

	// The value changes with no notice sent, so the box is out of date on purpose. A row that took
	// a prefix, a longer key, an empty key or another letter case for its own would read the value
	// again and become checked.
	value = true;
	for (char const* other : { "count-i", "count-in-x", "", "Count-in" }) {
		ed.parameter_changed (other);
		EXPECT_FALSE (b->button ()->get_active ()) << other;
	}
	ed.parameter_changed ("count-in");
	EXPECT_TRUE (b->button ()->get_active ());

	accept = false;
	// The setter returns false and leaves value at true, so the row has to read the getter again
	// and check the box it has just seen unchecked.
	b->button ()->set_active (false);
	EXPECT_TRUE (b->button ()->get_active ()) << "a refused value goes back to the configuration's";
	EXPECT_TRUE (value);

	// Calling an empty boost::function throws, so this row must test both before use. With nothing
	// to report a value, the user's check mark is taken back as well.
	BoolOption* none =
		new BoolOption ("x", "Nothing", boost::function<bool ()> (), boost::function<bool (bool)> ());
	ed.add_option ("Page", none);
	none->button ()->set_active (true);
	EXPECT_FALSE (none->button ()->get_active ()) << "no getter, no setter: unchecked";

	/* the full stop is refused as it is typed; nothing is written yet */
	c.set_take_name ("Take1");
	EntryOption* e = new EntryOption ("take-name", "Take", CFG_GET (take_name), CFG_SET (take_name));
	e->set_invalid_chars (".");
	ed.add_option ("Page", e);
	int pos = 0;
	e->entry ()->set_text ("");
	// All five characters arrive in a single insertion, as they would from a paste, so the filter
	// has to clean a whole string and not just one typed character. The length -1 means up to the
	// terminating null.
	e->entry ()->insert_text ("a.b.c", -1, pos);
	EXPECT_EQ ("abc", e->entry ()->get_text ());
	EXPECT_EQ ("Take1", c.get_take_name ());
	e->activated ();
	EXPECT_EQ ("abc", c.get_take_name ());

	/* a value without a row keeps the row shown; one added later is found */
	c.set_native_file_header_format (SORREL::WAVE);
	ComboOption<SORREL::HeaderFormat>* co = new ComboOption<SORREL::HeaderFormat> (
		"native-file-header-format", "Type", CFG_GET (native_file_header_format),
		CFG_SET (native_file_header_format));
	co->add (SORREL::BWF, "bwf");
	co->add (SORREL::WAVE, "wave");
	// Adding the option brings the row in line with the configuration at once: WAVE was stored
	// before, so row 1 is selected without any notice.
	ed.add_option ("Page", co);
	EXPECT_EQ (1, co->combo ()->get_active_row_number ());
	c.set_native_file_header_format (SORREL::FLAC);
	// The notice is handed to the container directly instead of running the main loop. FLAC has no
	// row yet, so the combo stays at row 1 while the configuration keeps FLAC; writing the shown
	// row back would silently replace the user's format with WAVE.
	ed.parameter_changed ("native-file-header-format");
	EXPECT_EQ (1, co->combo ()->get_active_row_number ());
	EXPECT_EQ (SORREL::FLAC, c.get_native_file_header_format ()) << "nothing written back";
	// Adding a row does not select it by itself here; the next notice looks the stored value up
	// again and finds it as row 2.
	co->add (SORREL::FLAC, "flac");
	ed.parameter_changed ("native-file-header-format");
	EXPECT_EQ (2, co->combo ()->get_active_row_number ());
}

TEST_F (OptionsTest, ChangesReachTheRowsInTheGuiThreadOnly)
{
	SORREL::SessionConfiguration c;
	OptionEditorContainer ed (&c, "Test");
	BoolOption* b = new BoolOption ("count-in", "Count in", CFG_GET (count_in), CFG_SET (count_in));
	ed.add_option ("Page", b);
	// The thread has ended before the box is looked at, so the change is complete and what remains
	// is its delivery, which the main loop run by run_until must carry out.
	std::thread ([&c] { c.set_count_in (true); }).join ();
	EXPECT_TRUE (run_until ([&] { return b->button ()->get_active (); }))
		<< "a change announced in another thread reaches the row through the GUI loop";

	// The fast style forks and runs just the statement in the child. The threadsafe style would
	// start the test program again from the beginning, including the interface and the session of
	// this suite.
	GTEST_FLAG_SET (death_test_style, "fast");
	// The call is made in the forked child, so the abort does not end this process. The second
	// argument is matched against what the child prints on standard error.
	EXPECT_DEATH (std::thread ([&ed] { ed.parameter_changed ("count-in"); }).join (),
		      "parameter_changed called outside the GUI thread");
}

TEST_F (OptionsTest, PagesTreeAndRowPlacement)
{
	SORREL::SessionConfiguration c;
	OptionEditorContainer ed (&c, "Test");
	std::vector<std::string> order;
	// A heading that logs its name whenever a notice reaches it, so the order of delivery can be
	// read from the vector. It keeps a reference to the vector, which is declared before it and
	// must outlive it.
	struct Recorder : public OptionEditorHeading {
		Recorder (std::vector<std::string>& o, std::string n)
			: OptionEditorHeading (n)
			, _o (o)
			, _n (n)
		{
		}
		void parameter_changed (std::string const&) { _o.push_back (_n); }
		std::vector<std::string>& _o;
		std::string _n;
	};
	ed.add_option ("General", new Recorder (order, "g"));
	// The nested page is added before its parent on purpose: the parent's row has to be made for
	// it, and the later additions to Appearance have to use that row again.
	ed.add_option ("Appearance/Colors", new Recorder (order, "c"));
	ed.add_option ("Appearance", new Recorder (order, "a1"));
	ed.add_option ("Appearance", new Recorder (order, "a2"));

	Gtk::TreeModel::Children top = ed.treeview ().get_model ()->children ();
	ASSERT_EQ (2u, top.size ()) << "one row for Appearance, made once";
	EXPECT_EQ (3, ed.notebook ().get_n_pages ());

	// Any key will do, as a notice goes to all rows and each decides for itself. The pages come by
	// path, so a1 and a2 are told before c and g even though they were added after them.
	ed.parameter_changed ("any");
	EXPECT_EQ ((std::vector<std::string> { "a1", "a2", "c", "g" }), order) << "pages by path, rows in order added";

	ed.set_current_page ("Appearance/Colors");
	EXPECT_EQ (&ed.pages ().at ("Appearance/Colors")->box,
		   ed.notebook ().get_nth_page (ed.notebook ().get_current_page ()));
	// A name that matches no page leaves the current page alone, so the Colors page chosen above
	// must still be in front.
	ed.set_current_page ("appearance");
	EXPECT_EQ (&ed.pages ().at ("Appearance/Colors")->box,
		   ed.notebook ().get_nth_page (ed.notebook ().get_current_page ()))
		<< "names match exactly";

	/* a heading takes an empty row and its title, and a note a third */
	OptionEditorPage* g = ed.pages ().at ("General");
	// The page starts with one empty row and the recorder's heading adds two, which gives 3. The
	// additions below continue the count: a heading with a note adds three for 6, a blank one for
	// 7, and a mini page one for 8.
	EXPECT_EQ (3u, g->table.property_n_rows ()) << "row 0 stays empty";
	OptionEditorHeading* h = new OptionEditorHeading ("Noted");
	// The note has to be set before the heading is added, because the number of rows it takes is
	// settled when it goes into the page's table.
	h->set_note ("why");
	ed.add_option ("General", h);
	EXPECT_EQ (6u, g->table.property_n_rows ());
	ed.add_option ("General", new OptionEditorBlank ());
	EXPECT_EQ (7u, g->table.property_n_rows ());

	/* a mini page's tooltip goes on its first widget, on the page while
	 * it has none */
	struct Mini : public OptionEditorMiniPage {
		void parameter_changed (std::string const&) {}
		void set_state_from_config () {}
	};
	Mini* m = new Mini;
	// Nothing has been attached to the table so far, so the tooltip falls back to the page's own
	// box.
	EXPECT_EQ (&m->box, &m->tip_widget ());
	Gtk::Label* first = Gtk::manage (new Gtk::Label ("first"));
	m->table.attach (*first, 1, 3, 0, 1);
	ed.add_option ("General", m);
	EXPECT_EQ (first, &m->tip_widget ());
	EXPECT_EQ (8u, g->table.property_n_rows ()) << "a mini page is one row of its host";
}

TEST_F (OptionsTest, SearchPathRowsKeepTheSessionFolderOutAndJoinWhatIsLeft)
{
	SORREL::SessionConfiguration c;
	OptionEditorContainer ed (&c, "Test");
	SearchPathOption* spo = new SearchPathOption ("audio-search-path", "Search", "/the/session",
						      CFG_GET (audio_search_path), CFG_SET (audio_search_path));
	ed.add_option ("Page", spo);
	EXPECT_TRUE (spo->entries ().empty ()) << "an empty text gives the session line only";
	EXPECT_NE (std::string::npos, spo->fixed_label ().get_text ().find ("/the/session"));
	/* a folder name is shown as it is, markup characters too; a long one
	 * is cut between characters, never inside one */
	struct Folder {
		// path is the session folder given to the row; head and tail are what its label must
		// contain at the start and at the end. They are searched for separately, so the exact
		// length of the piece cut out is not fixed between them.
		std::string path, head, tail;
	} const folders[] = {
		{ "/Rock & Roll <live>", "/Rock & Roll <live>", "" },
		{ "/home/"
		  "\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5"
		  "\u00c5\u00c5\u00c5\u00c5/sessions/one",
		  "/home/\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5\u00c5...", "sessions/one" },
	};
	for (Folder const& f : folders) {
		// This row belongs to no container, as only its label is examined, and it can live on the
		// stack for one pass of the loop. In UTF-8 the accented letters take two bytes each, so a
		// cut made by counting bytes could split one and leave invalid text.
		SearchPathOption odd ("midi-search-path", "Odd", f.path, CFG_GET (midi_search_path),
				      CFG_SET (midi_search_path));
		std::string const shown = odd.fixed_label ().get_text ();
		EXPECT_NE (std::string::npos, shown.find (f.head)) << shown;
		EXPECT_NE (std::string::npos, shown.find (f.tail + ")")) << shown;
	}

	// The text is written at once, but the lines are built again from it when the announcement
	// arrives. The pending work is therefore run before the next folder is added, so that the
	// addition starts from the stored lines.
	spo->add_chosen ("/x");
	EXPECT_EQ ("/x", c.get_audio_search_path ());
	run_pending ();
	spo->add_chosen ("/y");
	EXPECT_EQ ("/x:/y", c.get_audio_search_path ());
	run_pending ();
	ASSERT_EQ (2u, spo->entries ().size ());

	/* an emptied first line leaves no separator in front */
	spo->entries ().front ()->entry.set_text ("");
	// The lines at this moment are an empty one, /y and /z. Joining them blindly would give
	// ":/y:/z"; the empty line has to be left out, and the rebuilt list has two lines where three
	// were on screen.
	spo->add_chosen ("/z");
	EXPECT_EQ ("/y:/z", c.get_audio_search_path ());
	run_pending ();
	ASSERT_EQ (2u, spo->entries ().size ()) << "rebuilt from the stored text";

	while (!spo->entries ().empty ()) {
		// The first entry is fetched again on each pass because a rebuild replaces the entries,
		// and a pointer kept from before run_pending could refer to a line that is gone.
		spo->remove_path (spo->entries ().front ());
		run_pending ();
	}
	EXPECT_EQ ("", c.get_audio_search_path ());
}

/* The window's rows over the session's own configuration, one per kind;
 * each change is saved with the session and read back from its file. */
TEST_F (OptionsTest, SessionPropertiesChangesSurviveSaveAndReload)
{
	SORREL::Session* s = ui->session ();
	// The window is made with new so that it can be deleted in the middle of the test, before the
	// session it works on is replaced.
	SessionOptionEditor* w = new SessionOptionEditor (s);
	w->show ();
	run_pending ();
	EXPECT_EQ ("Timecode", w->notebook ().get_tab_label_text (
				       *w->notebook ().get_nth_page (w->notebook ().get_current_page ())));

	std::string const extra = home + "/media";
	g_mkdir (extra.c_str (), 0755);
	// The check takes the configuration as an argument so that it can be put to the old session
	// right after the change and to the new one after the reload.
	struct Case {
		char const* key;
		std::function<void ()> user_change;
		std::function<bool (SORREL::SessionConfiguration&)> holds;
	};
	std::vector<Case> const cases = {
		{ "count-in", [&] { row_of<BoolOption> (*w, "count-in")->button ()->set_active (true); },
		  [] (SORREL::SessionConfiguration& c) { return c.get_count_in (); } },
		{ "timecode-format",
		  [&] {
			  row_of<ComboOption<Timecode::TimecodeFormat>> (*w, "timecode-format")
				  ->combo ()
				  ->set_active (3);
		  },
		  [] (SORREL::SessionConfiguration& c) { return c.get_timecode_format () == Timecode::timecode_25; } },
		{ "video-pullup", [&] { row_of<ComboOption<float>> (*w, "video-pullup")->combo ()->set_active (6); },
		  [] (SORREL::SessionConfiguration& c) { return c.get_video_pullup () == -4.0667f; } },
		{ "destructive-xfade-msecs",
		  [&] { row_of<SpinOption<float>> (*w, "destructive-xfade-msecs")->spin ()->set_value (250); },
		  [] (SORREL::SessionConfiguration& c) { return c.get_destructive_xfade_msecs () == 250; } },
		{ "take-name",
		  [&] {
			  EntryOption* e = row_of<EntryOption> (*w, "take-name");
			  // The full stop is among the characters this row refuses, so "Night.Take" must be
			  // stored as "NightTake".
			  e->entry ()->set_text ("Night.Take");
			  e->activated ();
		  },
		  [] (SORREL::SessionConfiguration& c) { return c.get_take_name () == "NightTake"; } },
		{ "audio-search-path", [&] { row_of<SearchPathOption> (*w, "audio-search-path")->add_chosen (extra); },
		  [&] (SORREL::SessionConfiguration& c) { return c.get_audio_search_path () == extra; } },
		{ "timecode-generator-offset",
		  [&] {
			  ClockOption* o = row_of<ClockOption> (*w, "timecode-generator-offset");
			  // 144000 samples at 48 kHz are exactly three seconds. A whole number of seconds has
			  // the same text at 25 and at 30 frames, so the change of frame rate made by an
			  // earlier case does not affect the expected text.
			  o->clock ().set (48000 * 3, true);
			  o->save_clock_time ();
		  },
		  [] (SORREL::SessionConfiguration& c) {
			  return c.get_timecode_generator_offset () == " 00:00:03:00";
		  } },
	};
	for (Case const& k : cases) {
		SCOPED_TRACE (k.key);
		ASSERT_NO_FATAL_FAILURE (k.user_change ());
		EXPECT_TRUE (run_until ([&] { return k.holds (s->config); }));
	}

	ASSERT_EQ (0, s->state ().save_state (""));
	// The window refers to the session and has to go before the reload destroys it. From here on
	// the user_change functions must not be called again, since they capture the deleted window;
	// the holds functions remain usable.
	delete w;
	/* the new session may be built where the old one was */
	bool old_gone = false;
	Kiln::ScopedConnection gone;
	// Comparing the old and new pointers would prove nothing if the address is used again, so the
	// old session's own signal tells of its end. The handler runs directly in the emitting thread,
	// and the scoped connection is dropped when the test returns.
	s->Destroyed.connect_same_thread (gone, [&old_gone] () { old_gone = true; });
	ASSERT_NO_FATAL_FAILURE (reload_session ());
	// Without this the values could be read from a session that was still in memory, and the
	// checks below would pass without the saved file having been read.
	ASSERT_TRUE (old_gone) << "the reload kept the old session";
	for (Case const& k : cases) {
		EXPECT_TRUE (k.holds (ui->session ()->config)) << k.key << " after the reload";
	}
}

TEST_F (OptionsTest, SessionPropertiesWindowRules)
{
	SORREL::SessionConfiguration& c = ui->session ()->config;
	// These three are set before the window is built because the first checks are about the state
	// it starts in: three sample formats with float as row 0, and a take entry that is greyed out.
	c.set_native_file_header_format (SORREL::WAVE);
	c.set_native_file_data_format (SORREL::FormatFloat);
	c.set_track_name_take (false);
	SessionOptionEditor w (ui->session ());
	run_pending ();

	auto* sf = row_of<ComboOption<SORREL::SampleFormat>> (w, "native-file-data-format");
	auto* hf = row_of<ComboOption<SORREL::HeaderFormat>> (w, "native-file-header-format");
	EntryOption* take = row_of<EntryOption> (w, "take-name");
	ASSERT_TRUE (sf && hf && take);
	EXPECT_FALSE (take->entry ()->get_sensitive ()) << "built with take names off";
	row_of<BoolOption> (w, "track-name-take")->button ()->set_active (true);
	EXPECT_TRUE (run_until ([&] { return take->entry ()->get_sensitive (); }));

	auto rows = [] (Gtk::ComboBoxText* cb) { return cb->get_model ()->children ().size (); };
	EXPECT_EQ (3u, rows (sf->combo ()));
	EXPECT_EQ (0, sf->combo ()->get_active_row_number ());

	hf->combo ()->set_active (7); /* FLAC */
	// FLAC cannot hold float samples, so the stored format falls to 24 bits. The list is built
	// again without the float row, which is why row 0 now means 24-bit where it meant float a
	// moment ago.
	EXPECT_TRUE (run_until ([&] { return c.get_native_file_data_format () == SORREL::FormatInt24; }))
		<< "no float samples in FLAC";
	EXPECT_TRUE (run_until ([&] { return sf->combo ()->get_active_row_number () == 0; }));
	EXPECT_EQ (2u, rows (sf->combo ()));
	EXPECT_EQ ("24-bit integer", sf->combo ()->get_active_text ());

	hf->combo ()->set_active (2); /* WAVE */
	// Going back to WAVE brings the float row back but not the earlier choice: the session stays
	// at 24 bits until the user picks something else.
	EXPECT_TRUE (run_until ([&] { return rows (sf->combo ()) == 3u; }));
	EXPECT_EQ ("24-bit integer", sf->combo ()->get_active_text ());
	EXPECT_EQ (SORREL::FormatInt24, c.get_native_file_data_format ());

	/* the offsets are read again at the new frame rate */
	c.set_timecode_format (Timecode::timecode_30);
	// Fifteen frames are half a second at 30 frames, 24000 samples, and 0.6 seconds at 25 frames,
	// 28800 samples. The text stays the same while the sample position must move with the rate.
	c.set_slave_timecode_offset (" 00:00:00:15");
	ClockOption* slave = row_of<ClockOption> (w, "slave-timecode-offset");
	EXPECT_TRUE (run_until ([&] { return slave->clock ().current_time () == 24000; }));
	c.set_timecode_format (Timecode::timecode_25);
	EXPECT_TRUE (run_until ([&] { return slave->clock ().current_time () == 28800; }))
		<< slave->clock ().current_time ();
	// The frame rate is put back because the sample counts of the negative offsets below are
	// worked out for 30 frames.
	c.set_timecode_format (Timecode::timecode_30);

	/* an offset before zero stays before zero, both ways */
	c.set_slave_timecode_offset ("-00:00:00:15");
	// The sign covers the whole text: minus half a second is -24000 samples, and -48000 samples
	// are written back as "-00:00:01:00".
	EXPECT_TRUE (run_until ([&] { return slave->clock ().current_time () == -24000; }))
		<< slave->clock ().current_time ();
	slave->clock ().set (-48000, true);
	slave->clock ().ValueEdited ();
	EXPECT_TRUE (run_until ([&] { return c.get_slave_timecode_offset () == "-00:00:01:00"; }))
		<< c.get_slave_timecode_offset ();
	EXPECT_TRUE (run_until ([&] { return slave->clock ().current_time () == -48000; }, 50))
		<< "and is shown so once the change comes back";

	/* pull-up follows external sync while the engine's own transport is
	 * the master, and stays with a timecode or MIDI clock master */
	Gtk::ComboBoxText* pullup = row_of<ComboOption<float>> (w, "video-pullup")->combo ();
	SORREL::TransportMasterManager& tmm = SORREL::TransportMasterManager::instance ();
	// In this table the pull-up is greyed out for one combination only, the engine as master with
	// external sync on. That pair comes again after the others to show that the row also turns
	// back from sensitive to insensitive.
	struct Sync {
		SORREL::SyncSource master;
		bool external, sensitive;
	} const syncs[] = {
		{ SORREL::Engine, true, false },   { SORREL::Engine, false, true }, { SORREL::MTC, true, true },
		{ SORREL::MIDIClock, true, true }, { SORREL::LTC, true, true },     { SORREL::Engine, true, false },
	};
	for (Sync const& y : syncs) {
		SCOPED_TRACE (std::to_string (y.master) + (y.external ? " external" : " internal"));
		// The manager is a single instance for the whole program. Resetting it on each pass
		// removes the master of the pass before, so the same name can be used again and the engine
		// passes start with no added master.
		tmm.reset ();
		if (y.master != SORREL::Engine) {
			ASSERT_EQ (0, tmm.add (y.master, "options test master"));
			ASSERT_EQ (0, tmm.set_current (tmm.master_by_name ("options test master")));
		}
		/* the window follows the announcement of the key, from either value */
		c.set_external_sync (!y.external);
		c.set_external_sync (y.external);
		EXPECT_TRUE (run_until ([&] { return pullup->get_sensitive () == y.sensitive; }, 3000));
	}
	// Sync and masters are shared with the tests that follow, so both go back to their plain state
	// before the window is destroyed.
	c.set_external_sync (false);
	tmm.reset ();
	run_pending ();
}

/* The monitor-section check is the "Monitor" action's, both ways, and no
 * configuration notice moves it. */
TEST_F (OptionsTest, SessionPropertiesMonitorSectionCheckFollowsItsAction)
{
	Glib::RefPtr<Gtk::ToggleAction> act = ActionManager::get_toggle_action ("Monitor", "UseMonitorSection");
	ASSERT_TRUE (act) << "the monitor section's action is made before the window";
	bool const was = act->get_active ();
	SessionOptionEditor w (ui->session ());
	run_pending ();
	// The row is found by its type and not by a key; the first CheckOption on the Monitoring page
	// is kept and later ones are ignored.
	CheckOption* check = nullptr;
	for (OptionEditorComponent* o : w.pages ().at ("Monitoring")->components) {
		check = check ? check : dynamic_cast<CheckOption*> (o);
	}
	ASSERT_TRUE (check) << "the window has the monitor-section row";
	EXPECT_EQ (was, check->button ()->get_active ());
	// The opposite of the starting state comes first, so the first set_active is a real change
	// that has to be signalled. The second pass covers the other direction.
	for (bool on : { !was, was }) {
		act->set_active (on);
		// No loop is run before these checks: toggle signals are delivered inside set_active, so
		// box and action have to agree as soon as the call returns.
		EXPECT_EQ (on, check->button ()->get_active ()) << "the action moves the box";
		check->button ()->set_active (!on);
		EXPECT_EQ (!on, act->get_active ()) << "the box moves the action";
		act->set_active (on);
		// The action was just set to on, and a box that took its state from the configuration at a
		// notice could now drift from it. The first key concerns no row, the second is the one
		// such a box would listen to.
		w.parameter_changed ("unused");
		w.parameter_changed ("use-monitor-bus");
		EXPECT_EQ (on, check->button ()->get_active ()) << "configuration notices leave it";
	}
	act->set_active (was);
	run_pending ();
}

/* The defaults button stores the session's current settings each time it
 * is pressed, leaving the window as it was; FLAC keeps 16-bit samples. */
TEST_F (OptionsTest, SessionPropertiesStoresDefaultsAndKeepsIntegerSamplesForFlac)
{
	SORREL::SessionConfiguration& c = ui->session ()->config;
	// Sixteen-bit samples are valid in both WAVE and FLAC, so the change of header below must
	// shorten the list without touching the stored sample format, unlike float, which has to give
	// way.
	c.set_native_file_header_format (SORREL::WAVE);
	c.set_native_file_data_format (SORREL::FormatInt16);
	SessionOptionEditor w (ui->session ());
	run_pending ();

	auto* sf = row_of<ComboOption<SORREL::SampleFormat>> (w, "native-file-data-format");
	auto* hf = row_of<ComboOption<SORREL::HeaderFormat>> (w, "native-file-header-format");
	ASSERT_TRUE (sf && hf);
	hf->combo ()->set_active (7); /* FLAC */
	EXPECT_TRUE (run_until ([&] { return sf->combo ()->get_model ()->children ().size () == 2u; }));
	EXPECT_EQ ("16-bit integer", sf->combo ()->get_active_text ());
	EXPECT_EQ (SORREL::FormatInt16, c.get_native_file_data_format ());

	Gtk::Button* defaults = nullptr;
	for (OptionEditorComponent* o : w.pages ().at ("Misc")->components) {
		if (FooOption* f = dynamic_cast<FooOption*> (o)) {
			// The button is reached as the widget that carries the row's tooltip. The last
			// FooOption on the page decides, so the label is checked afterwards to make sure it is
			// the intended button.
			defaults = dynamic_cast<Gtk::Button*> (&f->tip_widget ());
		}
	}
	ASSERT_TRUE (defaults);
	EXPECT_EQ ("Use these settings as defaults", defaults->get_label ());

	std::string const file = SORREL::SessionConfiguration::defaults_file_path ();
	ASSERT_FALSE (file.empty ());
	for (char const* take : { "FirstDefaults", "SecondDefaults" }) {
		SCOPED_TRACE (take);
		// The file of the previous round is removed first, so finding the new take name proves
		// that this press wrote a file, and wrote the settings of this moment instead of those
		// from the first press.
		g_unlink (file.c_str ());
		c.set_take_name (take);
		run_pending ();
		defaults->clicked ();
		std::string stored;
		// Reading a missing file throws, which makes this the check that the press created one.
		ASSERT_NO_THROW (stored = Glib::file_get_contents (file));
		EXPECT_NE (std::string::npos, stored.find (take));
		EXPECT_EQ (take, row_of<EntryOption> (w, "take-name")->entry ()->get_text ());
	}
	EXPECT_EQ ("16-bit integer", sf->combo ()->get_active_text ());
	c.set_native_file_header_format (SORREL::WAVE);
	// The stored defaults are removed so that they do not influence sessions made later under the
	// same folders.
	g_unlink (file.c_str ());
	run_pending ();
}

/* The palette's first swatch drawn in the colour set on the page, and in
 * its stock colour again after Restore Defaults; the edit is kept in the
 * user's own copy of the theme. */
TEST_F (OptionsTest, ColourEditRedrawsThePaletteAndResetBringsTheStockColourBack)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	ASSERT_FALSE (uic.colors.empty ());
	std::string const first = uic.colors.begin ()->first;
	uint32_t const stock = uic.color (first);

	ColourPage shown (1);
	ColorThemeManager* page = shown.page;
	// A widget has no useful size until the loop has laid it out, and pixels taken before that
	// would not show the palette.
	ASSERT_TRUE (run_until ([&] { return page->palette_canvas ()->get_allocation ().get_width () > 40; }));

	auto swatch = [&] { return pixel_at (grab_pixels (*page->palette_canvas ()), 10, 10); };
	uint32_t const before = swatch ();
	// The edit must differ from the stock colour to be visible: red in general, green if the stock
	// colour is already this red.
	uint32_t const edited = stock == 0xff0000ff ? 0x00ff00ff : 0xff0000ff;
	// Colours are kept as red, green, blue and alpha in 32 bits, and grabbed pixels have no alpha.
	// Shifting right by 8 makes them comparable: 0xff0000ff becomes 0xff0000.
	ASSERT_NE (edited >> 8, before);

	page->edit_palette_color (first);
	double r, g, b, a;
	Guikit::color_to_rgba (edited, r, g, b, a);
	Gdk::Color col;
	col.set_rgb_p (r, g, b);
	page->color_editor ().get_colorsel ()->set_current_color (col);
	// Alpha runs to 65535 in the toolkit, which corresponds to the ff in the lowest byte of the
	// edited colour. Any less would store another value than the one expected below.
	page->color_editor ().get_colorsel ()->set_current_alpha (65535);
	// The dialog's answer is passed to its handler directly, so no dialog has to be run in a loop
	// of its own; accepting is what stores the colour.
	page->palette_color_response (Gtk::RESPONSE_ACCEPT, first);
	EXPECT_EQ (edited, uic.color (first));
	EXPECT_TRUE (run_until ([&] { return swatch () == (edited >> 8); })) << std::hex << swatch ();

	std::string const own =
		Glib::build_filename (GuiPaths::user_config_directory (), uic.color_file_name (true, true));
	EXPECT_TRUE (run_until ([&] { return Glib::file_test (own, Glib::FILE_TEST_EXISTS); }))
		<< "kept in the user's theme: " << own;

	page->reset ().clicked ();
	EXPECT_EQ (stock, uic.color (first));
	EXPECT_TRUE (run_until ([&] { return swatch () == before; })) << std::hex << swatch ();
	// Restoring the defaults must not throw away the user's edits: the copy is found again under
	// its name with .old added.
	EXPECT_TRUE (Glib::file_test (own + ".old", Glib::FILE_TEST_EXISTS)) << "the own copy is kept aside";
	shown.win.remove ();
}

/* A second theme beside the stock one: chosen in the page's theme list,
 * the palette redraws in its colours, and in the stock ones when the
 * stock theme is chosen again. */
TEST_F (OptionsTest, SwitchingThemesOnTheColourPageRedrawsInEachThemesColours)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	ASSERT_FALSE (uic.colors.empty ());
	std::string const first = uic.colors.begin ()->first;
	std::string const stock_theme = uic.get_color_file ();

	/* the stock theme's file, with another name and another first colour */
	GuiPaths::Searchpath const sp = GuiPaths::theme_search_path ();
	std::string stock_file;
	ASSERT_TRUE (GuiPaths::find_file (sp, uic.color_file_name (false, false), stock_file));
	std::string text = Glib::file_get_contents (stock_file);
	std::string const name_attr = "theme-name=\"";
	std::string::size_type n = text.find (name_attr);
	ASSERT_NE (std::string::npos, n);
	// The replaced stretch runs from just behind the opening quote to the closing one: its length
	// is the position of that quote minus the start, n plus the length of the attribute text.
	text.replace (n + name_attr.size (), text.find ('"', n + name_attr.size ()) - n - name_attr.size (), "Other");
	std::string const value_of = "name=\"" + first + "\" value=\"";
	std::string::size_type v = text.find (value_of);
	ASSERT_NE (std::string::npos, v);
	// The new colour must differ from the one the stock theme gives the same name, or the redraw
	// could not be told from no redraw at all.
	uint32_t const other = uic.color (first) == 0x00ff00ff ? 0xff0000ff : 0x00ff00ff;
	char hex[9];
	snprintf (hex, sizeof hex, "%08x", other);
	// The value is expected as exactly eight hexadecimal digits right behind the name, and is
	// overwritten in place. The buffer has nine places, eight for the digits and one for the
	// terminating null.
	text.replace (v + value_of.size (), 8, hex);

	std::string const extra = home + "/extra";
	g_mkdir_with_parents ((extra + "/themes").c_str (), 0755);
	Glib::file_set_contents (extra + "/themes/other-martenzeta.colors", text);
	std::string const config_path = getenv ("SORREL_CONFIG_PATH");
	// The extra folder joins the search path before the page is built, so that the theme list made
	// with the page can contain the new file.
	setenv ("SORREL_CONFIG_PATH", (config_path + ":" + extra).c_str (), 1);

	ColourPage shown (1);
	ColorThemeManager* page = shown.page;
	ASSERT_TRUE (run_until ([&] { return page->palette_canvas ()->get_allocation ().get_width () > 40; }));

	auto swatch = [&] { return pixel_at (grab_pixels (*page->palette_canvas ()), 10, 10); };
	// A theme is identified by the text in column 1 of the list, the same key that get_color_file
	// returns. Setting the active row emits the combo's change signal as a user's choice would.
	// The function returns nothing because gtest's ASSERT macros need a void function.
	auto choose = [&] (std::string const& theme) {
		Gtk::ComboBox& themes = page->theme_chooser ();
		Glib::RefPtr<Gtk::TreeModel> m = themes.get_model ();
		ASSERT_TRUE (m);
		for (Gtk::TreeIter i = m->children ().begin (); i != m->children ().end (); ++i) {
			std::string path;
			i->get_value (1, path);
			if (path == theme) {
				themes.set_active (i);
				return;
			}
		}
		ADD_FAILURE () << "no theme " << theme << " in the list";
	};
	uint32_t const before = swatch ();
	ASSERT_NE (other >> 8, before);

	choose ("other");
	EXPECT_EQ ("other", uic.get_color_file ());
	EXPECT_EQ (other, uic.color (first));
	EXPECT_TRUE (run_until ([&] { return swatch () == (other >> 8); })) << std::hex << swatch ();

	choose (stock_theme);
	EXPECT_EQ (stock_theme, uic.get_color_file ());
	EXPECT_TRUE (run_until ([&] { return swatch () == before; })) << std::hex << swatch ();

	shown.win.remove ();
	// The environment belongs to the whole process, so the original path is put back for the tests
	// that follow.
	setenv ("SORREL_CONFIG_PATH", config_path.c_str (), 1);
}

/* The first modifier's slider on the Transparency tab, pressed with the
 * middle button (which puts the slider where it is pressed) at a quarter
 * and at three quarters of its width: the modifier keeps each value. */
TEST_F (OptionsTest, ATransparencySliderMovedWithThePointerStoresItsModifier)
{
	UIConfiguration& uic = UIConfiguration::instance ();
	ASSERT_FALSE (uic.modifiers.empty ());
	std::string const name = uic.modifiers.begin ()->first;
	Guikit::SVAModifier const was = uic.modifier (name);

	ColourPage shown (2);
	ColorThemeManager* page = shown.page;

	/* the rows are built again after each change */
	auto slider = [&] () -> Gtk::HScale* {
		std::vector<Gtk::Widget*> rows = page->modifier_rows ().get_children ();
		if (rows.empty ()) {
			return nullptr;
		}
		std::vector<Gtk::Widget*> parts = dynamic_cast<Gtk::Box*> (rows.front ())->get_children ();
		return parts.size () == 2 ? dynamic_cast<Gtk::HScale*> (parts[1]) : nullptr;
	};
	// at is the fraction of the slider's width where the pointer is pressed. The bounds lie 0.15
	// to either side, because the width of the slider's knob keeps the value from matching the
	// position exactly.
	struct Move {
		double at, low, high;
	};
	for (Move const& m : { Move { 0.25, 0.1, 0.4 }, Move { 0.75, 0.6, 0.9 } }) {
		ASSERT_TRUE (run_until ([&] { return slider () && slider ()->get_allocation ().get_width () > 100; }));
		// This reference is good only until the click takes effect; the checks after it fetch the
		// slider again.
		Gtk::HScale& s = *slider ();
		pointer_at (s, (int) (s.get_allocation ().get_width () * m.at), s.get_allocation ().get_height () / 2,
			    "click 2");
		EXPECT_TRUE (run_until (
			[&] { return uic.modifier (name).a () > m.low && uic.modifier (name).a () < m.high; }, 3000))
			<< m.at << ": " << uic.modifier (name).a ();
		ASSERT_TRUE (run_until ([&] { return slider (); }));
		// The value comes from the row built after the change, so it shows that the new widget was
		// filled from the stored modifier.
		EXPECT_DOUBLE_EQ (uic.modifier (name).a (), slider ()->get_value ()) << "the new row shows it";
	}

	shown.win.remove ();
	uic.set_modifier (name, was);
}

namespace {

/* the tree's rows as drawn: its bin window, after every pending redraw */
Glib::RefPtr<Gdk::Pixbuf>
rows_drawn (Gtk::TreeView& v)
{
	// The returned picture is not used; the call is made for the redraw it waits for. The copy is
	// then taken from the bin window, which leaves out the column headers and has the same
	// coordinates as the cell areas used by the caller.
	grab_pixels (v);
	Glib::RefPtr<Gdk::Window> bin = v.get_bin_window ();
	int w, h;
	bin->get_size (w, h);
	return Gdk::Pixbuf::create (Glib::RefPtr<Gdk::Drawable>::cast_static (bin), 0, 0, w, h);
}

/* within the rounding of 16-bit toolkit colours to 8-bit pixels */
bool
same_rgb (uint32_t a, uint32_t b)
{
	// The three shifts compare blue, green and red in turn, and bits above the lowest 24 are
	// ignored. A difference of up to 2 in a channel is accepted, so 0x80 matches 0x82 but not
	// 0x83.
	for (int shift : { 0, 8, 16 }) {
		if (std::abs (int ((a >> shift) & 0xff) - int ((b >> shift) & 0xff)) > 2) {
			return false;
		}
	}
	return true;
}

} // namespace

/* The "Color" column draws each alias in the colour it points at; a group
 * row, which points at no colour, draws no swatch. */
TEST_F (OptionsTest, TheItemsListDrawsEachAliasInItsColourAndNoSwatchForAGroup)
{
	ColourPage shown (0);
	ColorThemeManager* page = shown.page;
	Gtk::TreeView& view = page->alias_list ();
	// The bin window exists only once the view is realized, and rows can be drawn only when the
	// view has some height.
	ASSERT_TRUE (run_until ([&] { return view.get_bin_window () && view.get_allocation ().get_height () > 100; }));

	UIConfiguration& uic = UIConfiguration::instance ();
	Gtk::TreeViewColumn* object = view.get_column (0);
	Gtk::TreeViewColumn* colour = view.get_column (1);
	/* what the row shows at the middle of its swatch, and beside its name */
	auto drawn = [&] (Gtk::TreeIter i, uint32_t& swatch, uint32_t& background) {
		Gtk::TreePath const path = view.get_model ()->get_path (i);
		// Rows outside the visible part are not drawn, so the row is scrolled into view first. The
		// cell areas are asked for afterwards, because scrolling shifts them.
		view.scroll_to_row (path);
		Gdk::Rectangle sw, name;
		view.get_cell_area (path, *colour, sw);
		view.get_cell_area (path, *object, name);
		Glib::RefPtr<Gdk::Pixbuf> p = rows_drawn (view);
		swatch = pixel_at (p, sw.get_x () + sw.get_width () / 2, sw.get_y () + sw.get_height () / 2);
		// This point is three pixels inside the right edge of the name cell, away from the start
		// of the text but in the same row, so it gives that row's own background colour.
		background =
			pixel_at (p, name.get_x () + name.get_width () - 3, name.get_y () + name.get_height () / 2);
	};

	bool group_seen = false, alias_seen = false;
	Gtk::TreeModel::Children const rows = view.get_model ()->children ();
	for (Gtk::TreeIter i = rows.begin (); i != rows.end () && !(group_seen && alias_seen); ++i) {
		std::string key, target;
		// Column 3 holds the alias's key and is empty for a group, and column 1 holds the name of
		// the colour the alias points at.
		i->get_value (3, key);
		i->get_value (1, target);
		uint32_t swatch, background;
		if (key.empty () && !group_seen) {
			drawn (i, swatch, background);
			EXPECT_EQ (background, swatch) << std::hex << swatch;
			group_seen = true;
		} else if (!key.empty () && !alias_seen) {
			uint32_t const want = uic.color (target) >> 8;
			drawn (i, swatch, background);
			if (same_rgb (want, background)) {
				continue; /* a colour that looks like no swatch tells nothing */
			}
			EXPECT_TRUE (same_rgb (want, swatch)) << key << std::hex << " " << want << " " << swatch;
			alias_seen = true;
		}
	}
	// The loop also ends when the rows run out, so this makes sure that one row of each sort was
	// really compared.
	EXPECT_TRUE (group_seen && alias_seen);
}

TEST_F (OptionsTest, ColourPageGroupsAliasesAndSizesItsChooser)
{
	// This page is in no window, since the test looks at models, counts and sizes and calls the
	// handlers directly; nothing has to be drawn.
	ColorThemeManager page;
	UIConfiguration& uic = UIConfiguration::instance ();
	Glib::RefPtr<Gtk::TreeModel> m = page.alias_list ().get_model ();
	/* every alias is a row, grouped by the part before its first colon */
	size_t shown = 0;
	for (Gtk::TreeIter i = m->children ().begin (); i != m->children ().end (); ++i) {
		Glib::ustring name;
		i->get_value (0, name);
		std::string key;
		i->get_value (3, key);
		// A top row without a key is a group and is not counted, but its children are. A top row
		// with a key is an alias that stands alone and counts as one.
		shown += key.empty () ? 0 : 1;
		EXPECT_EQ (std::string::npos, name.find (':')) << name;
		for (Gtk::TreeIter k = i->children ().begin (); k != i->children ().end (); ++k) {
			k->get_value (3, key);
			// A child's full key begins with the group's name and a colon, which ties it to the
			// group it is shown under.
			EXPECT_EQ (std::string (name) + ":", key.substr (0, name.size () + 1));
			++shown;
		}
	}
	// The sum over both levels has to equal the number of aliases, so one that is dropped or
	// listed twice shows up here.
	EXPECT_EQ (uic.color_aliases.size (), shown);
	EXPECT_EQ (uic.modifiers.size (), page.modifier_rows ().get_children ().size ());

	// The counts cover a full square of 100 colours, one fewer that does not fill a square, a
	// single colour, and none, which must ask for no space at all.
	struct {
		size_t n;
		int w, h;
	} const sizes[] = { { 100, 200, 200 }, { 99, 198, 218 }, { 1, 20, 20 }, { 0, 0, 0 } };
	for (auto const& s : sizes) {
		int w, h;
		ColorThemeManager::palette_request_for (s.n, w, h);
		EXPECT_EQ (s.w, w) << s.n;
		EXPECT_EQ (s.h, h) << s.n;
	}

	/* the chooser retargets at each click; Cancel puts the old target back */
	ASSERT_FALSE (uic.color_aliases.empty ());
	std::string const alias = uic.color_aliases.begin ()->first;
	std::string const was = uic.color_aliases.begin ()->second;
	std::string const other = uic.colors.rbegin ()->first;
	page.choose_color_from_palette (alias);
	ASSERT_TRUE (page.alias_chooser ());
	// The event is zeroed and given nothing but its type, so the handler has to act on the release
	// without reading a position or a button.
	GdkEvent release = {};
	release.type = GDK_BUTTON_RELEASE;
	EXPECT_TRUE (page.alias_palette_event (&release, other, alias));
	// The alias already points at the new colour before the dialog is answered. Rejecting
	// therefore has something to undo, and it does so with the old target handed to the response
	// handler.
	EXPECT_EQ (other, uic.color_aliases[alias]);
	page.alias_palette_response (Gtk::RESPONSE_REJECT, alias, was);
	EXPECT_EQ (was, uic.color_aliases[alias]);
}
