/*
 * Creates and destroys the settings widgets of the generic MIDI and OSC surfaces. Registration
 * gives the protocol manager a make and destroy pair under each protocol's name, and the widget
 * travels between the two as a void pointer.
 */
#include "preferences/surface_editors.h"

#include <gtkmm/window.h>

#include "sorrel/control_protocol_manager.h"
#include "surfaces/generic_midi_control_protocol.h"
#include "surfaces/osc_control_protocol.h"

#include "preferences/generic_midi_gui.h"
#include "preferences/osc_gui.h"

using namespace SORREL;
using namespace SorrelSurfaces;

namespace {

/* the editor, and the window the preferences made for it */
void
destroy_editor (void* gui)
{
	Gtk::Widget* w = static_cast<Gtk::Widget*> (gui);
	// Looked up before the removal, as a widget without a parent is its own toplevel.
	Gtk::Window* win = dynamic_cast<Gtk::Window*> (w->get_toplevel ());
	if (Gtk::Container* parent = w->get_parent ()) {
		parent->remove (*w);
	}
	if (win && win != w) {
		win->hide ();
		delete win;
	}
	delete w;
}

void*
make_midi_editor (ControlProtocol& p)
{
	GenericMidiControlProtocol* g = dynamic_cast<GenericMidiControlProtocol*> (&p);
	// Converted to Gtk::Widget* before becoming void*, because destroy_editor casts back to
	// exactly that type.
	return g ? static_cast<Gtk::Widget*> (new GenericMidiGUI (*g)) : nullptr;
}

void*
make_osc_editor (ControlProtocol& p)
{
	OSCControlProtocol* o = dynamic_cast<OSCControlProtocol*> (&p);
	return o ? static_cast<Gtk::Widget*> (new OSCGUI (*o)) : nullptr;
}

} // namespace

void
register_surface_editors ()
{
	ControlProtocolManager& m = ControlProtocolManager::instance ();
	m.set_editor (GenericMidiControlProtocol::protocol_name,
		      ControlProtocolEditor { &make_midi_editor, &destroy_editor });
	m.set_editor (OSCControlProtocol::protocol_name, ControlProtocolEditor { &make_osc_editor, &destroy_editor });
}
