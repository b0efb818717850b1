/* The editor's markers: the location markers, their labels and menus, the
 * tempo and meter markers and curves with their menus, and the edits of
 * the tempo map those lead to, each one undo step that holds the map's
 * whole state. GUI thread only. */
#include "editor/marker_display.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/memento_command.h"
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/tempo.h"
#include "tableau/rectangle.h"

#include "config/delete_when_idle.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "editing_dialogs/tempo_dialog.h"
#include "editor/editor.h"
#include "editor/editor_grid.h"
#include "editor/ops/marker_commands.h"
#include "editor/ops/rulers.h"
#include "editor/ops/tempo_bar.h"
#include "editor/playhead_tracker.h"
#include "editor/tempo_curve.h"
#include "lanes/drag.h"
#include "lanes/marker.h"
#include "lanes/selection.h"

using namespace Editing;
using namespace SorrelCanvas;
using SORREL::Location;
using SORREL::Locations;
using SORREL::MeterSection;
using SORREL::MetricSection;
using SORREL::samplepos_t;
using SORREL::TempoMap;
using SORREL::TempoSection;

namespace {

/* what an accepted meter dialog asks for: at least one beat a bar */
struct MeterAsked {
	SORREL::Meter meter;
	SORREL::BBT_Time bbt;
	// The sample bbt falls on in the map as it stood before the edit. A new music-locked meter is
	// added with 0 instead of it.
	samplepos_t sample;
	SORREL::PositionLockStyle lock_style;
};

MeterAsked
meter_asked (MeterDialog& dialog, TempoMap const& map)
{
	double bpb = dialog.get_bpb ();
	if (bpb <= 1) {
		bpb = 1;
	}
	SORREL::Meter const meter (bpb, dialog.get_note_type ());
	SORREL::BBT_Time bbt (1, 1, 0);
	dialog.get_bbt_time (bbt);
	samplepos_t const sample = map.sample_at_bbt (bbt);
	return MeterAsked { meter, bbt, sample, dialog.get_lock_style () };
}

void
gui_thread_only (char const* what)
{
	// Before the GUI object exists there is no GUI thread to compare with, so the check passes.
	if (Guikit::UI::theGtkUI && !Guikit::UI::caller_is_ui_thread ()) {
		Kiln::fatal << string_compose ("programming error: %1 called outside the GUI thread", what) << endmsg;
	}
}

bool
cd_bar_shown ()
{
	Glib::RefPtr<Gtk::ToggleAction> a =
		ActionManager::get_toggle_action ("Rulers", "toggle-cd-marker-ruler", false);
	return a && a->get_active ();
}

// The menu owns the managed item: deleting the menu deletes it too. The returned pointer is for
// adjusting the item while the menu lives, as the Remove entries do with set_sensitive.
Gtk::MenuItem*
add_item (Gtk::Menu* menu, std::string const& label, sigc::slot<void> const& slot)
{
	Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (label));
	i->signal_activate ().connect (slot);
	i->show ();
	menu->append (*i);
	return i;
}

/* the state is set before the handler is connected: building the menu runs
 * no command */
void
add_check_item (Gtk::Menu* menu, std::string const& label, bool active, sigc::slot<void> const& slot)
{
	Gtk::CheckMenuItem* i = Gtk::manage (new Gtk::CheckMenuItem (label));
	i->set_active (active);
	i->signal_activate ().connect (slot);
	i->show ();
	menu->append (*i);
}

void
add_separator (Gtk::Menu* menu)
{
	Gtk::SeparatorMenuItem* s = Gtk::manage (new Gtk::SeparatorMenuItem);
	s->show ();
	menu->append (*s);
}

// Goes through the section's own minute. Markers, curves and the sorting of curves all use it, so
// they agree on where a section lies.
samplepos_t
position_of (MetricSection const& s)
{
	return s.sample_at_minute (s.minute ());
}

uint32_t
color (char const* name)
{
	return UIConfiguration::instance ().color (name);
}

/* a tempo that starts where the one before ended looks continued */
uint32_t
points_color (TempoSection const* prev, TempoSection const& t)
{
	// After a section that ends at 120, one that starts at 120.5 differs by 0.5 and gets the
	// "tempo marker music" colour; one at 121 differs by 1 and gets the plain colour, as does a
	// tempo with no predecessor.
	if (!prev || fabs (prev->end_note_types_per_minute () - t.note_types_per_minute ()) >= 1.0) {
		return color ("tempo marker");
	}
	return color ("tempo marker music");
}

/* each curve from its section to the next one's, all drawn over one tempo
 * span (at least 5 either side); the markers' height marks on the same
 * scale. Nothing without tempi (min above max). */
void
lay_out_tempo_curves (std::list<TempoCurve*>& curves, std::list<SorrelMarker*> const& marks, double min_tempo,
		      double max_tempo)
{
	// Both callers start from a minimum of DBL_MAX and a maximum of 0, so the pair is still
	// inverted here when no tempo section was met.
	if (min_tempo > max_tempo) {
		return;
	}
	// Each curve takes its end from the next one in the list, so the list has to be in time order
	// first.
	curves.sort ([] (TempoCurve const* a, TempoCurve const* b) {
		return position_of (a->tempo ()) < position_of (b->tempo ());
	});
	// A flat map at 120 gives widen 5 and a scale of 115 to 125. Tempi from 120 to 122 give widen
	// 3 and a scale of 117 to 125.
	if (fabs (max_tempo - min_tempo) < 5) {
		double const widen = 5 - fabs (max_tempo - min_tempo);
		max_tempo += widen;
		min_tempo -= widen;
	}
	for (auto i = curves.begin (); i != curves.end (); ++i) {
		TempoCurve* c = *i;
		c->set_max_tempo (max_tempo);
		c->set_min_tempo (min_tempo);
		auto n = std::next (i);
		// The last curve has no section after it and runs to a fixed large sample instead.
		samplepos_t const end = n == curves.end () ? 4294967295LL : position_of ((*n)->tempo ());
		c->set_position (position_of (c->tempo ()), end);
		// An inactive section's curve is hidden but stays in the list, so the curve before it
		// still ends at its position.
		if (c->tempo ().active ()) {
			c->show ();
		} else {
			c->hide ();
		}
	}
	// The divisor is at least 10, so a narrow scale doesn't spread small differences over the full
	// height. With a scale of 117 to 125, a marker at 122 gets (122 - 117) / 10 = 0.5.
	double const d = max_tempo - min_tempo > 10 ? max_tempo - min_tempo : 10;
	for (SorrelMarker* m : marks) {
		if (TempoMarker* tm = dynamic_cast<TempoMarker*> (m)) {
			tm->update_height_mark ((tm->tempo ().note_types_per_minute () - min_tempo) / d);
		}
	}
}

} // namespace

