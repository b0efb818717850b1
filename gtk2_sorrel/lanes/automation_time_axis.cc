/*
 * Runs one automation lane below a parent track, with its controls, menu and canvas. The data
 * comes either from the control's own list, drawn as a single line, or from the track's regions
 * through a stream view, and requests go to whichever of the two exists. Changes to the control's
 * list return by signal and refresh the dropdown and menu, while a region lane refreshes them
 * itself. Edits are stored as before and after states of a list. Adding a point and clearing open
 * their own undo step; cut and paste only add commands to the step the caller has open.
 */
#include "lanes/automation_time_axis.h"

#include <cairo.h>

#include <gtkmm/drawingarea.h>
#include <gtkmm/separator.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "kiln/memento_command.h"
#include "kiln/string_convert.h"
#include "kiln/xml++.h"
#include "sorrel/automatable.h"
#include "sorrel/automation_control.h"
#include "sorrel/event_type_map.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/stripable.h"
#include "sorrel/track.h"
#include "tableau/canvas.h"
#include "tableau/rectangle.h"

#include "config/gui_object_state.h"
#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "config/utils.h"
#include "lanes/automation_controller.h"
#include "lanes/automation_line.h"
#include "lanes/automation_region_view.h"
#include "lanes/automation_streamview.h"
#include "lanes/canvas_event_handler.h"
#include "lanes/ghostregion.h"
#include "lanes/paste_context.h"
#include "lanes/point_selection.h"
#include "lanes/public_editor.h"
#include "lanes/region_view.h"
#include "lanes/route_time_axis.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/stripable_time_axis.h"

using namespace SorrelCanvas;
using SORREL::samplepos_t;

namespace {

/* the hide button's cross */
void
render_hide_icon (cairo_t* cr, int w, int h, uint32_t fg, void*)
{
	// The arms reach a quarter of the shorter side from the centre: in a 16 by 16 button the cross
	// runs from 4 to 12 both ways.
	const double s = std::min (w, h) * 0.25;
	const double cx = w * 0.5, cy = h * 0.5;
	// The colour is packed with red in the top byte and alpha in the lowest, so 0xff000080 gives
	// full red at about half opacity.
	cairo_set_source_rgba (cr, ((fg >> 24) & 0xff) / 255.0, ((fg >> 16) & 0xff) / 255.0, ((fg >> 8) & 0xff) / 255.0,
			       (fg & 0xff) / 255.0);
	cairo_set_line_width (cr, 1.5);
	cairo_move_to (cr, cx - s, cy - s);
	cairo_line_to (cr, cx + s, cy + s);
	cairo_move_to (cr, cx + s, cy - s);
	cairo_line_to (cr, cx - s, cy + s);
	cairo_stroke (cr);
}

} // namespace

