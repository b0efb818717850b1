/* MonitorSection: construction, binding to the monitor bus, the switches,
 * the solo model, the indicators and the focus. */
#include "mixer/monitor_section.h"

#include <cmath>
#include <initializer_list>

#include <gtkmm/radioaction.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/toggleaction.h>

#include "config/i18n.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "console/marten_vca_strips.h"
#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "sorrel/amp.h"
#include "sorrel/io.h"
#include "sorrel/io_port_count.h"
#include "sorrel/monitor_processor.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_monitor.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_solo.h"

#include "mixer/io_button.h"
#include "mixer/mixer_ui.h"
#include "processors/processor_box.h"
#include "routing/monitor_selector.h"

using namespace SORREL;

namespace {

/* a width that holds text: at the GUI's scale, never below its base */
int
scaled_across (int n)
{
	return std::max (n, (int) std::lrint (n * UIConfiguration::instance ().get_ui_scale ()));
}

/* Any other size of the layout, as wide; on a screen too short for the
 * console at its full size, at the scale the strips beside it are
 * suggested for that screen: with its read-outs the section would
 * otherwise stand taller than a 768-line screen. */
int
scaled (int n)
{
	double const screen = std::min (1.0, (double) ScreenSizer::instance ().suggested_scale);
	return std::max (1, (int) std::lrint (scaled_across (n) * screen));
}

Glib::RefPtr<Gtk::ToggleAction>
toggle (char const* group, std::string const& name)
{
	return ActionManager::get_toggle_action (std::string (group), name, false);
}

void
set_toggle (char const* group, std::string const& name, bool yn)
{
	if (Glib::RefPtr<Gtk::ToggleAction> a = toggle (group, name)) {
		if (a->get_active () != yn) {
			a->set_active (yn);
		}
	}
}

bool
toggle_state (char const* group, std::string const& name)
{
	Glib::RefPtr<Gtk::ToggleAction> a = toggle (group, name);
	return a && a->get_active ();
}

void
bind (SorrelWidgets::SorrelButton& b, Glib::RefPtr<Gtk::Action> a)
{
	if (a) {
		b.set_related_action (a);
	}
}

/* A button's name picks its look: where the theme has an active fill for
 * it, as for the strips' mute, solo and polarity buttons, the button is
 * lit in it. */
void
name_button (SorrelWidgets::SorrelButton& b, const char* name)
{
	b.set_name (name);
	bool failed = false;
	uint32_t const c = UIConfiguration::instance ().color (std::string (name) + ": fill active", &failed);
	if (!failed) {
		b.set_active_color (c);
	}
}

void
style_knob (SorrelWidgets::SorrelKnob& k, int size, std::string const& tip)
{
	k.set_name ("monitor section knob");
	k.set_size_request (scaled (size), scaled (size));
	if (!tip.empty ()) {
		k.set_tooltip_prefix (tip + ": ");
	}
}

struct Preset {
	const char* label;
	float db;
};

void
style_display (SorrelWidgets::SorrelDisplay& d, std::string const& tip, std::initializer_list<Preset> presets)
{
	if (!tip.empty ()) {
		d.set_tooltip_text (tip);
	}
	d.set_name ("monitor section button");
	d.set_size_request (scaled_across (68), scaled (20));
	for (Preset const& p : presets) {
		d.add_controllable_preset (_ (p.label), p.db);
	}
}

/* the height a scrollbar of the mixer's strip pane asks for in the
 * current theme */
int
mixer_scrollbar_height ()
{
	Gtk::Window w;
	Gtk::HScrollbar bar;
	bar.set_name ("MixerWindow");
	w.add (bar);
	bar.ensure_style ();
	return bar.size_request ().height;
}

} // namespace

MonitorSection::ChannelButtonSet::ChannelButtonSet ()
{
	/* the names pick the style file's looks of the strips' own buttons */
	name_button (cut_button, "mute button");
	name_button (dim_button, "monitor section dim");
	name_button (solo_button, "solo button");
	name_button (invert_button, "invert button");
	cut_button.unset_flags (Gtk::CAN_FOCUS);
	dim_button.unset_flags (Gtk::CAN_FOCUS);
	solo_button.unset_flags (Gtk::CAN_FOCUS);
	invert_button.unset_flags (Gtk::CAN_FOCUS);
}

