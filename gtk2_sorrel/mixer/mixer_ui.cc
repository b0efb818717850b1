/*
 * Builds the mixer as a tree of nested panes and keeps its layout, strip width and choice of
 * console sections. The constructor registers the actions first, because later steps look them up,
 * then packs the widgets, sets the dividers and connects to the strips, the configuration and the
 * application. The base class Tabbable moves the content between a tab and a window; the overrides
 * here add the window's first size, title and focus. Whether an optional area shows is held by its
 * toggle action, so get_state reads the actions and set_state sets them. The section flags reach
 * the strips through sync_switchers.
 */
#include "mixer/mixer_ui.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/cellrenderertext.h>
#include <gtkmm/cellrenderertoggle.h>
#include <gtkmm/image.h>
#include <gtkmm/scrollbar.h>
#include <gtkmm/stock.h>
#include <gtkmm/toggleaction.h>
#include <gtkmm/viewport.h>
#include <gtkmm/window.h>

#include "guikit/action_manager.h"
#include "guikit/bindings.h"
#include "guikit/gtk_ui.h"
#include "kiln/string_convert.h"
#include "kiln/xml++.h"
#include "sorrel/presentation_info.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_monitor.h"

#include "config/application_hooks.h"
#include "config/i18n.h"
#include "config/timers.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "console/marten_vca_strips.h"
#include "lanes/editor_commands.h"
#include "lanes/mouse_cursors.h"
#include "mixer/foldback_strip.h"
#include "mixer/mixer_group_tabs.h"
#include "mixer/mixer_strip.h"
#include "mixer/monitor_section.h"
#include "mixer/vca_master_strip.h"
#include "processors/plugin_selector.h"

using namespace SORREL;
using boost::shared_ptr;

Mixer_UI* Mixer_UI::_instance = 0;

namespace {

/* the toggles of the optional areas, as saved: action, property */
struct AreaToggle {
	const char* action;
	const char* property;
};

// get_state and set_state both walk this table, so a row added here is saved and restored without
// further code. The action must exist in the "Mixer" group.
AreaToggle const area_toggles[] = {
	{ "ToggleMixerList", "show-mixer-list" },
	{ "ToggleMonitorSection", "monitor-section-visible" },
	{ "ToggleFoldbackStrip", "foldback-strip-visible" },
	{ "ToggleVCAPane", "show-vca-pane" },
	{ "ToggleMartenPane", "show-marten-pane" },
};

/* the five dividers: property, default */
struct Divider {
	const char* property;
	float fallback;
};

// The order must match the pane arrays in restore_dividers, pane and get_state, which pair the two
// by index and count five. A row moved here alone would give one pane the position of another.
Divider const dividers[] = {
	{ "mixer-rhs-pane1-pos", 0.6f },  { "mixer-rhs-pane2-pos", 0.7f },      { "mixer-list-hpane-pos", 0.2f },
	{ "mixer-inner-pane-pos", 0.8f }, { "mixer-innermost-pane-pos", 0.8f },
};

/* the console sections may all show at once only on a tall screen */
bool
views_exclusive ()
{
	// Both conditions are needed: with tall strips turned on but a suggested scale of 0.9 the
	// sections still exclude each other.
	return !(UIConfiguration::instance ().get_marten_tall_strips () &&
		 ScreenSizer::instance ().suggested_scale >= 1.0f);
}

std::string
float_text (float f)
{
	std::string s;
	Kiln::float_to_string (f, s);
	return s;
}

std::string
bool_text (bool b)
{
	std::string s;
	Kiln::bool_to_string (b, s);
	return s;
}

// The fallback covers both a property that is absent and one whose text is no boolean.
bool
read_bool (XMLNode const& node, const char* name, bool fallback)
{
	std::string s;
	bool v;
	if (node.get_property (name, s) && Kiln::string_to_bool (s, v)) {
		return v;
	}
	return fallback;
}

} // namespace

Mixer_UI*
Mixer_UI::instance ()
{
	// The pointer is set only once the constructor has returned, so nothing the constructor runs
	// may call this method: it would start building a second mixer.
	if (!_instance) {
		_instance = new Mixer_UI;
	}
	return _instance;
}

