/*
 * Builds a plug-in editor out of the plug-in's ports and keeps it in step with the insert. Each
 * shown port becomes a row, and the rows are then placed in the plug-in's own grid or in columns
 * grouped by name. User changes go to the port's control, whose change signal refreshes the row
 * through the GUI loop, while outputs are polled by a timer as long as updating is on. Instruments
 * get a keyboard and, where names are known, program menus, both sending MIDI through the track if
 * there is one. The connections must be dropped before the insert or the rows go.
 */
#include "processors/generic_plugin_ui.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>

#include <gtkmm/separator.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include "controls/fastmeter.h"
#include "controls/sorrel_dropdown.h"
#include "controls/sorrel_knob.h"
#include "guikit/gtk_ui.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "notewire/midnam.h"
#include "sorrel/automation_control.h"
#include "sorrel/automation_type.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/midi_track.h"
#include "sorrel/midnam_provider.h"
#include "sorrel/path_properties.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/value_as_string.h"

#include "config/i18n.h"
#include "config/piano_keyboard.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "lanes/automation_controller.h"
#include "processors/plugin_display.h"
#include "processors/plugin_presets_ui.h"
#include "strip/gain_meter.h"

using boost::shared_ptr;
using namespace SORREL;

namespace {

/* what the row needs of a port beyond its control's range: its name, its
 * named values and whether only they are meant */
ParameterDescriptor
port_descriptor (Plugin const& plugin, uint32_t port, shared_ptr<AutomationControl> const& c)
{
	// The control's descriptor is the base where there is one, and the port's own range is used
	// otherwise. Type, label and enumeration come from the port in both cases.
	Plugin::PortInfo const& info = plugin.port_info (port);
	ParameterDescriptor d = c ? c->desc () : ParameterDescriptor ();
	if (!c) {
		d.lower = info.lower;
		d.upper = info.upper;
		d.normal = info.normal;
		d.toggled = info.toggled;
		d.integer_step = info.integer;
		d.logarithmic = info.logarithmic;
	}
	d.type = PluginAutomation;
	d.label = info.name;
	d.enumeration = info.enumeration;
	// An integer port without a usable step counts in ones; build_control_ui divides by the step
	// to tell how many values there are.
	if (d.integer_step && d.step <= 0.f) {
		d.step = 1.f;
	}
	Plugin::ScalePoints const& sp = plugin.scale_points (port);
	if (!sp.empty ()) {
		d.scale_points.reset (new ScalePoints);
		// The plug-in lists its points by value, the descriptor by name, so the pairs are turned
		// round here.
		for (auto const& p : sp) {
			(*d.scale_points)[p.second] = p.first;
		}
	}
	return d;
}

/* P + S + 1 over both lengths, and one more when both name one number */
float
label_similarity (std::string const& a, std::string const& b)
{
	// Two digits count as equal whatever they are, so numbered names look alike: "Gain 1" and
	// "Gain 2" match over all 6 characters from both ends, which gives (6 + 6 + 1) / 12, about
	// 1.08.
	auto same = [] (char x, char y) {
		return x == y || (isdigit ((unsigned char) x) && isdigit ((unsigned char) y));
	};
	size_t const n = std::min (a.size (), b.size ());
	size_t p = 0;
	while (p < n && same (a[p], b[p])) {
		++p;
	}
	size_t s = 0;
	while (s < n && same (a[a.size () - 1 - s], b[b.size () - 1 - s])) {
		++s;
	}
	float sim = (float) (p + s + 1) / (float) (a.size () + b.size ());
	// Names with the same number belong together even if their words differ: "A 1" and "B 1" get
	// (0 + 2 + 1) / 6 = 0.5, and 1 more for the number. A name without a number gets no such
	// bonus.
	int const nb = get_number (b);
	if (nb >= 0 && nb == get_number (a)) {
		sim += 1.f;
	}
	return sim;
}

/* the order of the "All Automation" buttons; latch is each row's own */
AutoState const automation_states[4] = { Off, Play, Write, Touch };

std::string
state_label (AutoState s, bool compact)
{
	return compact ? GainMeterBase::short_astate_string (s) : GainMeterBase::astate_string (s);
}

} // namespace

int
get_number (std::string const& label)
{
	// The first run of digits counts: "Osc 12 Pitch 3" gives 12. The result is -1 without a digit,
	// and a minus sign before the number is not read.
	std::string::size_type const p = label.find_first_of ("0123456789");
	if (p == std::string::npos) {
		return -1;
	}
	return atoi (label.c_str () + p);
}

GenericPluginUI::ControlUI::ControlUI (Tessera::Parameter const& p)
	: parameter (p)
{
	state_button.set_name ("plugin automation state button");
	state_button.set_tooltip_text (_ ("Automation control"));
	state_button.set_text ("");
}

GenericPluginUI::ControlUI::~ControlUI ()
{
	/* the widget goes before its container's record of it */
	if (automation_widget && automation_widget->get_parent ()) {
		automation_widget->get_parent ()->remove (*automation_widget);
	}
}

GenericPluginUI::GenericPluginUI (shared_ptr<PluginInsert> pi, bool scrollable)
	: PlugUIBase (pi)
	, _insert (pi)
	, scrolling (scrollable)
	, preferred_height (-1)
	, state_menu (0)
	, _keyboard_expander (_ ("MIDI Keyboard"))
	, _keyboard (0)
	, _keyboard_box (false, 4)
	, _velocity_adjustment (100, 1, 127, 1, 16, 0)
	, _velocity_spin (_velocity_adjustment, 0, 0)
	, _channel_adjustment (1, 1, 16, 1, 1, 0)
	, _channel_spin (_channel_adjustment, 0, 0)
	, _program_frame (0)
{
	// The selectors stay null until build_midi_table fills them, which happens only for an insert
	// that knows its bank and program.
	std::fill (_program_selectors, _program_selectors + 16, nullptr);
	boost::shared_ptr<SORREL::RouteList> const routes = pi->session ().routes ().get_routes ();
	// The route that holds the insert is sought by its processors. If it is no MIDI track the cast
	// leaves _track empty, and MIDI then goes straight to the insert.
	for (auto const& r : *routes) {
		SORREL::ProcessorList const procs = r->processors ();
		if (std::find (procs.begin (), procs.end (), pi) != procs.end ()) {
			_track = boost::dynamic_pointer_cast<MidiTrack> (r);
			break;
		}
	}

	set_name ("PluginEditor");
	set_border_width (10);
	set_spacing (4);
	pack_start (editor_column, true, true);
	build_bar ();
	editor_column.pack_start (scroll_view, true, true);
	scroll_view.add (row_area);
	// GTK puts a viewport between the scrolled window and a child that cannot scroll itself; that
	// viewport brings its own shadow.
	if (Gtk::Viewport* vp = dynamic_cast<Gtk::Viewport*> (scroll_view.get_child ())) {
		vp->set_shadow_type (Gtk::SHADOW_NONE);
	}

	shared_ptr<Plugin> const plugin = pi->plugin ();
	/* an instrument is played here; an effect that takes MIDI is analysed */
	if (plugin && plugin->is_instrument ()) {
		build_keyboard ();
	}

	// The rows are built before the program table, as both go into row_area and the order of
	// packing is the order on screen.
	build ();

	MidnamProvider* const names = pi->midnam_provider ();
	if (names && names->knows_bank_patch ()) {
		build_midi_table ();
	}

	// This has to follow build_keyboard, because it chooses between the keyboard and the analysis
	// by whether a keyboard exists.
	pack_expanders ();
	/* the window's own going-away handling comes through the bar */
	pi->DropReferences.connect (
		_drop_connection, invalidator (*this), [this] () { insert_going_away (); }, Guikit::UI::instance ());

	// A scrolling editor is one tall column that scrolls up and down. Otherwise the columns lie
	// side by side, the height is taken as needed and only the width may scroll.
	if (scrolling) {
		scroll_view.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
		scroll_view.set_name ("PluginEditor");
	} else {
		scroll_view.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
		// Connected to run after the default handler, so that the width computed there is replaced
		// by the one from scroller_size_request.
		scroll_view.signal_size_request ().connect (
			sigc::mem_fun (*this, &GenericPluginUI::scroller_size_request), true);
		// Before the view is realized its monitor is unknown and a fixed limit is used, so the
		// size is asked for again now.
		scroll_view.signal_realize ().connect ([this] () { scroll_view.queue_resize (); }, true);
	}
	editor_column.show ();
}

