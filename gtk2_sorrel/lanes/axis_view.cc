/*
 * Implements the shared parts of a view: its selected state, its colours and its GUI properties. A
 * property is read from the view's own cache first and from the program-wide store, under
 * state_id(), on a miss; writes and removals go to both, so the two agree as long as changes come
 * through the same view. Visibility is one such property, kept as text. state_id() is pure virtual
 * here, so properties can be used only once the derived object is constructed.
 */
#include "lanes/axis_view.h"

#include "kiln/string_convert.h"
#include "sorrel/automation_control.h"

#include "config/application_hooks.h"
#include "config/gui_object_state.h"
#include "config/utils.h"

std::list<Gdk::Color> AxisView::used_colors;

AxisView::AxisView ()
	: inactive_table (1, 1, false)
{
}

AxisView::~AxisView ()
{
	property_cache.clear ();
}

boost::shared_ptr<SORREL::AutomationControl>
AxisView::control () const
{
	return boost::shared_ptr<SORREL::AutomationControl> ();
}

void
AxisView::set_selected (bool yn)
{
	if (yn == selected ()) {
		return;
	}
	Selectable::set_selected (yn);
}

GUIObjectState&
AxisView::gui_object_state ()
{
	// Looked up on each call, so the fallback store is built only if a call finds no application
	// object.
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		return ui->gui_object_state_ref ();
	}
	static GUIObjectState own;
	return own;
}

std::string
AxisView::gui_property (std::string const& property_name) const
{
	auto i = property_cache.find (property_name);
	if (i != property_cache.end ()) {
		return i->second;
	}
	std::string const v = gui_object_state ().get_string (state_id (), property_name);
	// An empty result is cached too, so a value later put straight into the store stays unseen
	// until clear_property_cache().
	property_cache[property_name] = v;
	return v;
}

bool
AxisView::get_gui_property (std::string const& property_name, std::string& value) const
{
	std::string const v = gui_property (property_name);
	// A property stored as an empty string counts as unset, and the caller's value is left
	// untouched.
	if (v.empty ()) {
		return false;
	}
	value = v;
	return true;
}

void
AxisView::set_gui_property (std::string const& property_name, std::string const& value)
{
	property_cache.erase (property_name);
	property_cache[property_name] = value;
	gui_object_state ().set_property (state_id (), property_name, value);
}

void
AxisView::remove_gui_property (std::string const& property_name)
{
	property_cache.erase (property_name);
	gui_object_state ().remove_property (state_id (), property_name);
}

bool
AxisView::marked_for_display () const
{
	std::string const v = gui_property ("visible");
	bool yn;
	// Unset or unparsable text means shown.
	if (v.empty () || !Kiln::string_to_bool (v, yn)) {
		return true;
	}
	return yn;
}

bool
AxisView::set_marked_for_display (bool yn)
{
	std::string const v = gui_property ("visible");
	bool was;
	// Returns false only if the stored text already says yn. With nothing stored, passing true
	// still writes the property and returns true, though marked_for_display() gave true before.
	if (!v.empty () && Kiln::string_to_bool (v, was) && was == yn) {
		return false;
	}
	std::string text;
	Kiln::bool_to_string (yn, text);
	set_gui_property ("visible", text);
	return true;
}

Gdk::Color
AxisView::unique_random_color ()
{
	return SORREL_UI_UTILS::unique_random_color (used_colors);
}
