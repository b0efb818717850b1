/* DnDVBox<T>: a vertical list of selectable children (T derives from
 * DnDVBoxChild) that can be reordered by dragging, dragged to another
 * box of the same kind, and take drops from elsewhere.
 *
 * The box owns its children. It manages their widgets, a selection (in
 * the order of selecting), one active child, the drag icon and a drop
 * placeholder; what a drop means is its owner's, told through the
 * signals. The first target given at construction is the box's own child
 * format: its data is the dragged child's address, meaningful only in
 * this process and read only for a reorder inside the box that started
 * the drag. After a reorder children() gives the column's new order,
 * while the selection and positions still walk the order of adding,
 * until the owner rebuilds the box.
 *
 * GUI thread only; the toolkit runs one drag at a time, so one drag
 * source per instantiation is enough. */
#pragma once

#include <algorithm>
#include <cstring>
#include <list>
#include <string>

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/selectiondata.h>
#include <gtkmm/targetentry.h>
#include <gtkmm/window.h>

#include "guikit/dndtreeview.h"

namespace Guikit {

template <class T>
class DnDVBox : public Gtk::EventBox
{
public:
	explicit DnDVBox (std::list<Gtk::TargetEntry> const& targets)
		: _column (false, 0)
		, _target_list (targets)
		, _active_child (0)
		, _drag_icon_window (0)
		, _swallow_box_event (false)
		, _drop_placeholder (0)
		, _dragged_child (0)
	{
		add (_column);
		add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK |
			    Gdk::KEY_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
		signal_button_press_event ().connect (
			sigc::bind (sigc::mem_fun (*this, &DnDVBox::button_press), (T*) 0));
		signal_button_release_event ().connect (
			sigc::bind (sigc::mem_fun (*this, &DnDVBox::button_release), (T*) 0));
		signal_drag_motion ().connect (sigc::mem_fun (*this, &DnDVBox::drag_motion));
		signal_drag_leave ().connect (sigc::mem_fun (*this, &DnDVBox::drag_leave));
		_column.show ();
		std::vector<Gtk::TargetEntry> v (_target_list.begin (), _target_list.end ());
		/* the toolkit's own drop would finish the drag itself, as a success
		 * that asks a move's source to delete its data: the box asks for
		 * the data and finishes the drop itself */
		drag_dest_set (v, Gtk::DEST_DEFAULT_MOTION | Gtk::DEST_DEFAULT_HIGHLIGHT, Gdk::ACTION_COPY);
		signal_drag_drop ().connect (sigc::mem_fun (*this, &DnDVBox::drag_drop), false);
		signal_drag_data_received ().connect (sigc::mem_fun (*this, &DnDVBox::drag_data_received));
	}

	~DnDVBox ()
	{
		remove_all_children ();
		delete _drag_icon_window;
		if (_drag_source == this) {
			_drag_source = 0;
		}
	}

	/* at the end; the child's action widget offers targets, or the box's
	 * own when targets is empty */
	void add_child (T* child, std::list<Gtk::TargetEntry> const& targets = std::list<Gtk::TargetEntry> ())
	{
		Gtk::EventBox& a = child->action_widget ();
		std::vector<Gtk::TargetEntry> v;
		if (targets.empty ()) {
			v.assign (_target_list.begin (), _target_list.end ());
		} else {
			v.assign (targets.begin (), targets.end ());
		}
		a.drag_source_set (v, Gdk::ModifierType (GDK_MODIFIER_MASK), Gdk::ACTION_COPY);
		a.signal_drag_begin ().connect (sigc::bind (sigc::mem_fun (*this, &DnDVBox::drag_begin), child));
		a.signal_drag_data_get ().connect (sigc::bind (sigc::mem_fun (*this, &DnDVBox::drag_data_get), child));
		a.signal_drag_end ().connect (sigc::bind (sigc::mem_fun (*this, &DnDVBox::drag_end), child));
		a.signal_button_press_event ().connect (
			sigc::bind (sigc::mem_fun (*this, &DnDVBox::button_press), child));
		a.signal_button_release_event ().connect (
			sigc::bind (sigc::mem_fun (*this, &DnDVBox::button_release), child));
		_column.pack_start (child->widget (), false, false);
		_child_list.push_back (child);
		child->widget ().show ();
	}

	/* in the column's order, the placeholder left out */
	std::list<T*> children ()
	{
		std::list<T*> c;
		std::vector<Gtk::Widget*> const w = _column.get_children ();
		for (Gtk::Widget* x : w) {
			if (T* t = child_from_widget (x)) {
				c.push_back (t);
			}
		}
		return c;
	}

