/* ZoomFocusSetting: the point the view's zoom works about. The chosen
 * focus shows in the toolbar's dropdown and in the "Zoom" radio actions
 * and is saved with the view; a zoom step may hold another for its own
 * work until it releases it. The editor makes and owns it; the actions
 * are registered in editor_actions.cc, the zoom commands are in
 * ops/zoom.h. GUI thread only.
 */
#pragma once

#include <vector>

#include <sigc++/trackable.h>

#include "config/editing.h"

#include "editor/editor_component.h"

class ZoomFocusSetting : public EditorComponent, public sigc::trackable
{
public:
	explicit ZoomFocusSetting (Editor*);

	/* the radio action of each focus, in the "Zoom" group */
	struct Action {
		Editing::ZoomFocus focus;
		char const* name;
		char const* label;
	};
	static std::vector<Action> const& actions ();

	Editing::ZoomFocus zoom_focus () const { return _zoom_focus; }
	void set_zoom_focus (Editing::ZoomFocus);
	/* the focus a zoom step works about, without the dropdown or a save,
	 * until released; the view's undo keeps the chosen focus meanwhile */
	void hold_zoom_focus (Editing::ZoomFocus);
	void release_zoom_focus ();
	/* the focus the user chose, also while a zoom step holds another */
	Editing::ZoomFocus chosen_zoom_focus () const { return _zoom_focus_held ? _held_zoom_focus : _zoom_focus; }
	/* as read from the saved state, before the dropdown is told */
	void restore_zoom_focus (Editing::ZoomFocus f) { _zoom_focus = f; }

	/* the zoom focus dropdown's choice: through its radio action */
	void zoom_focus_selection_done (Editing::ZoomFocus);
	/* the radio action's toggle */
	void zoom_focus_chosen (Editing::ZoomFocus);

private:
	Editing::ZoomFocus _zoom_focus = Editing::ZoomFocusPlayhead;
	/* the chosen focus while a zoom step works about another: the view's
	 * undo keeps the chosen one */
	Editing::ZoomFocus _held_zoom_focus = Editing::ZoomFocusLeft;
	bool _zoom_focus_held = false;
};