MarkerDisplay::MarkerDisplay (Editor* e)
	: EditorComponent (e)
{
}

int32_t
MarkerDisplay::marker_grid_divisions ()
{
	return _editor->get_grid_music_divisions (0);
}

/* a location's marker set */

MarkerDisplay::LocationMarkers::~LocationMarkers ()
{
	// The set owns its markers. A mark has no end marker, and deleting null does nothing. Each
	// destruction emits CatchDeletion, whose handler compares the pointer with the markers under
	// the menu and the mouse.
	delete start;
	delete end;
}

void
MarkerDisplay::LocationMarkers::set_selected (bool yn)
{
	each ([yn] (SorrelMarker& m) { m.set_selected (yn); });
}

void
MarkerDisplay::LocationMarkers::setup_lines ()
{
	each ([] (SorrelMarker& m) { m.setup_line (); });
}

void
MarkerDisplay::LocationMarkers::set_show_lines (bool yn)
{
	each ([yn] (SorrelMarker& m) { m.set_show_line (yn); });
}

void
MarkerDisplay::LocationMarkers::set_color_rgba (uint32_t c)
{
	each ([c] (SorrelMarker& m) { m.set_color_rgba (c); });
}

void
MarkerDisplay::LocationMarkers::set_position (samplepos_t s, samplepos_t e)
{
	start->set_position (s);
	if (end) {
		end->set_position (e);
	}
}

void
MarkerDisplay::LocationMarkers::set_name (std::string const& n)
{
	/* the session range keeps "start" and "end" */
	if (start->type () != SorrelMarker::SessionStart) {
		start->set_name (n);
	}
	if (end && end->type () != SorrelMarker::SessionEnd) {
		end->set_name (n);
	}
}

void
MarkerDisplay::LocationMarkers::canvas_height_set (double h)
{
	each ([h] (SorrelMarker& m) { m.canvas_height_set (h); });
}

void
MarkerDisplay::LocationMarkers::show ()
{
	each ([] (SorrelMarker& m) { m.show (); });
}

void
MarkerDisplay::LocationMarkers::hide ()
{
	each ([] (SorrelMarker& m) { m.hide (); });
}

/* session */

void
MarkerDisplay::read_location_colors ()
{
	UIConfiguration& c (UIConfiguration::instance ());
	location_marker_color = c.color ("location marker");
	location_range_color = c.color ("location range");
	location_loop_color = c.color ("location loop");
	location_punch_color = c.color ("location punch");
	location_cd_marker_color = c.color ("location cd marker");
}

void
MarkerDisplay::markers_session_set ()
{
	// The colours are cached first because add_new_location_internal reads them when
	// refresh_location_display builds the first markers below.
	read_location_colors ();
	Guikit::UI* gui = Guikit::UI::instance ();
	Locations* ls = _editor->session ()->locations ();
	// _marker_connections holds the session's connections, so markers_session_gone can drop them
	// in one call. The handlers are given the GUI as their event loop because they check that they
	// run on its thread.
	ls->added.connect (
		_marker_connections, invalidator (*this), [this] (Location* l) { add_new_location (l); }, gui);
	ls->removed.connect (
		_marker_connections, invalidator (*this), [this] (Location* l) { location_gone (l); }, gui);
	ls->changed.connect (
		_marker_connections, invalidator (*this), [this] () { refresh_location_display (); }, gui);
	/* the name and lock style too, once for all locations rather than once
	 * per location: each change reaches location_changed once */
	/* start, end and the rest are the editor's own connections */
	for (Kiln::Signal1<void, Location*>* s : { &Location::NameChanged, &Location::PositionLockStyleChanged }) {
		// Both signals are shared by all locations, so one may arrive for a location without
		// markers; location_changed then does nothing.
		s->connect (
			_marker_connections, invalidator (*this), [this] (Location* l) { location_changed (l); }, gui);
	}
	// Connected in the same thread so that it runs inside the marker's destructor, before the
	// address can be reused. The marker is partly destroyed by then, so m may be compared but not
	// used.
	SorrelMarker::CatchDeletion.connect_same_thread (_marker_connections, [this] (SorrelMarker* m) {
		if (menu_marker_item && menu_marker_item->get_data ("marker") == m) {
			menu_marker_item = 0;
		}
		if (marker_under_pointer == m) {
			marker_under_pointer = 0;
		}
	});
	/* the loop rectangle shows while loop play is on, the punch one while
	 * punching is; both are in pixels and move with the zoom */
	_editor->session ()->transport ().TransportStateChange.connect (
		_marker_connections, invalidator (*this),
		[this] () { _editor->playhead_tracker ().map_transport_state (); }, gui);
	_editor->session ()->config.ParameterChanged.connect (
		_marker_connections, invalidator (*this),
		[this] (std::string const& key) {
			if (key == "auto-loop") {
				_editor->update_loop_range_view ();
			} else if (key == "punch-in" || key == "punch-out") {
				_editor->update_punch_range_view ();
			}
		},
		gui);
	// This connection is not in _marker_connections, so it is kept apart and disconnected by hand
	// when the session goes.
	_loop_punch_zoom_connection = _editor->ZoomLevelChanged.connect ([this] () {
		_editor->update_loop_range_view ();
		_editor->update_punch_range_view ();
	});
	// Locations already in the session send no added signal now, so this call builds their
	// markers.
	refresh_location_display ();
}

void
MarkerDisplay::markers_session_gone ()
{
	// The connections go first so that no handler runs while the markers are torn down. This also
	// drops the CatchDeletion handler, which is why the two marker pointers are cleared by hand at
	// the end.
	_marker_connections.drop_connections ();
	_loop_punch_zoom_connection.disconnect ();
	clear_marker_display ();
	remove_metric_marks ();
	menu_marker_item = 0;
	marker_under_pointer = 0;
}

