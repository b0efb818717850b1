/* SliderController: a fader bound to a controllable, with a spin button
 * for typing the value and a binding proxy for control surfaces.
 * HSliderController is its horizontal form; BarController a horizontal
 * slider whose subclasses give the text on the bar. GUI thread only.
 */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <gtkmm/alignment.h>
#include <gtkmm/spinbutton.h>

#include "controls/binding_proxy.h"
#include "controls/sorrel_fader.h"

namespace SorrelWidgets {

class SliderController : public SorrelFader
{
public:
	SliderController (Gtk::Adjustment* adj, boost::shared_ptr<Kiln::Controllable> mc, int orientation, int span,
			  int girth);
	virtual ~SliderController () {}

	Gtk::SpinButton& get_spin_button () { return spin_button; }

	/* binds the slider for control surfaces */
	void set_controllable (boost::shared_ptr<Kiln::Controllable> c) { binding_proxy.set_controllable (c); }
	boost::shared_ptr<Kiln::Controllable> get_controllable () const { return binding_proxy.get_controllable (); }

protected:
	bool on_button_press_event (GdkEventButton*);

	BindingProxy binding_proxy;
	boost::shared_ptr<Kiln::Controllable> _ctrl;
	Gtk::Adjustment spin_adjustment;
	Gtk::SpinButton spin_button;

private:
	bool _spin_ignore;

	void ctrl_adjusted ();
	void spin_adjusted ();
};

class HSliderController : public SliderController
{
public:
	HSliderController (Gtk::Adjustment* adj, boost::shared_ptr<Kiln::Controllable> mc, int span, int girth)
		: SliderController (adj, mc, SorrelFader::HORIZ, span, girth)
	{
	}
	~HSliderController () {}
};

class VSliderController : public SliderController
{
public:
	VSliderController (Gtk::Adjustment* adj, boost::shared_ptr<Kiln::Controllable> mc, int span, int girth)
		: SliderController (adj, mc, SorrelFader::VERT, span, girth)
	{
	}
	~VSliderController () {}
};

class BarController : public Gtk::Alignment
{
public:
	BarController (Gtk::Adjustment& adj, boost::shared_ptr<Kiln::Controllable>);
	virtual ~BarController () {}

	/* the text on the bar for the value; the value may be changed */
	virtual std::string get_label (double&) { return std::string (); }

	HSliderController& slider () { return _slider; }

	/* the text anew: for an owner whose value changed while the
	 * adjustment stayed where it was */
	void update_label ();

private:
	HSliderController _slider;
};

} // namespace SorrelWidgets
