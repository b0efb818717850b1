/*
 * Builds one column of a meterbridge, either a strip bound to a route, with level meter, tick
 * areas, peak lamp, buttons and name, or a scale column that draws metrics alone. Levels are
 * pulled in by fast_update, while engine and configuration notices arrive through the GUI event
 * loop and end in the layout, naming and redraw methods. The channel count fills _types and the
 * widget names, which the expose handlers then draw from. Peak resets and meter type changes meant
 * for several strips go out as SorrelMeter signals, which the route strips answer one by one.
 * Layout changes are announced through the static signals.
 */
#include "mixer/meter_strip.h"

#include <cmath>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "sorrel/audio_track.h"
#include "sorrel/meter.h"
#include "sorrel/midi_track.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_routes.h"
#include "sorrel/solo_safe_control.h"

#include "config/flag_holder.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "strip/meter_scales.h"

using namespace SORREL;

Kiln::Signal1<void, MeterStrip*> MeterStrip::CatchDeletion;
Kiln::Signal0<void> MeterStrip::MetricChanged;
Kiln::Signal0<void> MeterStrip::ConfigurationChanged;

namespace {

/* the larger of m and b times the GUI scale */
int
scaled (int m, int b)
{
	return std::max (m, (int) rint (b * UIConfiguration::instance ().get_ui_scale ()));
}

// The unscaled size is the floor as well: scaled (18) is 27 at a GUI scale of 1.5 but stays 18 at
// 0.8.
int
scaled (int n)
{
	return scaled (n, n);
}

/* the labels: edge, body and text */
SorrelWidgets::SorrelButton::Element const label_elements = SorrelWidgets::SorrelButton::Element (
	SorrelWidgets::SorrelButton::Edge | SorrelWidgets::SorrelButton::Body | SorrelWidgets::SorrelButton::Text);

bool
begins_with (std::string const& s, char const* p)
{
	// A string shorter than the prefix simply compares unequal, so no length check is needed
	// first.
	return s.compare (0, strlen (p), p) == 0;
}

} // namespace

// Both constructors call this before anything else, since the methods they go on to call read
// these fields.
void
MeterStrip::init_common ()
{
	_metric_type = MeterPeak;
	// Below every finite level, so the first one measured counts as a new maximum in fast_update.
	_max_peak = -INFINITY;
	_has_midi = false;
	_tick_bar = 0;
	_strip_type = 0;
	// No real mode, so that the first set_metric_mode gets past its test for an unchanged mode and
	// type.
	_metric_mode = -1;
	// Stays null on a scale column; fast_update, on_theme_changed and the destructor tell the two
	// kinds of strip apart by it.
	_level_meter = 0;
	_suspend_menu_callbacks = false;
	meter_column.set_spacing (scaled (2));
	info_column.set_spacing (scaled (2));
}

