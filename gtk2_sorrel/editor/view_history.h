/* ViewHistory: the view's own undo and redo of what the user was looking
 * at, and the saved views by number. The zoom's own steps save a state
 * here unless held back. A component of the editor. GUI thread only.
 */
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <vector>

#include "editor/editor_component.h"

class VisualState;

class ViewHistory : public EditorComponent
{
public:
	explicit ViewHistory (Editor*);
	~ViewHistory () override;

	std::unique_ptr<VisualState> current_visual_state (bool with_tracks = true);
	void use_visual_state (VisualState&);
	void undo_visual_state ();
	void redo_visual_state ();
	/* undo, or redo when there is nothing to undo */
	void swap_visual_state ();
	/* what the view shows now (the lanes' heights too when with_tracks) as
	 * a step to undo or redo */
	void push_visual_undo_state (bool with_tracks);
	void push_visual_redo_state (bool with_tracks);
	/* the zoom's own steps held back or not, returning whether they were */
	bool suppress_visual_save (bool yn);
	bool visual_save_suppressed () const { return _suppress_visual_save; }
	/* the saved views, by number; saving one beeps */
	void save_visual_state (uint32_t);
	void goto_visual_state (uint32_t);

private:
	std::list<std::unique_ptr<VisualState>> _visual_undo_stack;
	std::list<std::unique_ptr<VisualState>> _visual_redo_stack;
	bool _suppress_visual_save;
	std::vector<std::unique_ptr<VisualState>> _saved_views;
};
