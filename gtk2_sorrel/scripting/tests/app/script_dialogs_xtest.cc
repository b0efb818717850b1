/* The dialogs that set up a new script instance and pick a session
 * script to unload: which names and parameters the parameter dialog
 * accepts, when it need not be asked at all, and what its rows write
 * into the caller's records; what the script selector lists and
 * chooses from the catalogue. */
#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <gtk/gtk.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/label.h>

#include "scripting/script_selector.h"

#include "tests/frame_fixture.h"

namespace {

// Builds the script dialogs without running them and checks them through their accessors and by
// searching their widget trees. Parameters are records held by pointer, which the dialog's rows
// write into, so a test reads the results from its own list. The selector reads the program-wide
// catalogue instead; for it a scope object puts a made-up list in place and has the catalogue
// rescanned at the end. Widget signals run at once, so checks can follow a change directly.
class ScriptDialogsTest : public MainWindowTest
{
protected:
	// The name serves as the title as well. Without a value the record keeps what its constructor
	// gave it, which is how a preseeded parameter that is still empty is made.
	static SORREL::LuaScriptParamPtr param (char const* name, char const* dflt, bool optional, bool preseeded,
						char const* value = 0)
	{
		SORREL::LuaScriptParamPtr p (new SORREL::LuaScriptParam (name, name, dflt, optional, preseeded));
		if (value) {
			p->value = value;
		}
		return p;
	}

