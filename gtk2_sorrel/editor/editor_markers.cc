/* The editor's location markers: one marker, or a start and an end marker,
 * per location of the session on the marker, range, loop/punch and CD
 * bars, kept in step with the engine's location signals, with labels that
 * keep out of each other's way; the loop and punch rectangles; the mark
 * and range menus. GUI thread only. */
#include <algorithm>
#include <cfloat>
#include <cmath>

#include <gtkmm/checkmenuitem.h>
#include <gtkmm/menu.h>

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/memento_command.h"
#include "sorrel/location.h"
#include "sorrel/session.h"
#include "tableau/rectangle.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "editor/editor.h"
#include "editor/ops/marker_commands.h"
#include "editor/ops/ranges.h"
#include "editor/ops/select_all.h"
#include "editor/ops/zoom.h"
#include "lanes/drag.h"
#include "lanes/marker.h"
#include "lanes/selection.h"

using namespace Editing;
using namespace SorrelCanvas;
using SORREL::Location;
using SORREL::Locations;
using SORREL::samplepos_t;

namespace {

void
gui_thread_only (char const* what)
{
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

} // namespace

/* a location's marker set */

Editor::LocationMarkers::~LocationMarkers ()
{
	delete start;
	delete end;
}

void
Editor::LocationMarkers::set_selected (bool yn)
{
	start->set_selected (yn);
	if (end) {
		end->set_selected (yn);
	}
}

void
Editor::LocationMarkers::setup_lines ()
{
	start->setup_line ();
	if (end) {
		end->setup_line ();
	}
}

void
Editor::LocationMarkers::set_show_lines (bool yn)
{
	start->set_show_line (yn);
	if (end) {
		end->set_show_line (yn);
	}
}

void
Editor::LocationMarkers::set_color_rgba (uint32_t c)
{
	start->set_color_rgba (c);
	if (end) {
		end->set_color_rgba (c);
	}
}

void
Editor::LocationMarkers::set_position (samplepos_t s, samplepos_t e)
{
	start->set_position (s);
	if (end) {
		end->set_position (e);
	}
}

void
Editor::LocationMarkers::set_name (std::string const& n)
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
Editor::LocationMarkers::canvas_height_set (double h)
{
	start->canvas_height_set (h);
	if (end) {
		end->canvas_height_set (h);
	}
}

void
Editor::LocationMarkers::show ()
{
	start->show ();
	if (end) {
		end->show ();
	}
}

void
Editor::LocationMarkers::hide ()
{
	start->hide ();
	if (end) {
		end->hide ();
	}
}

/* session */

void
Editor::read_location_colors ()
{
	UIConfiguration& c (UIConfiguration::instance ());
	location_marker_color = c.color ("location marker");
	location_range_color = c.color ("location range");
	location_loop_color = c.color ("location loop");
	location_punch_color = c.color ("location punch");
	location_cd_marker_color = c.color ("location cd marker");
}

void
Editor::markers_session_set ()
{
	read_location_colors ();
	Guikit::UI* gui = Guikit::UI::instance ();
	Locations* ls = _session->locations ();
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
		s->connect (
			_marker_connections, invalidator (*this), [this] (Location* l) { location_changed (l); }, gui);
	}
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
	_session->TransportStateChange.connect (
		_marker_connections, invalidator (*this), [this] () { map_transport_state (); }, gui);
	_session->config.ParameterChanged.connect (
		_marker_connections, invalidator (*this),
		[this] (std::string const& key) {
			if (key == "auto-loop") {
				update_loop_range_view ();
			} else if (key == "punch-in" || key == "punch-out") {
				update_punch_range_view ();
			}
		},
		gui);
	_loop_punch_zoom_connection = ZoomLevelChanged.connect ([this] () {
		update_loop_range_view ();
		update_punch_range_view ();
	});
	refresh_location_display ();
}

void
Editor::markers_session_gone ()
{
	_marker_connections.drop_connections ();
	_marker_selection_connection.disconnect ();
	_loop_punch_zoom_connection.disconnect ();
	clear_marker_display ();
	remove_metric_marks ();
	menu_marker_item = 0;
	marker_under_pointer = 0;
}

SorrelCanvas::Container*
Editor::marker_bar_group (ItemType t) const
{
	switch (t) {
	case MarkerBarItem:
		return _marker_group;
	case RangeMarkerBarItem:
		return _range_marker_group;
	case CdMarkerBarItem:
		return _cd_marker_group;
	case TransportMarkerBarItem:
		return _transport_marker_group;
	case TempoBarItem:
		return _tempo_group;
	case MeterBarItem:
		return _meter_group;
	default:
		return 0;
	}
}

