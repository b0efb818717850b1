/*
 * Runs the meter bridge window: a scrolling row of route strips, scales set into the row where
 * neighbouring meter types differ, and one fixed scale at each end. set_session reads the saved
 * geometry and the show flags, then add_strips makes a strip for each eligible route. Changes to
 * routes, their order, meter types or show options end in sync_order_keys, which sorts the strips,
 * decides which are shown and rebuilds the scales. on_scroll then picks what the fixed scales
 * display for the part in view, while a timer drives fast_update_strips. All of it works on
 * widgets and belongs to the GUI thread.
 */
#include "mixer/meterbridge.h"

#include <algorithm>

#include <glibmm/miscutils.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/viewport.h>

#include "guikit/gtk_ui.h"
#include "guikit/keyboard.h"
#include "kiln/string_convert.h"
#include "kiln/xml++.h"
#include "sorrel/audio_track.h"
#include "sorrel/midi_track.h"
#include "sorrel/presentation_info.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_state.h"

#include "config/i18n.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "strip/meter_scales.h"

using namespace SORREL;

Meterbridge* Meterbridge::_instance = 0;

namespace {

/* the master and monitor busses after every other strip, the rest in the
 * mixer's order */
struct MeterOrderRouteSorter {
	// Each strip compared must have a route, since both pointers are used without a check. Scale
	// strips have none, which is one reason they live in _metrics and not in _strips.
	bool operator() (Meterbridge::MeterBridgeStrip const& ma, Meterbridge::MeterBridgeStrip const& mb) const
	{
		boost::shared_ptr<Route> a = ma.s->route ();
		boost::shared_ptr<Route> b = mb.s->route ();
		// Testing a first keeps the order strict: when both are master or monitor, neither sorts
		// before the other, and list::sort, being stable, leaves them as they stood.
		if (a->is_master () || a->is_monitor ()) {
			return false;
		}
		if (b->is_master () || b->is_monitor ()) {
			return true;
		}
		return Stripable::Sorter (true) (a, b);
	}
};

} // namespace

Meterbridge*
Meterbridge::instance ()
{
	// Built on first use. destroy_instance clears the pointer, so a later call builds a new
	// window.
	if (!_instance) {
		_instance = new Meterbridge;
	}
	return _instance;
}

void
Meterbridge::destroy_instance ()
{
	delete _instance;
	_instance = 0;
}

