/*
 * Builds the column of widgets that shows and controls one route, and binds it again when another
 * route is to be shown. init() makes the widgets and their lasting connections once, with no
 * route. set_route() may then run many times: it takes out what the last binding placed, shows the
 * sections that suit a master, mix bus or ordinary route, and connects to the route's signals.
 * Those handlers refresh single parts, such as the trim, gain and pan controls. Presses on the
 * section switchers go to the mixer, and sync_switchers() applies a chosen state to the strip.
 */
#include "mixer/mixer_strip.h"

#include <cmath>
#include <optional>
#include <sys/time.h>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/string_convert.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/meter.h"
#include "sorrel/midi_track.h"
#include "sorrel/panner_shell.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route_group.h"
#include "sorrel/send.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"

#include "config/control_touch.h"
#include "config/i18n.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "console/marten_bus_strip.h"
#include "console/marten_bus_switcher.h"
#include "console/marten_ctrls_switcher.h"
#include "console/marten_eq.h"
#include "console/marten_eq_switcher.h"
#include "console/marten_strip_fader.h"
#include "console/marten_widgets.h"
#include "controls/sorrel_icon.h"
#include "lanes/route_group_menu.h"
#include "mixer/mixer_ui.h"
#include "strip/meter_scales.h"

using namespace SORREL;
using SorrelWidgets::SorrelButton;

// Emitted from the destructor with the address of the dying strip, so a listener must not keep the
// pointer for later use.
Kiln::Signal1<void, MixerStrip*> MixerStrip::CatchDeletion;
// Shared by all strips and not owning: the destructor clears it when the strip it points to goes,
// or it would dangle.
MixerStrip* MixerStrip::_entered_mixer_strip = 0;

// The other constructor has finished by the time set_route() runs, so the widgets that it places
// already exist.
MixerStrip::MixerStrip (Mixer_UI& mx, Session* sess, boost::shared_ptr<Route> rt, bool in_mixer)
	: MixerStrip (mx, sess, in_mixer)
{
	set_route (rt);
}

// The level meter, meter point button and gain automation button are the ones inside gpm, not new
// widgets, so gpm has to be initialised before them, which the order of declaration decides. The
// processor box asks the mixer for the plugin selector through a callback, so the mixer must
// outlive the strip.
MixerStrip::MixerStrip (Mixer_UI& mx, Session* sess, bool in_mixer)
	: SessionHandlePtr (sess)
	, RouteUI (sess)
	, midi_input_enable_button (0)
	, comment_button (_ ("Comments"))
	, gpm (sess, 250)
	, level_meter (gpm.level_meter ())
	, meter_point_button (gpm.meter_point_button)
	, gain_automation_button (gpm.gain_automation_state_button)
	, control_slave_ui (sess)
	, mixer (mx)
	, embedded (false)
	, packed (false)
	, mixer_owned (in_mixer)
	, width (-1)
	, width_owner (0)
	, slate_time (0)
	, slate_pending (false)
	, _slate (0)
	, processor_box (
		  sess, [&mx] () { return mx.plugin_selector (); }, mx.selection (), this, in_mixer)
	, panner_ui (sess)
	, record_monitor_table (2, 2)
	, solo_iso_table (1, 2)
	, bottom_table (1, 3)
	, eq_canvas (0)
	, bus_strip_canvas (0)
	, fader_canvas (0)
	, gain_entry_table (1, 2, true)
	, ctrl_switcher_canvas (0)
	, eq_switcher_canvas (0)
	, bus_switcher_canvas (0)
	, spill_canvas (0)
	, plugin_insert_count (0)
	, route_ops_menu (0)
	, group_menu (0)
	, element_visibility ("mixer-element-visibility")
	, suspend_menu_callbacks (false)
	, _comment_window (0)
	, _comment_area (0)
{
	init ();
	if (!in_mixer) {
		/* the editor's strip outlives the routes it shows */
		_self_delete = false;
	}
}

MixerStrip::~MixerStrip ()
{
	// Goes out before anything is torn down, so a listener still gets a strip whose widgets and
	// route can be read.
	CatchDeletion (this); /* EMIT SIGNAL */
	if (_entered_mixer_strip == this) {
		_entered_mixer_strip = 0;
	}
	// The rapid timer and the UI configuration go on after the strip is gone; neither may call
	// into it while it comes apart.
	slate_reset_connection.disconnect ();
	ui_config_connection.disconnect ();
	// Any of these may never have been made; deleting a null pointer does nothing.
	delete route_ops_menu;
	delete group_menu;
	delete _comment_window;
	/* a send is metered only while it is shown */
	if (boost::shared_ptr<Send> s = boost::dynamic_pointer_cast<Send> (current_delivery)) {
		s->set_metering (false);
	}
	/* the route view base owns these and deletes them: out of our tables
	 * first */
	for (Gtk::Widget* w : { (Gtk::Widget*) rec_enable_button, (Gtk::Widget*) monitor_input_button,
				(Gtk::Widget*) monitor_disk_button, (Gtk::Widget*) &_invert_buttons_box,
				(Gtk::Widget*) mute_button, (Gtk::Widget*) solo_button }) {
		// The tables are members of this class and are destroyed before the base class destructor
		// runs, so the buttons must leave while both sides still exist.
		if (w && w->get_parent ()) {
			w->get_parent ()->remove (*w);
		}
	}
}