GenericPluginUI::~GenericPluginUI ()
{
	// The timer and the connections end first, as their handlers use the rows and members that are
	// destroyed after this body.
	if (!output_rows.empty ()) {
		output_refresh.disconnect ();
	}
	_path_watch.disconnect ();
	_program_connections.drop_connections ();
	_control_connections.drop_connections ();
	_connections.drop_connections ();
	// The box is a member and not owned by the expander, so it is taken out before either of them
	// goes.
	if (_keyboard_box.get_parent ()) {
		_keyboard_expander.remove ();
	}
	/* the base frees the browser after the row area has gone */
	if (preset_browser () && preset_browser ()->get_parent () == &row_area) {
		row_area.remove (*preset_browser ());
	}
	delete _keyboard;
	delete state_menu;
}

void
GenericPluginUI::insert_going_away ()
{
	// The widgets may outlive the insert for a while. Everything that would reach into it from a
	// timer or a signal is therefore cut here, and the controls' widgets stop following.
	output_refresh.disconnect ();
	_path_watch.disconnect ();
	_program_connections.drop_connections ();
	_control_connections.drop_connections ();
	_connections.drop_connections ();
	for (ControlUI* r : input_rows) {
		if (r->automation_widget) {
			r->automation_widget->stop_following ();
		}
	}
}

void
GenericPluginUI::build_bar ()
{
	bar_row.set_spacing (4);
	bar_row.pack_start (latency_button, false, false, 4);
	latency_button.signal_clicked.connect (sigc::mem_fun (*this, &PlugUIBase::latency_button_clicked));
	set_latency_label ();
	bar_row.pack_start (pinout_button, false, false, 4);
	bar_row.pack_start (preset_modified_label, false, false);
	bar_row.pack_start (preset_dropdown, false, false);
	bar_row.pack_start (add_button, false, false);
	bar_row.pack_start (save_button, false, false);
	bar_row.pack_start (delete_button, false, false);
	/* with nothing to set there is nothing to browse or reset */
	if (!_insert->controls ().empty ()) {
		if (has_descriptive_presets ()) {
			bar_row.pack_start (preset_browser_button, false, false);
		}
		bar_row.pack_start (reset_button, false, false, 4);
	}
	bar_row.pack_start (bypass_button, false, true, 4);

	Gtk::VBox* const lines = Gtk::manage (new Gtk::VBox (false, 6));
	lines->pack_start (bar_row, false, false);
	if (!_insert->controls ().empty ()) {
		build_automation_line (*lines);
	}
	// The focus button gets a column of its own, so that it does not stretch over the height of
	// both lines.
	Gtk::VBox* const focus_column = Gtk::manage (new Gtk::VBox);
	focus_column->pack_start (focus_button, false, false);
	Gtk::HBox* const top = Gtk::manage (new Gtk::HBox (false, 5));
	top->pack_end (*focus_column, false, false);
	top->pack_end (*lines, false, false);
	editor_column.pack_start (*top, false, false);
	top->show_all ();
}

void
GenericPluginUI::pack_expanders ()
{
	/* from the bottom up; an instrument is played here rather than analysed */
	if (_keyboard) {
		// With pack_end the first one packed is the lowest, so this order puts the keyboard or the
		// analysis at the bottom and the description on top.
		pack_end (_keyboard_expander, false, false);
		_keyboard_expander.show_all ();
	} else {
		pack_end (analysis_expander, false, false);
		analysis_expander.show ();
	}
	/* every insert keeps its load statistics */
	pack_end (cpuload_expander, false, false);
	cpuload_expander.show ();
	if (plugin && !plugin->docs ().empty ()) {
		pack_end (description_expander, false, false);
		description_expander.show ();
	}
}

void
GenericPluginUI::build_automation_line (Gtk::VBox& lines)
{
	Gtk::HBox* const line = Gtk::manage (new Gtk::HBox (false, 6));
	Gtk::Label* const l = Gtk::manage (new Gtk::Label (_ ("All Automation")));
	l->set_alignment (1.0, 0.5);
	line->pack_start (*l, true, true);
	// The index ties each button to its state: all_automation_button and automation_states must
	// list them in the same order.
	for (int i = 0; i < 4; ++i) {
		all_automation_button (i).set_name ("generic button");
		all_automation_button (i).set_text (GainMeterBase::astate_string (automation_states[i]));
		line->pack_start (all_automation_button (i), false, false);
	}
	lines.pack_start (*line, false, false);
}

