/*
 * Shows one foldback bus at a time as a mixer strip, with a row for each route that sends to it.
 * set_route() is the hub: the arrows, the bus menu, refresh() and removal change the bus through
 * it, and it ends listening on the old bus, clears the rows and binds the widgets to the new one.
 * The strip owns the rows as raw pointers, and update_send_box() rebuilds them whole. User input
 * is written to the engine's controls, whose signals come back through the GUI loop and update the
 * widgets.
 */
#include "mixer/foldback_strip.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menuitem.h>
#include <gtkmm/separatormenuitem.h>
#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "guikit/utils.h"
#include "sorrel/audioengine.h"
#include "sorrel/automation_control.h"
#include "sorrel/delivery.h"
#include "sorrel/foldback_send.h"
#include "sorrel/io.h"
#include "sorrel/panner_shell.h"
#include "sorrel/processor.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/value_as_string.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "controls/sorrel_icon.h"
#include "mixer/io_button.h"
#include "mixer/mixer_ui.h"
#include "processors/processor_box.h"

using boost::shared_ptr;
using namespace SORREL;
using namespace SorrelWidgets;

// One pointer shared by all strips: the strip the mouse is in, or null. The destructor clears it
// only if it names the strip that is going.
FoldbackStrip* FoldbackStrip::_entered_foldback_strip = nullptr;

namespace {

/* the strip's sizes at the GUI scale, never below their base */
float
ui_scale ()
{
	return UIConfiguration::instance ().get_ui_scale ();
}

// At scale 1.25 a size of 13 gives 16.25, rounded to 16; at 0.8 it would give 10, so the base of
// 13 is kept.
int
scaled (float n)
{
	return (int) std::max (n, rintf (n * ui_scale ()));
}

/* the strip's own width: its base width plus the scaled frame and scroll bar */
int
strip_width (float w)
{
	// Only the 34 pixels scale, not w: a width of 100 gives 134 at scale 1, 168 at scale 2, and
	// still 134 at scale 0.5.
	return (int) std::max (w + 34.f, rintf (w + 34.f * ui_scale ()));
}

// Here the whole width scales, unlike in strip_width(), and the result is in Pango units,
// PANGO_SCALE to the pixel: 100 at scale 1.5 is 150 pixels, or 150 * 1024 = 153600.
int
ellipsis_width (float w)
{
	return (int) (std::max (w, rintf (w * ui_scale ())) * PANGO_SCALE);
}

} // namespace

// Loads the send's level before the slider's signal is connected, so that building a row does not
// write to the send. From then on the gain, the enabled state and the sender's name reach the row
// through _connections.
FoldbackSendRow::FoldbackSendRow (shared_ptr<FoldbackSend> send, shared_ptr<Route> from, shared_ptr<Route> bus,
				  uint32_t width)
	: Gtk::VBox (false, 0)
	, _top (false, 0)
	, _send (send)
	, _from (from)
	, _bus (bus)
	, _width (width)
	, _adj (gain_to_slider_position_with_max (1.0, Config->get_max_gain ()), 0, 1, 0.01, 0.1, 0)
{
	_name.set_elements (SorrelButton::led_default_elements);
	_slider.reset (new HSliderController (&_adj, shared_ptr<Kiln::Controllable> (), 0, scaled (13)));
	// Stays set until level_changed() below has loaded the gain; level_adjusted() does nothing
	// meanwhile.
	_ignore_adj = true;
	_level_tooltip.reset (new Guikit::PersistentTooltip (_slider.get (), false, 0));

	/* a press off the LED goes on to the row's own handler */
	_name.set_distinct_led_click (true);
	_name.set_fallthrough_to_parent (true);
	_name.set_led_left (true);
	_name.signal_led_clicked.connect (sigc::mem_fun (*this, &FoldbackSendRow::led_clicked));
	_name.set_name ("processor prefader");
	_name.set_text_ellipsize (Pango::ELLIPSIZE_END);
	_name.set_layout_ellipsize_width (scaled ((float) width) * PANGO_SCALE);
	name_changed ();
	_top.pack_start (_name, true, true);
	_name.set_active (_send->enabled ());
	_name.show ();

	// Only a bus with exactly two audio inputs gets a pan knob. For any other the knob is not
	// packed and has no controllable.
	if (bus && bus->input () && bus->input ()->n_ports ().n_audio () == 2) {
		float const w = (float) width;
		_name.set_layout_ellipsize_width ((int) std::max (w - 19.f, rintf (w - 19.f * ui_scale ())) *
						  PANGO_SCALE);
		_pan.set_size_request (scaled (19), scaled (19));
		_pan.set_tooltip_prefix (_ ("Pan: "));
		_pan.set_name ("trim knob");
		_pan.set_no_show_all ();
		_top.pack_start (_pan, false, false);
		_pan.show ();
		/* the send's panner's position; its shell holds the pannable
		 * while the feeds are not yet laid out */
		boost::shared_ptr<SORREL::Panner> const p = send->panner ();
		boost::shared_ptr<SORREL::Pannable> const pa = p ? p->pannable () : send->panner_shell ()->pannable ();
		_pan.set_controllable (pa->pan_azimuth_control ());
	} else {
		_pan.set_no_show_all ();
	}

	_slider->set_controllable (send->gain_control ());
	_slider->set_name ("ProcessorControlSlider");
	_slider->set_text (_ ("Level"));

	pack_start (_top, false, false);
	_top.show ();
	pack_start (*_slider, true, true);
	_slider->show ();

	level_changed ();

	Guikit::UI* gui = Guikit::UI::instance ();
	_adj.signal_value_changed ().connect (sigc::mem_fun (*this, &FoldbackSendRow::level_adjusted));
	_send->gain_control ()->Changed.connect (
		_connections, invalidator (*this),
		[this] (bool, Kiln::Controllable::GroupControlDisposition) { level_changed (); }, gui);
	_send->enable_control ()->Changed.connect (
		_connections, invalidator (*this),
		[this] (bool, Kiln::Controllable::GroupControlDisposition) { send_state_changed (); }, gui);
	_name.signal_button_press_event ().connect (sigc::mem_fun (*this, &FoldbackSendRow::button_press));
	_from->PropertyChanged.connect (
		_connections, invalidator (*this),
		[this] (Kiln::PropertyChange const& what) { route_property_changed (what); }, gui);
	/* a route tells its renames on a signal of their own */
	_from->NameChanged.connect (
		_connections, invalidator (*this), [this] () { name_changed (); }, gui);

	show ();
}

