/* The mixer's actions: the "Mixer" action group, bound through the
 * "Mixer" key-binding set. They act on the strips selected in the mixer
 * (mute, solo, record, monitoring, MIDI input, gain steps, VCA
 * assignment, strip selection) or on the window (panes, sections,
 * scrolling). */
#include <cmath>

#include <gtkmm/scrollbar.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/viewport.h>

#include "config/i18n.h"
#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "guikit/keyboard.h"
#include "sorrel/decibels.h"
#include "sorrel/gain_control.h"
#include "sorrel/midi_track.h"
#include "sorrel/monitor_control.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_transport.h"
#include "sorrel/vca.h"

#include "mixer/foldback_strip.h"
#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"

using namespace SORREL;

// register_actions hands the binding set fetched here to create_action_group, so this has to run
// first; otherwise the group would be made with whatever the member held before.
void
Mixer_UI::load_bindings ()
{
	bindings = Guikit::Bindings::get_bindings ("Mixer");
}

void
Mixer_UI::register_actions ()
{
	Glib::RefPtr<Gtk::ActionGroup> group = ActionManager::create_action_group (bindings, "Mixer");
	struct Plain {
		const char* name;
		const char* label;
		void (Mixer_UI::*op) ();
	};
	Plain const plain[] = {
		{ "solo", N_ ("Toggle Solo on Mixer-Selected Tracks/Busses"), &Mixer_UI::solo_action },
		{ "mute", N_ ("Toggle Mute on Mixer-Selected Tracks/Busses"), &Mixer_UI::mute_action },
		{ "recenable", N_ ("Toggle Rec-enable on Mixer-Selected Tracks/Busses"), &Mixer_UI::rec_enable_action },
		{ "increment-gain", N_ ("Increase Gain on Mixer-Selected Tracks/Busses"),
		  &Mixer_UI::step_gain_up_action },
		{ "decrement-gain", N_ ("Decrease Gain on Mixer-Selected Tracks/Busses"),
		  &Mixer_UI::step_gain_down_action },
		{ "unity-gain", N_ ("Set Gain to 0dB on Mixer-Selected Tracks/Busses"), &Mixer_UI::unity_gain_action },
		{ "copy-processors", N_ ("Copy Selected Processors"), &Mixer_UI::copy_processors },
		{ "cut-processors", N_ ("Cut Selected Processors"), &Mixer_UI::cut_processors },
		{ "paste-processors", N_ ("Paste Selected Processors"), &Mixer_UI::paste_processors },
		{ "delete-processors", N_ ("Delete Selected Processors"), &Mixer_UI::delete_processors },
		{ "select-all-processors", N_ ("Select All (visible) Processors"), &Mixer_UI::select_all_processors },
		{ "toggle-processors", N_ ("Toggle Selected Processors"), &Mixer_UI::toggle_processors },
		{ "ab-plugins", N_ ("Toggle Selected Plugins"), &Mixer_UI::ab_plugins },
		{ "select-none", N_ ("Deselect all strips and processors"), &Mixer_UI::select_none },
		{ "select-next-stripable", N_ ("Select Next Mixer Strip"), &Mixer_UI::select_next_strip },
		{ "select-prev-stripable", N_ ("Scroll Previous Mixer Strip"), &Mixer_UI::select_prev_strip },
		{ "scroll-left", N_ ("Scroll Mixer Window to the left"), &Mixer_UI::scroll_left },
		{ "scroll-right", N_ ("Scroll Mixer Window to the right"), &Mixer_UI::scroll_right },
		{ "toggle-midi-input-active", N_ ("Toggle MIDI Input Active for Mixer-Selected Tracks/Busses"),
		  &Mixer_UI::toggle_midi_input_active_action },
	};
	// N_ only marks a label for the translation catalogue, since the tables are filled with plain
	// string literals; the lookup in the user's language happens here, through _.
	for (Plain const& a : plain) {
		ActionManager::register_action (group, a.name, _ (a.label), sigc::mem_fun (*this, a.op));
	}

	struct Area {
		const char* name;
		const char* label;
		void (Mixer_UI::*op) ();
	};
	// The name in a row is used twice: to register the toggle, and again as the string its handler
	// passes to toggle_active. Renaming one without the other breaks the lookup.
	Area const areas[] = {
		{ "ToggleMixerList", N_ ("Mixer: Show Mixer List"), &Mixer_UI::toggle_mixer_list },
		{ "ToggleVCAPane", N_ ("Mixer: Show VCAs"), &Mixer_UI::toggle_vcas },
		{ "ToggleMartenPane", N_ ("Mixer: Show Martens"), &Mixer_UI::toggle_martens },
		{ "ToggleMonitorSection", N_ ("Mixer: Show Monitor Section"), &Mixer_UI::toggle_monitor_section },
		{ "ToggleFoldbackStrip", N_ ("Mixer: Show Foldback Strip"), &Mixer_UI::toggle_foldback_strip },
	};
	for (Area const& a : areas) {
		ActionManager::register_toggle_action (group, a.name, _ (a.label), sigc::mem_fun (*this, a.op));
	}

	/* toggles by kind, but each activation flips every selected route's
	 * own monitoring */
	ActionManager::register_toggle_action (group, "toggle-disk-monitor", _ ("Toggle Disk Monitoring"),
					       [this] () { toggle_monitor_action (MonitorDisk); });
	ActionManager::register_toggle_action (group, "toggle-input-monitor", _ ("Toggle Input Monitoring"),
					       [this] () { toggle_monitor_action (MonitorInput); });

	ActionManager::register_action (group, "ToggleStripEQ", _ ("Mixer Strips: Toggle EQs"),
					[this] () { toggle_strip_eqs (); });
	ActionManager::register_action (group, "ToggleStripBus", _ ("Mixer Strips: Toggle Sends"),
					[this] () { toggle_strip_bus (); });
	ActionManager::register_action (group, "ToggleStripCtrls", _ ("Mixer Strips: Toggle Input/Rec"),
					[this] () { toggle_strip_ctrls (); });
}

