/* Answers the dialogs a command runs from inside their modal loops, and
 * collects what they showed; shared by the GUI tests of sessions. */
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <glibmm/main.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>

#include "tests/dialog_guard.h"

/* the dialog's button with that label, or none */
inline GtkWidget*
find_button (GtkWidget* w, std::string const& label)
{
	if (GTK_IS_BUTTON (w) && gtk_button_get_label (GTK_BUTTON (w)) &&
	    label == gtk_button_get_label (GTK_BUTTON (w))) {
		return w;
	}
	GtkWidget* r = 0;
	if (GTK_IS_CONTAINER (w)) {
		GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
		for (GList* k = kids; k && !r; k = k->next) {
			r = find_button (GTK_WIDGET (k->data), label);
		}
		g_list_free (kids);
	}
	return r;
}

inline void
collect_text (GtkWidget* w, std::string& labels, std::vector<std::string>& rows)
{
	if (GTK_IS_LABEL (w)) {
		labels += gtk_label_get_text (GTK_LABEL (w));
		labels += "|";
	} else if (GTK_IS_TREE_VIEW (w)) {
		GtkTreeView* tv = GTK_TREE_VIEW (w);
		GtkTreeViewColumn* col = gtk_tree_view_get_column (tv, 0);
		GtkTreeModel* m = gtk_tree_view_get_model (tv);
		/* a file chooser's lists hold other things than text */
		if (!col || !m || gtk_tree_model_get_n_columns (m) < 1 ||
		    gtk_tree_model_get_column_type (m, 0) != G_TYPE_STRING) {
			return;
		}
		const gchar* title = gtk_tree_view_column_get_title (col);
		rows.push_back (std::string ("[") + (title ? title : "") + "]");
		GtkTreeIter it;
		for (gboolean ok = gtk_tree_model_get_iter_first (m, &it); ok; ok = gtk_tree_model_iter_next (m, &it)) {
			gchar* shown = 0;
			gtk_tree_model_get (m, &it, 0, &shown, -1);
			rows.push_back (shown ? shown : "");
			g_free (shown);
		}
	}
	if (GTK_IS_CONTAINER (w)) {
		GList* kids = gtk_container_get_children (GTK_CONTAINER (w));
		for (GList* k = kids; k; k = k->next) {
			collect_text (GTK_WIDGET (k->data), labels, rows);
		}
		g_list_free (kids);
	}
}

/* Answers the dialogs a command runs, one after the other, from inside
 * their modal loops: each step names whether it wants a message box and
 * the response to give. What each dialog showed is kept; with MZ_SHOTS
 * set to a folder, each is saved there as a PNG once it has been drawn.
 * Once started, a dialog of the kind its next step wants is its own: any
 * other that runs meanwhile fails the test (tests/dialog_guard.h). */
struct Answers {
	struct Step {
		bool message_box;
		int response;
		/* run on the dialog before it is answered */
		std::function<void (GtkWidget*)> before = std::function<void (GtkWidget*)> ();
		/* press the dialog's button of that response, as a person would,
		 * where its handler does the work, instead of only responding */
		bool press = false;
	};
	std::vector<Step> steps;
	size_t done = 0;
	int seen_rounds = 0;
	std::vector<std::string> texts = {}; // primary and secondary texts, or the labels
	std::vector<std::vector<std::string>> rows = {};
	std::vector<int> message_types = {};
	std::string shot_name = {};

	static GtkWidget* visible (bool message_box)
	{
		GtkWidget* r = 0;
		GList* tops = gtk_window_list_toplevels ();
		for (GList* l = tops; l; l = l->next) {
			GtkWidget* w = GTK_WIDGET (l->data);
			if (GTK_IS_DIALOG (w) && gtk_widget_get_visible (w) &&
			    (bool) GTK_IS_MESSAGE_DIALOG (w) == message_box) {
				r = w;
			}
		}
		g_list_free (tops);
		return r;
	}

	void shoot (GtkWidget* d)
	{
		char const* dir = getenv ("MZ_SHOTS");
		if (!dir || !gtk_widget_get_window (d)) {
			return;
		}
		GdkWindow* win = gtk_widget_get_window (d);
		int w = 0, h = 0;
		gdk_drawable_get_size (win, &w, &h);
		GdkPixbuf* pb = gdk_pixbuf_get_from_drawable (0, win, 0, 0, 0, 0, 0, w, h);
		if (pb) {
			std::string const f =
				Glib::build_filename (dir, shot_name + "-" + std::to_string (done) + ".png");
			gdk_pixbuf_save (pb, f.c_str (), "png", 0, NULL);
			g_object_unref (pb);
		}
	}

	bool tick ()
	{
		if (done >= steps.size ()) {
			return false;
		}
		GtkWidget* d = visible (steps[done].message_box);
		if (!d) {
			return true;
		}
		/* let it draw before it is looked at */
		if (++seen_rounds < 4) {
			return true;
		}
		seen_rounds = 0;
		shoot (d);
		std::string labels;
		std::vector<std::string> r;
		if (GTK_IS_MESSAGE_DIALOG (d)) {
			gchar* t = 0;
			gchar* t2 = 0;
			GtkMessageType type;
			g_object_get (d, "text", &t, "secondary-text", &t2, "message-type", &type, NULL);
			labels = std::string (t ? t : "") + "|" + (t2 ? t2 : "");
			g_free (t);
			g_free (t2);
			message_types.push_back (type);
		} else {
			collect_text (d, labels, r);
			message_types.push_back (-1);
		}
		texts.push_back (labels);
		rows.push_back (r);
		if (steps[done].before) {
			steps[done].before (d);
		}
		/* from an idle callback: a dialog the response opens nests a main
		 * loop, in which this timer must fire again */
		g_object_ref (d);
		const int response = steps[done].response;
		const bool press = steps[done].press;
		Glib::signal_idle ().connect_once ([d, response, press] () {
			GtkWidget* b = press ? gtk_dialog_get_widget_for_response (GTK_DIALOG (d), response) : 0;
			if (b && GTK_IS_BUTTON (b)) {
				gtk_button_clicked (GTK_BUTTON (b));
			} else {
				gtk_dialog_response (GTK_DIALOG (d), response);
			}
			g_object_unref (d);
		});
		++done;
		return done < steps.size ();
	}

	void start ()
	{
		timer = Glib::signal_timeout ().connect (sigc::mem_fun (*this, &Answers::tick), 50);
		if (!claim) {
			claim = DialogGuard::add_claim ([this] (GtkWidget* d) {
				return done < steps.size () &&
				       (bool) GTK_IS_MESSAGE_DIALOG (d) == steps[done].message_box;
			});
		}
	}

	/* the timer must not outlive the answers it works through */
	~Answers ()
	{
		timer.disconnect ();
		if (claim) {
			DialogGuard::remove_claim (claim);
		}
	}
	sigc::connection timer = {};
	int claim = 0;
};