// The connections go first, so that no engine notice reaches a row half taken down; then the
// slider and knob let go of the send's controls while both still exist.
FoldbackSendRow::~FoldbackSendRow ()
{
	_connections.drop_connections ();
	_slider->set_controllable (boost::shared_ptr<Kiln::Controllable> ());
	_pan.set_controllable (boost::shared_ptr<Kiln::Controllable> ());
}

bool
FoldbackSendRow::button_press (GdkEventButton* ev)
{
	/* the LED's own presses switch the send; the menu would take the
	 * release from it */
	if (ev->button != 1 || ev->type != GDK_BUTTON_PRESS || _name.in_led (ev->x)) {
		return false;
	}
	Gtk::Menu* m = build_send_menu ();
	if (!m) {
		return false;
	}
	// The popup call returns while the menu is still open, so the row must keep the menu; the one
	// before it is deleted here.
	_menu.reset (m);
	Guikit::anchored_menu_popup (m, &_name, "", 1, ev->time);
	return true;
}

// The caller owns the new menu. Its items capture the row's pointer, so it must not outlive the
// row.
Gtk::Menu*
FoldbackSendRow::build_send_menu ()
{
	if (!_send) {
		return nullptr;
	}
	Gtk::Menu* m = new Gtk::Menu;
	m->set_name ("SorrelContextMenu");
	auto add = [m] (std::string const& text, sigc::slot<void> const& act) {
		Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (text));
		i->signal_activate ().connect (act);
		m->append (*i);
	};
	/* a negative gain stands for the sending route's own */
	add (_ ("Copy track/bus gain to send"), [this] () { set_gain (-0.1f); });
	add (_ ("Set send gain to -inf"), [this] () { set_gain (0.f); });
	add (_ ("Set send gain to 0dB"), [this] () { set_gain (1.f); });
	add (_ ("Remove This Send"), [this] () { remove_me (); });
	m->show_all ();
	return m;
}

// Takes a linear gain, where 1 is 0 dB and 0 is silence. No real gain is negative, which leaves
// -0.1 free to mean a copy: with the sender's gain at 0.5, the send is set to 0.5.
void
FoldbackSendRow::set_gain (float g)
{
	shared_ptr<AutomationControl> c = _send->gain_control ();
	if (!c) {
		return;
	}
	if (g < 0) {
		g = (float) _from->gain_control ()->get_value ();
	}
	c->set_value ((double) g, Kiln::Controllable::NoGroup);
}

void
FoldbackSendRow::remove_me ()
{
	/* the strip rebuilds its list, deleting this row, once the sender
	 * tells it: nothing of the row is touched after */
	shared_ptr<FoldbackSend> send = _send;
	// These local copies keep the objects alive through the call below, even when the row and its
	// own pointers go during it.
	shared_ptr<Route> from = _from;
	shared_ptr<Route> bus = _bus;
	_connections.drop_connections ();
	from->remove_foldback_send (bus);
}

// From the user to the engine: the slider's position, 0 to 1, becomes a gain by the control's own
// scale. A Changed notice that follows goes to level_changed(), which moves the slider only if the
// position differs.
void
FoldbackSendRow::level_adjusted ()
{
	if (_ignore_adj) {
		return;
	}
	shared_ptr<AutomationControl> c = _send->gain_control ();
	if (!c) {
		return;
	}
	c->set_value (c->interface_to_internal (_adj.get_value (), false), Kiln::Controllable::NoGroup);
	set_tooltip ();
}

// From the engine to the slider. The flag must be up around set_value(), because the adjustment
// emits its signal at once and level_adjusted() would write the move back to the send as if the
// user had made it.
void
FoldbackSendRow::level_changed ()
{
	shared_ptr<AutomationControl> c = _send->gain_control ();
	if (!c) {
		return;
	}
	_ignore_adj = true;
	double const v = c->internal_to_interface (c->get_value (), false);
	if (v < _adj.get_value () || v > _adj.get_value ()) {
		_adj.set_value (v);
		set_tooltip ();
	}
	_ignore_adj = false;
}