// Runs once from the constructor, before a route is bound, so nothing here may read the route.
// What depends on the route's kind, such as which widgets show in the bottom table, is only
// prepared here and decided in set_route().
void
MixerStrip::init ()
{
	_entered_mixer_strip = 0;
	route_ops_menu = 0;
	width_owner = 0;

	std::string tip = _ ("Click to toggle the width of this mixer strip.");
	if (mixer_owned) {
		tip += '\n';
		tip += string_compose (_ ("%1-%2-click to toggle the width of all strips."),
				       Guikit::Keyboard::primary_modifier_name (),
				       Guikit::Keyboard::modifier_name (Guikit::Keyboard::TertiaryModifier));
	}
	width_button.set_icon (SorrelWidgets::SorrelIcon::render_icon,
			       SorrelWidgets::SorrelIcon::icon_data (SorrelWidgets::SorrelIcon::StripWidth));
	width_button.set_tooltip_text (tip);
	hide_button.set_icon (SorrelWidgets::SorrelIcon::render_icon,
			      SorrelWidgets::SorrelIcon::icon_data (SorrelWidgets::SorrelIcon::CloseCross));
	hide_button.set_tooltip_text (_ ("Hide this mixer strip"));

	input_button_box.set_spacing (2);
	input_button.set_text (_ ("Input"));
	input_button.set_name ("mixer strip button");
	input_button_box.pack_start (input_button, true, true);
	output_button.set_text (_ ("Output"));
	output_button.set_name ("mixer strip button");

	meter_point_button.set_name ("mixer strip button");
	bottom_table.attach (meter_point_button, 4, 6, 0, 1);

	hide_button.set_events (hide_button.get_events () & ~(Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK));

	solo_isolated_led = Gtk::manage (new SorrelButton);
	solo_isolated_led->set_elements (SorrelButton::led_default_elements);
	solo_isolated_led->show ();
	// Keeps a show_all() on a container from changing this button: it is shown once above, and
	// later changes have to call show() or hide() on the button itself.
	solo_isolated_led->set_no_show_all (true);
	solo_isolated_led->set_name ("solo isolate");
	solo_isolated_led->add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	// The false argument connects the handler ahead of the button's default one, and a handler
	// that returns true ends the event there. The same holds for the other press and release
	// handlers connected with false below.
	solo_isolated_led->signal_button_release_event ().connect (
		sigc::mem_fun (static_cast<RouteUI&> (*this), &RouteUI::solo_isolate_button_release), false);
	solo_isolated_led->set_tooltip_text (_ ("Isolate Solo"));

	solo_safe_led = Gtk::manage (new SorrelButton);
	solo_safe_led->set_elements (SorrelButton::led_default_elements);
	solo_safe_led->show ();
	solo_safe_led->set_no_show_all (true);
	solo_safe_led->set_name ("solo safe");
	solo_safe_led->add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	solo_safe_led->signal_button_release_event ().connect (
		sigc::mem_fun (static_cast<RouteUI&> (*this), &RouteUI::solo_safe_button_release), false);
	solo_safe_led->set_tooltip_text (_ ("Lock Solo Status"));
	solo_safe_led->set_text (C_ ("SoloLock", "Lock"));
	solo_isolated_led->set_text (_ ("Iso"));

	solo_iso_table.set_homogeneous (true);
	solo_iso_table.set_spacings (2);
	solo_iso_table.attach (*solo_isolated_led, 0, 1, 0, 1);
	solo_iso_table.attach (*solo_safe_led, 1, 2, 0, 1);
	solo_iso_table.show ();

	record_monitor_table.set_homogeneous (true);
	record_monitor_table.set_row_spacings (2);
	record_monitor_table.set_col_spacings (2);
	record_monitor_table.resize (1, 3);
	record_monitor_table.attach (*monitor_input_button, 1, 2, 0, 1);
	record_monitor_table.attach (*monitor_disk_button, 2, 3, 0, 1);
	record_monitor_table.show ();

	// The vertical group gives its members one common height, that of the tallest request: with
	// requests of 18, 20, 20 and 22 pixels all four get 22. The horizontal group does the same for
	// the widths of the Iso and Lock buttons.
	button_size_group = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_VERTICAL);
	solo_size_group = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL);
	button_size_group->add_widget (_invert_buttons_box);
	button_size_group->add_widget (comment_button);
	button_size_group->add_widget (input_button);
	button_size_group->add_widget (output_button);
	solo_size_group->add_widget (*solo_isolated_led);
	solo_size_group->add_widget (*solo_safe_led);

	bottom_table.set_spacings (2);
	bottom_table.set_border_width (1);
	bottom_table.set_homogeneous (true);
	// Row 0 uses six columns in pairs: gain automation in 0 to 2, the group in 2 to 4, the meter
	// point in 4 to 6. Six columns also split into the two halves that row 1 needs. The table is
	// made smaller than this and grows as children are attached.
	bottom_table.attach (group_button, 2, 4, 0, 1);
	gain_automation_button.set_name ("mixer strip button");
	gain_automation_button.set_tooltip_text (_ ("Fader automation mode"));
	bottom_table.attach (gain_automation_button, 0, 2, 0, 1);

	name_button.set_name ("mixer strip button");
	name_button.set_text_ellipsize (Pango::ELLIPSIZE_END);
	name_button.signal_size_allocate ().connect (sigc::mem_fun (*this, &MixerStrip::name_button_resized), true);

	group_button.set_tooltip_text (_ ("Mix group"));
	group_button.set_name ("mixer strip button");
	group_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerStrip::select_route_group),
							   false);
	name_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerStrip::name_button_button_press),
							  false);
	number_button.signal_button_press_event ().connect (
		sigc::mem_fun (*this, &MixerStrip::number_button_button_press), false);

	comment_button.set_name ("mixer strip button");
	comment_button.set_text_ellipsize (Pango::ELLIPSIZE_END);
	comment_button.signal_clicked.connect (sigc::mem_fun (*this, &MixerStrip::toggle_comment_editor));
	comment_button.signal_size_allocate ().connect (sigc::mem_fun (*this, &MixerStrip::comment_button_resized),
							true);

	// The knob grows with the UI scale but does not get below 19 pixels: a scale of 2 gives 38,
	// while 0.8 gives 15.2, which is rounded to 15 and raised to 19.
	int const knob = std::max (19, (int) rint (19.0 * UIConfiguration::instance ().get_ui_scale ()));
	trim_knob.set_size_request (knob, knob);
	trim_knob.set_tooltip_prefix (_ ("Trim: "));
	trim_knob.set_name ("trim knob");
	trim_knob.set_no_show_all (true);
	trim_knob.StartGesture.connect (sigc::mem_fun (*this, &MixerStrip::trim_start_touch));
	trim_knob.StopGesture.connect (sigc::mem_fun (*this, &MixerStrip::trim_end_touch));

	strip_vbox.set_border_width (0);
	ctrls_box.set_border_width (1);
	ctrls_box.set_spacing (2);

	width_button.set_name ("mixer strip button");
	hide_button.set_name ("mixer strip button");
	width_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerStrip::width_button_pressed),
							   false);
	hide_button.signal_clicked.connect (sigc::mem_fun (*this, &MixerStrip::hide_clicked));

	width_hide_box.set_spacing (2);
	width_hide_box.pack_start (width_button, false, true);
	width_hide_box.pack_start (number_button, true, true);
	width_hide_box.pack_end (hide_button, false, true);

	number_button.set_text ("-");
	number_button.set_no_show_all (true);
	number_button.set_name ("tracknumber label");
	number_button.set_fixed_colors (0x80808080, 0x80808080);
	number_button.set_alignment (0.5, 0.5);
	/* presses reach the strip's own handlers too */
	number_button.set_fallthrough_to_parent (true);

	/* the fader area: trim and panner, then the gain meter */
	level_meter.set_name ("LevelMeter");
	gpm.set_fader_name ("MixerGainFader");
	gpm.fader ().set_tooltip_text (_ ("Fader"));
	fader_box.set_spacing (2);
	fader_box.set_border_width (2);
	fader_box.pack_start (gpm, true, true);
	fader_column.set_spacing (2);
	Gtk::HBox* trim_row = Gtk::manage (new Gtk::HBox);
	trim_row->pack_start (trim_knob, false, false);
	trim_row->show ();
	fader_column.pack_start (*trim_row, false, false);
	fader_column.pack_start (panner_ui, false, false);
	/* mute and solo sit with the fader */
	Gtk::HBox* mute_solo = Gtk::manage (new Gtk::HBox (true, 2));
	// Both buttons belong to the route view base; this row only holds them until the destructor
	// takes them out.
	mute_solo->pack_start (*mute_button, true, true);
	mute_solo->pack_start (*solo_button, true, true);
	mute_solo->show ();
	fader_column.pack_start (*mute_solo, false, false);
	fader_column.pack_start (fader_box, false, false);

	// Has to come before the packing below, which uses fader_canvas. It also puts the still empty
	// controls box into the strip, and the next lines fill that box.
	build_console_sections ();

	ctrls_box.pack_start (record_monitor_table, false, false);
	ctrls_box.pack_start (input_button_box, false, false);
	ctrls_box.pack_start (comment_button, false, false);

	// These three share row 1: the output button spans all six columns, the other two take three
	// each. set_route() shows either the output button, for the master, or the other two, so a
	// bound strip does not draw them over each other.
	bottom_table.attach (output_button, 0, 6, 1, 2);
	bottom_table.attach (control_slave_ui, 0, 3, 1, 2);
	bottom_table.attach (_invert_buttons_box, 3, 6, 1, 2);

	/* from the bottom: the bottom table, the gain entry and peak display,
	 * the fader section; the name button over it anchors the route menu.
	 * The gain meter, trim knob and panner are bound but not placed: the
	 * fader section shows them */
	for (Gtk::Widget* w : { (Gtk::Widget*) &gpm.gain_display, (Gtk::Widget*) &gpm.peak_display }) {
		// A GTK widget can have just one parent, so a readout that gpm has already placed is taken
		// out before the table gets it.
		if (w->get_parent ()) {
			w->get_parent ()->remove (*w);
		}
	}
	gain_entry_table.attach (gpm.gain_display, 0, 1, 0, 1);
	gain_entry_table.attach (gpm.peak_display, 1, 2, 0, 1);
	for (Gtk::Entry* e : { (Gtk::Entry*) &gpm.gain_display, (Gtk::Entry*) &gpm.peak_display }) {
		// Runs at each new allocation, so the text is fitted again when the strip changes width.
		// The captured entry belongs to gpm.
		e->signal_size_allocate ().connect (
			[this, e] (Gtk::Allocation& a) { fit_readout (*e, a.get_width ()); });
	}
	strip_vbox.pack_end (bottom_table, false, false);
	strip_vbox.pack_end (gain_entry_table, false, false);
	strip_vbox.pack_end (*fader_canvas, false, false);
	strip_vbox.pack_end (name_button, false, false);
	// Connected to run after the canvas's own handler, so a press that is handled there does not
	// arrive here.
	fader_canvas->signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerStrip::chan_strip_button_press),
							    true);

	strip_frame.add (strip_vbox);
	strip_frame.set_shadow_type (Gtk::SHADOW_IN);
	strip_frame.set_name ("BaseFrame");
	strip_frame.set_border_width (0);
	set_border_width (0);
	add (strip_frame);

	// Sets the base state alone, so the call after it is a real change from selected to unselected
	// and not a repeat of the current state.
	Selectable::set_selected (true);
	set_selected (false);
	packed = false;
	embedded = false;

	input_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerStrip::input_press), false);
	input_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &MixerStrip::input_release), false);
	input_button.set_text_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	output_button.set_text_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	input_button.signal_size_allocate ().connect (sigc::mem_fun (*this, &MixerStrip::input_button_resized), true);
	output_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &MixerStrip::output_press), false);
	output_button.signal_button_release_event ().connect (sigc::mem_fun (*this, &MixerStrip::output_release),
							      false);
	output_button.signal_size_allocate ().connect (sigc::mem_fun (*this, &MixerStrip::output_button_resized), true);

	// slate_reset() is polled for the life of the strip; slate_pending lets it return at once
	// while there is no text to take back.
	slate_reset_connection = Timers::rapid_connect (sigc::mem_fun (*this, &MixerStrip::slate_reset));
	slate_time = 0;
	slate_pending = false;

	width = -1;

	set_name ("AudioTrackStripBase");
	add_events (Gdk::BUTTON_RELEASE_MASK | Gdk::KEY_PRESS_MASK | Gdk::KEY_RELEASE_MASK | Gdk::ENTER_NOTIFY_MASK |
		    Gdk::LEAVE_NOTIFY_MASK);
	// The key masks above are not enough: a widget that cannot take the focus is not given key
	// events by its window in the normal way.
	set_can_focus (true);

	Guikit::UI* gui = Guikit::UI::instance ();
	AudioEngine::instance ()->PortConnectedOrDisconnected.connect (
		*this, invalidator (*this),
		[this] (std::string a, std::string b, bool) { port_connected_or_disconnected (a, b); }, gui);

	// The signals connected below report later changes only, so the present setting is applied by
	// hand first.
	parameter_changed ("mixer-element-visibility");
	ui_config_connection = UIConfiguration::instance ().ParameterChanged.connect (
		sigc::mem_fun (*this, &MixerStrip::parameter_changed));
	SORREL::Config->ParameterChanged.connect (
		config_connections, invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui);
	// The session may be null; then only the global and UI settings are followed.
	if (Session* s = session ()) {
		s->config.ParameterChanged.connect (
			config_connections, invalidator (*this), [this] (std::string k) { parameter_changed (k); },
			gui);
	}

	signal_enter_notify_event ().connect (sigc::mem_fun (*this, &MixerStrip::mixer_strip_enter_event), true);
	signal_leave_notify_event ().connect (sigc::mem_fun (*this, &MixerStrip::mixer_strip_leave_event), true);

	gpm.MeterButtonPressed.connect_same_thread (
		level_meter_connection, [this] (GdkEventButton* ev) { return level_meter_button_press (ev); });

	for (SorrelButton* b :
	     { static_cast<SorrelButton*> (&input_button), static_cast<SorrelButton*> (&output_button), solo_safe_led,
	       solo_isolated_led, &comment_button, &group_button, &meter_point_button, &gain_automation_button }) {
		b->set_layout_font (
			SORREL_UI_UTILS::sanitized_font (UIConfiguration::instance ().get_SmallFont ().to_string ()));
	}
}

