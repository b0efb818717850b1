/* The editor's toolbar row: its widgets, their menus and tooltips, and the
 * mouse-mode buttons bound to their actions. */
#include <gtkmm/action.h>
#include <gtkmm/alignment.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/sizegroup.h>

#include "controls/sorrel_drop_shadow.h"
#include "controls/sorrel_icon.h"
#include "controls/sorrel_spacer.h"
#include "guikit/action_manager.h"
#include "sorrel/rc_configuration.h"

#include "config/i18n.h"
#include "editor/editor.h"
#include "editor/editor_group_tabs.h"
#include "editor/editor_toolbar.h"
#include "editor/lane_heights.h"
#include "editor/ops/edit_point.h"
#include "editor/ops/zoom.h"
#include "editor/zoom_focus_setting.h"
#include "transport/audio_clock.h"

using namespace Editing;

namespace {

// Builds the toolbar row above the canvas out of the class's member widgets and fills its zoom and
// track menus. The constructor prepares the zoom focus labels; setup then makes the nudge clock,
// packs the boxes from the inside out, shows them, and sets first labels and tooltips. The
// mouse-mode buttons are driven by a table of action, text and tip, whose order is the order of
// the button array. The menu builders can run again, as they clear their dropdowns first, and
// unparent_widgets takes the members out of their containers before they are destroyed.
struct MouseModeButton {
	char const* action;
	char const* text;
	char const* tip;
};

// Row i describes _mouse_mode_buttons[i], so adding, dropping or moving a row changes what
// mouse_mode_button (i) returns; the size 7 is repeated in the loops and in the class. N_ just
// marks the texts for translation, and _ () translates them where they are used.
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

// In the order of the ZoomFocus values, because the label is looked up by value and the menu turns
// the index back into a ZoomFocus. The 0 at the end stops the constructor's loop.
char const* const zoom_focus_names[] = {
	N_ ("Left"), N_ ("Right"), N_ ("Center"), N_ ("Playhead"), N_ ("Mouse"), N_ ("Edit point"), 0
};

// Makes a new spacer at each call, as a widget can sit in one container at a time. It is managed,
// so the container it is packed into owns it.
Gtk::Widget&
spacer ()
{
	return *Gtk::manage (new SorrelWidgets::SorrelVSpacer (0.75f));
}

} // namespace

EditorToolbar::EditorToolbar (Editor* e)
	: EditorComponent (e)
{
	// Filled here rather than with the menu, so setup can label the selector whether or not
	// build_zoom_focus_menu has run.
	for (int i = 0; zoom_focus_names[i]; ++i) {
		_zoom_focus_strings.push_back (_ (zoom_focus_names[i]));
	}
}

EditorToolbar::~EditorToolbar () {}

/* the buttons take their actions once both exist, whichever is made first */
void
EditorToolbar::bind_mouse_mode_buttons ()
{
	for (int i = 0; i < 7; ++i) {
		SorrelWidgets::SorrelButton& b = _mouse_mode_buttons[i];
		// The action may be in either group, and "MouseMode" is tried first. One that is found in
		// neither leaves its button as it is, so a later call can still bind it.
		Glib::RefPtr<Gtk::Action> a =
			ActionManager::get_action ("MouseMode", mouse_mode_buttons[i].action, false);
		if (!a) {
			a = ActionManager::get_action ("Editor", mouse_mode_buttons[i].action, false);
		}
		// A button that already has this action is left alone, which makes repeated calls
		// harmless.
		if (a && b.get_related_action () != a) {
			b.set_related_action (a);
		}
	}
}