/* building and following the markers */

void
MarkerDisplay::add_new_location (Location* l)
{
	gui_thread_only ("add_new_location");
	Container* g = add_new_location_internal (l);
	update_marker_labels (g);
	if (l == _editor->session ()->locations ()->auto_punch_location ()) {
		_editor->update_punch_range_view ();
	}
	if (l == _editor->session ()->locations ()->auto_loop_location ()) {
		_editor->update_loop_range_view ();
	}
}

// Builds and registers the markers but leaves the labels and the loop and punch views to the
// caller: add_new_location updates them for one location, refresh_location_display once after the
// whole list.
Container*
MarkerDisplay::add_new_location_internal (Location* l)
{
	LocationMarkers* lam = new LocationMarkers;
	uint32_t color;
	// The CD flag is tested first and so decides the colour of marks and ranges alike, even while
	// the CD bar is hidden and the marker sits in another bar.
	if (l->is_cd_marker ()) {
		color = location_cd_marker_color;
	} else if (l->is_mark ()) {
		color = location_marker_color;
	} else if (l->is_auto_loop ()) {
		color = location_loop_color;
	} else if (l->is_auto_punch ()) {
		color = location_punch_color;
	} else {
		color = location_range_color;
	}

	Container* g;
	typedef SorrelMarker M;
	if (l->is_mark ()) {
		g = l->is_cd_marker () && cd_bar_shown () ? _editor->marker_bar_group (CdMarkerBarItem)
							  : _editor->marker_bar_group (MarkerBarItem);
		// A mark sets only start. The null end is how the rest of the class tells a single marker
		// from a pair.
		lam->start = new M (*_editor, *g, color, l->name (), M::Mark, l->start (), true);
	} else if (l->is_auto_loop ()) {
		g = _editor->marker_bar_group (TransportMarkerBarItem);
		lam->start = new M (*_editor, *g, color, l->name (), M::LoopStart, l->start (), true);
		lam->end = new M (*_editor, *g, color, l->name (), M::LoopEnd, l->end (), true);
	} else if (l->is_auto_punch ()) {
		g = _editor->marker_bar_group (TransportMarkerBarItem);
		lam->start = new M (*_editor, *g, color, l->name (), M::PunchIn, l->start (), true);
		lam->end = new M (*_editor, *g, color, l->name (), M::PunchOut, l->end (), true);
	} else if (l->is_session_range ()) {
		g = _editor->marker_bar_group (MarkerBarItem);
		lam->start = new M (*_editor, *g, color, _ ("start"), M::SessionStart, l->start (), true);
		lam->end = new M (*_editor, *g, color, _ ("end"), M::SessionEnd, l->end (), true);
	} else {
		g = l->is_cd_marker () && cd_bar_shown () ? _editor->marker_bar_group (CdMarkerBarItem)
							  : _editor->marker_bar_group (RangeMarkerBarItem);
		lam->start = new M (*_editor, *g, color, l->name (), M::RangeStart, l->start (), true);
		lam->end = new M (*_editor, *g, color, l->name (), M::RangeEnd, l->end (), true);
	}

	// Hidden locations get markers too, so clearing the flag later only has to show them.
	if (l->is_hidden ()) {
		lam->hide ();
	} else {
		lam->show ();
	}

	Guikit::UI* gui = Guikit::UI::instance ();
	// This signal belongs to the single location, unlike the name and lock style ones, so it is
	// connected for each set built.
	l->flags_changed.connect (
		_marker_connections, invalidator (*this), [this, l] () { location_flags_changed (l); }, gui);

	// From here the map owns the set; location_gone, refresh_location_display and
	// clear_marker_display delete it.
	location_marker_pairs[l] = lam;

	// A one-shot request: the first mark built after it is set gets selected and clears it. Ranges
	// built meanwhile leave it pending.
	if (select_next_new_marker && l->is_mark ()) {
		_editor->get_selection ().set (lam->start);
		select_next_new_marker = false;
	}

	lam->canvas_height_set (_editor->visible_canvas_height ());
	lam->set_show_lines (show_marker_lines);

	// Appended at the end, not in time order; update_marker_labels sorts the list before it
	// measures gaps.
	std::list<SorrelMarker*>& bar = bar_marker_lists[g];
	bar.push_back (lam->start);
	if (lam->end) {
		bar.push_back (lam->end);
	}
	return g;
}

MarkerDisplay::LocationMarkers*
MarkerDisplay::find_location_markers (Location* l) const
{
	auto i = location_marker_pairs.find (l);
	return i == location_marker_pairs.end () ? 0 : i->second;
}

void
MarkerDisplay::location_changed (Location* l)
{
	gui_thread_only ("location_changed");
	LocationMarkers* lam = find_location_markers (l);
	if (!lam) {
		return;
	}
	std::string name = l->name ();
	if (l->position_lock_style () == SORREL::MusicTime) {
		// The note sign goes into the displayed name only; the location's own name stays as it is.
		// The session range doesn't show it, since set_name skips its markers.
		name = "\u266B" + name;
	}
	lam->set_name (name);
	lam->set_position (l->start (), l->end ());
	if (l->is_auto_loop ()) {
		_editor->update_loop_range_view ();
	} else if (l->is_auto_punch ()) {
		_editor->update_punch_range_view ();
	}
	// The label check compares positions, so it has to follow set_position.
	check_marker_label (lam->start);
	if (lam->end) {
		check_marker_label (lam->end);
	}
}

void
MarkerDisplay::location_flags_changed (Location* l)
{
	gui_thread_only ("location_flags_changed");
	LocationMarkers* lam = find_location_markers (l);
	if (!lam) {
		return;
	}
	// Reparents the markers but doesn't touch bar_marker_lists: they stay listed under the bar
	// they were built in, and check_marker_label searches the other lists for them.
	ensure_cd_marker_updated (lam, l);
	// CD first, as in add_new_location_internal, so a flag change gives the same colour as
	// building the marker anew.
	if (l->is_cd_marker ()) {
		lam->set_color_rgba (location_cd_marker_color);
	} else if (l->is_mark ()) {
		lam->set_color_rgba (location_marker_color);
	} else if (l->is_auto_punch ()) {
		lam->set_color_rgba (location_punch_color);
	} else if (l->is_auto_loop ()) {
		lam->set_color_rgba (location_loop_color);
	} else {
		lam->set_color_rgba (location_range_color);
	}
	if (l->is_hidden ()) {
		lam->hide ();
	} else {
		lam->show ();
	}
}