MeterStrip::MeterStrip (Session* sess, boost::shared_ptr<Route> rt)
	: RouteUI (0)
{
	init_common ();
	// The base's version is called directly, so the connection and the box updates in
	// MeterStrip::set_session do not run here. The constructor does that work itself further down,
	// once the widgets are set up.
	SessionHandlePtr::set_session (sess);
	RouteUI::init ();
	RouteUI::set_route (rt);

	boost::shared_ptr<PeakMeter> pm = _route->peak_meter ();

	_level_meter = new LevelMeterHBox (sess);
	_level_meter->set_meter (pm.get ());
	_level_meter->clear_meters (true);
	_level_meter->setup_meters (220, meter_width (), 6);
	_level_meter->ButtonPressed.connect_same_thread (
		level_meter_connections, [this] (GdkEventButton* ev) { return level_meter_button_press (ev); });
	Guikit::UI* gui = Guikit::UI::instance ();
	pm->MeterTypeChanged.connect (
		route_connections, invalidator (*this), [this] (MeterType t) { meter_type_changed (t); }, gui);

	meter_alignment.set (0.5, 0.5, 0.0, 1.0);
	meter_alignment.add (*_level_meter);
	meter_row.pack_start (left_ticks_area, true, false);
	meter_row.pack_start (meter_alignment, true, true);
	meter_row.pack_start (right_ticks_area, true, false);

	peak_display.set_name ("meterbridge peakindicator");
	peak_display.set_elements (SorrelWidgets::SorrelButton::Element (SorrelWidgets::SorrelButton::Edge |
									 SorrelWidgets::SorrelButton::Body));
	peak_display.set_tooltip_text (_ ("Reset Peak"));
	_max_peak = -INFINITY;
	peak_display.unset_flags (Gtk::CAN_FOCUS);
	peak_display.set_size_request (scaled (12), scaled (8));
	peak_display.set_corner_radius (2);
	peak_alignment.set (0.5, 1.0, 1.0, 0.8);
	peak_alignment.add (peak_display);
	peak_row.pack_start (peak_alignment, true, true, 2);
	peak_row.set_size_request (-1, scaled (14));

	number_label.set_text ("-");
	number_label.set_size_request (scaled (18), scaled (18));
	// Fills both labels from the route. With track numbers switched off it returns before sizing
	// number_label, and the square size set above stands.
	name_changed ();

	name_label.set_corner_radius (2);
	name_label.set_elements (label_elements);
	name_label.set_name ("meterbridge label");
	name_label.set_angle (-90.0);
	name_label.set_text_ellipsize (Pango::ELLIPSIZE_END);
	// Pango units, PANGO_SCALE to the pixel. This is a starting value: on_size_allocate replaces
	// it with one that follows the height of the name row, as the turned text runs along the
	// height.
	name_label.set_layout_ellipsize_width (48 * PANGO_SCALE);
	name_label.set_size_request (scaled (18), scaled (50));
	name_label.set_alignment (-1.0, 0.5);
	// The tooltips are parsed as markup, so a name such as "Kick & Snare" has to be escaped or it
	// would not parse.
	std::string const tip = Guikit::markup_escape_text (_route->name ());
	name_label.set_tooltip_markup (tip);
	_level_meter->set_tooltip_markup (tip);

	number_label.set_corner_radius (2);
	number_label.set_elements (label_elements);
	number_label.set_name ("tracknumber label");
	number_label.set_angle (-90.0);
	number_label.set_layout_ellipsize_width (18 * PANGO_SCALE);
	number_label.set_alignment (0.5, 0.5);

	name_row.set_size_request (scaled (18), scaled (52));
	name_row.pack_start (name_number_column, true, false);
	name_number_column.pack_start (name_label, true, false);
	name_number_column.pack_start (number_label, false, false);

	monitor_input_row.pack_start (*monitor_input_button, true, false);
	monitor_disk_row.pack_start (*monitor_disk_button, true, false);
	rec_row.pack_start (*rec_enable_button, true, false);
	mute_row.pack_start (*mute_button, true, false);
	solo_row.pack_start (*solo_button, true, false);
	for (Gtk::HBox* row : { &monitor_input_row, &monitor_disk_row, &rec_row, &mute_row, &solo_row }) {
		button_column.pack_start (*row, false, false, 1);
		row->set_size_request (scaled (18), scaled (18));
	}
	for (SorrelWidgets::SorrelButton* b :
	     { rec_enable_button, mute_button, solo_button, monitor_input_button, monitor_disk_button }) {
		b->set_corner_radius (2);
		b->set_size_request (scaled (18), scaled (18));
	}
	bottom_spacer.set_size_request (-1, 0);

	update_button_box ();
	if (_session) {
		if (_session->config.get_show_name_on_meterbridge ()) {
			name_row.show ();
		} else {
			name_row.hide ();
		}
	}

	update_background (_route->meter_type ());

	pack_columns ();

	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> {
		     &name_label, &peak_display, &peak_row, &left_ticks_area, &right_ticks_area, &meter_row,
		     &bottom_spacer, _level_meter, &meter_alignment, &peak_alignment, &button_column, &meter_column,
		     &meter_frame, &info_separator, &info_column, &name_number_column }) {
		w->show ();
	}
	// A bus hides only the two buttons. Their rows remain under the control of update_button_box
	// and keep their height, so the other buttons line up with those of the tracks.
	if (is_track ()) {
		monitor_input_button->show ();
		monitor_disk_button->show ();
	} else {
		monitor_input_button->hide ();
		monitor_disk_button->hide ();
	}

	pm->ConfigurationChanged.connect (
		route_connections, invalidator (*this),
		[this] (ChanCount in, ChanCount) { meter_configuration_changed (in); }, gui);

	SorrelMeter::ResetAllPeakDisplays.connect (sigc::mem_fun (*this, &MeterStrip::reset_peak_display));
	SorrelMeter::ResetRoutePeakDisplays.connect (sigc::mem_fun (*this, &MeterStrip::reset_route_peak_display));
	SorrelMeter::ResetGroupPeakDisplays.connect (sigc::mem_fun (*this, &MeterStrip::reset_group_peak_display));
	SorrelMeter::RedrawMetrics.connect (sigc::mem_fun (*this, &MeterStrip::redraw_metrics));
	SorrelMeter::SetMeterTypeMulti.connect (sigc::mem_fun (*this, &MeterStrip::set_meter_type_multi));

	// The signal connected above reports later changes only, so the present channel count is
	// applied by hand. This needs _route and _level_meter in place, and it already emits
	// MetricChanged or ConfigurationChanged from inside the constructor.
	meter_configuration_changed (pm->input_streams ());

	left_ticks_area.set_size_request (scaled (3), -1);
	right_ticks_area.set_size_request (scaled (3), -1);
	left_ticks_area.signal_expose_event ().connect (sigc::mem_fun (*this, &MeterStrip::meter_ticks1_expose));
	right_ticks_area.signal_expose_event ().connect (sigc::mem_fun (*this, &MeterStrip::meter_ticks2_expose));

	// The false connects the handler ahead of the widget's default one, so its return value
	// decides whether the default handler still sees the release.
	peak_display.signal_button_release_event ().connect (sigc::mem_fun (*this, &MeterStrip::peak_button_release),
							     false);
	name_label.signal_button_release_event ().connect (
		sigc::mem_fun (*this, &MeterStrip::name_label_button_release), false);

	if (gui) {
		gui->theme_changed.connect (sigc::mem_fun (*this, &MeterStrip::on_theme_changed));
	}
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &MeterStrip::on_theme_changed));
	UIConfiguration::instance ().DPIChanged.connect (sigc::mem_fun (*this, &MeterStrip::on_theme_changed));

	Config->ParameterChanged.connect (
		static_cast<Kiln::ScopedConnectionList&> (*this), invalidator (*this),
		[this] (std::string k) { parameter_changed (k); }, gui);
	if (_session) {
		_session->config.ParameterChanged.connect (
			_session_config_connection, invalidator (*this),
			[this] (std::string k) { parameter_changed (k); }, gui);
	}

	// These codes are also what the "same track-type" menu item sends to set_meter_type_multi.
	// There -1 stands for a group and 0 for all strips, so the kinds must start at 1. The MIDI
	// test has to come before the last branch, which takes whatever is left as an audio track.
	if (_route->is_master ()) {
		_strip_type = 4;
	} else if (!boost::dynamic_pointer_cast<AudioTrack> (_route) &&
		   !boost::dynamic_pointer_cast<MidiTrack> (_route)) {
		_strip_type = 3;
	} else if (boost::dynamic_pointer_cast<MidiTrack> (_route)) {
		_strip_type = 2;
	} else {
		_strip_type = 1;
	}
	set_button_names ();
}

