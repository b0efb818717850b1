/* The session chooser: the new-session page and its templates. */
#include "session_dialogs/session_dialog.h"

#include <algorithm>
#include <iostream>
#include <limits>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <lua.hpp>

#include "guikit/utils.h"
#include "sorrel/luascripting.h"
#include "sorrel/luastate.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_utils.h"
#include "sorrel/template_utils.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"

using namespace std;

namespace {
// Marks a path value in the template list as a script rather than a template on disk.
// populate_session_templates puts it in front of the path; master_channel_count tests for it and
// cuts it off with a literal 11, the length of this string, so the two must change together.
const char* const script_prefix = "urn:sorrel:";
// Stands for "the script gave no usable count". Zero cannot do that job, because a script may set
// master_bus to 0 and that value is passed on as a real answer.
uint32_t const no_answer = numeric_limits<uint32_t>::max ();
} // namespace

// Merges the session-init scripts with the editor actions that can also set up a session. The sort
// comes after the merge so that Sorter's order holds across both kinds.
SORREL::LuaScriptList
SessionDialog::session_setup_scripts ()
{
	SORREL::LuaScripting& catalogue = SORREL::LuaScripting::instance ();
	SORREL::LuaScriptList scripts = catalogue.scripts (SORREL::LuaScriptInfo::SessionInit);
	for (SORREL::LuaScriptInfoPtr const& s : catalogue.scripts (SORREL::LuaScriptInfo::EditorAction)) {
		// A bit test, not an equality test, so an action with other subtype bits set still
		// qualifies.
		if (s->subtype & SORREL::LuaScriptInfo::SessionSetup) {
			scripts.push_back (s);
		}
	}
	std::sort (scripts.begin (), scripts.end (), SORREL::LuaScripting::Sorter ());
	return scripts;
}

// Must run before populate_session_templates, since template_model is created here. Widgets made
// with Gtk::manage are freed by their container; the packed members stay owned by the dialog.
void
SessionDialog::setup_new_session_page ()
{
	new_session_page.set_border_width (8);
	new_session_page.set_spacing (8);

	Gtk::HBox* template_row = Gtk::manage (new Gtk::HBox);
	// With an override the row stays empty and template_view sits in no container, yet its model,
	// columns and selection are still set up below.
	if (template_override.empty ()) {
		template_row->set_spacing (8);
		Gtk::ScrolledWindow* list_scroller = Gtk::manage (new Gtk::ScrolledWindow);
		list_scroller->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
		list_scroller->add (template_view);
		Gtk::ScrolledWindow* desc_scroller = Gtk::manage (new Gtk::ScrolledWindow);
		desc_scroller->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
		desc_scroller->add (template_description);
		template_description_frame.set_name ("TextHighlightFrame");
		template_description_frame.add (*desc_scroller);
		template_row->pack_start (*list_scroller, true, true);
		template_row->pack_start (template_description_frame, true, true);
	}
	new_session_page.pack_start (*template_row, true, true);

	Gtk::HBox* folder_row = Gtk::manage (new Gtk::HBox);
	Gtk::Label* folder_label = Gtk::manage (new Gtk::Label (_ ("Create session folder in:")));
	folder_row->set_spacing (8);
	folder_row->pack_start (*folder_label, false, false);
	folder_row->pack_start (folder_chooser, true, true);
	new_session_page.pack_start (*folder_row, false, true);

	string const default_folder = SORREL::poor_mans_glob (SORREL::Config->get_default_session_parent_dir ());
	/* a new session starts in the default folder even with one open: the
	 * open one's path ends in its own folder, so a new one went inside it */
	folder_chooser.set_current_folder (default_folder);
	SORREL::Session* open = ApplicationHooks::instance () ? ApplicationHooks::instance ()->current_session () : 0;
	if (open) {
		// GTK reports a folder it cannot add as a shortcut by throwing. Catching it here costs
		// only the shortcut; otherwise the rest of the page would not be built.
		try {
			folder_chooser.add_shortcut_folder (default_folder);
		} catch (Glib::Error const& e) {
			cerr << "new_folder_chooser.add_shortcut_folder (" << default_folder << ") threw Glib::Error "
			     << e.what ().raw () << endl;
		}
	}
	folder_chooser.show ();
	folder_chooser.set_title (_ ("Select folder for session"));
	Guikit::add_volume_shortcuts (folder_chooser);

	Gtk::HBox* name_row = Gtk::manage (new Gtk::HBox);
	Gtk::Label* name_label = Gtk::manage (new Gtk::Label (_ ("Session name:")));
	name_row->set_spacing (8);
	name_row->pack_start (*name_label, false, true);
	name_row->pack_start (name_entry, true, true);
	new_session_page.pack_start (*name_row, false, true);
	name_entry.signal_changed ().connect (sigc::mem_fun (*this, &SessionDialog::new_name_changed));
	name_entry.signal_activate ().connect (sigc::mem_fun (*this, &SessionDialog::new_name_activated));

	template_description.set_editable (false);
	template_description.set_wrap_mode (Gtk::WRAP_WORD);
	template_description.set_size_request (300, 400);
	template_description.set_name ("TextOnBackground");
	template_description.set_border_width (6);

	template_model = Gtk::TreeStore::create (template_columns);
	template_view.set_model (template_model);
	template_view.append_column (_ ("Template"), template_columns.name);
	template_view.append_column (_ ("Modified With"), template_columns.modified_with_brief);
	template_view.set_headers_visible (true);
	template_view.get_selection ()->set_mode (Gtk::SELECTION_SINGLE);
	template_view.get_selection ()->signal_changed ().connect (
		sigc::mem_fun (*this, &SessionDialog::template_row_selected));
	template_view.set_sensitive (true);
	if (UIConfiguration::instance ().get_use_tooltips ()) {
		// A bare index into the model's columns, so reordering template_columns changes which text
		// the tooltip shows.
		template_view.set_tooltip_column (4);
	}
	new_session_page.show_all ();
}

