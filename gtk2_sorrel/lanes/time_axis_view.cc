/*
 * Builds one lane of the editor from two halves, a header of GTK widgets under controls_ebox and a
 * canvas group under _canvas_display, and keeps them in step. set_height fixes the lane's height;
 * show_at then places the lane and its children down the canvas and packs their headers in the
 * same order, so a height change needs a new show_at pass before the lanes below move. Time
 * selections are drawn with rectangles recycled between a used and a free list. Mouse events on
 * the header select the lane, open its menu, start a name edit or drag its height, with the drag's
 * progress kept in a few members between press, motion and release.
 */
#include "lanes/time_axis_view.h"

#include <algorithm>
#include <cmath>

#include <gtkmm/separator.h>
#include <gtkmm/window.h>

#include "controls/sorrel_button.h"
#include "guikit/colors.h"
#include "guikit/keyboard.h"
#include "kiln/string_convert.h"
#include "sorrel/track.h"
#include "tableau/canvas.h"
#include "tableau/line.h"
#include "tableau/rectangle.h"

#include "config/floating_text_entry.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "lanes/audio_time_axis.h"
#include "lanes/canvas_event_handler.h"
#include "lanes/ghostregion.h"
#include "lanes/public_editor.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/time_selection.h"
#include "lanes/track_view_list.h"

using namespace SorrelCanvas;

uint32_t TimeAxisView::button_height = 0;
// Zero means "not measured yet": the first lane constructed sees it and runs compute_heights.
// Until then preset_height has no button height to work with.
uint32_t TimeAxisView::extra_height = 0;
// Read when a lane is constructed, so setup_sizes has to run before the lanes are built for the
// scaled width to reach their name labels.
uint32_t TimeAxisView::name_width_px = 100;
Glib::RefPtr<Gtk::SizeGroup> TimeAxisView::midi_scroomer_size_group;
int TimeAxisView::_midi_column_width = 0;

// The pointers are not owned. Each constructor inserts its own placeholder and the destructor
// erases it, so set_midi_column_width never touches a dead widget.
std::set<Gtk::Fixed*>&
TimeAxisView::scroomer_placeholders ()
{
	static std::set<Gtk::Fixed*> p;
	return p;
}

// Lanes that exist are resized here; lanes made later pick the width up from _midi_column_width in
// their constructor. The -1 leaves the height to the widget's own request.
void
TimeAxisView::set_midi_column_width (int w)
{
	if (w == _midi_column_width) {
		return;
	}
	_midi_column_width = w;
	for (Gtk::Fixed* f : scroomer_placeholders ()) {
		f->set_size_request (w, -1);
	}
}
Kiln::Signal1<void, TimeAxisView*> TimeAxisView::CatchDeletion;