MonitorSection::MonitorSection ()
	: channel_table_header (1, 1, false)
	, channel_table_viewport (*channel_table_scroller.get_hadjustment (),
				  *channel_table_scroller.get_vadjustment ())
	, level_knob (new SorrelWidgets::SorrelKnob)
	, dim_knob (new SorrelWidgets::SorrelKnob)
	, solo_boost_knob (new SorrelWidgets::SorrelKnob)
	, solo_cut_knob (new SorrelWidgets::SorrelKnob)
	, level_display (new SorrelWidgets::SorrelDisplay)
	, dim_display (new SorrelWidgets::SorrelDisplay)
	, solo_boost_display (new SorrelWidgets::SorrelDisplay)
	, solo_cut_display (new SorrelWidgets::SorrelDisplay)
	, _output_button (new IOButton (false))
	, solo_in_place_button (_ ("SiP"))
	, afl_button (_ ("AFL"))
	, pfl_button (_ ("PFL"))
{
	load_bindings ();
	register_actions ();
	set_data ("sorrel-bindings", bindings);

	channel_size_group = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL);

	build_indicators ();
	build_solo_model_table ();
	build_level_table ();
	build_channel_column ();
	build_output_column ();

	vpacker.set_border_width (scaled (3));
	hpacker.set_spacing (0);
	hpacker.pack_start (vpacker, true, true);
	/* the whole content can be torn off into a window of its own */
	build_tearoff ();
	add (*_tearoff);
	_tearoff->show ();
	vpacker.show ();
	hpacker.show ();
	/* shown only while bound to a monitor bus, whatever the mixer shows */
	set_no_show_all (true);

	map_state ();

	add_events (Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK);
	signal_enter_notify_event ().connect (sigc::mem_fun (*this, &MonitorSection::enter_handler), true);
	signal_leave_notify_event ().connect (sigc::mem_fun (*this, &MonitorSection::leave_handler), true);
	set_can_focus (true);

	update_output_display ();
	update_processor_box ();
	_ui_initialized = true;

	Guikit::UI* gui = Guikit::UI::instance ();
	Config->ParameterChanged.connect (
		config_connection, invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui);
	/* the groups stay off until a session comes */
	for (char const* g : { "Monitor", "Solo", "Monitor Section" }) {
		ActionManager::set_sensitive (ActionManager::get_action_group (g), false);
	}
}

MonitorSection::~MonitorSection ()
{
	channel_buttons.clear ();
	route_connections.drop_connections ();
	processor_box.reset ();
	config_connection.disconnect ();
}

void
MonitorSection::build_tearoff ()
{
	_tearoff.reset (new SorrelWidgets::TearOff (hpacker, false));
	Gtk::Window& w = _tearoff->tearoff_window ();
	/* floating, it keeps the widget set's look of a tool window */
	if (!UIConfiguration::instance ().get_floating_monitor_section ()) {
		w.set_type_hint (Gdk::WINDOW_TYPE_HINT_NORMAL);
	}
	w.set_title (_ ("Monitor"));
	/* torn off, the content is no longer inside the section's event box:
	 * the key dispatch finds the section's keys on the window instead */
	w.set_data ("sorrel-bindings", bindings);
	w.signal_key_press_event ().connect (sigc::bind (sigc::ptr_fun (&SORREL_UI_UTILS::relay_key_press), &w), false);
}

void
MonitorSection::build_indicators ()
{
	struct Indicator {
		SorrelWidgets::SorrelButton& b;
		const char* text;
		const char* name;
		const char* tip;
	};
	Indicator const indicators[] = {
		{ rude_solo_button, N_ ("Soloing"), "rude solo",
		  N_ ("When active, something is soloed.\nClick to de-solo everything") },
		{ rude_iso_button, N_ ("Isolated"), "rude isolate",
		  N_ ("When active, something is solo-isolated.\nClick to de-isolate everything") },
		{ rude_audition_button, N_ ("Auditioning"), "rude audition",
		  N_ ("When active, auditioning is active.\nClick to stop the audition") },
	};
	for (Indicator const& i : indicators) {
		i.b.set_text (_ (i.text));
		name_button (i.b, i.name);
		i.b.set_tooltip_text (_ (i.tip));
		i.b.show ();
	}
	Timers::blink_connect (sigc::mem_fun (*this, &MonitorSection::do_blink));
	rude_iso_button.signal_button_press_event ().connect (sigc::mem_fun (*this, &MonitorSection::cancel_isolate),
							      false);
	rude_audition_button.signal_button_press_event ().connect (
		sigc::mem_fun (*this, &MonitorSection::cancel_audition), false);

	Gtk::Label* spacer = Gtk::manage (new Gtk::Label);
	vpacker.pack_start (*spacer, false, false, scaled (3));
	Gtk::HBox* row = Gtk::manage (new Gtk::HBox (true, scaled (4)));
	row->pack_start (rude_solo_button, true, true);
	row->pack_start (rude_iso_button, true, true);
	row->show ();
	vpacker.pack_start (*row, false, false, scaled (3));
	vpacker.pack_start (rude_audition_button, false, false, 0);
}