AutomationTimeAxisView::AutomationTimeAxisView (SORREL::Session* s, boost::shared_ptr<SORREL::Stripable> strip,
						boost::shared_ptr<SORREL::Automatable> a,
						boost::shared_ptr<SORREL::AutomationControl> c, Tessera::Parameter p,
						PublicEditor& e, TimeAxisView& parent, bool show_regions,
						SorrelCanvas::Canvas& canvas, std::string const& nom,
						std::string const& nomparent)
	: SessionHandlePtr (s)
	, TimeAxisView (s, e, &parent, canvas)
	, _stripable (strip)
	, _control (c)
	, _automatable (a)
	, _parameter (p)
	, _base_rect (0)
	, _height_never_set (true)
	, _manual_item (0)
	, _play_item (0)
	, _touch_item (0)
	, _write_item (0)
	, _latch_item (0)
	, _discrete_item (0)
	, _linear_item (0)
	, _logarithmic_item (0)
	, _exponential_item (0)
	, _shows_regions (show_regions)
	, _view (0)
	, _updating_state_items (false)
	, _updating_mode_items (false)
{
	// A parent name goes on its own line above the lane's name in the label, but before a colon in
	// the tooltip.
	if (nomparent.empty ()) {
		controls_ebox.set_tooltip_text (nom);
		_display_name = nom;
	} else {
		controls_ebox.set_tooltip_text (nomparent + ": " + nom);
		_display_name = nomparent + "\n" + nom;
	}
	const std::string sname = strip ? strip->name () : std::string ();
	_canvas_display->set_name (string_compose ("main for auto %2/%1", _display_name, sname));
	_selection_group->set_name (string_compose ("selections for auto %2/%1", _display_name, sname));
	_ghost_group->set_name (string_compose ("ghosts for auto %2/%1", _display_name, sname));

	// The control may be null. The lane then has no controller, and no line of its own further
	// down.
	if (_control) {
		_controller = AutomationController::create (_control->parameter (), _control->desc (), _control, false);
	}

	// Made with no height and given one by set_height below, which uses this rectangle without a
	// check, so it has to exist before that call.
	_base_rect = new Rectangle (_canvas_display, Rect (0, 0, COORD_MAX, 0));
	_base_rect->set_name (string_compose ("base rect for %1", _display_name));
	_base_rect->set_outline (false);
	RouteTimeAxisView* parent_lane = dynamic_cast<RouteTimeAxisView*> (&parent);
	const char* fill = parent_lane && parent_lane->is_midi_track () ? "midi automation track fill"
									: "audio automation track fill";
	_base_rect->set_fill_color (UIConfiguration::instance ().color_mod (fill, "automation track fill"));
	_base_rect->set_data ("trackview", this);
	_base_rect->Event.connect ([this] (GdkEvent* ev) {
		return editor.canvas_events ().canvas_automation_track_event (ev, _base_rect, this);
	});
	/* under the line and the selection */
	_base_rect->lower_to_bottom ();

	_state_dropdown.add_menu_elem (automation_state_off_string (),
				       [this] () { set_automation_state (SORREL::Off); });
	_state_dropdown.add_menu_elem (_ ("Play"), [this] () { set_automation_state (SORREL::Play); });
	// MIDI channel parameters get only Off and Play. build_display_menu makes the same choice, and
	// the two have to agree.
	if (!midi_channel_parameter ()) {
		_state_dropdown.add_menu_elem (_ ("Write"), [this] () { set_automation_state (SORREL::Write); });
		_state_dropdown.add_menu_elem (_ ("Touch"), [this] () { set_automation_state (SORREL::Touch); });
		_state_dropdown.add_menu_elem (_ ("Latch"), [this] () { set_automation_state (SORREL::Latch); });
	}
	_state_dropdown.set_sizing_text (_ ("Mgnual"));

	_hide_button.set_icon (render_hide_icon, 0);
	// The cast gives both entries one pointer type, which the braced list needs for its elements.
	for (SorrelWidgets::SorrelButton* b : { (SorrelWidgets::SorrelButton*) &_state_dropdown, &_hide_button }) {
		b->set_name ("route button");
		b->unset_flags (Gtk::CAN_FOCUS);
	}
	// Keeps a show_all on a parent widget from showing the table, whose visibility follows the
	// lane's height in set_height.
	controls_table.set_no_show_all ();
	_state_dropdown.set_tooltip_text (_ ("automation state"));
	_hide_button.set_tooltip_text (_ ("hide track"));

	// A height stored for this lane wins. When it is absent or does not parse as a number, the
	// normal preset is used.
	uint32_t h = 0;
	const std::string hp = gui_property ("height");
	if (hp.empty () || !Kiln::string_to_uint32 (hp, h)) {
		h = preset_height (HeightNormal);
	}
	set_height (h, TotalHeight);

	name_label.set_tooltip_text ("");
	// A GTK widget can have only one parent, so the label has to leave its present container
	// before it is attached to the table below.
	if (Gtk::Container* pc = name_label.get_parent ()) {
		pc->remove (name_label);
	}
	name_label.set_text (_display_name);
	name_label.set_alignment (Gtk::ALIGN_LEFT, Gtk::ALIGN_CENTER);
	name_label.set_name ("TrackParameterName");
	name_label.set_ellipsize (Pango::ELLIPSIZE_END);

	controls_table.set_border_width (1);
	controls_table.attach (_hide_button, 1, 2, 0, 1, Gtk::SHRINK, Gtk::SHRINK, 0, 0);
	controls_table.attach (name_label, 2, 3, 1, 3, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND, 2, 0);
	controls_table.attach (_state_dropdown, 3, 4, 2, 3, Gtk::SHRINK, Gtk::SHRINK, 0, 0);

	Gtk::DrawingArea* blank = Gtk::manage (new Gtk::DrawingArea ());
	RouteTimeAxisView* rtv = dynamic_cast<RouteTimeAxisView*> (&parent);
	if (rtv) {
		if (rtv->is_audio_track ()) {
			blank->set_name ("AudioTrackControlsBaseUnselected");
		} else if (rtv->is_midi_track ()) {
			blank->set_name ("MidiTrackControlsBaseUnselected");
		} else {
			blank->set_name ("AudioBusControlsBaseUnselected");
		}
	} else {
		blank->set_name ("UnknownControlsBaseUnselected");
	}
	Gtk::VSeparator* sep = Gtk::manage (new Gtk::VSeparator ());
	sep->set_name ("TrackSeparator");
	sep->set_size_request (1, -1);
	top_hbox.pack_start (*blank, false, false);
	top_hbox.pack_start (*sep, false, false);
	// The strip and the separator were packed last, so they are moved in front of the lane's own
	// controls.
	top_hbox.reorder_child (*blank, 0);
	top_hbox.reorder_child (*sep, 1);
	top_hbox.reorder_child (time_axis_vbox, 2);
	// Sharing a size group with the hide button makes the blank strip ask for the same size as the
	// button.
	controls_button_size_group->add_widget (_hide_button);
	controls_button_size_group->add_widget (*blank);
	blank->show ();
	sep->show ();
	name_label.show ();
	_hide_button.show ();

	if (_controller) {
		_controller->disable_vertical_scroll ();
		controls_table.attach (*_controller, 2, 4, 0, 1, Gtk::FILL | Gtk::EXPAND, Gtk::FILL | Gtk::EXPAND, 0,
				       0);
		_controller->show_all ();
	}
	controls_table.show ();

	_hide_button.signal_clicked.connect (sigc::mem_fun (*this, &AutomationTimeAxisView::hide_clicked));

	controls_base_selected_name = "AutomationTrackControlsBaseSelected";
	controls_base_unselected_name = "AutomationTrackControlsBase";
	controls_ebox.set_name (controls_base_unselected_name);
	time_axis_frame.set_name (controls_base_unselected_name);

	// A lane that does not show regions draws the control's own list. The line is configured first
	// and then handed to add_line, which gives it its height and connects the list's signals.
	if (!_shows_regions && _control) {
		boost::shared_ptr<AutomationLine> line (
			new AutomationLine (SORREL::EventTypeMap::instance ().to_symbol (_parameter), *this,
					    *_canvas_display, _control->alist (), _control->desc ()));
		line->set_line_color (UIConfiguration::instance ().color ("processor automation line"));
		line->set_fill (true);
		line->queue_reset ();
		add_line (line);
	}

	// Only a route parent gets a stream view, since the constructor of that view dereferences the
	// parent as a RouteTimeAxisView.
	if (_shows_regions && dynamic_cast<RouteTimeAxisView*> (&parent)) {
		_view = new AutomationStreamView (*this);
		_view->attach ();
	}

	// Sets the dropdown's first text. For a region lane this is the first call; the menu items are
	// still null here and are passed over.
	automation_state_changed ();

	UIConfiguration::instance ().ColorsChanged.connect (
		sigc::mem_fun (*this, &AutomationTimeAxisView::color_handler));
	// The lane holds a shared pointer to the stripable, so it has to let go when the stripable
	// asks its holders to drop their references.
	if (_stripable) {
		_stripable->DropReferences.connect (
			_stripable_drop_connection, invalidator (*this), [this] () { route_going_away (); },
			Guikit::UI::instance ());
	}
}