Meterbridge::Meterbridge ()
	: Gtk::Window (Gtk::WINDOW_TOPLEVEL)
	, VisibilityTracker (*static_cast<Gtk::Window*> (this))
	, _visible (false)
	, _show_busses (false)
	, _show_master (false)
	, _show_midi (false)
	, _strip_row (false, 0)
	, _metrics_left (1, MeterPeak)
	, _metrics_right (2, MeterPeak)
	, _metrics_spacer_left (false, 0)
	, _metrics_spacer_right (false, 0)
	, _cur_max_width (-1)
	, _x (1)
	, _y (1)
	, _width (600)
	, _height (400)
	, _left_mode (1)
	, _right_mode (3)
	, _left_type (MeterPeak)
	, _right_type (MeterPeak)
{
	set_name ("Meter Bridge");
	update_title ();
	set_wmclass ("sorrel_mixer", "MartenZeta");
	set_type_hint (Gdk::WINDOW_TYPE_HINT_DIALOG);
	set_border_width (0);

	GdkGeometry geom = {};
	geom.min_width = 40;
	geom.min_height = -1;
	geom.max_width = 65536;
	geom.max_height = 1200;
	geom.width_inc = 1;
	geom.height_inc = 16;
	gtk_window_set_geometry_hints (gobj (), 0, &geom,
				       (GdkWindowHints) (GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE | GDK_HINT_RESIZE_INC));

	_metrics_spacer_left.set_size_request (-1, 0);
	_metrics_spacer_right.set_size_request (-1, 0);
	_metrics_vpacker_left.pack_start (_metrics_left, true, true);
	_metrics_vpacker_left.pack_start (_metrics_spacer_left, false, false);
	_metrics_vpacker_right.pack_start (_metrics_right, true, true);
	_metrics_vpacker_right.pack_start (_metrics_spacer_right, false, false);

	signal_delete_event ().connect (sigc::mem_fun (*this, &Meterbridge::hide_window), true);

	Guikit::UI* gui = Guikit::UI::instance ();
	MeterStrip::CatchDeletion.connect (
		*this, invalidator (*this), [this] (MeterStrip* s) { remove_strip (s); }, gui);
	MeterStrip::MetricChanged.connect (
		*this, invalidator (*this), [this] () { sync_order_keys (); }, gui);
	MeterStrip::ConfigurationChanged.connect (
		*this, invalidator (*this), [this] () { queue_resize (); }, gui);
	PresentationInfo::Change.connect (
		*this, invalidator (*this), [this] (Kiln::PropertyChange const& pc) { resync_order (pc); }, gui);

	Gtk::VBox* outer = Gtk::manage (new Gtk::VBox);
	Gtk::HBox* spacer = Gtk::manage (new Gtk::HBox);
	spacer->set_size_request (-1, 1);
	outer->pack_start (_strip_row, true, true);
	outer->pack_start (*spacer, false, false);
	_scroller.add (*outer);
	_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	_scroller.set_border_width (0);
	_scroller.set_policy (Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
	// The scroller wraps a plain box in a viewport of its own, which brings its own shadow and
	// border; both go so the strips stay level with the fixed scales.
	if (Gtk::Viewport* vp = dynamic_cast<Gtk::Viewport*> (_scroller.get_child ())) {
		vp->set_shadow_type (Gtk::SHADOW_NONE);
		vp->set_border_width (0);
	}

	_centre_row.pack_start (_metrics_vpacker_left, false, false);
	_centre_row.pack_start (_scroller, true, true);
	_centre_row.pack_start (_metrics_vpacker_right, false, false);
	_outer_column.pack_start (_centre_row, true, true);
	add (_outer_column);

	// The children are shown one by one and the window itself is not, so building the bridge
	// doesn't open it.
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> {
		     spacer, outer, &_strip_row, &_scroller, &_metrics_left, &_metrics_right, &_metrics_spacer_left,
		     &_metrics_spacer_right, &_metrics_vpacker_left, &_metrics_vpacker_right, &_centre_row,
		     &_outer_column }) {
		w->show ();
	}
	// The viewport is not in the list above, and while it stayed hidden so would the whole strip
	// row.
	if (_scroller.get_child ()) {
		_scroller.get_child ()->show ();
	}

	if (gui) {
		gui->theme_changed.connect (sigc::mem_fun (*this, &Meterbridge::on_theme_changed));
	}
	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &Meterbridge::on_theme_changed));
	UIConfiguration::instance ().DPIChanged.connect (sigc::mem_fun (*this, &Meterbridge::on_theme_changed));
}

Meterbridge::~Meterbridge ()
{
	// The timer and the signal handlers go before the strips, so neither can reach a strip while
	// the lists are being emptied.
	stop_updating ();
	drop_connections ();
	while (!_metrics.empty ()) {
		MeterStrip* m = _metrics.back ();
		_metrics.pop_back ();
		_strip_row.remove (*m);
		delete m;
	}
	/* route strips go with their routes or the session; any still here go now */
	std::list<MeterBridgeStrip> left;
	// Swapped out first, so _strips never holds a pointer to a strip deleted in this loop.
	left.swap (_strips);
	for (MeterBridgeStrip& m : left) {
		_strip_row.remove (*m.s);
		delete m.s;
	}
}