// A scale column has no route and no level meter. The peak row and the button column are empty and
// only take up space, so that the scale sits at the same height as the meters in the route strips.
// The name row is not shown here; that is left to update_name_box once a session is set.
MeterStrip::MeterStrip (int metric_mode, MeterType mt)
	: RouteUI (0)
{
	init_common ();
	peak_row.set_size_request (-1, scaled (14));
	// The first number is the floor and the second the size to scale: at a GUI scale of 0.5 this
	// asks for 16 by 32, at 1 for 18 by 52.
	name_row.set_size_request (scaled (16, 18), scaled (32, 52));
	bottom_spacer.set_size_request (-1, 0);

	set_metric_mode (metric_mode, mt);

	metric_area.set_size_request (scaled (25), 10);
	metric_area.signal_expose_event ().connect (sigc::mem_fun (*this, &MeterStrip::meter_metrics_expose));
	SorrelMeter::RedrawMetrics.connect (sigc::mem_fun (*this, &MeterStrip::redraw_metrics));

	meter_row.pack_start (metric_area, true, false);
	pack_columns ();

	for (Gtk::Widget* w :
	     std::initializer_list<Gtk::Widget*> { &peak_row, &button_column, &metric_area, &meter_row, &bottom_spacer,
						   &meter_column, &meter_frame, &info_separator, &info_column }) {
		w->show ();
	}

	if (Guikit::UI* gui = Guikit::UI::instance ()) {
		gui->theme_changed.connect (sigc::mem_fun (*this, &MeterStrip::on_theme_changed));
	}
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &MeterStrip::on_theme_changed));
	UIConfiguration::instance ().DPIChanged.connect (sigc::mem_fun (*this, &MeterStrip::on_theme_changed));
}

MeterStrip::~MeterStrip ()
{
	if (_level_meter) {
		// The level meter is deleted by hand, so it leaves its container first.
		meter_alignment.remove ();
		delete _level_meter;
		_level_meter = 0;
		// Sent for route strips only. The level meter is gone by now and its pointer cleared, so a
		// listener that still calls fast_update gets an immediate return.
		CatchDeletion (this); /* EMIT SIGNAL */
	}
	/* the route's buttons are the base's, deleted there: out of the rows first */
	for (Gtk::HBox* row : { &monitor_input_row, &monitor_disk_row, &rec_row, &mute_row, &solo_row }) {
		// get_children hands back a list of its own, so removing from the row does not disturb the
		// loop.
		for (Gtk::Widget* c : row->get_children ()) {
			row->remove (*c);
		}
	}
}

