/* FoldbackStrip: one strip in the mixer's output area that shows one
 * foldback bus at a time, with a row for each route that sends to it,
 * buttons that step through the session's other foldback busses, the
 * bus's own panner, processors, "Listen", level, output and comments. */
#pragma once

#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtkmm/adjustment.h>
#include <gtkmm/box.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/frame.h>
#include <gtkmm/menu.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>

#include "controls/slider_controller.h"
#include "controls/sorrel_button.h"
#include "controls/sorrel_knob.h"
#include "guikit/persistent_tooltip.h"
#include "kiln/scoped_connections.h"
#include "lanes/route_ui.h"
#include "mixer/route_processor_selection.h"
#include "strip/panner_ui.h"

namespace SORREL {
class Delivery;
class FoldbackSend;
class Route;
class Session;
} // namespace SORREL

class IOButton;
class Mixer_UI;
class ProcessorBox;

/* One sending route's row: the route's name on a button whose LED
 * switches the send and whose left click opens the send's menu, the
 * send's pan on a stereo bus and its level. Every value shown is read
 * from the send and written back to it.
 *
 * GUI thread only. */
class FoldbackSendRow : public Gtk::VBox
{
public:
	FoldbackSendRow (boost::shared_ptr<SORREL::FoldbackSend> send, boost::shared_ptr<SORREL::Route> from,
			 boost::shared_ptr<SORREL::Route> bus, uint32_t width);
	~FoldbackSendRow () override;

	boost::shared_ptr<SORREL::FoldbackSend> send () const { return _send; }
	boost::shared_ptr<SORREL::Route> sender () const { return _from; }
	SorrelWidgets::SorrelButton& name_button () { return _name; }
	SorrelWidgets::HSliderController& level_slider () { return *_slider; }
	Guikit::PersistentTooltip& level_tooltip () { return *_level_tooltip; }
	/* shown only for a bus of two channels */
	SorrelWidgets::SorrelKnob& pan_knob () { return _pan; }
	/* the send's own menu (gains, removal), as a left click on the name
	 * pops it up; the caller owns it */
	Gtk::Menu* build_send_menu ();
	Gtk::Menu* popped_menu () const { return _menu.get (); }

private:
	void level_adjusted ();
	void level_changed ();
	void set_tooltip ();
	void name_changed ();
	void route_property_changed (Kiln::PropertyChange const&);
	void send_state_changed ();
	void led_clicked (GdkEventButton*);
	bool button_press (GdkEventButton*);
	void set_gain (float);
	void remove_me ();

	/* the containers first: they go last, after what they hold */
	std::unique_ptr<Gtk::Menu> _menu;
	Gtk::HBox _top;
	SorrelWidgets::SorrelButton _name;
	boost::shared_ptr<SORREL::FoldbackSend> _send;
	boost::shared_ptr<SORREL::Route> _from;
	boost::shared_ptr<SORREL::Route> _bus;
	uint32_t _width;
	SorrelWidgets::SorrelKnob _pan;
	Gtk::Adjustment _adj;
	std::unique_ptr<SorrelWidgets::HSliderController> _slider;
	bool _ignore_adj = false;
	std::unique_ptr<Guikit::PersistentTooltip> _level_tooltip;
	Kiln::ScopedConnectionList _connections;
};

class FoldbackStrip : public RouteUI, public Gtk::EventBox
{
public:
	FoldbackStrip (Mixer_UI&, SORREL::Session*);
	~FoldbackStrip ();

	/* the mixer owns the strip: an empty route leaves it unbound */
	void set_route (boost::shared_ptr<SORREL::Route>) override;

	/* the session's foldback busses changed, or a route's sends to them */
	void refresh ();

	/* the bus shown, or empty when none is bound */
	std::string name () const;
	/* kept for the mixer; the strip itself reads neither */
	void set_packed (bool yn) { _packed = yn; }
	void set_embedded (bool yn) { _embedded = yn; }
	bool packed () const { return _packed; }

	/* the strip has no selected look: the frame stays as it is */
	void set_selected (bool) override;
	Gtk::Frame& frame () { return _frame; }

	void previous_button_clicked ();
	void next_button_clicked ();