void
MonitorSection::build_solo_model_table ()
{
	struct Model {
		SorrelWidgets::SorrelButton& b;
		const char* action;
		const char* tip;
	};
	Model const models[] = {
		{ solo_in_place_button, "solo-use-in-place", N_ ("Solo controls affect solo-in-place") },
		{ afl_button, "solo-use-afl", N_ ("Solo controls toggle after-fader-listen") },
		{ pfl_button, "solo-use-pfl", N_ ("Solo controls toggle pre-fader-listen") },
	};
	for (Model const& m : models) {
		m.b.set_elements (SorrelWidgets::SorrelButton::led_default_elements);
		m.b.set_name ("monitor section solo model");
		m.b.set_led_left (true);
		m.b.set_tooltip_text (_ (m.tip));
		bind (m.b, ActionManager::get_action ("Solo", m.action, false));
		m.b.show ();
	}
	exclusive_solo_button.set_text (_ ("Excl. Solo"));
	exclusive_solo_button.set_elements (SorrelWidgets::SorrelButton::led_default_elements);
	exclusive_solo_button.set_name ("monitor section solo option");
	exclusive_solo_button.set_tooltip_text (_ ("Exclusive solo means that only 1 solo is active at a time"));
	bind (exclusive_solo_button, ActionManager::get_action ("Solo", "toggle-exclusive-solo", false));
	solo_mute_override_button.set_text (_ ("Solo » Mute"));
	solo_mute_override_button.set_elements (SorrelWidgets::SorrelButton::led_default_elements);
	solo_mute_override_button.set_name ("monitor section solo option");
	solo_mute_override_button.set_tooltip_text (
		_ ("If enabled, solo will override mute\n(a soloed & muted track or bus will be audible)"));
	bind (solo_mute_override_button, ActionManager::get_action ("Solo", "toggle-mute-overrides-solo", false));
	processors_button.set_text (_ ("Processors"));
	processors_button.set_name ("monitor section processors toggle");
	processors_button.set_tooltip_text (_ ("Allow one to add monitor effect processors"));
	bind (processors_button, ActionManager::get_action ("Monitor", "toggle-monitor-processor-box", false));

	Gtk::Table* t = Gtk::manage (new Gtk::Table (1, 1, false));
	t->attach (solo_in_place_button, 0, 1, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 0, 2);
	t->attach (pfl_button, 0, 1, 1, 2, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 0, 2);
	t->attach (afl_button, 0, 1, 2, 3, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 0, 2);
	Gtk::HBox* gap = Gtk::manage (new Gtk::HBox);
	t->attach (*gap, 1, 2, 0, 3, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 2, 2);
	int row = 0;
	for (SorrelWidgets::SorrelButton* b :
	     { &exclusive_solo_button, &solo_mute_override_button, &processors_button }) {
		Gtk::HBox* h = Gtk::manage (new Gtk::HBox);
		h->pack_end (*b, false, false);
		t->attach (*h, 2, 3, row, row + 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 0, 2);
		++row;
	}
	t->show_all ();
	vpacker.pack_start (*t, false, false, scaled (8));

	processor_box.reset (new ProcessorBox (
		nullptr, [this] () { return plugin_selector (); }, _processor_selection, nullptr, false));
	/* only the processors action shows it */
	processor_box->set_no_show_all ();
	/* where the section scrolls it gets no more than it asks for: rows
	 * enough to see what it holds */
	processor_box->set_size_request (-1, scaled (48));
	vpacker.pack_start (*processor_box, true, true, scaled (8));
}

