/*
 * Lets a tree view act as source and destination of drags. Each setup call stores its part and
 * registers the targets again from all that is stored. While a drag runs, the static drag_data
 * names the source view, column and type, so a receiving view in the same process can find them;
 * it is filled when the drag begins and reset when it ends.
 */
#include "guikit/dndtreeview.h"

namespace Guikit {

DnDTreeViewBase::DragData DnDTreeViewBase::drag_data;

DnDTreeViewBase::DnDTreeViewBase ()
	: suggested_action (Gdk::DragAction (0))
	, press_start_x (0)
	, press_start_y (0)
	, data_column (-1)
{
}

void
DnDTreeViewBase::update_targets ()
{
	std::vector<Gtk::TargetEntry> targets;
	if (!object_type.empty ()) {
		// Limited to this application, since another process could not read drag_data.
		targets.push_back (Gtk::TargetEntry (object_type, Gtk::TARGET_SAME_APP));
	}
	/* a view that takes its own rows must offer them too, or the model's
	 * drag interface never sees a reorder */
	for (Gtk::TargetEntry const& t : draggable) {
		if (t.get_target () == "GTK_TREE_MODEL_ROW") {
			targets.push_back (Gtk::TargetEntry ("GTK_TREE_MODEL_ROW", Gtk::TARGET_SAME_WIDGET));
			break;
		}
	}
	if (!targets.empty ()) {
		enable_model_drag_source (targets, Gdk::BUTTON1_MASK, Gdk::ACTION_COPY | Gdk::ACTION_MOVE);
	}
	std::vector<Gtk::TargetEntry> dest (draggable.begin (), draggable.end ());
	if (!dest.empty ()) {
		enable_model_drag_dest (dest, Gdk::ACTION_COPY | Gdk::ACTION_MOVE);
	}
}

void
DnDTreeViewBase::add_object_drag (int column, std::string const& type, Gtk::TargetFlags)
{
	object_type = type;
	data_column = column;
	update_targets ();
}

void
DnDTreeViewBase::add_drop_targets (std::list<Gtk::TargetEntry>& targets)
{
	for (std::list<Gtk::TargetEntry>::iterator i = targets.begin (); i != targets.end (); ++i) {
		draggable.push_back (*i);
	}
	update_targets ();
}

void
DnDTreeViewBase::on_drag_begin (Glib::RefPtr<Gdk::DragContext> const& context)
{
	drag_data.source = this;
	drag_data.data_column = data_column;
	drag_data.object_type = object_type;
	Gtk::TreeView::on_drag_begin (context);
}

void
DnDTreeViewBase::on_drag_end (Glib::RefPtr<Gdk::DragContext> const& context)
{
	// The base class runs first, so drag_data is still filled while it ends the drag.
	Gtk::TreeView::on_drag_end (context);
	drag_data = DragData ();
}

bool
DnDTreeViewBase::on_drag_drop (Glib::RefPtr<Gdk::DragContext> const& context, int x, int y, guint time)
{
	/* the data that now arrives belongs to a drop, not to a motion check */
	suggested_action = Gdk::DragAction (0);
	std::string const target = drag_dest_find_target (context);
	// Tree rows and drops without a matching target are left to GTK's own handling. For other
	// targets the data is requested here, and true claims the drop while the data is on its way.
	if (target.empty () || target == "GTK_TREE_MODEL_ROW") {
		return Gtk::TreeView::on_drag_drop (context, x, y, time);
	}
	drag_get_data (context, target, time);
	return true;
}

} // namespace Guikit