namespace {

// The pane handlers keep no flag of their own. They read the state of the toggle action here and
// hand it on, so a key, a menu item and a script that switch the same action end up with the same
// result.
bool
toggle_active (const char* name)
{
	return ActionManager::get_toggle_action ("Mixer", name, true)->get_active ();
}

} // namespace

void
Mixer_UI::toggle_mixer_list ()
{
	showhide_mixer_list (toggle_active ("ToggleMixerList"));
}

void
Mixer_UI::toggle_vcas ()
{
	showhide_vcas (toggle_active ("ToggleVCAPane"));
}

void
Mixer_UI::toggle_martens ()
{
	showhide_martens (toggle_active ("ToggleMartenPane"));
}

void
Mixer_UI::toggle_monitor_section ()
{
	showhide_monitor_section (toggle_active ("ToggleMonitorSection"));
}

void
Mixer_UI::toggle_foldback_strip ()
{
	showhide_foldback_strip (toggle_active ("ToggleFoldbackStrip"));
}

// The result is a copy, so a caller can loop over it while its work alters the selection. The set
// is sorted by pointer, not by place on screen: where a caller lets the first or last target
// decide, that need not be the leftmost or rightmost strip.
std::set<AxisView*>
Mixer_UI::axis_targets () const
{
	/* no fallback to the strip under the pointer: nothing selected, nothing done */
	return mixer_selection.views ();
}

// The shared body of solo, mute and rec-enable, which differ just in the Stripable getter they
// pass. Controls are gathered first and then set together to one value. With values 0, 1, 0 the
// front one reads 0, so 1 is sent to all three; once they hold 1, the next activation sends 0.
template <class C>
void
Mixer_UI::control_action (boost::shared_ptr<C> (Stripable::*get) () const)
{
	boost::shared_ptr<ControlList> cl (new ControlList);
	for (AxisView* v : axis_targets ()) {
		boost::shared_ptr<Stripable> s = v->stripable ();
		if (!s) {
			continue;
		}
		boost::shared_ptr<AutomationControl> c = ((*s).*get) ();
		// A stripable may lack the control asked for. Leaving it out here keeps nulls off the
		// list, whose front is dereferenced below.
		if (!c) {
			continue;
		}
		c->start_touch (_session ? _session->transport ().audible_sample () : 0);
		cl->push_back (c);
	}
	// This test must stay ahead of the front () call, which is undefined on an empty list.
	if (cl->empty () || !_session) {
		return;
	}
	/* the first decides, so that all end up alike */
	double const v = cl->front ()->get_value () == 0 ? 1.0 : 0.0;
	_session->routes ().set_controls (cl, v, Kiln::Controllable::UseGroup);
}

void
Mixer_UI::solo_action ()
{
	control_action (&Stripable::solo_control);
}