int
MeterStrip::meter_width () const
{
	boost::shared_ptr<PeakMeter> pm = _route ? _route->peak_meter () : boost::shared_ptr<PeakMeter> ();
	// Audio and MIDI channels are counted together: a mono track gets one wide bar of 12, while
	// stereo, or one audio plus one MIDI channel, gets bars of 6. Without a route the answer is 6.
	return pm && pm->input_streams ().n_total () == 1 ? 12 : 6;
}

std::string
MeterStrip::name () const
{
	return _route ? _route->name () : std::string ();
}

Gdk::Color
MeterStrip::color () const
{
	return RouteUI::route_color ();
}

std::string
MeterStrip::state_id () const
{
	// A key for the route's stored state: an id of 42 gives "mtrs 42".
	return _route ? string_compose ("mtrs %1", _route->id ().to_s ()) : std::string ();
}

void
MeterStrip::set_session (Session* s)
{
	SessionHandlePtr::set_session (s);
	// Without a session the boxes keep the look they had, as their visibility comes from the
	// session's configuration.
	if (!s) {
		return;
	}
	s->config.ParameterChanged.connect (
		_session_config_connection, invalidator (*this), [this] (std::string k) { parameter_changed (k); },
		Guikit::UI::instance ());
	update_button_box ();
	update_name_box ();
}

void
MeterStrip::fast_update ()
{
	if (!_level_meter) {
		return;
	}
	float const mx = _level_meter->update_meters ();
	// Only a new maximum is compared with the threshold, and nothing here turns the lamp off. With
	// a threshold of 0, the levels -12, 1 and -3 light it at the second and leave it lit at the
	// third, until reset_peak_display runs.
	if (mx > _max_peak) {
		_max_peak = mx;
		if (mx >= UIConfiguration::instance ().get_meter_peak ()) {
			peak_display.set_active_state (SorrelWidgets::ExplicitActive);
		}
	}
}

MeterType
MeterStrip::meter_type ()
{
	// A scale column has no route to ask and answers with the type last given to set_metric_mode.
	return _route ? _route->meter_type () : _metric_type;
}

void
MeterStrip::reset_peak_display ()
{
	if (!_route) {
		return;
	}
	// The peak is held in three places: the engine's meter, the level meter and _max_peak. All are
	// cleared together; if _max_peak kept its old value, a later peak below it could not light the
	// lamp again.
	if (_route->peak_meter ()) {
		_route->peak_meter ()->reset_max ();
	}
	if (_level_meter) {
		_level_meter->clear_meters (true);
	}
	_max_peak = -INFINITY;
	peak_display.set_active_state (SorrelWidgets::Off);
}

/* both kinds of strip stack their rows the same way */
void
MeterStrip::pack_columns ()
{
	meter_column.pack_start (peak_row, false, false);
	meter_column.pack_start (meter_row, true, true);
	meter_column.pack_start (bottom_spacer, false, false);
	meter_frame.add (meter_column);
	info_separator.set_size_request (-1, 1);
	info_separator.set_name ("BlackSeparator");
	info_column.pack_start (info_separator, false, false);
	info_column.pack_start (button_column, false, false);
	info_column.pack_start (name_row, false, false);
	pack_start (meter_frame, true, true);
	pack_start (info_column, false, false);
}

void
MeterStrip::reset_route_peak_display (Route* r)
{
	if (_route && _route.get () == r) {
		reset_peak_display ();
	}
}

void
MeterStrip::reset_group_peak_display (RouteGroup* g)
{
	if (_route && _route->route_group () == g) {
		reset_peak_display ();
	}
}

bool
MeterStrip::peak_button_release (GdkEventButton* ev)
{
	using Guikit::Keyboard;
	// The modifiers must match exactly. Primary with Tertiary resets all strips, Primary alone the
	// group, and anything else, other mouse buttons included, just this route. Even that last case
	// goes out as a signal, which comes back to this strip through reset_route_peak_display, so
	// other listeners for the route can follow.
	if (ev->button == 1 &&
	    Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier | Keyboard::TertiaryModifier)) {
		SorrelMeter::ResetAllPeakDisplays ();
	} else if (ev->button == 1 && Keyboard::modifier_state_equals (ev->state, Keyboard::PrimaryModifier)) {
		if (_route) {
			SorrelMeter::ResetGroupPeakDisplays (_route->route_group ());
		}
	} else {
		SorrelMeter::ResetRoutePeakDisplays (_route.get ());
	}
	return false;
}