void
MarkerDisplay::location_gone (Location* l)
{
	gui_thread_only ("location_gone");
	if (_editor->session ()) {
		// The session may have no loop range any more by the time this runs, so its absence also
		// updates the view; comparing with l alone would miss that case. The punch range is
		// handled alike.
		if (l == _editor->session ()->locations ()->auto_loop_location () ||
		    !_editor->session ()->locations ()->auto_loop_location ()) {
			_editor->update_loop_range_view ();
		}
		if (l == _editor->session ()->locations ()->auto_punch_location () ||
		    !_editor->session ()->locations ()->auto_punch_location ()) {
			_editor->update_punch_range_view ();
		}
	}
	auto i = location_marker_pairs.find (l);
	if (i == location_marker_pairs.end ()) {
		return;
	}
	LocationMarkers* lam = i->second;
	// Taken out of the bar lists before the delete below; otherwise the next label layout would
	// read freed markers.
	remove_sorted_marker (lam->start);
	if (lam->end) {
		remove_sorted_marker (lam->end);
	}
	if (marker_under_pointer == lam->start || marker_under_pointer == lam->end) {
		marker_under_pointer = 0;
	}
	location_marker_pairs.erase (i);
	delete lam;
	refresh_location_display ();
}

void
MarkerDisplay::refresh_location_display ()
{
	gui_thread_only ("refresh_location_display");
	if (_editor->session ()) {
		/* a copy taken under the lock, worked on after it */
		Locations::LocationList const list = _editor->session ()->locations ()->list ();
		// Mark and sweep: all sets start as invalid, those whose location is still listed become
		// valid again, and the rest are deleted. With sets for A and B and a list of B and C, C is
		// built, A goes and B keeps its markers.
		for (auto& p : location_marker_pairs) {
			p.second->valid = false;
		}
		for (Location* l : list) {
			if (LocationMarkers* lam = find_location_markers (l)) {
				lam->valid = true;
			} else {
				// A new set has to start out valid, or the sweep below would delete it straight
				// away.
				add_new_location_internal (l);
			}
		}
		for (auto i = location_marker_pairs.begin (); i != location_marker_pairs.end ();) {
			if (i->second->valid) {
				++i;
				continue;
			}
			remove_sorted_marker (i->second->start);
			if (i->second->end) {
				remove_sorted_marker (i->second->end);
			}
			if (marker_under_pointer == i->second->start || marker_under_pointer == i->second->end) {
				marker_under_pointer = 0;
			}
			delete i->second;
			i = location_marker_pairs.erase (i);
		}
		_editor->update_punch_range_view ();
		_editor->update_loop_range_view ();
	}
	update_marker_labels ();
}

void
MarkerDisplay::clear_marker_display ()
{
	for (auto& p : location_marker_pairs) {
		delete p.second;
	}
	location_marker_pairs.clear ();
	// The bar lists point at the markers just deleted, so they must be emptied along with the map.
	bar_marker_lists.clear ();
}

void
MarkerDisplay::remove_sorted_marker (SorrelMarker* m)
{
	for (auto& b : bar_marker_lists) {
		// Every list is searched because a marker's current parent may differ from the bar it is
		// listed under. Removing an absent marker does nothing.
		b.second.remove (m);
	}
}

/* labels: each gets the room to its neighbours; two labels that point at
 * each other share the gap */

void
MarkerDisplay::update_marker_labels ()
{
	for (auto& b : bar_marker_lists) {
		update_marker_labels (b.first);
	}
}

void
MarkerDisplay::update_marker_labels (Container* group)
{
	std::list<SorrelMarker*>& bar = bar_marker_lists[group];
	if (bar.empty ()) {
		return;
	}
	// Neighbours in the list must be neighbours in time, or the gaps below could be negative.
	// Markers at equal positions keep their order and get a gap of 0.
	bar.sort ([] (SorrelMarker const* a, SorrelMarker const* b) { return a->position () < b->position (); });
	for (auto i = bar.begin (); i != bar.end (); ++i) {
		SorrelMarker* m = *i;
		if (i != bar.begin ()) {
			SorrelMarker* p = *std::prev (i);
			double const d = rint (_editor->sample_to_pixel_unrounded (m->position () - p->position ()));
			// With a gap of 60 pixels, m gets all 60 if the previous label points left, away from
			// it, and 30 if it points right, into the gap.
			m->set_left_label_limit (p->label_on_left () ? d : d / 2);
		}
		auto q = std::next (i);
		if (q != bar.end ()) {
			double const d = rint (_editor->sample_to_pixel_unrounded ((*q)->position () - m->position ()));
			m->set_right_label_limit ((*q)->label_on_left () ? d / 2 : d);
		}
	}
}

// The cheap path for one moved marker: while the order in its bar holds, only its own limits and
// those of its two neighbours are written.
void
MarkerDisplay::check_marker_label (SorrelMarker* m)
{
	Container* group = m->parent ();
	std::list<SorrelMarker*>& bar = bar_marker_lists[group];
	auto i = std::find (bar.begin (), bar.end (), m);
	if (i == bar.end ()) {
		/* a CD marker shown in another bar: its own bar decides */
		for (auto& b : bar_marker_lists) {
			if (std::find (b.second.begin (), b.second.end (), m) != b.second.end ()) {
				update_marker_labels (b.first);
			}
		}
		return;
	}
	SorrelMarker* p = i == bar.begin () ? 0 : *std::prev (i);
	SorrelMarker* q = std::next (i) == bar.end () ? 0 : *std::next (i);
	// Moving the middle of markers at 100, 200 and 300 to 350 breaks the order, so the whole bar
	// is sorted and laid out again; moving it to 250 doesn't.
	if ((p && m->position () < p->position ()) || (q && q->position () < m->position ())) {
		update_marker_labels (group);
		return;
	}
	if (p) {
		double const d = rint (_editor->sample_to_pixel_unrounded (m->position () - p->position ()));
		p->set_right_label_limit (m->label_on_left () ? d / 2 : d);
		m->set_left_label_limit (p->label_on_left () ? d : d / 2);
	}
	if (q) {
		double const d = rint (_editor->sample_to_pixel_unrounded (q->position () - m->position ()));
		m->set_right_label_limit (q->label_on_left () ? d / 2 : d);
		q->set_left_label_limit (m->label_on_left () ? d : d / 2);
	}
}