	/* sorted: in the order of adding; else in the order of selecting */
	std::list<T*> selection (bool sorted = false) const
	{
		if (!sorted) {
			return _selected;
		}
		std::list<T*> s;
		for (T* c : _child_list) {
			if (is_child_selected (c)) {
				s.push_back (c);
			}
		}
		return s;
	}

	bool is_child_selected (T const* c) const
	{
		for (T* s : _selected) {
			if (s == c) {
				return true;
			}
		}
		return false;
	}

	/* where y (in the box's coordinates) falls among the children: i
	 * plus the fraction of child i, or -1 with no child or below the last */
	double position_at_y (double y) const
	{
		T* before;
		T* at;
		T* after;
		return get_children_around_position (y, before, at, after);
	}

	/* the placeholder at the slot of y: its index, -1 for the end */
	int place_placeholder_at_y (double y) { return place_placeholder (position_at_y (y)); }

	void select_all_children ()
	{
		std::list<T*> old;
		old.swap (_selected);
		for (T* c : old) {
			refresh_child_state (c);
		}
		for (T* c : _child_list) {
			if (c->is_selectable ()) {
				_selected.push_back (c);
				refresh_child_state (c);
			}
		}
		selection_changed (); /* EMIT SIGNAL */
	}

	void deselect_all_children ()
	{
		std::list<T*> old;
		old.swap (_selected);
		for (T* c : old) {
			refresh_child_state (c);
		}
		selection_changed (); /* EMIT SIGNAL */
	}

	void set_active_child (T* c)
	{
		T* old = _active_child;
		_active_child = c;
		if (old) {
			refresh_child_state (old);
		}
		if (c) {
			refresh_child_state (c);
		}
	}
	T* active_child () const { return _active_child; }

	void remove_all_children ()
	{
		_selected.clear ();
		_active_child = 0;
		std::list<T*> gone;
		gone.swap (_child_list);
		for (T* c : gone) {
			if (c == _dragged_child) {
				_dragged_child = 0;
			}
			_column.remove (c->widget ());
			delete c;
		}
	}

	void remove_placeholder ()
	{
		if (_drop_placeholder) {
			_column.remove (*_drop_placeholder);
			delete _drop_placeholder;
			_drop_placeholder = 0;
		}
	}

	void set_column_spacing (int s) { _column.set_spacing (s); }

	/* the end of every drag that started here, dropped or not */
	sigc::signal<void> order_changed;
	/* a press or release on a child (or on the box, child none); the last
	 * handler's answer is the event's */
	sigc::signal<bool, GdkEventButton*, T*> child_button_pressed;
	sigc::signal<bool, GdkEventButton*, T*> child_button_released;
	/* a drop of the own format whose drag started in another box: the
	 * source, the child at the drop position or none */
	sigc::signal<void, DnDVBox*, T*, Glib::RefPtr<Gdk::DragContext> const&> dropped_from_box;
	/* a drop of any other target */
	sigc::signal<void, Gtk::SelectionData const&, T*, Glib::RefPtr<Gdk::DragContext> const&> dropped_from_outside;
	sigc::signal<void> selection_changed;

	/* the box a drag in progress started in, if any */
	static DnDVBox* drag_source () { return _drag_source; }
	T* dragged_child () const { return _dragged_child; }

private:
	T* child_from_widget (Gtk::Widget const* w) const
	{
		for (T* c : _child_list) {
			if (&c->widget () == w) {
				return c;
			}
		}
		return 0;
	}

	void refresh_child_state (T* c) { c->set_visual_state (Selected, is_child_selected (c) || c == _active_child); }

	void add_to_selection (T* c)
	{
		if (c->is_selectable () && !is_child_selected (c)) {
			_selected.push_back (c);
			refresh_child_state (c);
		}
	}

	void remove_from_selection (T* c)
	{
		_selected.remove (c);
		refresh_child_state (c);
	}

	void clear_selection ()
	{
		std::list<T*> old;
		old.swap (_selected);
		for (T* c : old) {
			refresh_child_state (c);
		}
	}

	bool button_press (GdkEventButton* ev, T* child)
	{
		if (_swallow_box_event && !child) {
			_swallow_box_event = false;
			/* the event box's copy of a press already handled for a child;
			 * a child that kept its press leaves no copy to swallow */
			if (ev->time == _swallow_time) {
				return true;
			}
		}
		if (child) {
			_swallow_box_event = true;
			_swallow_time = ev->time;
		}
		if (ev->button == 1 || ev->button == 3) {
			bool const control = ev->state & GDK_CONTROL_MASK;
			if (child && is_child_selected (child)) {
				if (ev->button == 1 && control) {
					remove_from_selection (child);
					selection_changed (); /* EMIT SIGNAL */
				}
			} else if ((ev->state & GDK_SHIFT_MASK) && !_selected.empty ()) {
				extend_selection_to (child);
				selection_changed (); /* EMIT SIGNAL */
			} else {
				if (!control) {
					clear_selection ();
				}
				if (child) {
					add_to_selection (child);
				}
				selection_changed (); /* EMIT SIGNAL */
			}
		}
		return child_button_pressed (ev, child); /* EMIT SIGNAL */
	}