void
EditorToolbar::setup ()
{
	// Made first, because the size group, the nudge box and the tooltips below all use the
	// pointer.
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
	// Replaces the values given to the constructor: centred, at the bottom, and with scales of 0,
	// so the buttons keep their natural size instead of filling the space.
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

	// A vertical size group gives its widgets a common height, that of the tallest, so buttons,
	// dropdowns and clock line up although they sit in different boxes.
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
	// Unlike the mouse modes, these actions are looked up once and not bound again later, so they
	// must be registered before setup runs.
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
	// The false connects the handler ahead of the button's own release handling, so its return
	// value can stop that from running. The lambda takes a copy of the editor pointer and does not
	// hold the toolbar.
	_nudge_forward_button.signal_button_release_event ().connect (
		[e = _editor] (GdkEventButton* ev) { return nudge_forward_release (*e, ev); }, false);
	_nudge_backward_button.signal_button_release_event ().connect (
		[e = _editor] (GdkEventButton* ev) { return nudge_backward_release (*e, ev); }, false);
	_nudge_box.pack_start (_nudge_backward_button, false, false);
	_nudge_box.pack_start (_nudge_forward_button, false, false);
	_nudge_box.pack_start (*_nudge_clock, false, false);

	_toolbar_hbox.set_spacing (2);
	_toolbar_hbox.set_border_width (2);
	_toolbar_hbox.pack_start (*mode_box, false, false);
	_toolbar_hbox.pack_start (spacer (), false, false, 3);
	_toolbar_hbox.pack_start (_snap_box, false, false);
	_toolbar_hbox.pack_start (_nudge_box, false, false);
	// Widgets packed at the end are laid from the right edge inwards: the zoom box is outermost,
	// then the spacer, then the track box. The track box is the one that expands and takes the
	// free width.
	_toolbar_hbox.pack_end (_zoom_box, false, false, 2);
	_toolbar_hbox.pack_end (spacer (), false, false, 3);
	_toolbar_hbox.pack_end (_track_box, true, true);

	/* the row, a spacer below; a shadow to the left of both */
	_toolbar_vbox.pack_start (_toolbar_hbox, false, false);
	// An event box has a window of its own and can paint the background of the style named below,
	// which a plain box cannot. It is 4 pixels high, with -1 for its natural width.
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
	// Reaches what has been packed into the row so far, nested boxes included, so it has to come
	// after the packing. The boxes around it are shown one by one.
	_toolbar_hbox.show_all ();
	_toolbar_outer_hbox.show ();

	// The current settings serve as indexes into the label lists. The grid, edit point and edit
	// mode lists are not filled in this class's own code but through its accessors, and that must
	// be done before setup, or the index runs past the end.
	_zoom_focus_selector.set_text (_zoom_focus_strings[_editor->zoom_focus_setting ().zoom_focus ()]);
	// A placeholder until a track count is set.
	_visible_tracks_selector.set_text (_ ("*"));
	_grid_type_selector.set_text (_grid_type_strings[_editor->grid_type ()]);
	_edit_point_selector.set_text (_edit_point_strings[_editor->edit_point ()]);
	// The configuration can be null, in which case the edit mode selector keeps its text.
	if (SORREL::Config) {
		_edit_mode_selector.set_text (_edit_mode_strings[SORREL::Config->get_edit_mode ()]);
	}
	setup_tooltips ();

	_nudge_forward_button.set_name ("nudge button");
	_nudge_forward_button.set_icon (SorrelWidgets::SorrelIcon::render_icon,
					SorrelWidgets::SorrelIcon::icon_data (SorrelWidgets::SorrelIcon::NudgeRight));
	_nudge_backward_button.set_name ("nudge button");
	_nudge_backward_button.set_icon (SorrelWidgets::SorrelIcon::render_icon,
					 SorrelWidgets::SorrelIcon::icon_data (SorrelWidgets::SorrelIcon::NudgeLeft));
}

