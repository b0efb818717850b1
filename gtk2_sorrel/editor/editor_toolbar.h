/* EditorToolbar: the row above the editor's canvas: the mouse-mode buttons,
 * the edit mode and edit point, snap and grid, the nudge buttons and clock,
 * the visible-track count and the zoom, with the labels their dropdowns
 * show. A component of the editor: the editor builds the row once and,
 * with its commands, sets what the widgets show. GUI thread only.
 */
#pragma once

#include <string>
#include <vector>

#include <gtkmm/box.h>

#include "controls/sorrel_button.h"
#include "controls/sorrel_dropdown.h"

#include "editor/editor_component.h"

class AudioClock;

class EditorToolbar : public EditorComponent
{
public:
	explicit EditorToolbar (Editor*);
	~EditorToolbar () override;

	/* the row, its labels from the editor's settings and its tooltips;
	 * once, after the actions are registered */
	void setup ();
	void setup_tooltips ();
	/* the mouse-mode buttons to their actions, when both exist */
	void bind_mouse_mode_buttons ();
	void build_zoom_focus_menu ();
	/* the visible-track counts and the zoom presets */
	void build_track_count_menu ();
	/* member widgets leave the containers that hold them before they go */
	void unparent_widgets ();

	/* the whole row, for the editor's window */
	Gtk::Widget& row () { return _toolbar_outer_hbox; }
	Gtk::Widget& zoom_tools () { return _zoom_box; }
	SorrelWidgets::SorrelButton& mouse_mode_button (int i) { return _mouse_mode_buttons[i]; }
	SorrelWidgets::SorrelDropdown& zoom_focus_selector () { return _zoom_focus_selector; }
	SorrelWidgets::SorrelDropdown& visible_tracks_selector () { return _visible_tracks_selector; }
	SorrelWidgets::SorrelDropdown& zoom_preset_selector () { return _zoom_preset_selector; }
	SorrelWidgets::SorrelButton& zoom_in_button () { return _zoom_in_button; }
	SorrelWidgets::SorrelDropdown& grid_type_selector () { return _grid_type_selector; }
	SorrelWidgets::SorrelButton& snap_mode_button () { return _snap_mode_button; }
	SorrelWidgets::SorrelDropdown& edit_point_selector () { return _edit_point_selector; }
	SorrelWidgets::SorrelDropdown& edit_mode_selector () { return _edit_mode_selector; }
	SorrelWidgets::SorrelButton& nudge_forward_button () { return _nudge_forward_button; }
	SorrelWidgets::SorrelButton& nudge_backward_button () { return _nudge_backward_button; }
	/* made with the row; null before */
	AudioClock* nudge_clock () const { return _nudge_clock; }

	/* the labels, by the value each names; the menus fill them */
	std::vector<std::string> const& zoom_focus_strings () const { return _zoom_focus_strings; }
	std::vector<std::string>& grid_type_strings () { return _grid_type_strings; }
	std::vector<std::string> const& grid_type_strings () const { return _grid_type_strings; }
	std::vector<std::string>& edit_point_strings () { return _edit_point_strings; }
	std::vector<std::string>& edit_mode_strings () { return _edit_mode_strings; }

private:
	SorrelWidgets::SorrelButton _zoom_in_button;
	SorrelWidgets::SorrelButton _zoom_out_button;
	SorrelWidgets::SorrelButton _zoom_to_session_button;
	SorrelWidgets::SorrelDropdown _visible_tracks_selector;
	SorrelWidgets::SorrelDropdown _zoom_preset_selector;
	SorrelWidgets::SorrelDropdown _zoom_focus_selector;
	Gtk::HBox _zoom_box;
	Gtk::HBox _track_box;
	SorrelWidgets::SorrelButton _nudge_forward_button;
	SorrelWidgets::SorrelButton _nudge_backward_button;
	Gtk::HBox _nudge_box;
	/* managed: it goes with the nudge box */
	AudioClock* _nudge_clock = nullptr;
	SorrelWidgets::SorrelDropdown _grid_type_selector;
	SorrelWidgets::SorrelButton _snap_mode_button;
	SorrelWidgets::SorrelDropdown _edit_point_selector;
	SorrelWidgets::SorrelDropdown _edit_mode_selector;
	SorrelWidgets::SorrelButton _mouse_mode_buttons[7];
	Gtk::HBox _snap_box;
	Gtk::HBox _toolbar_hbox;
	Gtk::VBox _toolbar_vbox;
	Gtk::HBox _toolbar_outer_hbox;

	std::vector<std::string> _zoom_focus_strings;
	std::vector<std::string> _grid_type_strings;
	std::vector<std::string> _edit_point_strings;
	std::vector<std::string> _edit_mode_strings;
	std::vector<std::string> _zoom_preset_strings;
	std::vector<std::string> _visible_track_strings;
};
