/* A tree view whose selected rows can be dragged as objects, and which
 * accepts drops of targets the application names.
 *
 * The object drag carries the source view's address (meaningful only in
 * this process); receivers read the objects from the source view's selected
 * rows through DnDTreeViewBase::drag_data. DnDTreeView<T> adds the drop
 * signal and the data handlers. GUI thread only.
 */
#pragma once

#include <list>
#include <string>

#include <gtkmm/selectiondata.h>
#include <gtkmm/targetentry.h>
#include <gtkmm/treeview.h>

namespace Guikit {

class DnDTreeViewBase : public Gtk::TreeView
{
public:
	struct DragData {
		DragData ()
			: source (0)
			, data_column (-1)
		{
		}
		Gtk::TreeView* source;
		int data_column;
		std::string object_type;
	};

	/* the object drag in progress, if any */
	static DragData drag_data;

	DnDTreeViewBase ();
	virtual ~DnDTreeViewBase () {}

	/* offer the values of model column `column` of the selected rows as
	 * drags of target `type` */
	void add_object_drag (int column, std::string const& type, Gtk::TargetFlags flags = Gtk::TARGET_SAME_APP);
	/* "GTK_TREE_MODEL_ROW" among them: the view's rows move within it, as
	 * its model's drag interface allows */
	void add_drop_targets (std::list<Gtk::TargetEntry>&);

	std::string const& get_object_type () const { return object_type; }
	double get_press_start_x () const { return press_start_x; }
	double get_press_start_y () const { return press_start_y; }

protected:
	std::list<Gtk::TargetEntry> draggable;
	Gdk::DragAction suggested_action;
	std::string object_type;
	double press_start_x;
	double press_start_y;
	int data_column;

	bool on_button_press_event (GdkEventButton* ev)
	{
		press_start_x = ev->x;
		press_start_y = ev->y;
		return Gtk::TreeView::on_button_press_event (ev);
	}

	bool on_drag_motion (Glib::RefPtr<Gdk::DragContext> const& context, int x, int y, guint time)
	{
		suggested_action = context->get_suggested_action ();
		return Gtk::TreeView::on_drag_motion (context, x, y, time);
	}

	void on_drag_leave (Glib::RefPtr<Gdk::DragContext> const& context, guint time)
	{
		suggested_action = context->get_suggested_action ();
		Gtk::TreeView::on_drag_leave (context, time);
	}

	void on_drag_begin (Glib::RefPtr<Gdk::DragContext> const&);
	void on_drag_end (Glib::RefPtr<Gdk::DragContext> const&);
	bool on_drag_drop (Glib::RefPtr<Gdk::DragContext> const&, int x, int y, guint time);

private:
	void update_targets ();
};

template <class DataType>
class DnDTreeView : public DnDTreeViewBase
{
public:
	DnDTreeView () {}
	~DnDTreeView () {}

	sigc::signal<void, Glib::RefPtr<Gdk::DragContext> const&, Gtk::SelectionData const&> signal_drop;

protected:
	void on_drag_data_get (Glib::RefPtr<Gdk::DragContext> const& context, Gtk::SelectionData& selection_data,
			       guint info, guint time)
	{
		if (selection_data.get_target () == "GTK_TREE_MODEL_ROW") {
			Gtk::TreeView::on_drag_data_get (context, selection_data, info, time);
		} else if (selection_data.get_target () == object_type) {
			/* the receiver reads the rows from the source view itself */
			void* self = this;
			selection_data.set (8, (guint8*) &self, sizeof (void*));
		}
	}

	void on_drag_data_received (Glib::RefPtr<Gdk::DragContext> const& context, int x, int y,
				    Gtk::SelectionData const& selection_data, guint info, guint time)
	{
		if (suggested_action) {
			/* data asked for during a motion, not a drop */
			suggested_action = Gdk::DragAction (0);
			Gtk::TreeView::on_drag_data_received (context, x, y, selection_data, info, time);
			return;
		}
		if (selection_data.get_target () == "GTK_TREE_MODEL_ROW") {
			Gtk::TreeView::on_drag_data_received (context, x, y, selection_data, info, time);
			return;
		}
		for (std::list<Gtk::TargetEntry>::iterator i = draggable.begin (); i != draggable.end (); ++i) {
			if (selection_data.get_target () == i->get_target ()) {
				signal_drop (context, selection_data);
				context->drag_finish (true, false, time);
				return;
			}
		}
	}
};

/* The interface of the children of a drag-and-drop box. */
enum VisualState {
	NoVisualState = 0x0,
	Selected = 0x1,
	Prelight = 0x2,
	Insensitive = 0x4,
};

class DnDVBoxChild
{
public:
	virtual ~DnDVBoxChild () {}

	virtual Gtk::Widget& widget () = 0;
	virtual Gtk::EventBox& action_widget () = 0;
	virtual std::string drag_text () const = 0;
	virtual void set_visual_state (VisualState, bool onoff) = 0;
	virtual bool is_selectable () const = 0;
	/* false: the box supplies the drag data itself */
	virtual bool drag_data_get (Glib::RefPtr<Gdk::DragContext> const, Gtk::SelectionData&) { return false; }
	virtual bool can_copy_state (DnDVBoxChild*) const = 0;
};

} // namespace Guikit
