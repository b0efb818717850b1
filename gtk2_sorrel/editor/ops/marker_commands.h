/* The commands behind the marker, range and tempo/meter menus and the
 * time bars: locating to a marker, moving, renaming, locking, hiding and
 * removing it; new ranges, loop and punch ranges with the mouse; clearing
 * and unhiding the marks and ranges; editing and removing tempo and meter
 * sections. A change of the session's locations is one undo step that
 * holds their whole state, as a change of the tempo map holds the map's.
 * The menu commands act on the marker the last marker menu was built for.
 * GUI thread only. */
#pragma once

#include <functional>
#include <string>

#include <gdk/gdk.h>
#include <sigc++/functors/slot.h>

#include "sorrel/types.h"

class EditorContext;
class MeterMarker;
class SorrelMarker;
class TempoMarker;

namespace SORREL {
class Location;
}

namespace SorrelCanvas {
class Item;
}

/* the marker a marker's canvas item stands for; a fatal error when it
 * has none */
SorrelMarker* marker_of (SorrelCanvas::Item const*);
/* the same of a tempo or a meter marker's item: every such item carries
 * one of its own kind, so anything else is a fatal error */
TempoMarker& tempo_marker_of (SorrelCanvas::Item const*);
MeterMarker& meter_marker_of (SorrelCanvas::Item const*);

/* a menu entry's slot for one of these commands: it goes with the editor,
 * as a member function's would */
sigc::slot<void> marker_command_slot (EditorContext&, void (*command) (EditorContext&));

/* change runs between the locations' state before and after; needs a
 * session */
void add_locations_command (EditorContext&, std::string const& name, std::function<void ()> change);
/* false when the user refused: asks only with "name-new-markers" on */
bool choose_new_marker_name (std::string& name, bool is_range);
/* the marker object a marker's canvas item holds, as a meter or a tempo
 * marker; both none for a location marker */
void dynamic_cast_marker_object (void*, MeterMarker**, TempoMarker**);

void marker_menu_set_playhead (EditorContext&);
void marker_menu_play_from (EditorContext&);
void marker_menu_set_from_playhead (EditorContext&);
void marker_menu_set_from_selection (EditorContext&);
void marker_menu_range_to_next (EditorContext&);
void marker_menu_set_origin (EditorContext&);
void marker_menu_hide (EditorContext&);
void marker_menu_rename (EditorContext&);
void toggle_marker_menu_lock (EditorContext&);
void toggle_marker_menu_glue (EditorContext&);
void marker_menu_remove (EditorContext&);
void marker_menu_play_range (EditorContext&);
void marker_menu_loop_range (EditorContext&);
void marker_menu_zoom_to_range (EditorContext&);
void marker_menu_select_using_range (EditorContext&);
void marker_menu_select_all_selectables_using_range (EditorContext&);
void marker_menu_separate_regions_using_location (EditorContext&);
void marker_menu_edit (EditorContext&);

/* the loop and punch bar's menu, over the range its drag made */
void new_transport_marker_menu_set_loop (EditorContext&);
void new_transport_marker_menu_set_punch (EditorContext&);
void new_transport_marker_menu_popdown (EditorContext&);

void rename_marker (EditorContext&, SorrelMarker*);
/* on idle, not from inside the clicked item's own event */
void remove_marker (EditorContext&, SorrelCanvas::Item&, GdkEvent*);
/* an idle handler: false, once; nothing when the location went meanwhile */
bool really_remove_marker (EditorContext&, SORREL::Location*);
/* the marks at the playhead, one undo step; false when there were none */
bool do_remove_location_at_playhead_cursor (EditorContext&);

/* from where on, an eighth of a page long */
void mouse_add_new_range (EditorContext&, SORREL::samplepos_t where);
void mouse_add_new_loop (EditorContext&, SORREL::samplepos_t where);
void mouse_add_new_punch (EditorContext&, SORREL::samplepos_t where);

void clear_markers (EditorContext&);
void clear_ranges (EditorContext&);
void unhide_markers (EditorContext&);
void unhide_ranges (EditorContext&);

/* the tempo and meter menus */
void toggle_tempo_clamped (EditorContext&);
void toggle_tempo_type (EditorContext&);
void ramp_to_next_tempo (EditorContext&);
void toggle_marker_lock_style (EditorContext&);

void edit_tempo_marker (EditorContext&, TempoMarker&);
void edit_meter_marker (EditorContext&, MeterMarker&);
/* on idle; the first section, and a tempo locked to a meter, stay */
void remove_tempo_marker (EditorContext&, SorrelCanvas::Item*);
void remove_meter_marker (EditorContext&, SorrelCanvas::Item*);