/* ---- AxisView ---- */

std::string
MixerStrip::name () const
{
	return _route ? _route->name () : std::string ();
}

Gdk::Color
MixerStrip::color () const
{
	return route_color ();
}

boost::shared_ptr<Stripable>
MixerStrip::stripable () const
{
	return RouteUI::stripable ();
}

std::string
MixerStrip::state_id () const
{
	// Needs a bound route. The key is built from the route's id, so it does not depend on the
	// name.
	return string_compose ("strip %1", _route->id ().to_s ());
}

bool
MixerStrip::marked_for_display () const
{
	// Needs a bound route. The stored flag means hidden, so the answer is its inverse, and
	// set_marked_for_display() turns its argument round in the same way.
	return !(_route->presentation_info ().flags () & PresentationInfo::Hidden);
}

bool
MixerStrip::set_marked_for_display (bool yn)
{
	return mark_hidden (!yn);
}

void
MixerStrip::hide_clicked ()
{
	// The button is dead while the strip is being hidden, so a second click cannot start it again.
	// Both branches must leave the strip alive, since the button is switched on again after them.
	hide_button.set_sensitive (false);
	if (embedded) {
		Hidden (); /* EMIT SIGNAL */
	} else {
		mixer.hide_strip (this);
	}
	hide_button.set_sensitive (true);
}