void
MeterStrip::update_button_box ()
{
	if (!_session) {
		return;
	}
	// One row's height plus the gaps around it: 20 at a GUI scale of 1, 40 at 2.
	int const h = scaled (18) + scaled (2);
	int height = 0;
	SessionConfiguration const& c = _session->config;
	auto row = [&] (bool on, Gtk::HBox& r, int n) {
		if (on) {
			height += n * h;
			r.show ();
		} else {
			r.hide ();
		}
	};
	row (c.get_show_mute_on_meterbridge (), mute_row, 1);
	row (c.get_show_solo_on_meterbridge (), solo_row, 1);
	row (c.get_show_rec_on_meterbridge (), rec_row, 1);
	// Counts for two rows, as monitor_disk_row is shown and hidden with this one just below. With
	// mute, solo and monitor on and rec off, the height at scale 1 is (1 + 1 + 2) * 20 = 80.
	row (c.get_show_monitor_on_meterbridge (), monitor_input_row, 2);
	if (c.get_show_monitor_on_meterbridge ()) {
		monitor_disk_row.show ();
	} else {
		monitor_disk_row.hide ();
	}
	// The height is requested outright because a scale column packs no rows into its button
	// column; the request alone keeps its scale level with the meters beside it.
	button_column.set_size_request (scaled (18), height);
	check_resize ();
}

void
MeterStrip::update_name_box ()
{
	if (!_session) {
		return;
	}
	if (_session->config.get_show_name_on_meterbridge ()) {
		name_row.show ();
	} else {
		name_row.hide ();
	}
}

void
MeterStrip::name_changed ()
{
	if (!_route) {
		return;
	}
	name_label.set_text (_route->name ());
	if (!_session || !_session->config.get_track_name_number ()) {
		number_label.hide ();
		return;
	}
	int64_t const n = _route->track_number ();
	if (n == 0) {
		number_label.set_text ("-");
		number_label.hide ();
	} else {
		number_label.set_text (std::to_string (n));
		number_label.show ();
	}
	// Room for at least two digits, 8 pixels each plus 4: three digits take 28 at scale 1. The
	// text is turned, so this is a height. on_size_allocate reserves the same amount in the name
	// row, and the two formulas have to stay in step.
	uint32_t const digits = std::max (2u, _session->routes ().track_number_decimals ());
	number_label.set_size_request (scaled (18),
				       (int) ((digits * 8 + 4) * UIConfiguration::instance ().get_ui_scale ()));
}

int
MeterStrip::name_height (unsigned int setting, int allocation_height)
{
	switch (setting) {
	case 1:
		return 52;
	case 2:
		return 88;
	case 3:
		return 106;
	case 4:
		return 148;
	}
	// Any other setting, such as the 0 of "Variable height", takes 12 percent of the strip's
	// height, kept between 52 and 148: a height of 610 gives 74, 300 gives 52 and 1300 gives 148.
	// The result is not yet scaled; the caller multiplies by the GUI scale.
	int const nh = (int) ceilf ((float) allocation_height * .12f);
	return std::min (148, std::max (52, nh));
}

void
MeterStrip::on_size_request (Gtk::Requisition* r)
{
	Gtk::VBox::on_size_request (r);
}

void
MeterStrip::on_size_allocate (Gtk::Allocation& a)
{
	float const s = UIConfiguration::instance ().get_ui_scale ();
	int const nh = name_height (_session ? _session->config.get_meterbridge_label_height () : 0, a.get_height ());
	int tnh = 0;
	if (_session && _session->config.get_track_name_number ()) {
		tnh = 4 + 8 * (int) std::max (2u, _session->routes ().track_number_decimals ());
	}
	// Name and number are scaled apart and then added. Setting 2 with two-digit numbers gives 88 +
	// 20 = 108 at scale 1, and 132 + 30 = 162 at 1.5.
	int const n = (int) (nh * s);
	int const m = (int) (tnh * s);
	int const total = n + m;

	bool relayout = false;
	int w, h;
	name_row.get_size_request (w, h);
	// Compares with the height requested last time. Once the values agree, relayout stays false,
	// which keeps the queue_resize below from asking for one layout after another.
	if (h != total) {
		relayout = true;
	}
	name_row.set_size_request (scaled (18), total);
	name_number_column.set_size_request (scaled (18), total);
	if (_route) {
		// The master's name also takes the space kept for a number; other routes leave that out,
		// and one pixel more. With a total of 108, of which 20 is for the number, the master's
		// label is 108 high and the others' 87.
		int const lh = _route->is_master () ? total : n - 1;
		name_label.get_size_request (w, h);
		if (h != lh) {
			relayout = true;
		}
		name_label.set_size_request (scaled (18), lh);
		name_label.set_layout_ellipsize_width (((_route->is_master () ? total : n) - 4) * PANGO_SCALE);
	}
	Gtk::VBox::on_size_allocate (a);
	// The new requests came too late for the pass now running, so another is queued, and listeners
	// learn that the metrics have moved.
	if (relayout) {
		queue_resize ();
		MetricChanged (); /* EMIT SIGNAL */
	}
}