void
MonitorSection::build_level_table ()
{
	std::string const boost_tip = _ ("Gain increase for soloed signals (0dB is normal)");
	std::string const cut_tip =
		_ ("Gain reduction non-soloed signals\nA value above -inf dB causes \"solo-in-front\"");
	std::string const dim_tip = _ ("Gain reduction to use when dimming monitor outputs");
	style_knob (*solo_boost_knob, 36, boost_tip);
	style_display (*solo_boost_display, boost_tip,
		       { { N_ ("0 dB"), 0 }, { N_ ("3 dB"), 3 }, { N_ ("6 dB"), 6 }, { N_ ("10 dB"), 10 } });
	style_knob (*solo_cut_knob, 36, cut_tip);
	style_display (*solo_cut_display, cut_tip,
		       { { N_ ("0 dB"), 0 },
			 { N_ ("-6 dB"), -6 },
			 { N_ ("-12 dB"), -12 },
			 { N_ ("-20 dB"), -20 },
			 { N_ ("OFF"), -1200 } });
	style_knob (*dim_knob, 36, dim_tip);
	style_display (*dim_display, dim_tip,
		       { { N_ ("0 dB"), 0 },
			 { N_ ("-3 dB"), -3 },
			 { N_ ("-6 dB"), -6 },
			 { N_ ("-12 dB"), -12 },
			 { N_ ("-20 dB"), -20 } });
	style_knob (*level_knob, 60, std::string ());
	style_display (*level_display, std::string (),
		       { { N_ ("0 dB"), 0 },
			 { N_ ("-3 dB"), -3 },
			 { N_ ("-6 dB"), -6 },
			 { N_ ("-12 dB"), -12 },
			 { N_ ("-20 dB"), -20 },
			 { N_ ("-30 dB"), -30 } });
	Gtk::Table* t = Gtk::manage (new Gtk::Table (1, 1, false));
	t->attach (*Gtk::manage (new Gtk::Label (_ ("Solo Boost"))), 0, 2, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK,
		   1, 2);
	t->attach (*solo_boost_knob, 0, 2, 1, 2, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 1, 2);
	t->attach (*solo_boost_display, 0, 2, 2, 3, Gtk::EXPAND, Gtk::SHRINK, 1, 2);
	t->attach (*Gtk::manage (new Gtk::Label (_ ("SiP Cut"))), 2, 4, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 1,
		   2);
	t->attach (*solo_cut_knob, 2, 4, 1, 2, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 1, 2);
	t->attach (*solo_cut_display, 2, 4, 2, 3, Gtk::EXPAND, Gtk::SHRINK, 1, 2);
	t->attach (*Gtk::manage (new Gtk::Label (_ ("Dim"))), 1, 3, 3, 4, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 1, 2);
	t->attach (*dim_knob, 1, 3, 4, 5, Gtk::EXPAND | Gtk::FILL, Gtk::SHRINK, 1, 2);
	t->attach (*dim_display, 1, 3, 5, 6, Gtk::EXPAND, Gtk::SHRINK, 1, 2);
	t->show_all ();
	vpacker.pack_start (*t, false, false, scaled (8));
}

void
MonitorSection::build_channel_column ()
{
	channel_table_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	channel_table_scroller.set_size_request (-1, scaled (150));
	channel_table_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	channel_table_scroller.add (channel_table_viewport);

	channel_size_group->add_widget (channel_table_header);
	channel_table_header.resize (1, 5);
	const char* heads[] = { "  ", N_ ("Mute"), N_ ("Dim"), N_ ("Solo"), N_ ("Inv") };
	for (int c = 0; c < 5; ++c) {
		Gtk::Label* l =
			Gtk::manage (new Gtk::Label (c == 0 ? std::string (heads[0]) : std::string (_ (heads[c]))));
		l->set_name ("MonitorSectionLabel");
		channel_table_header.attach (*l, c, c + 1, 0, 1, Gtk::EXPAND | Gtk::FILL, Gtk::EXPAND | Gtk::FILL);
	}
	channel_table_header.show_all ();

	struct Global {
		SorrelWidgets::SorrelButton& b;
		const char* text;
		const char* name;
		int height;
		const char* action;
	};
	Global const globals[] = {
		{ cut_all_button, N_ ("Mute"), "mute button", 30, "monitor-cut-all" },
		{ dim_all_button, N_ ("Dim"), "monitor section dim", 25, "monitor-dim-all" },
		{ mono_button, N_ ("Mono"), "monitor section mono", 25, "monitor-mono" },
	};
	for (Global const& g : globals) {
		g.b.set_text (_ (g.text));
		name_button (g.b, g.name);
		g.b.set_size_request (-1, scaled (g.height));
		bind (g.b, ActionManager::get_action ("Monitor Section", g.action, false));
		g.b.show ();
	}

	Gtk::VBox* column = Gtk::manage (new Gtk::VBox (false, 0));
	column->pack_start (channel_table_header, false, false, 0);
	column->pack_start (channel_area, false, false, scaled (8));
	Gtk::HBox* mono_dim = Gtk::manage (new Gtk::HBox (true, scaled (4)));
	mono_dim->pack_start (mono_button, true, true);
	mono_dim->pack_end (dim_all_button, true, true);
	column->pack_start (*mono_dim, false, false, scaled (2));
	column->pack_start (cut_all_button, false, false, scaled (2));
	channel_area.show ();
	mono_dim->show ();
	column->show ();
	vpacker.pack_start (*column, false, false, scaled (8));

	Gtk::VBox* level_column = Gtk::manage (new Gtk::VBox (false, scaled (2)));
	level_column->pack_start (*Gtk::manage (new Gtk::Label (_ ("Monitor"))), false, false);
	level_column->pack_start (*level_knob, false, false);
	level_column->pack_start (*level_display, false, false);
	level_box.pack_start (*level_column, true, false);
	level_box.show_all ();
	vpacker.pack_start (level_box, true, false, scaled (10));
}