/* ---- route binding ---- */

void
MixerStrip::set_route (boost::shared_ptr<Route> rt)
{
	/* 1: what the previous binding placed */
	for (Gtk::Widget* w : { (Gtk::Widget*) rec_enable_button, (Gtk::Widget*) monitor_input_button,
				(Gtk::Widget*) monitor_disk_button }) {
		// These buttons outlive a binding, and a widget that still has a parent cannot be attached
		// again. A strip that goes from a track to a bus also needs them gone, as only the track
		// case attaches them further down.
		if (w->get_parent ()) {
			record_monitor_table.remove (*w);
		}
	}
	if (group_button.get_parent ()) {
		bottom_table.remove (group_button);
	}

	// Has to come before the steps that follow: is_track(), midi_track(), bind_gain() and others
	// below work on the route that the base holds.
	RouteUI::set_route (rt);
	control_slave_ui.set_stripable (rt);
	input_button.set_route (rt, this);
	output_button.set_route (rt, this);
	for (MartenStripCanvas* c : console_canvases) {
		/* the strip deletes its sections: never the sections themselves */
		c->set_route (rt, false);
		c->queue_resize ();
	}
	// With a null route the strip has been let go by now: the parts above have been given the null
	// route, and the code below reads the route without a check.
	if (!rt) {
		return;
	}
	// The strip may still show a send of the previous route. connect_to_pan() returns early in
	// that state, so the send's panner would stay in place.
	revert_to_default_display ();

	bool const master = rt->is_master ();
	bool const mix_bus = rt->mix_bus_number () != 0;
	// Decides most of the layout. A mix bus is neither master nor plain: it gets the bus and spill
	// sections as the master does, yet keeps the group button, the control slaves and the solo
	// button, which the master loses.
	bool const plain = !master && !mix_bus;
	for (MartenStripCanvas* c : { ctrl_switcher_canvas, eq_switcher_canvas, bus_switcher_canvas }) {
		c->set_visible (plain);
	}
	spill_canvas->set_visible (!plain);

	/* the console sections of the kind: EQ and switchers for tracks and
	 * ordinary busses; the bus section for master and mix busses */
	if (eq_canvas) {
		eq_canvas->set_visible (plain);
	}
	if (bus_strip_canvas) {
		bus_strip_canvas->set_visible (!plain);
	}
	ctrls_box.hide ();
	if (!master) {
		bottom_table.attach (group_button, 2, 4, 0, 1);
	}
	record_monitor_table.set_visible (plain);
	solo_iso_table.set_sensitive (!master);
	output_button.set_visible (master);
	_invert_buttons_box.set_visible (!master);
	control_slave_ui.set_visible (!master);

	hide_master_spacer (false);

	if (is_track ()) {
		monitor_input_button->show ();
		monitor_disk_button->show ();
	} else {
		monitor_input_button->hide ();
		monitor_disk_button->hide ();
	}

	update_trim_control ();

	if (boost::shared_ptr<MidiTrack> mt = midi_track ()) {
		// The button is made when the strip first gets a MIDI track and kept while further MIDI
		// tracks follow, so it is packed only when new. Its state is read again at each binding,
		// and a route of another kind takes it away.
		bool const made = !midi_input_enable_button;
		if (made) {
			midi_input_enable_button = Gtk::manage (new SorrelButton);
			midi_input_enable_button->set_name ("midi input button");
			midi_input_enable_button->set_icon (
				SorrelWidgets::SorrelIcon::render_icon,
				SorrelWidgets::SorrelIcon::icon_data (SorrelWidgets::SorrelIcon::MidiInput));
			midi_input_enable_button->signal_button_press_event ().connect (
				sigc::mem_fun (*this, &MixerStrip::input_active_button_press), false);
			midi_input_enable_button->signal_button_release_event ().connect (
				sigc::mem_fun (*this, &MixerStrip::input_active_button_release), false);
			midi_input_enable_button->set_tooltip_text (_ ("Enable/Disable MIDI input"));
		}
		midi_input_status_changed ();
		if (made) {
			input_button_box.pack_start (*midi_input_enable_button, false, false);
		}
		mt->InputActiveChanged.connect (
			_route_connections, invalidator (*this), [this] () { midi_input_status_changed (); },
			Guikit::UI::instance ());
	} else if (midi_input_enable_button) {
		input_button_box.remove (*midi_input_enable_button);
		delete midi_input_enable_button;
		midi_input_enable_button = 0;
	}

	if (is_track ()) {
		record_monitor_table.attach (*rec_enable_button, 0, 1, 0, 1);
		rec_enable_button->show ();
		record_monitor_table.attach (*monitor_input_button, 1, 2, 0, 1);
		record_monitor_table.attach (*monitor_disk_button, 2, 3, 0, 1);
	}

	// Sets the first value by hand, since meter_change, connected below, only tells of later
	// changes.
	meter_point_button.set_text (meter_point_string (rt->meter_point ()));

	// The menu may have been made for the previous route. The pointer has to be nulled as well,
	// since the destructor deletes it too.
	delete route_ops_menu;
	route_ops_menu = 0;

	Guikit::UI* gui = Guikit::UI::instance ();
	rt->meter_change.connect (
		_route_connections, invalidator (*this), [this] () { meter_changed (); }, gui);
	rt->TrackNumberChanged.connect (
		_route_connections, invalidator (*this), [this] () { name_changed (); }, gui);
	rt->route_group_changed.connect (
		_route_connections, invalidator (*this), [this] () { route_group_changed (); }, gui);
	if (boost::shared_ptr<AudioTrack> at = audio_track ()) {
		at->FreezeChange.connect (
			_route_connections, invalidator (*this), [this] () { map_frozen (); }, gui);
	}
	// The button follows each change of the comment, the text area only while there is one.
	rt->comment_changed.connect (
		_route_connections, invalidator (*this),
		[this] () {
			setup_comment_button ();
			if (_comment_area && _route) {
				_comment_area->get_buffer ()->set_text (_route->comment ());
			}
		},
		gui);
	/* ports added or removed on either side change the panners on offer
	 * and whether the trim applies */
	rt->input ()->changed.connect (
		_route_connections, invalidator (*this),
		[this] (IOChange c, void*) {
			update_input_display ();
			// Any change refreshes the button, but only a change of the port configuration needs
			// the wider update.
			if (c.type & IOChange::ConfigurationChanged) {
				io_changed_proxy ();
			}
		},
		gui);
	rt->output ()->changed.connect (
		_route_connections, invalidator (*this),
		[this] (IOChange c, void*) {
			update_output_display ();
			if (c.type & IOChange::ConfigurationChanged) {
				io_changed_proxy ();
			}
		},
		gui);
	// A route may have no shell at all, or a shell without a panner. The shell is watched, so
	// connect_to_pan() runs again when it reports a change.
	if (boost::shared_ptr<PannerShell> ps = rt->panner_shell ()) {
		update_panner_choices ();
		ps->Changed.connect (
			_route_connections, invalidator (*this), [this] () { connect_to_pan (); }, gui);
	}

	bind_gain ();
	gpm.setup_meters (160);

	set_stuff_from_route ();
	name_changed ();
	if (_comment_window) {
		/* the editor's strip: the window of the previous route goes */
		delete _comment_window;
		_comment_window = 0;
		_comment_area = 0;
	}
	setup_comment_button ();
	route_group_changed ();
	update_track_number_visibility ();
	connect_to_pan ();
	panner_ui.setup_pan ();
	// A route whose outputs carry only MIDI has nothing to pan. pan_menu_press() reads this
	// visibility to decide whether there is a menu to give.
	if (has_audio_outputs ()) {
		panner_ui.show_all ();
	} else {
		panner_ui.hide ();
	}

	/* the input window of the previous track closes; the colour */
	update_diskstream_display ();
	update_io_button (true);
	update_output_display ();

	processor_box.set_route (rt);
	add_events (Gdk::BUTTON_RELEASE_MASK);
	processor_box.show ();

	if (!master) {
		hide_button.show ();
		number_button.show ();
	}

	/* a peak of the previous route is not this one's */
	gpm.reset_peak_display ();
	width_button.show ();
	width_hide_box.show ();
	strip_frame.show ();
	strip_vbox.show ();
	bottom_table.show ();
	meter_point_button.show ();
	fader_column.show ();
	fader_box.show_all ();
	// The console canvases are exempt from show_all(), so this one needs its own show().
	fader_canvas->show ();
	gain_entry_table.show_all ();
	mute_button->show ();
	/* the master bus cannot be soloed */
	solo_button->set_visible (!master);

	if (master || mix_bus) {
		input_button_box.hide ();
	} else {
		input_button_box.show_all ();
	}

	name_button.show ();
	comment_button.show ();
	group_button.show ();
	gain_automation_button.show ();

	// Comes after the show() calls above, which take no account of the element visibility setting
	// and would otherwise have the last word.
	parameter_changed ("mixer-element-visibility");
	map_frozen ();
	show ();
	update_sensitivity ();
}