void
EditorToolbar::setup_tooltips ()
{
	for (int i = 0; i < 7; ++i) {
		_mouse_mode_buttons[i].set_tooltip_text (_ (mouse_mode_buttons[i].tip));
	}
	// A null widget is passed over in the loop below, so the group tabs and the nudge clock may be
	// absent when this runs.
	struct {
		Gtk::Widget* w;
		char const* tip;
	} const tips[] = {
		{ _editor->editor_group_tabs (),
		  N_ ("Groups: click to (de)activate\nContext-click for other operations") },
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
EditorToolbar::build_zoom_focus_menu ()
{
	// Cleared first, so a second call does not double the entries.
	_zoom_focus_selector.clear_items ();
	// ZoomFocusEdit is the last value and is included, so the labels must reach at least that far.
	for (int i = 0; i <= ZoomFocusEdit; ++i) {
		_zoom_focus_selector.add_menu_elem (
			_zoom_focus_strings[i],
			sigc::bind (sigc::mem_fun (_editor->zoom_focus_setting (),
						   &ZoomFocusSetting::zoom_focus_selection_done),
				    ZoomFocus (i)));
	}
	// Hands over the whole label list, so the selector can be sized for any of them and need not
	// change width with the choice.
	_zoom_focus_selector.set_sizing_texts (_zoom_focus_strings);
}

void
EditorToolbar::build_track_count_menu ()
{
	// The number is passed straight to set_visible_track_count; 0 stands for all tracks.
	struct {
		char const* label;
		int count;
	} const fits[] = {
		{ N_ ("Fit 1 track"), 1 },    { N_ ("Fit 2 tracks"), 2 },   { N_ ("Fit 4 tracks"), 4 },
		{ N_ ("Fit 8 tracks"), 8 },   { N_ ("Fit 16 tracks"), 16 }, { N_ ("Fit 24 tracks"), 24 },
		{ N_ ("Fit 32 tracks"), 32 }, { N_ ("Fit 48 tracks"), 48 }, { N_ ("Fit All tracks"), 0 },
	};
	_visible_tracks_selector.clear_items ();
	_visible_track_strings.clear ();
	for (auto const& f : fits) {
		_visible_tracks_selector.add_menu_elem (
			_ (f.label),
			sigc::bind (sigc::mem_fun (_editor->lane_heights (), &LaneHeights::set_visible_track_count),
				    f.count));
	}
	_visible_tracks_selector.add_menu_elem (_ ("Fit Selection"), sigc::mem_fun (*_editor, &Editor::fit_selection));
	// The texts to size for are short ones, not the long menu labels: "48" as the sample for a
	// number, "All" and "*". The first letter tells which are words or signs to translate, and the
	// number goes in as it is.
	for (char const* t : { "48", "All", "*" }) {
		_visible_track_strings.push_back (t[0] == 'A' ? _ ("All") : (t[0] == '*' ? _ ("*") : t));
	}
	_visible_tracks_selector.set_sizing_texts (_visible_track_strings);

	// Spans in milliseconds: 8 hours are 8 * 3600 * 1000 = 28800000. The zoom menu is built here
	// together with the track counts, so one call serves both dropdowns.
	struct {
		char const* label;
		int64_t ms;
	} const presets[] = {
		{ N_ ("Zoom to 10 ms"), 10 },          { N_ ("Zoom to 100 ms"), 100 },
		{ N_ ("Zoom to 1 sec"), 1000 },        { N_ ("Zoom to 10 sec"), 10000 },
		{ N_ ("Zoom to 1 min"), 60000 },       { N_ ("Zoom to 10 min"), 600000 },
		{ N_ ("Zoom to 1 hour"), 3600000 },    { N_ ("Zoom to 8 hours"), 28800000 },
		{ N_ ("Zoom to 24 hours"), 86400000 },
	};
	_zoom_preset_selector.clear_items ();
	_zoom_preset_strings.clear ();
	// A local copy for the lambdas, which then hold the editor and not this toolbar.
	Editor* const e = _editor;
	for (auto const& z : presets) {
		_zoom_preset_selector.add_menu_elem (_ (z.label), [e, ms = z.ms] () { set_zoom_preset (*e, ms); });
		_zoom_preset_strings.push_back (_ (z.label));
	}
	_zoom_preset_selector.add_menu_elem (_ ("Zoom to Session"), [e] () { horolog_zoom_session (*e); });
	_zoom_preset_selector.add_menu_elem (_ ("Zoom to Extents"), [e] () { horolog_zoom_extents (*e); });
	_zoom_preset_selector.add_menu_elem (_ ("Zoom to Range/Region Selection"),
					     [e] () { horolog_zoom_selection (*e, Horizontal); });
	// A fixed caption: choosing a preset runs a zoom command, and nothing here changes the text to
	// match.
	_zoom_preset_selector.set_text (_ ("Zoom"));
}

void
EditorToolbar::unparent_widgets ()
{
	// These are members and are destroyed with the toolbar, so no container should still hold them
	// by then. The nudge clock is not listed: it is managed and goes with the nudge box.
	Gtk::Widget* const members[] = {
		&_toolbar_hbox,
		&_zoom_in_button,
		&_zoom_out_button,
		&_zoom_to_session_button,
		&_visible_tracks_selector,
		&_zoom_preset_selector,
		&_zoom_focus_selector,
		&_zoom_box,
		&_track_box,
		&_nudge_forward_button,
		&_nudge_backward_button,
		&_nudge_box,
		&_toolbar_outer_hbox,
		&_toolbar_vbox,
		&_snap_box,
		&_grid_type_selector,
		&_snap_mode_button,
		&_edit_point_selector,
		&_edit_mode_selector,
	};
	for (Gtk::Widget* w : members) {
		// A widget may have no parent: setup never packs the zoom focus selector, and after a
		// first call the rest have none either. That makes a second call, or one before setup, do
		// nothing.
		if (w->get_parent ()) {
			w->get_parent ()->remove (*w);
		}
	}
	// The mouse-mode buttons sit in a managed row, and are taken out so that the row does not hold
	// them when it goes.
	for (SorrelWidgets::SorrelButton& b : _mouse_mode_buttons) {
		if (b.get_parent ()) {
			b.get_parent ()->remove (b);
		}
	}
}
