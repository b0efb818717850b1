/* MonoPanner: the drawn panner of one position (the mono and the balance
 * panner): an "L" and an "R" box with a marker above, dragged, stepped
 * with keys and the wheel, snapped by double-clicks, reset with the
 * tertiary modifier. It writes the pannable's azimuth and follows it.
 * MonoPannerEditor: its numeric editor, left and right in percent.
 *
 * GUI thread only. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <gtkmm/spinbutton.h>
#include <sigc++/signal.h>

#include "strip/panner_interface.h"

class MonoPanner : public PannerInterface
{
public:
	explicit MonoPanner (boost::shared_ptr<SORREL::PannerShell>);
	~MonoPanner () override;

	sigc::signal<void> DragStarted;
	sigc::signal<void> DragEnded;

protected:
	bool on_button_press_event (GdkEventButton*) override;
	bool on_scroll_event (GdkEventScroll*) override;
	bool on_motion_notify_event (GdkEventMotion*) override;
	bool on_expose_event (GdkEventExpose*) override;
	bool on_key_press_event (GdkEventKey*) override;

	std::string value_tip () const override;
	PannerEditor* editor () override;
	void set_colors () override;
	void drag_ended () override { DragEnded (); /* EMIT SIGNAL */ }

private:
	struct ColorSet {
		uint32_t outline, fill, text, background, position_outline, position_fill;
	};
	static ColorSet colors;
	static bool have_colors;
};

class MonoPannerEditor : public PannerEditor
{
public:
	explicit MonoPannerEditor (MonoPanner*);

	void update_editor () override;
	Gtk::SpinButton& left () { return left_spin; }
	Gtk::SpinButton& right () { return right_spin; }

private:
	void left_changed ();
	void right_changed ();

	Gtk::SpinButton left_spin;
	Gtk::SpinButton right_spin;
};