void
MonitorSection::build_output_column ()
{
	Gtk::VBox* out = Gtk::manage (new Gtk::VBox (false, scaled (2)));
	Gtk::Label* l = Gtk::manage (new Gtk::Label (_ ("Output")));
	l->set_name ("MonitorSectionLabel");
	_output_button->set_owner (IOButton::MonitorOwner);
	_output_button->set_text (_ ("Output"));
	_output_button->set_name ("monitor section button");
	_output_button->set_refresh ([this] () { update_output_display (); });
	_output_button->set_routing_grid ([this] () { show_output_selector (); });
	_output_button->set_text_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	_output_button->set_layout_ellipsize_width (scaled_across (128) * PANGO_SCALE);
	out->pack_start (*l, false, false);
	out->pack_start (*_output_button, false, false);
	out->show_all ();
	_scrollbar_height = mixer_scrollbar_height ();
	vpacker.pack_end (*out, false, false, _scrollbar_height);
}

/* ---------------------------------------------------------------------- */
/* the bus */

void
MonitorSection::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	processor_box->set_session (s);

	if (!_session) {
		if (_route) {
			drop_route ();
		}
		unassign_controllables ();
		for (char const* g : { "Monitor", "Solo", "Monitor Section" }) {
			ActionManager::set_sensitive (ActionManager::get_action_group (g), false);
		}
		hide ();
		return;
	}

	set_toggle ("Solo", "toggle-exclusive-solo", Config->get_exclusive_solo ());
	set_toggle ("Solo", "toggle-mute-overrides-solo", Config->get_solo_mute_override ());

	_route = _session->monitor ().monitor_out ();
	Guikit::UI* gui = Guikit::UI::instance ();
	if (_route) {
		route_connections.drop_connections ();
		_monitor_processor = _route->monitor_processor ();
		/* the output button follows the output's changes itself (bound
		 * here): a second handler would refresh it twice */
		assign_controllables ();
		processor_box->set_route (_route);
		_route->processors_changed.connect (
			route_connections, invalidator (*this), [this] () { update_processor_box (); }, gui);
		PortCountChanged.connect (
			route_connections, invalidator (*this), [this] (ChanCount) { populate_buttons (); }, gui);
		_route->DropReferences.connect (
			route_connections, invalidator (*this), [this] () { drop_route (); }, gui);
		if (_monitor_processor) {
			_monitor_processor->Changed.connect (
				route_connections, invalidator (*this), [this] () { map_state (); }, gui);
		}
		if (_ui_initialized) {
			update_processor_box ();
			update_output_display ();
		}
		set_toggle ("Monitor", "UseMonitorSection", true);
		for (char const* g : { "Monitor Section", "Monitor", "Solo" }) {
			ActionManager::set_sensitive (ActionManager::get_action_group (g), true);
		}
		populate_buttons ();
		map_state ();
		show ();
	} else {
		route_connections.drop_connections ();
		_monitor_processor.reset ();
		_route.reset ();
		unassign_controllables ();
		set_toggle ("Monitor", "UseMonitorSection", false);
		ActionManager::set_sensitive (ActionManager::get_action_group ("Monitor Section"), false);
		ActionManager::set_sensitive (ActionManager::get_action_group ("Monitor"), false);
		ActionManager::set_sensitive (ActionManager::get_action_group ("Solo"), true);
		if (Glib::RefPtr<Gtk::Action> a = ActionManager::get_action ("Monitor", "UseMonitorSection", false)) {
			a->set_sensitive (true);
		}
		populate_buttons ();
		map_state ();
		/* nothing to control: the mixer gives the room to the strips */
		hide ();
	}
}