void
GenericPluginUI::build ()
{
	shared_ptr<Plugin> const plugin = _insert->plugin ();
	std::vector<ControlUI*> rows;
	bool any_hint = false;
	bool any_without = false;
	// Without a plug-in the loop does not run, and the editor is left with no rows. Audio and
	// event ports are passed over, as are those named "latency" and "hidden".
	for (uint32_t i = 0; plugin && i < plugin->port_count (); ++i) {
		Plugin::PortInfo const& info = plugin->port_info (i);
		if (info.is_audio || info.is_event) {
			continue;
		}
		if (info.name == "latency" || info.name == "hidden") {
			continue;
		}
		// Inputs have a control that can be set, outputs a read-only one that is widened to the
		// common pointer type.
		shared_ptr<AutomationControl> c = info.is_input
							  ? _insert->control (i)
							  : shared_ptr<AutomationControl> (_insert->control_output (i));
		/* every control port of an insert has its control; one without
		 * could be neither shown nor set */
		if (!c) {
			continue;
		}
		Plugin::LayoutHint hint;
		// One port without a hint is enough to give up the plug-in's layout, since its row would
		// have no place in the grid.
		if (plugin->get_layout (i, hint)) {
			any_hint = true;
		} else {
			hint = Plugin::LayoutHint ();
			any_without = true;
		}
		ParameterDescriptor const desc = port_descriptor (*plugin, i, c);
		ControlUI* const r = build_control_ui (Tessera::Parameter (PluginAutomation, 0, i), desc, c,
						       (float) c->get_value (), info.is_input, hint.knob);
		std::string const doc = plugin->port_doc (i);
		if (!doc.empty ()) {
			r->set_tooltip_text (doc);
		}
		// Once a hint was missing the positions are of no use, so the remaining rows are left
		// without them.
		if (!any_without) {
			r->grid_left = hint.x0;
			r->grid_right = hint.x1;
			r->grid_top = hint.y0;
			r->grid_bottom = hint.y1;
		}
		rows.push_back (r);
	}
	bool const custom = any_hint && !any_without;

	// File settings are added after the layout is chosen, so their lack of a hint does not rule
	// out the plug-in's grid.
	build_path_rows (rows);

	bool descriptive = false;
	if (plugin) {
		// One valid preset with a description is enough: a plug-in without rows then gets the
		// preset browser in their place.
		for (Plugin::PresetRecord const& p : plugin->get_presets ()) {
			descriptive = descriptive || (p.valid && !p.description.empty ());
		}
	}
	if (rows.empty ()) {
		if (descriptive) {
			PluginPresetsUI* browser = new PluginPresetsUI (_insert);
			row_area.pack_start (*browser, true, true);
			set_preset_browser (browser);
		}
	} else if (custom) {
		custom_layout (rows);
	} else {
		automatic_layout (rows);
	}

	// The outputs are filled in once now, since the timer starts only with start_updating.
	output_update ();

	for (int i = 0; i < 4; ++i) {
		all_automation_button (i).signal_clicked.connect (
			sigc::bind (sigc::mem_fun (*this, &GenericPluginUI::set_all_automation), automation_states[i]));
	}
	// Loading a preset may change many values at once, so the input rows are read again as a
	// whole.
	_insert->PresetLoaded.connect (
		_connections, invalidator (*this), [this] () { update_input_displays (); }, Guikit::UI::instance ());
}

void
GenericPluginUI::build_path_rows (std::vector<ControlUI*>& rows)
{
	// Only plug-ins that implement this interface have file settings; for the others the cast
	// gives null and no rows are added.
	PathProperties* const pp = dynamic_cast<PathProperties*> (_insert->plugin ().get ());
	if (!pp) {
		return;
	}
	std::vector<PathProperties::Property> const props = pp->path_properties ();
	for (PathProperties::Property const& p : props) {
		ParameterDescriptor d;
		d.type = PluginPropertyAutomation;
		d.label = p.label;
		d.key = p.key;
		// This is the value that build_control_ui turns into a file chooser. That branch returns
		// before it touches the control, which is why a null one may be passed.
		d.datatype = 7;
		ControlUI* const r = build_control_ui (Tessera::Parameter (PluginPropertyAutomation, 0, p.key), d,
						       shared_ptr<AutomationControl> (), 0.f, true, false);
		if (!p.doc.empty ()) {
			r->set_tooltip_text (p.doc);
		}
		rows.push_back (r);
	}
	if (props.empty ()) {
		return;
	}
	pp->PathPropertyChanged.connect (
		_connections, invalidator (*this),
		[this] (uint32_t key, std::string path) { path_property_changed (key, path); },
		Guikit::UI::instance ());
	// The announcement must follow the connection: it is what puts the present files into the
	// choosers.
	pp->announce_path_properties ();
	/* a plug-in's own reports of its files come from its run */
	_path_watch = Timers::rapid_connect ([pp] () { pp->take_path_changes (); });
}

void
GenericPluginUI::automatic_layout (std::vector<ControlUI*> const& rows)
{
	row_area.set_spacing (10);
	row_area.set_border_width (10);

	Gtk::Table* const switches = Gtk::manage (new Gtk::Table (12, 1, false));
	switches->set_row_spacings (2);
	switches->set_col_spacings (2);
	switches->set_border_width (5);
	Gtk::Frame* const switch_frame = Gtk::manage (new Gtk::Frame);
	switch_frame->set_name ("BaseFrame");
	switch_frame->set_label (_ ("Switches"));
	switch_frame->add (*switches);
	row_area.pack_start (*switch_frame, true, true);

	Gtk::Frame* control_frame = 0;
	Gtk::VBox* control_box = 0;
	// Starts a further column and points control_box at it, so that the rows packed from then on
	// land there.
	auto new_controls_column = [&] () {
		control_box = Gtk::manage (new Gtk::VBox (false, 1));
		control_box->set_border_width (5);
		control_frame = Gtk::manage (new Gtk::Frame);
		control_frame->set_name ("BaseFrame");
		control_frame->set_label (_ ("Controls"));
		control_frame->add (*control_box);
		row_area.pack_start (*control_frame, true, true);
	};
	new_controls_column ();

	Gtk::Table* const meters = Gtk::manage (new Gtk::Table (1, 4, true));
	meters->set_row_spacings (2);
	meters->set_col_spacings (2);
	meters->set_border_width (5);

	std::vector<ControlUI*> controls;
	int switch_row = 0;
	int switch_col = 0;
	int n_switches = 0;
	int meter_col = 0;
	int meter_cols = 4;
	for (ControlUI* r : rows) {
		if (r->is_toggle || r->path_chooser) {
			// Without scrolling a column holds 12 switches. The 13th goes to column 1, row 0, and
			// the table, made with one column, is widened to three. In a scrolling editor the rows
			// just go on downwards.
			if (!scrolling && switch_row == 12) {
				switch_row = 0;
				++switch_col;
				if (switch_col >= (int) switches->property_n_columns ()) {
					switches->resize (12, switch_col + 2);
				}
			}
			switches->attach (*r, switch_col, switch_col + 1, switch_row, switch_row + 1,
					  Gtk::FILL | Gtk::EXPAND, Gtk::FILL, 0, 0);
			++switch_row;
			++n_switches;
		} else if (r->automation_widget || r->choice_dropdown) {
			// Controls are collected first, because the grouping needs the similarity of all
			// neighbours before the first one is placed.
			controls.push_back (r);
		} else if (r->output_column) {
			meters->attach (*r, meter_col, meter_col + 1, 0, 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL);
			// The table grows as soon as its last column is taken: after the fourth meter it is
			// resized to 5.
			if (++meter_col == meter_cols) {
				meters->resize (1, ++meter_cols);
			}
		}
	}

	/* where the labels stop looking alike a new group starts */
	std::vector<float> similarity (controls.size (), 1.f);
	float most = 0.f;
	for (size_t i = 1; i < controls.size (); ++i) {
		similarity[i] =
			label_similarity (controls[i - 1]->name_label.get_text (), controls[i]->name_label.get_text ());
		most = std::max (most, similarity[i]);
	}
	// If some neighbours are as good as numbered twins, a break needs 0.3 or less. Otherwise it
	// lies 0.7 below the best match: with 0.9 as the best, labels at 0.2 or less start a new
	// group.
	float const cutoff = most > 1.f ? 0.3f : most - 0.7f;

	int n = 0;
	for (size_t i = 0; i < controls.size (); ++i) {
		// Only a layout without scrolling counts, so in a scrolling one n stays 0 and new groups
		// are marked by separators in a single column.
		if (!scrolling) {
			++n;
		}
		// A column that gets this long is ended even within a group; the row that tipped the count
		// opens the next one.
		if (n >= 25) {
			new_controls_column ();
			n = 0;
		} else if (similarity[i] <= cutoff) {
			// A new group late in a column moves to the next column, an earlier one is set off by
			// a line.
			if (n > 17) {
				new_controls_column ();
				n = 0;
			} else {
				Gtk::HSeparator* const sep = Gtk::manage (new Gtk::HSeparator);
				sep->set_size_request (-1, 5);
				control_box->pack_start (*sep, false, false);
			}
		}
		control_box->pack_start (*controls[i], false, false);
	}

	if (scrolling && !controls.empty ()) {
		// A scrolling view has no natural height, so 30 pixels for each control are suggested: 12
		// controls ask for 360.
		preferred_height = 30 * (int) controls.size ();
	}

	// A later column gets the row that opened it, so the last one is empty only if there were no
	// controls at all. The frame is then taken out and deleted together with its managed contents.
	if (control_box->get_children ().empty ()) {
		row_area.remove (*control_frame);
		delete control_frame;
	}
	if (n_switches == 0) {
		row_area.remove (*switch_frame);
		delete switch_frame;
	} else {
		switches->show ();
	}
	if (meter_col == 0) {
		// The table was not packed anywhere, so no container would free it.
		delete meters;
	} else {
		Gtk::Frame* const meter_frame = Gtk::manage (new Gtk::Frame);
		meter_frame->set_name ("BaseFrame");
		meter_frame->set_label (_ ("Meters"));
		meter_frame->add (*meters);
		row_area.pack_end (*meter_frame, true, true);
		meters->show ();
	}
	add_inline_display ();
	show_all ();
}