void
FoldbackSendRow::set_tooltip ()
{
	shared_ptr<AutomationControl> c = _send->gain_control ();
	if (!c) {
		return;
	}
	_level_tooltip->set_tip (Guikit::markup_escape_text (value_as_string (c->desc (), c->get_value ())));
}

void
FoldbackSendRow::name_changed ()
{
	_name.set_text (_from->name ());
	// The tooltip is parsed as markup, so a name such as "Bass & Drums" has to be escaped; the
	// button above takes plain text.
	_name.set_tooltip_markup (Guikit::markup_escape_text (_from->name ()));
}

void
FoldbackSendRow::route_property_changed (Kiln::PropertyChange const& what)
{
	if (what.contains (Properties::name)) {
		name_changed ();
	}
}

void
FoldbackSendRow::send_state_changed ()
{
	_name.set_active (_send->enabled ());
}

// Any state but Off counts as on, so the click then switches the send off. The LED is not set
// here: it follows from the enable control's Changed, through send_state_changed().
void
FoldbackSendRow::led_clicked (GdkEventButton*)
{
	if (!_send) {
		return;
	}
	bool const on = _name.active_state () != SorrelWidgets::Off;
	_send->enable_control ()->set_value (on ? 0 : 1, Kiln::Controllable::NoGroup);
}

// Makes, packs and connects the widgets once, with no bus bound. The arrows start insensitive, and
// set_route() later gives the strip its content.
FoldbackStrip::FoldbackStrip (Mixer_UI& m, Session* s)
	: RouteUI (s)
	, _mixer (m)
	, _panners (s)
	, _output_button (new IOButton (false))
{
	/* the mixer owns the strip and drops it with the last foldback bus */
	_self_delete = false;
	_entered_foldback_strip = nullptr;
	const float width = (float) _strip_width;

	_previous.set_icon (SorrelIcon::render_icon, SorrelIcon::icon_data (SorrelIcon::ScrollLeft));
	_next.set_icon (SorrelIcon::render_icon, SorrelIcon::icon_data (SorrelIcon::ScrollRight));
	_hide.set_icon (SorrelIcon::render_icon, SorrelIcon::icon_data (SorrelIcon::CloseCross));

	for (SorrelButton* b : { &_previous, &_next, &_hide, &_name, &_comment_button }) {
		b->set_name ("mixer strip button");
	}
	_previous.set_tooltip_text (_ ("Previous foldback bus"));
	_next.set_tooltip_text (_ ("Next foldback bus"));
	_hide.set_tooltip_text (_ ("Hide Foldback strip"));
	_previous.set_sensitive (false);
	_next.set_sensitive (false);
	_previous.signal_clicked.connect ([this] () { previous_button_clicked (); });
	_next.signal_clicked.connect ([this] () { next_button_clicked (); });
	/* through the action, so its check mark follows */
	_hide.signal_clicked.connect ([this] () {
		_hide.set_sensitive (false);
		ActionManager::get_toggle_action ("Mixer", "ToggleFoldbackStrip")->set_active (false);
		_hide.set_sensitive (true);
	});
	_prev_next.pack_start (_previous, false, false);
	_prev_next.pack_start (_next, false, false);
	_prev_next.pack_end (_hide, false, false);

	_name.set_text_ellipsize (Pango::ELLIPSIZE_END);
	_name.set_layout_ellipsize_width (ellipsis_width (width));
	// Connected ahead of the button's default handler: a press that opens a menu returns true and
	// goes no further.
	_name.signal_button_press_event ().connect (sigc::mem_fun (*this, &FoldbackStrip::name_button_button_press),
						    false);

	show_sends_button->set_text (_ ("Show Sends"));

	_send_display.set_can_focus (true);
	_send_display.set_spacing (4);
	_send_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_send_scroller.add (_send_display);
	_send_scroller.get_child ()->set_name ("FoldbackBusStripBase");
	_send_scroller.add_events (Gdk::BUTTON_PRESS_MASK);
	_send_scroller.signal_button_press_event ().connect (sigc::mem_fun (*this, &FoldbackStrip::send_button_press));

	_panners.set_width (Wide);

	// The box gets a function and not the selector itself, so the mixer is asked for it at the
	// moment of use.
	_processor_box.reset (new ProcessorBox (
		nullptr, [this] () { return _mixer.plugin_selector (); }, _processor_selection, nullptr, false));
	_processor_box->set_no_show_all ();
	_processor_box->show ();
	_processor_box->set_session (s);
	_processor_box->set_size_request (strip_width (width), scaled (100));

	_listen_table.set_homogeneous (true);
	_listen_table.set_row_spacings (2);
	_listen_table.set_col_spacings (2);
	solo_button->set_text (_ ("Listen"));
	_listen_table.attach (*solo_button, 0, 2, 0, 1);
	_listen_table.set_size_request (strip_width (width), scaled (20));

	_level.set_tooltip_prefix (_ ("Level: "));
	_level.set_name ("foldback knob");
	_level.set_size_request (scaled (50), scaled (50));
	// show_all() skips the knob, so set_route() alone decides on it: shown with a bus, hidden
	// without one.
	_level.set_no_show_all ();
	/* a box of its own keeps the knob square, centred in the taller row */
	Gtk::VBox* knob_box = Gtk::manage (new Gtk::VBox);
	knob_box->pack_start (_level, true, false);
	_level_box.pack_start (*knob_box, true, false);
	knob_box->show ();
	_level_box.set_size_request (strip_width (width), scaled (80));
	_level_box.set_name ("FoldbackBusStripBase");

	_output_button->set_text (_ ("Output"));
	_output_button->set_name ("mixer strip button");
	_output_button->set_owner (IOButton::FoldbackOwner);
	_output_button->set_refresh ([this] () { update_output_display (); });
	_output_button->set_text_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	_output_button->set_layout_ellipsize_width (ellipsis_width (width));

	_comment_button.set_text_ellipsize (Pango::ELLIPSIZE_END);
	_comment_button.set_layout_ellipsize_width (ellipsis_width (width));
	_comment_button.signal_clicked.connect ([this] () { toggle_comment_editor (); });

	_vbox.set_border_width (1);
	_vbox.set_spacing (2);
	_vbox.pack_start (_prev_next, Gtk::PACK_SHRINK);
	_vbox.pack_start (_name, Gtk::PACK_SHRINK);
	_vbox.pack_start (_invert_buttons_box, Gtk::PACK_SHRINK);
	_vbox.pack_start (*show_sends_button, Gtk::PACK_SHRINK);
	_vbox.pack_start (_send_scroller, true, true);
	// pack_end() fills from the bottom up: the comment button is lowest, then come output, level,
	// listen and processors, with the panners on top of the group. The send list above takes the
	// spare height.
	_vbox.pack_end (_comment_button, Gtk::PACK_SHRINK);
	_vbox.pack_end (*_output_button, Gtk::PACK_SHRINK);
	_vbox.pack_end (_level_box, Gtk::PACK_SHRINK);
	_vbox.pack_end (_listen_table, Gtk::PACK_SHRINK);
	_vbox.pack_end (*_processor_box, Gtk::PACK_SHRINK);
	_vbox.pack_end (_panners, Gtk::PACK_SHRINK);
	_frame.add (_vbox);
	_frame.set_shadow_type (Gtk::SHADOW_IN);
	_frame.set_name ("BaseFrame");
	add (_frame);
	set_selected (false);
	/* the bus's comment shows only once it changes */
	_comment_button.set_text (_ ("Comments"));

	// Kept apart from _route_connections, since these settings matter whichever bus is on show.
	Config->ParameterChanged.connect (
		_bus_connections, invalidator (*this),
		[this] (std::string const& k) {
			if (k == "solo-control-is-listen-control" || k == "listen-position") {
				set_button_names ();
			}
		},
		Guikit::UI::instance ());
	// GDK delivers only the events in a window's mask; without the crossing masks the enter and
	// leave handlers below would not run.
	add_events (Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
		    Gdk::LEAVE_NOTIFY_MASK);
	set_can_focus (true);
	signal_enter_notify_event ().connect (sigc::mem_fun (*this, &FoldbackStrip::mixer_strip_enter_event));
	signal_leave_notify_event ().connect (sigc::mem_fun (*this, &FoldbackStrip::mixer_strip_leave_event));
	show_all ();
	// Must come after show_all(), which would bring back a listen button that set_button_names()
	// has hidden.
	set_button_names ();
}

