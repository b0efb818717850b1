/*
 * Shows the session's speaker layout as dots on a circle seen from above and edits it by mouse or
 * by the azimuth spinner. Pointer events find a speaker, select it and drag it around the rim;
 * each edit goes through the Speakers object, and its position notice brings the spinner up to
 * date. Two flags keep the spinner and the notice from triggering each other. Selection and drag
 * are positions in the speaker list, with -1 for none, and must be checked against its size before
 * use.
 */
#include "mixer/speaker_dialog.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include <cairomm/context.h>
#include <gtkmm/label.h>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "sorrel/session.h"
#include "sorrel/speakers.h"

#include "config/i18n.h"

using namespace SORREL;

// The adjustment's page size is 0 because GTK limits the value to upper minus page size; the
// spinner can so reach the full 360.
SpeakerDialog::SpeakerDialog ()
	: SorrelWindow (_ ("Speaker Configuration"))
	, aspect_frame ("", 0.5, 0.5, 1.5, false)
	, azimuth_adjustment (0, 0.0, 360.0, 10.0, 1.0, 0.0)
	, azimuth_spinner (azimuth_adjustment, 0.0, 0)
	, add_speaker_button (_ ("Add Speaker"))
	, remove_speaker_button (_ ("Remove Speaker"))
{
	side_vbox.set_homogeneous (false);
	side_vbox.set_border_width (6);
	side_vbox.set_spacing (6);
	side_vbox.pack_start (add_speaker_button, false, false);

	aspect_frame.set_size_request (300, 200);
	aspect_frame.set_shadow_type (Gtk::SHADOW_NONE);
	aspect_frame.add (darea);

	hbox.set_spacing (6);
	hbox.set_border_width (6);
	hbox.pack_start (aspect_frame, true, true);
	hbox.pack_start (side_vbox, false, false);

	Gtk::HBox* current_speaker_hbox = manage (new Gtk::HBox);
	current_speaker_hbox->set_spacing (4);
	current_speaker_hbox->pack_start (*manage (new Gtk::Label (_ ("Azimuth:"))), false, false);
	current_speaker_hbox->pack_start (azimuth_spinner, true, true);
	current_speaker_hbox->pack_start (remove_speaker_button, true, true);

	Gtk::VBox* vbox = manage (new Gtk::VBox);
	vbox->pack_start (hbox);
	vbox->pack_start (*current_speaker_hbox, true, true);
	// Shows the contents only; the window itself stays hidden until someone presents it.
	vbox->show_all ();
	add (*vbox);

	// A drawing area gets no button or motion events unless they are added to its mask.
	darea.add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	darea.signal_size_allocate ().connect (sigc::mem_fun (*this, &SpeakerDialog::darea_size_allocate), true);
	darea.signal_expose_event ().connect (sigc::mem_fun (*this, &SpeakerDialog::darea_expose_event), true);
	darea.signal_button_press_event ().connect (sigc::mem_fun (*this, &SpeakerDialog::darea_button_press_event),
						    true);
	darea.signal_button_release_event ().connect (sigc::mem_fun (*this, &SpeakerDialog::darea_button_release_event),
						      true);
	darea.signal_motion_notify_event ().connect (sigc::mem_fun (*this, &SpeakerDialog::darea_motion_notify_event),
						     true);

	add_speaker_button.signal_clicked ().connect (sigc::mem_fun (*this, &SpeakerDialog::add_speaker));
	remove_speaker_button.signal_clicked ().connect (sigc::mem_fun (*this, &SpeakerDialog::remove_speaker));
	azimuth_adjustment.signal_value_changed ().connect (sigc::mem_fun (*this, &SpeakerDialog::azimuth_changed));

	// Nothing is selected yet; set_selected () enables both once a speaker is.
	azimuth_spinner.set_sensitive (false);
	remove_speaker_button.set_sensitive (false);
}

void
SpeakerDialog::set_session (Session* s)
{
	SorrelWindow::set_session (s);
	set_speakers (s ? s->speakers () : boost::shared_ptr<Speakers> ());
}

// The layout is held weakly, so it can vanish while the dialog is open. That is why each user
// locks it first and has to cope with an empty pointer.
void
SpeakerDialog::set_speakers (boost::shared_ptr<Speakers> s)
{
	speakers = s;
}