void
MonitorSection::assign_controllables ()
{
	boost::shared_ptr<AutomationControl> none;
	boost::shared_ptr<AutomationControl> const cut = _session ? _session->solo_cut_control () : none;
	boost::shared_ptr<AutomationControl> const level = _route ? _route->gain_control () : none;
	boost::shared_ptr<AutomationControl> const dim =
		_monitor_processor ? _monitor_processor->dim_level_control () : none;
	boost::shared_ptr<AutomationControl> const solo_boost =
		_monitor_processor ? _monitor_processor->solo_boost_control () : none;
	solo_cut_knob->set_controllable (cut);
	solo_cut_display->set_controllable (cut);
	level_knob->set_controllable (level);
	level_display->set_controllable (level);
	dim_knob->set_controllable (dim);
	dim_display->set_controllable (dim);
	solo_boost_knob->set_controllable (solo_boost);
	solo_boost_display->set_controllable (solo_boost);
	cut_all_button.set_controllable (_monitor_processor ? _monitor_processor->cut_control ()
							    : boost::shared_ptr<AutomationControl> ());
	dim_all_button.set_controllable (_monitor_processor ? _monitor_processor->dim_control ()
							    : boost::shared_ptr<AutomationControl> ());
	mono_button.set_controllable (_monitor_processor ? _monitor_processor->mono_control ()
							 : boost::shared_ptr<AutomationControl> ());
	_output_button->set_route (_route, nullptr);
}

void
MonitorSection::unassign_controllables ()
{
	boost::shared_ptr<AutomationControl> none;
	solo_cut_knob->set_controllable (none);
	solo_cut_display->set_controllable (none);
	level_knob->set_controllable (none);
	level_display->set_controllable (none);
	dim_knob->set_controllable (none);
	dim_display->set_controllable (none);
	solo_boost_knob->set_controllable (none);
	solo_boost_display->set_controllable (none);
	cut_all_button.set_controllable (none);
	dim_all_button.set_controllable (none);
	mono_button.set_controllable (none);
	_output_button->set_route (boost::shared_ptr<Route> (), nullptr);
	/* its grid shows the outputs of a bus that has gone */
	_output_selector.reset ();
}

void
MonitorSection::show_output_selector ()
{
	if (!_output_selector) {
		if (!_session || !_route) {
			return;
		}
		_output_selector.reset (new MonitorSelectorWindow (_session, _route->output (), false));
	}
	_output_selector->present ();
}

void
MonitorSection::populate_buttons ()
{
	if (!_monitor_processor) {
		return;
	}
	if (channel_table) {
		channel_size_group->remove_widget (*channel_table);
		channel_table_packer.remove (*channel_table);
		channel_table.reset ();
	}
	channel_buttons.clear ();
	const uint32_t n = _monitor_processor->channels ();
	channel_table.reset (new Gtk::Table (std::max<uint32_t> (1, n), 5, true));
	channel_table->set_col_spacings (6);
	channel_table->set_row_spacings (6);
	channel_size_group->add_widget (*channel_table);
	channel_table_packer.pack_start (*channel_table, true, true, 0);

	for (uint32_t i = 0; i < n; ++i) {
		const std::string text = n == 2 ? std::string (i == 0 ? "L" : "R") : string_compose ("%1", i + 1);
		Gtk::Label* l = Gtk::manage (new Gtk::Label (text));
		channel_table->attach (*l, 0, 1, i, i + 1);
		channel_buttons.emplace_back (new ChannelButtonSet);
		ChannelButtonSet& cbs = *channel_buttons.back ();
		SorrelWidgets::SorrelButton* row[] = { &cbs.cut_button, &cbs.dim_button, &cbs.solo_button,
						       &cbs.invert_button };
		const char* names[] = { "monitor-cut-%1", "monitor-dim-%1", "monitor-solo-%1", "monitor-invert-%1" };
		for (int c = 0; c < 4; ++c) {
			channel_table->attach (*row[c], c + 1, c + 2, i, i + 1);
			bind (*row[c], ActionManager::get_action ("Monitor", string_compose (names[c], i), false));
			/* the column headers name them: no action label inside */
			row[c]->set_text (std::string ());
			row[c]->set_size_request (scaled (24), scaled (18));
		}
	}
	channel_table->show_all ();

	if (channel_table_scroller.get_parent ()) {
		channel_area.remove (channel_table_scroller);
	}
	if (channel_table_packer.get_parent () == &channel_area) {
		channel_area.remove (channel_table_packer);
	} else if (channel_table_packer.get_parent ()) {
		channel_table_viewport.remove ();
	}
	if (n > 7) {
		channel_table_viewport.add (channel_table_packer);
		channel_area.pack_start (channel_table_scroller, true, true, 0);
		channel_table_viewport.show ();
		channel_table_scroller.show ();
	} else {
		channel_area.pack_start (channel_table_packer, true, true, 0);
		channel_table_scroller.hide ();
	}
	channel_table_packer.show ();
	channel_table->show ();
}