void
GenericPluginUI::add_inline_display ()
{
	shared_ptr<Plugin> const p = _insert->plugin ();
	// Drawn only if the plug-in has such a display and also wants it in the editor.
	if (p && p->has_inline_display () && p->inline_display_in_editor ()) {
		row_area.pack_end (*Gtk::manage (new PluginDisplay (p, 300)), true, true);
	}
}

void
GenericPluginUI::custom_layout (std::vector<ControlUI*> const& rows)
{
	Gtk::Table* const t = Gtk::manage (new Gtk::Table (1, 1, false));
	for (ControlUI* r : rows) {
		if (r->grid_left < 0 || r->grid_top < 0) {
			/* file settings have no place in the plug-in's grid */
			discard_row (r);
			continue;
		}
		// A cell must span at least one column and row: a hint with left 2 and right 2 is widened
		// to end at 3.
		t->attach (*r, r->grid_left, std::max (r->grid_left + 1, r->grid_right), r->grid_top,
			   std::max (r->grid_top + 1, r->grid_bottom), Gtk::FILL, Gtk::SHRINK, 2, 2);
	}
	row_area.pack_start (*t, true, true);
	add_inline_display ();
	show_all ();
}

void
GenericPluginUI::scroller_size_request (Gtk::Requisition* req)
{
	int w = row_area.size_request ().width;
	Glib::RefPtr<Gdk::Window> const win = scroll_view.get_window ();
	Glib::RefPtr<Gdk::Screen> const screen = win ? win->get_screen () : Glib::RefPtr<Gdk::Screen> ();
	// Before the view has a window there is no monitor to measure, so 1024 pixels is the limit for
	// now.
	if (!screen) {
		req->width = std::min (w, 1024);
		return;
	}
	int monitor = screen->get_monitor_at_window (win);
	if (monitor < 0) {
		monitor = 0;
	}
	Gdk::Rectangle g;
	screen->get_monitor_geometry (monitor, g);
	// The editor may take nine tenths of the monitor, 1728 of 1920 pixels. If the rows need more,
	// their state buttons change to short labels and the width is measured again; what is still
	// too wide gets scrolled.
	int const m = (int) (0.9 * g.get_width ());
	if (m < w) {
		for (ControlUI* r : input_rows) {
			// Rows that are short already are passed over, as this handler runs at each size
			// request. Nothing here turns them long again.
			if (!r->compact_state) {
				set_short_autostate (r, true);
			}
		}
		w = row_area.size_request ().width;
		req->width = std::min (m, w);
	} else {
		req->width = w;
	}
}

void
GenericPluginUI::discard_row (ControlUI* r)
{
	// The lists and the map hold plain pointers, so the row is taken out of them before it is
	// deleted.
	for (std::vector<ControlUI*>* v : { &input_rows, &automatable_rows, &output_rows }) {
		v->erase (std::remove (v->begin (), v->end (), r), v->end ());
	}
	for (auto i = path_choosers.begin (); i != path_choosers.end ();) {
		i = i->second == r->path_chooser ? path_choosers.erase (i) : std::next (i);
	}
	delete r;
}