boost::shared_ptr<Speakers>
SpeakerDialog::get_speakers () const
{
	return speakers.lock ();
}

// Maps the unit circle, y pointing up, to widget pixels, y pointing down. With a square of 180 at
// origin (40, 10), the point (0, 1) becomes x = 90 * 1 + 40 = 130 and y = 90 * 0 + 10 = 10.
void
SpeakerDialog::cart_to_gtk (Kiln::CartesianVector& c) const
{
	c.x = (width / 2) * (c.x + 1) + x_origin;
	c.y = (height / 2) * (1 - c.y) + y_origin;
}

// The way back: with the same square, (130, 10) gives x = 90 / 90 - 1 = 0 and y = 0 / -90 + 1 = 1.
void
SpeakerDialog::gtk_to_cart (Kiln::CartesianVector& c) const
{
	c.x = (c.x - x_origin) / (width * 0.5) - 1;
	c.y = (c.y - y_origin) / (height * -0.5) + 1;
}

// Moves points inside the circle out to the rim as well as pulling outer ones in, since only the
// direction is kept: (0.3, 0.4) has length 0.5 and becomes (0.6, 0.8).
void
SpeakerDialog::clamp_to_circle (double& x, double& y)
{
	double azi, ele, len;
	double z = 0.0;
	Kiln::cartesian_to_spherical (x, y, 0.0, azi, ele, len);
	Kiln::spherical_to_cartesian (azi, ele, 1.0, x, y, z);
}

// Gives widget pixels with the origin included, like the coordinates of mouse events. An index out
// of range yields a default vector, so callers check the index first.
Kiln::CartesianVector
SpeakerDialog::point_of (int index) const
{
	boost::shared_ptr<Speakers> sp = speakers.lock ();
	Kiln::CartesianVector c;
	if (!sp || index < 0 || index >= (int) sp->size ()) {
		return c;
	}
	Kiln::AngularVector const& a = sp->speakers ()[index].angles ();
	Kiln::spherical_to_cartesian (a.azi, a.ele, a.length, c.x, c.y, c.z);
	cart_to_gtk (c);
	return c;
}

void
SpeakerDialog::darea_size_allocate (Gtk::Allocation& a)
{
	// Both sides come from the height to keep the drawing square; the spare width leaves room for
	// labels. An allocation of 300 by 200 gives a square of 180 at x = (300 - 180) / 3 = 40 and y
	// = (200 - 180) / 2 = 10, with 80 pixels free on the right.
	width = a.get_height ();
	height = a.get_height ();
	if (height > 100) {
		width -= 20;
		height -= 20;
	}
	x_origin = (a.get_width () - width) / 3;
	y_origin = (a.get_height () - height) / 2;
}

bool
SpeakerDialog::darea_expose_event (GdkEventExpose* event)
{
	boost::shared_ptr<Speakers> sp = speakers.lock ();
	if (!sp) {
		return false;
	}
	Cairo::RefPtr<Cairo::Context> cr = darea.get_window ()->create_cairo_context ();
	cr->set_line_width (1.0);
	cr->rectangle (event->area.x, event->area.y, event->area.width, event->area.height);
	cr->set_source_rgba (0.1, 0.1, 0.1, 1.0);
	// Keeps the path, so that the same exposed rectangle becomes the clip.
	cr->fill_preserve ();
	cr->clip ();

	// From here on the coordinates exclude the origin, so the dots below are computed without
	// cart_to_gtk (), which would add it a second time.
	cr->translate (x_origin, y_origin);
	const int w2 = width / 2;
	const int h2 = height / 2;
	cr->set_source_rgb (0, 0.1, 0.7);
	cr->move_to (0.5, (height + 1) * 0.5);
	cr->line_to (width + 0.5, h2 + 0.5);
	cr->stroke ();
	// The half-pixel offset centres the one-pixel line on a pixel column, which keeps it sharp.
	cr->move_to (w2 + 0.5, 0.5);
	cr->line_to (w2 + 0.5, height + 0.5);
	cr->stroke ();
	cr->arc (w2, h2, h2, 0, 2.0 * M_PI);
	cr->stroke ();

	cr->select_font_face ("sans", Cairo::FONT_SLANT_NORMAL, Cairo::FONT_WEIGHT_NORMAL);
	double dot;
	if (height > 99) {
		cr->set_font_size (16);
		dot = 4;
	} else {
		cr->set_font_size (10);
		dot = 2;
	}

	int i = 0;
	for (Speaker const& s : sp->speakers ()) {
		const int x = (int) std::floor (w2 * (1.0 + s.coords ().x));
		const int y = (int) std::floor (h2 * (1.0 - s.coords ().y));
		const bool selected = i == selected_index;
		if (selected) {
			cr->set_source_rgb (0.8, 0.8, 0.2);
		} else {
			cr->set_source_rgb (0.8, 0.2, 0.1);
		}
		cr->arc (x, y, dot, 0, 2.0 * M_PI);
		cr->close_path ();
		cr->fill ();
		cr->move_to (x + 6, y + 6);
		char buf[32];
		if (selected) {
			// The label counts from 1 and the selected speaker adds its rounded azimuth: the first
			// speaker at 90.4 degrees shows "1:90".
			snprintf (buf, sizeof buf, "%d:%d", i + 1, (int) std::nearbyint (s.angles ().azi));
		} else {
			snprintf (buf, sizeof buf, "%d", i + 1);
		}
		cr->show_text (buf);
		++i;
	}
	return true;
}