void
MeterStrip::meter_configuration_changed (ChanCount c)
{
	_types.clear ();
	bool const old_has_midi = _has_midi;
	int mask = 0;
	if (c.n_audio () > 0) {
		_types.push_back (DataType::AUDIO);
		mask |= 1;
	}
	if (c.n_midi () > 0) {
		_types.push_back (DataType::MIDI);
		mask |= 2;
	}

	// A route that is no track gets the bus names and counts as having no MIDI, whatever its
	// channels. For tracks the mask decides: 1 is audio, 2 is MIDI, and one of each gives 3, the
	// mixed names. The names select the style of the tick areas.
	bool const track =
		boost::dynamic_pointer_cast<AudioTrack> (_route) || boost::dynamic_pointer_cast<MidiTrack> (_route);
	if (!track) {
		left_ticks_area.set_name ("MyAudioBusMetricsLeft");
		right_ticks_area.set_name ("MyAudioBusMetricsRight");
		_has_midi = false;
	} else if (mask == 1) {
		left_ticks_area.set_name ("MyAudioTrackMetricsLeft");
		right_ticks_area.set_name ("MyAudioTrackMetricsRight");
		_has_midi = false;
	} else if (mask == 2) {
		left_ticks_area.set_name ("MidiTrackMetricsLeft");
		right_ticks_area.set_name ("MidiTrackMetricsRight");
		_has_midi = true;
	} else {
		left_ticks_area.set_name ("AudioMidiTrackMetricsLeft");
		right_ticks_area.set_name ("AudioMidiTrackMetricsRight");
		_has_midi = true;
	}
	// The set_name calls above dropped any "Bar" prefix, so the current tick bar is applied once
	// more.
	set_tick_bar (_tick_bar);
	// Called to set the meters up anew, as their width depends on the channel count: going from
	// one channel to two takes it from 12 to 6.
	on_theme_changed ();
	// One of the two signals goes out on each call. MetricChanged is kept for a track that gained
	// or lost MIDI.
	if (old_has_midi != _has_midi) {
		MetricChanged (); /* EMIT SIGNAL */
	} else {
		ConfigurationChanged (); /* EMIT SIGNAL */
	}
}

void
MeterStrip::set_metric_mode (int mode, MeterType type)
{
	// Calling again with the same values costs no redraw.
	if (_metric_mode == mode && _metric_type == type) {
		return;
	}
	_metric_mode = mode;
	_metric_type = type;
	_types.clear ();
	// Modes 0 and 2 show a MIDI scale, 1 and the rest an audio one; 0 and 1 use the left-hand
	// style, the others the right-hand one. _types always ends up with a single entry.
	switch (mode) {
	case 0:
		metric_area.set_name ("MidiTrackMetricsLeft");
		_types.push_back (DataType::MIDI);
		break;
	case 1:
		metric_area.set_name ("AudioTrackMetricsLeft");
		_types.push_back (DataType::AUDIO);
		break;
	case 2:
		metric_area.set_name ("MidiTrackMetricsRight");
		_types.push_back (DataType::MIDI);
		break;
	default:
		metric_area.set_name ("AudioTrackMetricsRight");
		_types.push_back (DataType::AUDIO);
		break;
	}
	update_background (type);
	metric_area.queue_draw ();
}

void
MeterStrip::set_tick_bar (int m)
{
	_tick_bar = m;
	struct Side {
		Gtk::DrawingArea& area;
		int bit;
	} const sides[] = { { left_ticks_area, 1 }, { right_ticks_area, 2 } };
	for (Side const& s : sides) {
		std::string n = s.area.get_name ();
		// Bit 1 is the left area and bit 2 the right, so 3 marks both. The state lives in the
		// widget name: "MidiTrackMetricsLeft" becomes "BarMidiTrackMetricsLeft" and back. Testing
		// for the prefix first keeps repeated calls from stacking it up.
		if ((m & s.bit) && !begins_with (n, "Bar")) {
			s.area.set_name ("Bar" + n);
		} else if (!(m & s.bit) && begins_with (n, "Bar")) {
			s.area.set_name (n.substr (3));
		}
	}
}

void
MeterStrip::update_background (MeterType type)
{
	switch (type) {
	case MeterK20:
	case MeterK14:
	case MeterK12:
	case MeterIEC1DIN:
	case MeterIEC1NOR:
	case MeterIEC2BBC:
	case MeterIEC2EBU:
		meter_frame.set_name ("meterstripPPM");
		break;
	case MeterVU:
		meter_frame.set_name ("meterstripVU");
		break;
	// MeterPeak, MeterPeak0dB and MeterKrms from the type menu end up here.
	default:
		meter_frame.set_name ("meterstripDPM");
		break;
	}
}

// Runs when the peak meter reports a new type. set_meter_type only tells the route, so the
// background follows from here, whoever made the change.
void
MeterStrip::meter_type_changed (MeterType type)
{
	update_background (type);
	MetricChanged (); /* EMIT SIGNAL */
}

