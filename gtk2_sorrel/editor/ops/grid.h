/* The grid type and snap mode commands: the choices of their actions and
 * dropdowns, the cycling through them, the rulers a grid shows, the grid
 * type as divisions of a beat and the grid type dropdown's menu. The
 * settings themselves are the editor's. GUI thread only. */
#pragma once

#include <cstdint>

#include <glibmm/refptr.h>

#include "horolog/beats.h"
#include "sorrel/types.h"

#include "config/editing.h"

namespace Gtk {
class RadioAction;
}

class EditorContext;

/* the action that chooses it, null for none */
Glib::RefPtr<Gtk::RadioAction> grid_type_action (Editing::GridType);
Glib::RefPtr<Gtk::RadioAction> snap_mode_action (Editing::SnapMode);
/* a radio action told of a change: only the member that became active
 * sets the editor's value */
void grid_type_chosen (EditorContext&, Editing::GridType);
void snap_mode_chosen (EditorContext&, Editing::SnapMode);
/* a choice in the dropdown: through the action, so both agree */
void grid_type_selection_done (Editing::GridType);
void snap_mode_selection_done (Editing::SnapMode);
/* magnetic and off */
void cycle_snap_mode (EditorContext&);
/* through the plain divisions only, wrapping round */
void next_grid_choice (EditorContext&);
void prev_grid_choice (EditorContext&);
/* the rulers the grid's time base needs; with rulers-follow-grid the
 * others hide */
void show_rulers_for_grid (EditorContext&);
/* divisions of a quarter note; 0 for a grid that is not musical */
int32_t get_grid_beat_divisions (EditorContext&, SORREL::samplepos_t);
/* the division a musical position gets from an event of that modifier
 * state: 0 when it does not snap, -1 for bars */
int32_t get_grid_music_divisions (EditorContext&, uint32_t modifier_state);
/* one grid step; false and zero for a grid that is not musical */
Horolog::Beats get_grid_type_as_beats (EditorContext&, bool& success, SORREL::samplepos_t);
/* the labels of the grid types and the dropdown's menu of them, the
 * tuplets in submenus */
void build_grid_type_menu (EditorContext&);