Mixer_UI::Mixer_UI ()
	: Tabbable (content_box, _ ("Mixer"), true)
	, _strip_width (Wide)
	, _show_eqs (false)
	, _show_bus (false)
	, _show_ctrls (false)
	, _maximised (false)
	, _show_foldback_strip (true)
	, track_menu (0)
	, suppress_redisplay (false)
	, ignore_reorder (false)
	, removing_row (false)
	, mixer_selection (*this, *this)
	, bindings (0)
{
	Guikit::UI* gui = Guikit::UI::instance ();

	// Order matters: the key bindings are attached to the content box by pointer just below, and
	// the foldback action can be greyed out only after it is registered.
	load_bindings ();
	register_actions ();
	ActionManager::get_toggle_action ("Mixer", "ToggleFoldbackStrip", true)->set_sensitive (false);
	content_box.set_data ("sorrel-bindings", bindings);

	// Passing the GUI object has the handler run in the GUI thread, whichever thread changed the
	// presentation info. The invalidator keeps it from running for a mixer that is gone.
	PresentationInfo::Change.connect (
		*this, invalidator (*this), [this] (Kiln::PropertyChange const& pc) { presentation_info_changed (pc); },
		gui);

	/* the strip pane: after the last strip the shadow, the add button and the background */
	scroller_base.set_can_focus (true);
	scroller_base.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	scroller_base.set_name ("MixerWindow");
	for (Gtk::Button* b : { &add_button, &vca_add_button }) {
		b->add (*Gtk::manage (new Gtk::Image (Gtk::Stock::ADD, Gtk::ICON_SIZE_BUTTON)));
		b->set_can_focus (false);
		b->signal_clicked ().connect (sigc::mem_fun (*this, &Mixer_UI::new_track_or_bus));
	}
	// pack_end fills from the right edge inwards, so what is packed first stands furthest right.
	// The background comes first and takes the spare width.
	strip_packer.pack_end (scroller_base, true, true);
	strip_packer.pack_end (add_button, false, false);
	strip_packer.pack_end (strip_shadow, false, false);
	strip_shadow.set_size_request (4, -1);
	strip_shadow.set_name ("EditorWindow");
	strip_shadow.show ();
	scroller_base.signal_button_release_event ().connect (
		sigc::mem_fun (*this, &Mixer_UI::strip_scroller_button_release));
	// Connected ahead of the default handler, and on a box inside the scrolled window, so the
	// mixer sees a wheel event before the window scrolls by itself.
	strip_group_box.signal_scroll_event ().connect (sigc::mem_fun (*this, &Mixer_UI::on_scroll_event), false);
	{
		std::vector<Gtk::TargetEntry> favorites;
		favorites.push_back (Gtk::TargetEntry ("PluginFavoritePtr", Gtk::TargetFlags (0), 0));
		// Accepts nothing but the favourites' own target. GTK handles the highlight, the motion
		// and the drop, leaving just the received data to the handler.
		scroller_base.drag_dest_set (favorites, Gtk::DEST_DEFAULT_ALL, Gdk::ACTION_COPY);
		scroller_base.signal_drag_data_received ().connect (
			[this] (Glib::RefPtr<Gdk::DragContext> const& c, int x, int y, Gtk::SelectionData const& d,
				guint info, guint t) { scroller_drag_data_received (c, x, y, d, info, t); });
	}

	group_tabs = new MixerGroupTabs (this);
	strip_group_box.set_spacing (0);
	strip_group_box.set_border_width (0);
	strip_group_box.pack_start (*group_tabs, false, false);
	strip_group_box.pack_start (strip_packer, true, true);
	strip_group_box.show_all ();
	strip_scroller.add (strip_group_box);
	/* the strips stand whole, one height for all panes: the strip scale
	 * makes them fit the screen (the start-up's strip scale check) */
	strip_scroller.set_policy (Gtk::POLICY_ALWAYS, Gtk::POLICY_NEVER);
	strip_scroller.set_can_default (true);

	setup_track_display ();

	/* the route groups */
	setup_group_display ();
	group_display_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	group_display_scroller.add (group_display);
	group_display_vbox.pack_start (group_display_scroller, true, true);
	group_display_frame.set_name ("BaseFrame");
	group_display_frame.set_shadow_type (Gtk::SHADOW_NONE);
	group_display_frame.add (group_display_vbox);

	/* the favourite plug-ins */
	setup_favorite_plugins ();
	favorite_plugins_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	favorite_plugins_scroller.add (favorite_plugins_display);
	favorite_plugins_box.pack_start (favorite_plugins_scroller, true, true);
	favorite_plugins_box.pack_start (favorite_plugins_tag_combo, false, false);
	favorite_plugins_frame.set_name ("BaseFrame");
	favorite_plugins_frame.set_shadow_type (Gtk::SHADOW_IN);
	favorite_plugins_frame.add (favorite_plugins_box);

	// With no such icon the pixbuf is null and the list starts without the row.
	if (Glib::RefPtr<Gdk::Pixbuf> logo = SORREL_UI_UTILS::get_icon ("MartenZeta-tiny_logo", std::string ())) {
		Gtk::HBox* row = Gtk::manage (new Gtk::HBox);
		row->pack_start (*Gtk::manage (new Gtk::Image (logo)), false, false);
		row->show_all ();
		list_box.pack_start (*row, false, true);
	}

	// The right-hand list is two nested panes: favourites above the strip list, and the two of
	// them above the groups. Each divider therefore splits just two children.
	rhs_pane1.add (favorite_plugins_frame);
	rhs_pane1.add (track_display_frame);
	rhs_pane2.add (rhs_pane1);
	rhs_pane2.add (group_display_frame);
	list_box.pack_start (rhs_pane2, true, true);

	/* the VCA pane */
	vca_spacer.set_size_request (-1, 17);
	vca_pane.pack_start (vca_spacer, false, false);
	vca_scroller.add (vca_hpacker);
	vca_scroller.set_policy (Gtk::POLICY_ALWAYS, Gtk::POLICY_NEVER);
	vca_pane.pack_start (vca_scroller, true, true);
	vca_scroller_base.add_events (Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK);
	vca_scroller_base.set_name ("MixerWindow");
	/* after the last VCA strip, as in the strip pane */
	vca_hpacker.pack_end (vca_scroller_base, true, true);
	vca_hpacker.pack_end (vca_add_button, false, false);
	vca_hpacker.pack_end (vca_shadow, false, false);
	vca_shadow.set_size_request (4, -1);
	vca_shadow.set_name ("EditorWindow");
	vca_shadow.show ();
	vca_add_button.show_all ();
	vca_scroller.signal_button_release_event ().connect (
		sigc::mem_fun (*this, &Mixer_UI::strip_scroller_button_release));
	vca_scroller_base.signal_button_release_event ().connect (
		sigc::mem_fun (*this, &Mixer_UI::masters_scroller_button_release), false);
	vca_hpacker.signal_scroll_event ().connect (sigc::mem_fun (*this, &Mixer_UI::on_vca_scroll_event), false);

	/* the master strip stands as high as the others, whose scroll bar is below them */
	int scrollbar_height;
	{
		// The height of a scroll bar depends on the theme, so a throwaway one is measured. It
		// stands in a window and carries the mixer's widget name so that it gets the same style;
		// both go at the end of the block.
		Gtk::Window window (Gtk::WINDOW_TOPLEVEL);
		Gtk::HScrollbar scrollbar;
		window.add (scrollbar);
		scrollbar.set_name ("MixerWindow");
		scrollbar.ensure_style ();
		scrollbar_height = scrollbar.size_request ().height;
	}
	// With a bar 15 pixels high the spacer is 17, which keeps the foot of the master strip level
	// with the strips that have the bar below them.
	master_bottom_spacer.set_size_request (-1, scrollbar_height + 2);
	master_top_spacer.set_size_request (-1, 17);

	global_hpacker.pack_start (inner_pane, true, true);
	global_hpacker.pack_start (out_packer, false, false);

	/* the mix-bus pane: twelve cells, shown as their busses come */
	marten_spacer.set_size_request (-1, 17);
	marten_pane.pack_start (marten_spacer, false, false);
	marten_filler.set_name ("MixerWindow");
	for (SorrelWidgets::EventBoxExt& cell : marten_cells) {
		marten_hpacker.pack_start (cell, false, true);
		cell.set_border_width (0);
	}
	marten_hpacker.pack_end (marten_filler, true, true);
	marten_scroller.add (marten_hpacker);
	marten_hpacker.signal_scroll_event ().connect (sigc::mem_fun (*this, &Mixer_UI::on_mt_scroll_event), false);
	marten_scroller.set_policy (Gtk::POLICY_ALWAYS, Gtk::POLICY_NEVER);
	marten_pane.pack_start (marten_scroller, true, true);

	/* A scrolled window's viewport is a resize container: a strip that
	 * grows or comes later would leave the pane's height, which is the
	 * strips' own here, as it was. They tell the window instead. */
	for (Gtk::ScrolledWindow* sw : { &strip_scroller, &vca_scroller, &marten_scroller }) {
		if (Gtk::Viewport* vp = dynamic_cast<Gtk::Viewport*> (sw->get_child ())) {
			vp->set_resize_mode (Gtk::RESIZE_PARENT);
		}
	}

	master_column.pack_start (master_top_spacer, false, false);
	master_column.pack_start (master_box, true, true);
	master_box.show ();
	master_column.pack_start (master_bottom_spacer, false, false);
	master_top_spacer.show ();
	master_bottom_spacer.show ();
	master_column.show ();

	// Strips and mix busses share the innermost pane, and that pane shares inner_pane with the
	// VCAs. The master and monitor are packed outside both, so no divider can squeeze them.
	innermost_pane.add (strip_scroller);
	innermost_pane.add (marten_pane);
	inner_pane.add (innermost_pane);
	inner_pane.add (vca_pane);
	marten_pane.set_spacing (0);
	marten_pane.set_border_width (0);
	marten_hpacker.set_spacing (0);
	marten_hpacker.set_border_width (0);

	list_hpane.set_check_divider_position (true);
	list_hpane.add (list_box);
	list_hpane.add (global_hpacker);
	list_hpane.set_child_minsize (list_box, 30);

	restore_dividers ();

	monitor_section_frame.set_shadow_type (Gtk::SHADOW_NONE);
	monitor_section_frame.set_border_width (0);
	monitor_section_frame.add (monitor_scroller);
	monitor_scroller.show ();
	master_box.set_border_width (0);
	out_packer.pack_start (master_column, true, true);
	out_packer.pack_start (monitor_section_frame, true, true);
	place_monitor_section ();

	// The first choice, before any saved state is read: the bus section always, the other two only
	// where all may show together. The strips made later ask for these flags.
	_show_bus = true;
	bool const all_sections = !views_exclusive ();
	_show_eqs = all_sections;
	_show_ctrls = all_sections;

	if (EditorCommands* pe = EditorCommands::instance ()) {
		if (MouseCursors* mc = pe->cursors ()) {
			if (mc->expand_up_down ()) {
				rhs_pane1.set_drag_cursor (*mc->expand_up_down ());
				rhs_pane2.set_drag_cursor (*mc->expand_up_down ());
			}
			if (mc->expand_left_right ()) {
				list_hpane.set_drag_cursor (*mc->expand_left_right ());
				inner_pane.set_drag_cursor (*mc->expand_left_right ());
			}
		}
	}

	content_box.pack_start (list_hpane, true, true);

	update_title ();

	UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &Mixer_UI::ui_parameter_changed));

	content_box.show ();
	content_box.set_name ("MixerWindow");
	// Shown one by one on purpose. A show_all on the content box would also bring up the mix-bus
	// cells and the monitor frame, which wait until there is something to show in them.
	for (Gtk::Widget* w : std::initializer_list<Gtk::Widget*> { &innermost_pane,
								    &marten_scroller,
								    &marten_pane,
								    &marten_hpacker,
								    &marten_spacer,
								    &marten_filler,
								    &global_hpacker,
								    &strip_scroller,
								    &scroller_base,
								    &list_box,
								    &group_display_scroller,
								    &favorite_plugins_scroller,
								    &group_display_vbox,
								    &favorite_plugins_box,
								    &favorite_plugins_tag_combo,
								    &group_display_frame,
								    &favorite_plugins_frame,
								    &rhs_pane1,
								    &rhs_pane2,
								    &strip_packer,
								    &inner_pane,
								    &vca_scroller,
								    &vca_pane,
								    &vca_hpacker,
								    &vca_spacer,
								    &vca_scroller_base,
								    &out_packer,
								    &list_hpane,
								    &group_display,
								    &favorite_plugins_display,
								    &add_button }) {
		w->show ();
	}
	add_button.show_all ();

	MixerStrip::CatchDeletion.connect (
		*this, invalidator (*this), [this] (MixerStrip* ms) { remove_strip (ms); }, gui);

	/* where the mixer goes (its tab or its window) is known before it is placed */
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		ui->Escape.connect (
			*this, invalidator (*this), [this] () { escape (); }, gui);
		// Just the base class's share of the saved settings; strip width, areas and sections are
		// left to set_state.
		Tabbable::set_state (*ui->mixer_settings (), Kiln::Stateful::loading_state_version);
	}
}