// The rows are deleted by hand while _send_display, which holds them, still exists. A show-sends
// display that points at this strip's bus ends with the strip.
FoldbackStrip::~FoldbackStrip ()
{
	_send_connections.drop_connections ();
	clear_send_box ();
	if (_route && showing_sends_to () == _route) {
		set_showing_sends_to (boost::shared_ptr<Route> ());
	}
	if (_entered_foldback_strip == this) {
		_entered_foldback_strip = nullptr;
	}
}

bool
FoldbackStrip::mixer_strip_enter_event (GdkEventCrossing*)
{
	_entered_foldback_strip = this;
	_processor_box->processor_operation (ProcessorBox::OperationSelectNone);
	return false;
}

bool
FoldbackStrip::mixer_strip_leave_event (GdkEventCrossing* ev)
{
	// GDK_NOTIFY_INFERIOR means that the pointer went into a child window, so it is still inside
	// the strip.
	if (ev->detail != GDK_NOTIFY_INFERIOR) {
		_entered_foldback_strip = nullptr;
	}
	return false;
}

// The argument is not used: selected or not, the strip looks the same. The constructor's call here
// replaces the frame name it has just set.
void
FoldbackStrip::set_selected (bool)
{
	_frame.set_shadow_type (Gtk::SHADOW_IN);
	_frame.set_name ("MixerStripFrame");
	_frame.queue_draw ();
}

std::string
FoldbackStrip::name () const
{
	return _route ? _route->name () : std::string ();
}

void
FoldbackStrip::cut_processors ()
{
	_processor_box->processor_operation (ProcessorBox::OperationCut);
}

