/* ProcessorControl: one automation control of a processor as a small
 * widget, a slider for a continuous parameter or an LED button for a
 * switch, its label written on it and, with the value, in a tooltip that
 * stays while the slider is dragged. It follows the control's changes and
 * automation state, brackets a drag as a touch at the session's transport
 * position, and goes inert once the control has gone. A processor row's
 * inline controls (ProcessorEntry::Control) and the pin editor's
 * side-chain levels (PluginPinWidget::Control) are these. GUI thread only. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtkmm/adjustment.h>
#include <gtkmm/alignment.h>

#include "controls/slider_controller.h"
#include "controls/sorrel_button.h"
#include "guikit/persistent_tooltip.h"
#include "kiln/scoped_connections.h"
#include "sorrel/types.h"

class XMLNode;

namespace SORREL {
class AutomationControl;
class Session;
} // namespace SORREL

class ProcessorControl : public sigc::trackable
{
public:
	ProcessorControl (boost::shared_ptr<SORREL::AutomationControl>, std::string const& label, SORREL::Session*);
	~ProcessorControl ();

	Gtk::Alignment& box () { return _alignment; }
	SorrelWidgets::HSliderController& slider () { return _slider; }
	SorrelWidgets::SorrelButton& button () { return _button; }
	Gtk::Adjustment& adjustment () { return _adjustment; }
	Guikit::PersistentTooltip& tooltip () { return _slider_tooltip; }
	boost::shared_ptr<SORREL::AutomationControl> control () const { return _control.lock (); }

	void set_visible (bool);
	void hide_things ();
	bool visible () const { return _visible_flag; }
	std::string const& name () const { return _label; }

	std::string state_id () const;
	void set_state (XMLNode const*);
	void add_state (XMLNode*) const;

private:
	void set_tooltip ();
	void control_changed ();
	void slider_adjusted ();
	void button_clicked ();
	void button_clicked_event (GdkEventButton*) { button_clicked (); }
	void start_touch ();
	void end_touch ();
	void control_automation_state_changed ();
	SORREL::samplepos_t touch_position () const;

	Gtk::Alignment _alignment;
	boost::weak_ptr<SORREL::AutomationControl> _control;
	Gtk::Adjustment _adjustment;
	SorrelWidgets::HSliderController _slider;
	Guikit::PersistentTooltip _slider_tooltip;
	SorrelWidgets::SorrelButton _button;
	bool _updating_from_control;
	Kiln::ScopedConnectionList _connections;
	bool _visible_flag;
	std::string _label;
	/* whose transport position a touch starts and ends at */
	SORREL::Session* _session;
};
