/* MixerStrip: the menu of route operations under its name button. */
#include "mixer/mixer_strip.h"

#include <gtkmm/menu.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/window.h>

#include "guikit/utils.h"
#include "kiln/compose.h"
#include "sorrel/midi_track.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"

#include "config/i18n.h"
#include "config/utils.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "lanes/stripable_time_axis.h"
#include "lanes/time_axis_view.h"

using namespace SORREL;

// Called for each processor by build_route_ops_menu, which sets the counter to zero first. An
// expired pointer locks to null, the cast then gives null too, and the test below stops before
// proc is used.
void
MixerStrip::help_count_plugins (boost::weak_ptr<Processor> p)
{
	boost::shared_ptr<Processor> const proc = p.lock ();
	boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (proc);
	/* what the processor box does not list is no plug-in of the user's */
	if (pi && proc->display_to_user () && !pi->is_channelstrip ()) {
		++plugin_insert_count;
	}
}

// Needs a route and does not look for one; list_route_operations checks that and deletes the
// previous menu first. Entries appear in the order they are added.
void
MixerStrip::build_route_ops_menu ()
{
	using namespace Gtk::Menu_Helpers;
	route_ops_menu = new Gtk::Menu;
	route_ops_menu->set_name ("SorrelContextMenu");
	MenuList& items = route_ops_menu->items ();

	bool const master = _route->is_master ();
	bool const mix_bus = _route->mix_bus_number () != 0;
	// The master and the mix busses get no entries for inputs, templates, activity, duplicating or
	// removal.
	bool const ordinary = !master && !mix_bus;

	items.push_back (
		MenuElem (_ ("Rename..."), sigc::mem_fun (static_cast<RouteUI&> (*this), &RouteUI::route_rename)));
	// items.back () is still the Rename entry here, so this must come before the next push_back.
	// Renaming is greyed out for the master and for a route armed for recording; a route with no
	// record control can be renamed.
	if (master) {
		items.back ().set_sensitive (false);
	} else if (boost::shared_ptr<AutomationControl> rec = _route->rec_enable_control ()) {
		if (rec->get_value () != 0.0) {
			items.back ().set_sensitive (false);
		}
	}
	items.push_back (
		MenuElem (_ ("Color..."), sigc::mem_fun (static_cast<RouteUI&> (*this), &RouteUI::choose_color)));
	items.push_back (MenuElem (_ ("Comments..."),
				   sigc::mem_fun (static_cast<RouteUI&> (*this), &RouteUI::open_comment_editor)));
	if (ordinary) {
		items.push_back (MenuElem (_ ("Inputs..."), sigc::mem_fun (static_cast<RouteUI&> (*this),
									   &RouteUI::edit_input_configuration)));
	}
	items.push_back (MenuElem (_ ("Outputs..."),
				   sigc::mem_fun (static_cast<RouteUI&> (*this), &RouteUI::edit_output_configuration)));
	if (ordinary) {
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_ ("Save As Template..."),
					   sigc::mem_fun (static_cast<RouteUI&> (*this), &RouteUI::save_as_template)));
	}
	items.push_back (SeparatorElem ());
	if (ordinary) {
		Gtk::CheckMenuItem* active = Gtk::manage (new Gtk::CheckMenuItem (_ ("Active")));
		// The state is set before the handler is connected, because changing a check item emits
		// its activate signal and would otherwise switch the route while the menu is being built.
		active->set_active (_route->active ());
		active->set_sensitive (!_session || !_session->transport ().transport_rolling ());
		// The target state is bound now, not read at the click: for an active route the handler
		// gets false. That holds because the menu is built anew each time it is opened.
		active->signal_activate ().connect (
			sigc::bind (sigc::mem_fun (static_cast<RouteUI&> (*this), &RouteUI::set_route_active),
				    !_route->active (), false));
		route_ops_menu->append (*active);
		items.push_back (SeparatorElem ());
	}

	// The counter is a member and keeps its value from the last build, so it starts again from
	// zero.
	plugin_insert_count = 0;
	_route->foreach_processor ([this] (boost::weak_ptr<Processor> p) { help_count_plugins (p); });
	if (plugin_insert_count) {
		items.push_back (MenuElem (_ ("Pin Connections..."),
					   sigc::mem_fun (static_cast<RouteUI&> (*this), &RouteUI::manage_pins)));
	}
	boost::shared_ptr<PluginInsert> instrument = _route->the_instrument ();
	if (is_midi_track () || instrument) {
		items.push_back (MenuElem (_ ("Patch Selector..."),
					   sigc::mem_fun (static_cast<RouteUI&> (*this), &RouteUI::select_midi_patch)));
	}
	// A stereo instrument has nothing to fan out; one with 16 outputs gets both entries. The first
	// bound argument tells them apart: true for busses, false for tracks.
	if (instrument && instrument->plugin (0) && instrument->plugin (0)->n_audio_outputs () > 2) {
		items.push_back (MenuElem (
			_ ("Fan out to Busses"),
			sigc::bind (sigc::mem_fun (static_cast<RouteUI&> (*this), &RouteUI::fan_out), true, true)));
		items.push_back (MenuElem (
			_ ("Fan out to Tracks"),
			sigc::bind (sigc::mem_fun (static_cast<RouteUI&> (*this), &RouteUI::fan_out), false, true)));
		items.push_back (SeparatorElem ());
	}

	// The item is managed by the menu and deleted with it, so this pointer is good only until the
	// next rebuild. As with "Active", the state is set before the handler is connected.
	denormal_menu_item = Gtk::manage (new Gtk::CheckMenuItem (_ ("Protect Against Denormals")));
	denormal_menu_item->set_active (_route->denormal_protection ());
	denormal_menu_item->signal_activate ().connect (
		sigc::mem_fun (static_cast<RouteUI&> (*this), &RouteUI::toggle_denormal_protection));
	route_ops_menu->append (*denormal_menu_item);

	PublicEditor* ed = PublicEditor::instance ();
	// Without an editor, or without a lane for this route, the menu ends here: the entries below
	// work through the editor.
	TimeAxisView* lane = ed ? ed->get_stripable_time_axis_by_id (_route->id ()) : 0;
	if (!lane) {
		route_ops_menu->show_all ();
		return;
	}
	// Neither handler below is handed the route, so its lane has to be in the editor's selection.
	// A lane already selected among others leaves the selection as it is. Opening the menu can
	// thus change the selection even if no entry is chosen.
	if (!ed->get_selection ().selected (lane)) {
		ed->get_selection ().set (lane);
	}
	if (ordinary) {
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_ ("Duplicate..."), sigc::mem_fun (static_cast<RouteUI&> (*this),
									      &RouteUI::duplicate_selected_routes)));
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_ ("Remove"), sigc::mem_fun (*ed, &PublicEditor::remove_tracks)));
	}
	route_ops_menu->show_all ();
}

