/* PluginPinWidget: the routing diagram of one plug-in insert and the
 * controls beside it. The insert's inputs run along the top (its
 * side-chain inputs down the frame's right edge), its outputs along the
 * bottom,
 * each plug-in instance is a box between them with its input pins on its
 * top edge and its output pins on its bottom edge. A drag from one
 * element to another, or a click on each in turn, connects them: an
 * insert input to an instance's input pin, an instance's output pin to
 * an insert output, or an insert input straight to an insert output
 * (thru); clicking the two ends of a connection parts them. A press on a
 * connected input pin or a fed insert output picks its connection up by
 * that end, to drop it elsewhere. An insert output has one source. A
 * right click on an element takes its connections away; one on the
 * empty diagram offers "Reset". Only audio connections are made by hand:
 * the route's MIDI reaches the plug-in by the engine's own means.
 *
 * Left of the diagram: "Manual Config" (freezes the layout the insert
 * chose as maps set by hand, or back to automatic), the instance count,
 * the output counts and the output presets the plug-in offers; the counts
 * are chosen by hand only in a manual configuration. MIDI ports and pins
 * stand left of the audio ones; a pin's name shows while the pointer is
 * on it, and a plug-in's key input is drawn under a blue layer. Right of
 * it: "Sidechain", which gives the insert a side chain of one audio port
 * fed by nothing, or takes it away. "Audio" and "MIDI" add a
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
 * GUI thread only. The widget never rebuilds inside the insert's
 * notification: it queues the rebuild for the main loop. */
#pragma once

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <cairomm/context.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/menu.h>
#include <gtkmm/sizegroup.h>
#include <gtkmm/table.h>

#include "kiln/signals.h"
#include "sorrel/chan_count.h"
#include "sorrel/chan_mapping.h"
#include "sorrel/session_handle.h"

#include "controls/sorrel_button.h"
#include "controls/sorrel_dropdown.h"

#include "processors/processor_control.h"

namespace SORREL {
class AutomationControl;
class PluginInsert;
class Port;
class Processor;
class Route;
} // namespace SORREL

class IOSelectorWindow;

class PluginPinWidget : public SORREL::SessionHandlePtr, public Gtk::VBox
{
public:
	explicit PluginPinWidget (boost::shared_ptr<SORREL::PluginInsert>);
	~PluginPinWidget () override;

	/* rebuilds from the insert */
	void set_session (SORREL::Session*) override;

	enum CtrlType {
		InsertInput,  // a route channel or side-chain channel into the insert
		PluginInput,  // an instance's input pin
		PluginOutput, // an instance's output pin
		InsertOutput, // a route channel after the insert
	};
	struct _CtrlElem {
		_CtrlElem (CtrlType c, SORREL::DataType d, uint32_t i, uint32_t n, bool s)
			: ctrl_type (c)
			, data_type (d)
			, index (i)
			, instance (n)
			, sidechain (s)
		{
		}
		CtrlType ctrl_type;
		SORREL::DataType data_type;
		uint32_t index;    // counted within its data type
		uint32_t instance; // 0 for insert ports
		bool sidechain;
	};
	typedef std::shared_ptr<_CtrlElem> CtrlElemPtr;
	struct CtrlWidget {
		CtrlWidget (std::string const& n, CtrlType c, SORREL::DataType d, uint32_t i, uint32_t inst, bool s)
			: name (n)
			, elem (new _CtrlElem (c, d, i, inst, s))
		{
		}
		std::string name;
		double x = 0, y = 0, w = 0, h = 0;
		bool prelight = false;
		CtrlElemPtr elem;
	};

