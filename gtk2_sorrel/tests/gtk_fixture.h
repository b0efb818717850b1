/* A toolkit started once for the whole test program. */
#pragma once

#include <gtest/gtest.h>
#include <gtkmm/main.h>

#include "xdo.h"

class GtkTest : public ::testing::Test
{
protected:
	static void SetUpTestSuite ()
	{
		static int argc = 1;
		static char arg0[] = "gtk2_sorrel_gui_tests";
		static char* argv_[] = { arg0, 0 };
		static char** argv = argv_;
		static Gtk::Main kit (argc, argv);
	}
};