	/* from the first selected or clicked child down to the next one */
	void extend_selection_to (T* clicked)
	{
		bool selecting = false;
		bool done = false;
		for (T* c : _child_list) {
			bool const was = is_child_selected (c);
			if (selecting) {
				if (!was) {
					add_to_selection (c);
				}
				if (was || c == clicked) {
					selecting = false;
					done = true;
				}
			} else if (!done) {
				if (was) {
					selecting = true;
				} else if (c == clicked) {
					add_to_selection (c);
					selecting = true;
				}
			}
		}
	}

	bool button_release (GdkEventButton* ev, T* child)
	{
		if (_swallow_box_event && !child) {
			_swallow_box_event = false;
			if (ev->time == _swallow_time) {
				return true;
			}
		}
		if (child) {
			_swallow_box_event = true;
			_swallow_time = ev->time;
		}
		return child_button_released (ev, child); /* EMIT SIGNAL */
	}

	/* the bottom of a child's slot, as if the placeholder were not there */
	int slot_bottom (T* c) const
	{
		Gtk::Allocation const a = c->widget ().get_allocation ();
		int b = a.get_y () + a.get_height ();
		if (_drop_placeholder && _drop_placeholder->get_allocation ().get_y () < a.get_y ()) {
			b -= _drop_placeholder->get_allocation ().get_height () + _column.get_spacing ();
		}
		return b;
	}

	double get_children_around_position (double y, T*& before, T*& at, T*& after) const
	{
		before = at = after = 0;
		if (_child_list.empty ()) {
			return -1;
		}
		typename std::list<T*>::const_iterator i = _child_list.begin ();
		int n = 0;
		double top = 0;
		double bottom = slot_bottom (*i);
		while (bottom <= y) {
			typename std::list<T*>::const_iterator j = i;
			if (++j == _child_list.end ()) {
				return -1;
			}
			before = *i;
			i = j;
			top = bottom;
			bottom = slot_bottom (*i);
			++n;
		}
		at = *i;
		typename std::list<T*>::const_iterator j = i;
		++j;
		after = j == _child_list.end () ? 0 : *j;
		return n + (y - top) / (bottom - top);
	}

	int place_placeholder (double c)
	{
		if (!_drop_placeholder) {
			_drop_placeholder = new Gtk::Label ("");
			_column.pack_start (*_drop_placeholder, false, false);
			_drop_placeholder->show ();
		}
		int const index = c >= 0 ? (int) (c + 0.5) : -1;
		_column.reorder_child (*_drop_placeholder, index);
		return index;
	}

	void drag_begin (Glib::RefPtr<Gdk::DragContext> const& context, T* child)
	{
		_dragged_child = child;
		delete _drag_icon_window;
		_drag_icon_window = new Gtk::Window (Gtk::WINDOW_POPUP);
		Gtk::Allocation const a = child->action_widget ().get_allocation ();
		_drag_icon_window->set_size_request (a.get_width (), a.get_height ());
		_drag_icon_window->signal_expose_event ().connect (sigc::mem_fun (*this, &DnDVBox::icon_expose));
		_drag_icon_window->set_name (get_name ());
		Glib::RefPtr<Gdk::Colormap> rgba = _drag_icon_window->get_screen ()->get_rgba_colormap ();
		if (rgba) {
			_drag_icon_window->set_colormap (rgba);
		}
		int w = std::max (1, a.get_width ());
		int h = std::max (1, a.get_height ());
		_drag_icon_window->get_size (w, h);
		gtk_drag_set_icon_widget (context->gobj (), GTK_WIDGET (_drag_icon_window->gobj ()), w / 2, h / 2);
		_drag_source = this;
	}

	bool icon_expose (GdkEventExpose*)
	{
		if (!_dragged_child || !_drag_icon_window->get_window ()) {
			return false;
		}
		GdkPixmap* snap = gtk_widget_get_snapshot (GTK_WIDGET (_dragged_child->action_widget ().gobj ()), 0);
		if (!snap) {
			return false;
		}
		int w, h;
		_drag_icon_window->get_size (w, h);
		cairo_t* cr = gdk_cairo_create (_drag_icon_window->get_window ()->gobj ());
		gdk_cairo_set_source_pixmap (cr, snap, 0, 0);
		cairo_rectangle (cr, 0, 0, w, h);
		cairo_fill (cr);
		cairo_destroy (cr);
		g_object_unref (snap);
		return false;
	}