/* CD markers in their own bar while it shows */

void
MarkerDisplay::ensure_cd_marker_updated (LocationMarkers* lam, Location* l)
{
	if (l->is_cd_marker () && cd_bar_shown ()) {
		// Both markers of a pair share one bar, so testing start is enough.
		if (lam->start->parent () != _editor->marker_bar_group (CdMarkerBarItem)) {
			lam->start->reparent (*_editor->marker_bar_group (CdMarkerBarItem));
			if (lam->end) {
				lam->end->reparent (*_editor->marker_bar_group (CdMarkerBarItem));
			}
		}
		return;
	}
	// Reached when the location isn't a CD marker or the CD bar is hidden. Only markers still in
	// the CD bar move; those in other bars stay where they are.
	if (lam->start->parent () == _editor->marker_bar_group (CdMarkerBarItem)) {
		Container* back = l->is_mark () ? _editor->marker_bar_group (MarkerBarItem)
						: _editor->marker_bar_group (RangeMarkerBarItem);
		lam->start->reparent (*back);
		if (lam->end) {
			lam->end->reparent (*back);
		}
	}
}

void
MarkerDisplay::update_cd_marker_display ()
{
	for (auto& p : location_marker_pairs) {
		ensure_cd_marker_updated (p.second, p.first);
	}
}

void
MarkerDisplay::marker_selection_changed ()
{
	if (_editor->session () && _editor->session ()->deletion_in_progress ()) {
		return;
	}
	// All are cleared before the selection is applied, so markers that left it lose their
	// highlight without the old selection being known.
	for (auto& p : location_marker_pairs) {
		p.second->set_selected (false);
	}
	for (SorrelMarker* m : _editor->get_selection ().markers) {
		m->set_selected (true);
	}
}

void
MarkerDisplay::toggle_marker_lines ()
{
	// The flag is kept as well as applied, since add_new_location_internal reads it for markers
	// built later.
	show_marker_lines = !show_marker_lines;
	for (auto& p : location_marker_pairs) {
		p.second->set_show_lines (show_marker_lines);
	}
}

void
MarkerDisplay::setup_lines ()
{
	for (auto& p : location_marker_pairs) {
		p.second->setup_lines ();
	}
}

void
MarkerDisplay::canvas_height_set (double h)
{
	for (auto const& lm : location_marker_pairs) {
		lm.second->canvas_height_set (h);
	}
}

// For a mark, asking with is_start false gives null, as it has no end marker. An unknown id gives
// null too.
SorrelMarker*
MarkerDisplay::find_marker_from_location_id (Kiln::ID const& id, bool is_start) const
{
	for (auto const& p : location_marker_pairs) {
		if (p.first->id () == id) {
			return is_start ? p.second->start : p.second->end;
		}
	}
	return 0;
}

// is_start is written only when a location is found, so test the result before reading it. m must
// be a real marker, since null would equal the empty end of a mark.
Location*
MarkerDisplay::find_location_from_marker (SorrelMarker* m, bool& is_start) const
{
	for (auto const& p : location_marker_pairs) {
		if (p.second->start == m) {
			is_start = true;
			return p.first;
		}
		if (p.second->end == m) {
			is_start = false;
			return p.first;
		}
	}
	return 0;
}

std::vector<Location*>
MarkerDisplay::locations_with_markers () const
{
	std::vector<Location*> found;
	for (auto const& p : location_marker_pairs) {
		found.push_back (p.first);
	}
	return found;
}

/* menus */

Gtk::Menu*
MarkerDisplay::new_marker_menu ()
{
	Gtk::Menu* m = new Gtk::Menu;
	m->set_name ("SorrelContextMenu");
	return m;
}

void
MarkerDisplay::popup_marker_menu (Gtk::Menu* m, GdkEventButton* ev)
{
	_last_marker_menu = m;
	m->popup (1, ev ? ev->time : gtk_get_current_event_time ());
}

SorrelMarker*
MarkerDisplay::menu_marker () const
{
	/* none once its marker went (the menu outlived it) */
	return menu_marker_item ? marker_of (menu_marker_item) : 0;
}

void
MarkerDisplay::marker_context_menu (GdkEventButton* ev, Item* item)
{
	SorrelMarker* m = marker_of (item);
	bool is_start;
	Location* l = find_location_from_marker (m, is_start);
	if (!l) {
		return;
	}
	Locations* ls = _editor->session ()->locations ();
	// The loop and punch ranges are recognised by identity and tested first, because their menu
	// leaves out entries that an ordinary range has.
	if (l == ls->auto_loop_location () || l == ls->auto_punch_location ()) {
		build_range_marker_menu (l, true, l->is_session_range ());
		// Set before the popup, so that menu_marker answers with this marker once the menu is up.
		menu_marker_item = item;
		popup_marker_menu (location_range_menu, ev);
	} else if (l->is_session_range ()) {
		build_range_marker_menu (l, false, true);
		menu_marker_item = item;
		popup_marker_menu (location_range_menu, ev);
	} else if (l->is_mark ()) {
		build_marker_menu (l);
		menu_marker_item = item;
		popup_marker_menu (location_mark_menu, ev);
	} else if (l->is_range_marker ()) {
		build_range_marker_menu (l, false, false);
		menu_marker_item = item;
		popup_marker_menu (location_range_menu, ev);
	}
}