void
MonitorSection::map_state ()
{
	if (!_route || !_monitor_processor) {
		return;
	}
	update_solo_model ();
	set_toggle ("Monitor Section", "monitor-cut-all", _monitor_processor->cut_all ());
	set_toggle ("Monitor Section", "monitor-dim-all", _monitor_processor->dim_all ());
	set_toggle ("Monitor Section", "monitor-mono", _monitor_processor->mono ());
	/* no actions past channel 15 */
	const uint32_t n = std::min<uint32_t> (16, _monitor_processor->channels ());
	for (uint32_t ch = 0; ch < n; ++ch) {
		set_toggle ("Monitor", string_compose ("monitor-cut-%1", ch), _monitor_processor->cut (ch));
		set_toggle ("Monitor", string_compose ("monitor-dim-%1", ch), _monitor_processor->dimmed (ch));
		set_toggle ("Monitor", string_compose ("monitor-solo-%1", ch), _monitor_processor->soloed (ch));
		set_toggle ("Monitor", string_compose ("monitor-invert-%1", ch), _monitor_processor->inverted (ch));
	}
}

void
MonitorSection::drop_route ()
{
	route_connections.drop_connections ();
	_monitor_processor.reset ();
	_route.reset ();
	processor_box->set_route (boost::shared_ptr<Route> ());
	unassign_controllables ();
	rude_iso_button.set_active (false);
	rude_solo_button.set_active (false);
	hide ();
}

void
MonitorSection::update_output_display ()
{
	if (!_route || !_monitor_processor || !_session || _session->deletion_in_progress ()) {
		return;
	}
	_output_button->update ();
}

/* ---------------------------------------------------------------------- */
/* switches */

void
MonitorSection::cut_channel (uint32_t ch)
{
	if (_monitor_processor) {
		_monitor_processor->set_cut (ch, toggle_state ("Monitor", string_compose ("monitor-cut-%1", ch)));
	}
}

void
MonitorSection::dim_channel (uint32_t ch)
{
	if (_monitor_processor) {
		_monitor_processor->set_dim (ch, toggle_state ("Monitor", string_compose ("monitor-dim-%1", ch)));
	}
}

void
MonitorSection::solo_channel (uint32_t ch)
{
	if (_monitor_processor) {
		_monitor_processor->set_solo (ch, toggle_state ("Monitor", string_compose ("monitor-solo-%1", ch)));
	}
}

void
MonitorSection::invert_channel (uint32_t ch)
{
	if (_monitor_processor) {
		_monitor_processor->set_polarity (ch,
						  toggle_state ("Monitor", string_compose ("monitor-invert-%1", ch)));
	}
}

void
MonitorSection::mono ()
{
	if (_monitor_processor) {
		_monitor_processor->set_mono (toggle_state ("Monitor Section", "monitor-mono"));
	}
}

void
MonitorSection::cut_all ()
{
	if (_monitor_processor) {
		_monitor_processor->set_cut_all (toggle_state ("Monitor Section", "monitor-cut-all"));
	}
}

void
MonitorSection::dim_all ()
{
	if (_monitor_processor) {
		_monitor_processor->set_dim_all (toggle_state ("Monitor Section", "monitor-dim-all"));
	}
}

/* ---------------------------------------------------------------------- */
/* solo model */

void
MonitorSection::update_solo_model ()
{
	if (_solo_model_update_blocked) {
		return;
	}
	const char* name = !Config->get_solo_control_is_listen_control ()       ? "solo-use-in-place"
			   : Config->get_listen_position () == AfterFaderListen ? "solo-use-afl"
										: "solo-use-pfl";
	Glib::RefPtr<Gtk::RadioAction> a = ActionManager::get_radio_action ("Solo", name, false);
	if (!a) {
		return;
	}
	/* off and on again, so its callback writes the model once more */
	if (a->get_active ()) {
		a->set_active (false);
	}
	a->set_active (true);
}

void
MonitorSection::solo_use_in_place ()
{
	const bool active = toggle_state ("Solo", "solo-use-in-place");
	if (!active) {
		/* another model takes over: its own callback sets the position */
		_solo_model_update_blocked = true;
	}
	Config->set_solo_control_is_listen_control (!active);
	_solo_model_update_blocked = false;
}

void
MonitorSection::solo_use_afl ()
{
	if (toggle_state ("Solo", "solo-use-afl")) {
		Config->set_solo_control_is_listen_control (true);
		Config->set_listen_position (AfterFaderListen);
	}
}

void
MonitorSection::solo_use_pfl ()
{
	if (toggle_state ("Solo", "solo-use-pfl")) {
		Config->set_solo_control_is_listen_control (true);
		Config->set_listen_position (PreFaderListen);
	}
}

void
MonitorSection::toggle_exclusive_solo ()
{
	if (_monitor_processor) {
		Config->set_exclusive_solo (toggle_state ("Solo", "toggle-exclusive-solo"));
	}
}

