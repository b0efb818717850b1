/*
 * Shows the state of one generic MIDI surface in combos, a check button and a list, and writes
 * each choice straight back to the surface or its ports. The fill methods read the surface and
 * rebuild a widget; the chosen and toggled handlers go the other way. Refilling a combo makes it
 * signal as if the user had chosen, so the port and map fills raise _ignore, which their handlers
 * test first. After a choice of map, refused or not, fill_maps () brings the combo back in line
 * with the surface.
 */
#include "preferences/generic_midi_gui.h"

#include <algorithm>

#include <glibmm/miscutils.h>
#include <gtkmm/filechooserdialog.h>
#include <gtkmm/messagedialog.h>
#include <gtkmm/stock.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "sorrel/async_midi_port.h"
#include "sorrel/audioengine.h"
#include "surfaces/generic_midi_control_protocol.h"

#include "config/i18n.h"

using namespace SORREL;
using SorrelSurfaces::GenericMidiControlProtocol;
using SorrelSurfaces::MidiBinding;

GenericMidiGUI::GenericMidiGUI (GenericMidiControlProtocol& s)
	: Gtk::VBox (false, 6)
	, _surface (s)
	, _table (4, 2)
	, _feedback (_ ("Enable Feedback"))
	, _bindings (Gtk::ListStore::create (_columns))
	, _binding_view (_bindings)
{
	set_border_width (6);
	_table.set_row_spacings (4);
	_table.set_col_spacings (6);
	Gtk::AttachOptions const ef = Gtk::EXPAND | Gtk::FILL;
	int row = 0;
	for (auto const& r :
	     { std::make_pair (_ ("Incoming MIDI on:"), &_input), std::make_pair (_ ("Outgoing MIDI on:"), &_output),
	       std::make_pair (_ ("MIDI Bindings:"), &_map) }) {
		Gtk::Label* l = Gtk::manage (new Gtk::Label (r.first));
		l->set_alignment (1.0, 0.5);
		_table.attach (*l, 0, 1, row, row + 1, Gtk::FILL, Gtk::FILL);
		_table.attach (*r.second, 1, 2, row, row + 1, ef, Gtk::FILL);
		++row;
	}
	_map_status.set_alignment (0.0, 0.5);
	_map_status.set_line_wrap (true);
	_table.attach (_map_status, 1, 2, row, row + 1, ef, Gtk::FILL);
	pack_start (_table, false, false);
	pack_start (_feedback, false, false);

	_binding_view.append_column (_ ("MIDI"), _columns.message);
	_binding_view.append_column (_ ("Drives"), _columns.target);
	_binding_view.set_headers_visible (true);
	_binding_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_binding_scroller.set_size_request (-1, 160);
	_binding_scroller.add (_binding_view);
	pack_start (_binding_scroller, true, true);

	// The first fill comes before the handlers are connected, so opening the editor changes
	// nothing in the surface.
	_feedback.set_active (_surface.feedback ());
	fill_ports ();
	fill_maps ();
	fill_bindings ();

	_input.signal_changed ().connect ([this] () { port_chosen (_input, *_surface.input_port ()); });
	_output.signal_changed ().connect ([this] () { port_chosen (_output, *_surface.output_port ()); });
	_map.signal_changed ().connect (sigc::mem_fun (*this, &GenericMidiGUI::map_chosen));
	_feedback.signal_toggled ().connect (sigc::mem_fun (*this, &GenericMidiGUI::feedback_toggled));

	/* learned in the surface's thread, shown in ours */
	_surface.BindingsChanged.connect (
		_connections, MISSING_INVALIDATOR, [this] () { fill_bindings (); }, Guikit::UI::instance ());
	if (AudioEngine* e = AudioEngine::instance ()) {
		e->PortRegisteredOrUnregistered.connect (
			_connections, MISSING_INVALIDATOR, [this] () { fill_ports (); }, Guikit::UI::instance ());
	}
	show_all ();
}

// The callbacks hold a bare this, so they are cut off before the widgets they fill are destroyed.
GenericMidiGUI::~GenericMidiGUI ()
{
	_connections.drop_connections ();
}

// Both combos are refilled from the engine's ports plus any connected port that the engine did not
// name, so a present connection can be shown. Without an engine, just Disconnected and the
// connected ports are listed. A port with several connections shows the first.
void
GenericMidiGUI::fill_ports ()
{
	AudioEngine* e = AudioEngine::instance ();
	++_ignore;
	for (auto const& side : { std::make_pair (&_input, (Port*) _surface.input_port ().get ()),
				  std::make_pair (&_output, (Port*) _surface.output_port ().get ()) }) {
		Gtk::ComboBoxText& combo = *side.first;
		Port& ours = *side.second;
		combo.clear_items ();
		combo.append_text (_ ("Disconnected"));
		std::vector<std::string> names;
		if (e) {
			/* the device sends to our input, and takes our output */
			e->get_ports ("", DataType::MIDI, ours.receives_input () ? IsOutput : IsInput, names);
		}
		std::vector<std::string> connected;
		ours.get_connections (connected);
		for (std::string const& c : connected) {
			if (std::find (names.begin (), names.end (), c) == names.end ()) {
				names.push_back (c);
			}
		}
		for (std::string const& n : names) {
			if (!e || !e->port_is_mine (n)) {
				combo.append_text (n);
			}
		}
		combo.set_active_text (connected.empty () ? std::string (_ ("Disconnected")) : connected.front ());
	}
	--_ignore;
}

