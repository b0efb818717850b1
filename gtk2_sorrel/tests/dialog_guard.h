/* The GUI tests' guard against a dialog nobody answers. A dialog the
 * code runs (its modal loop) holds the test inside that loop until
 * someone responds: one that no test expected would hold it until ctest
 * ends the program, with nothing said. Every GUI test program has the
 * guard (dialog_guard.cc): a dialog that runs while nothing claims it
 * fails the test, with the dialog's title and text, and is closed as its
 * window's close button would, so that the test goes on to its end.
 *
 * Answers (dialog_answers.h) claims the dialogs its next step answers; a
 * test that answers dialogs by other means declares so with a
 * DialogGuard::Expected for as long as it does. */
#pragma once

#include <functional>
#include <string>

#include <gtk/gtk.h>

namespace DialogGuard {

/* whether a dialog that runs is the caller's to answer */
typedef std::function<bool (GtkWidget*)> Claim;

/* an id for remove_claim */
int add_claim (Claim);
void remove_claim (int);

/* while it lives, every dialog is the test's own to answer */
class Expected
{
public:
	Expected ();
	~Expected ();
	Expected (Expected const&) = delete;
	Expected& operator= (Expected const&) = delete;

private:
	int _id;
};

/* the title and the texts a dialog shows, as a report gives them */
std::string describe (GtkWidget* dialog);

/* How long a dialog may run unclaimed before it fails its test: at least
 * this many seconds (a twentieth of the test's time-out, from 15 s to a
 * minute) and this many looks at it (a tenth of a second apart at the
 * least), time enough for an answer the test gives from the loop by other
 * means on a busy machine. */
struct Patience {
	double seconds;
	int looks;
};
/* the patience of before; for the guard's own test */
Patience set_patience (Patience);

} // namespace DialogGuard