// Takes widget pixels and returns the list position of the nearest speaker, or -1 when there is
// none within 20 pixels. At equal distance the earlier speaker wins.
int
SpeakerDialog::find_closest_object (double x, double y)
{
	boost::shared_ptr<Speakers> sp = speakers.lock ();
	if (!sp || sp->size () == 0) {
		return -1;
	}
	float best = FLT_MAX;
	int closest = -1;
	for (int i = 0; i < (int) sp->size (); ++i) {
		Kiln::CartesianVector const c = point_of (i);
		const float d = (float) std::sqrt ((c.x - x) * (c.x - x) + (c.y - y) * (c.y - y));
		if (d < best) {
			best = d;
			closest = i;
		}
	}
	return best > 20.f ? -1 : closest;
}

bool
SpeakerDialog::darea_button_press_event (GdkEventButton* ev)
{
	if (!speakers.lock () || (ev->type == GDK_2BUTTON_PRESS && ev->button == 1)) {
		return false;
	}
	drag_index = -1;
	if (ev->button != 1) {
		return false;
	}
	const int index = find_closest_object (ev->x, ev->y);
	// A press on empty space gives -1, which clears the selection and leaves no drag.
	set_selected (index);
	drag_index = index;
	if (index >= 0) {
		Kiln::CartesianVector const p = point_of (index);
		// Remembers where the dot was grabbed, so that it does not jump to the pointer. With
		// origin 40, a dot at 130 pressed at 133 gives 93 - 130 = -37; moving to 143 then yields
		// 143 - 40 + 37 = 140, ten pixels on like the pointer.
		drag_offset_x = (std::floor (ev->x) - x_origin) - p.x;
		drag_offset_y = (std::floor (ev->y) - y_origin) - p.y;
	}
	return handle_motion ((int) std::floor (ev->x), (int) std::floor (ev->y), (GdkModifierType) ev->state);
}

// Acts only during a drag with a button held. True means the event was used, even if the speaker
// did not move.
bool
SpeakerDialog::handle_motion (int x, int y, GdkModifierType state)
{
	boost::shared_ptr<Speakers> sp = speakers.lock ();
	if (!sp || drag_index < 0 || drag_index >= (int) sp->size () ||
	    !(state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK))) {
		return false;
	}
	if (state & GDK_BUTTON2_MASK) {
		return true;
	}
	Kiln::CartesianVector const s = point_of (drag_index);
	Kiln::CartesianVector p (x - x_origin - drag_offset_x, y - y_origin - drag_offset_y, 0.0);
	// A click without movement lands exactly on the old point and must not edit the layout.
	if (p == s) {
		return true;
	}
	gtk_to_cart (p);
	clamp_to_circle (p.x, p.y);
	/* through the layout, so that its panners follow */
	sp->move_speaker (sp->speakers ()[drag_index].id (), p.angular ());
	queue_draw ();
	return true;
}

