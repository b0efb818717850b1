/* The application object built where no key-binding file is found: it
 * says so once and goes on, its window toggles registered all the same. */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "guikit/action_manager.h"
#include "kiln/error.h"

#include "app/sorrel_ui.h"
#include "tests/app_fixture.h"
#include "tests/fixture.h"

namespace fs = std::filesystem;

class NoKeyBindingsTest : public AppFixture
{
};

TEST_F (NoKeyBindingsTest, ConstructionTellsAndGoesOnWithoutGlobalBindings)
{
	ASSERT_TRUE (fresh_folders ("/tmp/mz-nokeys-XXXXXX"));
	/* the run tree's resources, but for the key bindings */
	fs::path const res = fs::path (home) / "res";
	fs::create_directories (res);
	for (auto const& e : fs::directory_iterator (getenv ("MZ_RESOURCES"))) {
		if (e.path ().extension () != ".keys") {
			fs::create_symlink (e.path (), res / e.path ().filename ());
		}
	}
	setenv ("SORREL_CONFIG_PATH", res.c_str (), 1);
	setenv ("SORREL_DATA_PATH", res.c_str (), 1);

	Messages m;
	start_ui ();
	int told = 0;
	for (Messages::Msg const& msg : m.all) {
		told += msg.channel == Transmitter::Error && msg.text == "Global keybindings are missing";
	}
	EXPECT_EQ (1, told);
	EXPECT_FALSE (ui->global_bindings_ptr ());
	EXPECT_TRUE (ActionManager::get_action ("Window", "toggle-about", false)) << "the window proxies are registered";
	EXPECT_TRUE (ActionManager::get_action ("Common", "Quit", false)) << "the actions are installed";

	std::error_code ec;
	fs::remove_all (home, ec);
}
