/* The editor's toolbar row and its tooltips; the edit point and the edit
 * mode with their selectors; and the small ways in which scripts and
 * actions reach the editor by name. */
#include <gtkmm/action.h>
#include <gtkmm/alignment.h>
#include <gtkmm/radioaction.h>
#include <gtkmm/sizegroup.h>

#include "controls/sorrel_drop_shadow.h"
#include "controls/sorrel_spacer.h"
#include "guikit/action_manager.h"
#include "sorrel/rc_configuration.h"

#include "config/actions.h"
#include "config/i18n.h"
#include "editor/editor.h"
#include "editor/editor_group_tabs.h"
#include "editor/ops/edit_point.h"
#include "editor/ops/toolbar.h"
#include "editor/region_actions.h"
#include "transport/audio_clock.h"

using namespace Editing;
using SORREL::samplepos_t;

namespace {

struct MouseModeButton {
	char const* action;
	char const* text;
	char const* tip;
};

MouseModeButton const mouse_mode_buttons[7] = {
	{ "set-mouse-mode-object-range", N_ ("Smart"), N_ ("Smart Mode (add range functions to Grab Mode)") },
	{ "set-mouse-mode-object", N_ ("Grab"), N_ ("Grab Mode (select/move objects)") },
	{ "set-mouse-mode-range", N_ ("Range"), N_ ("Range Mode (select time ranges)") },
	{ "set-mouse-mode-cut", N_ ("Cut"), N_ ("Cut Mode (split regions)") },
	{ "set-mouse-mode-timefx", N_ ("Stretch"),
	  N_ ("Stretch Mode (time-stretch audio and midi regions, preserving pitch)") },
	{ "set-mouse-mode-draw", N_ ("Draw"), N_ ("Draw Mode (draw and edit gain/notes/automation)") },
	{ "set-mouse-mode-content", N_ ("Internal Edit"),
	  N_ ("Internal Edit Mode (edit notes and automation points)") },
};

Gtk::Widget&
spacer ()
{
	return *Gtk::manage (new SorrelWidgets::SorrelVSpacer (0.75f));
}

} // namespace

/* the buttons take their actions once both exist, whichever is made first */
void
Editor::bind_mouse_mode_buttons ()
{
	for (int i = 0; i < 7; ++i) {
		SorrelWidgets::SorrelButton& b = _mouse_mode_buttons[i];
		Glib::RefPtr<Gtk::Action> a =
			ActionManager::get_action ("MouseMode", mouse_mode_buttons[i].action, false);
		if (!a) {
			a = ActionManager::get_action ("Editor", mouse_mode_buttons[i].action, false);
		}
		if (a && b.get_related_action () != a) {
			b.set_related_action (a);
		}
	}
}

