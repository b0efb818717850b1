/* PannerUI: the strip's panner, bound to a route's panner shell: the
 * azimuth bar, and the width bar when the panner has a width. Each bar
 * moves its engine control and follows the control's changes (delivered
 * through the GUI event loop). The automation button shows the
 * pannable's automation state in its short form.
 *
 * GUI thread only. */
#pragma once

#include <map>
#include <string>

#include <boost/shared_ptr.hpp>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/togglebutton.h>

#include "controls/sorrel_fader.h"
#include "kiln/scoped_connections.h"
#include "sorrel/automation_control.h"
#include "sorrel/session_handle.h"

#include "lanes/editing.h"

namespace SORREL {
class PannerShell;
class Panner;
} // namespace SORREL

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
};
