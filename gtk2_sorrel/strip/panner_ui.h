/* PannerUI: the strip's panner, bound to a route's panner shell. It
 * shows the drawn widget that fits the panner (the mono panner for the
 * mono and balance kinds, the stereo panner for the stereo kind); for
 * other kinds the azimuth bar, and the width bar when the panner has a
 * width, stand in. Bars and widgets move their engine controls and
 * follow the controls' changes (delivered through the GUI event loop);
 * a widget's drag touches the control and leaves one undoable change.
 * The automation button shows the pannable's automation state in its
 * short form.
 *
 * GUI thread only. */
#pragma once

#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/togglebutton.h>

#include "controls/sorrel_fader.h"
#include "kiln/scoped_connections.h"
#include "sorrel/automation_control.h"
#include "sorrel/session_handle.h"

#include "config/editing.h"

namespace SORREL {
class PannerShell;
class Panner;
} // namespace SORREL

class MonoPanner;
class StereoPanner;
class PannerInterface;
class Panner2d;
class Panner2dWindow;

/* the one-letter form of an automation state, as the gain and pan
 * automation buttons show it: M, W, T, P, L; "???" for any other value */
std::string short_astate_string (SORREL::AutoState);

class PannerUI : public Gtk::HBox, public SORREL::SessionHandlePtr
{
public:
	explicit PannerUI (SORREL::Session*);
	~PannerUI ();

	/* none unbinds */
	void set_panner (boost::shared_ptr<SORREL::PannerShell>, boost::shared_ptr<SORREL::Panner>);
	bool is_bound () const { return (bool) _panner; }
	boost::shared_ptr<SORREL::Panner> panner () const { return _panner; }
	/* binds to the shell's current panner and builds the fitting bars */
	void panshell_changed ();
	/* the bars for the bound panner */
	void setup_pan ();
	void set_width (Width) {}
	void set_available_panners (std::map<std::string, std::string> const& p) { _available = p; }
	std::map<std::string, std::string> const& available_panners () const { return _available; }
	void pan_automation_state_changed ();
	/* the bars draw in the colour of the send display while the holder
	 * shows a send's panner */
	void set_send_drawing_mode (bool);
	bool send_drawing_mode () const { return _send_drawing_mode; }

	Gtk::ToggleButton pan_automation_state_button;
	SorrelWidgets::SorrelFader& azimuth_bar () { return _azimuth_bar; }
	SorrelWidgets::SorrelFader& width_bar () { return _width_bar; }
	/* the drawn widget shown, or none while the bars stand in */
	PannerInterface* pan_widget () const { return _pan_widget.get (); }
	MonoPanner* mono_widget () const;
	StereoPanner* stereo_widget () const;
	Panner2d* panner_2d () const { return _panner_2d.get (); }
	/* the speaker panner's own window, made on first use */
	Panner2dWindow* panner_2d_window () const { return _panner_2d_window.get (); }
	void open_panner_2d_window ();

	/* the right-click menu: bypass, reset, edit and the kinds that fit */
	Gtk::Menu* pan_menu () const { return _context_menu.get (); }
	void build_pan_menu ();
	void pan_bypass_toggle ();
	void pan_reset ();
	void pan_edit ();
	void pan_set_custom_type (std::string const& uri);
	/* the automation states of the pannable, from the button */
	Gtk::Menu* automation_state_menu () const { return _automation_state_menu.get (); }
	void build_astate_menu ();

	/* the bar's text: "L50" .. "C" .. "R50" (azimuth 0 is full left) */
	static std::string azimuth_text (double azimuth);
	static std::string width_text (double width_fraction);

private:
	/* one bar over one control, both ways */
	struct Binding {
		Binding (Gtk::Adjustment& a)
			: adj (a)
			, ignore (false)
		{
		}
		void bind (boost::shared_ptr<SORREL::AutomationControl>, PannerUI&);
		void follow ();
		void adjusted ();
		Gtk::Adjustment& adj;
		boost::shared_ptr<SORREL::AutomationControl> control;
		Kiln::ScopedConnection connection;
		bool ignore;
	};

	void update_texts ();
	/* the widget for the bound panner's kind, or none */
	void build_pan_widget ();
	/* a drag: the touch of the control, and one undoable change */
	bool pan_button_event (GdkEventButton*);
	/* a playing pannable is not moved by hand */
	void update_pan_sensitive ();
	void start_touch (boost::weak_ptr<SORREL::AutomationControl>);
	void stop_touch (boost::weak_ptr<SORREL::AutomationControl>);

	boost::shared_ptr<SORREL::PannerShell> _shell;
	boost::shared_ptr<SORREL::Panner> _panner;
	std::map<std::string, std::string> _available;
	bool _send_drawing_mode = false;
	Gtk::VBox _bars;
	Gtk::Adjustment _azimuth_adj;
	Gtk::Adjustment _width_adj;
	SorrelWidgets::SorrelFader _azimuth_bar;
	SorrelWidgets::SorrelFader _width_bar;
	Gtk::Label _automation_label;
	Binding _azimuth;
	Binding _width;
	Kiln::ScopedConnection _shell_connection;
	std::unique_ptr<PannerInterface> _pan_widget;
	std::unique_ptr<Panner2d> _panner_2d;
	std::unique_ptr<Panner2dWindow> _panner_2d_window;
	std::unique_ptr<Gtk::Menu> _context_menu;
	std::unique_ptr<Gtk::Menu> _automation_state_menu;
	Gtk::CheckMenuItem* _bypass_item = nullptr;
	bool _suspend_menu_callbacks = false;
	std::string _pan_widget_uri;
	/* the panner's channel counts the widget was built for */
	int _shown_inputs = -1;
	int _shown_outputs = -1;
	double _touch_from = 0.0;
};
