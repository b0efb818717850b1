/* The generic editor's file chooser for an LV2 plug-in's file setting,
 * with the tests' sampler: the file chosen in the chooser's dialog
 * reaches the plug-in in the engine's run, whose reply the chooser shows. */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <gtkmm/button.h>
#include <gtkmm/filechooserdialog.h>

#include "sorrel/lv2_plugin.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "processors/generic_plugin_ui.h"
#include "processors/plug_ui_base.h"
#include "processors/plugin_ui_window.h"
#include "tests/app_fixture.h"
#include "tests/pointer.h"

namespace {

// Drives a file choice through real clicks and follows it to an LV2 plug-in and back. The suite
// starts one session in a temporary home, which the test's sample file, MIDI route and plug-in
// window then use. The helper opens the chooser's dialog, selects the path and confirms it,
// waiting at each stage for the GUI to catch up. The test listens to the plug-in's property signal
// meanwhile, and at the end compares the path held by the plug-in with the one the chooser shows.
class PathSettingsTest : public AppFixture
{
protected:
	static void SetUpTestSuite () { start_on_new_session ("/tmp/mz-path-settings-XXXXXX"); }
	static void TearDownTestSuite () { remove_home (); }

	/* picks the file in the chooser's dialog, titled so, and opens it */
	void choose_in_dialog (Gtk::FileChooserButton& fc, std::string const& title, std::string const& path)
	{
		settle ();
		ASSERT_TRUE (click (fc));
		Gtk::FileChooserDialog* dialog = nullptr;
		// The dialog is looked up among the toplevel windows, and only a mapped one counts, so a
		// chooser dialog that exists but is hidden is passed over.
		ASSERT_TRUE (run_until ([&] {
			for (Gtk::Window* t : Gtk::Window::list_toplevels ()) {
				if (Gtk::FileChooserDialog* d = dynamic_cast<Gtk::FileChooserDialog*> (t)) {
					if (d->get_mapped ()) {
						dialog = d;
					}
				}
			}
			return dialog != nullptr;
		})) << "the chooser's dialog opened";
		EXPECT_EQ (title, dialog->get_title ());
		ASSERT_TRUE (dialog->select_filename (path));
		// GTK's chooser may load the folder before the selection takes hold, so the name is
		// awaited before the button is pressed.
		EXPECT_TRUE (run_until ([&] { return dialog->get_filename () == path; }));
		settle ();
		Gtk::Button* open = nullptr;
		for (Gtk::Widget* b : dialog->get_action_area ()->get_children ()) {
			Gtk::Button* const button = dynamic_cast<Gtk::Button*> (b);
			// A stock button's label is its stock id, not the translated text on screen.
			if (button && button->get_label () == "gtk-open") {
				open = button;
			}
		}
		ASSERT_TRUE (open);
		ASSERT_TRUE (click (*open));
		EXPECT_TRUE (run_until ([&] { return !dialog->get_mapped (); }));
	}
};

} // namespace

TEST_F (PathSettingsTest, AnLV2PluginsFileSettingIsSetFromItsChooser)
{
	SORREL::Session* s = ui->session ();
	ASSERT_TRUE (s);
	std::string const dir = home + "/samples";
	std::filesystem::create_directories (dir);
	std::string const sample = dir + "/lv2.wav";
	// The temporary stream closes at the end of this statement, so the file is on disk before the
	// dialog looks for it.
	std::ofstream (sample) << "RIFF";
	boost::shared_ptr<SORREL::Route> bus =
		s->routes ().new_midi_route (nullptr, 1, "LV2 Sampler", false, nullptr, nullptr).front ();
	boost::shared_ptr<SORREL::LV2Plugin> sampler (
		new SORREL::LV2Plugin ("urn:martenzeta:test:probe-sampler", s->sample_rate ()));
	ASSERT_EQ (1u, sampler->path_properties ().size ());
	uint32_t const key = sampler->path_properties ().front ().key;
	/* the chooser's own choice is told at once, the plug-in's reply after its run */
	std::vector<std::string> told;
	// Declared after the vector, so destroyed before it.
	Kiln::ScopedConnection c;
	sampler->PathPropertyChanged.connect_same_thread (c, [&] (uint32_t k, std::string p) {
		if (k == key && p == sample) {
			told.push_back (p);
		}
	});
	// The factory hands out the one instance made above, so the signal and property checked here
	// belong to the plug-in the insert runs.
	boost::shared_ptr<SORREL::PluginInsert> pi (new SORREL::PluginInsert (
		*s, "sampler", [sampler] () { return sampler; }, 2));
	ASSERT_EQ (0, bus->add_processor (pi, 0));
	run_pending ();
	PluginUIWindow w (pi, false, false);
	Gtk::FileChooserButton* fc = w.generic_editor ()->path_chooser (key);
	ASSERT_TRUE (fc);
	w.show ();
	ASSERT_TRUE (run_until ([&] { return w.get_mapped (); }));
	EXPECT_EQ ("", fc->get_filename ()) << "no file yet";

	// A fatal assertion in the helper returns only from the helper; this wrapper ends the test
	// too.
	ASSERT_NO_FATAL_FAILURE (choose_in_dialog (*fc, "Sample", sample));
	EXPECT_TRUE (run_until ([&] { return told.size () >= 2; })) << "the plug-in replied with the file";
	EXPECT_EQ (sample, sampler->path_property (key));
	EXPECT_EQ (sample, fc->get_filename ());

	w.hide ();
	run_pending ();
	bus->remove_processor (pi);
	s->routes ().remove_route (bus);
	run_pending ();
}