// A new lane is hidden and has height 0. It needs set_height and then show_at before it takes up
// any room; the canvas items made here start hidden, apart from the ghost group inside the hidden
// display.
TimeAxisView::TimeAxisView (SORREL::Session*, PublicEditor& ed, TimeAxisView* rent, SorrelCanvas::Canvas&)
	: editor (ed)
	, controls_table (5, 4, false)
	, controls_button_size_group (Gtk::SizeGroup::create (Gtk::SIZE_GROUP_BOTH))
	, controls_vbox (false, 0)
	, height (0)
	, display_menu (0)
	, parent (rent)
	, size_menu (0)
	, _y_position (0)
	, controls_parent (0)
	, _order (0)
	, _effective_height (0)
	, _hidden (true)
	, in_destructor (false)
	, resize_drag_start (-1)
	, did_resize (false)
	, preresize_cursor (0)
	, have_preresize_cursor (false)
	, ebox_release_can_act (true)
{
	// Made with the first lane, not as a static initialiser, which would run before GTK has been
	// initialised.
	if (!midi_scroomer_size_group) {
		midi_scroomer_size_group = Gtk::SizeGroup::create (Gtk::SIZE_GROUP_HORIZONTAL);
	}
	if (extra_height == 0) {
		compute_heights ();
	}

	_canvas_display = new Container (ed.get_trackview_group ());
	_canvas_display->set_name ("main for TAV");
	_canvas_display->hide ();

	_separator = new Line (_canvas_display);
	_separator->set_name ("separator for TAV");
	_separator->set (Duple (0, 0), Duple (COORD_MAX, 0));
	_separator->set_outline_color (Guikit::rgba_to_color (0, 0, 0, 1));
	_separator->set_outline_width (1);
	_separator->hide ();

	_selection_group = new Container (_canvas_display);
	_selection_group->set_name ("selection for TAV");
	_selection_group->set_data ("timeselection", (void*) 1);
	_selection_group->hide ();

	_ghost_group = new Container (_canvas_display);
	_ghost_group->set_name ("ghost for TAV");
	/* ghosts only show: the lane beneath takes the clicks */
	_ghost_group->set_ignore_events (true);
	// Keeps ghosts drawn beneath whatever else the lane's group holds.
	_ghost_group->lower_to_bottom ();
	_ghost_group->show ();

	name_label.set_name ("TrackNameEditor");
	name_label.set_alignment (0.0, 0.5);
	name_label.set_width_chars (12);
	name_label.set_tooltip_text (_ ("Track/Bus name (double click to edit)"));

	inactive_label.set_name ("TrackNameEditor");
	inactive_label.set_alignment (0.0, 0.5);
	inactive_label.set_tooltip_text (_ ("This track is inactive. (right-click to activate)"));

	name_label.set_ellipsize (Pango::ELLIPSIZE_MIDDLE);
	name_label.set_size_request (name_width_px, -1);
	name_label.show ();

	controls_table.set_row_spacings (2);
	controls_table.set_col_spacings (2);
	controls_table.set_border_width (2);
	// The table is made with 4 columns; attaching from 4 to 5 makes GTK grow it to 5, which leaves
	// columns 0 to 3 free to the left of the name.
	controls_table.attach (name_label, 4, 5, 0, 1, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK, 0, 0);
	controls_table.show_all ();
	// Must follow show_all: GTK ignores show_all on a widget that already has no-show-all set, and
	// the contents would stay hidden.
	controls_table.set_no_show_all ();

	inactive_table.set_border_width (4);
	inactive_table.attach (inactive_label, 1, 2, 0, 1, Gtk::FILL | Gtk::EXPAND, Gtk::SHRINK, 0, 0);
	/* shown only for an inactive route: a window's show_all must not */
	inactive_label.show ();
	inactive_table.set_no_show_all ();

	controls_vbox.pack_start (inactive_table, false, false);
	controls_vbox.pack_start (controls_table, false, false);
	time_axis_hbox.pack_start (controls_vbox, true, true);
	time_axis_hbox.pack_start (scroomer_placeholder, false, false);
	time_axis_frame.add (time_axis_hbox);
	time_axis_frame.set_shadow_type (Gtk::SHADOW_NONE);

	Gtk::HSeparator* separator = Gtk::manage (new Gtk::HSeparator ());
	separator->set_name ("TrackSeparator");
	separator->set_size_request (-1, 1);
	separator->show ();
	time_axis_vbox.pack_start (*separator, false, false);
	time_axis_vbox.pack_start (time_axis_frame, true, true);
	top_hbox.pack_start (time_axis_vbox, true, true);
	controls_ebox.add (top_hbox);

	controls_vbox.show ();
	time_axis_hbox.show ();
	time_axis_frame.show ();
	scroomer_placeholder.show ();
	time_axis_vbox.show ();
	top_hbox.show ();
	controls_ebox.show ();
	scroomer_placeholders ().insert (&scroomer_placeholder);
	if (_midi_column_width > 0) {
		scroomer_placeholder.set_size_request (_midi_column_width, -1);
	}

	controls_ebox.add_events (Gdk::POINTER_MOTION_MASK | Gdk::BUTTON_PRESS_MASK | Gdk::BUTTON_RELEASE_MASK |
				  Gdk::ENTER_NOTIFY_MASK | Gdk::LEAVE_NOTIFY_MASK | Gdk::SCROLL_MASK);
	controls_ebox.set_flags (Gtk::CAN_FOCUS);
	controls_ebox.signal_scroll_event ().connect (sigc::mem_fun (*this, &TimeAxisView::controls_ebox_scroll), true);
	// The false connects this handler ahead of the widget's default one, and returning true from
	// it ends the handling of the event.
	controls_ebox.signal_button_press_event ().connect (
		sigc::mem_fun (*this, &TimeAxisView::controls_ebox_button_press), false);
	controls_ebox.signal_button_release_event ().connect (
		sigc::mem_fun (*this, &TimeAxisView::controls_ebox_button_release), false);
	controls_ebox.signal_motion_notify_event ().connect (sigc::mem_fun (*this, &TimeAxisView::controls_ebox_motion),
							     false);
	controls_ebox.signal_leave_notify_event ().connect (sigc::mem_fun (*this, &TimeAxisView::controls_ebox_leave),
							    false);

	UIConfiguration::instance ().ColorsChanged.connect (sigc::mem_fun (*this, &TimeAxisView::color_handler));
	UIConfiguration::instance ().ParameterChanged.connect (sigc::mem_fun (*this, &TimeAxisView::parameter_changed));
}

TimeAxisView::~TimeAxisView ()
{
	// Set before any ghost goes: erase_ghost returns at once while it is true, so a call made
	// during the deletions leaves the list alone until the clear below.
	in_destructor = true;
	scroomer_placeholders ().erase (&scroomer_placeholder);

	for (auto g : std::list<GhostRegion*> (ghosts)) {
		delete g;
	}
	ghosts.clear ();

	// Both lists own their records, and a record is always meant to be in one of them. The
	// rectangles go before _selection_group, which is their canvas parent.
	for (auto* l : { &free_selection_rects, &used_selection_rects }) {
		for (SelectionRect* r : *l) {
			delete r->rect;
			delete r->start_trim;
			delete r->end_trim;
			delete r;
		}
		l->clear ();
	}

	delete _selection_group;
	_selection_group = 0;
	delete _canvas_display;
	_canvas_display = 0;
	delete display_menu;
	display_menu = 0;
	delete size_menu;
	size_menu = 0;
	children.clear ();
	// The header is a member of this object, so it has to leave the box before it is destroyed.
	// After hide the pointer is null and there is nothing to unpack.
	if (controls_parent) {
		controls_parent->remove (controls_ebox);
	}
}