void
MarkerDisplay::build_marker_menu (Location* l)
{
	// The menu is built anew for each popup because its check items show the lock and glue state
	// of this one location.
	delete location_mark_menu;
	Gtk::Menu* m = location_mark_menu = new_marker_menu ();
	add_item (m, _ ("Locate to Here"), marker_command_slot (*_editor, &marker_menu_set_playhead));
	add_item (m, _ ("Play from Here"), marker_command_slot (*_editor, &marker_menu_play_from));
	add_item (m, _ ("Move Mark to Playhead"), marker_command_slot (*_editor, &marker_menu_set_from_playhead));
	add_separator (m);
	add_item (m, _ ("Create Range to Next Marker"), marker_command_slot (*_editor, &marker_menu_range_to_next));
	add_item (m, _ ("Promote to Time Origin"), marker_command_slot (*_editor, &marker_menu_set_origin));
	add_item (m, _ ("Hide"), marker_command_slot (*_editor, &marker_menu_hide));
	add_item (m, _ ("Rename..."), marker_command_slot (*_editor, &marker_menu_rename));
	add_check_item (m, _ ("Lock"), l->locked (), marker_command_slot (*_editor, &toggle_marker_menu_lock));
	add_check_item (m, _ ("Glue to Bars and Beats"), l->position_lock_style () == SORREL::MusicTime,
			marker_command_slot (*_editor, &toggle_marker_menu_glue));
	add_separator (m);
	add_item (m, _ ("Remove"), marker_command_slot (*_editor, &marker_menu_remove));
}

void
MarkerDisplay::build_range_marker_menu (Location* l, bool loop_or_punch, bool session)
{
	// An ordinary range gets Hide, Rename and Remove; a loop or punch range only Remove; the
	// session range none of the three.
	bool const lps = loop_or_punch || session;
	delete location_range_menu;
	Gtk::Menu* m = location_range_menu = new_marker_menu ();
	add_item (m, _ ("Play Range"), marker_command_slot (*_editor, &marker_menu_play_range));
	add_item (m, _ ("Locate to Marker"), marker_command_slot (*_editor, &marker_menu_set_playhead));
	add_item (m, _ ("Play from Marker"), marker_command_slot (*_editor, &marker_menu_play_from));
	add_item (m, _ ("Loop Range"), marker_command_slot (*_editor, &marker_menu_loop_range));
	add_item (m, _ ("Set Marker from Playhead"), marker_command_slot (*_editor, &marker_menu_set_from_playhead));
	add_item (m, _ ("Set Range from Selection"), marker_command_slot (*_editor, &marker_menu_set_from_selection));
	add_item (m, _ ("Zoom to Range"), marker_command_slot (*_editor, &marker_menu_zoom_to_range));
	add_separator (m);
	add_check_item (m, _ ("Glue to Bars and Beats"), l->position_lock_style () == SORREL::MusicTime,
			marker_command_slot (*_editor, &toggle_marker_menu_glue));
	add_separator (m);
	add_item (m, _ ("Export Range..."), sigc::mem_fun (*_editor, &Editor::export_range));
	add_separator (m);
	add_item (m, _ ("Promote to Time Origin"), marker_command_slot (*_editor, &marker_menu_set_origin));
	if (!lps) {
		add_item (m, _ ("Hide Range"), marker_command_slot (*_editor, &marker_menu_hide));
		add_item (m, _ ("Rename Range..."), marker_command_slot (*_editor, &marker_menu_rename));
	}
	if (!session) {
		add_item (m, _ ("Remove Range"), marker_command_slot (*_editor, &marker_menu_remove));
		add_separator (m);
	}
	add_item (m, _ ("Separate Regions in Range"),
		  marker_command_slot (*_editor, &marker_menu_separate_regions_using_location));
	add_item (m, _ ("Select All in Range"),
		  marker_command_slot (*_editor, &marker_menu_select_all_selectables_using_range));
	add_item (m, _ ("Select Range"), marker_command_slot (*_editor, &marker_menu_select_using_range));
}

void
MarkerDisplay::new_transport_marker_context_menu (GdkEventButton* ev, Item*)
{
	// Unlike the location menus, this one has no entries that depend on state, so it is built once
	// and reused.
	if (!new_range_menu) {
		build_new_transport_marker_menu ();
	}
	popup_marker_menu (new_range_menu, ev);
}

void
MarkerDisplay::build_new_transport_marker_menu ()
{
	new_range_menu = new_marker_menu ();
	add_item (new_range_menu, _ ("Set Loop Range"),
		  marker_command_slot (*_editor, &new_transport_marker_menu_set_loop));
	add_item (new_range_menu, _ ("Set Punch Range"),
		  marker_command_slot (*_editor, &new_transport_marker_menu_set_punch));
	// Connected to the menu itself, so it runs whenever the menu closes, whether or not an item
	// was chosen.
	new_range_menu->signal_unmap ().connect (marker_command_slot (*_editor, &new_transport_marker_menu_popdown));
}

/* adding with the mouse */

void
MarkerDisplay::mouse_add_new_marker (samplepos_t where, bool is_cd)
{
	if (!_editor->session ()) {
		return;
	}
	std::string name = _editor->session ()->locations ()->next_available_name (_ ("mark"));
	// Asked before the location is created and the command begun, so cancelling leaves nothing to
	// undo or free.
	if (!choose_new_marker_name (name, false)) {
		return;
	}
	Location::Flags const flags =
		is_cd ? Location::Flags (Location::IsMark | Location::IsCDMarker) : Location::IsMark;
	Location* l = new Location (*_editor->session (), where, where, name, flags, marker_grid_divisions ());
	_editor->begin_reversible_command (_ ("add marker"));
	Locations* ls = _editor->session ()->locations ();
	// The state is taken before and after the add; undo restores the first and redo the second,
	// each covering the whole list rather than the single mark.
	XMLNode* before = &ls->get_state ();
	ls->add (l, true);
	XMLNode* after = &ls->get_state ();
	_editor->session ()->undo ().add_command (new MementoCommand<Locations> (*ls, before, after));
	// The handler of the added signal builds the markers. If it has not run yet there is no set to
	// find, and the selection stays as it was.
	if (LocationMarkers* lam = find_location_markers (l)) {
		_editor->get_selection ().set (lam->start);
	}
	_editor->commit_reversible_command ();
}

void
MarkerDisplay::set_temp_location (samplepos_t start, samplepos_t end)
{
	if (!_editor->session ()) {
		return;
	}
	// One location is kept and moved on later calls. It isn't added to the session's list here, so
	// this builds no marker for it.
	if (!temp_location) {
		temp_location = new Location (*_editor->session (), start, end, "temp", Location::IsRangeMarker);
	} else {
		temp_location->set (start, end);
	}
}