AutomationTimeAxisView::~AutomationTimeAxisView ()
{
	// A stripable that went first has already had its stored state removed by route_going_away,
	// which also left this pointer null.
	if (_stripable) {
		gui_object_state ().remove_node (state_id ());
		clear_property_cache ();
	}
	// Sent before the view and the line are destroyed, so receivers can still reach both through
	// the lane.
	CatchDeletion (this); /* EMIT SIGNAL */
	delete _view;
	_line.reset ();
}

bool
AutomationTimeAxisView::set_marked_for_display (bool yn)
{
	bool const changed = TimeAxisView::set_marked_for_display (yn);
	StreamView* sv = parent ? parent->view () : 0;
	// Showing the lane adds a ghost for each of the parent's region views that has none yet. The
	// return inside the loop only ends the work for that one view, so showing the lane again makes
	// no second ghost.
	if (yn && sv) {
		sv->foreach_regionview ([this] (RegionView* rv) {
			for (GhostRegion* g : ghosts) {
				if (&g->owner_view () == rv) {
					return;
				}
			}
			add_ghost (rv);
		});
	}
	return changed;
}

/* ---- identity ---- */

Gdk::Color
AutomationTimeAxisView::color () const
{
	return SORREL_UI_UTILS::gdk_color_from_rgb (_stripable->presentation_info ().color ());
}

// A range test over the enum: it holds only as long as the channel message types stay contiguous
// between these two values.
bool
AutomationTimeAxisView::midi_channel_parameter () const
{
	return _parameter.type () >= SORREL::MidiCCAutomation &&
	       _parameter.type () <= SORREL::MidiChannelPressureAutomation;
}

bool
AutomationTimeAxisView::propagate_time_selection () const
{
	return midi_channel_parameter ();
}

// The key under which the lane's GUI state is stored. A parameter of the stripable itself is named
// by the stripable's ID and type/id/channel; a control that belongs to another automatable is
// named by the control's own ID. parse_state_id reads both forms, so a change to the format has to
// be made in both places.
std::string
AutomationTimeAxisView::state_id () const
{
	SORREL::Automatable* own = dynamic_cast<SORREL::Automatable*> (_stripable.get ());
	if (_parameter.type () != 0 && _stripable && own && own == _automatable.get ()) {
		return string_compose ("automation %1 %2/%3/%4", _stripable->id ().to_s (), _parameter.type (),
				       _parameter.id (), (int) _parameter.channel ());
	} else if (_control && (own != _automatable.get () || !_automatable)) {
		return string_compose ("automation %1", _control->id ().to_s ());
	}
	Kiln::error << "Automation time axis has no state ID" << endmsg;
	return "";
}

// Reads what state_id writes. Returns false when the first word is not "automation"; with just two
// words it gives the ID and sets has_parameter to false, leaving parameter untouched.
bool
AutomationTimeAxisView::parse_state_id (std::string const& str, Kiln::ID& id, bool& has_parameter,
					Tessera::Parameter& parameter)
{
	std::istringstream in (str);
	std::string a, b, c;
	in >> a >> b >> c;
	if (a != "automation") {
		return false;
	}
	id = Kiln::ID (b);
	if (c.empty ()) {
		has_parameter = false;
		return true;
	}
	has_parameter = true;
	/* type/id/channel; missing parts count 0 */
	uint32_t part[3] = { 0, 0, 0 };
	std::istringstream ps (c);
	std::string piece;
	for (int i = 0; i < 3 && std::getline (ps, piece, '/'); ++i) {
		Kiln::string_to_uint32 (piece, part[i]);
	}
	// The text has the id before the channel, but the constructor takes the channel first.
	// "7/10/2" becomes type 7, channel 2 and id 10.
	parameter = Tessera::Parameter (part[0], (uint8_t) part[2], part[1]);
	return true;
}

