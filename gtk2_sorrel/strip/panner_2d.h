/* Panner2d: a speaker panner seen from above: the circle of speakers
 * with cross-hairs and elevation rings, the numbered speakers, a marker
 * per input where the panner sends it, the width sector, and the
 * position marker, which a button-1 drag moves round the circle (and up,
 * when the panner has an elevation). Clicking a speaker pans onto it.
 * Panner2dWindow: the large one in a window of its own, with the bypass
 * and the width.
 *
 * GUI thread only. */
#pragma once

#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/spinbutton.h>
#include <gtkmm/togglebutton.h>

#include "kiln/cartesian.h"
#include "kiln/scoped_connections.h"

#include "config/sorrel_window.h"

namespace SORREL {
class PannerShell;
}

class Panner2d : public Gtk::DrawingArea
{
public:
	Panner2d (boost::shared_ptr<SORREL::PannerShell>, int height);
	~Panner2d () override;

	struct Target {
		Target (Kiln::AngularVector const& a, char const* txt = "")
			: position (a)
			, visible (false)
			, text (txt)
		{
		}
		void set_text (char const* t) { text = t; }
		Kiln::AngularVector position;
		bool visible;
		std::string text;
	};

	void reset (uint32_t n_inputs);
	void set_send_drawing_mode (bool);
	void toggle_bypass ();
	int add_speaker (Kiln::AngularVector const&);
	int add_signal (char const* text, Kiln::AngularVector const&);
	void cart_to_gtk (Kiln::CartesianVector&) const;
	void gtk_to_cart (Kiln::CartesianVector&) const;
	static void clamp_to_circle (double& x, double& y);
	static void sphere_project (double& x, double& y, double& z);
	Target* find_closest_object (double x, double y, bool& is_signal);

	boost::shared_ptr<SORREL::PannerShell> get_shell () const { return shell; }
	std::vector<Target*> const& speaker_targets () const { return speakers; }
	std::vector<Target*> const& signal_targets () const { return signals; }
	Target const& position () const { return position_target; }
	double get_radius () const { return radius; }
	double get_hoffset () const { return hoffset; }
	double get_voffset () const { return voffset; }
	/* where a target is drawn, in the widget's own pixels */
	void screen_point (Target const&, bool mirrored, double& x, double& y) const;

protected:
	void on_size_allocate (Gtk::Allocation&) override;
	bool on_expose_event (GdkEventExpose*) override;
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_scroll_event (GdkEventScroll*) override;

private:
	struct ColorScheme {
		uint32_t background, crosshairs, outline, rings, width_fill, inverted_width_fill, position_outline,
			position_fill, signal_outline, signal_fill, speaker_fill, text;
	};
	static ColorScheme colors;
	static bool have_colors;
	static void set_colors ();

	bool handle_motion (int x, int y, GdkModifierType state);
	void label_signals ();
	void handle_position_change ();
	void handle_state_change ();
	void handle_layout_change ();
	bool bypassed () const;

	boost::shared_ptr<SORREL::PannerShell> shell;
	std::vector<Target*> speakers;
	std::vector<Target*> signals;
	Target position_target;
	Target* drag_target;
	int width;
	int height;
	double radius;
	double border;
	double hoffset;
	double voffset;
	double last_width;
	bool have_elevation;
	bool send_mode;
	Kiln::ScopedConnectionList connections;
	Kiln::ScopedConnectionList panconnect;
};

class Panner2dWindow : public SorrelWindow
{
public:
	Panner2dWindow (boost::shared_ptr<SORREL::PannerShell>, int size, uint32_t n_inputs);

	void reset (uint32_t n_inputs);
	Panner2d& panner () { return widget; }
	Gtk::ToggleButton& bypass () { return bypass_button; }
	Gtk::SpinButton& width_spin () { return width_spinner; }
	Gtk::VBox& width_box () { return spinner_box; }

protected:
	bool on_key_press_event (GdkEventKey*) override;
	bool on_key_release_event (GdkEventKey*) override;

private:
	void set_width ();
	void width_changed ();
	void set_bypassed ();
	void bypass_toggled ();
	void pannable_handler ();

	Panner2d widget;
	Gtk::HBox hpacker;
	Gtk::VBox button_box;
	Gtk::ToggleButton bypass_button;
	Gtk::VBox spinner_box;
	Gtk::VBox left_side;
	Gtk::Adjustment width_adjustment;
	Gtk::SpinButton width_spinner;
	Kiln::ScopedConnectionList connections;
	Kiln::ScopedConnectionList panvalue_connections;
};