	/* every widget of type W inside w, in packing order */
	template <typename W>
	static void find (Gtk::Widget* w, std::vector<W*>& found)
	{
		// Classes derived from W match too. A match does not end the search: its own children are
		// still looked at, depth first.
		if (W* x = dynamic_cast<W*> (w)) {
			found.push_back (x);
		}
		if (Gtk::Container* c = dynamic_cast<Gtk::Container*> (w)) {
			for (Gtk::Widget* k : c->get_children ()) {
				find (k, found);
			}
		}
	}
};

TEST_F (ScriptDialogsTest, TheParameterDialogAcceptsAFreeNameAndRequiredValuesAndIsSkippedWhenNothingNeedsAsking)
{
	SORREL::LuaScriptInfoPtr script (new SORREL::LuaScriptInfo (SORREL::LuaScriptInfo::EditorAction, "Tool", ""));
	// Both lists are named variables because the cases only refer to them; a temporary would be
	// gone before the loop reads it.
	std::vector<std::string> const taken { "Tool", "Other" };
	std::vector<std::string> const none;
	struct Case {
		char const* what;
		std::vector<std::string> const& taken;
		SORREL::LuaScriptParamList params;
		char const* suggested;
		bool ok;
		// Asking is separate from being acceptable: a required value filled from its default is
		// fine as it stands, yet the user must still see it. Where ok is false, ask is true in
		// every case.
		bool ask;
	} const cases[] = {
		{ "no parameters, a free name", none, {}, "Tool", true, false },
		{ "the script's name is taken", taken, {}, "Tool", false, true },
		{ "a preseeded name",
		  taken,
		  { param ("x-script-name", "", false, true, "Mine") },
		  "Mine",
		  true,
		  false },
		{ "an empty preseeded name", none, { param ("x-script-name", "", false, true) }, "Tool", false, true },
		{ "a required value from its default",
		  none,
		  { param ("unit", "ms", false, false) },
		  "Tool",
		  true,
		  true },
		{ "a required value left empty", none, { param ("unit", "", false, false) }, "Tool", false, true },
		{ "a preseeded value", none, { param ("unit", "ms", false, true, "s") }, "Tool", true, false },
		{ "an optional value", none, { param ("unit", "", true, false) }, "Tool", true, false },
	};
	for (Case const& c : cases) {
		SCOPED_TRACE (c.what);
		// The case is const while the dialog takes a list it may change, so it gets a copy. The
		// copied pointers still lead to the same records.
		SORREL::LuaScriptParamList params = c.params;
		ScriptParameterDialog d ("Set Script Parameters", script, c.taken, params);
		EXPECT_EQ (c.suggested, d.name ());
		EXPECT_EQ (c.ok, d.parameters_ok ());
		EXPECT_EQ (c.ask, d.need_interation ());
		EXPECT_EQ (c.ok, d.add_button_ref ()->get_sensitive ());
		std::vector<Gtk::Label*> labels;
		find (&d, labels);
		size_t headings = 0;
		for (Gtk::Label* l : labels) {
			// get_label returns the text with its markup, so the tags are part of the comparison;
			// the result adds 1 or 0.
			headings += l->get_label () == "<b>Instance Parameters</b>";
		}
		EXPECT_EQ (c.params.empty () ? 0u : 1u, headings) << "the heading only over parameters";
	}

	/* names differ by their exact text only */
	SORREL::LuaScriptParamList params;
	ScriptParameterDialog d ("Set Script Parameters", script, taken, params);
	// "tool" and " Tool " are both free beside the taken "Tool", as neither case nor spaces are
	// evened out. Three spaces count as a name; only the empty text does not.
	for (std::pair<char const*, bool> const& n : std::vector<std::pair<char const*, bool>> {
		     { "Other", false }, { "tool", true }, { " Tool ", true }, { "   ", true }, { "", false } }) {
		d.name_entry_ref ().set_text (n.first);
		EXPECT_EQ (n.second, d.add_button_ref ()->get_sensitive ()) << "'" << n.first << "'";
	}
}

TEST_F (ScriptDialogsTest, TheParameterRowsWriteIntoTheCallersRecords)
{
	SORREL::LuaScriptInfoPtr script (new SORREL::LuaScriptInfo (SORREL::LuaScriptInfo::EditorHook, "Hook", ""));
	SORREL::LuaScriptParamList params { param ("level", "", true, false), param ("unit", "ms", false, true, "s") };
	std::vector<std::string> const none;
	ScriptParameterDialog d ("Set Script Parameters", script, none, params);

	std::vector<Gtk::CheckButton*> boxes;
	std::vector<Gtk::Entry*> entries;
	find (&d, boxes);
	find (&d, entries);
	ASSERT_EQ (1u, boxes.size ()) << "only the optional parameter has a box";
	// One entry for the instance's name and one for each of the two parameters.
	ASSERT_EQ (3u, entries.size ());
	Gtk::Entry* level = 0;
	Gtk::Entry* unit = 0;
	for (Gtk::Entry* e : entries) {
		// After the name entry is left out, the rows are told apart by their text: unit shows its
		// default "ms", although its record holds "s".
		if (e != &d.name_entry_ref ()) {
			(e->get_text () == "ms" ? unit : level) = e;
		}
	}
	ASSERT_TRUE (level && unit);
	EXPECT_FALSE (boxes[0]->get_active ()) << "an empty default starts off";
	EXPECT_FALSE (level->get_sensitive ());
	EXPECT_EQ ("ms", unit->get_text ()) << "the default is shown";
	EXPECT_EQ ("s", params[1]->value) << "the preseeded value stays until edited";

	// Ticking the box sets the flag in the caller's record and opens the entry; the value is
	// written separately, on each change of the text.
	boxes[0]->set_active (true);
	EXPECT_TRUE (params[0]->is_set);
	EXPECT_TRUE (level->get_sensitive ());
	level->set_text ("-6");
	EXPECT_EQ ("-6", params[0]->value);
	boxes[0]->set_active (false);
	EXPECT_FALSE (params[0]->is_set);
	EXPECT_EQ ("-6", params[0]->value) << "switching off keeps the value";

	// The emptied text goes into the record as well, replacing "s", and a required parameter
	// without a value makes the dialog unacceptable.
	unit->set_text ("");
	EXPECT_EQ ("", params[1]->value);
	EXPECT_FALSE (d.parameters_ok ());
}

TEST_F (ScriptDialogsTest, TheUnloadDialogOffersTheNamesWithCancelAsItsDefault)
{
	// With names given the first one starts out chosen; with none the dialog still opens and its
	// name is empty.
	struct Case {
		std::vector<std::string> names;
		char const* active;
	} const cases[] = {
		{ { "Meter", "Click" }, "Meter" },
		{ {}, "" },
	};
	for (Case const& c : cases) {
		SessionScriptManager d ("Remove Lua Session Script", c.names);
		Glib::RefPtr<Gtk::TreeModel> m = d.names_ref ().get_model ();
		EXPECT_EQ (c.names.size (), m->children ().size ());
		EXPECT_EQ (c.active, d.name ());
		GtkWidget* def = gtk_window_get_default_widget (GTK_WINDOW (d.gobj ()));
		// The default is what Return presses, so it is compared by pointer with the button that
		// answers Cancel: an unload has to be chosen on purpose.
		EXPECT_EQ (def, gtk_dialog_get_widget_for_response (GTK_DIALOG (d.gobj ()), GTK_RESPONSE_CANCEL));
		EXPECT_TRUE (gtk_dialog_get_widget_for_response (GTK_DIALOG (d.gobj ()), GTK_RESPONSE_ACCEPT));
	}
}

/* The catalogue's list of one type, replaced for a case and given back
 * (rescanned) when the case ends. */
class CatalogueList
{
public:
	CatalogueList (SORREL::LuaScriptInfo::ScriptType t, SORREL::LuaScriptList const& l)
		: _list (SORREL::LuaScripting::instance ().scripts (t))
	{
		// The member is a reference, so this overwrites the catalogue's own list and every later
		// reader of that type sees the replacement.
		_list = l;
	}
	~CatalogueList () { SORREL::LuaScripting::instance ().refresh (false); }

private:
	SORREL::LuaScriptList& _list;
};

SORREL::LuaScriptInfoPtr
record (SORREL::LuaScriptInfo::ScriptType t, char const* name, std::string const& path, char const* author,
	char const* description)
{
	// The path need not lead to a file; the selector test uses that for a script that is listed
	// but cannot be added.
	SORREL::LuaScriptInfoPtr r (new SORREL::LuaScriptInfo (t, name, path));
	r->author = author;
	r->description = description;
	return r;
}

std::vector<std::string>
rows_of (Gtk::ComboBoxText& c)
{
	std::vector<std::string> v;
	for (Gtk::TreeModel::Row const& r : c.get_model ()->children ()) {
		Glib::ustring text;
		// Column 0 holds the text of a ComboBoxText row. Separator rows are returned too, in the
		// model's order.
		r.get_value (0, text);
		v.push_back (text);
	}
	return v;
}

TEST_F (ScriptDialogsTest, TheSelectorListsTheCatalogueAndChoosesByNameTheLaterOfTwins)
{
	/* a name of this run's own: another test program may run beside it */
	std::string const there =
		Glib::build_filename (g_get_tmp_dir (), "mz_selector_script_" + std::to_string (getpid ()) + ".lua");
	// The file has to exist, because the selector lets a script be added only when its file is
	// there; what it contains does not matter here.
	Glib::file_set_contents (there, "-- a script\n");
	std::string const missing = there + ".gone";
	typedef SORREL::LuaScriptInfo I;
	/* whether a visible label of the dialog shows TEXT */
	auto label_shown = [] (Gtk::Widget& w, std::string const& text) {
		std::vector<Gtk::Label*> labels;
		find (&w, labels);
		for (Gtk::Label* l : labels) {
			// The dialog is never shown, so this asks for the label's own visible flag and not
			// whether it is on screen.
			if (l->get_text () == text && l->get_visible ()) {
				return true;
			}
		}
		return false;
	};
	SORREL::LuaScriptList const list = {
		record (I::Session, "Lost", missing, "Ann", "its file is gone"),
		record (I::Session, "--separator--", there, "Ann", ""),
		record (I::Session, "Twin", there, "One", "first"),
		record (I::Session, "Twin", there, "Two", "second"),
		record (I::Session, "Shortcut", there, "Ann", "a plain name here"),
	};
	{
		// Declared before the selector and so destroyed after it: the dialog is gone when the
		// catalogue gets its real list back.
		CatalogueList swap (I::Session, list);
		ScriptSelector ss ("Pick", I::Session);
		Gtk::ComboBoxText& c = ss.combo_ref ();
		EXPECT_EQ (std::vector<std::string> ({ "Lost", "--separator--", "Twin", "Twin", "Shortcut" }),
			   rows_of (c));

		/* a missing file: listed and described, not addable */
		EXPECT_TRUE (list[0] == ss.script ());
		EXPECT_TRUE (label_shown (ss, "Ann"));
		EXPECT_TRUE (label_shown (ss, I::type2str (I::Session)));
		EXPECT_EQ ("its file is gone", ss.description_ref ().get_text ());
		EXPECT_FALSE (ss.add_button_ref ()->get_sensitive ());

		// Row 2 is the first "Twin", list[2], but the choice goes by name and ends at list[3],
		// written by "Two".
		c.set_active (2);
		EXPECT_TRUE (list[3] == ss.script ()) << "the later record of the name";
		EXPECT_TRUE (label_shown (ss, "Two"));
		EXPECT_TRUE (ss.add_button_ref ()->get_sensitive ());

		c.set_active (4);
		EXPECT_TRUE (list[4] == ss.script ());
		EXPECT_FALSE (label_shown (ss, "Type:")) << "a Shortcut of any type hides its type and author";
		EXPECT_FALSE (label_shown (ss, "Author:"));
		EXPECT_FALSE (label_shown (ss, "Ann"));
		EXPECT_EQ ("a plain name here", ss.description_ref ().get_text ());

		/* refresh reads the folders again: the catalogue's own list, row 0 */
		ss.refresh ();
		// Read after the refresh, which has put the scanned scripts in place of the made-up list.
		SORREL::LuaScriptList const real = SORREL::LuaScripting::instance ().scripts (I::Session);
		std::vector<std::string> names;
		for (SORREL::LuaScriptInfoPtr const& r : real) {
			names.push_back (r->name);
		}
		EXPECT_EQ (names, rows_of (c));
		// A combo box without rows has no active one and reports -1.
		EXPECT_EQ (real.empty () ? -1 : 0, c.get_active_row_number ());
		EXPECT_TRUE ((real.empty () ? SORREL::LuaScriptInfoPtr () : real.front ()) == ss.script ());
	}

	/* action scripts without a Shortcut record: the row still leads, chosen is nothing */
	{
		CatalogueList swap (I::EditorAction, { record (I::EditorAction, "Act", there, "Ann", "acts") });
		ScriptSelector ss ("Pick", I::EditorAction);
		// Two rows come before the catalogue's own, so "Act", first in the list, is row 2 in the
		// box.
		EXPECT_EQ (std::vector<std::string> ({ "Shortcut", "--separator--", "Act" }),
			   rows_of (ss.combo_ref ()));
		EXPECT_EQ (0, ss.combo_ref ().get_active_row_number ());
		EXPECT_FALSE (ss.script ());
		EXPECT_FALSE (ss.add_button_ref ()->get_sensitive ());
		EXPECT_EQ ("", ss.description_ref ().get_text ());
		ss.combo_ref ().set_active (2);
		EXPECT_TRUE (ss.script ());
		EXPECT_TRUE (ss.add_button_ref ()->get_sensitive ());
	}
	// Removed only now, since the records of both blocks point to this file.
	g_unlink (there.c_str ());
}

} // namespace