// Measures a real button in a window that is never shown. The result includes the table's border:
// a button asking for 18 pixels gives 18 + 2 * 2 = 22. The row spacing adds nothing, as there is
// one row.
void
TimeAxisView::compute_heights ()
{
	extra_height = 6;
	Gtk::Window window (Gtk::WINDOW_TOPLEVEL);
	Gtk::Table one_row_table (1, 1);
	SorrelWidgets::SorrelButton* test_button = Gtk::manage (new SorrelWidgets::SorrelButton);
	one_row_table.set_border_width (2);
	one_row_table.set_row_spacings (2);
	one_row_table.set_col_spacings (2);
	window.add (one_row_table);
	test_button->set_name ("mute button");
	test_button->set_text (Q_ ("Mute|M"));
	/* as tight as the buttons of a lane header */
	test_button->set_tweaks (SorrelWidgets::SorrelButton::TrackHeader);
	one_row_table.attach (*test_button, 0, 1, 0, 1, Gtk::SHRINK, Gtk::SHRINK);
	one_row_table.show_all ();
	Gtk::Requisition req (one_row_table.size_request ());
	button_height = req.height;
}

// HeightSmall has room for one row of buttons, the others for two and some space. With a
// button_height of 22 and an extra_height of 6, the presets are 28, 60, 110, 210 and 310 from
// smallest to largest.
uint32_t
TimeAxisView::preset_height (Height h)
{
	switch (h) {
	case HeightLargest:
		return 2 * button_height + extra_height + 260;
	case HeightLarger:
		return 2 * button_height + extra_height + 160;
	case HeightLarge:
		return 2 * button_height + extra_height + 60;
	case HeightNormal:
		return 2 * button_height + extra_height + 10;
	case HeightSmall:
		break;
	}
	return button_height + extra_height;
}

void
TimeAxisView::setup_sizes ()
{
	name_width_px = (uint32_t) ceilf (100.f * UIConfiguration::instance ().get_ui_scale ());
}

// Returns the height taken by the lane and its displayed children, and leaves nth at the last
// header position used, so the caller adds one before the next lane. For example, height 110 with
// two displayed children of 60, shown at y 0 with nth 3, puts the children at 110 and 170 with
// positions 4 and 5, and returns 230.
uint32_t
TimeAxisView::show_at (double y, int& nth, Gtk::VBox* p)
{
	// The header is packed once and later calls just reorder it. hide unpacks it and clears the
	// pointer, so the next call packs it again.
	if (!controls_parent) {
		controls_parent = p;
		controls_parent->pack_start (controls_ebox, false, false);
	}
	controls_parent->reorder_child (controls_ebox, nth);
	_order = nth;

	// hide leaves -1 here, so a lane shown again at its old place is still repositioned.
	if (y != _y_position) {
		_canvas_display->set_y_position (y);
		_y_position = y;
	}
	_canvas_display->raise_to_top ();
	_canvas_display->show ();
	_hidden = false;

	_effective_height = height;
	for (auto& c : children) {
		if (c->marked_for_display ()) {
			++nth;
			_effective_height += c->show_at (y + _effective_height, nth, p);
		} else {
			c->hide ();
		}
	}

	for (GhostRegion* g : ghosts) {
		g->set_height ();
	}

	// Drawn at the lower edge of this lane itself, above its children. Set on every pass because
	// set_height does not move it.
	_separator->set (Duple (0, height), Duple (COORD_MAX, height));
	_separator->lower_to_bottom ();
	_separator->show ();
	return _effective_height;
}

void
TimeAxisView::hide ()
{
	// A second call must not unpack the header again, nor repeat the selection changes and the
	// signal.
	if (_hidden) {
		return;
	}
	_canvas_display->hide ();
	_separator->hide ();
	if (controls_parent) {
		controls_parent->remove (controls_ebox);
		controls_parent = 0;
	}
	_y_position = -1;
	_hidden = true;

	for (auto& c : children) {
		c->hide ();
	}

	editor.get_selection ().remove (this);
	editor.get_selection ().remove_regions (this);

	// Emitted last, when the header is unpacked, the flag is set and the lane has left the
	// selection.
	Hidden (); /* EMIT SIGNAL */
}

// With TotalHeight, h is shared between this lane and its children that are not hidden: 300 with
// two such children gives 300 / 3 = 100 each. In any mode but OnlySelf the result is then given to
// all children, hidden ones too.
void
TimeAxisView::set_height (uint32_t h, TrackHeightMode m)
{
	uint32_t lanes = 1;
	if (m == TotalHeight && !children.empty ()) {
		lanes += (uint32_t) get_child_list ().size ();
	}
	uint32_t per = h / lanes;
	// The floor can make the total larger than asked for: 60 over three lanes is 20 each, raised
	// to 28 if that is HeightSmall. It also turns a request of 0 into a usable height.
	per = std::max (per, preset_height (HeightSmall));

	controls_ebox.set_size_request (-1, per);
	height = per;

	std::string text;
	Kiln::uint32_to_string (per, text);
	// Kept as text so that reset_visual_state can restore this height later.
	set_gui_property ("height", text);

	for (GhostRegion* g : ghosts) {
		g->set_height ();
	}

	// The selection rectangles take their lower edge from height, so they are redrawn after it has
	// changed.
	if (_selection_group->visible ()) {
		show_selection (editor.get_selection ().time);
	}

	if (m != OnlySelf) {
		for (auto& c : children) {
			c->set_height (per, OnlySelf);
		}
	}

	editor.override_visible_track_count ();
}