// Makes one row in one of three forms: an output with text and perhaps a meter, a file chooser, or
// an input with its automation button. The first two return early, so only inputs get into
// input_rows and, where possible, automatable_rows. The row is managed and belongs to the
// container it is packed into later. An input needs a control.
GenericPluginUI::ControlUI*
GenericPluginUI::build_control_ui (Tessera::Parameter const& param, ParameterDescriptor const& desc,
				   shared_ptr<AutomationControl> control, float value, bool is_input, bool use_knob)
{
	ControlUI* const r = Gtk::manage (new ControlUI (param));
	r->bound_control = control;
	r->descriptor = desc;
	r->name_label.set_text (desc.label);
	r->name_label.set_alignment (0.0, 0.5);
	r->name_label.set_name ("PluginParameterLabel");
	r->set_spacing (5);
	// The label is drawn from the bound control's state, so the control must be set before this
	// call.
	set_short_autostate (r, false);

	if (!is_input) {
		r->value_box = Gtk::manage (new Gtk::EventBox);
		r->value_box->set_name ("ParameterValueDisplay");
		r->value_text = Gtk::manage (new Gtk::Label);
		r->value_text->set_name ("ParameterValueDisplay");
		r->value_box->add (*r->value_text);
		Guikit::set_size_request_to_display_given_text (*r->value_box, "-888.8g", 2, 6);
		r->value_box->show ();
		r->output_column = Gtk::manage (new Gtk::VBox (false, 3));
		if (desc.unit == ParameterDescriptor::MIDI_NOTE || desc.integer_step || desc.enumeration) {
			/* a number or a name: a bar would tell nothing more */
			r->output_column->pack_end (*r->value_box, false, false);
			r->output_column->pack_end (r->name_label, false, false);
		} else {
			UIConfiguration const& cfg = UIConfiguration::instance ();
			r->meter_slot.reset (new MeterSlot);
			SorrelWidgets::FastMeter* const m = Gtk::manage (new SorrelWidgets::FastMeter (
				5, 5, SorrelWidgets::FastMeter::Vertical, 0, 0x0000aaff, 0x008800ff, 0x008800ff,
				0x00ff00ff, 0x00ff00ff, 0xcccc00ff, 0xcccc00ff, 0xffaa00ff, 0xffaa00ff, 0xff0000ff,
				(int) cfg.color ("meter background bottom"), (int) cfg.color ("meter background top"),
				0x991122ff, 0x551111ff, 55.0f, 77.5f, 92.5f, 100.0f, 3));
			r->meter_slot->meter = m;
			r->name_label.set_angle (90);
			Gtk::HBox* const pair = Gtk::manage (new Gtk::HBox (false, 1));
			pair->pack_start (r->name_label, false, false);
			pair->pack_start (*m, false, false);
			r->meter_row = Gtk::manage (new Gtk::HBox);
			r->meter_row->pack_start (*pair, true, false);
			r->output_column->pack_start (*r->meter_row, false, false);
			r->output_column->pack_start (*r->value_box, false, false);
			m->show ();
			// output_update drives the meter only when this is set; rows that show a number or a
			// name have no meter slot at all.
			r->meter_slot->packed = true;
		}
		r->pack_start (*r->output_column, true, true);
		output_rows.push_back (r);
		connect_value_changes (r);
		return r;
	}

	if (desc.datatype == 7) {
		Gtk::FileChooserButton* const fc =
			Gtk::manage (new Gtk::FileChooserButton (desc.label, Gtk::FILE_CHOOSER_ACTION_OPEN));
		r->path_chooser = fc;
		Guikit::add_volume_shortcuts (*fc);
		if (!use_knob) {
			r->pack_start (r->name_label, false, true);
			r->pack_start (*fc, true, true);
		} else {
			r->knob_grid = Gtk::manage (new Gtk::Table (1, 1, false));
			r->pack_start (*r->knob_grid, true, false);
			r->knob_grid->attach (r->name_label, 0, 1, 0, 1);
			r->knob_grid->attach (*fc, 0, 1, 1, 2);
		}
		uint32_t const key = desc.key;
		// The key and the button are bound to the handler, as the setting has no control to go
		// through.
		fc->signal_file_set ().connect ([this, key, fc] () { set_path_property (key, fc); });
		// path_property_changed finds the chooser by this entry when the plug-in reports a file.
		path_choosers.insert (std::make_pair (key, fc));
		return r;
	}

	r->value_labels = desc.scale_points;
	int steps = 0;
	if (desc.integer_step && desc.step > 0.f) {
		// Counts the values from lower to upper, both included: 0 to 3 in steps of 1 gives (1 + 3
		// - 0) / 1 = 4.
		steps = (int) ((1.f + desc.upper - desc.lower) / desc.step);
	}

	// A menu replaces the slider only if it can offer each value: with 4 steps and 4 names it
	// does, with 3 names a slider stays. An enumeration means only its named values, so there the
	// count does not matter.
	if (r->value_labels && !r->value_labels->empty () &&
	    ((steps != 0 && steps == (int) r->value_labels->size ()) || desc.enumeration)) {
		r->choice_dropdown = Gtk::manage (new SorrelWidgets::SorrelDropdown);
		for (auto const& v : *r->value_labels) {
			// The value travels with the menu item, so the handler need not search for it by name.
			r->choice_dropdown->add_menu_elem (
				v.first, sigc::bind (sigc::mem_fun (*this, &GenericPluginUI::control_combo_changed), r,
						     v.second));
		}
		r->choice_dropdown->set_controllable (control);
		update_control_display (r);
	} else {
		r->automation_widget = AutomationController::create (param, desc, control, use_knob);
		// The row does the refreshing itself: the control's change signal leads to
		// update_control_display.
		r->automation_widget->stop_updating ();
		Gtk::Widget* const w = r->automation_widget->get_widget ();
		if (!desc.toggled && use_knob) {
			w->signal_size_request ().connect (
				sigc::bind (sigc::mem_fun (*this, &GenericPluginUI::knob_size_request), r), true);
			if (!desc.integer_step) {
				/* a knob alone cannot be set to an exact value */
				double const span = desc.upper - desc.lower;
				// A step is a hundredth of the range and a page a tenth: 0.01 and 0.1 for a range
				// of 0 to 1.
				Gtk::Adjustment* const a = Gtk::manage (new Gtk::Adjustment (
					value, desc.lower, desc.upper, span / 100.0, span / 10.0, 0));
				r->value_spinner = Gtk::manage (new Gtk::SpinButton (*a, 0, 2));
				r->value_spinner->signal_value_changed ().connect ([r, control] () {
					double const v = r->value_spinner->get_value ();
					// When update_control_display sets the spinner this handler runs too. The
					// comparison finds both values equal and ends the circle there.
					if (v != control->get_value ()) {
						control->set_value (v, Kiln::Controllable::NoGroup);
					}
				});
			}
		} else if (!desc.toggled) {
			r->automation_widget->set_size_request (200, -1);
			r->automation_widget->set_name ("ProcessorControlSlider");
			if (desc.integer_step) {
				if (AutomationBarController* bar = dynamic_cast<AutomationBarController*> (w)) {
					bar->slider ().get_spin_button ().set_digits (0);
				}
			}
		} else if (SorrelWidgets::SorrelButton* b = dynamic_cast<SorrelWidgets::SorrelButton*> (w)) {
			b->set_tweaks (1);
		}
		// The adjustment works in the widget's own units, so the port's value is converted first.
		r->automation_widget->get_adjustment ()->set_value (control->internal_to_interface (value, true));
	}

	if (!use_knob) {
		r->pack_start (r->name_label, true, true);
		if (r->choice_dropdown) {
			r->pack_start (*r->choice_dropdown, false, true);
		} else {
			r->pack_start (*r->automation_widget, false, false);
		}
		r->pack_start (r->state_button, false, false);
	} else {
		// A knob's cell is narrow, so the state button starts with its short label.
		set_short_autostate (r, true);
		r->name_label.set_alignment (0.5, 0.0);
		r->knob_grid = Gtk::manage (new Gtk::Table (1, 1, false));
		r->pack_start (*r->knob_grid, true, true);
		Gtk::Table& g = *r->knob_grid;
		Gtk::AttachOptions const both = Gtk::EXPAND | Gtk::FILL;
		if (r->choice_dropdown) {
			g.attach (r->name_label, 0, 1, 0, 1, both, both);
			g.attach (*r->choice_dropdown, 0, 1, 1, 2, both, both);
		} else if (r->value_spinner) {
			Gtk::Alignment* const centre = Gtk::manage (new Gtk::Alignment (0.5, 0.5, 0, 0));
			centre->add (*r->automation_widget);
			g.attach (*centre, 0, 1, 0, 1, Gtk::EXPAND, Gtk::SHRINK, 1, 2);
			g.attach (*r->value_spinner, 0, 2, 1, 2, both, both);
			g.attach (r->state_button, 1, 2, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 2, 0);
			/* no room for the name beside the spinner: the knob tells it */
			if (SorrelWidgets::SorrelKnob* k =
				    dynamic_cast<SorrelWidgets::SorrelKnob*> (r->automation_widget->get_widget ())) {
				k->set_tooltip_prefix (desc.label + ": ");
			}
		} else if (!desc.toggled) {
			g.attach (*r->automation_widget, 0, 2, 0, 1, both, both);
			g.attach (r->name_label, 0, 1, 1, 2, Gtk::FILL, Gtk::SHRINK);
			g.attach (r->state_button, 1, 2, 1, 2, Gtk::SHRINK, Gtk::SHRINK, 2, 0);
		} else {
			Gtk::Alignment* const centre = Gtk::manage (new Gtk::Alignment (0.5, 0.5, 0, 0));
			centre->add (*r->automation_widget);
			g.attach (*centre, 0, 2, 0, 1, Gtk::EXPAND, Gtk::SHRINK, 2, 2);
			g.attach (r->name_label, 0, 1, 1, 2, Gtk::FILL, Gtk::SHRINK);
			g.attach (r->state_button, 1, 2, 1, 2, Gtk::SHRINK, Gtk::SHRINK, 2, 0);
		}
	}

	// An automatable control has a list that tells of state changes; the button follows that
	// signal instead of its own clicks, so changes made elsewhere show as well. The click handler
	// runs before the button's default one.
	if (!(control->flags () & Kiln::Controllable::NotAutomatable)) {
		r->state_button.signal_button_press_event ().connect (
			sigc::bind (sigc::mem_fun (*this, &GenericPluginUI::astate_button_event), r), false);
		control->alist ()->automation_state_changed.connect (
			_control_connections, invalidator (*this),
			[this, r] (AutoState) { automation_state_changed (r); }, Guikit::UI::instance ());
		automatable_rows.push_back (r);
	} else {
		r->state_button.set_sensitive (false);
		r->state_button.set_tooltip_text (_ ("This control cannot be automated"));
	}
	// A switch with named values has become a menu above and is laid out with the controls, so it
	// does not count as a toggle.
	if (desc.toggled && !r->choice_dropdown) {
		r->is_toggle = true;
		r->automation_widget->get_widget ()->set_name ("pluginui toggle");
		update_control_display (r);
	}
	automation_state_changed (r);
	input_rows.push_back (r);
	connect_value_changes (r);
	return r;
}