void
MixerStrip::set_stuff_from_route ()
{
	// Empty when no width is stored; the strip then keeps the width it has, as it does for a name
	// that the enum does not know.
	std::string const w = gui_property ("strip-width");
	if (w.empty ()) {
		return;
	}
	try {
		set_width_enum (Kiln::EnumWriter::instance ().read<Width> (w), this);
	} catch (Kiln::unknown_enumeration const&) {
		/* a damaged value: the window lays the strip out */
	}
}

/* the strip's own automation button follows the route's gain (the gain
 * meter is bound to the shown delivery) */
void
MixerStrip::bind_gain ()
{
	// Gain has its own connection list, so binding again leaves neither a second handler nor one
	// on the previous route's gain.
	gain_connections.drop_connections ();
	boost::shared_ptr<AutomationControl> gc = _route->gain_control ();
	if (gc->alist ()) {
		gc->alist ()->automation_state_changed.connect (
			gain_connections, invalidator (*this), [this] (AutoState) { show_gain (); },
			Guikit::UI::instance ());
	}
	show_gain ();
}

void
MixerStrip::show_gain ()
{
	// Also run from a signal, when the strip may have no route any more; bind_gain() itself needs
	// one.
	if (!_route) {
		return;
	}
	boost::shared_ptr<AutomationControl> gc = _route->gain_control ();
	// A gain control without an automation list has no mode to show, so the text is cleared.
	gain_automation_button.set_text (gc->alist () ? short_astate_string (gc->alist ()->automation_state ()) : "");
}

