/* The application object on a fresh configuration where no key-binding
 * file is found: it says so once and goes on, its window toggles
 * registered all the same; the status fields start as their defaults. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "guikit/action_manager.h"
#include "kiln/error.h"
#include "sorrel/audioengine.h"

#include "app/sorrel_ui.h"
#include "tests/app_fixture.h"
#include "tests/fixture.h"

namespace fs = std::filesystem;

// The two tests share the fixture's static home and ui: the first builds the application object
// and the second goes on with it. They therefore have to run in the order written and in one
// process, and the folders are removed after the last of them.
class NoKeyBindingsTest : public AppFixture
{
protected:
	static void TearDownTestSuite ()
	{
		// With an error code passed in, a folder that cannot be removed does not throw out of the
		// teardown.
		std::error_code ec;
		if (!home.empty ()) {
			fs::remove_all (home, ec);
		}
	}
};

TEST_F (NoKeyBindingsTest, ConstructionTellsAndGoesOnWithoutGlobalBindings)
{
	ASSERT_TRUE (fresh_folders ("/tmp/mz-nokeys-XXXXXX"));
	/* the run tree's resources, but for the key bindings */
	fs::path const res = fs::path (home) / "res";
	fs::create_directories (res);
	for (auto const& e : fs::directory_iterator (getenv ("MZ_RESOURCES"))) {
		// Linking the entries one by one, instead of the folder as a whole, is what allows the
		// .keys files to be left out.
		if (e.path ().extension () != ".keys") {
			fs::create_symlink (e.path (), res / e.path ().filename ());
		}
	}
	// Both variables have to be set before start_ui, whose look-up of the bindings is what the
	// test is about.
	setenv ("SORREL_CONFIG_PATH", res.c_str (), 1);
	setenv ("SORREL_DATA_PATH", res.c_str (), 1);

	// The collector exists before the application object does, so that what the constructor
	// reports is caught.
	Messages m;
	start_ui ();
	int told = 0;
	for (Messages::Msg const& msg : m.all) {
		// The comparison adds 0 or 1, so the check below fails on a missing message as well as on
		// a repeated one.
		told += msg.channel == Transmitter::Error && msg.text == "Global keybindings are missing";
	}
	EXPECT_EQ (1, told);
	EXPECT_FALSE (ui->global_bindings_ptr ());
	EXPECT_TRUE (ActionManager::get_action ("Window", "toggle-about", false))
		<< "the window proxies are registered";
	EXPECT_TRUE (ActionManager::get_action ("Common", "Quit", false)) << "the actions are installed";
}

TEST_F (NoKeyBindingsTest, TheStatusFieldsStartAsTheirDefaults)
{
	ASSERT_TRUE (ui) << "from the test before";
	SORREL::AudioEngine* e = SORREL::AudioEngine::create ();
	e->set_backend ("None (Dummy)", "test", "");
	e->set_sample_rate (48000);
	ASSERT_EQ (0, e->start ());
	ui->attach_to_engine ();
	struct Row {
		Gtk::Label& label;
		bool shown;
		const char* what;
	} const rows[] = {
		{ ui->peak_thread_work_label_ref (), false, "Peakfile" },
		{ ui->format_label_ref (), false, "Format" },
		{ ui->timecode_format_label_ref (), false, "TCFormat" },
		{ ui->sample_rate_label_ref (), true, "Audio" },
		{ ui->disk_space_label_ref (), true, "Disk (not a small screen)" },
		{ ui->dsp_load_label_ref (), true, "DSP" },
	};
	for (Row const& r : rows) {
		EXPECT_EQ (r.shown, r.label.get_visible ()) << r.what;
	}
	e->stop ();
}