Mixer_UI::~Mixer_UI ()
{
	/* the content box is a member: out of its notebook or window first */
	take_out_of_parent ();
	delete track_menu;
	// Lets a later instance () build a new mixer instead of returning a deleted one.
	if (_instance == this) {
		_instance = 0;
	}
}

void
Mixer_UI::restore_dividers ()
{
	XMLNode* node = 0;
	if (ApplicationHooks* ui = ApplicationHooks::instance ()) {
		node = ui->mixer_settings ();
	}
	SorrelWidgets::Pane* panes[] = { &rhs_pane1, &rhs_pane2, &list_hpane, &inner_pane, &innermost_pane };
	for (size_t i = 0; i < 5; ++i) {
		float pos = dividers[i].fallback;
		std::string s;
		float v;
		// A position counts only as a fraction: "0.35" is used, while "420", unreadable text or a
		// missing property leaves the default in place.
		if (node && node->get_property (dividers[i].property, s) && Kiln::string_to_float (s, v) && v <= 1.0f) {
			pos = v;
		}
		panes[i]->set_divider (0, pos);
	}
}

// The index is not checked and must be 0 to 4, in the order of the dividers table.
SorrelWidgets::Pane&
Mixer_UI::pane (int n)
{
	SorrelWidgets::Pane* panes[] = { &rhs_pane1, &rhs_pane2, &list_hpane, &inner_pane, &innermost_pane };
	return *panes[n];
}