void
MeterStrip::redraw_metrics ()
{
	// Each strip has all three areas as members but shows only those of its own kind; queueing a
	// draw on one that is not shown has no effect.
	metric_area.queue_draw ();
	left_ticks_area.queue_draw ();
	right_ticks_area.queue_draw ();
}

void
MeterStrip::on_theme_changed ()
{
	if (!_level_meter || !_route) {
		return;
	}
	_level_meter->setup_meters (220, meter_width (), 6);
}

void
MeterStrip::parameter_changed (std::string p)
{
	if (p == "meter-peak") {
		// Forgetting the maximum makes fast_update hold the next level against the new threshold,
		// even if it is no higher than earlier ones.
		_max_peak = -INFINITY;
	} else if (p == "show-rec-on-meterbridge" || p == "show-mute-on-meterbridge" ||
		   p == "show-solo-on-meterbridge" || p == "show-monitor-on-meterbridge") {
		update_button_box ();
	} else if (p == "show-name-on-meterbridge") {
		update_name_box ();
	} else if (p == "meterbridge-label-height") {
		// The height itself is worked out in on_size_allocate, which reads the new setting when
		// the layout runs.
		queue_resize ();
	} else if (p == "track-name-number") {
		// Shows or hides the number first; the resize then gives or takes back its space in the
		// name row.
		name_changed ();
		queue_resize ();
	}
}

void
MeterStrip::set_button_names ()
{
	mute_button->set_text (C_ ("Mute", "M"));
	bool const safe = _route && _route->solo_safe_control () && _route->solo_safe_control ()->get_value () > 0;
	solo_button->set_visual_insensitive (safe);
	// When solo works as listen, the letter tells where the signal is taken: A after the fader, P
	// before it.
	if (!Config->get_solo_control_is_listen_control ()) {
		solo_button->set_text (C_ ("Solo", "S"));
	} else {
		switch (Config->get_listen_position ()) {
		case AfterFaderListen:
			solo_button->set_text (C_ ("AfterFader", "A"));
			break;
		case PreFaderListen:
			solo_button->set_text (C_ ("PreFader", "P"));
			break;
		}
	}
	monitor_input_button->set_text (C_ ("MonitorInput", "I"));
	monitor_disk_button->set_text (C_ ("MonitorDisk", "D"));
}

void
MeterStrip::route_property_changed (Kiln::PropertyChange const& what)
{
	/* the route view base passes an empty change for a rename */
	if (what.empty () || what.contains (Properties::name)) {
		name_changed ();
		// name_changed sets the label texts only, so the tooltips are renewed here.
		std::string const tip = Guikit::markup_escape_text (_route->name ());
		name_label.set_tooltip_markup (tip);
		if (_level_meter) {
			_level_meter->set_tooltip_markup (tip);
		}
	}
}

void
MeterStrip::route_color_changed ()
{
	uint32_t const c = SORREL_UI_UTILS::gdk_color_to_rgba (color ());
	number_label.set_fixed_colors (c, c);
}

bool
MeterStrip::meter_metrics_expose (GdkEventExpose* ev)
{
	return SorrelMeter::meter_expose_metrics (ev, meter_type (), _types, &metric_area);
}

bool
MeterStrip::meter_ticks1_expose (GdkEventExpose* ev)
{
	return SorrelMeter::meter_expose_ticks (ev, meter_type (), _types, &left_ticks_area);
}

bool
MeterStrip::meter_ticks2_expose (GdkEventExpose* ev)
{
	return SorrelMeter::meter_expose_ticks (ev, meter_type (), _types, &right_ticks_area);
}

/* ---- menus ---- */

bool
MeterStrip::level_meter_button_press (GdkEventButton* ev)
{
	if (ev->button == 3) {
		if (_route && _route->peak_meter () && _route->peak_meter ()->input_streams ().n_audio () > 0) {
			popup_level_meter_menu (ev);
		}
		// A right press counts as handled even when no menu opens, as on a route whose meter has
		// no audio channel.
		return true;
	}
	return false;
}

void
MeterStrip::add_level_meter_type_item (Gtk::Menu_Helpers::MenuList& items, Gtk::RadioMenuItem::Group& group,
				       std::string const& name, MeterType type)
{
	using namespace Gtk::Menu_Helpers;
	items.push_back (RadioMenuElem (group, name, [this, type] () { set_meter_type (type); }));
	// The list builds the widget from the element, so the radio item is fetched back from the end
	// of the list to be set active.
	Gtk::RadioMenuItem* i = dynamic_cast<Gtk::RadioMenuItem*> (&items.back ());
	i->set_active (_route->meter_type () == type);
}