void
FoldbackStrip::copy_processors ()
{
	_processor_box->processor_operation (ProcessorBox::OperationCopy);
}

void
FoldbackStrip::paste_processors ()
{
	_processor_box->processor_operation (ProcessorBox::OperationPaste);
}

// Hands back the box's answer, which the other processor operations here drop.
bool
FoldbackStrip::delete_processors ()
{
	return _processor_box->processor_operation (ProcessorBox::OperationDelete);
}

void
FoldbackStrip::select_all_processors ()
{
	_processor_box->processor_operation (ProcessorBox::OperationSelectAll);
}

void
FoldbackStrip::deselect_all_processors ()
{
	_processor_box->processor_operation (ProcessorBox::OperationSelectNone);
}

void
FoldbackStrip::toggle_processors ()
{
	_processor_box->processor_operation (ProcessorBox::OperationToggleActive);
}

void
FoldbackStrip::ab_plugins ()
{
	_processor_box->processor_operation (ProcessorBox::OperationAB);
}

// Read afresh on each call and sorted by presentation order, so that the arrows, the bus menu and
// refresh() agree on what comes first. Buses with equal order stay as the session lists them;
// without a session the list is empty.
std::vector<shared_ptr<Route>>
FoldbackStrip::busses () const
{
	std::vector<shared_ptr<Route>> b;
	if (!session ()) {
		return b;
	}
	for (shared_ptr<Route> const& r : *session ()->routes ().get_routes ()) {
		if (r->is_foldback_bus ()) {
			b.push_back (r);
		}
	}
	std::stable_sort (b.begin (), b.end (), [] (shared_ptr<Route> const& x, shared_ptr<Route> const& y) {
		return x->presentation_info ().order () < y->presentation_info ().order ();
	});
	return b;
}

// Ending the listening and the show-sends test come before RouteUI::set_route(), because they need
// the old bus and _route names the new one afterwards. With an empty r the widgets are unbound and
// the method returns before it connects any signal.
void
FoldbackStrip::set_route (shared_ptr<Route> r)
{
	if (_route) {
		/* a bus listened to stops when the strip leaves it, and when it
		 * is chosen again */
		_route->solo_control ()->set_value (0.0, Kiln::Controllable::NoGroup);
	}
	/* a new bus on show ends every bus's show-sends display, not only
	 * this strip's own */
	if (r || showing_sends_to () == _route) {
		set_showing_sends_to (boost::shared_ptr<Route> ());
	}
	clear_send_box ();
	RouteUI::set_route (r);
	_processor_box->set_route (r);
	_output_button->set_route (r, r ? this : nullptr);
	if (!_route) {
		_level.set_controllable (boost::shared_ptr<Kiln::Controllable> ());
		_level.hide ();
		_panners.set_panner (boost::shared_ptr<PannerShell> (), boost::shared_ptr<Panner> ());
		_name.set_text ("");
		prev_next_changed ();
		return;
	}
	revert_to_default_display ();
	_level.set_controllable (_route->gain_control ());
	_level.show ();

	Guikit::UI* gui = Guikit::UI::instance ();
	if (shared_ptr<PannerShell> ps = _route->panner_shell ()) {
		update_panner_choices ();
		// The shell stays while the panner inside it may be replaced, so connect_to_pan() compares
		// the two and binds the new one.
		ps->Changed.connect (
			_route_connections, invalidator (*this), [this] () { connect_to_pan (); }, gui);
	}
	/* the outputs' channels choose the panners on offer; the button's
	 * refresh sets the panner up at once */
	for (shared_ptr<IO> const& io : { _route->input (), _route->output () }) {
		io->changed.connect (
			_route_connections, invalidator (*this),
			[this] (IOChange c, void*) {
				// Other kinds of change leave the channel counts alone, and with them the choice
				// of panners.
				if (c.type & IOChange::ConfigurationChanged) {
					io_changed_proxy ();
				}
			},
			gui);
	}
	_route->comment_changed.connect (
		_route_connections, invalidator (*this), [this] () { setup_comment_button (); }, gui);
	_route->active_changed.connect (
		_route_connections, invalidator (*this), [this] () { route_active_changed (); }, gui);
	name_changed ();
	update_send_box ();
	connect_to_pan ();
	_panners.setup_pan ();
	// With no audio outputs there is nothing to pan, so the panners are hidden.
	if (has_audio_outputs ()) {
		_panners.show_all ();
	} else {
		_panners.hide_all ();
	}
	prev_next_changed ();
	reset_strip_style ();
	set_button_names ();
}

// Brings the strip in line with the session. A bus that is still there is kept and only its rows
// and arrows are redone, because set_route() would stop listening to it. If the bus has gone, the
// first in order takes its place.
void
FoldbackStrip::refresh ()
{
	std::vector<shared_ptr<Route>> const b = busses ();
	if (b.empty ()) {
		set_route (shared_ptr<Route> ());
		return;
	}
	if (!_route || std::find (b.begin (), b.end (), _route) == b.end ()) {
		set_route (b.front ());
	} else {
		update_send_box ();
		prev_next_changed ();
	}
}