void
Meterbridge::set_session (Session* s)
{
	if (!s && _session) {
		/* detached before the session went: its strips go now */
		session_going_away ();
	}
	SessionHandlePtr::set_session (s);
	if (!_session) {
		return;
	}
	_metrics_left.set_session (s);
	_metrics_right.set_session (s);

	// Saved state comes before the strips and may set _visible, which the end of this method acts
	// on.
	if (XMLNode* node = _session->state ().instant_xml ("Meterbridge")) {
		set_state (*node);
	}
	update_title ();

	// These must be read before add_strips, which ends in sync_order_keys and decides there, from
	// these flags, which strips show.
	_show_busses = _session->config.get_show_busses_on_meterbridge ();
	_show_master = _session->config.get_show_master_on_meterbridge ();
	_show_midi = _session->config.get_show_midi_on_meterbridge ();

	add_strips ();

	Guikit::UI* gui = Guikit::UI::instance ();
	_session->routes ().RouteAdded.connect (
		_session_connections, invalidator (*this), [this] (SORREL::RouteList&) { add_strips (); }, gui);
	_session->DirtyChanged.connect (
		_session_connections, invalidator (*this), [this] () { update_title (); }, gui);
	_session->state ().StateSaved.connect (
		_session_connections, invalidator (*this), [this] (std::string) { update_title (); }, gui);
	_session->config.ParameterChanged.connect (
		*this, invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui);
	Config->ParameterChanged.connect (
		*this, invalidator (*this), [this] (std::string k) { parameter_changed (k); }, gui);

	if (_visible) {
		// show_window applies the stored size and position only when the window counts as hidden.
		// With _visible left true, the geometry just restored would be skipped there.
		_visible = false; // show_window places the window
		show_window ();
		present ();
	}
	start_updating ();
}

void
Meterbridge::session_going_away ()
{
	// The strips are widgets and are deleted right below, which only the GUI thread may do.
	if (Guikit::UI::instance () && !Guikit::UI::instance ()->caller_is_self ()) {
		abort (); // only a wrong connection gets here
	}
	std::list<MeterBridgeStrip> gone;
	// Emptying _strips first means a remove_strip call for one of these strips finds nothing left
	// to erase.
	gone.swap (_strips);
	for (MeterBridgeStrip& m : gone) {
		_strip_row.remove (*m.s);
		delete m.s;
	}
	stop_updating ();
	SessionHandlePtr::session_going_away ();
	// Cleared before update_title, so the title loses the session's name.
	_session = 0;
	update_title ();
}

void
Meterbridge::update_title ()
{
	std::string title;
	if (_session) {
		// For session "song" with unsaved changes in snapshot "take2", the title starts "*take2 -
		// ", followed by the window's name and the application's name.
		std::string n = _session->snapshot_name () != _session->name () ? _session->snapshot_name ()
										: _session->name ();
		if (_session->dirty ()) {
			n = "*" + n;
		}
		title = n + " - ";
	}
	title += Q_ ("Window|Meterbridge");
	title += " - ";
	title += Glib::get_application_name ();
	set_title (title);
}

void
Meterbridge::get_window_pos_and_size ()
{
	get_position (_x, _y);
	get_size (_width, _height);
}

void
Meterbridge::set_window_pos_and_size ()
{
	resize (_width, _height);
	// A negative coordinate skips the move and leaves the placement to the window manager; the
	// size is applied either way.
	if (_x >= 0 && _y >= 0) {
		move (_x, _y);
	}
}

void
Meterbridge::show_window ()
{
	// Only a hidden window gets the stored geometry. Calling this on a visible one just raises it,
	// where the user has put it.
	if (!_visible) {
		set_window_pos_and_size ();
	}
	present ();
	_visible = true;
}

bool
Meterbridge::hide_window (GdkEventAny* ev)
{
	if (!_visible) {
		return false;
	}
	// Read while the window is still up, so that the next show_window and get_state have its last
	// place.
	get_window_pos_and_size ();
	_visible = false;
	SORREL_UI_UTILS::just_hide_it (ev, this);
	return false;
}

bool
Meterbridge::on_key_press_event (GdkEventKey* ev)
{
	// The focused widget gets the key first; only what it leaves unhandled is relayed as a
	// shortcut.
	if (gtk_window_propagate_key_event (gobj (), ev)) {
		return true;
	}
	return SORREL_UI_UTILS::relay_key_press (ev, this);
}