/* ---------------------------------------------------------------------- */
/* title, own window, runtime */

void
Mixer_UI::update_title ()
{
	// Asks for the window without having one made. While the mixer has none there is no title to
	// set.
	Gtk::Window* win = get (false);
	if (!win) {
		return;
	}
	std::string title;
	if (_session) {
		// The snapshot's name is used when it differs from the session's. A changed snapshot
		// "Mix2" of "Song" gives "*Mix2 - Mixer - " and the application's name.
		title = _session->snapshot_name () != _session->name () ? _session->snapshot_name ()
									: _session->name ();
		if (_session->dirty ()) {
			title = "*" + title;
		}
		title += " - ";
	}
	title += Q_ ("Window|Mixer");
	title += " - ";
	title += Glib::get_application_name ();
	win->set_title (title);
}

namespace {

/* the length a pane of two needs for each shown side to get its own at
 * the divider's fraction */
int
pane_need (SorrelWidgets::Pane& pane, Gtk::Widget& a, int need_a, Gtk::Widget& b, int need_b)
{
	bool const shown_a = a.get_visible (), shown_b = b.get_visible ();
	// A hidden side takes no room and there is no divider, so the shown one needs just its own
	// length; with both hidden the result is 0.
	if (!shown_a || !shown_b) {
		return shown_a ? need_a : (shown_b ? need_b : 0);
	}
	float const f = pane.get_divider (0);
	// Near either end the division below would explode: 600 pixels at a fraction of 0.02 would ask
	// for 30000, and 0 would divide by zero. The plain sum is used instead.
	if (f <= 0.05f || f >= 0.95f) {
		return need_a + need_b + SorrelWidgets::Pane::divider_width;
	}
	// The side that is worse off decides. With needs of 600 and 300 and the divider at 0.75, the
	// first asks for 800 in all and the second for 1200, so the answer is 1200 plus the divider.
	return (int) ceilf (std::max (need_a / f, need_b / (1.f - f))) + SorrelWidgets::Pane::divider_width;
}

} // namespace