void
FoldbackStrip::previous_button_clicked ()
{
	std::vector<shared_ptr<Route>> const b = busses ();
	if (b.size () < 2) {
		return;
	}
	/* the bus before this one; none before the first (no wrap-around) */
	shared_ptr<Route> candidate;
	// With buses A, B and C and B on show, the loop keeps A and stops at B, so A is chosen. With A
	// on show it stops before there is a candidate, and nothing happens.
	for (shared_ptr<Route> const& r : b) {
		if (r == _route) {
			break;
		}
		candidate = r;
	}
	if (candidate) {
		set_route (candidate);
	}
}

void
FoldbackStrip::next_button_clicked ()
{
	std::vector<shared_ptr<Route>> const b = busses ();
	if (b.size () < 2) {
		return;
	}
	// Stopping one short of the end keeps b[i + 1] in range, and means that the last bus finds no
	// match and stays on show.
	for (size_t i = 0; i + 1 < b.size (); ++i) {
		if (b[i] == _route) {
			set_route (b[i + 1]);
			// The return is needed: _route is now b[i + 1], so the next pass would match again and
			// the strip would run on to the last bus.
			return;
		}
	}
}

// The arrows do not wrap, so each is off at its own end. With A, B and C, A turns off previous, C
// turns off next and B neither; a single bus turns off both.
void
FoldbackStrip::prev_next_changed ()
{
	std::vector<shared_ptr<Route>> const b = busses ();
	_previous.set_sensitive (b.size () >= 2 && b.front () != _route);
	_next.set_sensitive (b.size () >= 2 && b.back () != _route);
}

// The connections go first, so that no sender's notice starts a rebuild midway. Each row leaves
// the box before it is deleted, and the vector is emptied so that no dead pointer is left for the
// next call.
void
FoldbackStrip::clear_send_box ()
{
	_send_connections.drop_connections ();
	for (FoldbackSendRow* row : _rows) {
		_send_display.remove (*row);
		delete row;
	}
	_rows.clear ();
}

// May run from a sender's own processors_changed: clear_send_box() drops that connection, and the
// loop below makes a new one for each route that still sends here.
void
FoldbackStrip::update_send_box ()
{
	clear_send_box ();
	if (!_route || !session ()) {
		return;
	}
	std::vector<shared_ptr<Route>> senders;
	for (shared_ptr<Route> const& r : *session ()->routes ().get_routes ()) {
		if (r != _route && r->foldback_send_for (*_route)) {
			senders.push_back (r);
		}
	}
	std::stable_sort (senders.begin (), senders.end (),
			  [] (shared_ptr<Route> const& x, shared_ptr<Route> const& y) {
				  return x->presentation_info ().order () < y->presentation_info ().order ();
			  });
	for (shared_ptr<Route> const& r : senders) {
		FoldbackSendRow* row = new FoldbackSendRow (r->foldback_send_for (*_route), r, _route, _strip_width);
		_send_display.pack_start (*row, false, false);
		_rows.push_back (row);
		// Removing a send changes its route's processors, so this is how a row's "Remove This
		// Send" leads to a new list.
		r->processors_changed.connect (
			_send_connections, invalidator (*this), [this] () { update_send_box (); },
			Guikit::UI::instance ());
	}
}

// Points the current delivery and the panners at the bus's main outs. drop_send() has to come
// first, because it stops the metering of the send that current_delivery still names.
void
FoldbackStrip::revert_to_default_display ()
{
	if (!_route) {
		return;
	}
	drop_send ();
	set_current_delivery (_route->main_outs ());
	_panners.set_panner (_route->main_outs ()->panner_shell (), _route->main_outs ()->panner ());
	update_panner_choices ();
	_panners.setup_pan ();
	_panners.set_send_drawing_mode (false);
	if (has_audio_outputs ()) {
		_panners.show_all ();
	} else {
		_panners.hide_all ();
	}
	reset_strip_style ();
}

// If current_delivery is empty or not a Send, the cast gives null and only the buttons and the
// knob are made usable again.
void
FoldbackStrip::drop_send ()
{
	if (shared_ptr<Send> s = boost::dynamic_pointer_cast<Send> (current_delivery)) {
		s->set_metering (false);
	}
	_output_button->set_sensitive (true);
	set_invert_sensitive (true);
	solo_button->set_sensitive (true);
	_comment_button.set_sensitive (true);
	_level.set_sensitive (true);
	set_button_names ();
}

void
FoldbackStrip::set_current_delivery (shared_ptr<Delivery> d)
{
	// Stored before the signal, so that a listener reading current_delivery finds the new one.
	current_delivery = d;
	DeliveryChanged (current_delivery); /* EMIT SIGNAL */
}

void
FoldbackStrip::update_output_display ()
{
	_output_button->update ();
	_panners.setup_pan ();
	if (has_audio_outputs ()) {
		_panners.show_all ();
	} else {
		_panners.hide_all ();
	}
}

// Waits for the main loop to be idle, so the panner choices are worked out after the present
// change has been handled.
void
FoldbackStrip::io_changed_proxy ()
{
	Glib::signal_idle ().connect_once (sigc::mem_fun (*this, &FoldbackStrip::update_panner_choices), 200);
}