int
AutomationTimeAxisView::set_state_2X (XMLNode const& node, int)
{
	if (node.name () != "gain" || _parameter != Tessera::Parameter (SORREL::GainAutomation)) {
		return 0;
	}
	std::string shown;
	bool yn = false;
	std::string text;
	// An absent or unreadable value hides the lane. A readable yes shows it, and a readable no
	// leaves the stored property as it is.
	if (!node.get_property ("shown", shown) || !Kiln::string_to_bool (shown, yn)) {
		Kiln::bool_to_string (false, text);
		set_gui_property ("visible", text);
	} else if (yn) {
		_canvas_display->show ();
		Kiln::bool_to_string (true, text);
		set_gui_property ("visible", text);
	}
	return 0;
}

/* ---- height and pointer ---- */

void
AutomationTimeAxisView::set_height (uint32_t h, TrackHeightMode m)
{
	// Compared before the base class runs, because that call updates height. The flag makes the
	// first call count as a change even if the value happens to match.
	const bool changed = h != height || _height_never_set;
	TimeAxisView::set_height (h, m);
	// Takes the height back from the base class, so everything below uses the value it settled on
	// and not the one asked for.
	h = height;
	_base_rect->set_y1 (h);
	if (_line) {
		// The line is a little lower than the lane, and the fraction is cut off: a lane of 60
		// gives a line of 57. add_line uses the same formula.
		_line->set_height ((uint32_t) (h - 2.5));
	}
	if (_view) {
		_view->set_height (h);
		for (RegionView* rv : _view->region_view_list ()) {
			rv->set_height (h);
		}
	}
	if (h >= preset_height (HeightNormal)) {
		_state_dropdown.show ();
		name_label.show ();
		_hide_button.show ();
	} else if (h >= preset_height (HeightSmall)) {
		controls_table.hide ();
		_state_dropdown.hide ();
		name_label.hide ();
	}
	if (h >= preset_height (HeightNormal)) {
		controls_table.show ();
	}
	_height_never_set = false;
	// Reported only on a real change and while the lane is visible, as a hidden lane takes no room
	// in the track list.
	if (changed && _canvas_display->visible () && _stripable) {
		_stripable->gui_changed ("visible_tracks", (void*) 0); /* EMIT SIGNAL */
	}
}

void
AutomationTimeAxisView::set_samples_per_pixel (double spp)
{
	TimeAxisView::set_samples_per_pixel (spp);
	if (_line) {
		_line->reset ();
	}
	if (_view) {
		_view->set_samples_per_pixel (spp);
	}
}

void
AutomationTimeAxisView::entered ()
{
	if (_line) {
		_line->track_entered ();
	}
	if (_view) {
		_view->foreach_regionview ([] (RegionView* rv) { rv->entered (); });
	}
}

void
AutomationTimeAxisView::exited ()
{
	if (_line) {
		_line->track_exited ();
	}
	if (_view) {
		_view->foreach_regionview ([] (RegionView* rv) { rv->exited (); });
	}
}

void
AutomationTimeAxisView::route_going_away ()
{
	// Has to come before the reset below, because state_id may build the key from the stripable's
	// ID. The destructor then finds a null stripable and skips this step.
	gui_object_state ().remove_node (state_id ());
	clear_property_cache ();
	_stripable.reset ();
}

/* ---- state, interpolation and menu ---- */

std::string
AutomationTimeAxisView::automation_state_off_string () const
{
	return midi_channel_parameter () ? Q_ ("Automation|Off") : Q_ ("Automation|Manual");
}

// A region lane answers from its regions and a plain lane from the control's list. A lane with
// neither counts as Off.
SORREL::AutoState
AutomationTimeAxisView::current_state () const
{
	if (_view) {
		return _view->automation_state ();
	}
	if (_line && _control) {
		return _control->alist ()->automation_state ();
	}
	return SORREL::Off;
}

void
AutomationTimeAxisView::automation_state_changed ()
{
	// Only the low four bits are compared with the table, so flags above them do not prevent a
	// match.
	const SORREL::AutoState state = SORREL::AutoState (current_state () & 0xf);
	struct Row {
		SORREL::AutoState state;
		bool manual, play, write, touch, latch;
	} const rows[] = {
		{ SORREL::Off, true, false, false, false, false },
		{ SORREL::Write, false, false, true, false, false },
		{ SORREL::Touch, false, false, false, true, false },
		{ SORREL::Play, false, true, false, false, false },
		{ SORREL::Latch, false, false, false, false, true },
	};
	for (Row const& r : rows) {
		if (r.state != state) {
			continue;
		}
		_state_dropdown.set_text (state == SORREL::Off ? automation_state_off_string ()
							       : _ (SORREL::auto_state_to_string (state).c_str ()));
		// set_active fires the toggled handlers, which call set_automation_state. While this flag
		// is up that method returns at once, so showing a state does not set it again.
		_updating_state_items = true;
		// The items exist only after build_display_menu has run. The write, touch and latch items
		// are made together, so testing one of them covers all three.
		if (_manual_item) {
			_manual_item->set_active (r.manual);
			_play_item->set_active (r.play);
		}
		if (_touch_item) {
			_write_item->set_active (r.write);
			_touch_item->set_active (r.touch);
			_latch_item->set_active (r.latch);
		}
		_updating_state_items = false;
		return;
	}
	_state_dropdown.set_text ("???");
}

void
AutomationTimeAxisView::set_automation_state (SORREL::AutoState state)
{
	if (_updating_state_items) {
		return;
	}
	// No list signal is connected for a region lane, so the dropdown and menu are refreshed here
	// by hand. On a plain lane the signal connected in add_line does that.
	if (_view) {
		_view->set_automation_state (state);
		automation_state_changed ();
		return;
	}
	/* the control is the automatable's for this parameter */
	if (_control) {
		_control->set_automation_state (state);
		if (_session) {
			_session->set_dirty ();
		}
	}
}