bool
Meterbridge::on_key_release_event (GdkEventKey* ev)
{
	if (gtk_window_propagate_key_event (gobj (), ev)) {
		return true;
	}
	return SORREL_UI_UTILS::relay_key_press (ev, this);
}

bool
Meterbridge::on_scroll_event (GdkEventScroll* ev)
{
	// A vertical wheel moves the row sideways only with the tertiary modifier held. Otherwise the
	// event is reported as unhandled, while real left and right scrolling needs no modifier.
	bool const tertiary = Guikit::Keyboard::modifier_state_contains (ev->state, Guikit::Keyboard::TertiaryModifier);
	switch (ev->direction) {
	case GDK_SCROLL_UP:
		if (tertiary) {
			scroll_left ();
			return true;
		}
		return false;
	case GDK_SCROLL_LEFT:
		scroll_left ();
		return true;
	case GDK_SCROLL_DOWN:
		if (tertiary) {
			scroll_right ();
			return true;
		}
		return false;
	case GDK_SCROLL_RIGHT:
		scroll_right ();
		return true;
	default:
		return false;
	}
}

void
Meterbridge::scroll_left ()
{
	if (!_scroller.get_hscrollbar ()) {
		return;
	}
	Gtk::Adjustment* adj = _scroller.get_hscrollbar ()->get_adjustment ();
	adj->set_value (std::max (adj->get_lower (), adj->get_value () - adj->get_step_increment ()));
}

void
Meterbridge::scroll_right ()
{
	if (!_scroller.get_hscrollbar ()) {
		return;
	}
	Gtk::Adjustment* adj = _scroller.get_hscrollbar ()->get_adjustment ();
	adj->set_value (std::min (adj->get_upper (), adj->get_value () + adj->get_step_increment ()));
}

void
Meterbridge::on_size_request (Gtk::Requisition* r)
{
	SorrelMeter::meter_clear_pattern_cache (3);
	Gtk::Window::on_size_request (r);

	Gtk::Requisition const row = _strip_row.size_request ();
	// The window may grow no wider than its content: a row of 900 between scales of 40 each gives
	// 980. The floor of 50 keeps the maximum above the minimum width of 40 when there are no
	// strips.
	int const need = std::max (50, row.width + _metrics_left.get_width () + _metrics_right.get_width ());
	// Hints are sent again only when the limit changes. The initial -1 never equals a need of at
	// least 50, so the first request sets them.
	if (need != _cur_max_width) {
		_cur_max_width = need;
		GdkGeometry geom = {};
		geom.min_width = 40;
		geom.min_height = -1;
		geom.max_width = need;
		geom.max_height = 1200;
		geom.width_inc = 1;
		geom.height_inc = 16;
		gtk_window_set_geometry_hints (
			gobj (), 0, &geom,
			(GdkWindowHints) (GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE | GDK_HINT_RESIZE_INC));
	}
}

void
Meterbridge::on_size_allocate (Gtk::Allocation& a)
{
	Gtk::HScrollbar* hsc = _scroller.get_hscrollbar ();
	if (hsc && hsc->get_visible ()) {
		// Allocation happens many times; the test keeps on_scroll from being connected again on
		// each one.
		if (!_scroll_connection.connected ()) {
			_scroll_connection = hsc->get_adjustment ()->signal_value_changed ().connect (
				sigc::mem_fun (*this, &Meterbridge::on_scroll));
			hsc->get_adjustment ()->signal_changed ().connect (
				sigc::mem_fun (*this, &Meterbridge::on_scroll));
		}
		int spacing = 0;
		_scroller.get_style_property ("scrollbar-spacing", spacing);
		// The scrollbar takes height from the strips but not from the fixed scales, so the spacers
		// below those take up the same amount: a bar of 15 with spacing 3 gives 19. Without it the
		// scale labels would not line up with the meters.
		int const h = hsc->get_height () + spacing + 1;
		_metrics_spacer_left.set_size_request (-1, h);
		_metrics_spacer_right.set_size_request (-1, h);
	} else {
		_metrics_spacer_left.set_size_request (-1, 0);
		_metrics_spacer_right.set_size_request (-1, 0);
	}
	Gtk::Window::on_size_allocate (a);
}