// Steps are 25 pixels above HeightNormal, with a single jump between Normal and Small. With Small
// 28 and Normal 60, growing goes 28, 60, 85; shrinking goes 85, 60, 28, and a lane at 61 goes to
// 36 and then 28.
void
TimeAxisView::step_height (bool smaller)
{
	const uint32_t least = preset_height (HeightSmall);
	if (smaller) {
		if (height <= least) {
			return;
		}
		if (height <= preset_height (HeightNormal)) {
			set_height_enum (HeightSmall, false);
		} else {
			set_height (height - 25, OnlySelf);
		}
	} else {
		if (height <= least) {
			set_height_enum (HeightNormal, false);
		} else {
			set_height (height + 25, OnlySelf);
		}
	}
}

void
TimeAxisView::set_height_enum (Height h, bool apply_to_selection)
{
	if (apply_to_selection) {
		// A copy, so the loop does not depend on the selection staying unchanged while heights are
		// set. This lane is resized here only if it is among the selected; popup_display_menu
		// selects a selectable lane before its menu opens.
		TrackViewList const lanes (editor.get_selection ().tracks);
		for (TimeAxisView* t : lanes) {
			t->set_height_enum (h, false);
		}
	} else {
		set_height (preset_height (h), OnlySelf);
	}
}

// h is the whole new height, not a change. A negative value would wrap to a huge unsigned number,
// so it becomes 0, which set_height raises to HeightSmall.
void
TimeAxisView::idle_resize (int32_t h)
{
	set_height (h > 0 ? (uint32_t) h : 0, OnlySelf);
}

// Applies the present heights again, so that the widgets, ghosts and selection follow them. Each
// child keeps its own height.
void
TimeAxisView::reset_height ()
{
	set_height (height, OnlySelf);
	for (auto& c : children) {
		c->set_height (c->height, OnlySelf);
	}
}

// A height that is missing or does not parse falls back to HeightNormal; one that is too small is
// raised by set_height.
void
TimeAxisView::reset_visual_state ()
{
	std::string const text = gui_property ("height");
	uint32_t h;
	if (!text.empty () && Kiln::string_to_uint32 (text, h)) {
		set_height (h, OnlySelf);
	} else {
		set_height (preset_height (HeightNormal), OnlySelf);
	}
}

void
TimeAxisView::build_size_menu ()
{
	// A menu whose GTK object has been destroyed leaves a wrapper with a null gobj; that wrapper
	// is deleted and the menu built afresh.
	if (size_menu && size_menu->gobj ()) {
		return;
	}
	delete size_menu;
	size_menu = new Gtk::Menu;
	size_menu->set_name ("SorrelContextMenu");
	struct Item {
		char const* label;
		Height h;
	};
	// N_ only marks the labels for translation; the lookup happens with _ when each menu item is
	// made.
	Item const items[] = { { N_ ("Largest"), HeightLargest },
			       { N_ ("Larger"), HeightLarger },
			       { N_ ("Large"), HeightLarge },
			       { N_ ("Normal"), HeightNormal },
			       { N_ ("Small"), HeightSmall } };
	for (Item const& i : items) {
		Gtk::MenuItem* mi = Gtk::manage (new Gtk::MenuItem (_ (i.label)));
		mi->signal_activate ().connect (
			sigc::bind (sigc::mem_fun (*this, &TimeAxisView::set_height_enum), i.h, true));
		size_menu->append (*mi);
	}
	size_menu->show_all ();
}

void
TimeAxisView::set_samples_per_pixel (double spp)
{
	for (auto& c : children) {
		c->set_samples_per_pixel (spp);
	}
}

void
TimeAxisView::set_selected_points (PointSelection& points)
{
	for (auto& c : children) {
		c->set_selected_points (points);
	}
}

// Adds nothing for the lane itself: it gathers from the children that are not hidden.
void
TimeAxisView::get_selectables (SORREL::samplepos_t start, SORREL::samplepos_t end, double top, double bottom,
			       std::list<Selectable*>& results, bool within)
{
	for (auto& c : children) {
		if (!c->hidden ()) {
			c->get_selectables (start, end, top, bottom, results, within);
		}
	}
}

void
TimeAxisView::get_inverted_selectables (Selection& sel, std::list<Selectable*>& results)
{
	for (auto& c : children) {
		if (!c->hidden ()) {
			c->get_inverted_selectables (sel, results);
		}
	}
}

void
TimeAxisView::add_child (boost::shared_ptr<TimeAxisView> child)
{
	children.push_back (child);
}

// Drops this lane's reference without hiding the child, and does nothing for a lane that is not a
// child. If it was the last reference, the child's destructor unpacks its header.
void
TimeAxisView::remove_child (boost::shared_ptr<TimeAxisView> child)
{
	auto i = std::find (children.begin (), children.end (), child);
	if (i != children.end ()) {
		children.erase (i);
	}
}

// Leaves hidden children out, unlike the children member. set_height counts on this when it
// divides a total height.
TimeAxisView::Children
TimeAxisView::get_child_list () const
{
	Children shown;
	for (auto const& c : children) {
		if (!c->hidden ()) {
			shown.push_back (c);
		}
	}
	return shown;
}

