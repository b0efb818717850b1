#include <gtest/gtest-spi.h>

#include <gtkmm/dialog.h>
#include <gtkmm/label.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>

#include "tests/dialog_answers.h"
#include "tests/dialog_guard.h"
#include "tests/gtk_fixture.h"

namespace {

class DialogGuardTest : public GtkTest
{
protected:
	/* a short patience for these cases only */
	void SetUp () override { before = DialogGuard::set_patience ({ 0.3, 3 }); }
	void TearDown () override { DialogGuard::set_patience (before); }
	DialogGuard::Patience before;
};

/* a message box, or a plain dialog with a label, run as the code runs one */
int
run_dialog (bool message_box)
{
	if (message_box) {
		Gtk::MessageDialog d ("The disk is full", false, Gtk::MESSAGE_ERROR, Gtk::BUTTONS_OK);
		d.set_title ("Save Error");
		d.set_secondary_text ("Nothing was written.");
		return d.run ();
	}
	Gtk::Dialog d ("Rename Track");
	Gtk::Label l ("A track of that name exists.");
	d.get_vbox ()->pack_start (l);
	l.show ();
	d.add_button (Gtk::Stock::OK, Gtk::RESPONSE_OK);
	return d.run ();
}

} // namespace

TEST_F (DialogGuardTest, ADialogNoTestExpectsFailsWithItsText)
{
	struct Case {
		bool message_box;
		/* the answers started before, with a step for a message box or not */
		int answers;
		const char* report;
	};
	enum { none, for_message_box, for_dialog };
	Case const cases[] = {
		{ true, none,
		  "a dialog that no test expected runs: \"Save Error\": The disk is full | Nothing was written." },
		{ false, none, "a dialog that no test expected runs: \"Rename Track\": A track of that name exists." },
		/* answers waiting for a message box do not answer the dialog */
		{ false, for_message_box, "\"Rename Track\"" },
		{ true, for_dialog, "\"Save Error\"" },
	};
	for (Case const& c : cases) {
		Answers a { {} };
		if (c.answers != none) {
			a.steps.push_back ({ c.answers == for_message_box, GTK_RESPONSE_OK });
			a.start ();
		}
		int r = 0;
		EXPECT_NONFATAL_FAILURE (r = run_dialog (c.message_box), c.report);
		EXPECT_EQ (r, GTK_RESPONSE_DELETE_EVENT) << c.report << ": closed as by its window's button";
	}
}

TEST_F (DialogGuardTest, ADialogTheTestAnswersRunsItsCourse)
{
	for (bool message_box : { true, false }) {
		Answers a { { { message_box, GTK_RESPONSE_CANCEL } } };
		a.start ();
		EXPECT_EQ (run_dialog (message_box), GTK_RESPONSE_CANCEL);
		EXPECT_EQ (a.done, 1u);
	}
	/* an answer of the test's own, well after the guard's patience */
	DialogGuard::Expected expected;
	int looks = 0;
	sigc::connection answer = Glib::signal_timeout ().connect (
		[&looks] () {
			for (Gtk::Window* w : Gtk::Window::list_toplevels ()) {
				if (Gtk::Dialog* d = dynamic_cast<Gtk::Dialog*> (w)) {
					if (d->get_visible () && ++looks > 40) {
						d->response (Gtk::RESPONSE_APPLY);
					}
				}
			}
			return true;
		},
		20);
	EXPECT_EQ (run_dialog (false), Gtk::RESPONSE_APPLY);
	answer.disconnect ();
}