void
Meterbridge::on_scroll ()
{
	Gtk::HScrollbar* hsc = _scroller.get_hscrollbar ();
	if (!hsc) {
		return;
	}
	int const left = (int) hsc->get_adjustment ()->get_value ();
	int const right = left + _scroller.get_width ();

	// Starts from what sync_order_keys stored for the two ends of the row, which stands when no
	// scale within the row has scrolled out of view.
	int lm = _left_mode, rm = _right_mode;
	MeterType lt = _left_type, rt = _right_type;
	for (MeterStrip* m : _metrics) {
		Gtk::Allocation const a = m->get_allocation ();
		int const mode = m->get_metric_mode ();
		// Bit 2 in the mode marks a right-hand scale (2 or 3), measured at its right edge; a
		// left-hand one is measured at its left edge.
		int const x = (mode & 2) ? a.get_x () + a.get_width () : a.get_x ();
		// The last left-hand scale past the edge wins, as it belongs to the group now at the left
		// of the view. With the view from 300 to 800, left-hand scales at 100 and 240 both match
		// and the one at 240 stays.
		if (!(mode & 2) && x < left) {
			lm = mode;
			lt = m->meter_type ();
		}
		if ((mode & 2) && x > right) {
			rm = mode;
			rt = m->meter_type ();
			// The scales run left to right, so the first right-hand one beyond the view closes the
			// group at the right edge; later ones belong to groups further off.
			break;
		}
	}
	_metrics_left.set_metric_mode (lm, lt);
	_metrics_right.set_metric_mode (rm, rt);
}

void
Meterbridge::add_strips ()
{
	if (!_session) {
		return;
	}
	RouteList routes = _session->routes ().get_routelist (true, PresentationInfo::MixerRoutes);
	for (boost::shared_ptr<Route> const& r : routes) {
		PresentationInfo::Flag const f = r->presentation_info ().flags ();
		// The auditioner and the monitor output never get a strip.
		if ((f & PresentationInfo::Auditioner) || (f & PresentationInfo::MonitorOut)) {
			continue;
		}
		bool have = false;
		// The whole route list is walked on each call, so routes that already have a strip are
		// passed over. This lets RouteAdded call here without looking at what was added.
		for (MeterBridgeStrip const& m : _strips) {
			have = have || m.s->route () == r;
		}
		if (have) {
			continue;
		}
		MeterStrip* s = new MeterStrip (_session, r);
		_strips.push_back (MeterBridgeStrip (s));
		r->active_changed.connect (
			*this, invalidator (*this), [this] () { sync_order_keys (); }, Guikit::UI::instance ());
		_strip_row.pack_start (*s, false, false);
		s->show ();
	}
	// Strips were appended and shown regardless of the options; this puts them in order and hides
	// those that should not be seen.
	sync_order_keys ();
}

void
Meterbridge::remove_strip (MeterStrip* s)
{
	if (_session && _session->deletion_in_progress ()) {
		return;
	}
	for (auto i = _strips.begin (); i != _strips.end (); ++i) {
		// The pointer is only compared, never followed, so the strip may already be gone when the
		// signal arrives. The entry is dropped here, but the strip is not deleted.
		if (i->s == s) {
			_strips.erase (i);
			break;
		}
	}
	sync_order_keys ();
}

void
Meterbridge::resync_order (Kiln::PropertyChange const& what)
{
	// Other presentation changes don't move strips, so they skip the rebuild.
	if (what.contains (Properties::order)) {
		sync_order_keys ();
	}
}

MeterStrip*
Meterbridge::scale_at (size_t index, int mode, MeterType type)
{
	// Scales from the last pass are reused in order. A new one is appended, so index may be at
	// most the current size; the caller keeps to this by asking for nscales, then nscales + 1.
	// Placing the scale in the row is left to the caller.
	if (index < _metrics.size ()) {
		_metrics[index]->set_metric_mode (mode, type);
		return _metrics[index];
	}
	MeterStrip* m = new MeterStrip (mode, type);
	_metrics.push_back (m);
	_strip_row.pack_start (*m, false, false);
	m->set_session (_session);
	m->show ();
	return m;
}

