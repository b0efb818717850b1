/* SpeakerDialog: the tool window in which the user edits a speaker
 * layout of the engine, built on first use by the "speaker-config" window
 * proxy: a top view of the speakers on a circle (select one and drag it
 * round), an azimuth spin button for the selected one, and buttons to
 * add and remove speakers. Every change goes straight to the layout,
 * which is the session's once a session is set.
 *
 * GUI thread only; building it allocates its widgets.
 */
#pragma once

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtkmm/adjustment.h>
#include <gtkmm/aspectframe.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/spinbutton.h>

#include "kiln/cartesian.h"
#include "kiln/scoped_connections.h"

#include "config/sorrel_window.h"

namespace SORREL {
class Speakers;
}

class SpeakerDialog : public SorrelWindow
{
public:
	SpeakerDialog ();

	/* edits the session's layout; none without a session */
	void set_session (SORREL::Session*) override;

	/* kept weakly; nothing is redrawn or reselected */
	void set_speakers (boost::shared_ptr<SORREL::Speakers>);
	boost::shared_ptr<SORREL::Speakers> get_speakers () const;

	/* -1 for none */
	void set_selected (int index);
	int selected () const { return selected_index; }

	/* index of the speaker within 20 pixels of a darea point, or -1 */
	int find_closest_object (double x, double y);

	void cart_to_gtk (Kiln::CartesianVector&) const;
	void gtk_to_cart (Kiln::CartesianVector&) const;
	static void clamp_to_circle (double& x, double& y);

	/* the drawing's square and where it starts in darea */
	int drawing_width () const { return width; }
	int drawing_height () const { return height; }
	int drawing_x_origin () const { return x_origin; }
	int drawing_y_origin () const { return y_origin; }

	Gtk::DrawingArea& drawing () { return darea; }
	Gtk::SpinButton& azimuth () { return azimuth_spinner; }
	Gtk::Button& add_button () { return add_speaker_button; }
	Gtk::Button& remove_button () { return remove_speaker_button; }

private:
	boost::weak_ptr<SORREL::Speakers> speakers;
	Gtk::HBox hbox;
	Gtk::VBox side_vbox;
	Gtk::AspectFrame aspect_frame;
	Gtk::DrawingArea darea;
	Gtk::Adjustment azimuth_adjustment;
	Gtk::SpinButton azimuth_spinner;
	Gtk::Button add_speaker_button;
	Gtk::Button remove_speaker_button;
	int width = 0;
	int height = 0;
	int x_origin = 0;
	int y_origin = 0;
	double drag_offset_x = 0.0;
	double drag_offset_y = 0.0;
	int drag_index = -1;
	int selected_index = -1;
	Kiln::ScopedConnection spk_connection;
	bool ignore_speaker_position_change = false;
	bool ignore_azimuth_change = false;

	void add_speaker ();
	void remove_speaker ();
	void azimuth_changed ();
	void speaker_position_changed ();
	bool handle_motion (int x, int y, GdkModifierType state);
	/* a speaker's point in darea pixels */
	Kiln::CartesianVector point_of (int index) const;

	void darea_size_allocate (Gtk::Allocation&);
	bool darea_expose_event (GdkEventExpose*);
	bool darea_button_press_event (GdkEventButton*);
	bool darea_button_release_event (GdkEventButton*);
	bool darea_motion_notify_event (GdkEventMotion*);
};