void
FoldbackStrip::update_panner_choices ()
{
	if (!_route || !_route->panner_shell ()) {
		return;
	}
	// Without a panner the inputs are taken to equal the outputs; with one, its own input count is
	// used. Two outputs and a panner with one input ask for panners from 1 to 2.
	uint32_t const out = _route->output ()->n_ports ().n_audio ();
	uint32_t in = out;
	if (shared_ptr<Panner> p = _route->panner ()) {
		in = p->in ();
	}
	_panners.set_available_panners (PannerManager::instance ().get_available_panners (in, out));
}

// Binds the panner only when it is a different object, so a notice that leaves it in place does
// not bind it again; the choices are refreshed either way.
void
FoldbackStrip::connect_to_pan ()
{
	if (_route && _route->panner ()) {
		if (_panners.panner () != _route->panner ()) {
			_panners.set_panner (_route->panner_shell (), _route->panner ());
		}
		update_panner_choices ();
	}
}

void
FoldbackStrip::name_changed ()
{
	std::string const n = _route ? _route->name () : std::string ();
	_name.set_text (n);
	_name.set_tooltip_markup (Guikit::markup_escape_text (n));
}

void
FoldbackStrip::route_property_changed (Kiln::PropertyChange const&)
{
	name_changed ();
}

// The tooltip has the whole comment, the button only its first word: "Drummer wedge mix" shows as
// "Drummer". A comment without blanks is shown whole, as substr() accepts npos, and one that
// starts with a blank gives an empty word, so the standard label is used.
void
FoldbackStrip::setup_comment_button ()
{
	std::string const c = _route ? _route->comment () : std::string ();
	_comment_button.set_tooltip_text (c.empty () ? _ ("Click to add/edit comments") : c);
	if (c.empty ()) {
		_comment_button.set_name ("generic button");
		_comment_button.set_text (_ ("Comments"));
		return;
	}
	_comment_button.set_name ("comment button");
	std::string const first = c.substr (0, c.find_first_of (" \t\n"));
	_comment_button.set_text (first.empty () ? _ ("Comments") : first);
}

void
FoldbackStrip::reset_strip_style ()
{
	// A strip without a bus takes the look of an active one.
	set_name (!_route || _route->active () ? "FoldbackBusStripBase" : "AudioBusStripBaseInactive");
}

// The listen button is there only while the configuration makes solo a listen control. The
// constructor's ParameterChanged handler calls this again when that setting or the listen position
// changes.
void
FoldbackStrip::set_button_names ()
{
	if (!Config->get_solo_control_is_listen_control ()) {
		solo_button->hide ();
		return;
	}
	solo_button->set_sensitive (true);
	solo_button->show ();
	solo_button->set_tooltip_text (_ ("Listen on monitor"));
	ListenPosition const p = Config->get_listen_position ();
	if (p == AfterFaderListen || p == PreFaderListen) {
		solo_button->set_text (_ ("Listen"));
	}
}

// Takes ownership of m and deletes the menu before it. A left click hangs the menu from the name
// button; any other button opens it at the pointer.
void
FoldbackStrip::popup (Gtk::Menu* m, GdkEventButton* ev)
{
	_menu.reset (m);
	if (ev->button == 1) {
		Guikit::anchored_menu_popup (m, &_name, "", 1, ev->time);
	} else {
		m->popup (ev->button, ev->time);
	}
}

// Left lists the other buses, right offers operations on this one, and any other press passes on.
bool
FoldbackStrip::name_button_button_press (GdkEventButton* ev)
{
	if (ev->button == 1) {
		popup (build_route_select_menu (), ev);
		return true;
	}
	if (ev->button == 3) {
		popup (build_route_ops_menu (), ev);
		return true;
	}
	return false;
}

bool
FoldbackStrip::send_button_press (GdkEventButton* ev)
{
	if (ev->button != 3) {
		return false;
	}
	popup (build_sends_menu (), ev);
	return true;
}

namespace {

// The item is managed, so the menu owns it, and the pointer returned is good only as long as the
// menu.
Gtk::MenuItem*
add_item (Gtk::Menu* m, std::string const& text, sigc::slot<void> const& act)
{
	Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (text));
	i->signal_activate ().connect (act);
	m->append (*i);
	return i;
}

void
add_separator (Gtk::Menu* m)
{
	m->append (*Gtk::manage (new Gtk::SeparatorMenuItem));
}

} // namespace

Gtk::Menu*
FoldbackStrip::build_route_select_menu ()
{
	Gtk::Menu* m = new Gtk::Menu;
	m->set_name ("SorrelContextMenu");
	for (shared_ptr<Route> const& r : busses ()) {
		if (r != _route) {
			// The menu outlives its popup, so it holds each bus weakly and does not keep a removed
			// one alive. If the bus has gone, lock() gives null and the item does nothing.
			boost::weak_ptr<Route> w (r);
			add_item (m, r->name (), [this, w] () {
				if (shared_ptr<Route> b = w.lock ()) {
					set_route (b);
				}
			});
		}
	}
	m->show_all ();
	return m;
}