void
Meterbridge::sync_order_keys ()
{
	// The mutex is not recursive: nothing called below may come straight back into this method on
	// the same thread.
	std::lock_guard<std::mutex> lm (_resync_mutex);

	_strips.sort (MeterOrderRouteSorter ());

	int pos = 0;
	int vis = 0;
	MeterStrip* last = 0;
	size_t nscales = 0;
	MeterType current = MeterPeak;
	bool group_has_midi = false;
	// Back to the starting type, because an earlier pass may have left another one and the loop
	// touches this scale only when the first visible strip differs from it.
	_metrics_left.set_metric_mode (1, current);

	for (MeterBridgeStrip& m : _strips) {
		boost::shared_ptr<Route> r = m.s->route ();
		bool show;
		// The order of tests matters: an inactive route is hidden whatever the options say, and
		// the master is caught before the bus test, which it would also meet as it is no track. An
		// active audio track always shows.
		if (!r->active ()) {
			show = false;
		} else if (r->is_master ()) {
			show = _show_master;
		} else if (!boost::dynamic_pointer_cast<AudioTrack> (r) &&
			   !boost::dynamic_pointer_cast<MidiTrack> (r)) {
			show = _show_busses;
		} else if (boost::dynamic_pointer_cast<MidiTrack> (r)) {
			show = _show_midi;
		} else {
			show = true;
		}
		m.visible = show;
		if (show) {
			m.s->show ();
			++vis;
		} else {
			m.s->hide ();
		}

		m.s->set_tick_bar (0);
		MeterType nmt = m.s->meter_type ();
		// For the scales, Krms counts as peak, so neighbours of these two types share one scale.
		// The strip's own meter type is unchanged.
		if (nmt == MeterKrms) {
			nmt = MeterPeak;
		}
		if (vis == 1) {
			m.s->set_tick_bar (1);
		}
		// A change of type between visible strips closes one group and opens the next. For visible
		// types peak, peak, X, the row becomes strip, strip, right-hand peak scale, left-hand X
		// scale, strip, at positions 0 to 4, with tick bars 1, 2 and 3 (bit 1 left, bit 2 right).
		if (m.visible && nmt != current) {
			if (vis == 1) {
				_metrics_left.set_metric_mode (1, nmt);
			} else {
				// last is set here: vis is above 1, so an earlier strip in this pass was visible.
				last->set_tick_bar (last->get_tick_bar () | 2);
				m.s->set_tick_bar (m.s->get_tick_bar () | 1);
				MeterStrip* a = scale_at (nscales, group_has_midi ? 2 : 3, current);
				_strip_row.reorder_child (*a, pos++);
				MeterStrip* b = scale_at (nscales + 1, 1, nmt);
				_strip_row.reorder_child (*b, pos++);
				nscales += 2;
				// Cleared only after the closing scale has used it; the strip that opens the new
				// group sets it again below if it has MIDI.
				group_has_midi = false;
			}
		}
		if (m.visible) {
			current = nmt;
			if (m.s->has_midi ()) {
				group_has_midi = true;
			}
		}
		// Hidden strips take a position too, so pos stays the true child index in the row.
		_strip_row.reorder_child (*m.s, pos++);
		if (m.visible) {
			last = m.s;
		}
	}

	if (last) {
		last->set_tick_bar (last->get_tick_bar () | 2);
	}
	_metrics_right.set_metric_mode (group_has_midi ? 2 : 3, current);

	// Scales beyond those used in this pass are left over from one with more groups.
	while (_metrics.size () > nscales) {
		MeterStrip* m = _metrics.back ();
		_metrics.pop_back ();
		_strip_row.remove (*m);
		delete m;
	}

	// Stored before on_scroll, which may switch the fixed scales to another group and needs these
	// to return to.
	_left_mode = _metrics_left.get_metric_mode ();
	_left_type = _metrics_left.meter_type ();
	_right_mode = _metrics_right.get_metric_mode ();
	_right_type = _metrics_right.meter_type ();

	on_scroll ();
	queue_resize ();
}