void
Mixer_UI::mute_action ()
{
	control_action (&Stripable::mute_control);
}

void
Mixer_UI::rec_enable_action ()
{
	control_action (&Stripable::rec_enable_control);
}

// Gathers the gain controls of the selected strips together with those grouped with them. Being a
// set, it holds a control once however many strips lead to it: with A and B in one group and both
// selected, A brings A and B, B brings the same two, and the result has two entries, so a step
// moves each once.
Mixer_UI::GainControlSet
Mixer_UI::selected_gaincontrols () const
{
	GainControlSet rv;
	for (AxisView* v : axis_targets ()) {
		MixerStrip* ms = dynamic_cast<MixerStrip*> (v);
		// Selected views that are no mixer strip, or a strip without a route, take no part in gain
		// steps.
		if (!ms || !ms->route ()) {
			continue;
		}
		boost::shared_ptr<AutomationControl> gc = ms->route ()->gain_control ();
		if (!gc) {
			continue;
		}
		if (boost::shared_ptr<GainControl> g = boost::dynamic_pointer_cast<GainControl> (gc)) {
			for (boost::shared_ptr<AutomationControl> const& c : g->grouped_controls ()) {
				rv.insert (c);
			}
		}
		// Inserted whether or not the group listed it, so an ungrouped control gets in too; a
		// repeat costs nothing.
		rv.insert (gc);
	}
	return rv;
}

// Takes and returns a linear gain factor, where 1.0 is 0 dB, though the step itself is 0.1 dB
// either way.
float
Mixer_UI::stepped_gain (float g, bool up)
{
	return gain_stepped_by_dB (g, up ? 0.1 : -0.1);
}

// Steps from each control's own current value, so differences in level between strips are kept
// rather than evened out. NoGroup matters here: if a set were passed on to the group, three
// grouped members in the set would each move the others as well, giving several steps for one key
// press.
void
Mixer_UI::step_gain (bool up)
{
	for (boost::shared_ptr<AutomationControl> const& c : selected_gaincontrols ()) {
		if (c->parameter_type () != GainAutomation) {
			continue;
		}
		/* the group's members are in the set already */
		c->set_value (stepped_gain ((float) c->get_value (), up), Kiln::Controllable::NoGroup);
	}
}

void
Mixer_UI::step_gain_up_action ()
{
	step_gain (true);
}

void
Mixer_UI::step_gain_down_action ()
{
	step_gain (false);
}

// Reaches further than step_gain: it takes whatever selected stripable has a gain control, not
// just strips with a route. Here the group is left to the control through UseGroup, as no members
// are gathered beforehand.
void
Mixer_UI::unity_gain_action ()
{
	for (AxisView* v : axis_targets ()) {
		boost::shared_ptr<Stripable> s = v->stripable ();
		if (s && s->gain_control ()) {
			s->gain_control ()->set_value (1.0, Kiln::Controllable::UseGroup);
		}
	}
}

// Unlike control_action, which sends one value to all, this works out a new value for each route
// from its own present one, and so makes a separate one-entry list per route.
void
Mixer_UI::toggle_monitor_action (MonitorChoice choice)
{
	if (!_session) {
		return;
	}
	for (AxisView* v : mixer_selection.views ()) {
		boost::shared_ptr<Route> r = boost::dynamic_pointer_cast<Route> (v->stripable ());
		if (!r || !r->monitoring_control ()) {
			continue;
		}
		int const now = (int) r->monitoring_control ()->get_value ();
		// The value is a set of bits, and just the chosen one is flipped. With MonitorInput on,
		// choosing MonitorDisk gives both; choosing it again leaves MonitorInput alone.
		int const nu = (now & choice) ? (now & ~choice) : (now | choice);
		boost::shared_ptr<ControlList> cl (new ControlList);
		cl->push_back (r->monitoring_control ());
		_session->routes ().set_controls (cl, nu, Kiln::Controllable::UseGroup);
	}
}

// The selected MIDI tracks all get one common state, and flip_others is passed through to the
// session untouched. Selected views that are not MIDI tracks are ignored.
void
Mixer_UI::toggle_midi_input_active (bool flip_others)
{
	if (!_session) {
		return;
	}
	boost::shared_ptr<RouteList> rl (new RouteList);
	bool onoff = false;
	for (AxisView* v : axis_targets ()) {
		if (boost::shared_ptr<MidiTrack> mt = boost::dynamic_pointer_cast<MidiTrack> (v->stripable ())) {
			rl->push_back (mt);
			// Overwritten on each pass, so the last MIDI track visited decides, where
			// control_action goes by the first. If the first is active and the last is not, onoff
			// ends as true and both are made active.
			onoff = !mt->input_active ();
		}
	}
	_session->routes ().set_exclusive_input_active (rl, onoff, flip_others);
}

