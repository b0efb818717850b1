/* ShuttleControl: the transport bar's shuttle, a strip with a sliding
 * marker that varies the transport speed forwards and backwards by drag,
 * click or scroll, with a text button beside it showing the speed.
 *
 * Sprung style: the speed follows the pointer while button 1 is held and
 * springs back on release; wheel style: the last speed stays and the
 * wheel steps it. Units are a percentage of a maximum speed or semitones
 * around normal speed (up to four times normal at either end). The style,
 * units and maximum are engine configuration values.
 *
 * Speeds reach the engine only as session requests; the marker and text
 * show what the session reports back (the marker follows the pointer
 * while dragged). GUI thread only.
 */
#pragma once

#include <cstdint>

#include <boost/shared_ptr.hpp>
#include <cairomm/pattern.h>
#include <gtkmm/menu.h>

#include "controls/binding_proxy.h"
#include "controls/sorrel_button.h"
#include "guikit/cairo_widget.h"
#include "kiln/controllable.h"
#include "kiln/scoped_connections.h"
#include "sorrel/config_types.h"
#include "sorrel/session_handle.h"

class ShuttleControl : public Guikit::CairoWidget, public SORREL::SessionHandlePtr
{
public:
	ShuttleControl ();
	~ShuttleControl ();

	void set_session (SORREL::Session*);
	/* the fraction again from the session's speed; no request */
	void map_transport_state ();

	void set_shuttle_fract (double, bool zero_ok = false);
	double get_shuttle_fract () const { return shuttle_fract; }
	void use_shuttle_fract (bool force, bool zero_ok = false);
	bool mouse_shuttle (double x, bool force);
	void reset_speed ();

	void set_shuttle_max_speed (float);
	float get_shuttle_max_speed () const { return shuttle_max_speed; }
	void set_shuttle_units (SORREL::ShuttleUnits);
	void set_shuttle_style (SORREL::ShuttleBehaviour);

	/* the fast logarithm every semitone count here is derived through */
	static float approx_log2 (float);
	static int speed_as_semitones (float speed, bool& reverse);
	static float semitones_as_speed (int st, bool reverse);
	static int fract_as_semitones (float fract, bool& reverse);
	static float semitones_as_fract (int st, bool reverse);
	/* the speed that a fraction asks for in those units and that maximum */
	static double fract_as_speed (float fract, SORREL::ShuttleUnits, float max_speed);
	/* the maximum a stored value comes back as, below a ceiling */
	static float restored_max_speed (float stored, float ceiling);
	/* the info button's text for a signed speed */
	static std::string speed_text (double speed, SORREL::ShuttleUnits);

	/* the session's speed, negative while going backwards */
	double signed_speed () const;
	double requested () const { return requested_speed; }

	SorrelWidgets::SorrelButton& info_button () { return _info_button; }
	Gtk::Menu* context_menu () { return _context_menu; }
	void build_shuttle_context_menu ();

	class ShuttleControllable : public Kiln::Controllable
	{
	public:
		ShuttleControllable (ShuttleControl&);
		void set_value (double, Kiln::Controllable::GroupControlDisposition);
		double get_value () const;
		double lower () const { return -1.0; }
		double upper () const { return 1.0; }

	private:
		ShuttleControl& sc;
	};

	boost::shared_ptr<ShuttleControllable> controllable () const { return _controllable; }

	void render (Cairo::RefPtr<Cairo::Context> const&, cairo_rectangle_t*);

protected:
	void on_size_allocate (Gtk::Allocation&);
	bool on_button_press_event (GdkEventButton*);
	bool on_button_release_event (GdkEventButton*);
	bool on_scroll_event (GdkEventScroll*);
	bool on_motion_notify_event (GdkEventMotion*);
	bool on_enter_notify_event (GdkEventCrossing*);
	bool on_leave_notify_event (GdkEventCrossing*);

private:
	float shuttle_fract;
	float shuttle_max_speed;
	float displayed_speed;
	bool grabbed;
	double speed_at_grab;
	double requested_speed;
	uint64_t last_request_time;
	bool hovering;
	Gtk::Menu* _context_menu;
	SorrelWidgets::SorrelButton _info_button;
	boost::shared_ptr<ShuttleControllable> _controllable;
	SorrelWidgets::BindingProxy binding_proxy;
	Kiln::ScopedConnection parameter_connection;
	float bg_colour[3];
	Cairo::RefPtr<Cairo::LinearGradient> gradient;

	void parameter_changed (std::string);
	void set_colors ();
	float fract_from_x (double x) const;
	void request (double speed, bool flag, bool zero_ok);
};