void
Meterbridge::start_updating ()
{
	// Dropping the old timer first leaves a single one running, even when set_session is called
	// again.
	_fast_screen_update_connection.disconnect ();
	_fast_screen_update_connection =
		Timers::super_rapid_connect (sigc::mem_fun (*this, &Meterbridge::fast_update_strips));
}

void
Meterbridge::stop_updating ()
{
	_fast_screen_update_connection.disconnect ();
}

void
Meterbridge::fast_update_strips ()
{
	// The timer keeps running while the window is hidden; this makes those ticks cost next to
	// nothing.
	if (!get_mapped () || !_session) {
		return;
	}
	for (MeterBridgeStrip& m : _strips) {
		if (m.visible) {
			m.s->fast_update ();
		}
	}
}

void
Meterbridge::on_theme_changed ()
{
	SorrelMeter::meter_clear_pattern_cache (7);
}

void
Meterbridge::parameter_changed (std::string const& p)
{
	if (p == "show-busses-on-meterbridge") {
		// Without a session the flag turns false. The session's and the global configuration both
		// report here, so the key alone decides what happens.
		_show_busses = _session && _session->config.get_show_busses_on_meterbridge ();
		sync_order_keys ();
	} else if (p == "show-master-on-meterbridge") {
		_show_master = _session && _session->config.get_show_master_on_meterbridge ();
		sync_order_keys ();
	} else if (p == "show-midi-on-meterbridge") {
		_show_midi = _session && _session->config.get_show_midi_on_meterbridge ();
		sync_order_keys ();
	} else if (p == "meter-line-up-level") {
		SorrelMeter::meter_clear_pattern_cache (7);
	} else if (p == "show-rec-on-meterbridge" || p == "show-mute-on-meterbridge" ||
		   p == "show-solo-on-meterbridge" || p == "show-name-on-meterbridge" ||
		   p == "meterbridge-label-height" || p == "show-monitor-on-meterbridge" || p == "track-name-number") {
		// These alter the size or content of strips, not their order or which are shown, so a new
		// layout is enough.
		_scroller.queue_resize ();
	}
}

XMLNode*
Meterbridge::get_state ()
{
	XMLNode* node = new XMLNode ("Meterbridge");
	// A hidden window keeps the geometry hide_window stored, since asking it now may not give its
	// last place on screen.
	if (get_realized () && _visible) {
		get_window_pos_and_size ();
	}
	XMLNode* geometry = new XMLNode ("geometry");
	geometry->set_property ("x-size", _width);
	geometry->set_property ("y-size", _height);
	geometry->set_property ("x-pos", _x);
	geometry->set_property ("y-pos", _y);
	node->add_child_nocopy (*geometry);
	node->set_property ("show-meterbridge", _visible);
	return node;
}

int
Meterbridge::set_state (XMLNode const& node)
{
	// Defaults go in first, so a missing geometry node or property leaves a usable value.
	_width = 600;
	_height = 400;
	_x = 1;
	_y = 1;
	if (XMLNode const* geometry = node.child ("geometry")) {
		geometry->get_property ("x-size", _width);
		geometry->get_property ("y-size", _height);
		geometry->get_property ("x-pos", _x);
		geometry->get_property ("y-pos", _y);
	}
	/* a damaged size falls back to the default */
	if (_width < 1 || _height < 1 || _width > 65536 || _height > 65536) {
		// One bad dimension resets both: a stored 0 by 500 becomes 600 by 400. The position is
		// kept.
		_width = 600;
		_height = 400;
	}
	set_window_pos_and_size ();
	// Only records the wish to be shown; set_session opens the window once the strips exist.
	node.get_property ("show-meterbridge", _visible);
	return 0;
}