void
Mixer_UI::toggle_midi_input_active_action ()
{
	toggle_midi_input_active (false);
}

namespace {

/* the mixer strips among the views */
template <class F>
void
for_strips (std::set<AxisView*> const& views, F f)
{
	// The cast is the filter: views of other kinds in the selection fall out here, so callers need
	// no check of their own.
	for (AxisView* v : views) {
		if (MixerStrip* ms = dynamic_cast<MixerStrip*> (v)) {
			f (*ms);
		}
	}
}

} // namespace

void
Mixer_UI::do_vca_assign (boost::shared_ptr<VCA> vca)
{
	vca_assign (vca);
}

void
Mixer_UI::do_vca_unassign (boost::shared_ptr<VCA> vca)
{
	vca_unassign (vca);
}

void
Mixer_UI::vca_assign (boost::shared_ptr<VCA> vca)
{
	if (!vca) {
		return;
	}
	/* the selected VCA masters are no strips of routes: skipped */
	for_strips (axis_targets (), [&vca] (MixerStrip& ms) { ms.vca_assign (vca); });
}

// A null VCA is not stopped here as it is in vca_assign; it is passed on to the strips.
void
Mixer_UI::vca_unassign (boost::shared_ptr<VCA> vca)
{
	for_strips (axis_targets (), [&vca] (MixerStrip& ms) { ms.vca_unassign (vca); });
}

void
Mixer_UI::select_none ()
{
	mixer_selection.clear_routes ();
	deselect_all_strip_processors ();
}

// Walks the full strip list and not the selection. select_none depends on this, because it has
// already cleared the selected routes when it calls here.
void
Mixer_UI::deselect_all_strip_processors ()
{
	for (MixerStrip* ms : strips) {
		ms->deselect_all_processors ();
	}
	if (FoldbackStrip* fb = FoldbackStrip::entered_foldback_strip ()) {
		fb->deselect_all_processors ();
	}
}

// The foldback strip is served in addition to the selected strips, not instead of them: with
// strips selected and the pointer in the foldback strip, both are asked to copy. Cut, paste,
// select all, toggle and A/B follow the same pattern.
void
Mixer_UI::copy_processors ()
{
	for_strips (axis_targets (), [] (MixerStrip& ms) { ms.copy_processors (); });
	if (FoldbackStrip* fb = FoldbackStrip::entered_foldback_strip ()) {
		fb->copy_processors ();
	}
}

// Reaches selected strips only, unlike delete_processors: a processor picked in the box of an
// unselected strip is deleted by that one but not cut by this.
void
Mixer_UI::cut_processors ()
{
	for_strips (axis_targets (), [] (MixerStrip& ms) { ms.cut_processors (); });
	if (FoldbackStrip* fb = FoldbackStrip::entered_foldback_strip ()) {
		fb->cut_processors ();
	}
}

void
Mixer_UI::paste_processors ()
{
	for_strips (axis_targets (), [] (MixerStrip& ms) { ms.paste_processors (); });
	if (FoldbackStrip* fb = FoldbackStrip::entered_foldback_strip ()) {
		fb->paste_processors ();
	}
}

void
Mixer_UI::delete_processors ()
{
	/* each strip deletes what is selected in its own box, selected strip or not */
	for (MixerStrip* ms : strips) {
		ms->delete_processors ();
	}
	/* the foldback strip cannot be selected: the pointer picks it */
	if (FoldbackStrip* fb = FoldbackStrip::entered_foldback_strip ()) {
		fb->delete_processors ();
	}
}

void
Mixer_UI::select_all_processors ()
{
	for_strips (axis_targets (), [] (MixerStrip& ms) { ms.select_all_processors (); });
	if (FoldbackStrip* fb = FoldbackStrip::entered_foldback_strip ()) {
		fb->select_all_processors ();
	}
}

void
Mixer_UI::toggle_processors ()
{
	for_strips (axis_targets (), [] (MixerStrip& ms) { ms.toggle_processors (); });
	if (FoldbackStrip* fb = FoldbackStrip::entered_foldback_strip ()) {
		fb->toggle_processors ();
	}
}