void
MonitorSection::toggle_mute_overrides_solo ()
{
	if (_monitor_processor) {
		Config->set_solo_mute_override (toggle_state ("Solo", "toggle-mute-overrides-solo"));
	}
}

void
MonitorSection::toggle_use_monitor_section ()
{
	if (!_session) {
		return;
	}
	const bool s = toggle_state ("Monitor", "UseMonitorSection");
	if (s == Config->get_use_monitor_bus ()) {
		return;
	}
	Config->set_use_monitor_bus (s);
	if (s) {
		set_toggle ("Mixer", "ToggleMonitorSection", true);
	}
}

void
MonitorSection::parameter_changed (std::string key)
{
	if (key == "solo-control-is-listen-control" || key == "listen-position") {
		update_solo_model ();
	} else if (key == "solo-mute-override") {
		set_toggle ("Solo", "toggle-mute-overrides-solo", Config->get_solo_mute_override ());
	} else if (key == "exclusive-solo") {
		set_toggle ("Solo", "toggle-exclusive-solo", Config->get_exclusive_solo ());
	}
}

/* ---------------------------------------------------------------------- */
/* indicators, processors, focus */

void
MonitorSection::do_blink (bool phase)
{
	const bool v = UIConfiguration::instance ().get_blink_alert_indicators () ? phase : true;
	solo_blink (v);
	if (_session) {
		rude_audition_button.set_active (_session->audition ().is_auditioning () && v);
	}
}

void
MonitorSection::solo_blink (bool v)
{
	if (!_session) {
		return;
	}
	if (_session->solo ().soloing () || _session->solo ().listening ()) {
		rude_solo_button.set_active (v);
		if (_session->solo ().soloing ()) {
			rude_iso_button.set_active (_session->solo ().solo_isolated () && v);
		}
	} else {
		rude_solo_button.set_active (false);
		rude_iso_button.set_active (false);
	}
}

bool
MonitorSection::cancel_audition (GdkEventButton*)
{
	if (_session) {
		_session->audition ().cancel_audition ();
	}
	return true;
}

bool
MonitorSection::cancel_isolate (GdkEventButton*)
{
	if (_session) {
		boost::shared_ptr<ControlList> cl (new ControlList);
		for (auto const& r : *_session->routes ().get_routes ()) {
			if (r->solo_isolate_control ()) {
				cl->push_back (r->solo_isolate_control ());
			}
		}
		_session->routes ().set_controls (cl, 0.0, Kiln::Controllable::NoGroup);
	}
	return true;
}

uint32_t
MonitorSection::count_processors ()
{
	if (!_route) {
		return 0;
	}
	uint32_t n = 0;
	_route->foreach_processor ([&n] (boost::weak_ptr<Processor> w) {
		boost::shared_ptr<Processor> p = w.lock ();
		if (p && p->display_to_user () && !boost::dynamic_pointer_cast<Amp> (p)) {
			++n;
		}
	});
	return n;
}

void
MonitorSection::update_processor_box ()
{
	const bool show = toggle_state ("Monitor", "toggle-monitor-processor-box");
	processors_button.set_name (count_processors () == 0 || show ? "monitor section processors toggle"
								     : "monitor section processors present");
	/* the theme's fill of the name marks effects that are hidden */
	bool no_fill = false;
	uint32_t const fill = UIConfiguration::instance ().color (processors_button.get_name () + ": fill", &no_fill);
	if (no_fill) {
		processors_button.reset_fixed_colors ();
	} else {
		processors_button.set_fixed_colors (processors_button.active_color (), fill);
	}
	if (!processor_box || processor_box->get_visible () == show) {
		return;
	}
	/* the level knob takes the room the hidden box leaves */
	if (level_box.get_parent ()) {
		level_box.get_parent ()->remove (level_box);
	}
	if (show) {
		processor_box->show ();
	} else {
		processor_box->hide ();
	}
	vpacker.pack_start (level_box, !show, false, scaled (10));
}

bool
MonitorSection::enter_handler (GdkEventCrossing*)
{
	grab_focus ();
	return false;
}

bool
MonitorSection::leave_handler (GdkEventCrossing* ev)
{
	if (ev->detail == GDK_NOTIFY_INFERIOR) {
		return false;
	}
	Gtk::Widget* top = get_toplevel ();
	Gtk::Window* win = top && top->is_toplevel () ? dynamic_cast<Gtk::Window*> (top) : nullptr;
	/* a floating section keeps the focus for its keys */
	if (win && !win->get_data ("monitor-section-window")) {
		win->unset_focus ();
	}
	return false;
}

PluginSelector*
MonitorSection::plugin_selector ()
{
	return Mixer_UI::instance ()->plugin_selector ();
}