Gtk::CheckMenuItem*
AutomationTimeAxisView::state_item (SORREL::AutoState s) const
{
	switch (s) {
	case SORREL::Off:
		return _manual_item;
	case SORREL::Play:
		return _play_item;
	case SORREL::Write:
		return _write_item;
	case SORREL::Touch:
		return _touch_item;
	case SORREL::Latch:
		return _latch_item;
	}
	return 0;
}

// Returns 0 for a style the menu does not offer, and for every style before the menu is built;
// interpolation_changed then simply marks nothing.
Gtk::RadioMenuItem*
AutomationTimeAxisView::interpolation_item (Tessera::ControlList::InterpolationStyle s) const
{
	switch (s) {
	case Tessera::ControlList::Discrete:
		return _discrete_item;
	case Tessera::ControlList::Linear:
		return _linear_item;
	case Tessera::ControlList::Logarithmic:
		return _logarithmic_item;
	case Tessera::ControlList::Exponential:
		return _exponential_item;
	default:
		return 0;
	}
}

// Builds the menu with items for the lane's state and, where there is a choice, its interpolation.
// The item pointers kept here are what automation_state_changed and interpolation_changed tick
// later, so each one has to be set or cleared in every branch.
void
AutomationTimeAxisView::build_display_menu ()
{
	TimeAxisView::build_display_menu ();
	Gtk::Menu* m = display_menu;

	auto item = [] (Gtk::Menu* menu, std::string const& label, sigc::slot<void> const& act) {
		Gtk::MenuItem* i = Gtk::manage (new Gtk::MenuItem (label));
		i->signal_activate ().connect (act);
		menu->append (*i);
		i->show ();
	};
	auto separator = [] (Gtk::Menu* menu) {
		Gtk::SeparatorMenuItem* s = Gtk::manage (new Gtk::SeparatorMenuItem ());
		menu->append (*s);
		s->show ();
	};
	item (m, _ ("Hide"), sigc::mem_fun (*this, &AutomationTimeAxisView::hide_clicked));
	separator (m);
	item (m, _ ("Clear"), sigc::mem_fun (*this, &AutomationTimeAxisView::clear_clicked));
	separator (m);

	Gtk::Menu* auto_state_menu = Gtk::manage (new Gtk::Menu ());
	auto_state_menu->set_name ("SorrelContextMenu");
	auto check = [this, auto_state_menu] (std::string const& label, SORREL::AutoState st) {
		Gtk::CheckMenuItem* i = Gtk::manage (new Gtk::CheckMenuItem (label));
		// The signal fires for ticking and unticking alike. Only the newly ticked item acts, so
		// one change of state makes one request.
		i->signal_toggled ().connect ([this, i, st] () {
			if (i->get_active ()) {
				set_automation_state (st);
			}
		});
		auto_state_menu->append (*i);
		i->show ();
		return i;
	};
	_manual_item = check (automation_state_off_string (), SORREL::Off);
	_play_item = check (_ ("Play"), SORREL::Play);
	if (!midi_channel_parameter ()) {
		_write_item = check (_ ("Write"), SORREL::Write);
		_touch_item = check (_ ("Touch"), SORREL::Touch);
		_latch_item = check (_ ("Latch"), SORREL::Latch);
	} else {
		_write_item = _touch_item = _latch_item = 0;
	}
	Gtk::MenuItem* state = Gtk::manage (new Gtk::MenuItem (_ ("State")));
	state->set_submenu (*auto_state_menu);
	m->append (*state);
	state->show ();

	/* a region lane's style is its regions' */
	const Tessera::ControlList::InterpolationStyle style =
		_view ? _view->interpolation ()
		      : (_control ? _control->alist ()->interpolation () : Tessera::ControlList::Linear);

	Gtk::Menu* am = Gtk::manage (new Gtk::Menu ());
	am->set_name ("SorrelContextMenu");
	Gtk::RadioMenuItem::Group group;
	auto radio = [this, am, &group] (std::string const& label, Tessera::ControlList::InterpolationStyle st) {
		Gtk::RadioMenuItem* i = Gtk::manage (new Gtk::RadioMenuItem (group, label));
		i->signal_toggled ().connect ([this, i, st] () {
			if (i->get_active () && !_updating_mode_items) {
				set_interpolation (st);
			}
		});
		am->append (*i);
		i->show ();
		return i;
	};
	// Cleared first, since each branch below creates only some of them and interpolation_item must
	// not return one from an earlier menu.
	_discrete_item = _logarithmic_item = _exponential_item = 0;
	if (midi_channel_parameter ()) {
		_discrete_item = radio (_ ("Discrete"), Tessera::ControlList::Discrete);
		_linear_item = radio (_ ("Linear"), Tessera::ControlList::Linear);
		Gtk::MenuItem* mode = Gtk::manage (new Gtk::MenuItem (_ ("Mode")));
		mode->set_submenu (*am);
		m->append (*mode);
		mode->show ();
	} else {
		_linear_item = radio (_ ("Linear"), Tessera::ControlList::Linear);
		// At most one alternative to Linear is offered: Logarithmic when the control's description
		// asks for it, otherwise Exponential when the line uses gain mapping.
		if (_control && _control->desc ().logarithmic) {
			_logarithmic_item = radio (_ ("Logarithmic"), Tessera::ControlList::Logarithmic);
		}
		if (_line && _line->get_uses_gain_mapping () && !(_control && _control->desc ().logarithmic)) {
			_exponential_item = radio (_ ("Exponential"), Tessera::ControlList::Exponential);
		}
		if (_logarithmic_item || _exponential_item) {
			Gtk::MenuItem* ip = Gtk::manage (new Gtk::MenuItem (_ ("Interpolation")));
			ip->set_submenu (*am);
			m->append (*ip);
			ip->show ();
		} else {
			// With Linear alone there is nothing to choose. The menu was never attached to a
			// parent that would destroy it, so it is deleted here, and the pointer to its Linear
			// item is cleared along with it.
			delete am;
			_linear_item = 0;
		}
	}

	// Ticks the current state and style once all items exist. Both calls hold their guard flag up
	// meanwhile, so nothing is written back to the lists.
	automation_state_changed ();
	interpolation_changed (style);
}