void
Mixer_UI::ab_plugins ()
{
	for_strips (axis_targets (), [] (MixerStrip& ms) { ms.ab_plugins (); });
	if (FoldbackStrip* fb = FoldbackStrip::entered_foldback_strip ()) {
		fb->ab_plugins ();
	}
}

void
Mixer_UI::escape ()
{
	select_none ();
}

// Processor selections are dropped in all strips before the step, so none stays behind in the
// strip being left.
void
Mixer_UI::select_next_strip ()
{
	deselect_all_strip_processors ();
	select_neighbour_strip (true);
}

void
Mixer_UI::select_prev_strip ()
{
	deselect_all_strip_processors ();
	select_neighbour_strip (false);
}

void
Mixer_UI::select_neighbour_strip (bool next)
{
	/* the engine's core selection cannot step to a neighbour, so the walk
	 * is the mixer's own: the strips in the order they show, from the last
	 * selected one (the first when going back) to its neighbour, wrapping
	 * round */
	std::list<MixerStrip*> shown = packed_strips ();
	// Appended after the packed strips, the master becomes the stop after the last of them and,
	// through the wrap, the one before the first.
	if (MixerStrip* m = master_strip ()) {
		shown.push_back (m);
	}
	// Besides having nowhere to go, an empty list would make n zero below, and the modulo would
	// divide by it.
	if (shown.empty ()) {
		return;
	}
	std::vector<MixerStrip*> const v (shown.begin (), shown.end ());
	int at = -1;
	for (size_t i = 0; i < v.size (); ++i) {
		if (mixer_selection.selected (v[i])) {
			at = (int) i;
			// Going back, the first hit is wanted and the loop ends; going on, it runs through so
			// that the last hit stays in at.
			if (!next) {
				break;
			}
		}
	}
	int const n = (int) v.size ();
	// Back is written as adding n - 1 because % of a negative number is negative in C++. With four
	// strips, back from 0 gives (0 + 3) % 4 = 3, and on from 3 gives 4 % 4 = 0. With nothing
	// selected, at is -1 and the walk starts at the near end: 0 going on, n - 1 going back.
	int const to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
	mixer_selection.set (v[to]);
}

// Scrolls a pane by one item. Item positions are not asked for but summed from the widths, so
// items must come in the order they show. With items 100 wide, going right from 0 stops at 99,
// then 199; going left from 199 stops at 99, then at the lower limit.
void
Mixer_UI::step_pane (Gtk::ScrolledWindow& sw, std::vector<Gtk::Widget*> const& items, bool left)
{
	Gtk::HScrollbar* bar = sw.get_hscrollbar ();
	Gtk::Widget* row = sw.get_child ();
	// A row that cannot scroll by itself sits inside a viewport. Measuring the viewport would
	// compare the pane with about its own width, and the test below would find nothing to scroll.
	if (Gtk::Viewport* vp = dynamic_cast<Gtk::Viewport*> (row)) {
		/* the row itself, not the port that shows it */
		row = vp->get_child ();
	}
	// A row that fits in the pane has nowhere to go, so the adjustment is left alone.
	if (!bar || !row || sw.get_allocation ().get_width () >= row->get_allocation ().get_width ()) {
		return;
	}
	Gtk::Adjustment* adj = sw.get_hadjustment ();
	int const v = (int) adj->get_value ();
	// The -1 means no item found. A found edge is 0 or more, so going left to the very first item,
	// edge 0, is still told apart from that.
	double sum = 0, edge = -1;
	for (Gtk::Widget* w : items) {
		double const wd = w->get_allocation ().get_width ();
		sum += wd;
		// sum is the item's right edge. Stops lie one pixel before an edge, hence the + 1: at 99
		// the first item's 100 is not above 100, so the second is taken. Without it the first
		// would match again and the pane would stay at 99.
		if (left ? v <= sum : sum > v + 1) {
			edge = left ? sum - wd : sum;
			break;
		}
	}
	// Going right past the last item, or with no items, the target is the end of the summed row,
	// and the limits below bring it into range.
	if (edge < 0) {
		edge = sum;
	}
	// An adjustment's value is the left side of the visible page, so the furthest it can go is the
	// upper bound less one page. The lower bound is applied last and wins, which also turns the -1
	// reached from edge 0 into a valid value.
	double const upper = adj->get_upper () - adj->get_page_size ();
	adj->set_value (std::max (adj->get_lower (), std::min (upper, edge - 1.0)));
}