void
SessionDialog::populate_session_templates ()
{
	vector<SORREL::TemplateInfo> templates;
	SORREL::find_session_templates (templates, true);
	template_model->clear ();

	for (SORREL::LuaScriptInfoPtr const& s : session_setup_scripts ()) {
		Gtk::TreeModel::Row row = *(template_model->append ());
		row[template_columns.name] = s->name;
		// A script at /x/a.lua is stored as urn:sorrel:/x/a.lua, while the template rows below
		// store their plain path.
		row[template_columns.path] = script_prefix + s->path;
		row[template_columns.description] = s->description;
		row[template_columns.modified_with_full] = _ ("{Factory Template}");
		row[template_columns.modified_with_brief] = _ ("{Factory Template}");
	}
	for (SORREL::TemplateInfo const& t : templates) {
		Gtk::TreeModel::Row row = *(template_model->append ());
		row[template_columns.name] = t.name;
		row[template_columns.path] = t.path;
		row[template_columns.description] = t.description;
		row[template_columns.modified_with_full] = t.modified_with;
		// Keeps the text before the first space: "Name 1.2" gives "Name". Without a space find
		// returns npos and substr keeps the whole string.
		row[template_columns.modified_with_brief] = t.modified_with.substr (0, t.modified_with.find (' '));
	}

	// Prepended after the other rows so that it heads the list whatever was found. It also
	// guarantees that the select call below has a first row to pick.
	Gtk::TreeModel::Row row = *(template_model->prepend ());
	row[template_columns.name] = _ ("Empty Template");
	row[template_columns.path] = string ();
	row[template_columns.description] = _ ("An empty session with factory default settings.\n\nSelect this option "
					       "if you are importing files to mix.");
	row[template_columns.modified_with_full] = string ();
	row[template_columns.modified_with_brief] = string ();

	template_view.get_selection ()->select (template_model->children ().begin ());
}

void
SessionDialog::template_row_selected ()
{
	Gtk::TreeModel::iterator i = template_view.get_selection ()->get_selected ();
	// The iterator tests false when nothing is selected, as can happen while the model is being
	// cleared; the previous description then stays on view.
	if (i) {
		string const d = (*i)[template_columns.description];
		template_description.get_buffer ()->set_text (d);
	}
}

void
SessionDialog::new_name_changed ()
{
	open_button->set_sensitive (!name_entry.get_text ().empty ());
}

void
SessionDialog::new_name_activated ()
{
	response (Gtk::RESPONSE_ACCEPT);
}

bool
SessionDialog::use_session_template () const
{
	// populate_session_templates leaves a row selected, so the selection alone cannot show that a
	// new session is wanted. With the back button insensitive and require_new unset, the selected
	// row is ignored.
	if (!back_button->get_sensitive () && !require_new) {
		return false;
	}
	return template_view.get_selection ()->count_selected_rows () > 0;
}

string
SessionDialog::session_template_name ()
{
	Gtk::TreeModel::iterator i = template_view.get_selection ()->get_selected ();
	if (!i) {
		return string ();
	}
	/* with an override the list is not shown: the override is the choice */
	if (!template_override.empty ()) {
		return template_override;
	}
	// For a script row this still carries script_prefix, which master_channel_count removes before
	// using the rest as a file path.
	return (*i)[template_columns.path];
}

// Falls back to 2 when no template applies, when the template is not a script, or when the script
// gives no answer. For urn:sorrel:/x/a.lua, substr (11) hands on /x/a.lua.
uint32_t
SessionDialog::master_channel_count ()
{
	if (use_session_template ()) {
		string const t = session_template_name ();
		if (t.compare (0, 11, script_prefix) == 0) {
			uint32_t const n = meta_master_bus_profile (t.substr (11));
			if (n != no_answer) {
				return n;
			}
		}
	}
	return 2;
}

uint32_t
SessionDialog::meta_master_bus_profile (string script_path)
{
	if (!Glib::file_test (script_path, Glib::FILE_TEST_IS_REGULAR)) {
		return no_answer;
	}
	LuaState lua;
	lua.sandbox (true);
	// An entry without a type trips the assert. A missing master_bus becomes 2, but 0 stays 0,
	// since Lua treats only nil and false as false.
	lua.do_command ("sorrelluainfo = {}\n"
			"function sorrel (entry)\n"
			"  sorrelluainfo['type'] = assert (entry['type'])\n"
			"  sorrelluainfo['master_bus'] = entry['master_bus'] or 2\n"
			"end");
	if (lua.do_file (script_path)) {
		return no_answer;
	}
	lua_State* L = lua.getState ();
	uint32_t answer = no_answer;
	lua_getglobal (L, "sorrelluainfo");
	if (lua_istable (L, -1)) {
		lua_getfield (L, -1, "master_bus");
		// The table is at -2 here because master_bus was just pushed on top of it. Afterwards type
		// is at -1, master_bus at -2 and the table at -3.
		lua_getfield (L, -2, "type");
		// Only SessionInit scripts may answer. The editor actions that session_setup_scripts adds
		// get no_answer here, and so the default of 2 from master_channel_count.
		if (lua_isnumber (L, -2) && lua_type (L, -1) == LUA_TSTRING &&
		    SORREL::LuaScriptInfo::str2type (lua_tostring (L, -1)) == SORREL::LuaScriptInfo::SessionInit) {
			answer = (uint32_t) luaL_checkinteger (L, -2);
		}
		lua_pop (L, 2);
	}
	lua_pop (L, 1);
	return answer;
}