void
GenericPluginUI::connect_value_changes (ControlUI* r)
{
	// File settings have no control; their changes come through path_property_changed.
	if (!r->bound_control) {
		return;
	}
	r->bound_control->Changed.connect (
		_control_connections, invalidator (*this),
		[this, r] (bool, Kiln::Controllable::GroupControlDisposition) { ui_parameter_changed (r); },
		Guikit::UI::instance ());
}

void
GenericPluginUI::update_control_display (ControlUI* r)
{
	// The mark is taken off before the value is read, so that a change arriving during the refresh
	// queues another one.
	r->refresh_queued = false;
	if (!r->bound_control) {
		return;
	}
	float const v = (float) r->bound_control->get_value ();
	if (r->choice_dropdown && r->value_labels) {
		for (auto const& l : *r->value_labels) {
			// The names are found by exact value. If none matches, the menu keeps the text it had.
			if (l.second == v) {
				r->choice_dropdown->set_text (l.first);
				break;
			}
		}
	}
	if (r->automation_widget) {
		r->automation_widget->display_effective_value ();
	}
	// An equal value is not set again, which spares the spinner a needless change signal.
	if (r->value_spinner && r->value_spinner->get_value () != r->bound_control->get_value ()) {
		r->value_spinner->set_value (r->bound_control->get_value ());
	}
}

void
GenericPluginUI::update_input_displays ()
{
	for (ControlUI* r : input_rows) {
		update_control_display (r);
	}
}

void
GenericPluginUI::ui_parameter_changed (ControlUI* r)
{
	// Changes that come while a refresh is waiting are folded into it: of many in a row only one
	// refresh is run, and it shows the latest value because it reads the control when it runs.
	if (r->refresh_queued) {
		return;
	}
	r->refresh_queued = true;
	Guikit::UI::instance ()->call_slot (invalidator (*this), [this, r] () { update_control_display (r); });
}

void
GenericPluginUI::control_combo_changed (ControlUI* r, float value)
{
	// The row's text is not set here: the control's change signal brings it up to date.
	if (shared_ptr<AutomationControl> c = _insert->control (r->parameter.id ())) {
		c->set_value (value, Kiln::Controllable::NoGroup);
	}
}

bool
GenericPluginUI::astate_button_event (GdkEventButton* ev, ControlUI* r)
{
	// Clicks with other buttons are reported as handled, so they do nothing and go no further.
	if (ev->button != 1) {
		return true;
	}
	// One menu serves all rows. It is made on the first click and refilled on each, so that its
	// items are bound to the row clicked last.
	if (!state_menu) {
		state_menu = new Gtk::Menu;
		state_menu->set_name ("SorrelContextMenu");
		state_menu->set_reserve_toggle_size (false);
	}
	Gtk::Menu_Helpers::MenuList& items = state_menu->items ();
	items.clear ();
	for (AutoState s : { Off, Play, Write, Touch, Latch }) {
		items.push_back (Gtk::Menu_Helpers::MenuElem (
			GainMeterBase::astate_string (s),
			sigc::bind (sigc::mem_fun (*this, &GenericPluginUI::set_automation_state), s, r)));
	}
	// The present state's name is passed along so that the menu can open at that entry.
	AutoState const now = r->bound_control ? r->bound_control->automation_state () : Off;
	Guikit::anchored_menu_popup (state_menu, &r->state_button, GainMeterBase::astate_string (now), 1, ev->time);
	return true;
}

void
GenericPluginUI::set_automation_state (AutoState s, ControlUI* r)
{
	// The button is not touched here; it follows the state through automation_state_changed.
	if (shared_ptr<AutomationControl> c = _insert->control (r->parameter.id ())) {
		c->set_automation_state (s);
	}
}

SorrelWidgets::SorrelButton&
GenericPluginUI::all_automation_button (int i)
{
	SorrelWidgets::SorrelButton* const b[4] = { &automation_manual_button, &automation_play_button,
						    &automation_write_button, &automation_touch_button };
	// The index is held within 0 to 3, so -1 gives the first button and 7 the last.
	return *b[std::max (0, std::min (3, i))];
}

void
GenericPluginUI::set_all_automation (AutoState s)
{
	// Only rows that can be automated are in this list; outputs, file settings and fixed controls
	// are left alone.
	for (ControlUI* r : automatable_rows) {
		set_automation_state (s, r);
	}
}

void
GenericPluginUI::automation_state_changed (ControlUI* r)
{
	// Rows without a control also come here, through set_short_autostate, and count as Off.
	AutoState const s = r->bound_control ? r->bound_control->automation_state () : Off;
	r->state_button.set_active (s != Off);
	r->state_button.set_text (state_label (s, r->compact_state));
}

void
GenericPluginUI::set_short_autostate (ControlUI* r, bool compact)
{
	r->compact_state = compact;
	/* the widest full label keeps the button's width */
	r->state_button.set_sizing_text (compact ? "M" : _ ("Mgnual"));
	automation_state_changed (r);
}

void
GenericPluginUI::knob_size_request (Gtk::Requisition* req, ControlUI* r)
{
	// Gives the knob at least one and a half times the button's height both ways, 30 pixels for a
	// button of 20, and leaves larger requests as they are.
	int const h = (int) (1.5 * r->state_button.size_request ().height);
	req->width = std::max (req->width, h);
	req->height = std::max (req->height, h);
}