std::vector<Gtk::Widget*>
Mixer_UI::strip_pane_items ()
{
	/* the row's children but its add button and shadow */
	std::vector<Gtk::Widget*> items;
	// step_pane sums what it is given and would treat the button and the shadow as strips to stop
	// at.
	for (Gtk::Widget* w : strip_packer.get_children ()) {
		if (w != &add_button && w != &strip_shadow) {
			items.push_back (w);
		}
	}
	return items;
}

std::vector<Gtk::Widget*>
Mixer_UI::vca_pane_items ()
{
	std::vector<Gtk::Widget*> items;
	for (Gtk::Widget* w : vca_hpacker.get_children ()) {
		if (w != &vca_add_button) {
			items.push_back (w);
		}
	}
	return items;
}

std::vector<Gtk::Widget*>
Mixer_UI::mt_pane_items ()
{
	/* the cells in order; a hidden one holds no shown mix bus */
	std::vector<Gtk::Widget*> items;
	// Hidden cells are left out so that their widths do not shift the edges step_pane computes for
	// the cells after them.
	for (SorrelWidgets::EventBoxExt& cell : marten_cells) {
		if (cell.get_visible ()) {
			items.push_back (&cell);
		}
	}
	return items;
}

void
Mixer_UI::scroll_left ()
{
	step_pane (strip_scroller, strip_pane_items (), true);
}

void
Mixer_UI::scroll_right ()
{
	step_pane (strip_scroller, strip_pane_items (), false);
}

void
Mixer_UI::vca_scroll_left ()
{
	step_pane (vca_scroller, vca_pane_items (), true);
}

void
Mixer_UI::vca_scroll_right ()
{
	step_pane (vca_scroller, vca_pane_items (), false);
}

void
Mixer_UI::mt_scroll_left ()
{
	step_pane (marten_scroller, mt_pane_items (), true);
}

void
Mixer_UI::mt_scroll_right ()
{
	step_pane (marten_scroller, mt_pane_items (), false);
}

namespace {

/* -1 a step left, 1 a step right, 0 none: left/right, or up/down with
 * the tertiary modifier */
int
wheel_step (GdkEventScroll const* ev)
{
	// Tests the modifier's bits alone, so other modifiers held at the same time do not matter.
	bool const tertiary = (ev->state & Guikit::Keyboard::TertiaryModifier) != 0;
	switch (ev->direction) {
	case GDK_SCROLL_LEFT:
		return -1;
	case GDK_SCROLL_RIGHT:
		return 1;
	case GDK_SCROLL_UP:
		return tertiary ? -1 : 0;
	case GDK_SCROLL_DOWN:
		return tertiary ? 1 : 0;
	default:
		return 0;
	}
}

/* a pane moves one strip a wheel step; true when the step was its */
template <class L, class R>
bool
step_by_wheel (GdkEventScroll* ev, L left, R right)
{
	// Plain up or down yields 0: neither callback runs and false lets GTK offer the event to other
	// handlers. A sideways step returns true even when step_pane finds nothing to move, so at the
	// end of a row the event goes no further.
	int const step = wheel_step (ev);
	if (step < 0) {
		left ();
	} else if (step > 0) {
		right ();
	}
	return step != 0;
}

} // namespace

bool
Mixer_UI::on_scroll_event (GdkEventScroll* ev)
{
	return step_by_wheel (
		ev, [this] { scroll_left (); }, [this] { scroll_right (); });
}

bool
Mixer_UI::on_vca_scroll_event (GdkEventScroll* ev)
{
	return step_by_wheel (
		ev, [this] { vca_scroll_left (); }, [this] { vca_scroll_right (); });
}

bool
Mixer_UI::on_mt_scroll_event (GdkEventScroll* ev)
{
	return step_by_wheel (
		ev, [this] { mt_scroll_left (); }, [this] { mt_scroll_right (); });
}

// A context-menu click that reaches the scroller opens the new track or bus dialog and is
// consumed; other buttons return false and stay available to other handlers.
bool
Mixer_UI::strip_scroller_button_release (GdkEventButton* ev)
{
	if (!Guikit::Keyboard::is_context_menu_event (ev)) {
		return false;
	}
	new_track_or_bus ();
	return true;
}

bool
Mixer_UI::masters_scroller_button_release (GdkEventButton* ev)
{
	return strip_scroller_button_release (ev);
}
