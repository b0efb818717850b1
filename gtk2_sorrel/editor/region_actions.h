/* RegionActions: the table of the "Region" action group's actions, each
 * with where it may take its regions from, and its upkeep: which of them
 * can act on what the user points at now, the toggles set to the regions'
 * states, and the toggles' own commands. The editor registers the actions
 * (editor_actions_region.cc) through it and owns it. GUI thread only.
 */
#pragma once

#include <map>
#include <memory>
#include <string>

#include <glibmm/refptr.h>
#include <sigc++/functors/slot.h>

#include "config/editing.h"

namespace Gtk {
class Action;
class ActionGroup;
} // namespace Gtk

namespace SORREL {
class Region;
}

class EditorContext;
class Selection;

class RegionActions
{
public:
	/* selection: the editor's, null once the editor drops it */
	RegionActions (EditorContext&, std::unique_ptr<Selection> const& selection);

	struct Action {
		Glib::RefPtr<Gtk::Action> action;
		Editing::RegionActionTarget target;
	};
	std::map<std::string, Action> const& table () const { return _table; }
	Glib::RefPtr<Gtk::Action> register_action (Glib::RefPtr<Gtk::ActionGroup> const&, Editing::RegionActionTarget,
						   char const* name, std::string const& label, sigc::slot<void> const&);
	void register_toggle_action (Glib::RefPtr<Gtk::ActionGroup> const&, Editing::RegionActionTarget,
				     char const* name, std::string const& label, sigc::slot<void> const&);
	/* from_crossing: the pointer entered or left the canvas (same result) */
	void sensitize_the_right_actions (bool from_crossing);
	void sensitize_all (bool);
	bool all_enabled () const { return _all_enabled; }
	/* the region list clears it while it selects regions on its own behalf */
	void set_region_list_follows_selection (bool yn) { _region_list_follows_selection = yn; }
	bool region_list_follows_selection () const { return _region_list_follows_selection; }

	/* the region toggles; the other region properties are in
	 * ops/region_props.h */
	void toggle_region_mute ();
	void toggle_opaque_region ();
	void toggle_region_lock ();
	void toggle_region_video_lock ();
	void toggle_region_lock_style ();
	void toggle_gain_envelope_active ();
	/* 1 the fade in, -1 the fade out, 0 both */
	void toggle_region_fades (int dir);
	/* set while the region actions' toggles are set to the regions' states */
	void set_suppress_toggle_handlers (bool yn) { _suppress_toggle_handlers = yn; }

private:
	void toggle_region_flag (std::string const& name, bool (SORREL::Region::*get) () const,
				 void (SORREL::Region::*set) (bool));

	EditorContext& _editor;
	std::unique_ptr<Selection> const& _selection;
	std::map<std::string, Action> _table;
	bool _all_enabled = false;
	bool _region_list_follows_selection = true;
	bool _suppress_toggle_handlers = false;
};