Gtk::Menu*
FoldbackStrip::build_route_ops_menu ()
{
	Gtk::Menu* m = new Gtk::Menu;
	m->set_name ("SorrelContextMenu");
	// Without a bus the menu is empty but not null, so popup() can take it as usual.
	if (!_route) {
		return m;
	}
	add_item (m, _ ("Comments..."), [this] () { open_comment_editor (); });
	add_item (m, _ ("Outputs..."), [this] () { edit_output_configuration (); });
	add_separator (m);
	add_item (m, _ ("Save As Template..."), [this] () { save_as_template (); });
	add_item (m, _ ("Rename..."), [this] () { route_rename (); });
	add_separator (m);

	/* set before it is connected, so building the menu never switches the bus */
	Gtk::CheckMenuItem* active = Gtk::manage (new Gtk::CheckMenuItem (_ ("Active")));
	bool const was_active = _route->active ();
	active->set_active (was_active);
	// Read once as the menu is built: the bus cannot be switched here if the transport was rolling
	// at that moment.
	active->set_sensitive (!session () || !session ()->transport ().transport_rolling ());
	// was_active is captured by value, so the item asks for the opposite of what the menu showed,
	// even if the bus has changed since.
	active->signal_activate ().connect ([this, was_active] () { set_route_active (!was_active, false); });
	m->append (*active);
	add_separator (m);

	Gtk::CheckMenuItem* denormal = Gtk::manage (new Gtk::CheckMenuItem (_ ("Protect Against Denormals")));
	denormal_menu_item = denormal;
	denormal->signal_activate ().connect ([this] () { toggle_denormal_protection (); });
	denormal->set_active (_route->denormal_protection ());
	m->append (*denormal);
	add_separator (m);

	add_item (m, _ ("Remove"), [this] () { remove_current_fb (); });
	m->show_all ();
	return m;
}

Gtk::Menu*
FoldbackStrip::build_sends_menu ()
{
	Gtk::Menu* m = new Gtk::Menu;
	m->set_name ("SorrelContextMenu");
	add_item (m, _ ("Assign selected tracks (prefader)"), [this] () { create_selected_sends (false); });
	add_item (m, _ ("Assign selected tracks and buses (prefader)"), [this] () { create_selected_sends (true); });
	add_item (m, _ ("Copy track/bus gains to sends"), [this] () { set_sends_gain (0); });
	add_item (m, _ ("Set sends gain to -inf"), [this] () { set_sends_gain (1); });
	add_item (m, _ ("Set sends gain to 0dB"), [this] () { set_sends_gain (2); });
	m->show_all ();
	return m;
}

void
FoldbackStrip::set_sends_gain (int how)
{
	if (!_route || !session ()) {
		return;
	}
	for (shared_ptr<Route> const& r : *session ()->routes ().get_routes ()) {
		shared_ptr<FoldbackSend> f = r->foldback_send_for (*_route);
		if (!f) {
			continue;
		}
		double const g = how == 0 ? r->gain_control ()->get_value () : how == 1 ? 0.0 : 1.0;
		f->gain_control ()->set_value (g, Kiln::Controllable::NoGroup);
	}
}

void
FoldbackStrip::create_selected_sends (bool include_busses)
{
	if (!_route || !session ()) {
		return;
	}
	// A copy, so that every send goes to the same bus even if _route changes during the loop.
	shared_ptr<Route> const bus = _route;
	for (shared_ptr<Route> const& r : *session ()->routes ().get_routes ()) {
		PresentationInfo::Flag const f = r->presentation_info ().flags ();
		bool const wanted = include_busses ? (f & PresentationInfo::MixerRoutes) != 0
						   : (f & PresentationInfo::AudioTrack) != 0;
		// The flags and the selection alone could let the master, the monitor or this bus through,
		// so each is ruled out by name.
		if (!wanted || !r->is_selected () || r->is_master () || r->is_monitor () || r == bus) {
			continue;
		}
		/* the menu says prefader: a monitor mix does not follow the faders */
		bool const had = (bool) r->foldback_send_for (*bus);
		shared_ptr<FoldbackSend> const send = r->add_foldback_send (bus);
		// had was read before the send was added, since afterwards it would be true for a new send
		// too. A send that was already there keeps its own fader setting.
		if (send && !had) {
			send->pre_fader_control ()->set_value (1, Kiln::Controllable::NoGroup);
		}
	}
}

// The strip moves off the bus before the session removes it, and gone keeps the bus alive
// meanwhile. The first other bus in order takes over, not the nearest: with A, B and C, removing C
// brings A.
void
FoldbackStrip::remove_current_fb ()
{
	clear_send_box ();
	shared_ptr<Route> const gone = _route;
	Session* s = session ();
	if (!gone || !s) {
		return;
	}
	shared_ptr<Route> other;
	for (shared_ptr<Route> const& r : busses ()) {
		if (r != gone) {
			other = r;
			break;
		}
	}
	if (other) {
		set_route (other);
		s->routes ().remove_route (gone);
		// set_route() still counted the removed bus. With A and B, removing A first leaves
		// previous on for B; this second look turns both arrows off.
		prev_next_changed ();
	} else {
		/* the last one: the mixer drops the strip once the bus has gone */
		set_route (shared_ptr<Route> ());
		s->routes ().remove_route (gone);
	}
}