void
MeterStrip::popup_level_meter_menu (GdkEventButton* ev)
{
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* m = SORREL_UI_UTILS::shared_popup_menu ();
	MenuList& items = m->items ();
	Gtk::RadioMenuItem::Group group;

	/* radio items made active while building set nothing, however
	 * the building ends */
	FlagHolder suspend (_suspend_menu_callbacks);
	static MeterType const types[] = { MeterPeak,    MeterPeak0dB, MeterKrms,    MeterIEC1DIN,
					   MeterIEC1NOR, MeterIEC2BBC, MeterIEC2EBU, MeterK20,
					   MeterK14,     MeterK12,     MeterVU };
	for (MeterType t : types) {
		add_level_meter_type_item (items, group, SorrelMeter::meter_type_string (t), t);
	}
	items.push_back (SeparatorElem ());

	// Type, group and kind are captured by value, so the items apply the type their text names
	// even if the route's own type changes while the menu is open.
	MeterType const cur = _route->meter_type ();
	std::string const cn = SorrelMeter::meter_type_string (cur);
	RouteGroup* rg = _route->route_group ();
	int const kind = _strip_type;
	// This and the next two items only emit a signal. Each route strip, this one included, then
	// decides in set_meter_type_multi whether it is meant.
	items.push_back (MenuElem (string_compose (_ ("Change all in Group to %1"), cn),
				   [rg, cur] () { SorrelMeter::SetMeterTypeMulti (-1, rg, cur); }));
	items.push_back (MenuElem (string_compose (_ ("Change all to %1"), cn),
				   [rg, cur] () { SorrelMeter::SetMeterTypeMulti (0, rg, cur); }));
	items.push_back (MenuElem (string_compose (_ ("Change same track-type to %1"), cn),
				   [rg, cur, kind] () { SorrelMeter::SetMeterTypeMulti (kind, rg, cur); }));
	// popup returns at once and the suspension ends with this scope, so a choice made later does
	// reach set_meter_type.
	m->popup (ev->button, ev->time);
}

void
MeterStrip::set_meter_type (MeterType type)
{
	if (_suspend_menu_callbacks || !_route) {
		return;
	}
	_route->set_meter_type (type);
}

void
MeterStrip::set_meter_type_multi (int what, RouteGroup* group, MeterType type)
{
	if (!_route) {
		return;
	}
	// -1 addresses the strips of the given group and 0 all of them; any other value is a strip
	// kind, so 2 reaches the MIDI tracks alone.
	switch (what) {
	case -1:
		if (_route->route_group () == group) {
			_route->set_meter_type (type);
		}
		break;
	case 0:
		_route->set_meter_type (type);
		break;
	default:
		if (what == _strip_type) {
			_route->set_meter_type (type);
		}
		break;
	}
}

bool
MeterStrip::name_label_button_release (GdkEventButton* ev)
{
	// With no session or with names switched off, the release is swallowed and no menu opens.
	if (!_session || !_session->config.get_show_name_on_meterbridge ()) {
		return true;
	}
	if (ev->button == 3) {
		popup_name_label_menu (ev);
		return true;
	}
	return false;
}

void
MeterStrip::add_label_height_item (Gtk::Menu_Helpers::MenuList& items, Gtk::RadioMenuItem::Group& group,
				   std::string const& name, unsigned int h)
{
	using namespace Gtk::Menu_Helpers;
	items.push_back (RadioMenuElem (group, name, [this, h] () { set_label_height (h); }));
	Gtk::RadioMenuItem* i = dynamic_cast<Gtk::RadioMenuItem*> (&items.back ());
	i->set_active (_session && _session->config.get_meterbridge_label_height () == h);
}

void
MeterStrip::popup_name_label_menu (GdkEventButton* ev)
{
	using namespace Gtk::Menu_Helpers;
	Gtk::Menu* m = SORREL_UI_UTILS::shared_popup_menu ();
	MenuList& items = m->items ();
	Gtk::RadioMenuItem::Group group;

	/* radio items made active while building set nothing, however
	 * the building ends */
	FlagHolder suspend (_suspend_menu_callbacks);
	// The numbers are the settings name_height takes: 0 follows the strip's height, 1 to 4 stand
	// for 52, 88, 106 and 148 pixels before scaling.
	add_label_height_item (items, group, _ ("Variable height"), 0);
	add_label_height_item (items, group, _ ("Short"), 1);
	add_label_height_item (items, group, _ ("Tall"), 2);
	add_label_height_item (items, group, _ ("Grande"), 3);
	add_label_height_item (items, group, _ ("Venti"), 4);
	m->popup (ev->button, ev->time);
}

void
MeterStrip::set_label_height (unsigned int h)
{
	if (_suspend_menu_callbacks || !_session) {
		return;
	}
	// Only the session's setting is written. The strips lay themselves out anew when
	// parameter_changed hears of "meterbridge-label-height".
	_session->config.set_meterbridge_label_height (h);
}