bool
TimeAxisView::is_child (TimeAxisView* tav) const
{
	for (auto const& c : children) {
		if (c.get () == tav) {
			return true;
		}
	}
	return false;
}

// Finds the lane at y, here or among the children, and the layer within it; a null lane means
// none. The upper edge belongs to the lane and the lower edge does not, so a y on a border matches
// one lane.
std::pair<TimeAxisView*, double>
TimeAxisView::covers_y_position (double y) const
{
	if (_hidden) {
		return std::make_pair ((TimeAxisView*) 0, 0.0);
	}
	if (y < _y_position || y >= _y_position + height) {
		for (auto const& c : children) {
			std::pair<TimeAxisView*, double> r = c->covers_y_position (y);
			if (r.first) {
				return r;
			}
		}
		return std::make_pair ((TimeAxisView*) 0, 0.0);
	}
	TimeAxisView* self = const_cast<TimeAxisView*> (this);
	LayerDisplay const d = layer_display ();
	StreamView* r = view ();
	// Layers count upwards from the lower edge, so y is turned round into a height above it.
	double const depth = _y_position + height - y;
	if (r && d == Stacked) {
		// With a height of 100, four layers and a child height of 25, a y 10 below the top has
		// depth 90 and gives layer 3. At the very top, depth 100 gives 4, which the limit brings
		// back to 3.
		double layer = (uint32_t) (depth / r->child_height ());
		if (layer >= r->layer_count ()) {
			layer = r->layer_count () - 1;
		}
		return std::make_pair (self, layer);
	}
	if (r && d == Spaced) {
		// Whole numbers are layers and halves are the gaps around them, starting at -0.5 below the
		// lowest. With two layers and a child height of 20 in a lane of 100, the rows from the
		// bottom are -0.5, 0, 0.5, 1 and 1.5; depth 100 would give 2 and is limited to 1.5.
		double layer = (floor (depth / r->child_height ()) - 1) * 0.5;
		if (layer >= r->layer_count () - 0.5) {
			layer = r->layer_count () - 0.5;
		}
		return std::make_pair (self, layer);
	}
	return std::make_pair (self, 0.0);
}

// False only when hidden or when both ends lie on the same side of the lane, so the ends may come
// in either order. For a lane from 100 to 160, the range 50 to 100 counts and 160 to 200 does not.
bool
TimeAxisView::covered_by_y_range (double y0, double y1) const
{
	if (_hidden) {
		return false;
	}
	if (y0 < _y_position && y1 < _y_position) {
		return false;
	}
	if (y0 >= _y_position + height && y1 >= _y_position + height) {
		return false;
	}
	return true;
}

bool
TimeAxisView::touched (double top, double bottom)
{
	double const y = _y_position;
	double const h = height;
	// The three cases are the lane's upper edge inside the range, its lower edge inside the range,
	// and the range inside the lane. They need top to be no greater than bottom.
	return (top <= y && y <= bottom) || (top < y + h && y + h <= bottom) || (y < top && y + h >= bottom);
}

void
TimeAxisView::add_ghost (RegionView* rv)
{
	// A null result means no ghost was made. One that is recorded here is deleted by the
	// destructor unless erase_ghost takes it out first.
	if (GhostRegion* g = rv->add_ghost (*this)) {
		ghosts.push_back (g);
	}
}

// Leaves the ghosts list alone; erase_ghost is what takes an entry out, and it does not delete the
// ghost.
void
TimeAxisView::remove_ghost (RegionView* rv)
{
	rv->remove_ghost_in (*this);
}

void
TimeAxisView::erase_ghost (GhostRegion* g)
{
	if (in_destructor) {
		return;
	}
	auto i = std::find (ghosts.begin (), ghosts.end (), g);
	if (i != ghosts.end ()) {
		ghosts.erase (i);
	}
}

void
TimeAxisView::set_selected (bool yn)
{
	if (yn == selected ()) {
		return;
	}
	AxisView::set_selected (yn);
	if (yn) {
		time_axis_frame.set_shadow_type (Gtk::SHADOW_IN);
		time_axis_frame.set_name ("MixerStripSelectedFrame");
		controls_ebox.set_name (controls_base_selected_name);
		controls_vbox.set_name (controls_base_selected_name);
		time_axis_vbox.set_name (controls_base_selected_name);
	} else {
		time_axis_frame.set_shadow_type (Gtk::SHADOW_NONE);
		time_axis_frame.set_name (controls_base_unselected_name);
		controls_ebox.set_name (controls_base_unselected_name);
		controls_vbox.set_name (controls_base_unselected_name);
		time_axis_vbox.set_name (controls_base_unselected_name);
		// Deselecting takes the time selection down here and in the children. Selecting does not
		// draw it; that waits for show_selection.
		hide_selection ();
	}
	time_axis_frame.show ();
}

void
TimeAxisView::parameter_changed (std::string const& key)
{
	// The gap shortens the selection rectangles of audio lanes, so a selected lane redraws them.
	if (key == "vertical-region-gap" && selected ()) {
		show_selection (editor.get_selection ().time);
	}
	if (StreamView* r = view ()) {
		r->parameter_changed (key);
	}
}

void
TimeAxisView::color_handler ()
{
	for (GhostRegion* g : ghosts) {
		g->set_colors ();
	}
	for (SelectionRect* r : used_selection_rects) {
		recolor_selection_rect (r);
	}
	// Free rectangles are recoloured too, because get_selection_rect hands them out again without
	// setting their colours.
	for (SelectionRect* r : free_selection_rects) {
		recolor_selection_rect (r);
	}
}