bool
SpeakerDialog::darea_motion_notify_event (GdkEventMotion* ev)
{
	int x, y;
	GdkModifierType state;
	// A hint only says that the pointer moved; asking for the position also lets GDK send the next
	// hint.
	if (ev->is_hint) {
		gdk_window_get_pointer (ev->window, &x, &y, &state);
	} else {
		x = (int) std::floor (ev->x);
		y = (int) std::floor (ev->y);
		state = (GdkModifierType) ev->state;
	}
	return handle_motion (x, y, state);
}

bool
SpeakerDialog::darea_button_release_event (GdkEventButton* ev)
{
	if (!speakers.lock ()) {
		return false;
	}
	bool ret = false;
	// With this modifier held the release only redraws and ends the drag, without a last move.
	if (ev->button == 1 && (ev->state & Guikit::Keyboard::TertiaryModifier)) {
		queue_draw ();
		ret = true;
	} else if (ev->button == 1 || ev->button == 2) {
		// The state of a release event still contains the released button, so this final step can
		// place the speaker where the button was let go. The drag index must therefore be reset
		// afterwards.
		ret = handle_motion ((int) std::floor (ev->x), (int) std::floor (ev->y), (GdkModifierType) ev->state);
	}
	drag_index = -1;
	return ret;
}

void
SpeakerDialog::set_selected (int index)
{
	boost::shared_ptr<Speakers> sp = speakers.lock ();
	if (!sp || index == selected_index) {
		return;
	}
	selected_index = index;
	queue_draw ();
	// Only the selected speaker is followed, so the old connection goes even when nothing new is
	// selected.
	spk_connection.disconnect ();
	azimuth_spinner.set_sensitive (index != -1);
	remove_speaker_button.set_sensitive (index != -1);
	if (index >= 0 && index < (int) sp->size ()) {
		Speaker const& s = sp->speakers ()[index];
		azimuth_adjustment.set_value (std::min (360.0, std::max (0.0, s.angles ().azi)));
		s.PositionChanged ().connect (
			spk_connection, invalidator (*this), [this] () { speaker_position_changed (); },
			Guikit::UI::instance ());
	}
}

void
SpeakerDialog::azimuth_changed ()
{
	boost::shared_ptr<Speakers> sp = speakers.lock ();
	if (!sp || selected_index < 0 || selected_index >= (int) sp->size () || ignore_azimuth_change) {
		return;
	}
	// Marks the move as the spinner's own: a position notice arriving during the call is ignored
	// instead of being written back to the spinner.
	ignore_speaker_position_change = true;
	sp->move_speaker (sp->speakers ()[selected_index].id (),
			  Kiln::AngularVector (azimuth_adjustment.get_value (), 0.0, 0.0));
	ignore_speaker_position_change = false;
	queue_draw ();
}

// Brings moves made elsewhere, such as a drag in the drawing, to the spinner.
void
SpeakerDialog::speaker_position_changed ()
{
	boost::shared_ptr<Speakers> sp = speakers.lock ();
	if (!sp || selected_index < 0 || selected_index >= (int) sp->size () || ignore_speaker_position_change) {
		return;
	}
	// Setting the value runs azimuth_changed () before it returns; the flag stops that from moving
	// the speaker again.
	ignore_azimuth_change = true;
	azimuth_adjustment.set_value (sp->speakers ()[selected_index].angles ().azi);
	ignore_azimuth_change = false;
	queue_draw ();
}

void
SpeakerDialog::add_speaker ()
{
	boost::shared_ptr<Speakers> sp = speakers.lock ();
	if (!sp) {
		return;
	}
	sp->add_speaker (Kiln::AngularVector (0, 0, 0));
	queue_draw ();
}

void
SpeakerDialog::remove_speaker ()
{
	boost::shared_ptr<Speakers> sp = speakers.lock ();
	if (!sp || selected_index < 0 || selected_index >= (int) sp->size ()) {
		return;
	}
	sp->remove_speaker (sp->speakers ()[selected_index].id ());
	// Later speakers move down one place in the list, so the old index would now mean another
	// speaker or none.
	set_selected (-1);
	queue_draw ();
}
