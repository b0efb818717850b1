/* IOButton: a mixer strip's input or output button. Its text ("In: ..."
 * or "Out: ...") sums up where the route's signal comes from or goes to,
 * its tooltip lists every connection port by port, and it follows every
 * connection change, wherever it was made. A left press pops up a menu of
 * the bundles that fit (the session's bundles, the other routes' outputs
 * or inputs, the master bus), "Disconnect" and "Routing Grid"; a right
 * click opens the routing window.
 *
 * The label is computed from plain data (make_label), so the rules can be
 * checked without an engine.
 *
 * GUI thread only; engine notices reach it through the GUI event loop and
 * are dropped once the button is gone.
 */
#pragma once

#include <functional>
#include <list>
#include <string>
#include <utility>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <gtkmm/menu.h>

#include "controls/sorrel_button.h"
#include "kiln/scoped_connections.h"
#include "sorrel/chan_count.h"

namespace SORREL {
class Bundle;
class IO;
class Route;
class Session;
} // namespace SORREL

class RouteUI;

class IOButton : public SorrelWidgets::SorrelButton
{
public:
	/* one port of the IO as the label sees it */
	struct PortInfo {
		std::string name; // with the client name or without
		SORREL::DataType type;
		std::vector<std::string> connections; // full names
	};

	/* what a label is made of */
	struct LabelSource {
		bool input = true;
		std::string route_name;
		std::vector<PortInfo> ports;
		/* the name of the first route, else the first user bundle, whose
		 * bundle the IO is exclusively connected to for the type; empty
		 * when none is */
		std::function<std::string (SORREL::DataType)> connected_route_or_bundle;
		/* the engine's physical ports of the type on the other end (full
		 * name, pretty name), in the engine's order */
		std::function<std::vector<std::pair<std::string, std::string>> (SORREL::DataType)> physical_ports;
		/* the foldback strip's rules: audio decides the label, which has
		 * no "Out: " in front */
		bool audio_decides = false;
	};

	/* what the monitor section's label is made of: its audio ports only
	 * take part, and system ports are named by their pretty names */
	struct MonitorLabelSource {
		std::string route_name;
		std::vector<PortInfo> ports;
		/* the engine's user-facing name of a port, or empty */
		std::function<std::string (std::string const&)> pretty_name;
		/* what this program's own ports begin with */
		std::string program_prefix;
	};

	struct Label {
		std::string text;    // plain text, with "In: " or "Out: "
		std::string tooltip; // markup
	};

	/* the lowest type among the connected ports (when favor_connected),
	 * else the first type the IO has a port of, else audio */
	static SORREL::DataType guess_main_type (std::vector<PortInfo> const&, bool favor_connected);
	static Label make_label (LabelSource const&);
	static Label make_monitor_label (MonitorLabelSource const&);
	/* the facts of one IO of a route in a session */
	static LabelSource label_source (SORREL::Session&, SORREL::Route const&, bool input);

	explicit IOButton (bool input);
	~IOButton ();

	/* the strip's route and view (for disconnecting and the routing
	 * windows); a null route unbinds */
	void set_route (boost::shared_ptr<SORREL::Route>, RouteUI*);
	/* what "Routing Grid" and a right click open without a route view */
	void set_routing_grid (std::function<void ()> f) { _routing_grid = f; }
	/* Whose output button it is. A foldback strip's offers the session's
	 * bundles alone, by their audio channels, no route's input, as the
	 * engine feeds no route from such a bus. The monitor section's offers
	 * the bundles and the routes' inputs that fit every type, pops up at
	 * the pointer, and a connected bundle chosen again is undone. */
	enum Owner { StripOwner, FoldbackOwner, MonitorOwner };
	void set_owner (Owner o) { _owner = o; }
	/* what a connection change or a change of the IO runs instead of
	 * update (the owner refreshes more than the button) */
	void set_refresh (std::function<void ()> f) { _refresh = f; }
	boost::shared_ptr<SORREL::Route> route () const { return _route; }
	bool is_input () const { return _input; }

	/* text and tooltip anew from the engine's connections */
	void update ();

	/* the menu of the last left press, and its bundles in offered order */
	Gtk::Menu& menu () { return _menu; }
	std::list<boost::shared_ptr<SORREL::Bundle>> const& menu_bundles () const { return _menu_bundles; }
	/* what a bundle's item does; nothing on a foldback strip while the
	 * strip sets a toggle of its own (RouteUI::ignore_toggle) */
	void bundle_chosen (boost::shared_ptr<SORREL::Bundle>);
	/* fills the menu as a left press does; false when the press is
	 * refused (engine stopped, recording on an armed track) */
	bool build_menu ();

protected:
	bool on_button_press_event (GdkEventButton*) override;
	bool on_button_release_event (GdkEventButton*) override;

private:
	/* the engine runs, and the input of an armed track is not recording */
	bool press_allowed ();
	void fill_menu ();
	void build_input_menu ();
	void build_output_menu ();
	void maybe_add_bundle_to_input_menu (boost::shared_ptr<SORREL::Bundle>);
	/* a source of MIDI only, as many channels as the route's input has
	 * MIDI ports, for an input that also has audio ports (a MIDI track's) */
	bool midi_source_for_audio_and_midi_input (SORREL::Bundle const&) const;
	/* the sources no bundle holds: other programs' ports (one by one for
	 * an input of one port of the type, a client's ports together for an
	 * input of as many) and, for one MIDI port, ours that play MIDI */
	void add_ports_to_input_menu ();
	void add_own_midi_sources_to_input_menu ();
	void maybe_add_bundle_to_output_menu (boost::shared_ptr<SORREL::Bundle>, SORREL::DataType);
	void add_bundle_item (boost::shared_ptr<SORREL::Bundle>);
	void build_monitor_output_menu ();
	void maybe_add_bundle_to_monitor_menu (boost::shared_ptr<SORREL::Bundle>);
	void refresh ();
	void port_connected_or_disconnected (std::string const&, std::string const&);
	void io_changed ();
	boost::shared_ptr<SORREL::IO> io () const;

	bool _input;
	Owner _owner = StripOwner;
	std::function<void ()> _refresh;
	boost::shared_ptr<SORREL::Route> _route;
	RouteUI* _route_ui = nullptr;
	std::function<void ()> _routing_grid;
	SORREL::Session* _session = nullptr;
	Gtk::Menu _menu;
	std::list<boost::shared_ptr<SORREL::Bundle>> _menu_bundles;
	Kiln::ScopedConnectionList _connections;
};