void
Mixer_UI::fit_own_window (Gtk::Window& win)
{
	/* what the panes need with nothing scrolled */
	Gtk::ScrolledWindow* const scrollers[] = { &strip_scroller, &marten_scroller, &vca_scroller };
	// A scrolled window that may scroll asks for little room whatever it holds. The policies are
	// saved, turned off for the measuring and put back afterwards, so all the size requests must
	// be taken between the two loops.
	Gtk::PolicyType h[3], v[3];
	for (int i = 0; i < 3; ++i) {
		scrollers[i]->get_policy (h[i], v[i]);
		scrollers[i]->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_NEVER);
	}
	int const strips = strip_scroller.size_request ().width;
	int const busses = marten_pane.size_request ().width;
	int const vcas = vca_pane.size_request ().width;
	int const out = out_packer.size_request ().width;
	int const list = list_box.size_request ().width;
	int const height = content_box.size_request ().height;
	for (int i = 0; i < 3; ++i) {
		scrollers[i]->set_policy (h[i], v[i]);
	}

	// Worked out from the inside, following the nesting of the panes. The master and monitor are
	// added to the inner width because they stand beside that pane, not in it.
	int const innermost = pane_need (innermost_pane, strip_scroller, strips, marten_pane, busses);
	int const inner = pane_need (inner_pane, innermost_pane, innermost, vca_pane, vcas);
	int const width = pane_need (list_hpane, list_box, list, global_hpacker, inner + out);

	Glib::RefPtr<Gdk::Screen> screen = win.get_screen ();
	Gdk::Rectangle monitor;
	Gtk::Window* main = ApplicationHooks::instance () ? ApplicationHooks::instance ()->main_window () : 0;
	if (!main) {
		main = &win;
	}
	// The size is limited by the monitor the main window is on, or by the first monitor if that
	// window is not realized yet. A need of 2600 pixels on a monitor 1920 wide gives 1920.
	int const n = main->get_window () ? screen->get_monitor_at_window (main->get_window ()) : 0;
	screen->get_monitor_geometry (n, monitor);
	win.set_default_size (std::min (width, monitor.get_width ()), std::min (height, monitor.get_height ()));
}

Gtk::Window*
Mixer_UI::use_own_window (bool and_fill_it)
{
	// Must be read before the base class is called: afterwards the window exists either way and a
	// new one could not be told from an old one.
	bool const new_window = !get (false);
	Gtk::Window* win = Tabbable::use_own_window (and_fill_it);
	if (win && new_window && (_width <= 0 || _height <= 0)) {
		/* no size kept from before: as wide as the strips, as far as
		 * the screen allows */
		fit_own_window (*win);
	}
	// Done once for each window made. An existing one already has its name, bindings and handlers
	// and must not get them twice.
	if (win && new_window) {
		win->set_name ("MixerWindow");
		/* the program's keys, icons and window-state handling, as for
		 * the main window */
		if (ApplicationHooks* app = ApplicationHooks::instance ()) {
			app->setup_toplevel_window (*win, _ ("Mixer"), this);
		}
		win->set_data ("sorrel-bindings", bindings);
		update_title ();
		// Does not take the focus from a widget that already has it.
		if (!win->get_focus ()) {
			strip_scroller.grab_focus ();
		}
	}
	return win;
}