/* selection rectangles */

void
TimeAxisView::recolor_selection_rect (SelectionRect* r)
{
	UIConfiguration& c (UIConfiguration::instance ());
	r->rect->set_fill_color (c.color_mod ("selection rect", "selection rect"));
	r->rect->set_outline_color (c.color ("selection"));
	for (Rectangle* t : { r->end_trim, r->start_trim }) {
		t->set_fill_color (c.color ("selection"));
		t->set_outline_color (c.color ("selection"));
		// The trims are given colours but drawn neither filled nor outlined; they serve as the
		// areas for the trim handlers connected in get_selection_rect.
		t->set_fill (false);
		t->set_outline (false);
	}
}

// Prefers the rectangle that last had this id, then any free one, then a new one. The result is in
// neither list, so the caller must put it back into one, or the destructor will not delete it.
SelectionRect*
TimeAxisView::get_selection_rect (uint32_t id)
{
	for (auto* l : { &used_selection_rects, &free_selection_rects }) {
		for (auto i = l->begin (); i != l->end (); ++i) {
			if ((*i)->id == id) {
				SelectionRect* r = *i;
				l->erase (i);
				return r;
			}
		}
	}
	if (free_selection_rects.empty ()) {
		SelectionRect* r = new SelectionRect;
		r->rect = new Rectangle (_selection_group, Rect ());
		r->rect->set_name ("selection rect");
		r->rect->set_outline_width (1);
		r->end_trim = new Rectangle (_selection_group, Rect ());
		r->end_trim->set_name ("selection rect end trim");
		r->start_trim = new Rectangle (_selection_group, Rect ());
		r->start_trim->set_name ("selection rect start trim");
		recolor_selection_rect (r);
		r->rect->set_outline (true);
		// Connected once, when the record is made, and kept through every reuse. The record itself
		// is bound, not its id, since the id changes when a free record is handed out.
		r->rect->Event.connect (sigc::bind (
			sigc::mem_fun (editor.canvas_events (), &CanvasEventHandler::canvas_selection_rect_event),
			r->rect, r));
		r->start_trim->Event.connect (sigc::bind (
			sigc::mem_fun (editor.canvas_events (), &CanvasEventHandler::canvas_selection_start_trim_event),
			r->rect, r));
		r->end_trim->Event.connect (sigc::bind (
			sigc::mem_fun (editor.canvas_events (), &CanvasEventHandler::canvas_selection_end_trim_event),
			r->rect, r));
		// Put on the free list so that a new record leaves by the same path as a recycled one.
		free_selection_rects.push_front (r);
	}
	SelectionRect* r = free_selection_rects.front ();
	r->id = id;
	free_selection_rects.pop_front ();
	return r;
}

void
TimeAxisView::show_selection (TimeSelection& ts)
{
	time_axis_frame.show ();

	for (auto& c : children) {
		if (c->selected () || c->propagate_time_selection ()) {
			c->show_selection (ts);
		}
	}

	if (_selection_group->visible ()) {
		// All rectangles in use go back to the free list before any range is drawn. They keep
		// their ids, so a range that is still selected gets its own rectangle again.
		while (!used_selection_rects.empty ()) {
			SelectionRect* r = used_selection_rects.front ();
			used_selection_rects.pop_front ();
			free_selection_rects.push_front (r);
			r->rect->hide ();
			r->end_trim->hide ();
			r->start_trim->hide ();
		}
		_selection_group->hide ();
	}

	_selection_group->show ();
	_selection_group->raise_to_top ();

	uint32_t gap = UIConfiguration::instance ().get_vertical_region_gap ();
	float const scale = UIConfiguration::instance ().get_ui_scale ();
	if (gap != 0 && scale > 0) {
		// Rounded up, so a gap of 3 at a scale of 1.5 is 5 pixels and a gap that is set does not
		// vanish at a small scale.
		gap = (uint32_t) ceilf (gap * scale);
	}

	bool const audio_lane = dynamic_cast<AudioTimeAxisView*> (this) != 0;

	for (SORREL::AudioRange const& range : ts) {
		SelectionRect* r = get_selection_rect (range.id);
		double const x1 = editor.sample_to_pixel (range.start);
		double const x2 = editor.sample_to_pixel (range.end);
		double y2 = (double) height - 1;
		if (audio_lane) {
			// With a height of 60 and a gap of 5, the rectangle ends at 59 - 5 = 54. If the gap
			// would use up the height, one pixel is left.
			y2 = y2 > gap ? y2 - gap : 1;
		}
		r->rect->set (Rect (x1, 0, x2, y2));
		// A range can shrink to nothing in pixels when zoomed far out. Its trims are hidden then,
		// but the rectangle is still shown.
		if (x1 >= x2) {
			r->start_trim->hide ();
			r->end_trim->hide ();
		} else {
			// The trims lie inside the range, 6 pixels at each end, so they overlap when it is
			// narrower than 12: from 100 to 108 they cover 100 to 106 and 102 to 108.
			// order_selection_trims settles which is on top.
			r->start_trim->set (Rect (x1, 0, x1 + 6, y2));
			r->end_trim->set (Rect (x2 - 6, 1, x2, y2));
			r->start_trim->show ();
			r->end_trim->show ();
		}
		r->rect->show ();
		used_selection_rects.push_back (r);
	}
}

