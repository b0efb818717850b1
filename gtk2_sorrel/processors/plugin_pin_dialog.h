/* PluginPinWidget: the routing diagram of one plug-in insert and the row
 * of controls over it. The insert's inputs (route channels, then its
 * side-chain channels) run along the top, its outputs along the bottom,
 * each plug-in instance is a box between them with its input pins on its
 * top edge and its output pins on its bottom edge. A drag from one
 * element to another connects them: an insert input to an instance's
 * input pin, an instance's output pin to an insert output, or an insert
 * input straight to an insert output (thru). A right-button press on a
 * pin or an insert output takes its connections away; one on the empty
 * diagram offers "Reset".
 *
 * Over the diagram: the instance count, "Manual Config" (freezes the
 * layout the insert chose as maps set by hand, or back to automatic),
 * the output presets the plug-in offers, and "Sidechain", which gives
 * the insert another route's output as its side chain (a menu of the
 * routes that may feed it) or takes it away. "Audio" and "MIDI" add a
 * side-chain port; the side-chain table has a row per port (MIDI ports
 * first) naming what feeds it, where a press offers "Disconnect", the
 * routes that may feed it and "Routing Grid" (also a right click), and
 * "-" removes it. A route chosen for an audio port gets a send before its
 * fader whose ports feed the port; a port fed by a send shows a "Send"
 * slider of its level under its row. A MIDI port takes the chosen
 * route's MIDI. Every change goes to the insert, and the widget is
 * rebuilt from its notification or from a change of the ports'
 * connections.
 *
 * PluginPinDialog: the window that holds the widget of one insert.
 *
 * GUI thread only. The widget never redraws inside the insert's
 * notification: it queues a redraw for the main loop. */
#pragma once

#include <list>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/scale.h>
#include <gtkmm/table.h>

#include "kiln/signals.h"

#include "config/sorrel_window.h"
#include "controls/sorrel_button.h"
#include "controls/sorrel_dropdown.h"

namespace SORREL {
class AutomationControl;
class PluginInsert;
class Port;
class Route;
} // namespace SORREL

class IOSelectorWindow;

class PluginPinWidget : public Gtk::VBox
{
public:
	explicit PluginPinWidget (boost::shared_ptr<SORREL::PluginInsert>);
	~PluginPinWidget () override;

	enum ElementKind {
		InsertInput,  // a route channel or side-chain channel into the insert
		InsertOutput, // a route channel after the insert
		PinInput,     // an instance's input pin
		PinOutput,    // an instance's output pin
	};
	struct Element {
		ElementKind kind;
		uint32_t instance; // pins only
		uint32_t index;
		double x, y;
	};

	/* where an element is drawn, in the diagram's window coordinates;
	 * false when there is none such */
	bool element_position (ElementKind, uint32_t instance, uint32_t index, int& x, int& y) const;
	boost::shared_ptr<SORREL::PluginInsert> insert () const { return _insert; }
	Gtk::DrawingArea& diagram () { return _diagram; }
	Gtk::Button& add_instance_button () { return _add_instance; }
	Gtk::Button& remove_instance_button () { return _remove_instance; }
	SorrelWidgets::SorrelButton& manual_config_button () { return _manual_config; }
	SorrelWidgets::SorrelDropdown& output_presets_dropdown () { return _output_presets; }
	SorrelWidgets::SorrelButton& sidechain_button () { return _sidechain; }
	SorrelWidgets::SorrelButton& add_sc_audio_button () { return _add_sc_audio; }
	SorrelWidgets::SorrelButton& add_sc_midi_button () { return _add_sc_midi; }
	Gtk::Table& sidechain_table () { return _sidechain_table; }
	Gtk::Menu& input_menu () { return _input_menu; }

	/* the label of a preset of n output channels (0: automatic) */
	static std::string preset_label (uint32_t n);

	/* A slider of one control, under its label, that follows the control. */
	class Control : public sigc::trackable
	{
	public:
		Control (boost::shared_ptr<SORREL::AutomationControl>, std::string const& label);
		Gtk::HBox& box () { return _box; }
		Gtk::HScale& slider () { return _slider; }