void
Mixer_UI::show_window ()
{
	Tabbable::show_window ();
	parameter_changed ("show-group-tabs");
	for (Gtk::TreeModel::Row const& row : track_model->children ()) {
		AxisView* av = row[stripable_columns.strip];
		// The rows hold pointers to the common base; the cast passes over those that are not mixer
		// strips.
		if (MixerStrip* ms = dynamic_cast<MixerStrip*> (av)) {
			// Width and owner are given back unchanged: the call is made for the layout work that
			// set_width_enum does along the way.
			ms->set_width_enum ((Width) ms->get_width_enum (), ms->get_width_owner ());
			ms->parameter_changed ("mixer-element-visibility");
		}
	}
	scroller_base.grab_focus ();
}

void
Mixer_UI::maximise_mixer_space ()
{
	Gtk::Window* win = get (false);
	// Only a window of the mixer's own can go full screen, not the one whose tab it sits in. The
	// flag keeps a second call from doing anything and is what get_state saves.
	if (!win || tabbed () || _maximised) {
		return;
	}
	win->fullscreen ();
	_maximised = true;
}

void
Mixer_UI::restore_mixer_space ()
{
	Gtk::Window* win = get (false);
	if (!win || tabbed () || !_maximised) {
		return;
	}
	win->unfullscreen ();
	_maximised = false;
}

void
Mixer_UI::showhide_mixer_list (bool yn)
{
	if (yn) {
		list_box.show ();
	} else {
		list_box.hide ();
	}
}

void
Mixer_UI::showhide_vcas (bool yn)
{
	if (yn) {
		vca_pane.show ();
	} else {
		vca_pane.hide ();
	}
}

void
Mixer_UI::showhide_martens (bool yn)
{
	if (yn) {
		marten_pane.show ();
	} else {
		marten_pane.hide ();
	}
}

// Runs once, from the constructor, and fixes where the section lives. From then on the other
// methods tell a floating section from a built-in one by whether _monitor_window is set.
void
Mixer_UI::place_monitor_section ()
{
	_monitor_section.reset (new MonitorSection);
	_monitor_section->use_others_actions ();
	if (UIConfiguration::instance ().get_floating_monitor_section ()) {
		_monitor_window.reset (new Gtk::Window);
		_monitor_window->set_title (_ ("Monitor"));
		// Marks the window with a pointer to itself under this key, so that it can be recognised
		// from the widget alone.
		_monitor_window->set_data ("monitor-section-window", _monitor_window.get ());
		_monitor_window->set_data ("sorrel-bindings", Guikit::Bindings::get_bindings ("Monitor Section"));
		/* the section's keys and the program's work in it as in the mixer */
		_monitor_window->signal_key_press_event ().connect (
			sigc::bind (sigc::ptr_fun (&SORREL_UI_UTILS::relay_key_press), _monitor_window.get ()), false);
		_monitor_window->add (*_monitor_section);
	} else {
		monitor_scroller.viewport ().add (*_monitor_section);
	}
}

void
Mixer_UI::showhide_monitor_section (bool yn)
{
	if (_monitor_window) {
		if (yn) {
			_monitor_window->show ();
		} else {
			_monitor_window->hide ();
		}
		return;
	}
	if (yn) {
		monitor_section_frame.show ();
	} else {
		monitor_section_frame.hide ();
	}
}

/* bound to the session's monitor bus: back in its frame (a bus that went
 * took it out), following its tear-off, and saved when the bus goes */
void
Mixer_UI::bind_monitor_section ()
{
	boost::shared_ptr<SORREL::Route> mon =
		_session ? _session->monitor ().monitor_out () : boost::shared_ptr<SORREL::Route> ();
	// Without a session or a monitor bus the section is left as it is.
	if (!mon) {
		return;
	}
	// The section is put back only when it has no parent, since a widget can have just one. A
	// floating section stays in its own window.
	if (!_monitor_window && !_monitor_section->get_parent ()) {
		monitor_scroller.viewport ().add (*_monitor_section);
	}
	SorrelWidgets::TearOff& t = _monitor_section->tearoff ();
	// This runs again for each new bus while the section stays the same object, so the old
	// connections go first; otherwise one tear-off would run the handlers several times.
	_tearoff_detach_connection.disconnect ();
	_tearoff_attach_connection.disconnect ();
	_tearoff_detach_connection = t.Detach.connect (sigc::mem_fun (*this, &Mixer_UI::monitor_section_detached));
	_tearoff_attach_connection = t.Attach.connect (sigc::mem_fun (*this, &Mixer_UI::monitor_section_attached));
	// The signals report later changes only, so the matching handler is called once to bring the
	// action in line with the present state.
	if (t.torn_off ()) {
		monitor_section_detached ();
	} else {
		monitor_section_attached ();
	}
	mon->DropReferences.connect (
		_monitor_drop_connection, invalidator (*this), [this] () { monitor_section_going_away (); },
		Guikit::UI::instance ());
}