void
AutomationTimeAxisView::set_interpolation (Tessera::ControlList::InterpolationStyle style)
{
	/* a region lane sets its regions' lists, not the track's own */
	if (_view) {
		_view->set_interpolation (style);
	} else if (_control) {
		_control->alist ()->set_interpolation (style);
	}
}

void
AutomationTimeAxisView::interpolation_changed (Tessera::ControlList::InterpolationStyle style)
{
	// Stops a nested call, and the same flag tells the radio handlers that the change comes from
	// the list and not from the user.
	if (_updating_mode_items) {
		return;
	}
	_updating_mode_items = true;
	if (Gtk::RadioMenuItem* i = interpolation_item (style)) {
		i->set_active (true);
	}
	_updating_mode_items = false;
}

void
AutomationTimeAxisView::hide_clicked ()
{
	// The button takes no further click until the lane is hidden and the parent has been asked to
	// redraw.
	_hide_button.set_sensitive (false);
	set_marked_for_display (false);
	if (StripableTimeAxisView* stv = dynamic_cast<StripableTimeAxisView*> (parent)) {
		stv->request_redraw ();
	}
	_hide_button.set_sensitive (true);
}

void
AutomationTimeAxisView::clear_clicked ()
{
	// Everything cleared below falls into one undo step, so a single undo brings back the points
	// of all regions together.
	editor.begin_reversible_command (_ ("clear automation"));
	if (_line) {
		_line->clear ();
	}
	if (_view) {
		_view->clear ();
	}
	/* MIDI data keeps its state: it plays without a mode of its own */
	const uint32_t t = _parameter.type ();
	// This range is wider than that of midi_channel_parameter, as it runs on up to system
	// exclusive data.
	const bool midi = t >= SORREL::MidiCCAutomation && t <= SORREL::MidiSystemExclusiveAutomation;
	if (_control && !midi) {
		set_automation_state (SORREL::Off);
	}
	editor.commit_reversible_command ();
	if (_session) {
		_session->set_dirty ();
	}
}

/* ---- editing ---- */

void
AutomationTimeAxisView::add_line (boost::shared_ptr<AutomationLine> line)
{
	// Follows the control's list, so that a state or style changed elsewhere shows up here. The
	// handlers run in the GUI thread, and the connections last until clear_lines drops them.
	if (_control) {
		boost::shared_ptr<SORREL::AutomationList> al = _control->alist ();
		al->automation_state_changed.connect (
			_line_list_connections, invalidator (*this),
			[this] (SORREL::AutoState) { automation_state_changed (); }, Guikit::UI::instance ());
		al->InterpolationChanged.connect (
			_line_list_connections, invalidator (*this),
			[this] (Tessera::ControlList::InterpolationStyle s) { interpolation_changed (s); },
			Guikit::UI::instance ());
	}
	_line = line;
	_line->set_height ((uint32_t) (height - 2.5));
	automation_state_changed ();
	_line->add_visibility (AutomationLine::Line);
}

// Undoes add_line: the signal connections go together with the line, so the control's list no
// longer updates this lane.
void
AutomationTimeAxisView::clear_lines ()
{
	_line.reset ();
	_line_list_connections.drop_connections ();
}

// The lane's own line comes first, followed by those of the regions. The list is a fresh one, so
// callers may change it freely.
std::list<boost::shared_ptr<AutomationLine>>
AutomationTimeAxisView::lines () const
{
	std::list<boost::shared_ptr<AutomationLine>> l;
	if (_line) {
		l.push_back (_line);
	}
	if (_view) {
		l.splice (l.end (), _view->get_lines ());
	}
	return l;
}

bool
AutomationTimeAxisView::has_automation () const
{
	return (_line && _line->npoints () > 0) || (_view && _view->has_automation ());
}