void
TimeAxisView::reshow_selection (TimeSelection& ts)
{
	show_selection (ts);
	for (auto& c : children) {
		if (c->selected () || c->propagate_time_selection ()) {
			c->show_selection (ts);
		}
	}
}

// Rectangles are kept for reuse, not deleted. All children are told, even those that
// show_selection would have passed over.
void
TimeAxisView::hide_selection ()
{
	if (_selection_group->visible ()) {
		while (!used_selection_rects.empty ()) {
			SelectionRect* r = used_selection_rects.front ();
			used_selection_rects.pop_front ();
			free_selection_rects.push_front (r);
			r->rect->hide ();
			r->end_trim->hide ();
			r->start_trim->hide ();
		}
		_selection_group->hide ();
	}
	for (auto& c : children) {
		c->hide_selection ();
	}
}

void
TimeAxisView::order_selection_trims (Item* trim, bool end_on_top)
{
	for (SelectionRect* r : used_selection_rects) {
		if (r->start_trim == trim || r->end_trim == trim) {
			// The item raised last ends on top, so the rectangle goes first to stay beneath both
			// trims.
			r->rect->raise_to_top ();
			if (end_on_top) {
				r->start_trim->raise_to_top ();
				r->end_trim->raise_to_top ();
			} else {
				r->end_trim->raise_to_top ();
				r->start_trim->raise_to_top ();
			}
			return;
		}
	}
}

void
TimeAxisView::show_timestretch (SORREL::samplepos_t start, SORREL::samplepos_t end, int layers, int layer)
{
	for (auto& c : children) {
		c->show_timestretch (start, end, layers, layer);
	}
}

void
TimeAxisView::hide_timestretch ()
{
	for (auto& c : children) {
		c->hide_timestretch ();
	}
}

/* header interaction */

bool
TimeAxisView::maybe_set_cursor (int y)
{
	Glib::RefPtr<Gdk::Window> win = controls_ebox.get_window ();
	int const h = controls_ebox.get_allocation ().get_height ();
	// The lowest quarter of the header is the resize zone: at a height of 60 it starts at y 46.
	// The result is true inside the zone, and also for the call that puts the old cursor back
	// after leaving it.
	if (y > (int) floor (h * 0.75)) {
		if (!have_preresize_cursor && win) {
			preresize_cursor = gdk_window_get_cursor (win->gobj ());
			// A flag is needed because the saved cursor may be null, which is a valid value:
			// setting it makes the window use its parent's cursor.
			have_preresize_cursor = true;
			GdkCursor* c = gdk_cursor_new (GDK_SB_V_DOUBLE_ARROW);
			gdk_window_set_cursor (win->gobj (), c);
			gdk_cursor_unref (c);
		}
		return true;
	}
	if (have_preresize_cursor) {
		if (win) {
			gdk_window_set_cursor (win->gobj (), preresize_cursor);
		}
		have_preresize_cursor = false;
		return true;
	}
	return false;
}

bool
TimeAxisView::controls_ebox_button_press (GdkEventButton* ev)
{
	if (((ev->button == 1 && ev->type == GDK_2BUTTON_PRESS) || Guikit::Keyboard::is_edit_event (ev)) &&
	    name_label.is_ancestor (controls_ebox)) {
		int x, y;
		controls_ebox.translate_coordinates (name_label, (int) ev->x, (int) ev->y, x, y);
		Gtk::Allocation const a = name_label.get_allocation ();
		if (x > 0 && x < a.get_width () && y > 0 && y < a.get_height ()) {
			begin_name_edit ();
			// Stops the release that follows from selecting the lane or opening the menu; the next
			// press that starts no edit allows it again.
			ebox_release_can_act = false;
			return true;
		}
	}
	ebox_release_can_act = true;
	if (maybe_set_cursor ((int) ev->y)) {
		// Root coordinates are used because the header itself changes size during the drag. A
		// value of 0 or more means that a drag is under way, -1 that none is.
		resize_drag_start = ev->y_root;
	}
	return true;
}

bool
TimeAxisView::controls_ebox_motion (GdkEventMotion* ev)
{
	if (resize_drag_start < 0) {
		maybe_set_cursor ((int) ev->y);
	} else {
		editor.maybe_autoscroll (false, true, true);
		// Sends the change since the last event, not since the press: from 500 to 507 and then to
		// 503 sends 7 and then -4.
		editor.add_to_idle_resize (this, (int32_t) floor (ev->y_root - resize_drag_start));
		resize_drag_start = ev->y_root;
		did_resize = true;
	}
	gdk_event_request_motions (ev);
	return true;
}

// Restores the cursor but leaves resize_drag_start alone, so a drag goes on when the pointer
// leaves the header.
bool
TimeAxisView::controls_ebox_leave (GdkEventCrossing*)
{
	if (have_preresize_cursor) {
		if (Glib::RefPtr<Gdk::Window> win = controls_ebox.get_window ()) {
			gdk_window_set_cursor (win->gobj (), preresize_cursor);
		}
		have_preresize_cursor = false;
	}
	return true;
}