	/* the name button's menus: the other foldback busses, and the bus's
	 * own commands; the send list's menu */
	Gtk::Menu* build_route_select_menu ();
	Gtk::Menu* build_route_ops_menu ();
	Gtk::Menu* build_sends_menu ();
	/* the strip moves to the first other foldback bus, then the bus goes */
	void remove_current_fb ();
	/* a send to this bus on every selected track (and bus) */
	void create_selected_sends (bool include_busses);

	std::vector<FoldbackSendRow*> const& rows () const { return _rows; }
	SorrelWidgets::SorrelButton& name_button () { return _name; }
	SorrelWidgets::SorrelButton& previous_button () { return _previous; }
	SorrelWidgets::SorrelButton& next_button () { return _next; }
	SorrelWidgets::SorrelButton& comment_button () { return _comment_button; }
	SorrelWidgets::SorrelKnob& level_control () { return _level; }
	IOButton& output_button () { return *_output_button; }
	PannerUI& panners () { return _panners; }
	ProcessorBox& processor_box () { return *_processor_box; }
	Gtk::ScrolledWindow& send_scroller () { return _send_scroller; }
	/* the delivery (the bus's main outs or a send) whose panner shows */
	Kiln::Signal1<void, boost::weak_ptr<SORREL::Delivery>> DeliveryChanged;
	void set_current_delivery (boost::shared_ptr<SORREL::Delivery>);

	/* the menu a press last popped up */
	Gtk::Menu* popped_menu () const { return _menu.get (); }

	/* the strip under the pointer, or null: the mixer's processor
	 * commands reach its box */
	static FoldbackStrip* entered_foldback_strip () { return _entered_foldback_strip; }
	void cut_processors ();
	void copy_processors ();
	void paste_processors ();
	bool delete_processors ();
	void select_all_processors ();
	void deselect_all_processors ();
	void toggle_processors ();
	void ab_plugins ();

	/* RouteUI */
	void set_button_names () override;
	void route_property_changed (Kiln::PropertyChange const&) override;
	void route_active_changed () override { reset_strip_style (); }
	void processors_changed () override { update_send_box (); }

private:
	std::vector<boost::shared_ptr<SORREL::Route>> busses () const;
	void prev_next_changed ();
	void update_send_box ();
	void clear_send_box ();
	void revert_to_default_display ();
	void drop_send ();
	void update_panner_choices ();
	/* the output button's text and tooltip, then the panner's set-up */
	void update_output_display ();
	/* the panner choices follow a change of the bus's ports, later */
	void io_changed_proxy ();
	void connect_to_pan ();
	void setup_comment_button ();
	void reset_strip_style ();
	void name_changed ();
	bool name_button_button_press (GdkEventButton*);
	bool send_button_press (GdkEventButton*);
	void popup (Gtk::Menu*, GdkEventButton*);
	void set_sends_gain (int how);
	bool mixer_strip_enter_event (GdkEventCrossing*);
	bool mixer_strip_leave_event (GdkEventCrossing*);

	static FoldbackStrip* _entered_foldback_strip;

	Mixer_UI& _mixer;
	ProcessorSelection _processor_selection;
	/* the base width of the strip and of each send row */
	uint32_t const _strip_width = 80;
	bool _packed = false;
	bool _embedded = false;

	Gtk::Frame _frame;
	Gtk::VBox _vbox;
	Gtk::HBox _prev_next;
	SorrelWidgets::SorrelButton _previous;
	SorrelWidgets::SorrelButton _next;
	SorrelWidgets::SorrelButton _hide;
	SorrelWidgets::SorrelButton _name;
	Gtk::ScrolledWindow _send_scroller;
	Gtk::VBox _send_display;
	std::vector<FoldbackSendRow*> _rows;
	PannerUI _panners;
	std::unique_ptr<ProcessorBox> _processor_box;
	Gtk::Table _listen_table;
	Gtk::HBox _level_box;
	SorrelWidgets::SorrelKnob _level;
	std::unique_ptr<IOButton> _output_button;
	SorrelWidgets::SorrelButton _comment_button;
	/* the menu last popped up, released with the next */
	std::unique_ptr<Gtk::Menu> _menu;
	Kiln::ScopedConnectionList _send_connections;
	Kiln::ScopedConnectionList _bus_connections;
};