// Adds a point to the lane's own line and selects it. Region lanes have no such line and return at
// once; their points are added through the region views.
void
AutomationTimeAxisView::add_automation_event (GdkEvent* ev, samplepos_t when, double y, bool with_guard_points)
{
	if (!_line) {
		return;
	}
	boost::shared_ptr<SORREL::AutomationList> list = _line->the_list ();
	if (list->in_write_pass ()) {
		/* the engine writes this list now */
		return;
	}
	SORREL::MusicSample snapped (when, 0);
	editor.snap_to_with_modifier (snapped, ev);
	when = snapped.sample;

	double value;
	// With this option the click's height is ignored and the point lands on the existing curve, so
	// adding it does not bend the line. An empty list has no curve, so the control's current value
	// is taken.
	if (UIConfiguration::instance ().get_new_automation_points_on_lane ()) {
		if (list->empty ()) {
			value = _control->get_value ();
		} else {
			// unlocked_eval leaves the locking to its caller, so the list is held for reading
			// while the curve is evaluated.
			std::shared_lock<std::shared_mutex> lm (list->lock ());
			value = list->unlocked_eval ((double) when);
		}
	} else {
		double x = 0;
		y = _line->canvas_group ().canvas_to_item (Duple (0, y)).y;
		double fraction = 1.0 - y / _line->height ();
		fraction = std::min (1.0, std::max (0.0, fraction));
		_line->view_to_model_coord (x, fraction);
		value = fraction;
	}

	// The state has to be captured before the edit, for undo. When the list refuses the point, the
	// node belongs to nobody else and is deleted here.
	XMLNode& before = list->get_state ();
	if (!list->editor_add ((double) when, value, with_guard_points)) {
		delete &before;
		return;
	}
	XMLNode& after = list->get_state ();
	// The step is opened only after the point went in, so a refused click leaves no empty entry in
	// the undo history.
	editor.begin_reversible_command (_ ("add automation event"));
	_session->undo ().add_command (new MementoCommand<SORREL::AutomationList> (*list.get (), &before, &after));
	/* the new point, once the line shows it */
	_line->reset ();
	// A time range of no width over the full height, from 0 to 1, finds the point just added at
	// this time.
	std::list<Selectable*> results;
	_line->get_selectables (when, when, 0.0, 1.0, results);
	editor.get_selection ().set (results);
	editor.commit_reversible_command ();
	_session->set_dirty ();
}

void
AutomationTimeAxisView::get_selectables (samplepos_t start, samplepos_t end, double top, double bot,
					 std::list<Selectable*>& results, bool)
{
	if ((!_line && !_view) || !touched (top, bot)) {
		return;
	}
	const double y = _y_position;
	const double h = height;
	double topfrac, botfrac;
	// A range that covers the whole lane selects from 0 to 1 directly, which also keeps the
	// fractions from going beyond those bounds.
	if (top <= y && bot >= y + h) {
		topfrac = 1.0;
		botfrac = 0.0;
	} else {
		// Fractions count from the lane's bottom. For a lane at y 100 with a height of 50, a range
		// from 110 to 130 gives 0.8 for the top and 0.4 for the bottom.
		topfrac = 1.0 - (top - y) / h;
		botfrac = 1.0 - (bot - y) / h;
	}
	if (_line) {
		_line->get_selectables (start, end, botfrac, topfrac, results);
	}
	if (_view) {
		_view->get_selectables (start, end, botfrac, topfrac, results);
	}
}

void
AutomationTimeAxisView::get_inverted_selectables (Selection&, std::list<Selectable*>& results)
{
	if (_line) {
		_line->get_inverted_selectables (results);
	}
}

void
AutomationTimeAxisView::set_selected_points (PointSelection& points)
{
	if (_line) {
		_line->set_selected_points (points);
	}
	if (_view) {
		_view->set_selected_points (points);
	}
}

void
AutomationTimeAxisView::color_handler ()
{
	if (_line) {
		_line->set_colors ();
	}
}

/* ---- cut, copy, clear and paste ---- */

void
AutomationTimeAxisView::cut_copy_clear (Selection& selection, Editing::CutCopyOp op)
{
	if (_line) {
		cut_copy_clear_one (*_line, selection, op);
	}
	if (!_view) {
		return;
	}
	for (RegionView* rv : _view->region_view_list ()) {
		AutomationRegionView* arv = dynamic_cast<AutomationRegionView*> (rv);
		boost::shared_ptr<AutomationLine> line = arv ? arv->get_line () : nullptr;
		if (line) {
			/* a region's line holds its whole source: only what the region plays */
			boost::shared_ptr<SORREL::Region> r = rv->region ();
			cut_copy_clear_one (*line, selection, op, r->position (), r->position () + r->length ());
		}
	}
}