bool
MixerStrip::has_audio_outputs () const
{
	return _route && _route->output () && _route->output ()->n_ports ().n_audio () > 0;
}

/* ---- switchers ---- */

Gtk::Widget*
MixerStrip::spill_section () const
{
	return spill_canvas;
}

void
MixerStrip::build_console_sections ()
{
	// The canvases are managed, so the container that each is packed into deletes it;
	// console_canvases only lets set_route() walk them. The fader canvas is in that list too, but
	// init() packs it later, from the bottom end.
	fader_canvas = Gtk::manage (new MartenStripFaderCanvas (this));
	fader_canvas->set_hold_count ((int) floorf (UIConfiguration::instance ().get_meter_hold ()));
	set_slate (fader_canvas->fader_section ()->slate);
	ctrl_switcher_canvas = Gtk::manage (new MartenCtrlSwitcherCanvas (this));
	eq_switcher_canvas = Gtk::manage (new MartenEQSwitcherCanvas (this));
	bus_switcher_canvas = Gtk::manage (new MartenBusSwitcherCanvas (this));
	MartenEQCanvas* eq = Gtk::manage (new MartenEQCanvas (this));
	MartenBusStripCanvas* bus = Gtk::manage (new MartenBusStripCanvas (this));
	spill_canvas = Gtk::manage (new MartenSpillCanvas (this));
	set_sections (eq, bus);
	console_canvases = {
		fader_canvas, ctrl_switcher_canvas, eq_switcher_canvas, bus_switcher_canvas, spill_canvas, eq, bus
	};
	// The order of packing is the order from the top down. Only the processor box expands, so it
	// takes up the height that the other sections leave.
	strip_vbox.pack_start (*ctrl_switcher_canvas, false, false);
	strip_vbox.pack_start (ctrls_box, false, false);
	strip_vbox.pack_start (processor_box, true, true);
	strip_vbox.pack_start (*eq, false, false);
	strip_vbox.pack_start (*bus, false, false);
	strip_vbox.pack_start (*eq_switcher_canvas, false, false);
	strip_vbox.pack_start (*bus_switcher_canvas, false, false);
	strip_vbox.pack_start (*spill_canvas, false, false);
	for (MartenStripCanvas* c : console_canvases) {
		// A show_all() on a parent must not bring up sections that the route's kind or a switcher
		// keeps hidden.
		c->set_no_show_all (true);
	}
}

