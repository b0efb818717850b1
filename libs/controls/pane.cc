/*
 * Lays its children out in a row or a column with a draggable divider between neighbours. Divider
 * i lies between children i and i + 1, so on_add and on_remove keep one divider fewer than
 * children. A divider stores its place as a fraction of the room left once the dividers' own
 * widths are taken off. A drag goes from the divider's event handlers through handle_drag to
 * set_divider, which limits the fraction and queues a resize; on_size_allocate then turns the
 * fractions into pixels. A hidden child keeps its place in the list but gets no room.
 */
#include "controls/pane.h"

#include <algorithm>

#include <gdkmm/window.h>

namespace SorrelWidgets {

Pane::Pane (bool h)
	: horizontal (h)
	, check_fract (false)
	, fit_children (false)
	, drag_cursor (horizontal ? Gdk::SB_H_DOUBLE_ARROW : Gdk::SB_V_DOUBLE_ARROW)
	, have_drag_cursor (true)
{
	set_flags (Gtk::NO_WINDOW);
}

Pane::~Pane ()
{
	/* before the container part goes, which would walk the lists */
	std::vector<Divider*> divs;
	divs.swap (dividers);
	std::vector<GtkWidget*> kids;
	kids.swap (children);
	for (Divider* d : divs) {
		d->unparent ();
		delete d;
	}
	for (GtkWidget* w : kids) {
		gtk_widget_unparent (w);
	}
}

void
Pane::set_drag_cursor (Gdk::Cursor c)
{
	drag_cursor = c;
	have_drag_cursor = true;
}

void
Pane::add_divider ()
{
	// The index is the position in the list and is not renumbered, so dividers may only be added
	// and removed at the end.
	Divider* d = new Divider (*this, (int) dividers.size ());
	d->set_parent (*this);
	dividers.push_back (d);
	/* internal: show_all does not reach it */
	d->show ();
}

void
Pane::on_add (Gtk::Widget* w)
{
	children.push_back (w->gobj ());
	w->set_parent (*this);
	if (children.size () > 1) {
		add_divider ();
	}
	/* new dividers share out the room evenly until told otherwise */
	for (size_t i = 0; i < dividers.size (); ++i) {
		// With four children the dividers land at 0.25, 0.5 and 0.75; places set earlier are lost.
		dividers[i]->fract = (float) (i + 1) / (float) children.size ();
	}
	queue_resize ();
}

void
Pane::on_remove (Gtk::Widget* w)
{
	std::vector<GtkWidget*>::iterator i = std::find (children.begin (), children.end (), w->gobj ());
	if (i == children.end ()) {
		return;
	}
	children.erase (i);
	// A stale entry could pass its minimum on to a later widget at the same address.
	minsizes.erase (w->gobj ());
	gtk_widget_unparent (w->gobj ());
	if (!dividers.empty ()) {
		// The last divider goes, whichever child left, so the others keep their indices.
		Divider* d = dividers.back ();
		dividers.pop_back ();
		d->unparent ();
		delete d;
	}
	queue_resize ();
}

void
Pane::forall_vfunc (gboolean include_internals, GtkCallback callback, gpointer callback_data)
{
	/* copies: the callback may remove children */
	std::vector<GtkWidget*> kids (children);
	for (GtkWidget* w : kids) {
		callback (w, callback_data);
	}
	if (include_internals) {
		std::vector<Divider*> divs (dividers);
		for (Divider* d : divs) {
			callback (GTK_WIDGET (d->gobj ()), callback_data);
		}
	}
}

GType
Pane::child_type_vfunc () const
{
	return Gtk::Widget::get_type ();
}

void
Pane::on_size_request (Gtk::Requisition* req)
{
	int along = 0, across = 0;
	for (GtkWidget* w : children) {
		if (!gtk_widget_get_visible (w)) {
			continue;
		}
		GtkRequisition r;
		gtk_widget_size_request (w, &r);
		along += horizontal ? r.width : r.height;
		across = std::max (across, horizontal ? r.height : r.width);
	}
	for (Divider* d : dividers) {
		d->size_request ();
	}
	along += (int) shown_dividers () * divider_width;
	req->width = horizontal ? along : across;
	req->height = horizontal ? across : along;
}

float
Pane::constrain_fract (std::vector<float>::size_type which, float fract) const
{
	fract = std::max (0.f, std::min (1.f, fract));
	if (which + 1 >= children.size ()) {
		return fract;
	}
	Gtk::Allocation const a = get_allocation ();
	float const length = (horizontal ? a.get_width () : a.get_height ()) - (float) dividers.size () * divider_width;
	if (length <= 0) {
		return fract;
	}
	// With two children, a length of 200 and minimums of 20 and 50, the fraction is held between
	// 0.1 and 0.75. If the two minimums do not fit together, just the 0 to 1 limit applies.
	int before = minsize (children[which]);
	int after = minsize (children[which + 1]);
	if (check_fract) {
		GtkRequisition rb, ra;
		gtk_widget_get_child_requisition (children[which], &rb);
		gtk_widget_get_child_requisition (children[which + 1], &ra);
		before = std::max (before, horizontal ? rb.width : rb.height);
		after = std::max (after, horizontal ? ra.width : ra.height);
	}
	float const lo = before / length;
	float const hi = 1.f - after / length;
	return lo <= hi ? std::max (lo, std::min (hi, fract)) : fract;
}

void
Pane::set_child_minsize (Gtk::Widget const& w, int len)
{
	minsizes[w.gobj ()] = std::max (0, len);
}

int
Pane::minsize (GtkWidget const* w) const
{
	std::map<GtkWidget const*, int>::const_iterator i = minsizes.find (w);
	return i == minsizes.end () ? 0 : i->second;
}

std::vector<size_t>
Pane::shown_children () const
{
	std::vector<size_t> shown;
	for (size_t i = 0; i < children.size (); ++i) {
		if (gtk_widget_get_visible (children[i])) {
			shown.push_back (i);
		}
	}
	return shown;
}

size_t
Pane::shown_dividers () const
{
	size_t const n = shown_children ().size ();
	return n > 0 ? n - 1 : 0;
}

void
Pane::on_size_allocate (Gtk::Allocation& alloc)
{
	set_allocation (alloc);
	int const length = horizontal ? alloc.get_width () : alloc.get_height ();
	int const across = horizontal ? alloc.get_height () : alloc.get_width ();
	int const origin = horizontal ? alloc.get_x () : alloc.get_y ();
	int const other = horizontal ? alloc.get_y () : alloc.get_x ();
	/* a hidden child takes no room: the visible ones share it, and only
	 * the dividers between two of them show */
	std::vector<size_t> const shown = shown_children ();
	int const n_dividers = shown.empty () ? 0 : (int) shown.size () - 1;
	int const room = std::max (0, length - n_dividers * divider_width);

	/* a child given less than it asks would draw over its neighbours:
	 * it takes what they leave, the dividers staying where they are */
	std::vector<int> least (shown.size (), 0);
	if (fit_children) {
		for (size_t k = 0; k < shown.size (); ++k) {
			GtkRequisition r;
			gtk_widget_get_child_requisition (children[shown[k]], &r);
			least[k] = std::max (minsize (children[shown[k]]), horizontal ? r.width : r.height);
		}
	}
	int after_total = 0;
	for (int l : least) {
		after_total += l;
	}

	std::vector<bool> used (dividers.size (), false);
	int start = 0;
	for (size_t k = 0; k < shown.size (); ++k) {
		/* the divider before the next shown child ends this one */
		size_t const d = k + 1 < shown.size () ? shown[k + 1] - 1 : dividers.size ();
		// With the middle one of three children hidden, child 0 ends at divider 1 and divider 0
		// goes unused. The last shown child runs to the end of the room.
		int end = d < dividers.size () ? (int) (room * dividers[d]->fract) : room;
		after_total -= least[k];
		// The child gets its least size while the later ones are left theirs: in 100 pixels with
		// least sizes 30 and 40, a fraction of 0.9 ends the first child at 60, not 90. The stored
		// fraction stays 0.9, so more room brings the divider back. When this child's least size
		// cannot fit beside theirs, the fraction decides.
		if (fit_children && d < dividers.size () && start + least[k] <= room - after_total) {
			end = std::max (start + least[k], std::min (room - after_total, end));
		}
		end = std::max (start, std::min (room, end));
		// start counts room without dividers, so the widths of the k dividers already passed are
		// added back.
		int const pos = origin + start + (int) k * divider_width;
		GtkAllocation ca = horizontal ? GtkAllocation { pos, other, end - start, across }
					      : GtkAllocation { other, pos, across, end - start };
		gtk_widget_size_allocate (children[shown[k]], &ca);
		if (d < dividers.size ()) {
			int const dpos = pos + (end - start);
			Gtk::Allocation da = horizontal ? Gtk::Allocation (dpos, other, divider_width, across)
							: Gtk::Allocation (other, dpos, across, divider_width);
			dividers[d]->size_allocate (da);
			used[d] = true;
		}
		start = end;
	}
	for (size_t d = 0; d < dividers.size (); ++d) {
		// This hides an unused divider without touching its own visible flag, so it returns with
		// the child.
		dividers[d]->set_child_visible (used[d]);
	}
}

void
Pane::set_divider (std::vector<float>::size_type which, float fract)
{
	if (which >= dividers.size ()) {
		return;
	}
	fract = constrain_fract (which, fract);
	/* dividers keep their order */
	if (which > 0) {
		fract = std::max (fract, dividers[which - 1]->fract);
	}
	if (which + 1 < dividers.size ()) {
		// Between neighbours at 0.25 and 0.75, a request for 0.9 ends at 0.75.
		fract = std::min (fract, dividers[which + 1]->fract);
	}
	// An unchanged fraction queues no resize. DividerMoved is left to handle_drag, so a caller
	// that sets a place gets no signal for it.
	if (fract != dividers[which]->fract) {
		dividers[which]->fract = fract;
		queue_resize ();
	}
}

float
Pane::get_divider (std::vector<float>::size_type which) const
{
	if (which >= dividers.size ()) {
		return -1.f;
	}
	return dividers[which]->fract;
}

void
Pane::handle_drag (Divider* d, double root_x, double root_y)
{
	Glib::RefPtr<Gdk::Window> win = get_window ();
	if (!win) {
		return;
	}
	// Root coordinates are used because the divider moves under the pointer, which would shift
	// positions measured from it. Root x 350 with the window at 100 and the pane at 50 inside it
	// gives 200.
	int ox, oy;
	win->get_origin (ox, oy);
	Gtk::Allocation const a = get_allocation ();
	double const pos = horizontal ? root_x - ox - a.get_x () : root_y - oy - a.get_y ();
	double const room = (horizontal ? a.get_width () : a.get_height ()) - (double) dividers.size () * divider_width;
	if (room <= 0) {
		return;
	}
	float const before = d->fract;
	set_divider (d->index, (float) ((pos - d->index * divider_width) / room));
	// The limits may leave the divider where it was, and then no signal goes out.
	if (d->fract != before) {
		DividerMoved (d->index);
	}
}

Pane::Divider::Divider (Pane& p, int i)
	: fract (0.5f)
	, index (i)
	, dragging (false)
	, pane (p)
{
	add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK | Gdk::POINTER_MOTION_MASK |
		    Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
}

bool
Pane::Divider::on_button_press_event (GdkEventButton* ev)
{
	if (ev->button != 1) {
		return false;
	}
	dragging = true;
	return true;
}

bool
Pane::Divider::on_button_release_event (GdkEventButton* ev)
{
	if (!dragging) {
		return false;
	}
	// The release point counts as the last step of the drag.
	pane.handle_drag (this, ev->x_root, ev->y_root);
	dragging = false;
	return true;
}

bool
Pane::Divider::on_motion_notify_event (GdkEventMotion* ev)
{
	if (dragging) {
		pane.handle_drag (this, ev->x_root, ev->y_root);
	}
	return true;
}

bool
Pane::Divider::on_enter_notify_event (GdkEventCrossing*)
{
	if (pane.have_drag_cursor && get_window ()) {
		get_window ()->set_cursor (pane.drag_cursor);
	}
	return true;
}

bool
Pane::Divider::on_leave_notify_event (GdkEventCrossing*)
{
	// The pointer can outrun the divider during a drag, and the cursor has to stay.
	if (get_window () && !dragging) {
		get_window ()->set_cursor ();
	}
	return true;
}

} // namespace SorrelWidgets
