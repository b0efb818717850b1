/* PannerUI: the panner area of a strip (a mixer strip's, a foldback
 * strip's, a send editor's), bound to one panner shell and the panner it
 * holds. It shows the drawn widget that fits the panner's kind: the
 * stereo panner for the stereo kind, the mono panner for the mono and
 * balance kinds, the speaker panner for the speaker-layout kind, an empty
 * placeholder for any other, and nothing without a panner. It rebuilds
 * that widget when the kind or the panner's channel counts change, offers
 * the right-click menu (bypass, reset, edit, the kinds that fit), opens
 * the speaker panner's window, and turns the widgets' drags into touches
 * of the engine controls. The automation button and its menu are the
 * holder's; where the button is shown is the owner's choice.
 *
 * GUI thread only; the shell's notices arrive through the GUI event loop
 * and are dropped with the holder or at the next set_panner. */
#pragma once

#include <map>
#include <memory>
#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/checkmenuitem.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/menu.h>
#include <gtkmm/togglebutton.h>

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

	/* binds the holder to a shell (the same one again is fine) and its
	 * panner; without a panner the widgets go and nothing is rebuilt */
	virtual void set_panner (boost::shared_ptr<SORREL::PannerShell>, boost::shared_ptr<SORREL::Panner>);
	bool is_bound () const { return (bool) _panner; }
	boost::shared_ptr<SORREL::Panner> panner () const { return _panner; }
	/* the shell's notice: bound to its current panner again */
	void panshell_changed ();
	/* the widget that fits the panner, unless its kind and counts are
	 * those it was built for: cheap when nothing changed */
	void setup_pan ();
	void set_available_panners (std::map<std::string, std::string> const& p) { _available = p; }
	std::map<std::string, std::string> const& available_panners () const { return _available; }
	void set_width (Width w) { _width = w; }
	Width width () const { return _width; }
	/* the widgets draw in the send display's colours while the holder
	 * shows a send's panner; remembered for widgets built later */
	void set_send_drawing_mode (bool);
	bool send_drawing_mode () const { return _send_mode; }
	void effective_pan_display ();

	/* a playing pannable is not moved by hand */
	void update_pan_sensitive ();
	void pan_automation_state_changed ();
	void start_touch (boost::weak_ptr<SORREL::AutomationControl>);
	void stop_touch (boost::weak_ptr<SORREL::AutomationControl>);

	/* not packed by the holder: the owner places it, or not */
	Gtk::ToggleButton automation_state_button;
	/* made on first use, dropped at every set_panner */
	Gtk::Menu* automation_state_menu () const { return _automation_state_menu.get (); }
	void build_astate_menu ();

	/* the widget shown; at most one of them */
	MonoPanner* mono_widget () const { return _mono_widget.get (); }
	StereoPanner* stereo_widget () const { return _stereo_widget.get (); }
	PannerInterface* pan_widget () const;
	Panner2d* panner_2d () const { return _panner_2d.get (); }
	/* the speaker panner's own window, made on first use */
	Panner2dWindow* panner_2d_window () const { return _panner_2d_window.get (); }
	void open_panner_2d_window ();
	/* holds the widget, or the placeholder of a kind without one */
	Gtk::VBox& pan_box () { return _pan_box; }
	Gtk::EventBox* placeholder () const { return _placeholder.get (); }

	/* the right-click menu: bypass, reset, edit and the kinds that fit */
	Gtk::Menu* pan_menu () const { return _context_menu.get (); }
	void build_pan_menu ();
	void pan_bypass_toggle ();
	void pan_reset ();
	void pan_edit ();
	void pan_set_custom_type (std::string const& uri);
	/* a click on the panner: its menu (button 3), the window (a double
	 * click on the two-dimensional one); true when taken */
	bool pan_button_event (GdkEventButton*);

private:
	bool pan_automation_state_button_event (GdkEventButton*);
	void drop_widgets ();
	void build_stereo_widget (int height);
	void build_mono_widget (int height);
	void build_panner_2d (double scale);

	boost::shared_ptr<SORREL::PannerShell> _shell;
	boost::shared_ptr<SORREL::Panner> _panner;
	Kiln::ScopedConnectionList _shell_connections;
	/* what the widget was last built for */
	int _shown_outputs = -1;
	int _shown_inputs = -1;
	std::string _shown_panner_uri;
	bool _send_mode = false;
	std::unique_ptr<Panner2d> _panner_2d;
	std::unique_ptr<Panner2dWindow> _panner_2d_window;
	Gtk::VBox _pan_box;
	Width _width = Narrow;
	std::unique_ptr<StereoPanner> _stereo_widget;
	std::unique_ptr<MonoPanner> _mono_widget;
	std::unique_ptr<Gtk::EventBox> _placeholder;
	std::unique_ptr<Gtk::Menu> _automation_state_menu;
	std::unique_ptr<Gtk::Menu> _context_menu;
	Gtk::CheckMenuItem* _bypass_item = nullptr;
	std::map<std::string, std::string> _available;
	bool _suspend_menu_callbacks = false;
};