void
GenericPluginUI::output_update ()
{
	for (ControlUI* r : output_rows) {
		shared_ptr<ReadOnlyControl> const c = _insert->control_output (r->parameter.id ());
		if (!c) {
			continue;
		}
		double const v = c->get_value ();
		std::string text = value_as_string (r->descriptor, v);
		if (text.size () > 31) {
			/* never through a letter: a label of half a letter is no text */
			size_t cut = 31;
			// Bytes of the form 10xxxxxx continue a UTF-8 letter. If a two-byte letter sits at 30
			// and 31, the cut moves back to 30 and the letter is dropped whole.
			while (cut > 0 && ((unsigned char) text[cut] & 0xc0) == 0x80) {
				--cut;
			}
			text.resize (cut);
		}
		// This runs many times a second, so the label is set only when its text differs, which
		// saves redrawing.
		if (r->value_text->get_text () != text) {
			r->value_text->set_text (text);
		}
		if (r->meter_slot && r->meter_slot->packed) {
			r->meter_slot->meter->set (r->descriptor.to_interface ((float) v, false), -1.f);
		}
	}
}

bool
GenericPluginUI::start_updating (GdkEventAny*)
{
	if (output_rows.empty ()) {
		return false;
	}
	// A running timer is ended first, so that two starts in a row do not leave one that nobody can
	// stop. Returning false lets the window event go on to other handlers.
	output_refresh.disconnect ();
	output_refresh = Timers::super_rapid_connect (sigc::mem_fun (*this, &GenericPluginUI::output_update));
	return false;
}

bool
GenericPluginUI::stop_updating (GdkEventAny*)
{
	if (!output_rows.empty ()) {
		output_refresh.disconnect ();
	}
	return false;
}

void
GenericPluginUI::set_path_property (uint32_t key, Gtk::FileChooserButton* fc)
{
	// The plug-in is asked for the interface again, as the row knows only the key.
	if (PathProperties* const pp = dynamic_cast<PathProperties*> (_insert->plugin ().get ())) {
		pp->set_path_property (key, fc->get_filename ());
	}
}

void
GenericPluginUI::path_property_changed (uint32_t key, std::string const& path)
{
	auto const i = path_choosers.find (key);
	if (i == path_choosers.end ()) {
		std::cerr << "warning: property change for property with no control" << std::endl;
		return;
	}
	// A chooser that already shows the file is left alone. Setting the name by program does not
	// emit the signal for a file the user chose, so nothing is sent back to the plug-in.
	if (i->second->get_filename () != path) {
		i->second->set_filename (path);
	}
}

GenericPluginUI::ControlUI*
GenericPluginUI::row (uint32_t port) const
{
	// Inputs are searched first. File settings are in neither list, so they are not found here but
	// through path_chooser.
	for (std::vector<ControlUI*> const* v : { &input_rows, &output_rows }) {
		for (ControlUI* r : *v) {
			if (r->parameter.id () == port) {
				return r;
			}
		}
	}
	return 0;
}

AutomationController*
GenericPluginUI::slider (uint32_t port) const
{
	ControlUI* const r = row (port);
	// Gives null for a port that is a switch, a menu, an output or not shown.
	return r && r->automation_widget && !r->is_toggle ? r->automation_widget.get () : 0;
}

SorrelWidgets::SorrelButton*
GenericPluginUI::toggle (uint32_t port) const
{
	ControlUI* const r = row (port);
	// A row marked as a toggle has its automation widget, so it is used without a further check.
	return r && r->is_toggle ? dynamic_cast<SorrelWidgets::SorrelButton*> (r->automation_widget->get_widget ()) : 0;
}

SorrelWidgets::SorrelDropdown*
GenericPluginUI::dropdown (uint32_t port) const
{
	ControlUI* const r = row (port);
	return r ? r->choice_dropdown : 0;
}

Gtk::FileChooserButton*
GenericPluginUI::path_chooser (uint32_t key) const
{
	auto const i = path_choosers.find (key);
	return i != path_choosers.end () ? i->second : 0;
}

void
GenericPluginUI::build_keyboard ()
{
	_keyboard = new APianoKeyboard;
	_keyboard->set_can_focus (true);
	_keyboard->NoteOn.connect (sigc::mem_fun (*this, &GenericPluginUI::note_on_event_handler));
	_keyboard->NoteOff.connect (sigc::mem_fun (*this, &GenericPluginUI::note_off_event_handler));
	Gtk::HBox* const spins = Gtk::manage (new Gtk::HBox);
	spins->pack_start (*Gtk::manage (new Gtk::Label (_ ("Channel:"))), false, false);
	spins->pack_start (_channel_spin, false, false);
	spins->pack_start (*Gtk::manage (new Gtk::Label (_ ("Velocity:"))), false, false);
	spins->pack_start (_velocity_spin, false, false);
	Gtk::HBox* const centred = Gtk::manage (new Gtk::HBox);
	centred->pack_start (*spins, true, false);
	_keyboard_box.pack_start (*centred, true, true);
	_keyboard_box.pack_start (*_keyboard, true, true);
	// The keyboard starts closed, and its box is not in the expander yet: toggle_pianokeyboard
	// puts it in and takes it out.
	_keyboard_expander.set_expanded (false);
	_keyboard_expander.property_expanded ().signal_changed ().connect (
		sigc::mem_fun (*this, &GenericPluginUI::toggle_pianokeyboard));
}

void
GenericPluginUI::toggle_pianokeyboard ()
{
	if (_keyboard_expander.get_expanded ()) {
		_keyboard_expander.add (_keyboard_box);
		_keyboard_box.show_all ();
		return;
	}
	Gtk::Widget* const child = _keyboard_expander.get_child ();
	if (!child) {
		return;
	}
	// The height has to be read before the box is hidden and removed, since it is what the window
	// shrinks by.
	int const h = child->get_allocation ().get_height ();
	child->hide ();
	_keyboard_expander.remove ();
	/* the window gives the keyboard's room back */
	Gtk::Window* const top = dynamic_cast<Gtk::Window*> (get_toplevel ());
	if (top && top->get_realized ()) {
		int w, wh;
		top->get_size (w, wh);
		// A window 600 high with a keyboard of 120 becomes 480; the size is kept at 1 or more, as
		// GTK requires.
		top->resize (w, std::max (1, wh - h));
	}
}

void
GenericPluginUI::send_midi (size_t size, uint8_t const* buf)
{
	// The track is held weakly and may have gone, or the insert may never have been on one; then
	// the bytes go to the insert itself.
	if (shared_ptr<MidiTrack> t = _track.lock ()) {
		t->write_immediate_event (size, buf);
	} else {
		_insert->write_immediate_event (size, buf);
	}
}

void
GenericPluginUI::note_on_event_handler (int note, int)
{
	_keyboard->grab_focus ();
	// The channel is shown as 1 to 16 but sent as 0 to 15 in the low half of the status byte:
	// channel 10 gives 0x99. The velocity is the spinner's; the one the keyboard reports is not
	// used.
	uint8_t const ev[3] = { (uint8_t) (0x90 | (_channel_spin.get_value_as_int () - 1)), (uint8_t) note,
				(uint8_t) _velocity_spin.get_value_as_int () };
	send_midi (3, ev);
}