// Tells which strips ignore the bus and EQ switches: the auditioner, master, monitor, mix busses
// and foldback busses. Their two sections stay as set_route() left them. Without a stripable the
// answer is false, so a switch then goes through.
bool
MixerStrip::switch_exempt () const
{
	boost::shared_ptr<Stripable> s = stripable ();
	if (!s) {
		return false;
	}
	PresentationInfo::Flag const f = s->presentation_info ().flags ();
	return (f & (PresentationInfo::Auditioner | PresentationInfo::MasterOut | PresentationInfo::MonitorOut)) ||
	       s->mix_bus_number () != 0 || (f & PresentationInfo::FoldbackBus);
}

void
MixerStrip::switch_ctrls (bool yn)
{
	ctrls_box.set_visible (yn);
}

void
MixerStrip::switch_bus (bool yn)
{
	if (switch_exempt ()) {
		return;
	}
	if (bus_strip_canvas) {
		bus_strip_canvas->set_visible (yn);
	}
}

void
MixerStrip::switch_eqs (bool yn)
{
	if (switch_exempt ()) {
		return;
	}
	if (eq_canvas) {
		eq_canvas->set_visible (yn);
	}
}

void
MixerStrip::sync_switchers (bool eqs, bool bus, bool ctrls)
{
	switch_ctrls (ctrls);
	switch_bus (bus);
	switch_eqs (eqs);
}

// Keeps plain pointers and takes no ownership. Either may be null, which set_route() and the
// switches test for.
void
MixerStrip::set_sections (Gtk::Widget* eq, Gtk::Widget* bus)
{
	eq_canvas = eq;
	bus_strip_canvas = bus;
}