void
Editor::setup_toolbar ()
{
	_nudge_clock = Gtk::manage (new AudioClock ("nudge", false, "secondary", true, false, true, false, false));
	/* the mouse modes: their actions are bound to the buttons, when
	 * registered */
	Gtk::HBox* mouse_mode_row = Gtk::manage (new Gtk::HBox);
	mouse_mode_row->set_spacing (2);
	for (int i = 0; i < 7; ++i) {
		SorrelWidgets::SorrelButton& b = _mouse_mode_buttons[i];
		b.set_name ("mouse mode button");
		b.set_text (_ (mouse_mode_buttons[i].text));
		mouse_mode_row->pack_start (b, false, false);
	}
	bind_mouse_mode_buttons ();
	Gtk::VBox* mouse_mode_vbox = Gtk::manage (new Gtk::VBox);
	mouse_mode_vbox->pack_start (*mouse_mode_row, true, true);
	Gtk::Alignment* mouse_mode_align = Gtk::manage (new Gtk::Alignment (0.5, 0.5, 1.0, 1.0));
	mouse_mode_align->set (0.5, 1.0, 0.0, 0.0);
	mouse_mode_align->add (*mouse_mode_vbox);
	Gtk::HBox* mouse_mode_box = Gtk::manage (new Gtk::HBox);
	mouse_mode_box->pack_start (*mouse_mode_align, false, false);

	Gtk::HBox* mode_box = Gtk::manage (new Gtk::HBox);
	mode_box->set_border_width (2);
	mode_box->set_spacing (2);
	_edit_mode_selector.set_name ("mouse mode button");
	mode_box->pack_start (_edit_mode_selector, false, false);
	mode_box->pack_start (spacer (), false, false, 3);
	mode_box->pack_start (_edit_point_selector, false, false);
	mode_box->pack_start (spacer (), false, false, 3);
	mode_box->pack_start (*mouse_mode_box, false, false);

	Glib::RefPtr<Gtk::SizeGroup> group = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_VERTICAL);
	for (SorrelWidgets::SorrelButton& b : _mouse_mode_buttons) {
		group->add_widget (b);
	}
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> {
		     &_zoom_preset_selector, &_visible_tracks_selector, &_grid_type_selector, &_snap_mode_button,
		     &_edit_point_selector, &_edit_mode_selector, _nudge_clock, &_nudge_backward_button,
		     &_nudge_forward_button }) {
		group->add_widget (*w);
	}

	/* zoom: the preset selector, with the zoom buttons beside it; the
	 * zoom focus has its actions and menu, the row no room for it */
	_zoom_box.set_spacing (2);
	_zoom_box.set_border_width (2);
	_zoom_preset_selector.set_name ("zoom button");
	struct {
		SorrelWidgets::SorrelButton& b;
		char const* action;
		char const* text;
	} const zoom[] = {
		{ _zoom_out_button, "horolog-zoom-out", "-" },
		{ _zoom_in_button, "horolog-zoom-in", "+" },
		{ _zoom_to_session_button, "zoom-to-session", "[ ]" },
	};
	for (auto const& z : zoom) {
		z.b.set_related_action (ActionManager::get_action ("Editor", z.action));
		z.b.set_text (z.text);
		z.b.set_name ("zoom button");
		_zoom_box.pack_start (z.b, false, false);
	}
	_zoom_box.pack_start (_zoom_preset_selector, false, false);

	_track_box.set_spacing (2);
	_track_box.set_border_width (2);
	_visible_tracks_selector.set_name ("zoom button");
	_track_box.pack_start (_visible_tracks_selector, true, true);

	_snap_box.set_spacing (2);
	_snap_box.set_border_width (2);
	_grid_type_selector.set_name ("mouse mode button");
	_edit_point_selector.set_name ("mouse mode button");
	_snap_box.pack_start (_snap_mode_button, false, false);
	_snap_box.pack_start (_grid_type_selector, false, false);

	_nudge_box.set_spacing (2);
	_nudge_box.set_border_width (2);
	_nudge_backward_button.set_text ("<");
	_nudge_forward_button.set_text (">");
	_nudge_forward_button.signal_button_release_event ().connect (
		[this] (GdkEventButton* ev) { return nudge_forward_release (*this, ev); }, false);
	_nudge_backward_button.signal_button_release_event ().connect (
		[this] (GdkEventButton* ev) { return nudge_backward_release (*this, ev); }, false);
	_nudge_box.pack_start (_nudge_backward_button, false, false);
	_nudge_box.pack_start (_nudge_forward_button, false, false);
	_nudge_box.pack_start (*_nudge_clock, false, false);

	_toolbar_hbox.set_spacing (2);
	_toolbar_hbox.set_border_width (2);
	_toolbar_hbox.pack_start (*mode_box, false, false);
	_toolbar_hbox.pack_start (spacer (), false, false, 3);
	_toolbar_hbox.pack_start (_snap_box, false, false);
	_toolbar_hbox.pack_start (_nudge_box, false, false);
	_toolbar_hbox.pack_end (_zoom_box, false, false, 2);
	_toolbar_hbox.pack_end (spacer (), false, false, 3);
	_toolbar_hbox.pack_end (_track_box, true, true);

	/* the row, a spacer below; a shadow to the left of both */
	_toolbar_vbox.pack_start (_toolbar_hbox, false, false);
	Gtk::EventBox* below = Gtk::manage (new Gtk::EventBox);
	below->set_name ("EditorWindow");
	below->set_size_request (-1, 4);
	below->show ();
	_toolbar_vbox.pack_start (*below, false, false);
	SorrelWidgets::SorrelDropShadow* shadow = Gtk::manage (
		new SorrelWidgets::SorrelDropShadow (0.55f, SorrelWidgets::SorrelDropShadow::DropShadowLongSideOnly));
	shadow->set_size_request (4, -1);
	shadow->show ();
	_toolbar_outer_hbox.pack_start (*shadow, false, false);
	_toolbar_outer_hbox.pack_start (_toolbar_vbox, true, true);
	_toolbar_vbox.show ();
	_toolbar_hbox.show_all ();
	_toolbar_outer_hbox.show ();

	_zoom_focus_selector.set_text (_zoom_focus_strings[_zoom_focus]);
	_visible_tracks_selector.set_text (_ ("*"));
	_grid_type_selector.set_text (_grid_type_strings[_grid_type]);
	_edit_point_selector.set_text (_edit_point_strings[_edit_point]);
	if (SORREL::Config) {
		_edit_mode_selector.set_text (_edit_mode_strings[SORREL::Config->get_edit_mode ()]);
	}
	setup_tooltips ();
}