void
Mixer_UI::monitor_section_attached ()
{
	Glib::RefPtr<Gtk::ToggleAction> act = ActionManager::get_toggle_action ("Mixer", "ToggleMonitorSection", true);
	act->set_sensitive (true);
	// The action kept its state while it was greyed out, so the section comes back shown or hidden
	// as the user last chose.
	showhide_monitor_section (act->get_active ());
}

void
Mixer_UI::monitor_section_detached ()
{
	ActionManager::get_toggle_action ("Mixer", "ToggleMonitorSection", true)->set_sensitive (false);
}

void
Mixer_UI::monitor_section_going_away ()
{
	/* the tear-off's place is kept for the next monitor bus */
	XMLNode* ui = SORREL::Config->extra_xml ("UI");
	// The old entry is deleted before the new one is added, so there is never more than one.
	// add_child_nocopy hands the node to the tree, which then owns it. With no "Tearoffs" node
	// nothing is saved.
	if (XMLNode* tearoffs = ui ? ui->child ("Tearoffs") : 0) {
		tearoffs->remove_nodes_and_delete ("monitor-section");
		XMLNode* n = new XMLNode ("monitor-section");
		_monitor_section->tearoff ().add_state (*n);
		tearoffs->add_child_nocopy (*n);
	}
	monitor_section_detached ();
	// Only a section standing in this viewport is taken out; one in another window is left there.
	// bind_monitor_section puts it back when it finds it without a parent.
	if (_monitor_section->get_parent () == &monitor_scroller.viewport ()) {
		monitor_scroller.viewport ().remove ();
	}
}

void
Mixer_UI::showhide_foldback_strip (bool yn)
{
	// Remembered even while there is no foldback strip to show or hide.
	_show_foldback_strip = yn;
	if (_foldback_strip) {
		_foldback_strip->set_visible (yn);
	}
}

void
Mixer_UI::parameter_changed (std::string const& key)
{
	if (key == "show-group-tabs" && _session) {
		if (_session->config.get_show_group_tabs ()) {
			group_tabs->show ();
		} else {
			group_tabs->hide ();
		}
	}
}

void
Mixer_UI::ui_parameter_changed (std::string key)
{
	if (key != "marten-strip-scale") {
		return;
	}
	for (MixerStrip* ms : strips) {
		// The width stays the same; the strip scale is read anew in set_width_enum, which sets the
		// strip's size from it.
		ms->set_width_enum ((Width) ms->get_width_enum (), ms);
	}
	for (VCAMasterStrip* vs : vca_strips) {
		vs->apply_strip_scale ();
	}
}

void
Mixer_UI::set_strip_width (Width w, bool save)
{
	_strip_width = w;
	for (MixerStrip* ms : strips) {
		// The owner decides whether the width is stored: a strip that gets itself as owner writes
		// its own "strip-width" property, and one that gets the mixer does not.
		ms->set_width_enum (w, save ? (void*) ms : (void*) this);
	}
}

void
Mixer_UI::strip_width_changed ()
{
	group_tabs->set_dirty ();
	for (Gtk::TreeModel::Row const& row : track_model->children ()) {
		AxisView* av = row[stripable_columns.strip];
		MixerStrip* ms = dynamic_cast<MixerStrip*> (av);
		if (ms && row[stripable_columns.visible]) {
			ms->queue_draw ();
		}
	}
}

void
Mixer_UI::sync_switchers ()
{
	for (MixerStrip* ms : strips) {
		ms->sync_switchers (_show_eqs, _show_bus, _show_ctrls);
	}
	EditorCommands* pe = EditorCommands::instance ();
	// The editor shows a strip of its own, which is asked for separately so that it follows the
	// same choice.
	if (MixerStrip* ems = pe ? pe->get_current_mixer_strip () : 0) {
		ems->sync_switchers (_show_eqs, _show_bus, _show_ctrls);
	}
}

void
Mixer_UI::switch_strip_eqs (bool yn)
{
	_show_eqs = yn;
	// Turning one section on turns the others off where they exclude each other. Turning it off
	// leaves them alone, so it is possible that none shows. The other two switches work the same
	// way.
	if (yn && views_exclusive ()) {
		_show_bus = _show_ctrls = false;
	}
	sync_switchers ();
}