	void drag_data_get (Glib::RefPtr<Gdk::DragContext> const& context, Gtk::SelectionData& data, guint, guint,
			    T* child)
	{
		if (child->drag_data_get (context, data)) {
			return;
		}
		T* p = child;
		guint8 bytes[sizeof (T*)];
		std::memcpy (bytes, &p, sizeof (T*));
		data.set (data.get_target (), 8, bytes, sizeof (T*));
	}

	void drag_end (Glib::RefPtr<Gdk::DragContext> const&, T*)
	{
		delete _drag_icon_window;
		_drag_icon_window = 0;
		_drag_source = 0;
		_dragged_child = 0;
		remove_placeholder ();
		order_changed (); /* EMIT SIGNAL */
	}

	bool drag_motion (Glib::RefPtr<Gdk::DragContext> const& context, int, int y, guint time)
	{
		if (_child_list.empty ()) {
			return false;
		}
		T* before;
		T* at;
		T* after;
		double const c = get_children_around_position (y, before, at, after);
		double const fraction = c - (int) c;
		bool upper = fraction < 0.5;
		bool lower = !upper;
		if (_drag_source && _drag_source != this && at && _drag_source->_dragged_child &&
		    _drag_source->_selected.size () <= 1 && _drag_source->_dragged_child != at &&
		    at->can_copy_state (_drag_source->_dragged_child)) {
			/* the middle of a child: its state taken from the dragged one */
			upper = fraction < 0.33;
			lower = fraction > 0.8;
		}
		if (_dragged_child && ((upper && (_dragged_child == before || _dragged_child == at)) ||
				       (lower && (_dragged_child == at || _dragged_child == after)))) {
			/* it would land where it is */
			remove_placeholder ();
			return false;
		}
		if (upper || lower) {
			place_placeholder (c);
			context->drag_status (_drag_source == this ? Gdk::ACTION_MOVE : Gdk::ACTION_COPY, time);
		} else {
			context->drag_status (Gdk::ACTION_LINK, time);
			remove_placeholder ();
		}
		return true;
	}

	void drag_leave (Glib::RefPtr<Gdk::DragContext> const&, guint) { remove_placeholder (); }

	bool drag_drop (Glib::RefPtr<Gdk::DragContext> const& context, int, int, guint time)
	{
		GdkAtom const target = gtk_drag_dest_find_target (GTK_WIDGET (gobj ()), context->gobj (), 0);
		if (target == GDK_NONE) {
			/* handled here: no widget below is asked again */
			context->drag_finish (false, false, time);
			return true;
		}
		gtk_drag_get_data (GTK_WIDGET (gobj ()), context->gobj (), target, time);
		return true;
	}

	void drag_data_received (Glib::RefPtr<Gdk::DragContext> const& context, int, int y,
				 Gtk::SelectionData const& data, guint, guint time)
	{
		T* before;
		T* at;
		T* after;
		double const c = get_children_around_position (y, before, at, after);
		if (data.get_target () != _target_list.front ().get_target ()) {
			dropped_from_outside (data, at, context); /* EMIT SIGNAL */
		} else if (_drag_source == this) {
			/* a reorder: the column moves, the list waits for the owner */
			T* child = 0;
			if (data.get_length () == (int) sizeof (T*)) {
				std::memcpy (&child, data.get_data (), sizeof (T*));
			}
			if (child && child_from_widget (&child->widget ()) == child) {
				if (!at) {
					_column.reorder_child (child->widget (), -1);
				} else {
					int target = (int) (c + 0.5);
					if (target > 0) {
						int n = 0;
						for (T* x : _child_list) {
							if (x == child || n == target) {
								break;
							}
							++n;
						}
						if (n < target) {
							--target;
						}
					}
					_column.reorder_child (child->widget (), target);
				}
			}
		} else if (_drag_source) {
			dropped_from_box (_drag_source, at, context); /* EMIT SIGNAL */
		}
		/* the source side never depends on the result */
		context->drag_finish (false, false, time);
	}

	Gtk::VBox _column;
	std::list<Gtk::TargetEntry> _target_list;
	std::list<T*> _child_list;
	std::list<T*> _selected;
	T* _active_child;
	Gtk::Window* _drag_icon_window;
	bool _swallow_box_event;
	guint32 _swallow_time = 0;
	Gtk::Label* _drop_placeholder;
	T* _dragged_child;

	static DnDVBox* _drag_source;
};

template <class T>
DnDVBox<T>* DnDVBox<T>::_drag_source = 0;

} // namespace Guikit