bool
TimeAxisView::controls_ebox_button_release (GdkEventButton* ev)
{
	if (resize_drag_start >= 0) {
		if (have_preresize_cursor) {
			if (Glib::RefPtr<Gdk::Window> win = controls_ebox.get_window ()) {
				gdk_window_set_cursor (win->gobj (), preresize_cursor);
			}
			preresize_cursor = 0;
			have_preresize_cursor = false;
		}
		editor.stop_canvas_autoscroll ();
		resize_drag_start = -1;
		// A release after real movement ends the drag and nothing more. A press in the resize zone
		// without movement falls through and counts as a click.
		if (did_resize) {
			did_resize = false;
			return true;
		}
	}
	if (!ebox_release_can_act) {
		return true;
	}
	switch (ev->button) {
	case 1:
		if (selectable ()) {
			selection_click (ev);
		}
		break;
	case 3:
		popup_display_menu (ev->time);
		break;
	}
	return true;
}

bool
TimeAxisView::controls_ebox_scroll (GdkEventScroll* ev)
{
	if (Guikit::Keyboard::modifier_state_equals (ev->state, Guikit::Keyboard::ScrollZoomVerticalModifier)) {
		if (ev->direction == GDK_SCROLL_UP || ev->direction == GDK_SCROLL_DOWN) {
			// The first lane scrolled stays the target for as long as the editor remembers it,
			// even when the resizing brings another lane under the pointer.
			if (!editor.stepping_axis_view ()) {
				editor.set_stepping_axis_view (this);
			}
			editor.stepping_axis_view ()->step_height (ev->direction == GDK_SCROLL_DOWN);
			return true;
		}
	}
	return editor.canvas_events ().canvas_scroll_event (ev, false);
}

void
TimeAxisView::selection_click (GdkEventButton* ev)
{
	Selection::Operation const op = Selection::operation_for (ev->state);
	editor.set_selected_track (*this, op, false);
}

// A lane already selected is left as it is, so opening its menu keeps a selection of several
// lanes; otherwise this lane replaces the selection.
void
TimeAxisView::conditionally_add_to_selection ()
{
	if (selectable () && !editor.get_selection ().selected (this)) {
		editor.set_selected_track (*this, Selection::Set, false);
	}
}

// Leaves the new menu empty; popup_display_menu opens a menu only if it has items.
void
TimeAxisView::build_display_menu ()
{
	delete display_menu;
	display_menu = new Gtk::Menu;
	display_menu->set_name ("SorrelContextMenu");
}

void
TimeAxisView::drop_display_menu ()
{
	delete display_menu;
	display_menu = 0;
}

void
TimeAxisView::popup_display_menu (guint32 when)
{
	conditionally_add_to_selection ();
	build_display_menu ();
	if (!display_menu->items ().empty ()) {
		display_menu->popup (1, when);
	}
}

void
TimeAxisView::begin_name_edit ()
{
	if (!can_edit_name ()) {
		return;
	}
	// A lane whose header is not packed in a window has nowhere to place the entry, so no edit
	// starts.
	Gtk::Window* top = controls_parent ? dynamic_cast<Gtk::Window*> (controls_parent->get_toplevel ()) : 0;
	if (!top) {
		return;
	}
	FloatingTextEntry* fte = new FloatingTextEntry (top, name ());
	fte->set_name ("TrackNameEditor");
	fte->edit_finished.connect (sigc::mem_fun (*this, &TimeAxisView::end_name_edit));

	int x, y, wx, wy;
	name_label.translate_coordinates (*top, 0, 0, x, y);
	top->get_window ()->get_origin (wx, wy);
	// The label's place in the window is added to the window's origin on the screen: an origin of
	// 200, 100 and a label at 10, 40 put the entry at 210, 140.
	fte->move (wx + x, wy + y);
	fte->present ();
}

// A next_direction of 0 ends here, a positive one goes on to the next lane down the list and a
// negative one to the lane before. A name that name_entry_changed turns down stops the move.
void
TimeAxisView::end_name_edit (std::string text, int next_direction)
{
	if (!name_entry_changed (text)) {
		return;
	}
	if (next_direction == 0) {
		return;
	}
	TrackViewList const& all (editor.get_track_views ());
	auto i = std::find (all.begin (), all.end (), this);
	if (i == all.end ()) {
		return;
	}
	// Passes over hidden lanes and tracks with record enabled, so the edit moves to the nearest
	// other lane in that direction.
	auto skip = [] (TimeAxisView* t) {
		if (t->hidden ()) {
			return true;
		}
		RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (t);
		if (rtv && rtv->is_track ()) {
			boost::shared_ptr<SORREL::Track> tr = rtv->track ();
			return tr && tr->rec_enable_control ()->get_value () != 0;
		}
		return false;
	};
	TimeAxisView* found = 0;
	if (next_direction > 0) {
		for (++i; i != all.end (); ++i) {
			if (!skip (*i)) {
				found = *i;
				break;
			}
		}
	} else {
		// Steps back before testing, so the first lane in the list is tried as well. Neither
		// direction wraps round at the end.
		while (i != all.begin ()) {
			--i;
			if (!skip (*i)) {
				found = *i;
				break;
			}
		}
	}
	if (!found) {
		return;
	}
	// Comes before the edit because begin_name_edit places its entry from the label's position at
	// that moment.
	editor.ensure_time_axis_view_is_visible (*found, false);
	found->begin_name_edit ();
}