void
MarkerDisplay::add_location_mark (samplepos_t where)
{
	if (!_editor->session ()) {
		return;
	}
	select_next_new_marker = true;
	std::string name = _editor->session ()->locations ()->next_available_name (_ ("mark"));
	if (!choose_new_marker_name (name, false)) {
		return;
	}
	// The selection is not set here: add_new_location_internal selects the marker when it builds
	// it, through select_next_new_marker.
	Location* l =
		new Location (*_editor->session (), where, where, name, Location::IsMark, marker_grid_divisions ());
	add_locations_command (*_editor, _ ("add marker"),
			       [this, l] () { _editor->session ()->locations ()->add (l, true); });
}

/* tempo and meter */

void
MarkerDisplay::draw_metric_marks (std::list<MetricSection*> const& sections)
{
	double max_tempo = 0;
	double min_tempo = DBL_MAX;
	// The whole set is rebuilt rather than compared with the old one, so the earlier markers and
	// curves go first.
	remove_metric_marks ();
	TempoSection const* prev = 0;
	for (MetricSection* s : sections) {
		if (MeterSection* ms = dynamic_cast<MeterSection*> (s)) {
			char buf[64];
			// %g drops trailing zeros: 4 and 4 give "4/4", 3.5 and 8 give "3.5/8".
			snprintf (buf, sizeof (buf), "%g/%g", ms->divisions_per_bar (), ms->note_divisor ());
			uint32_t const c = color (ms->position_lock_style () == SORREL::MusicTime ? "meter marker music"
												  : "meter marker");
			metric_marks.push_back (
				new MeterMarker (*_editor, *_editor->marker_bar_group (MeterBarItem), c, buf, *ms));
		} else if (TempoSection* ts = dynamic_cast<TempoSection*> (s)) {
			// Both ends of a section count, so a ramp from 120 to 160 stretches the scale up to
			// 160 even if no section starts there.
			max_tempo = std::max (
				{ max_tempo, ts->note_types_per_minute (), ts->end_note_types_per_minute () });
			min_tempo = std::min (
				{ min_tempo, ts->note_types_per_minute (), ts->end_note_types_per_minute () });
			tempo_curves.push_back (new TempoCurve (*_editor, *_editor->marker_bar_group (TempoBarItem),
								color ("tempo curve"), *ts, position_of (*ts), false));
			uint32_t const c = color (ts->position_lock_style () == SORREL::MusicTime ? "tempo marker music"
												  : "tempo marker");
			TempoMarker* tm =
				new TempoMarker (*_editor, *_editor->marker_bar_group (TempoBarItem), c, "", *ts);
			// prev is the last tempo section in the list, with meters passed over, so continuity
			// is judged from tempo to tempo.
			tm->set_points_color (points_color (prev, *ts));
			metric_marks.push_back (tm);
			prev = ts;
		}
	}
	lay_out_tempo_curves (tempo_curves, metric_marks, min_tempo, max_tempo);
}

// Moves the existing markers and curves in place rather than building new ones, so a marker in use
// survives the change. Colours and the tempo scale are worked out again, as the tempi may differ
// too.
void
MarkerDisplay::tempometric_position_changed (Kiln::PropertyChange const&)
{
	if (!_editor->session ()) {
		return;
	}
	gui_thread_only ("tempometric_position_changed");
	double max_tempo = 0;
	double min_tempo = DBL_MAX;
	TempoSection const* prev = 0;
	for (SorrelMarker* m : metric_marks) {
		if (TempoMarker* tm = dynamic_cast<TempoMarker*> (m)) {
			TempoSection const& ts = tm->tempo ();
			tm->set_position (position_of (ts));
			tm->set_points_color (points_color (prev, ts));
			max_tempo =
				std::max ({ max_tempo, ts.note_types_per_minute (), ts.end_note_types_per_minute () });
			min_tempo =
				std::min ({ min_tempo, ts.note_types_per_minute (), ts.end_note_types_per_minute () });
			prev = &ts;
		} else if (MeterMarker* mm = dynamic_cast<MeterMarker*> (m)) {
			mm->set_position (position_of (mm->meter ()));
		}
	}
	lay_out_tempo_curves (tempo_curves, metric_marks, min_tempo, max_tempo);
	compute_bbt_ruler_scale (*_editor, _editor->leftmost_sample (),
				 _editor->leftmost_sample () + _editor->current_page_samples ());
	update_tempo_based_rulers (*_editor);
	_editor->grid ().maybe_draw_grid_lines ();
}

void
MarkerDisplay::tempo_curve_selected (TempoSection* s, bool yn)
{
	if (!s) {
		return;
	}
	for (TempoCurve* c : tempo_curves) {
		// Sections are matched by address, so s must be the section object the curve was made
		// with, not a copy.
		if (&c->tempo () == s) {
			c->set_color_rgba (color (yn ? "location marker" : "tempo curve"));
			break;
		}
	}
}

void
MarkerDisplay::remove_metric_marks ()
{
	/* markers may be in the middle of their own event */
	for (SorrelMarker* m : metric_marks) {
		// The deletion comes later, so the marker is hidden now; otherwise it would stay drawn
		// beside its replacement.
		m->hide ();
		delete_when_idle (m);
	}
	metric_marks.clear ();
	for (TempoCurve* c : tempo_curves) {
		// The curves, unlike the markers, are deleted on the spot, so this must not run from
		// within a curve's own event.
		delete c;
	}
	tempo_curves.clear ();
}

/* edits of the map */

void
MarkerDisplay::mouse_add_new_tempo_event (samplepos_t where)
{
	if (!_editor->session ()) {
		return;
	}
	TempoMap& map = _editor->session ()->tempo_map ();
	// Turns quarter notes into whole-note pulses: quarter note 8 gives 8 * 0.25 = pulse 2.
	double const pulse = map.exact_qn_at_sample (where, marker_grid_divisions ()) * 0.25;
	// A position at quarter note 0 gives pulse 0 and adds nothing.
	if (pulse <= 0) {
		return;
	}
	add_tempo_map_command (*_editor, _ ("add tempo mark"), [&map, where, pulse] () {
		// The new section starts with the tempo already in force there. It is locked to music, so
		// the pulse places it and the sample argument is a plain 0.
		map.add_tempo (map.tempo_at_sample (where), pulse, 0, SORREL::MusicTime);
	});
}