	/* the centre of an element (an audio one unless said), in the
	 * diagram's window coordinates; false when there is none such */
	bool element_position (CtrlType, uint32_t instance, uint32_t index, int& x, int& y,
			       SORREL::DataType = SORREL::DataType::AUDIO);
	std::vector<CtrlWidget> const& elements () const { return _elements; }
	boost::shared_ptr<SORREL::PluginInsert> insert () const { return _insert; }
	Gtk::DrawingArea& diagram () { return _diagram; }
	SorrelWidgets::SorrelButton& add_instance_button () { return _add_instance; }
	SorrelWidgets::SorrelButton& remove_instance_button () { return _remove_instance; }
	SorrelWidgets::SorrelButton& add_audio_in_button () { return _add_audio_in; }
	SorrelWidgets::SorrelButton& remove_audio_in_button () { return _remove_audio_in; }
	SorrelWidgets::SorrelButton& add_midi_in_button () { return _add_midi_in; }
	SorrelWidgets::SorrelButton& remove_midi_in_button () { return _remove_midi_in; }
	SorrelWidgets::SorrelButton& add_audio_out_button () { return _add_audio_out; }
	SorrelWidgets::SorrelButton& remove_audio_out_button () { return _remove_audio_out; }
	SorrelWidgets::SorrelButton& add_midi_out_button () { return _add_midi_out; }
	SorrelWidgets::SorrelButton& remove_midi_out_button () { return _remove_midi_out; }
	SorrelWidgets::SorrelButton& manual_config_button () { return _manual_config; }
	SorrelWidgets::SorrelDropdown& output_presets_dropdown () { return _output_presets; }
	SorrelWidgets::SorrelButton& sidechain_button () { return _sidechain; }
	SorrelWidgets::SorrelButton& add_sc_audio_button () { return _add_sc_audio; }
	SorrelWidgets::SorrelButton& add_sc_midi_button () { return _add_sc_midi; }
	Gtk::Table& sidechain_table () { return _sidechain_table; }
	Gtk::Menu& input_menu () { return _input_menu; }

	/* pin square and margins at a GUI scale: even, never below their
	 * smallest */
	static void scaled_sizes (float scale, double& pin_box, double& margin_x, double& margin_y);
	/* the diagram's smallest size for these counts */
	static void request_size (SORREL::ChanCount const& internal, SORREL::ChanCount const& out,
				  SORREL::ChanCount const& pin_in, SORREL::ChanCount const& pin_out, uint32_t instances,
				  uint32_t sidechain_inputs, double pin_box, double margin_y, uint32_t& w, uint32_t& h);

	/* the x of pin or port i of total spread evenly over span from x0,
	 * MIDI ones first */
	static double pin_x_pos (uint32_t i, double x0, double span, uint32_t total, uint32_t midi_count, bool midi);

	/* the label of a preset of n output channels (0: automatic) */
	static std::string preset_label (uint32_t n);

	/* a side-chain source's level: a send's gain (processor_control.h) */
	using Control = ProcessorControl;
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
	SorrelWidgets::SorrelButton _manual_config;
	SorrelWidgets::SorrelButton _sidechain;
	SorrelWidgets::SorrelButton _add_instance;
	SorrelWidgets::SorrelButton _remove_instance;
	SorrelWidgets::SorrelButton _add_audio_in;
	SorrelWidgets::SorrelButton _remove_audio_in;
	SorrelWidgets::SorrelButton _add_midi_in;
	SorrelWidgets::SorrelButton _remove_midi_in;
	SorrelWidgets::SorrelButton _add_audio_out;
	SorrelWidgets::SorrelButton _remove_audio_out;
	SorrelWidgets::SorrelButton _add_midi_out;
	SorrelWidgets::SorrelButton _remove_midi_out;
	SorrelWidgets::SorrelButton _add_sc_audio;
	SorrelWidgets::SorrelButton _add_sc_midi;
	SorrelWidgets::SorrelDropdown _output_presets;
	Gtk::Table& _sidechain_table; // the right column's
	Gtk::Menu _input_menu;
	Gtk::DrawingArea _diagram;
	Gtk::Menu _reset_menu;
	Glib::RefPtr<Gtk::SizeGroup> _button_size_group;

	std::vector<CtrlWidget> _elements;
	CtrlElemPtr _selection;
	CtrlElemPtr _drop_target;
	CtrlElemPtr _hover;
	CtrlElemPtr _detached_end;
	std::map<uint32_t, SORREL::ChanMapping> _input_maps;
	std::map<uint32_t, SORREL::ChanMapping> _output_maps;
	SORREL::ChanMapping _thru_map;
	uint32_t _instance_count = 0;
	SORREL::ChanCount _in_count, _internal_count, _out_count, _pin_in_count, _pin_out_count;
	double _pin_box_size = 10, _margin_x = 28, _margin_y = 40;
	double _box_half_width = 0, _box_half_height = 0;
	double _width = 0, _height = 0, _inner_width = 0;
	uint32_t _min_width = 300, _min_height = 200;
	uint32_t _input_port_count = 0, _sidechain_input_count = 0;
	bool _positions_valid = false;
	bool _updates_suspended = false;
	bool _dragging = false;
	double _drag_x = 0, _drag_y = 0;
	Kiln::ScopedConnectionList _connections;
	Kiln::ScopedConnection _port_connection;
	std::list<std::unique_ptr<Control>> _sidechain_controls;
	std::unique_ptr<IOSelectorWindow> _sidechain_io_window;