void
GenericPluginUI::note_off_event_handler (int note)
{
	uint8_t const ev[3] = { (uint8_t) (0x80 | (_channel_spin.get_value_as_int () - 1)), (uint8_t) note, 0 };
	send_midi (3, ev);
}

void
GenericPluginUI::build_midi_table ()
{
	Gtk::Table* const t = Gtk::manage (new Gtk::Table (8, 5, false));
	t->set_row_spacings (2);
	t->set_col_spacings (2);
	t->set_border_width (5);
	t->set_col_spacing (2, 10);
	_program_frame = Gtk::manage (new Gtk::Frame);
	_program_frame->set_name ("BaseFrame");
	_program_frame->set_label (_track.lock () ? _ ("MIDI Programs (sent to track)")
						  : _ ("MIDI Programs (volatile)"));
	_program_frame->add (*t);
	row_area.pack_start (*_program_frame, false, false);
	for (uint8_t c = 0; c < 16; ++c) {
		// Two blocks of 8 channels stand side by side, each with a label and a menu, and column 2
		// is left free between them: channel index 9 gets b = 3 and r = 1.
		int const b = 3 * (c / 8);
		int const r = c % 8;
		Gtk::Label* const l = Gtk::manage (new Gtk::Label (string_compose ("C%1:", (int) c + 1)));
		l->set_alignment (1.0, 0.5);
		t->attach (*l, b, b + 1, r, r + 1, Gtk::FILL, Gtk::SHRINK);
		SorrelWidgets::SorrelDropdown* const d = Gtk::manage (new SorrelWidgets::SorrelDropdown);
		d->set_sizing_texts ({ "Stereo Grand Piano" });
		d->set_text_ellipsize (Pango::ELLIPSIZE_END);
		d->set_layout_ellipsize_width (112 * UIConfiguration::instance ().get_ui_scale () * PANGO_SCALE);
		t->attach (*d, b + 1, b + 2, r, r + 1, Gtk::SHRINK, Gtk::SHRINK);
		_program_selectors[c] = d;
	}
	MidnamProvider* const names = _insert->midnam_provider ();
	// The names are read and the menus filled before the signals are connected, so the first
	// filling happens once.
	names->read_midnam ();
	midi_refill_patches ();
	names->BankPatchChanged.connect (
		_program_connections, invalidator (*this), [this] (uint8_t c) { midi_bank_patch_change (c); },
		Guikit::UI::instance ());
	names->UpdatedMidnam.connect (
		_program_connections, invalidator (*this), [this] () { midi_refill_patches (); },
		Guikit::UI::instance ());
}

void
GenericPluginUI::midi_refill_patches ()
{
	_program_names.clear ();
	MidnamProvider* const names = _insert->midnam_provider ();
	std::string const model = names->midnam_model ();
	std::string mode;
	std::shared_ptr<MIDI::Name::MasterDeviceNames> device;
	if (!model.empty ()) {
		MIDI::Name::MidiPatchManager& pm = MIDI::Name::MidiPatchManager::instance ();
		device = pm.device_names (model);
		// Names need both a known device and a mode, of which the first is taken. Without them the
		// menus stay empty, and the text falls back to numbers.
		if (device) {
			std::vector<std::string> const modes = pm.custom_device_mode_names_by_model (model);
			if (!modes.empty ()) {
				mode = modes.front ();
			}
		}
	}
	for (uint8_t c = 0; c < 16; ++c) {
		// The menus are emptied first, as this also runs when the names were updated.
		_program_selectors[c]->clear_items ();
		MIDI::Name::ChannelNameSet const* set =
			device && !mode.empty () ? device->channel_name_set_by_channel (mode, c) : 0;
		if (set) {
			for (MIDI::Name::PatchBank const& bank : set->banks) {
				for (MIDI::Name::Patch const& p : bank.patches) {
					// Bank and program are packed into one number: bank 129 with program 5 gives
					// 129 * 128 + 5 = 16517. A negative bank counts as 0.
					uint32_t const key = (uint32_t) std::max (0, p.bank) * 128 + p.program;
					_program_selectors[c]->add_menu_elem (
						p.name,
						sigc::bind (
							sigc::mem_fun (*this, &GenericPluginUI::midi_bank_patch_select),
							c, key));
					_program_names[key] = p.name;
				}
			}
		}
		// The text is set after the channel's names are in the map, so that the present program
		// can be shown by name.
		midi_bank_patch_change (c);
	}
}

void
GenericPluginUI::midi_bank_patch_change (uint8_t channel)
{
	if (channel >= 16) {
		return;
	}
	uint32_t const k = _insert->midnam_provider ()->bank_patch (channel);
	std::string text;
	// This value stands for a channel on which no program was chosen yet.
	if (k == UINT32_MAX) {
		text = _ ("--Unset--");
	} else {
		auto const i = _program_names.find (k);
		// Without a name the key is taken apart and counted from 1: 16517 shows as Bank 2,2 Pgm 6.
		text = i != _program_names.end ()
			       ? i->second
			       : string_compose ("Bank %1,%2 Pgm %3", k / 16384 + 1, (k / 128) % 128 + 1, k % 128 + 1);
	}
	_program_selectors[channel]->set_text (text);
}

void
GenericPluginUI::midi_bank_patch_select (uint8_t channel, uint32_t key)
{
	// The reverse of the packing in midi_refill_patches: 16517 gives bank 129 and program 5.
	uint32_t const bank = key / 128;
	uint8_t const program = key % 128;
	if (shared_ptr<MidiTrack> t = _track.lock ()) {
		/* the track keeps the choice and hands it to its instrument */
		Tessera::Parameter const params[3] = { Tessera::Parameter (MidiCCAutomation, channel, 0),
						       Tessera::Parameter (MidiCCAutomation, channel, 32),
						       Tessera::Parameter (MidiPgmChangeAutomation, channel, 0) };
		// The bank is split into its upper and lower seven bits for controllers 0 and 32, 1 and 1
		// for bank 129. The program comes last, since in MIDI a bank selection takes effect with
		// the program change that follows.
		double const values[3] = { (double) (bank / 128), (double) (bank % 128), (double) program };
		for (int i = 0; i < 3; ++i) {
			if (shared_ptr<AutomationControl> c = t->automation_control (params[i], true)) {
				c->set_value (values[i], Kiln::Controllable::NoGroup);
			}
		}
		return;
	}
	// Without a track the same three steps go out as plain messages, in the same order: upper bank
	// part, lower bank part, program.
	uint8_t const msb[3] = { (uint8_t) (0xb0 | channel), 0x00, (uint8_t) (bank / 128) };
	uint8_t const lsb[3] = { (uint8_t) (0xb0 | channel), 0x20, (uint8_t) (bank % 128) };
	uint8_t const pgm[2] = { (uint8_t) (0xc0 | channel), program };
	send_midi (3, msb);
	send_midi (3, lsb);
	send_midi (2, pgm);
}