void
MarkerDisplay::mouse_add_new_meter_event (samplepos_t where)
{
	if (!_editor->session ()) {
		return;
	}
	TempoMap& map = _editor->session ()->tempo_map ();
	MeterDialog dialog (map, where, _ ("add"));
	if (dialog.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	MeterAsked const m = meter_asked (dialog, map);
	// The function captures locals by reference, so it has to run before add_tempo_map_command
	// returns.
	add_tempo_map_command (*_editor, _ ("add meter mark"), [&] () {
		// A music-locked meter gets its bar and beat with sample 0, an audio-locked one the sample
		// of that bar and beat as well.
		if (m.lock_style == SORREL::MusicTime) {
			map.add_meter (m.meter, m.bbt, 0, SORREL::MusicTime);
		} else {
			map.add_meter (m.meter, m.bbt, m.sample, SORREL::AudioTime);
		}
	});
}

void
MarkerDisplay::edit_meter_section (MeterSection* section)
{
	if (!_editor->session () || !section) {
		return;
	}
	TempoMap& map = _editor->session ()->tempo_map ();
	MeterDialog dialog (map, *section, _ ("done"));
	if (dialog.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	MeterAsked const m = meter_asked (dialog, map);
	add_tempo_map_command (*_editor, _ ("replace meter mark"),
			       [&] () { map.replace_meter (*section, m.meter, m.bbt, m.sample, m.lock_style); });
}

void
MarkerDisplay::edit_tempo_section (TempoSection* section)
{
	if (!_editor->session () || !section) {
		return;
	}
	TempoMap& map = _editor->session ()->tempo_map ();
	TempoDialog dialog (map, *section, _ ("done"));
	if (dialog.run () != Gtk::RESPONSE_ACCEPT) {
		return;
	}
	double bpm = dialog.get_bpm ();
	// An entry of 0 or below becomes 0.01, so the starting tempo stays positive.
	if (bpm <= 0.01) {
		bpm = 0.01;
	}
	SORREL::Tempo const tempo (bpm, dialog.get_note_type (), dialog.get_end_bpm ());
	SORREL::BBT_Time bbt (1, 1, 0);
	dialog.get_bbt_time (bbt);
	SORREL::PositionLockStyle const ls = dialog.get_lock_style ();
	add_tempo_map_command (*_editor, _ ("replace tempo mark"), [&] () {
		// Predicts where the section lands at the wanted bar and beat: the first value is passed
		// on as the pulse, the second as the sample. Only the one that matches the lock style is
		// used; the other argument is 0.
		std::pair<double, samplepos_t> const where = map.predict_tempo_position (section, bbt);
		if (ls == SORREL::MusicTime) {
			map.replace_tempo (*section, tempo, where.first, 0, SORREL::MusicTime);
		} else {
			map.replace_tempo (*section, tempo, 0, where.second, SORREL::AudioTime);
		}
	});
}

/* the tempo and meter menus */

void
MarkerDisplay::tempo_or_meter_marker_context_menu (GdkEventButton* ev, Item* item)
{
	menu_marker_item = item;
	MeterMarker* mm;
	TempoMarker* tm;
	// The item's data is an untyped pointer. The helper sets mm or tm by the marker's real type,
	// and the tests below take the one that isn't null.
	dynamic_cast_marker_object (item->get_data ("marker"), &mm, &tm);
	if (mm) {
		build_meter_marker_menu (mm, !mm->meter ().initial ());
		popup_marker_menu (meter_mark_menu, ev);
	} else if (tm) {
		TempoSection const& s = tm->tempo ();
		if (!s.active ()) {
			return;
		}
		// The initial tempo and a tempo locked to a meter can be edited here but not removed or
		// given another lock style.
		build_tempo_marker_menu (tm, !s.initial () && !s.locked_to_meter ());
		popup_marker_menu (tempo_mark_menu, ev);
	}
}

void
MarkerDisplay::build_tempo_marker_menu (TempoMarker* m, bool can_remove)
{
	TempoSection& s = m->tempo ();
	delete tempo_mark_menu;
	Gtk::Menu* menu = tempo_mark_menu = new_marker_menu ();
	// The initial tempo has no predecessor to continue from, so the entry is left out.
	if (!s.initial ()) {
		add_item (menu, s.clamped () ? _ ("Don't Continue") : _ ("Continue"),
			  marker_command_slot (*_editor, &toggle_tempo_clamped));
	}
	if (s.type () == TempoSection::Ramp) {
		add_item (menu, _ ("Set Constant"), marker_command_slot (*_editor, &toggle_tempo_type));
	}
	TempoSection* next = _editor->session ()->tempo_map ().next_tempo_section (&s);
	// A section that ends at 120 before one that starts at 140 gets the entry; if the next also
	// starts at 120 there is no step to ramp over. The last section has no next and gets none.
	if (next && next->note_types_per_minute () != s.end_note_types_per_minute ()) {
		add_item (menu, _ ("Ramp to Next"), marker_command_slot (*_editor, &ramp_to_next_tempo));
	}
	if (can_remove) {
		add_separator (menu);
		add_item (menu,
			  s.position_lock_style () == SORREL::AudioTime ? _ ("Lock to Music") : _ ("Lock to Audio"),
			  marker_command_slot (*_editor, &toggle_marker_lock_style));
	}
	add_separator (menu);
	add_item (menu, _ ("Edit..."), marker_command_slot (*_editor, &marker_menu_edit));
	// The entry is shown in every case and greyed out when removal isn't allowed, unlike the lock
	// entry, which is left out.
	add_item (menu, _ ("Remove"), marker_command_slot (*_editor, &marker_menu_remove))->set_sensitive (can_remove);
}

void
MarkerDisplay::build_meter_marker_menu (MeterMarker* m, bool can_remove)
{
	MeterSection& s = m->meter ();
	delete meter_mark_menu;
	Gtk::Menu* menu = meter_mark_menu = new_marker_menu ();
	// The lock style is offered under the same condition as removal, so this menu can't change it
	// for the initial meter.
	if (can_remove) {
		add_item (menu,
			  s.position_lock_style () == SORREL::AudioTime ? _ ("Lock to Music") : _ ("Lock to Audio"),
			  marker_command_slot (*_editor, &toggle_marker_lock_style));
	}
	add_item (menu, _ ("Edit..."), marker_command_slot (*_editor, &marker_menu_edit));
	add_item (menu, _ ("Remove"), marker_command_slot (*_editor, &marker_menu_remove))->set_sensitive (can_remove);
}
