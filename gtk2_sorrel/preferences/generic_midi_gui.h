/* GenericMidiGUI: the settings editor of the generic MIDI surface, shown
 * by the preferences' "Show Protocol Settings": where its input and output
 * are connected, which binding map it uses, whether it sends feedback, and
 * every binding it has (the map's and the learned ones).
 *
 * The GUI thread; the surface's changes reach it through the GUI loop. */
#pragma once

#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/label.h>
#include <gtkmm/liststore.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/table.h>
#include <gtkmm/treeview.h>

#include <kiln/scoped_connections.h>

namespace SorrelSurfaces {
class GenericMidiControlProtocol;
}

namespace SORREL {
class Port;
}

class GenericMidiGUI : public Gtk::VBox
{
public:
	explicit GenericMidiGUI (SorrelSurfaces::GenericMidiControlProtocol&);
	~GenericMidiGUI () override;

	/* for tests */
	Gtk::ComboBoxText& input_combo () { return _input; }
	Gtk::ComboBoxText& output_combo () { return _output; }
	Gtk::ComboBoxText& map_combo () { return _map; }
	Gtk::CheckButton& feedback_button () { return _feedback; }
	Gtk::Label& map_status () { return _map_status; }
	Glib::RefPtr<Gtk::ListStore> bindings () { return _bindings; }
	/* what the map combo's "Load a map file" uses, for tests */
	void load_map (std::string const& path);

private:
	void fill_ports ();
	void fill_maps ();
	void fill_bindings ();
	void port_chosen (Gtk::ComboBoxText&, SORREL::Port&);
	void map_chosen ();
	void choose_map_file ();
	void feedback_toggled ();

	SorrelSurfaces::GenericMidiControlProtocol& _surface;
	Gtk::Table _table;
	Gtk::ComboBoxText _input;
	Gtk::ComboBoxText _output;
	Gtk::ComboBoxText _map;
	Gtk::Label _map_status;
	Gtk::CheckButton _feedback;
	struct Columns : public Gtk::TreeModelColumnRecord {
		Columns ()
		{
			add (message);
			add (target);
		}
		Gtk::TreeModelColumn<std::string> message;
		Gtk::TreeModelColumn<std::string> target;
	};
	Columns _columns;
	Glib::RefPtr<Gtk::ListStore> _bindings;
	Gtk::TreeView _binding_view;
	Gtk::ScrolledWindow _binding_scroller;
	/* the map combo's entries after the maps */
	std::vector<std::string> _map_paths;
	int _ignore = 0;
	Kiln::ScopedConnectionList _connections;
};