void
Editor::setup_tooltips ()
{
	for (int i = 0; i < 7; ++i) {
		_mouse_mode_buttons[i].set_tooltip_text (_ (mouse_mode_buttons[i].tip));
	}
	struct {
		Gtk::Widget* w;
		char const* tip;
	} const tips[] = {
		{ _group_tabs.get (), N_ ("Groups: click to (de)activate\nContext-click for other operations") },
		{ &_nudge_forward_button, N_ ("Nudge Region/Selection Later") },
		{ &_nudge_backward_button, N_ ("Nudge Region/Selection Earlier") },
		{ &_zoom_preset_selector, N_ ("Zoom to Time Scale") },
		{ &_visible_tracks_selector, N_ ("Number of visible tracks") },
		{ &_grid_type_selector, N_ ("Grid Mode") },
		{ &_snap_mode_button, N_ ("Snap Mode\n\nRight-click to visit Snap preferences.") },
		{ &_edit_point_selector, N_ ("Edit Point") },
		{ &_edit_mode_selector, N_ ("Edit Mode") },
		{ _nudge_clock, N_ ("Nudge Clock\n(controls distance used to nudge regions and selections)") },
	};
	for (auto const& t : tips) {
		if (t.w) {
			t.w->set_tooltip_text (_ (t.tip));
		}
	}
}

void
Editor::set_edit_point_preference (EditPoint ep, bool force)
{
	if (ep == EditAtSelectedMarker) {
		ep = EditAtPlayhead;
	}
	EditPoint const was = _edit_point;
	_edit_point = ep;
	std::string const& label = _edit_point_strings[ep];
	if (label != _edit_point_selector.get_text ()) {
		_edit_point_selector.set_text (label);
	}
	if (!force && was == ep) {
		return;
	}
	if (Glib::RefPtr<Gtk::RadioAction> a = ActionManager::get_radio_action (
		    "Editor", ep == EditAtMouse ? "edit-at-mouse" : "edit-at-playhead", false)) {
		a->set_active (true);
	}
	samplepos_t where;
	reset_canvas_action_sensitivity (mouse_sample (where));
	_region_actions->sensitize_the_right_actions (false);
	instant_save ();
	EditSettingsChanged ();
}

void
Editor::reset_canvas_action_sensitivity (bool over_canvas)
{
	bool const yn = _edit_point != EditAtMouse || over_canvas;
	for (Glib::RefPtr<Gtk::Action> const& a : ActionManager::mouse_edit_point_requires_canvas_actions) {
		a->set_sensitive (yn);
	}
}

void
Editor::edit_mode_parameter_changed (std::string const& key)
{
	if (key != "edit-mode" || !SORREL::Config) {
		return;
	}
	size_t const m = SORREL::Config->get_edit_mode ();
	if (m < _edit_mode_strings.size ()) {
		_edit_mode_selector.set_text (_edit_mode_strings[m]);
	}
	EditSettingsChanged ();
}

void
Editor::access_action (std::string const& group, std::string const& name)
{
	::access_action (*this, group, name);
}

void
Editor::set_toggleaction (std::string const& group, std::string const& name, bool yn)
{
	::set_toggleaction (group, name, yn);
}

void
Editor::trigger_script (int n)
{
	::trigger_script (n);
}