// Works on the part of the first selected time range that lies between from and to, both ends
// included. It opens no undo step itself and does nothing for operations outside Delete to Clear
// in the enum's order.
void
AutomationTimeAxisView::cut_copy_clear_one (AutomationLine& line, Selection& selection, Editing::CutCopyOp op,
					    samplepos_t from, samplepos_t to)
{
	if (selection.time.empty () || op < Editing::Delete || op > Editing::Clear) {
		return;
	}
	boost::shared_ptr<SORREL::AutomationList> alist = line.the_list ();
	SORREL::AudioRange const& r = selection.time.front ();
	// The start is the later of the two starts and the end the earlier of the two ends. A
	// selection of 100 to 500 on a region of 300 to 900 leaves 300 to 500; one that ends at 200
	// leaves nothing and returns.
	if (std::max (r.start, from) > std::min (r.end, to)) {
		return;
	}
	/* the line's model times count from its origin on the timeline */
	double const start = line.time_converter ().from (std::max (r.start, from) - line.origin ());
	double const end = line.time_converter ().from (std::min (r.end, to) - line.origin ());
	{
		/* a range without events changes nothing and gives nothing */
		std::shared_lock<std::shared_mutex> lm (alist->lock ());
		// The lock covers only this scan and is released at the end of the block, before the list
		// is copied or cut.
		bool any = false;
		for (Tessera::ControlEvent const* e : alist->events ()) {
			if (e->when >= start && e->when <= end) {
				any = true;
				break;
			}
		}
		if (!any) {
			return;
		}
	}
	XMLNode& before = alist->get_state ();
	boost::shared_ptr<Tessera::ControlList> got =
		op == Editing::Copy ? alist->copy (start, end) : alist->cut (start, end);
	// A copy does not change the list, and a cut that returned nothing has nothing to undo, so the
	// saved state is dropped instead of becoming a command.
	if (op == Editing::Copy || !got) {
		delete &before;
	} else {
		_session->undo ().add_command (
			new MementoCommand<SORREL::AutomationList> (*alist.get (), &before, &alist->get_state ()));
	}
	if (!got || op == Editing::Delete) {
		return;
	}
	/* the buffer holds samples from its start and heights on the line,
	 * so a paste fits any lane */
	samplepos_t const start_sample = line.time_converter ().to (start);
	// The events' times count from start in the line's own units. Each is converted as an absolute
	// time and then made relative again, as ticks need not have one fixed length in samples. If
	// start lies at sample 48000 and an event at 72000, the buffer gets 24000.
	for (Tessera::ControlList::iterator i = got->begin (); i != got->end (); ++i) {
		double value = (*i)->value;
		line.model_to_view_coord_y (value);
		(*i)->when = (double) (line.time_converter ().to (start + (*i)->when) - start_sample);
		(*i)->value = value;
	}
	if (op == Editing::Cut || op == Editing::Copy) {
		/* the buffer keeps a copy of what it is given */
		editor.get_cut_buffer ().add (got);
	}
}

// Finds the next unused list for this lane's parameter. If one list of that parameter was used
// already, nth is 1 and the second match is returned, whatever other lists lie between. When none
// is left, a greedy paste accepts the buffer's only list even if it belongs to another parameter.
boost::shared_ptr<Tessera::ControlList>
AutomationTimeAxisView::cut_buffer_list (Selection const& selection, ItemCounts const& counts, bool greedy) const
{
	uint32_t const nth = counts.n_lists (_parameter);
	uint32_t n = 0;
	for (auto const& l : selection.lines) {
		if (l->parameter () == _parameter && n++ == nth) {
			return l;
		}
	}
	if (greedy && selection.lines.size () == 1) {
		return selection.lines.front ();
	}
	return boost::shared_ptr<Tessera::ControlList> ();
}

bool
AutomationTimeAxisView::paste (samplepos_t pos, Selection const& selection, PasteContext& ctx, int32_t)
{
	// A lane that has taken a list in this paste is not served twice, even if it is reached again
	// by another way.
	if (ctx.offered.count (this)) {
		return false;
	}
	if (_line) {
		// paste_one counts the list as used by itself, so only the mark for this lane is set here.
		const bool pasted = paste_one (pos, ctx.count, ctx.times, selection, ctx.counts, ctx.greedy);
		if (pasted) {
			ctx.offered.insert (this);
		}
		return pasted;
	}
	if (!_view) {
		return false;
	}
	boost::shared_ptr<Tessera::ControlList> src = cut_buffer_list (selection, ctx.counts, ctx.greedy);
	if (!src) {
		return false;
	}
	/* a list counts as used only once it went into a region */
	if (!_view->paste (pos, ctx.count, ctx.times, src)) {
		return false;
	}
	ctx.counts.increase_n_lists (_parameter);
	ctx.offered.insert (this);
	return true;
}

// Pastes into the lane's own line, so the caller must make sure there is one. Returns false, with
// nothing changed, while the engine may be writing the list or when the buffer has no fitting
// list.
bool
AutomationTimeAxisView::paste_one (samplepos_t pos, uint32_t paste_count, float, Selection const& selection,
				   ItemCounts& counts, bool greedy)
{
	boost::shared_ptr<SORREL::AutomationList> alist = _line->the_list ();
	if (_session->transport ().transport_rolling () && alist->automation_write ()) {
		/* the engine writes this list now */
		return false;
	}
	boost::shared_ptr<Tessera::ControlList> src = cut_buffer_list (selection, counts, greedy);
	if (!src) {
		return false;
	}
	counts.increase_n_lists (_parameter);
	// Times in the buffer start at 0, so the last event's time serves as the length. Repeated
	// pastes are moved on by an offset worked out from it, and an empty list counts as 0 long.
	double const duration = src->empty () ? 0.0 : src->events ().back ()->when;
	pos += editor.get_paste_offset (pos, paste_count, (SORREL::samplecnt_t) duration);
	double const model_pos = _line->time_converter ().from (pos);

	/* from heights on the line back to this line's values */
	Tessera::ControlList values (*src);
	// Done on a copy, since the buffer has to keep its heights for further pastes into lanes with
	// other value ranges.
	for (Tessera::ControlList::iterator i = values.begin (); i != values.end (); ++i) {
		double v = (*i)->value;
		_line->view_to_model_coord_y (v);
		(*i)->value = v;
	}
	// Saved right before the paste so that undo restores exactly this list. The command joins the
	// step that the caller has open.
	XMLNode& before = alist->get_state ();
	alist->paste (values, model_pos);
	_session->undo ().add_command (
		new MementoCommand<SORREL::AutomationList> (*alist.get (), &before, &alist->get_state ()));
	return true;
}