	private:
		boost::shared_ptr<SORREL::AutomationControl> _control;
		Gtk::HBox _box;
		Gtk::Label _label;
		Gtk::Adjustment _adjustment;
		Gtk::HScale _slider;
		bool _ignore = false;
		Kiln::ScopedConnectionList _connections;
		void follow ();
	};
	std::list<std::unique_ptr<Control>> const& sidechain_controls () const { return _sidechain_controls; }
	/* the side chain's routing grid, once it was opened (else null) */
	IOSelectorWindow* sidechain_io_window () const { return _sidechain_io_window.get (); }

	/* What a port feeding a side-chain port is shown as: its pretty name
	 * up to its first "/", a capture port's number, a port of this
	 * program without the program's name (strip: only up to its first
	 * "/"), else its whole name. */
	static std::string port_label (std::string const& port_name, bool strip);

private:
	boost::shared_ptr<SORREL::PluginInsert> _insert;
	Gtk::HBox _controls;
	Gtk::Label _instances_label;
	Gtk::Button _add_instance;
	Gtk::Button _remove_instance;
	SorrelWidgets::SorrelButton _manual_config;
	SorrelWidgets::SorrelDropdown _output_presets;
	SorrelWidgets::SorrelButton _sidechain;
	SorrelWidgets::SorrelButton _add_sc_audio;
	SorrelWidgets::SorrelButton _add_sc_midi;
	Gtk::HBox _diagram_box;
	Gtk::VBox _sidechain_box;
	Gtk::Table _sidechain_table;
	Gtk::Menu _input_menu;
	Gtk::DrawingArea _diagram;
	Gtk::Menu _reset_menu;
	std::vector<Element> _elements;
	int _dragging = -1;
	double _pointer_x = 0, _pointer_y = 0;
	bool _redraw_queued = false;
	sigc::connection _idle_connection;
	Kiln::ScopedConnectionList _connections;
	Kiln::ScopedConnection _port_connection;
	std::list<std::unique_ptr<Control>> _sidechain_controls;
	std::unique_ptr<IOSelectorWindow> _sidechain_io_window;

	void layout ();
	int element_at (double x, double y) const;
	void connect_elements (Element const&, Element const&);
	void disconnect_element (Element const&);
	void add_remove_instance (bool add);
	bool manual () const;
	void reset_configuration ();
	void refill_output_presets ();
	void select_output_preset (uint32_t n);
	void toggle_sidechain ();
	void refill_sidechain_table ();
	/* pops up the routes that may feed the side chain (and "Disconnect"
	 * while one does); false when there is nothing to offer */
	bool popup_input_menu (guint button, guint32 time);
	void set_sidechain_source (boost::weak_ptr<SORREL::Route>);
	void disconnect_sidechain ();
	/* a side-chain port's source: the menu of the routes that may feed it */
	bool popup_port_menu (bool midi, uint32_t port, guint button, guint32 time);
	/* the input menu as built, without a separator that ends it when no
	 * route followed (added); false when it holds nothing */
	bool show_input_menu (int added, guint button, guint32 time);
	void add_sidechain_port (bool midi);
	/* a new send on the route, before its fader, feeding the audio port */
	void add_send_from (boost::weak_ptr<SORREL::Port>, boost::weak_ptr<SORREL::Route>);
	/* opens (or raises) the routing grid of the side chain's input */
	void connect_sidechain ();
	void port_connected_or_disconnected (std::string const& a, std::string const& b);
	/* a route has a send whose ports feed one of the side chain's */
	bool sends_to_sidechain (SORREL::Route const&) const;
	uint32_t add_port_to_table (bool midi, uint32_t port, uint32_t row, bool can_remove);
	/* the route that holds the insert, or null */
	boost::shared_ptr<SORREL::Route> own_route () const;
	bool refused_while_recording () const;
	void queue_redisplay ();
	void redisplay ();
	bool expose (GdkEventExpose*);
	bool press (GdkEventButton*);
	bool release (GdkEventButton*);
	bool motion (GdkEventMotion*);
	void error_message (std::string const&) const;
};

class PluginPinDialog : public SorrelWindow
{
public:
	explicit PluginPinDialog (boost::shared_ptr<SORREL::PluginInsert>);
	/* one pin editor per plug-in insert of the route, in its order */
	explicit PluginPinDialog (boost::shared_ptr<SORREL::Route>);
	/* the first insert's editor; the window of one insert has no other */
	PluginPinWidget& widget () { return *_widgets.front (); }
	std::vector<PluginPinWidget*> const& widgets () const { return _widgets; }

private:
	Gtk::VBox _box;
	std::vector<PluginPinWidget*> _widgets; // the box's
};