// A choice replaces every connection of the port, since disconnect_all () runs first; Disconnected
// and an empty text stop there.
void
GenericMidiGUI::port_chosen (Gtk::ComboBoxText& combo, Port& ours)
{
	if (_ignore) {
		return;
	}
	std::string const other = combo.get_active_text ();
	ours.disconnect_all ();
	if (!other.empty () && other != _ ("Disconnected")) {
		ours.connect (other);
	}
}

// Keeps _map_paths in step with the combo rows. With two installed maps and one of them in use,
// rows 0 to 2 are no map and the two maps, each with a path entry, the first one empty. The last
// row, for loading a file, is row 3 and has no path, which is how map_chosen () knows it: 3 is not
// below the size of 3.
void
GenericMidiGUI::fill_maps ()
{
	++_ignore;
	_map.clear_items ();
	_map_paths.clear ();
	_map.append_text (_ ("No binding map"));
	_map_paths.push_back (std::string ());
	std::string const current = _surface.map_path ();
	std::string active = _ ("No binding map");
	for (auto const& m : GenericMidiControlProtocol::installed_maps ()) {
		_map.append_text (m.first);
		_map_paths.push_back (m.second);
		if (m.second == current) {
			active = m.first;
		}
	}
	// A map loaded from elsewhere is not among the installed ones, so it gets a row of its own and
	// can still be shown as the active one.
	if (!current.empty () && std::find (_map_paths.begin (), _map_paths.end (), current) == _map_paths.end ()) {
		std::string const shown =
			_surface.map_name ().empty () ? Glib::path_get_basename (current) : _surface.map_name ();
		_map.append_text (shown);
		_map_paths.push_back (current);
		active = shown;
	}
	_map.append_text (_ ("Load a map file..."));
	_map.set_active_text (active);
	_map_status.set_text (current.empty () ? std::string () : string_compose (_ ("Bindings from %1"), current));
	--_ignore;
}

void
GenericMidiGUI::map_chosen ()
{
	if (_ignore) {
		return;
	}
	int const i = _map.get_active_row_number ();
	// No active row gives -1, which must be caught before the cast to size_t turns it into a huge
	// index.
	if (i < 0) {
		return;
	}
	if ((size_t) i >= _map_paths.size ()) {
		choose_map_file ();
		return;
	}
	if (_map_paths[i].empty ()) {
		_surface.clear_map ();
		fill_maps ();
		return;
	}
	load_map (_map_paths[i]);
}

void
GenericMidiGUI::load_map (std::string const& path)
{
	std::string why;
	if (!_surface.set_map (path, why)) {
		// fill_maps () also rewrites the status line, so the reason for the refusal is set after
		// it.
		fill_maps ();
		/* shown until the next choice: the bindings are as they were */
		_map_status.set_text (string_compose (_ ("The map was not loaded: %1"), why));
		return;
	}
	fill_maps ();
}

void
GenericMidiGUI::choose_map_file ()
{
	Gtk::FileChooserDialog d (_ ("Load a MIDI Binding Map"), Gtk::FILE_CHOOSER_ACTION_OPEN);
	if (Gtk::Window* top = dynamic_cast<Gtk::Window*> (get_toplevel ())) {
		d.set_transient_for (*top);
	}
	d.add_button (Gtk::Stock::CANCEL, Gtk::RESPONSE_CANCEL);
	d.add_button (Gtk::Stock::OPEN, Gtk::RESPONSE_OK);
	Gtk::FileFilter maps;
	maps.set_name (_ ("MIDI binding maps"));
	maps.add_pattern ("*.map");
	d.add_filter (maps);
	if (d.run () == Gtk::RESPONSE_OK) {
		d.hide ();
		load_map (d.get_filename ());
	} else {
		// Cancelled: the combo still stands on the load entry and is put back to the map in use.
		fill_maps ();
	}
}

void
GenericMidiGUI::feedback_toggled ()
{
	_surface.set_feedback (_feedback.get_active ());
}

void
GenericMidiGUI::fill_bindings ()
{
	_bindings->clear ();
	for (MidiBinding const& b : _surface.bindings ()) {
		Gtk::TreeModel::Row r = *_bindings->append ();
		r[_columns.message] = b.key.describe ();
		switch (b.target) {
		case MidiBinding::Control:
			r[_columns.target] = b.learned ? std::string (_ ("a learned control")) : b.uri;
			break;
		case MidiBinding::Function:
			r[_columns.target] = b.function;
			break;
		case MidiBinding::Action:
			r[_columns.target] = b.action;
			break;
		}
	}
}
