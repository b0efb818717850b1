/* MarkerDisplay: the editor's markers on its time bars. One marker, or a
 * start and an end marker, per location of the session on the marker,
 * range, loop/punch and CD bars, kept in step with the engine's location
 * signals, with labels that keep out of each other's way; one marker and
 * one curve per tempo section and one marker per meter section, rebuilt
 * from the tempo map; the mark, range, tempo and meter menus and the edits
 * of the map they lead to. The commands behind the menus are in
 * ops/marker_commands.h. The editor makes and owns it. GUI thread only.
 */
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include <gdk/gdk.h>
#include <sigc++/connection.h>
#include <sigc++/trackable.h>

#include "kiln/scoped_connections.h"
#include "sorrel/types.h"

#include "editor/editor_component.h"

namespace Gtk {
class Menu;
}

namespace Kiln {
class ID;
class PropertyChange;
} // namespace Kiln

namespace SORREL {
class Location;
class MeterSection;
class MetricSection;
class TempoSection;
} // namespace SORREL

namespace SorrelCanvas {
class Container;
class Item;
} // namespace SorrelCanvas

class MeterMarker;
class SorrelMarker;
class TempoCurve;
class TempoMarker;

class MarkerDisplay : public EditorComponent, public sigc::trackable
{
public:
	explicit MarkerDisplay (Editor*);

	/* a location's marker or markers */
	struct LocationMarkers {
		LocationMarkers ()
			: start (0)
			, end (0)
			, valid (true)
		{
		}
		~LocationMarkers ();
		SorrelMarker* start;
		SorrelMarker* end;
		bool valid;
		void set_selected (bool);
		void setup_lines ();
		void set_show_lines (bool);
		void set_color_rgba (uint32_t);
		void set_position (SORREL::samplepos_t start, SORREL::samplepos_t end);
		void set_name (std::string const&);
		void canvas_height_set (double);
		void show ();
		void hide ();

	private:
		/* the start marker and, for a range, the end one */
		template <class F>
		void each (F f)
		{
			f (*start);
			if (end) {
				f (*end);
			}
		}
	};

	void markers_session_set ();
	void markers_session_gone ();

	void add_new_location (SORREL::Location*);
	SorrelCanvas::Container* add_new_location_internal (SORREL::Location*);
	void location_changed (SORREL::Location*);
	void location_flags_changed (SORREL::Location*);
	void location_gone (SORREL::Location*);
	void refresh_location_display ();
	void clear_marker_display ();
	void update_marker_labels ();
	void update_marker_labels (SorrelCanvas::Container*);
	void check_marker_label (SorrelMarker*);
	void remove_sorted_marker (SorrelMarker*);
	void ensure_cd_marker_updated (LocationMarkers*, SORREL::Location*);
	void update_cd_marker_display ();
	void marker_selection_changed ();
	void toggle_marker_lines ();
	/* the location markers' lines, after the time bars moved or the
	 * canvas changed height */
	void setup_lines ();
	void canvas_height_set (double);
	LocationMarkers* find_location_markers (SORREL::Location*) const;
	SorrelMarker* find_marker_from_location_id (Kiln::ID const&, bool is_start) const;
	SORREL::Location* find_location_from_marker (SorrelMarker*, bool& is_start) const;
	/* the locations that have markers, in the display's order */
	std::vector<SORREL::Location*> locations_with_markers () const;
	/* the markers made in each time-bar group */
	std::map<SorrelCanvas::Container*, std::list<SorrelMarker*>> const& marker_bars () const
	{
		return bar_marker_lists;
	}
	void set_select_next_new_marker (bool yn) { select_next_new_marker = yn; }
	void set_marker_under_pointer (SorrelMarker* m) { marker_under_pointer = m; }
	SorrelMarker* get_marker_under_pointer () const { return marker_under_pointer; }
	/* the colours of location markers, again from the theme */
	void read_location_colors ();

	void marker_context_menu (GdkEventButton*, SorrelCanvas::Item*);
	void new_transport_marker_context_menu (GdkEventButton*, SorrelCanvas::Item*);
	void tempo_or_meter_marker_context_menu (GdkEventButton*, SorrelCanvas::Item*);
	/* the menu last built for a marker or a time bar, for its commands' sake */
	Gtk::Menu* last_marker_menu () const { return _last_marker_menu; }
	void set_last_marker_menu (Gtk::Menu* m) { _last_marker_menu = m; }
	SorrelCanvas::Item* menu_marker_canvas_item () const { return menu_marker_item; }
	/* none once its marker went (the menu outlived it) */
	SorrelMarker* menu_marker () const;

	void mouse_add_new_marker (SORREL::samplepos_t where, bool is_cd = false);
	/* a mark there, selected, one undo step */
	void add_location_mark (SORREL::samplepos_t where);
	/* the range the loop/punch bar's drag made, for its menu */
	void set_temp_location (SORREL::samplepos_t start, SORREL::samplepos_t end);
	/* the range a new-range drag holds, for its release and the transport bar's menu */
	SORREL::Location* range_drag_location () const { return temp_location; }

	void draw_metric_marks (std::list<SORREL::MetricSection*> const&);
	void tempometric_position_changed (Kiln::PropertyChange const&);
	void tempo_curve_selected (SORREL::TempoSection*, bool yn);
	void remove_metric_marks ();
	void mouse_add_new_tempo_event (SORREL::samplepos_t where);
	void mouse_add_new_meter_event (SORREL::samplepos_t where);
	void edit_tempo_section (SORREL::TempoSection*);
	void edit_meter_section (SORREL::MeterSection*);
	std::list<SorrelMarker*> const& metric_markers () const { return metric_marks; }
	std::list<TempoCurve*> const& tempo_curve_items () const { return tempo_curves; }

private:
	Gtk::Menu* new_marker_menu ();
	void popup_marker_menu (Gtk::Menu*, GdkEventButton*);
	void build_marker_menu (SORREL::Location*);
	void build_range_marker_menu (SORREL::Location*, bool loop_or_punch, bool session);
	void build_new_transport_marker_menu ();
	void build_tempo_marker_menu (TempoMarker*, bool can_remove);
	void build_meter_marker_menu (MeterMarker*, bool can_remove);
	int32_t marker_grid_divisions ();

	std::map<SORREL::Location*, LocationMarkers*> location_marker_pairs;
	std::map<SorrelCanvas::Container*, std::list<SorrelMarker*>> bar_marker_lists;
	uint32_t location_marker_color = 0;
	uint32_t location_range_color = 0;
	uint32_t location_loop_color = 0;
	uint32_t location_punch_color = 0;
	uint32_t location_cd_marker_color = 0;
	bool show_marker_lines = false;
	bool select_next_new_marker = false;
	SorrelMarker* marker_under_pointer = nullptr;
	Gtk::Menu* location_mark_menu = nullptr;
	Gtk::Menu* location_range_menu = nullptr;
	Gtk::Menu* new_range_menu = nullptr;
	Gtk::Menu* tempo_mark_menu = nullptr;
	Gtk::Menu* meter_mark_menu = nullptr;
	Gtk::Menu* _last_marker_menu = nullptr;
	SorrelCanvas::Item* menu_marker_item = nullptr;
	SORREL::Location* temp_location = nullptr;
	std::list<SorrelMarker*> metric_marks;
	std::list<TempoCurve*> tempo_curves;
	Kiln::ScopedConnectionList _marker_connections;
	sigc::connection _loop_punch_zoom_connection;
};
