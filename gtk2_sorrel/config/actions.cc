#include "config/actions.h"

#include <cstdlib>
#include <iostream>
#include <vector>

#include <glibmm/fileutils.h>
#include <glibmm/markup.h>
#include <glibmm/miscutils.h>

#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/file_utils.h"
#include "sorrel/rc_configuration.h"

#include "config/gui_paths.h"
#include "config/i18n.h"
#include "config/program_name.h"
#include "config/ui_configuration.h"

namespace ActionManager {

ActionList session_sensitive_actions;
ActionList write_sensitive_actions;
ActionList rec_sensitive_actions;
ActionList transport_sensitive_actions;
ActionList engine_sensitive_actions;
ActionList engine_opposite_sensitive_actions;
ActionList range_sensitive_actions;
ActionList route_selection_sensitive_actions;
ActionList track_selection_sensitive_actions;
ActionList bus_selection_sensitive_actions;
ActionList vca_selection_sensitive_actions;
ActionList stripable_selection_sensitive_actions;
ActionList time_selection_sensitive_actions;
ActionList line_selection_sensitive_actions;
ActionList point_selection_sensitive_actions;
ActionList playlist_selection_sensitive_actions;
ActionList region_list_selection_sensitive_actions;
ActionList plugin_selection_sensitive_actions;
ActionList mouse_edit_point_requires_canvas_actions;

namespace {

/* both families compare only the two booleans, so a change made on
 * either side ends after at most one write each way */
void
toggle_state (std::string const& group, std::string const& action, sigc::slot<bool, bool> const& set,
	      sigc::slot<bool> const& get)
{
	Glib::RefPtr<Gtk::Action> act = get_action (group, action, true);
	if (!act) {
		return;
	}
	Glib::RefPtr<Gtk::ToggleAction> tact = Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (act);
	if (!tact) {
		return;
	}
	bool x = (get.empty () || get.blocked ()) ? false : get ();
	if (x != tact->get_active () && !set.empty () && !set.blocked ()) {
		set (!x);
	}
}

void
map_state (std::string const& group, std::string const& action, sigc::slot<bool> const& get)
{
	Glib::RefPtr<Gtk::ToggleAction> tact =
		Glib::RefPtr<Gtk::ToggleAction>::cast_dynamic (get_action (group, action, false));
	if (!tact) {
		return;
	}
	bool x = (get.empty () || get.blocked ()) ? false : get ();
	if (x != tact->get_active ()) {
		tact->set_active (x);
	}
}

} // namespace

void
toggle_config_state (std::string const& group, std::string const& action, bool (UIConfiguration::*set) (bool),
		     bool (UIConfiguration::*get) (void) const)
{
	UIConfiguration* c = &UIConfiguration::instance ();
	toggle_state (group, action, sigc::mem_fun (*c, set), sigc::mem_fun (*c, get));
}

void
toggle_config_state (std::string const& group, std::string const& action, bool (SORREL::RCConfiguration::*set) (bool),
		     bool (SORREL::RCConfiguration::*get) (void) const)
{
	SORREL::RCConfiguration* c = SORREL::Config;
	toggle_state (group, action, sigc::mem_fun (*c, set), sigc::mem_fun (*c, get));
}

void
toggle_config_state_foo (std::string const& group, std::string const& action, sigc::slot<bool, bool> set,
			 sigc::slot<bool> get)
{
	toggle_state (group, action, set, get);
}

void
map_some_state (std::string const& group, std::string const& action, bool (UIConfiguration::*get) () const)
{
	map_state (group, action, sigc::mem_fun (UIConfiguration::instance (), get));
}

void
map_some_state (std::string const& group, std::string const& action, bool (SORREL::RCConfiguration::*get) () const)
{
	map_state (group, action, sigc::mem_fun (*SORREL::Config, get));
}

void
map_some_state (std::string const& group, std::string const& action, sigc::slot<bool> get)
{
	map_state (group, action, get);
}

std::string menus_problem;

namespace {

/* takes every element: only whether the text is well-formed counts */
class MarkupCheck : public Glib::Markup::Parser
{
};

/* one menu definition file into the UI manager; false with the reason */
bool
load_menus_from (std::string const& ui_file, std::string& why)
{
	/* the toolkit would wait on a FIFO and read a device for good, and
	 * would merge the part of a damaged file before the damage: the file
	 * is read and checked here first */
	std::string text;
	if (!Kiln::read_regular_file (ui_file, text, why)) {
		return false;
	}
	try {
		MarkupCheck check;
		Glib::Markup::ParseContext context (check);
		context.parse (text);
		context.end_parse ();
		ui_manager->add_ui_from_file (ui_file);
	} catch (Glib::MarkupError const& err) {
		why = string_compose (_ ("badly formatted menu definition file: %1"), err.what ());
		return false;
	} catch (Glib::Error const& err) {
		why = ui_file + ": " + err.what ();
		return false;
	}
	return true;
}

} // namespace

int
try_load_menus (std::string const& menus_file)
{
	/* the user's own file comes first; a damaged one gives way to the
	 * next in the search path, the one the program ships */
	menus_problem.clear ();
	/* each file given up on, with why */
	std::vector<std::pair<std::string, std::string>> refused;
	std::vector<std::string> candidates;
	if (Glib::path_is_absolute (menus_file)) {
		candidates.push_back (menus_file);
	} else {
		for (std::string const& dir : GuiPaths::config_search_path ()) {
			candidates.push_back (Glib::build_filename (dir, menus_file));
		}
	}
	for (std::string const& ui_file : candidates) {
		if (!Glib::file_test (ui_file, Glib::FILE_TEST_EXISTS)) {
			continue;
		}
		std::string why;
		if (!load_menus_from (ui_file, why)) {
			Kiln::error << why << endmsg;
			refused.emplace_back (ui_file, why);
			continue;
		}
		Kiln::info << string_compose (_ ("Loading menus from %1"), ui_file) << endmsg;
		if (!refused.empty ()) {
			/* the parser's message does not name its file */
			auto const& r = refused.front ();
			menus_problem =
				r.second.find (r.first) == std::string::npos
					? string_compose (_ ("The menus are those of %1: %2 (%3)"), ui_file, r.second,
							  r.first)
					: string_compose (_ ("The menus are those of %1: %2"), ui_file, r.second);
			Kiln::error << menus_problem << endmsg;
		}
		return 0;
	}
	if (refused.empty ()) {
		Kiln::error << string_compose (_ ("%1 menu definition file not found"), PROGRAM_NAME) << endmsg;
	}
	for (auto const& r : refused) {
		std::cerr << r.second << std::endl;
	}
	std::string msg = string_compose (_ ("%1 will not work without a valid menu definition file"), PROGRAM_NAME);
	std::cerr << msg << std::endl;
	Kiln::error << msg << endmsg;
	return -1;
}

void
load_menus (std::string const& menus_file)
{
	if (try_load_menus (menus_file)) {
		exit (1);
	}
}

} // namespace ActionManager
