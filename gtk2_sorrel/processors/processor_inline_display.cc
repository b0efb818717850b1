/*
 * Sizes and frames a plug-in's inline picture, turns double clicks on it into opening an editor or
 * hiding the picture, and packs the fixed widgets of a processor row. pack_widgets creates the
 * picture with a height limit; update_height_alloc then settles the height that on_size_request
 * reports to GTK. Showing or hiding goes through toggle_inline_display_visibility, which also
 * saves the row's state.
 */
#include <cmath>

#include <gtkmm/scrollbar.h>
#include <gtkmm/scrolledwindow.h>

#include "guikit/colors.h"
#include "guikit/keyboard.h"
#include "kiln/compose.h"
#include "sorrel/plugin_insert.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "processors/plugin_ui_window.h"
#include "processors/processor_box.h"
#include "processors/processor_entry_parts.h"

ProcessorEntry::PluginInlineDisplay::PluginInlineDisplay (ProcessorEntry& e, boost::shared_ptr<SORREL::Plugin> p,
							  uint32_t max_height)
	: PluginDisplay (p, max_height)
	, _entry (e)
	, _scroll (false)
	, _given_max_height (max_height)
{
	std::string const postfix =
		string_compose (_ ("\n%1+double-click to toggle inline-display"),
				Guikit::Keyboard::modifier_name (Guikit::Keyboard::TertiaryModifier));
	// Escaped because the name goes into markup, where a "&" or "<" would break the tooltip.
	std::string const name = Glib::Markup::escape_text (e.name (Wide));
	boost::shared_ptr<SORREL::PluginInsert> pi = boost::dynamic_pointer_cast<SORREL::PluginInsert> (e.processor ());
	if (pi && PluginUIWindow::has_own_editor (*pi)) {
		set_tooltip_markup (string_compose (
			_ ("<b>%1</b>\nDouble-click to show GUI.\n%2+double-click to show generic GUI.%3"), name,
			Guikit::Keyboard::secondary_modifier_name (), postfix));
	} else {
		set_tooltip_markup (
			string_compose (_ ("<b>%1</b>\nDouble-click to show generic GUI.%2"), name, postfix));
	}
}

void
ProcessorEntry::PluginInlineDisplay::on_size_request (Gtk::Requisition* req)
{
	req->width = 56;
	req->height = _cur_height;
}

void
ProcessorEntry::PluginInlineDisplay::update_height_alloc (uint32_t inline_height)
{
	uint32_t const shm = std::min (inline_height, _max_height);
	/* the strip's processor scroller, five levels up */
	Gtk::Container* pr = get_parent ();
	// get_parent above was the first level and the loop climbs four more. The count follows the
	// nesting of the strip's containers: if that changes, the cast below gives null and the
	// scroller counts as absent.
	for (int i = 0; i < 4 && pr; ++i) {
		pr = pr->get_parent ();
	}
	Gtk::ScrolledWindow* sw = dynamic_cast<Gtk::ScrolledWindow*> (pr);
	bool const sc = sw && sw->get_vscrollbar () && sw->get_vscrollbar ()->is_visible ();

	// With a given limit of 112 and a height of 112, say the bar appears and 90 is asked for: 90
	// becomes both height and limit. If the bar then goes and 112 is asked for, the result is min
	// (112, 90) = 90 and nothing moves. Only another height, such as 80 without a newly shown bar,
	// restores the limit of 112.
	if (shm != _cur_height) {
		// Only queues the resize, so on_size_request will read the _cur_height set below.
		queue_resize ();
		/* a height that made the scroller appear stays the limit: no
		 * growing and shrinking around the bar */
		_max_height = (!_scroll && sc) ? shm : _given_max_height;
		_cur_height = shm;
	}
	// Updated last and even when the height is unchanged, as the test above needs the bar's state
	// from the previous call.
	_scroll = sc;
}

void
ProcessorEntry::PluginInlineDisplay::display_frame (cairo_t* cr, double w, double h)
{
	// With false the wrapper takes a reference of its own and drops it at the end, leaving the
	// caller's intact.
	Cairo::RefPtr<Cairo::Context> ctx (new Cairo::Context (cr, false));
	// At 56 by 40 this spans x from 0.5 to 55.5 and y from -1.5 to 39.5, so the top edge lies
	// above the picture.
	Guikit::rounded_rectangle (ctx, .5, -1.5, w - 1, h + 1, 7);
}

bool
ProcessorEntry::PluginInlineDisplay::on_button_press_event (GdkEventButton* ev)
{
	// Must come before the test below, which accepts a left double click whatever the modifiers.
	if (ev->button == 1 && ev->type == GDK_2BUTTON_PRESS &&
	    Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::TertiaryModifier)) {
		_entry.toggle_inline_display_visibility ();
		return true;
	}
	/* the picture opens the plug-in's editor as its name does; passed on,
	 * a double click would reach the list box as one on its empty space */
	if (Guikit::Keyboard::is_edit_event (ev) || (ev->button == 1 && ev->type == GDK_2BUTTON_PRESS)) {
		ProcessorBox* box = _entry._parent_box;
		if (Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::SecondaryModifier)) {
			box->generic_edit_processor (_entry.processor ());
		} else {
			box->edit_processor (_entry.processor ());
		}
		return true;
	}
	return false;
}

void
ProcessorEntry::toggle_inline_display_visibility ()
{
	if (!_inline_display) {
		return;
	}
	if (_inline_display->is_visible ()) {
		_inline_display->hide ();
	} else {
		_inline_display->show ();
	}
	_parent_box->update_gui_object_state (this);
}

void
ProcessorEntry::pack_widgets (boost::shared_ptr<SORREL::PluginInsert> pi)
{
	_input_port_icon.reset (new PortIcon (true));
	_output_port_icon.reset (new PortIcon (false));
	_input_routing_icon.reset (new RoutingIcon (true));
	_output_routing_icon.reset (new RoutingIcon (false));
	_vbox.pack_start (*_input_routing_icon, true, true);
	_vbox.pack_start (*_input_port_icon, true, true);
	_vbox.pack_start (_button, true, true);
	if (pi && pi->plugin () && pi->plugin ()->has_inline_display ()) {
		// Scale 1 gives 112 and scale 1.5 gives 168; scale 0.5 would give 56 and is raised to 60.
		uint32_t const mh = std::max (60, (int) rint (112 * UIConfiguration::instance ().get_ui_scale ()));
		_inline_display.reset (new PluginInlineDisplay (*this, pi->plugin (), mh));
		_vbox.pack_start (*_inline_display, true, true);
		// Leaves showing to the setting below, the saved state and the user, out of reach of a
		// show_all on the row.
		_inline_display->set_no_show_all (true);
		if (UIConfiguration::instance ().get_show_inline_display_by_default ()) {
			_inline_display->show ();
		}
	}
	// Packed from the bottom up: the routing icon ends lowest with the port icon above it.
	// Controls added later with pack_start land between the picture and these two.
	_vbox.pack_end (*_output_routing_icon, true, true);
	_vbox.pack_end (*_output_port_icon, true, true);
	/* the box decides which icons show the routing */
	for (Gtk::Widget* w :
	     std::initializer_list<Gtk::Widget*> { _input_port_icon.get (), _output_port_icon.get (),
						   _input_routing_icon.get (), _output_routing_icon.get () }) {
		w->set_no_show_all (true);
	}
	_input_port_icon->hide ();
	_output_port_icon->show ();
	_input_routing_icon->hide ();
	_output_routing_icon->hide ();
}
