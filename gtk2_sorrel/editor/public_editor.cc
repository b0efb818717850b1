/*
 * Holds the static pointer through which callers reach the editor, and builds two lane operations,
 * a height change and a track selection, on the virtual calls a derived class supplies.
 */
#include "editor/public_editor.h"

#include <gtkmm/actiongroup.h>

#include <algorithm>

#include "app/i18n.h"
#include "lanes/selection.h"
#include "lanes/time_axis_view.h"

PublicEditor* PublicEditor::_instance = 0;
sigc::signal<void> PublicEditor::DropDownKeys;

PublicEditor::PublicEditor (Gtk::Widget& contents)
	: SorrelWidgets::Tabbable (contents, _ ("Editor"), true)
	, key_bindings (0)
	, redisplay_suspend_count (0)
{
}

PublicEditor::~PublicEditor ()
{
	// Only the object that is registered clears the pointer; the end of any other leaves it as it
	// was.
	if (_instance == this) {
		_instance = 0;
	}
}

void
PublicEditor::add_to_idle_resize (TimeAxisView* lane, int32_t delta)
{
	/* no batching yet: the change applies now, never below the least
	 * lane height */
	const int32_t least = (int32_t) TimeAxisView::preset_height (HeightSmall);
	// With a least height of 30, a lane at 40 given -25 would come to 15, so it gets 30.
	lane->idle_resize (std::max (least, (int32_t) lane->current_height () + delta));
}

void
PublicEditor::set_selected_track (TimeAxisView& lane, int op, bool no_remove)
{
	begin_reversible_selection_op (_ ("Set Selected Track"));
	Selection& sel (get_selection ());
	switch (op) {
	case Selection::Toggle:
		if (sel.selected (&lane)) {
			// With no_remove a selected lane stays selected, yet the selection op is still begun
			// and committed.
			if (!no_remove) {
				sel.remove (&lane);
			}
		} else {
			sel.add (&lane);
		}
		break;
	case Selection::Add:
	case Selection::Extend:
		sel.add (&lane);
		break;
	default:
		sel.set (&lane);
		break;
	}
	commit_reversible_selection_op ();
}