// Button 3 opens the route menu and the other buttons toggle. The toggle is asked of the mixer and
// not done by the strip's own switch, and returning true ends the event in both cases. The two
// handlers after this one follow the same pattern.
bool
MixerStrip::bus_switcher_press (GdkEventButton* ev)
{
	if (ev->button == 3) {
		popup_route_ops_menu (ev, 1);
	} else {
		mixer.toggle_strip_bus ();
	}
	return true;
}

bool
MixerStrip::eq_switcher_press (GdkEventButton* ev)
{
	if (ev->button == 3) {
		popup_route_ops_menu (ev, 1);
	} else {
		mixer.toggle_strip_eqs ();
	}
	return true;
}

bool
MixerStrip::ctrls_switcher_press (GdkEventButton* ev)
{
	if (ev->button == 3) {
		popup_route_ops_menu (ev, 1);
	} else {
		mixer.toggle_strip_ctrls ();
	}
	return true;
}

bool
MixerStrip::pan_menu_press (GdkEventButton* ev)
{
	/* shown while the route has audio outputs, or a send's panner */
	if (!panner_ui.get_visible () || !panner_ui.panner ()) {
		return false;
	}
	/* the edit click is a right click: the menu the panner's own gives */
	return panner_ui.pan_button_event (ev);
}

/* ---- slate ---- */

void
MixerStrip::set_slate_text (std::string text)
{
	// Empty text is ignored, so a caller cannot blank the slate; the text on show and its time
	// stay as they are.
	if (text.empty ()) {
		return;
	}
	struct timeval tv;
	gettimeofday (&tv, 0);
	// Each new text restarts the clock, so in a run of quick changes the name comes back only
	// after the last one has had its time.
	slate_time = tv.tv_sec;
	slate_pending = true;
	if (_slate) {
		_slate->text = text;
		_slate->redraw ();
	}
}

void
MixerStrip::slate_reset ()
{
	// Without a route there is no name to go back to, so the text stays pending.
	if (!_route || !slate_pending) {
		return;
	}
	struct timeval tv;
	gettimeofday (&tv, 0);
	// Whole seconds are compared: a text set at 100.9 can go at 102.0, after 1.1 seconds, and one
	// set at 100.0 also at 102.0, after 2 seconds. The wait for the next timer call comes on top.
	if (tv.tv_sec > slate_time + 1) {
		if (_slate) {
			_slate->text = _route->name ();
			_slate->redraw ();
		}
		slate_pending = false;
	}
}

/* ---- trim and panner ---- */

boost::shared_ptr<AutomationControl>
MixerStrip::usable_trim () const
{
	// Trim acts on audio inputs, so a track with one MIDI input and no audio input gets a null
	// pointer here even if it has a trim control. Callers test the pointer and take null as having
	// no trim.
	if (!_route || !_route->trim_control () || !_route->input () || _route->input ()->n_ports ().n_audio () == 0) {
		return boost::shared_ptr<AutomationControl> ();
	}
	return _route->trim_control ();
}

void
MixerStrip::update_trim_control ()
{
	if (boost::shared_ptr<AutomationControl> t = usable_trim ()) {
		trim_knob.show ();
		trim_knob.set_controllable (t);
	} else {
		trim_knob.hide ();
		// Unbound as well as hidden, so the knob no longer refers to the control of a previous
		// route.
		trim_knob.set_controllable (boost::shared_ptr<Kiln::Controllable> ());
	}
}

void
MixerStrip::trim_start_touch ()
{
	// Looked up at the gesture and not kept from the binding, since the route or its inputs may
	// have changed in between.
	if (boost::shared_ptr<AutomationControl> t = usable_trim ()) {
		start_touch_at_transport (*t, session ());
	}
}

void
MixerStrip::trim_end_touch ()
{
	if (boost::shared_ptr<AutomationControl> t = usable_trim ()) {
		stop_touch_at_transport (*t, session ());
	}
}

void
MixerStrip::update_panner_choices ()
{
	/* also run from idle, maybe after the editor's strip let its route go */
	if (!_route || !_route->panner_shell ()) {
		return;
	}
	panner_ui.set_available_panners (_route->panner_shell ()->available_panners ());
}

void
MixerStrip::connect_to_pan ()
{
	/* the route's panner comes back with the default display */
	if (showing_send ()) {
		return;
	}
	// Dropped before the test for a panner: even when there is none, the pan automation followed
	// until now must no longer reach this strip.
	pan_state_connection.disconnect ();
	if (!_route->panner ()) {
		// The empty pointer replaces the panner shown so far, so the display does not go on
		// working on a panner that the route no longer has.
		panner_ui.set_panner (_route->panner_shell (), boost::shared_ptr<Panner> ());
		return;
	}
	_route->pannable ()->automation_state_changed ().connect (
		pan_state_connection, invalidator (*this),
		[this] (AutoState) { panner_ui.pan_automation_state_changed (); }, Guikit::UI::instance ());
	// This runs for each change of the shell as well as for each binding, so a panner that is
	// already shown is not set again.
	if (panner_ui.panner () != _route->panner ()) {
		panner_ui.set_panner (_route->panner_shell (), _route->panner ());
	}
	update_panner_choices ();
}