void
MixerStrip::list_route_operations ()
{
	delete route_ops_menu;
	// Cleared before the route is checked, so that with no route the pointer is null and
	// popup_route_ops_menu opens nothing.
	route_ops_menu = 0;
	if (_route) {
		build_route_ops_menu ();
	}
}

void
MixerStrip::popup_route_ops_menu (GdkEventButton* ev, guint button)
{
	list_route_operations ();
	if (route_ops_menu) {
		route_ops_menu->popup (button, ev->time);
	}
}

bool
MixerStrip::chan_strip_button_press (GdkEventButton* ev)
{
	if (ev->button == 3 && _route) {
		popup_route_ops_menu (ev, 1);
		return true;
	}
	return false;
}

bool
MixerStrip::name_button_button_press (GdkEventButton* ev)
{
	// The left button hangs the menu on the name button, the right one opens it through the common
	// popup. Both build it first, so it shows the route's present state.
	if (ev->button == 1) {
		list_route_operations ();
		Guikit::anchored_menu_popup (route_ops_menu, &name_button, "", 1, ev->time);
		return true;
	}
	if (ev->button == 3) {
		popup_route_ops_menu (ev, 3);
		return true;
	}
	return false;
}

bool
MixerStrip::number_button_button_press (GdkEventButton* ev)
{
	if (ev->button == 3) {
		popup_route_ops_menu (ev, 1);
		return true;
	}
	return false;
}

void
MixerStrip::vca_assign (boost::shared_ptr<VCA> v)
{
	if (_route) {
		_route->vca_assign (v);
	}
}

void
MixerStrip::vca_unassign (boost::shared_ptr<VCA> v)
{
	if (_route) {
		_route->vca_unassign (v);
	}
}

void
MixerStrip::toggle_comment_editor ()
{
	if (!_route) {
		return;
	}
	// A second call closes the open window and stores its text. The hide emits signal_hide, which
	// runs comment_editor_done again with the same text.
	if (_comment_window && _comment_window->get_visible ()) {
		comment_editor_done ();
		_comment_window->hide ();
		return;
	}
	// Built on first use and kept; later calls just bring it up again with the text area as it was
	// left.
	if (!_comment_window) {
		_comment_window = new Gtk::Window;
		_comment_window->set_title (string_compose (_ ("%1: comment editor"), _route->name ()));
		_comment_window->set_default_size (400, 200);
		_comment_area = Gtk::manage (new Gtk::TextView);
		_comment_area->set_name ("MixerTrackCommentArea");
		_comment_area->set_wrap_mode (Gtk::WRAP_WORD);
		_comment_area->get_buffer ()->set_text (_route->comment ());
		_comment_window->add (*_comment_area);
		// Ties storing the text to the hiding itself, so it is kept however the window comes to be
		// hidden, not just through this method.
		_comment_window->signal_hide ().connect (sigc::mem_fun (*this, &MixerStrip::comment_editor_done));
		_comment_area->show ();
	}
	_comment_window->present ();
}

void
MixerStrip::comment_editor_done ()
{
	// The text area is null until the window has been built once; there is nothing to store before
	// that.
	if (_route && _comment_area) {
		_route->set_comment (_comment_area->get_buffer ()->get_text ());
	}
}
