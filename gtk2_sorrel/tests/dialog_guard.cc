/* Every dialog the code runs passes through gtk_dialog_run (gtkmm's
 * Dialog::run too): the test program's own definition below takes its
 * place for the whole program and the libraries it loads, watches the
 * dialog from its modal loop and hands on to GTK's. */
#include "tests/dialog_guard.h"

#include <dlfcn.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <vector>

#include <gtest/gtest.h>

namespace {

std::map<int, DialogGuard::Claim>&
claims ()
{
	static std::map<int, DialogGuard::Claim> c;
	return c;
}

int next_claim = 1;

/* A twentieth of the test's time-out, which the sanitizers' builds make
 * three times as long: the slowest answer a test gives by other means
 * (keys typed into a dialog with xdotool) takes a fifth of this at the
 * most in a plain build. */
DialogGuard::Patience
first_patience ()
{
	char const* t = getenv ("MZ_TEST_TIMEOUT");
	double const limit = t ? atof (t) : 0;
	return { std::min (60.0, std::max (15.0, limit / 20)), 50 };
}

DialogGuard::Patience patience = first_patience ();

/* the dialogs running, the innermost last */
std::vector<GtkDialog*> running;

bool
claimed (GtkWidget* d)
{
	/* a claim may drop itself (an answer done): work on a copy */
	std::map<int, DialogGuard::Claim> const all = claims ();
	for (auto const& c : all) {
		if (c.second (d)) {
			return true;
		}
	}
	return false;
}

struct Watch {
	GtkDialog* dialog;
	int looks = 0;
	std::chrono::steady_clock::time_point since;
};

gboolean
look (gpointer data)
{
	Watch* w = static_cast<Watch*> (data);
	/* only the innermost can be answered: the others wait for it */
	if (running.empty () || running.back () != w->dialog || claimed (GTK_WIDGET (w->dialog))) {
		w->looks = 0;
		return TRUE;
	}
	auto const now = std::chrono::steady_clock::now ();
	if (w->looks++ == 0) {
		w->since = now;
	}
	if (w->looks < patience.looks || std::chrono::duration<double> (now - w->since).count () < patience.seconds) {
		return TRUE;
	}
	ADD_FAILURE () << "a dialog that no test expected runs: " << DialogGuard::describe (GTK_WIDGET (w->dialog));
	w->looks = 0;
	gtk_dialog_response (w->dialog, GTK_RESPONSE_DELETE_EVENT);
	return TRUE;
}

void
add_texts (GtkWidget* w, std::string& out)
{
	if (GTK_IS_LABEL (w) && gtk_widget_get_visible (w)) {
		char const* t = gtk_label_get_text (GTK_LABEL (w));
		if (t && *t) {
			out += out.empty () ? "" : " | ";
			out += t;
		}
	}
	if (GTK_IS_CONTAINER (w)) {
		GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
		for (GList* k = kids; k; k = k->next) {
			add_texts (GTK_WIDGET (k->data), out);
		}
		g_list_free (kids);
	}
}

} // namespace

namespace DialogGuard {

int
add_claim (Claim c)
{
	claims ()[next_claim] = std::move (c);
	return next_claim++;
}

void
remove_claim (int id)
{
	claims ().erase (id);
}

Expected::Expected ()
	: _id (add_claim ([] (GtkWidget*) { return true; }))
{
}

Expected::~Expected ()
{
	remove_claim (_id);
}

std::string
describe (GtkWidget* d)
{
	char const* title = GTK_IS_WINDOW (d) ? gtk_window_get_title (GTK_WINDOW (d)) : 0;
	std::string s = std::string ("\"") + (title ? title : "") + "\": ";
	std::string texts;
	if (GTK_IS_MESSAGE_DIALOG (d)) {
		gchar* t = 0;
		gchar* t2 = 0;
		g_object_get (d, "text", &t, "secondary-text", &t2, NULL);
		texts = std::string (t ? t : "") + (t2 && *t2 ? std::string (" | ") + t2 : std::string ());
		g_free (t);
		g_free (t2);
	} else {
		add_texts (d, texts);
	}
	return s + texts;
}

Patience
set_patience (Patience p)
{
	Patience const before = patience;
	patience = p;
	return before;
}

} // namespace DialogGuard

extern "C" gint
gtk_dialog_run (GtkDialog* dialog)
{
	typedef gint (*Run) (GtkDialog*);
	static Run const gtk_run = (Run) dlsym (RTLD_NEXT, "gtk_dialog_run");
	Watch w { dialog, 0, std::chrono::steady_clock::now () };
	running.push_back (dialog);
	guint const timer = g_timeout_add (100, look, &w);
	gint const r = gtk_run (dialog);
	g_source_remove (timer);
	running.pop_back ();
	return r;
}
