/* The GUI event loop for tests that need one (engine signals delivered to
 * the GUI thread), over the toolkit started by GtkTest. */
#pragma once

#include <gtkmm/main.h>

#include "guikit/gtk_ui.h"

#include "tests/gtk_fixture.h"

struct TestUI : public Guikit::UI {
	TestUI ()
		: Guikit::UI ("MartenZeta", "gui", 0, 0)
	{
	}
	int starting () { return 0; }
};

class UITest : public GtkTest
{
protected:
	static void SetUpTestSuite ()
	{
		GtkTest::SetUpTestSuite ();
		static TestUI ui;
	}

	static void run_pending ()
	{
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration (false);
		}
	}
};
