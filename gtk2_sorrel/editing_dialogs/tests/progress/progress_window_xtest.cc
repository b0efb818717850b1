/* The progress windows of work in another thread: what they show of the
 * record they watch, when they stop polling, and when they ask the work
 * to stop. */
#include <gtest/gtest.h>

#include <string>

#include <gtk/gtk.h>

#include "sorrel/import_status.h"

#include "editing_dialogs/interthread_progress_window.h"
#include "tests/gtk_fixture.h"

namespace {

class ProgressWindowTest : public GtkTest
{
protected:
	static void run_pending ()
	{
		while (Gtk::Main::events_pending ()) {
			Gtk::Main::iteration ();
		}
	}
};

void
click_cancel (Gtk::Dialog& d)
{
	GtkWidget* b = gtk_dialog_get_widget_for_response (GTK_DIALOG (d.gobj ()), GTK_RESPONSE_CANCEL);
	ASSERT_TRUE (b);
	gtk_button_clicked (GTK_BUTTON (b));
}

} // namespace

/* The bar follows the worker's progress; the poll stops once done or
 * cancel is set; Cancel and hiding the unfinished window set cancel,
 * hiding a finished one does not. */
TEST_F (ProgressWindowTest, InterthreadRecord)
{
	SORREL::InterThreadInfo info;
	info.cancel = true;
	InterthreadProgressWindow w (&info, "Freeze", "Stop freezing");
	EXPECT_FALSE (info.cancel) << "a new window clears the request";
	EXPECT_EQ ("Freeze", w.get_title ());
	EXPECT_TRUE (w.get_modal ());
	EXPECT_TRUE (w.progress_bar ().get_visible ());

	info.progress = 0.25f;
	EXPECT_TRUE (w.update ());
	EXPECT_DOUBLE_EQ (0.25, w.progress_bar ().get_fraction ());

	click_cancel (w);
	EXPECT_TRUE (info.cancel);
	EXPECT_FALSE (w.update ());

	struct Case {
		char const* what;
		bool done;
		bool cancel_after_hide;
	} const cases[] = {
		{ "hidden while working", false, true },
		{ "hidden once done", true, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		SORREL::InterThreadInfo i;
		InterthreadProgressWindow h (&i, "Bounce", "Stop");
		run_pending ();
		i.done = c.done;
		EXPECT_EQ (!c.done, h.update ());
		h.hide ();
		EXPECT_EQ (c.cancel_after_hide, i.cancel);
	}
}

/* The import window's bar counts finished files plus the share of the
 * current one, names at most the count, shows the step, and polls until
 * the whole import is over, not only one file. */
TEST_F (ProgressWindowTest, ImportStatus)
{
	struct Case {
		uint32_t current, total;
		float progress;
		double fraction;
		char const* text;
	} const cases[] = {
		{ 3, 5, 0.5f, 0.5, "Importing file: 3 of 5" },
		{ 1, 4, 0.f, 0.0, "Importing file: 1 of 4" },
		{ 7, 5, 0.f, 1.0, "Importing file: 5 of 5" },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.text);
		SORREL::ImportStatus st;
		ImportProgressWindow w (&st, "Import", "Cancel Import");
		st.current = c.current;
		st.total = c.total;
		st.progress = c.progress;
		st.doing_what = "Reading <a & b>";
		EXPECT_TRUE (w.update ());
		EXPECT_NEAR (c.fraction, w.progress_bar ().get_fraction (), 1e-6);
		EXPECT_EQ (c.text, w.progress_bar ().get_text ());
		EXPECT_EQ ("Reading <a & b>", w.step_label ().get_text ());
	}

	SORREL::ImportStatus st;
	ImportProgressWindow w (&st, "Import", "Cancel Import");
	st.current = 1;
	st.total = 2;
	st.done = true;
	EXPECT_TRUE (w.update ()) << "one file done is not the import done";
	st.all_done = true;
	EXPECT_FALSE (w.update ());
	st.all_done = false;
	click_cancel (w);
	EXPECT_TRUE (st.cancel);
	EXPECT_FALSE (w.update ());
}
