/* The editor's edit point and edit mode as the toolbar shows them, its
 * tooltips, and the small ways in which scripts and actions reach the
 * editor by name. */
#include <gtkmm/radioaction.h>

#include "guikit/action_manager.h"
#include "sorrel/rc_configuration.h"

#include "editor/editor.h"
#include "editor/editor_toolbar.h"
#include "editor/ops/toolbar.h"
#include "editor/region_actions.h"
#include "editor/track_canvas.h"

using namespace Editing;
using SORREL::samplepos_t;

void
Editor::setup_tooltips ()
{
	_toolbar->setup_tooltips ();
}

// Stores the edit point, then brings the label, the radio action and the sensitivity of other
// actions in line with it. EditAtSelectedMarker is stored as EditAtPlayhead. With force, the later
// steps run even if nothing changed.
void
Editor::set_edit_point_preference (EditPoint ep, bool force)
{
	if (ep == EditAtSelectedMarker) {
		ep = EditAtPlayhead;
	}
	EditPoint const was = _edit_point;
	_edit_point = ep;
	std::string const& label = _toolbar->edit_point_strings ()[ep];
	// Done before the early return, so the label is put right even when the edit point stays the
	// same.
	if (label != _toolbar->edit_point_selector ().get_text ()) {
		_toolbar->edit_point_selector ().set_text (label);
	}
	if (!force && was == ep) {
		return;
	}
	// _edit_point is stored by now, so an unforced call back into this method with the same value
	// stops at the check above.
	if (Glib::RefPtr<Gtk::RadioAction> a = edit_point_action (ep)) {
		a->set_active (true);
	}
	samplepos_t where;
	// Only the result of mouse_sample is used here; the position in where is dropped.
	_canvas->reset_action_sensitivity (mouse_sample (where));
	_region_actions->sensitize_the_right_actions (false);
	instant_save ();
	EditSettingsChanged ();
}

void
Editor::edit_mode_parameter_changed (std::string const& key)
{
	if (key != "edit-mode" || !SORREL::Config) {
		return;
	}
	size_t const m = SORREL::Config->get_edit_mode ();
	// An index past the strings leaves the label alone, but the signal still goes out.
	if (m < _toolbar->edit_mode_strings ().size ()) {
		_toolbar->edit_mode_selector ().set_text (_toolbar->edit_mode_strings ()[m]);
	}
	EditSettingsChanged ();
}

void
Editor::access_action (std::string const& group, std::string const& name)
{
	::access_action (*this, group, name);
}

void
Editor::set_toggleaction (std::string const& group, std::string const& name, bool yn)
{
	::set_toggleaction (group, name, yn);
}

void
Editor::trigger_script (int n)
{
	::trigger_script (n);
}
