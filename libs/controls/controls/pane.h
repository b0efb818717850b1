/* Pane: a container that lays its children side by side (HPane) or one
 * above the other (VPane), with a draggable divider between each two. A
 * divider's position is a fraction (0..1) of the pane's length measured
 * from the start; dragging it moves it. A hidden child takes no room.
 *
 * Children are not owned (manage them, or keep them alive as long as the
 * pane); dividers are the pane's own. GUI thread only.
 */
#pragma once

#include <map>
#include <vector>

#include <gdkmm/cursor.h>
#include <gtkmm/container.h>
#include <gtkmm/eventbox.h>

namespace SorrelWidgets {

class Pane : public Gtk::Container
{
public:
	explicit Pane (bool horizontal);
	~Pane ();

	void set_divider (std::vector<float>::size_type which, float fract);
	float get_divider (std::vector<float>::size_type which = 0) const;
	/* keep dividers where every child gets at least its requested size */
	void set_check_divider_position (bool yn) { check_fract = yn; }
	/* give each child at least its requested size wherever the others
	 * leave it room, whatever the dividers say */
	void set_fit_children (bool yn)
	{
		fit_children = yn;
		queue_resize ();
	}
	/* a child's least length along the pane: no divider move leaves it less */
	void set_child_minsize (Gtk::Widget const&, int);
	void set_drag_cursor (Gdk::Cursor);

	static int const divider_width = 2;

	/* a divider moved by the user (its index) */
	sigc::signal<void, int> DividerMoved;

protected:
	void on_size_request (Gtk::Requisition*);
	void on_size_allocate (Gtk::Allocation&);
	void on_add (Gtk::Widget*);
	void on_remove (Gtk::Widget*);
	void forall_vfunc (gboolean include_internals, GtkCallback callback, gpointer callback_data);
	GType child_type_vfunc () const;

private:
	class Divider : public Gtk::EventBox
	{
	public:
		Divider (Pane&, int index);
		float fract;
		int index;
		bool dragging;

	protected:
		bool on_button_press_event (GdkEventButton*);
		bool on_button_release_event (GdkEventButton*);
		bool on_motion_notify_event (GdkEventMotion*);
		bool on_enter_notify_event (GdkEventCrossing*);
		bool on_leave_notify_event (GdkEventCrossing*);

	private:
		Pane& pane;
	};

	bool horizontal;
	bool check_fract;
	bool fit_children;
	/* by toolkit object: a child's C++ wrapper is gone by the time a
	 * destroyed child is removed */
	std::vector<GtkWidget*> children;
	std::map<GtkWidget const*, int> minsizes;
	std::vector<Divider*> dividers;
	Gdk::Cursor drag_cursor;
	bool have_drag_cursor;

	void add_divider ();
	std::vector<size_t> shown_children () const;
	size_t shown_dividers () const;
	int minsize (GtkWidget const*) const;
	float constrain_fract (std::vector<float>::size_type which, float fract) const;
	void handle_drag (Divider*, double root_x, double root_y);
};

class VPane : public Pane
{
public:
	VPane ()
		: Pane (false)
	{
	}
	~VPane () {}
};

class HPane : public Pane
{
public:
	HPane ()
		: Pane (true)
	{
	}
	~HPane () {}
};

} // namespace SorrelWidgets