/* building and following the markers */

void
Editor::add_new_location (Location* l)
{
	gui_thread_only ("add_new_location");
	Container* g = add_new_location_internal (l);
	update_marker_labels (g);
	if (l == _session->locations ()->auto_punch_location ()) {
		update_punch_range_view ();
	}
	if (l == _session->locations ()->auto_loop_location ()) {
		update_loop_range_view ();
	}
}

Container*
Editor::add_new_location_internal (Location* l)
{
	LocationMarkers* lam = new LocationMarkers;
	uint32_t color;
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
		g = l->is_cd_marker () && cd_bar_shown () ? _cd_marker_group : _marker_group;
		lam->start = new M (*this, *g, color, l->name (), M::Mark, l->start (), true);
	} else if (l->is_auto_loop ()) {
		g = _transport_marker_group;
		lam->start = new M (*this, *g, color, l->name (), M::LoopStart, l->start (), true);
		lam->end = new M (*this, *g, color, l->name (), M::LoopEnd, l->end (), true);
	} else if (l->is_auto_punch ()) {
		g = _transport_marker_group;
		lam->start = new M (*this, *g, color, l->name (), M::PunchIn, l->start (), true);
		lam->end = new M (*this, *g, color, l->name (), M::PunchOut, l->end (), true);
	} else if (l->is_session_range ()) {
		g = _marker_group;
		lam->start = new M (*this, *g, color, _ ("start"), M::SessionStart, l->start (), true);
		lam->end = new M (*this, *g, color, _ ("end"), M::SessionEnd, l->end (), true);
	} else {
		g = l->is_cd_marker () && cd_bar_shown () ? _cd_marker_group : _range_marker_group;
		lam->start = new M (*this, *g, color, l->name (), M::RangeStart, l->start (), true);
		lam->end = new M (*this, *g, color, l->name (), M::RangeEnd, l->end (), true);
	}

	if (l->is_hidden ()) {
		lam->hide ();
	} else {
		lam->show ();
	}

	Guikit::UI* gui = Guikit::UI::instance ();
	l->flags_changed.connect (
		_marker_connections, invalidator (*this), [this, l] () { location_flags_changed (l); }, gui);

	location_marker_pairs[l] = lam;

	if (select_next_new_marker && l->is_mark ()) {
		_selection->set (lam->start);
		select_next_new_marker = false;
	}

	lam->canvas_height_set (_visible_canvas_height);
	lam->set_show_lines (show_marker_lines);

	std::list<SorrelMarker*>& bar = bar_marker_lists[g];
	bar.push_back (lam->start);
	if (lam->end) {
		bar.push_back (lam->end);
	}
	return g;
}

Editor::LocationMarkers*
Editor::find_location_markers (Location* l) const
{
	auto i = location_marker_pairs.find (l);
	return i == location_marker_pairs.end () ? 0 : i->second;
}

void
Editor::location_changed (Location* l)
{
	gui_thread_only ("location_changed");
	LocationMarkers* lam = find_location_markers (l);
	if (!lam) {
		return;
	}
	std::string name = l->name ();
	if (l->position_lock_style () == SORREL::MusicTime) {
		name = "\u266B" + name;
	}
	lam->set_name (name);
	lam->set_position (l->start (), l->end ());
	if (l->is_auto_loop ()) {
		update_loop_range_view ();
	} else if (l->is_auto_punch ()) {
		update_punch_range_view ();
	}
	check_marker_label (lam->start);
	if (lam->end) {
		check_marker_label (lam->end);
	}
}