	/* the counts the insert is set up with, MIDI included */
	void read_counts ();
	/* whether the plug-in lets the host change its pin counts */
	bool pins_changeable () const;
	void plugin_reconfigured ();
	void queue_idle_update ();
	/* one deferred rebuild; false: the idle call is not repeated */
	bool idle_update ();
	void drop_sidechain_controls ();
	void update_element_pos ();
	CtrlWidget const* get_io_ctrl (CtrlType, SORREL::DataType, uint32_t index, uint32_t instance) const;
	void edge_coordinates (CtrlWidget const&, double& x, double& y) const;
	void set_color (Cairo::RefPtr<Cairo::Context> const&, bool midi) const;
	void draw_plugin_pin (Cairo::RefPtr<Cairo::Context> const&, CtrlWidget const&);
	void draw_io_pin (Cairo::RefPtr<Cairo::Context> const&, CtrlWidget const&) const;
	void draw_highlight (Cairo::RefPtr<Cairo::Context> const&, CtrlWidget const&) const;
	void draw_connection (Cairo::RefPtr<Cairo::Context> const&, double x0, double x1, double y0, double y1,
			      bool midi, bool horiz, bool dashed) const;
	void draw_connection (Cairo::RefPtr<Cairo::Context> const&, CtrlWidget const*, CtrlWidget const*,
			      bool dashed) const;
	/* whether a gesture from one element may end on the other */
	static bool allowed_pair (_CtrlElem const& from, _CtrlElem const& to);
	/* whether the insert plays maps of the element's data type */
	static bool mappable (_CtrlElem const&);
	/* true unless a drag from the selection cannot end on the element */
	bool drag_type_matches (CtrlElemPtr const&) const;
	void start_drag (CtrlElemPtr const&, double x, double y);
	/* the element a motion to x, y lights and hovers; whether any light
	 * changed */
	bool find_hover (double x, double y);
	/* the connection the pair names, made or (clicked, not dragged) toggled */
	void connect (CtrlElemPtr const& from, CtrlElemPtr const& to);
	void handle_input_action (CtrlElemPtr const& pin, CtrlElemPtr const& input);
	void handle_output_action (CtrlElemPtr const& pin, CtrlElemPtr const& output);
	void handle_thru_action (CtrlElemPtr const& output, CtrlElemPtr const& input);
	/* the other sources of an output go: the pins of every instance but
	 * keep_instance, and a thru */
	void disconnect_other_outputs (uint32_t keep_instance, SORREL::DataType, uint32_t output);
	void disconnect_other_thru (SORREL::DataType, uint32_t output);
	/* every connection of the element; whether one went */
	bool handle_disconnect (CtrlElemPtr const&, bool no_signal);
	void add_remove_plugin_clicked (bool add);
	void add_remove_inpin_clicked (bool add, SORREL::DataType);
	void add_remove_port_clicked (bool add, SORREL::DataType);
	bool manual () const;
	void reset_configuration ();
	/* the insert's maps back to its own layout */
	void reset_mapping ();
	void refill_output_presets ();
	void select_output_preset (uint32_t n);
	void toggle_sidechain ();
	void refill_sidechain_table ();
	/* a side-chain port's source: the menu of the routes that may feed it */
	bool popup_port_menu (bool midi, uint32_t port, guint button, guint32 time);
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
	/* what act changes of the insert's configuration, one step of the
	 * session's history of that name (nothing when it changed nothing) */
	void config_change (std::string const& name, std::function<void ()> const& act);
	bool refused_while_recording () const;
	bool expose (GdkEventExpose*);
	bool darea_button_press_event (GdkEventButton*);
	bool darea_button_release_event (GdkEventButton*);
	bool darea_motion_notify_event (GdkEventMotion*);
	void error_message_dialog (std::string const&) const;
};