void
Mixer_UI::switch_strip_bus (bool yn)
{
	_show_bus = yn;
	if (yn && views_exclusive ()) {
		_show_eqs = _show_ctrls = false;
	}
	sync_switchers ();
}

void
Mixer_UI::switch_strip_ctrls (bool yn)
{
	_show_ctrls = yn;
	if (yn && views_exclusive ()) {
		_show_eqs = _show_bus = false;
	}
	sync_switchers ();
}

int
Mixer_UI::start_updating ()
{
	// A second start without a stop would otherwise leave two timers running, and only the newer
	// one could still be disconnected.
	fast_screen_update_connection.disconnect ();
	fast_screen_update_connection =
		Timers::super_rapid_connect (sigc::mem_fun (*this, &Mixer_UI::fast_update_strips));
	return 0;
}

int
Mixer_UI::stop_updating ()
{
	fast_screen_update_connection.disconnect ();
	return 0;
}

void
Mixer_UI::fast_update_strips ()
{
	// The timer keeps running while the mixer is out of sight, but the strips are not updated
	// then.
	if (!content_box.get_mapped () || !_session) {
		return;
	}
	for (MixerStrip* ms : strips) {
		ms->fast_update ();
	}
}

/* ---------------------------------------------------------------------- */
/* saved layout */

XMLNode&
Mixer_UI::get_state ()
{
	// Allocated here and returned by reference; it passes to the caller, who has to delete it or
	// hand it to a tree. The base class's node becomes its child and goes with it.
	XMLNode* node = new XMLNode ("Mixer");
	node->add_child_nocopy (Tabbable::get_state ());

	SorrelWidgets::Pane* panes[] = { &rhs_pane1, &rhs_pane2, &list_hpane, &inner_pane, &innermost_pane };
	for (size_t i = 0; i < 5; ++i) {
		node->set_property (dividers[i].property, float_text (panes[i]->get_divider (0)));
	}
	node->set_property ("narrow-strips", bool_text (_strip_width == Narrow));
	node->set_property ("show-mixer", bool_text (visible ()));
	node->set_property ("maximised", bool_text (_maximised));
	for (AreaToggle const& a : area_toggles) {
		bool const on = ActionManager::get_toggle_action ("Mixer", a.action, true)->get_active ();
		node->set_property (a.property, bool_text (on));
	}
	node->set_property ("switcher-show-eqs", bool_text (_show_eqs));
	node->set_property ("switcher-show-bus", bool_text (_show_bus));
	node->set_property ("switcher-show-ctrls", bool_text (_show_ctrls));
	return *node;
}

int
Mixer_UI::set_state (XMLNode const& node, int version)
{
	Tabbable::set_state (node, version);

	std::string s;
	bool narrow;
	if (node.get_property ("narrow-strips", s) && Kiln::string_to_bool (s, narrow)) {
		_strip_width = narrow ? Narrow : Wide;
		for (MixerStrip* ms : strips) {
			// The mixer is the owner here, so restoring the layout does not write a width into
			// every strip's own properties.
			ms->set_width_enum (_strip_width, this);
		}
	}

	bool shown;
	if (node.get_property ("show-mixer", s) && Kiln::string_to_bool (s, shown)) {
		_visible = shown;
	}

	bool const maximise = read_bool (node, "maximised", false);
	Glib::RefPtr<Gtk::ToggleAction> mx = ActionManager::get_toggle_action ("Common", "ToggleMaximalMixer", false);
	bool const now = mx && mx->get_active ();
	// do_action flips the toggle, so it may run only when the saved state differs from the present
	// one. A missing property counts as not maximised.
	if (mx && now != maximise) {
		ActionManager::do_action ("Common", "ToggleMaximalMixer");
	}

	for (AreaToggle const& a : area_toggles) {
		bool const yn = read_bool (node, a.property, true);
		Glib::RefPtr<Gtk::ToggleAction> t = ActionManager::get_toggle_action ("Mixer", a.action, true);
		/* its handler runs once with the saved value */
		t->set_active (!yn);
		// A toggle action reports changes only. One that already has the saved value would stay
		// silent and its area would not be brought in line, so it is first set to the opposite:
		// for a saved "on" it goes off, then on.
		t->set_active (yn);
	}

	// Where the sections exclude each other, the last one read as on wins. A saved state with just
	// the EQs on comes through whole, because the two calls after it pass false and leave the
	// others alone.
	switch_strip_eqs (read_bool (node, "switcher-show-eqs", true));
	switch_strip_bus (read_bool (node, "switcher-show-bus", true));
	switch_strip_ctrls (read_bool (node, "switcher-show-ctrls", true));
	apply_plugin_order (node);
	return 0;
}