void
Editor::location_flags_changed (Location* l)
{
	gui_thread_only ("location_flags_changed");
	LocationMarkers* lam = find_location_markers (l);
	if (!lam) {
		return;
	}
	ensure_cd_marker_updated (lam, l);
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
Editor::location_gone (Location* l)
{
	gui_thread_only ("location_gone");
	if (_session) {
		if (l == _session->locations ()->auto_loop_location () ||
		    !_session->locations ()->auto_loop_location ()) {
			update_loop_range_view ();
		}
		if (l == _session->locations ()->auto_punch_location () ||
		    !_session->locations ()->auto_punch_location ()) {
			update_punch_range_view ();
		}
	}
	auto i = location_marker_pairs.find (l);
	if (i == location_marker_pairs.end ()) {
		return;
	}
	LocationMarkers* lam = i->second;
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
Editor::refresh_location_display ()
{
	gui_thread_only ("refresh_location_display");
	if (_session) {
		/* a copy taken under the lock, worked on after it */
		Locations::LocationList const list = _session->locations ()->list ();
		for (auto& p : location_marker_pairs) {
			p.second->valid = false;
		}
		for (Location* l : list) {
			if (LocationMarkers* lam = find_location_markers (l)) {
				lam->valid = true;
			} else {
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
		update_punch_range_view ();
		update_loop_range_view ();
	}
	update_marker_labels ();
}

void
Editor::clear_marker_display ()
{
	for (auto& p : location_marker_pairs) {
		delete p.second;
	}
	location_marker_pairs.clear ();
	bar_marker_lists.clear ();
}

void
Editor::remove_sorted_marker (SorrelMarker* m)
{
	for (auto& b : bar_marker_lists) {
		b.second.remove (m);
	}
}

/* labels: each gets the room to its neighbours; two labels that point at
 * each other share the gap */

void
Editor::update_marker_labels ()
{
	for (auto& b : bar_marker_lists) {
		update_marker_labels (b.first);
	}
}

void
Editor::update_marker_labels (Container* group)
{
	std::list<SorrelMarker*>& bar = bar_marker_lists[group];
	if (bar.empty ()) {
		return;
	}
	bar.sort ([] (SorrelMarker const* a, SorrelMarker const* b) { return a->position () < b->position (); });
	for (auto i = bar.begin (); i != bar.end (); ++i) {
		SorrelMarker* m = *i;
		if (i != bar.begin ()) {
			SorrelMarker* p = *std::prev (i);
			double const d = rint (sample_to_pixel_unrounded (m->position () - p->position ()));
			m->set_left_label_limit (p->label_on_left () ? d : d / 2);
		}
		auto q = std::next (i);
		if (q != bar.end ()) {
			double const d = rint (sample_to_pixel_unrounded ((*q)->position () - m->position ()));
			m->set_right_label_limit ((*q)->label_on_left () ? d / 2 : d);
		}
	}
}

void
Editor::check_marker_label (SorrelMarker* m)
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
	if ((p && m->position () < p->position ()) || (q && q->position () < m->position ())) {
		update_marker_labels (group);
		return;
	}
	if (p) {
		double const d = rint (sample_to_pixel_unrounded (m->position () - p->position ()));
		p->set_right_label_limit (m->label_on_left () ? d / 2 : d);
		m->set_left_label_limit (p->label_on_left () ? d : d / 2);
	}
	if (q) {
		double const d = rint (sample_to_pixel_unrounded (q->position () - m->position ()));
		m->set_right_label_limit (q->label_on_left () ? d / 2 : d);
		q->set_left_label_limit (m->label_on_left () ? d : d / 2);
	}
}

/* CD markers in their own bar while it shows */

void
Editor::ensure_cd_marker_updated (LocationMarkers* lam, Location* l)
{
	if (l->is_cd_marker () && cd_bar_shown ()) {
		if (lam->start->parent () != _cd_marker_group) {
			lam->start->reparent (*_cd_marker_group);
			if (lam->end) {
				lam->end->reparent (*_cd_marker_group);
			}
		}
		return;
	}
	if (lam->start->parent () == _cd_marker_group) {
		Container* back = l->is_mark () ? _marker_group : _range_marker_group;
		lam->start->reparent (*back);
		if (lam->end) {
			lam->end->reparent (*back);
		}
	}
}

void
Editor::update_cd_marker_display ()
{
	for (auto& p : location_marker_pairs) {
		ensure_cd_marker_updated (p.second, p.first);
	}
}

/* loop and punch rectangles */

void
Editor::update_loop_range_view ()
{
	if (!_session) {
		return;
	}
	Location* l = _session->locations ()->auto_loop_location ();
	if (_session->get_play_loop () && l) {
		Rect r = _loop_rect->get ();
		r.x0 = sample_to_pixel (l->start ());
		r.x1 = sample_to_pixel (l->end ());
		_loop_rect->set (r);
		_loop_rect->show ();
	} else {
		_loop_rect->hide ();
	}
}

void
Editor::update_punch_range_view ()
{
	if (!_session) {
		return;
	}
	Location* l = _session->locations ()->auto_punch_location ();
	bool const in = _session->config.get_punch_in ();
	bool const out = _session->config.get_punch_out ();
	if ((in || out) && l) {
		Rect r = _punch_rect->get ();
		r.x0 = in ? sample_to_pixel (l->start ()) : 0;
		r.x1 = out ? sample_to_pixel (l->end ()) : sample_to_pixel (SORREL::max_samplepos);
		_punch_rect->set (r);
		_punch_rect->show ();
	} else {
		_punch_rect->hide ();
	}
}

void
Editor::marker_selection_changed ()
{
	if (_session && _session->deletion_in_progress ()) {
		return;
	}
	for (auto& p : location_marker_pairs) {
		p.second->set_selected (false);
	}
	for (SorrelMarker* m : _selection->markers) {
		m->set_selected (true);
	}
}

void
Editor::toggle_marker_lines ()
{
	show_marker_lines = !show_marker_lines;
	for (auto& p : location_marker_pairs) {
		p.second->set_show_lines (show_marker_lines);
	}
}

void
Editor::goto_nth_marker (int n)
{
	if (!_session || n < 0) {
		return;
	}
	Locations::LocationList ordered = _session->locations ()->list ();
	ordered.sort ([] (Location const* a, Location const* b) { return a->start () < b->start (); });
	for (Location* l : ordered) {
		if (l->is_mark () && !l->is_hidden () && !l->is_session_range ()) {
			if (n-- == 0) {
				_session->request_locate (l->start (), SORREL::RollIfAppropriate, SORREL::TRS_UI);
				return;
			}
		}
	}
}

SorrelMarker*
Editor::find_marker_from_location_id (Kiln::ID const& id, bool is_start) const
{
	for (auto const& p : location_marker_pairs) {
		if (p.first->id () == id) {
			return is_start ? p.second->start : p.second->end;
		}
	}
	return 0;
}

Location*
Editor::find_location_from_marker (SorrelMarker* m, bool& is_start) const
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
Editor::locations_with_markers () const
{
	std::vector<Location*> found;
	for (auto const& p : location_marker_pairs) {
		found.push_back (p.first);
	}
	return found;
}

/* menus */

Gtk::Menu*
Editor::new_marker_menu ()
{
	Gtk::Menu* m = new Gtk::Menu;
	m->set_name ("SorrelContextMenu");
	return m;
}

void
Editor::popup_marker_menu (Gtk::Menu* m, GdkEventButton* ev)
{
	_last_marker_menu = m;
	m->popup (1, ev ? ev->time : gtk_get_current_event_time ());
}

SorrelMarker*
Editor::menu_marker () const
{
	/* none once its marker went (the menu outlived it) */
	return menu_marker_item ? marker_of (menu_marker_item) : 0;
}

void
Editor::marker_context_menu (GdkEventButton* ev, Item* item)
{
	SorrelMarker* m = marker_of (item);
	bool is_start;
	Location* l = find_location_from_marker (m, is_start);
	if (!l) {
		return;
	}
	Locations* ls = _session->locations ();
	if (l == ls->auto_loop_location () || l == ls->auto_punch_location ()) {
		build_range_marker_menu (l, true, l->is_session_range ());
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
Editor::build_marker_menu (Location* l)
{
	delete location_mark_menu;
	Gtk::Menu* m = location_mark_menu = new_marker_menu ();
	add_item (m, _ ("Locate to Here"), marker_command_slot (*this, &marker_menu_set_playhead));
	add_item (m, _ ("Play from Here"), marker_command_slot (*this, &marker_menu_play_from));
	add_item (m, _ ("Move Mark to Playhead"), marker_command_slot (*this, &marker_menu_set_from_playhead));
	add_separator (m);
	add_item (m, _ ("Create Range to Next Marker"), marker_command_slot (*this, &marker_menu_range_to_next));
	add_item (m, _ ("Promote to Time Origin"), marker_command_slot (*this, &marker_menu_set_origin));
	add_item (m, _ ("Hide"), marker_command_slot (*this, &marker_menu_hide));
	add_item (m, _ ("Rename..."), marker_command_slot (*this, &marker_menu_rename));
	add_check_item (m, _ ("Lock"), l->locked (), marker_command_slot (*this, &toggle_marker_menu_lock));
	add_check_item (m, _ ("Glue to Bars and Beats"), l->position_lock_style () == SORREL::MusicTime,
			marker_command_slot (*this, &toggle_marker_menu_glue));
	add_separator (m);
	add_item (m, _ ("Remove"), marker_command_slot (*this, &marker_menu_remove));
}

void
Editor::build_range_marker_menu (Location* l, bool loop_or_punch, bool session)
{
	bool const lps = loop_or_punch || session;
	delete location_range_menu;
	Gtk::Menu* m = location_range_menu = new_marker_menu ();
	add_item (m, _ ("Play Range"), marker_command_slot (*this, &marker_menu_play_range));
	add_item (m, _ ("Locate to Marker"), marker_command_slot (*this, &marker_menu_set_playhead));
	add_item (m, _ ("Play from Marker"), marker_command_slot (*this, &marker_menu_play_from));
	add_item (m, _ ("Loop Range"), marker_command_slot (*this, &marker_menu_loop_range));
	add_item (m, _ ("Set Marker from Playhead"), marker_command_slot (*this, &marker_menu_set_from_playhead));
	add_item (m, _ ("Set Range from Selection"), marker_command_slot (*this, &marker_menu_set_from_selection));
	add_item (m, _ ("Zoom to Range"), marker_command_slot (*this, &marker_menu_zoom_to_range));
	add_separator (m);
	add_check_item (m, _ ("Glue to Bars and Beats"), l->position_lock_style () == SORREL::MusicTime,
			marker_command_slot (*this, &toggle_marker_menu_glue));
	add_separator (m);
	add_item (m, _ ("Export Range..."), sigc::mem_fun (*this, &Editor::export_range));
	add_separator (m);
	add_item (m, _ ("Promote to Time Origin"), marker_command_slot (*this, &marker_menu_set_origin));
	if (!lps) {
		add_item (m, _ ("Hide Range"), marker_command_slot (*this, &marker_menu_hide));
		add_item (m, _ ("Rename Range..."), marker_command_slot (*this, &marker_menu_rename));
	}
	if (!session) {
		add_item (m, _ ("Remove Range"), marker_command_slot (*this, &marker_menu_remove));
		add_separator (m);
	}
	add_item (m, _ ("Separate Regions in Range"),
		  marker_command_slot (*this, &marker_menu_separate_regions_using_location));
	add_item (m, _ ("Select All in Range"),
		  marker_command_slot (*this, &marker_menu_select_all_selectables_using_range));
	add_item (m, _ ("Select Range"), marker_command_slot (*this, &marker_menu_select_using_range));
}

void
Editor::new_transport_marker_context_menu (GdkEventButton* ev, Item*)
{
	if (!new_range_menu) {
		build_new_transport_marker_menu ();
	}
	popup_marker_menu (new_range_menu, ev);
}

void
Editor::build_new_transport_marker_menu ()
{
	new_range_menu = new_marker_menu ();
	add_item (new_range_menu, _ ("Set Loop Range"),
		  marker_command_slot (*this, &new_transport_marker_menu_set_loop));
	add_item (new_range_menu, _ ("Set Punch Range"),
		  marker_command_slot (*this, &new_transport_marker_menu_set_punch));
	new_range_menu->signal_unmap ().connect (marker_command_slot (*this, &new_transport_marker_menu_popdown));
}

/* adding with the mouse */

void
Editor::mouse_add_new_marker (samplepos_t where, bool is_cd)
{
	if (!_session) {
		return;
	}
	std::string name = _session->locations ()->next_available_name (_ ("mark"));
	if (!choose_new_marker_name (name, false)) {
		return;
	}
	Location::Flags const flags =
		is_cd ? Location::Flags (Location::IsMark | Location::IsCDMarker) : Location::IsMark;
	Location* l = new Location (*_session, where, where, name, flags, marker_grid_divisions ());
	begin_reversible_command (_ ("add marker"));
	Locations* ls = _session->locations ();
	XMLNode* before = &ls->get_state ();
	ls->add (l, true);
	XMLNode* after = &ls->get_state ();
	_session->add_command (new MementoCommand<Locations> (*ls, before, after));
	if (LocationMarkers* lam = find_location_markers (l)) {
		_selection->set (lam->start);
	}
	commit_reversible_command ();
}

void
Editor::set_temp_location (samplepos_t start, samplepos_t end)
{
	if (!_session) {
		return;
	}
	if (!temp_location) {
		temp_location = new Location (*_session, start, end, "temp", Location::IsRangeMarker);
	} else {
		temp_location->set (start, end);
	}
}

void
Editor::add_location_mark (samplepos_t where)
{
	if (!_session) {
		return;
	}
	select_next_new_marker = true;
	std::string name = _session->locations ()->next_available_name (_ ("mark"));
	if (!choose_new_marker_name (name, false)) {
		return;
	}
	Location* l = new Location (*_session, where, where, name, Location::IsMark, marker_grid_divisions ());
	add_locations_command (*this, _ ("add marker"), [this, l] () { _session->locations ()->add (l, true); });
}
