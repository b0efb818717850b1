/* The automation child lanes of a track or bus lane: the automation menu
 * of the lane's "A" button, the fader, trim, mute and pan child lanes,
 * the plug-in parameter child lanes with their submenus, and showing or
 * hiding them all at once. */
#include "lanes/route_time_axis.h"

#include <algorithm>
#include <set>

#include <gtkmm/menu.h>

#include "guikit/gtk_ui.h"
#include "guikit/utils.h"
#include "kiln/compose.h"
#include "kiln/error.h"
#include "kiln/event_loop.h"
#include "kiln/string_convert.h"
#include "sorrel/amp.h"
#include "sorrel/automation_control.h"
#include "sorrel/midnam_provider.h"
#include "sorrel/panner_shell.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/processor.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "config/gui_object_state.h"
#include "config/i18n.h"
#include "lanes/automation_line.h"
#include "lanes/automation_time_axis.h"
#include "lanes/public_editor.h"
#include "lanes/selection.h"
#include "lanes/streamview.h"
#include "lanes/track_view_list.h"

namespace {

/* the processor's automatable parameters and their controls, less the
 * route's own fader, trim, mute and pan controls that a channel-strip
 * processor drives: those have the route's own lanes */
std::vector<boost::shared_ptr<SORREL::AutomationControl>>
automatable_controls (boost::shared_ptr<SORREL::Processor> const& p, boost::shared_ptr<SORREL::Route> const& r)
{
	// The filter compares control pointers, not parameters, so a plug-in's own control stays in
	// the list even if its parameter equals one of the route's. A control the route lacks only
	// puts a null in own, which matches nothing because null entries of the processor are skipped
	// first.
	std::vector<boost::shared_ptr<SORREL::AutomationControl>> v;
	std::vector<SORREL::AutomationControl const*> own;
	if (r) {
		own = { r->gain_control ().get (), r->trim_control ().get (), r->mute_control ().get (),
			r->pan_azimuth_control ().get () };
		if (boost::shared_ptr<SORREL::Pannable> pa = r->pannable ()) {
			own.push_back (pa->pan_width_control ().get ());
		}
	}
	for (auto const& c : p->automation_controls ()) {
		if (c && std::find (own.begin (), own.end (), c.get ()) == own.end ()) {
			v.push_back (c);
		}
	}
	// Sorting by parameter gives the menu a fixed order, whatever order the processor lists its
	// controls in.
	std::sort (v.begin (), v.end (),
		   [] (boost::shared_ptr<SORREL::AutomationControl> const& a,
		       boost::shared_ptr<SORREL::AutomationControl> const& b) {
			   return a->parameter () < b->parameter ();
		   });
	return v;
}

/* the mix-bus sends: their first two parameters sit in the automation menu itself */
const int mix_bus_sends_kind = 5;
/* offered for automation even while hidden from the user */
const int always_offered_kind = 3;

bool
is_amp (boost::shared_ptr<SORREL::Processor> const& p)
{
	return boost::dynamic_pointer_cast<SORREL::Amp> (p) != 0;
}

boost::shared_ptr<SORREL::AutomationControl>
control_of (boost::shared_ptr<SORREL::Processor> const& p, boost::shared_ptr<SORREL::Route> const& r,
	    Tessera::Parameter const& what)
{
	// The search runs over the filtered list, so a route-owned control driven by a strip processor
	// comes back as null here, just like a parameter the processor doesn't have.
	for (auto const& c : automatable_controls (p, r)) {
		if (c->parameter () == what) {
			return c;
		}
	}
	return boost::shared_ptr<SORREL::AutomationControl> ();
}

bool
property_true (std::string const& v)
{
	// An empty value and one that doesn't parse both count as false, so a lane with no saved
	// visibility is treated as hidden.
	bool yn = false;
	return !v.empty () && Kiln::string_to_bool (v, yn) && yn;
}

} // namespace

RouteTimeAxisView::ProcessorAutomationNode::~ProcessorAutomationNode ()
{
	// The node shares ownership of its lane with the parent, so dropping the pointer alone would
	// leave the lane listed there. remove_child takes it out of both the parent's children and its
	// automation map; the parent must therefore still be alive when a node is deleted.
	if (view) {
		parent.remove_child (view);
	}
}

RouteTimeAxisView::ProcessorAutomationInfo::~ProcessorAutomationInfo ()
{
	// Deleting the nodes also removes their child lanes from the parent. The menu isn't deleted
	// here, since it is made with Gtk::manage.
	for (ProcessorAutomationNode* n : lines) {
		delete n;
	}
}

void
RouteTimeAxisView::setup_automation ()
{
	// Connected ahead of the button's default handler; automation_click returns true, so that
	// handler never sees the press.
	_automation_button.signal_button_press_event ().connect (
		sigc::mem_fun (*this, &RouteTimeAxisView::automation_click), false);
	_subplugin_menu.set_name ("SorrelContextMenu");
	if (_route) {
		_route->processors_changed.connect (
			_automation_connections, invalidator (*this), [this] () { processors_changed (); },
			Guikit::UI::instance ());
		/* the mix-bus sends offer the sends whose bus is there */
		if (_session) {
			_session->routes ().RouteAdded.connect (
				_automation_connections, invalidator (*this),
				[this] (SORREL::RouteList&) { processors_changed (); }, Guikit::UI::instance ());
			_session->routes ().RouteRemoved.connect (
				_automation_connections, invalidator (*this), [this] () { processors_changed (); },
				Guikit::UI::instance ());
		}
		/* the fader lane and the restored plug-in lanes exist from the start */
		create_automation_child (Tessera::Parameter (SORREL::GainAutomation), false);
		create_automation_child (Tessera::Parameter (SORREL::TrimAutomation), false);
		create_automation_child (Tessera::Parameter (SORREL::MuteAutomation), false);
		ensure_pan_views (false);
		setup_processor_menu_and_curves ();
	}
}

void
RouteTimeAxisView::teardown_automation ()
{
	// Connections go first, so no processors_changed can rebuild menus or nodes while they are
	// being torn down. The send items go next, because clear_mtsend_items walks the processor
	// records, which must still exist, and takes the items out of the action menu deleted last.
	_automation_connections.drop_connections ();
	clear_mtsend_items ();
	for (ProcessorAutomationInfo* i : _processor_automation) {
		delete i;
	}
	_processor_automation.clear ();
	delete _automation_action_menu;
	_automation_action_menu = 0;
}

bool
RouteTimeAxisView::automation_click (GdkEventButton* ev)
{
	// Only the left button opens the menu, but presses of the other buttons are consumed too. The
	// menu is built for this lane alone, so the processor entries are enabled whatever the size of
	// the selection.
	if (ev->button == 1) {
		conditionally_add_to_selection ();
		build_automation_action_menu (false);
		Guikit::anchored_menu_popup (_automation_action_menu, &_automation_button, "", 1, ev->time);
	}
	return true;
}

void
RouteTimeAxisView::build_automation_action_menu (bool for_selection)
{
	using namespace Gtk::Menu_Helpers;

	// The submenu is a member that is reused by each action menu. A GTK menu can be attached to
	// one widget at a time, so it is released from the old menu's item before that menu is deleted
	// and then attached again below.
	if (Gtk::Widget* w = _subplugin_menu.get_attach_widget ()) {
		(void) w;
		_subplugin_menu.detach ();
	}
	_main_automation_menu_map.clear ();
	/* the lane's own items outlive the menu */
	for (Gtk::CheckMenuItem* i : _mtsend_items) {
		if (Gtk::Container* c = i->get_parent ()) {
			c->remove (*i);
		}
	}
	delete _automation_action_menu;
	_automation_action_menu = new Gtk::Menu ();
	_automation_action_menu->set_name ("SorrelContextMenu");
	MenuList& items = _automation_action_menu->items ();

	// Processor and send entries belong to one lane's plug-ins, so they are greyed out when the
	// menu serves several tracks. With for_selection set and three tracks selected single is
	// false; with one track selected, or for_selection unset, it is true.
	const bool single = !for_selection || editor.get_selection ().tracks.size () == 1;

	add_show_hide_automation_items (*_automation_action_menu, for_selection);

	if (!_subplugin_menu.items ().empty ()) {
		items.push_back (SeparatorElem ());
		items.push_back (MenuElem (_ ("Processor automation"), _subplugin_menu));
		items.back ().set_sensitive (single);
	}

	add_fixed_automation_items (*_automation_action_menu, single);

	for (Gtk::CheckMenuItem* i : _mtsend_items) {
		// The item goes in by reference and stays owned by _mtsend_items. It was made with plain
		// new and never shown, hence the explicit show.
		items.push_back (*i);
		i->set_sensitive (single);
		i->show ();
	}
}

void
RouteTimeAxisView::clear_mtsend_items ()
{
	// Each item is unhooked from its menu before it is deleted, because the menu it sits in may
	// live on.
	for (Gtk::CheckMenuItem* i : _mtsend_items) {
		if (Gtk::Container* c = i->get_parent ()) {
			c->remove (*i);
		}
		delete i;
	}
	_mtsend_items.clear ();
	for (ProcessorAutomationInfo* r : _processor_automation) {
		for (ProcessorAutomationNode* n : r->lines) {
			// This clears the pointer of every node of a sends processor, including those whose
			// item sits in the ordinary submenu. add_processor_to_subplugin_menu, which calls this
			// before it makes new items, sets the pointers again for the parameters it lists.
			if (r->processor->strip_kind () == mix_bus_sends_kind) {
				n->menu_item = 0;
			}
		}
	}
}

void
RouteTimeAxisView::apply_to_selected_routes (void (RouteTimeAxisView::*op) (bool))
{
	// The loop runs over a copy of the selected tracks, so an operation that changes the selection
	// can't disturb it. Each lane is called with false and works on itself only; passing true
	// would come straight back here without end. Lanes that aren't routes are skipped.
	for (TimeAxisView* tv : TrackViewList (editor.get_selection ().tracks)) {
		if (RouteTimeAxisView* r = dynamic_cast<RouteTimeAxisView*> (tv)) {
			(r->*op) (false);
		}
	}
}

void
RouteTimeAxisView::show_processor_automation (bool existing_only)
{
	for (ProcessorAutomationInfo* i : _processor_automation) {
		for (ProcessorAutomationNode* n : i->lines) {
			if (existing_only) {
				// With existing_only, a parameter whose control is gone or whose list holds no
				// points is left as it is: neither shown nor hidden.
				boost::shared_ptr<SORREL::AutomationControl> c =
					control_of (i->processor, _route, n->what);
				if (!c || c->alist ()->empty ()) {
					continue;
				}
			}
			// Lanes are made on demand. The view is tested again afterwards because creation gives
			// none when the processor no longer has the control.
			if (!n->view) {
				add_processor_automation_curve (i->processor, n->what);
			}
			if (n->view) {
				n->view->set_marked_for_display (true);
			}
			// Ticking the item runs processor_menu_item_toggled. The lane is already made and
			// marked by then, so the handler has nothing left to create.
			if (n->menu_item) {
				n->menu_item->set_active (true);
			}
		}
	}
}

void
RouteTimeAxisView::show_all_automation (bool apply_to_selection)
{
	if (apply_to_selection) {
		apply_to_selected_routes (&RouteTimeAxisView::show_all_automation);
		return;
	}
	bool const outer = suppress_redraw;
	// The toggle handlers test this flag before asking for a redraw, so the many changes made
	// below are covered by the single request at the end.
	suppress_redraw = true;
	StripableTimeAxisView::show_all_automation ();
	show_processor_automation (false);
	suppress_redraw = outer;
	request_redraw ();
}

void
RouteTimeAxisView::show_existing_automation (bool apply_to_selection)
{
	if (apply_to_selection) {
		apply_to_selected_routes (&RouteTimeAxisView::show_existing_automation);
		return;
	}
	bool const outer = suppress_redraw;
	suppress_redraw = true;
	StripableTimeAxisView::show_existing_automation ();
	show_processor_automation (true);
	suppress_redraw = outer;
	request_redraw ();
}

void
RouteTimeAxisView::hide_all_automation (bool apply_to_selection)
{
	if (apply_to_selection) {
		apply_to_selected_routes (&RouteTimeAxisView::hide_all_automation);
		return;
	}
	/* restored, not cleared: a caller that suppresses around this keeps
	 * the children quiet while the redisplay below hides them */
	bool const outer = suppress_redraw;
	suppress_redraw = true;
	StripableTimeAxisView::hide_all_automation ();
	for (ProcessorAutomationInfo* i : _processor_automation) {
		for (ProcessorAutomationNode* n : i->lines) {
			if (n->view) {
				n->view->set_marked_for_display (false);
			}
			if (n->menu_item) {
				// Unticking runs the toggled handler, which only repeats the hiding. An item never
				// ticked emits nothing, so a parameter without a lane doesn't get one here.
				n->menu_item->set_active (false);
			}
		}
	}
	suppress_redraw = outer;
	request_redraw ();
}

void
RouteTimeAxisView::toggle_automation_track (Tessera::Parameter const& p)
{
	boost::shared_ptr<AutomationTimeAxisView> track = automation_child (p);
	Gtk::CheckMenuItem* item = automation_child_menu_item (p);
	if (!track) {
		// A missing child is created visible without looking at the menu item. For an existing
		// child the item's tick decides, and a parameter with no item at all counts as unticked.
		create_automation_child (p, true);
		return;
	}
	const bool showit = item && item->get_active ();
	if (track->set_marked_for_display (showit) && showit && !suppress_redraw) {
		request_redraw ();
	}
}

Gtk::CheckMenuItem*
RouteTimeAxisView::automation_child_menu_item (Tessera::Parameter const& p)
{
	// The lane's fixed items are searched first and the processor parameters second; null means
	// that the parameter has no item in either place.
	if (Gtk::CheckMenuItem* i = StripableTimeAxisView::automation_child_menu_item (p)) {
		return i;
	}
	auto i = _subplugin_menu_map.find (p);
	return i == _subplugin_menu_map.end () ? 0 : i->second;
}

void
RouteTimeAxisView::create_automation_child (Tessera::Parameter const& p, bool show)
{
	/* one child per parameter: an existing one is only shown or hidden */
	if (boost::shared_ptr<AutomationTimeAxisView> existing = automation_child (p)) {
		existing->set_marked_for_display (show);
		if (!suppress_redraw) {
			request_redraw ();
		}
		return;
	}
	switch (p.type ()) {
	case SORREL::GainAutomation:
		create_gain_automation_child (p, show);
		break;
	case SORREL::TrimAutomation:
		create_trim_automation_child (p, show);
		break;
	case SORREL::MuteAutomation:
		create_mute_automation_child (p, show);
		break;
	case SORREL::PanAzimuthAutomation:
	case SORREL::PanElevationAutomation:
	case SORREL::PanWidthAutomation:
	case SORREL::PanFrontBackAutomation:
	case SORREL::PanLFEAutomation:
		// Pan lanes are made together: asking for azimuth on a route with both controls also makes
		// the width lane, and a later request for width finds an existing child and returns early
		// above. Only those two controls get lanes.
		ensure_pan_views (show);
		break;
	default:
		// Processor parameters aren't created through this switch; add_processor_automation_curve
		// makes their lanes. One that already has a lane was handled by the early return above, so
		// only a type without a lane reaches this point.
		Kiln::error << "programming error: "
			    << string_compose ("automation lane of unknown type %1 asked of %2", p.type (), name ())
			    << endmsg;
		break;
	}
}

namespace {

boost::shared_ptr<AutomationTimeAxisView>
make_child (RouteTimeAxisView& lane, SORREL::Session* s, boost::shared_ptr<SORREL::Route> r,
	    boost::shared_ptr<SORREL::AutomationControl> c, Tessera::Parameter const& p, PublicEditor& ed,
	    SorrelCanvas::Canvas& canvas, std::string const& name)
{
	// The route itself is passed as the automatable object, as these lanes control the route's own
	// parameters. Lanes for processor parameters pass a null one and the processor's name instead.
	return boost::shared_ptr<AutomationTimeAxisView> (new AutomationTimeAxisView (
		s, r, boost::dynamic_pointer_cast<SORREL::Automatable> (r), c, p, ed, lane, false, canvas, name));
}

} // namespace

void
RouteTimeAxisView::create_gain_automation_child (Tessera::Parameter const& p, bool show)
{
	boost::shared_ptr<SORREL::AutomationControl> c;
	if (_route) {
		c = _route->gain_control ();
	}
	if (!c) {
		Kiln::error << "Route has no gain automation, unable to add automation track view." << endmsg;
		return;
	}
	_gain_track = make_child (*this, _session, _route, c, Tessera::Parameter (SORREL::GainAutomation), editor,
				  lane_canvas, _route->describe_parameter (p));
	// _view is null until the lane of a kind has made its region container. Regions already in it
	// get their ghosts here; those added later arrive through region_view_added.
	if (_view) {
		_view->foreach_regionview ([this] (RegionView* rv) { _gain_track->add_ghost (rv); });
	}
	add_automation_child (Tessera::Parameter (SORREL::GainAutomation), _gain_track, show);
}

void
RouteTimeAxisView::create_trim_automation_child (Tessera::Parameter const& p, bool show)
{
	/* no lane for a trim that has no audio to work on */
	boost::shared_ptr<SORREL::AutomationControl> c;
	if (_route && _route->trim_active ()) {
		c = _route->trim_control ();
	}
	// Unlike fader and mute, a missing trim control is a normal case, so this returns without an
	// error message.
	if (!c) {
		return;
	}
	_trim_track = make_child (*this, _session, _route, c, Tessera::Parameter (SORREL::TrimAutomation), editor,
				  lane_canvas, _route->describe_parameter (p));
	if (_view) {
		_view->foreach_regionview ([this] (RegionView* rv) { _trim_track->add_ghost (rv); });
	}
	add_automation_child (Tessera::Parameter (SORREL::TrimAutomation), _trim_track, show);
}

void
RouteTimeAxisView::create_mute_automation_child (Tessera::Parameter const& p, bool show)
{
	boost::shared_ptr<SORREL::AutomationControl> c;
	if (_route) {
		c = _route->mute_control ();
	}
	if (!c) {
		Kiln::error << "Route has no mute automation, unable to add automation track view." << endmsg;
		return;
	}
	_mute_track = make_child (*this, _session, _route, c, Tessera::Parameter (SORREL::MuteAutomation), editor,
				  lane_canvas, _route->describe_parameter (p));
	if (_view) {
		_view->foreach_regionview ([this] (RegionView* rv) { _mute_track->add_ghost (rv); });
	}
	add_automation_child (Tessera::Parameter (SORREL::MuteAutomation), _mute_track, show);
}

void
RouteTimeAxisView::ensure_pan_views (bool show)
{
	// The old pan lanes are all hidden first, because the new panner may lack some of their
	// controls. They remain registered as automation children, so a later panner with the same
	// parameter finds its lane again instead of making a second one.
	if (!_pan_tracks.empty ()) {
		for (auto const& t : _pan_tracks) {
			t->set_marked_for_display (false);
		}
		if (_route) {
			_route->gui_changed ("visible_tracks", (void*) 0); /* EMIT SIGNAL */
		}
	}
	_pan_tracks.clear ();
	// A route without a panner, for instance after its outputs changed, ends here with an empty
	// list and its former pan lanes hidden.
	if (!_route || !_route->panner ()) {
		return;
	}
	boost::shared_ptr<SORREL::Pannable> pannable = _route->pannable ();
	if (!pannable) {
		return;
	}
	struct PanControl {
		boost::shared_ptr<SORREL::AutomationControl> control;
		std::string name;
	} const controls[] = {
		{ pannable->pan_azimuth_control (), _ ("Azimuth") },
		{ pannable->pan_width_control (), _ ("Width") },
	};
	for (PanControl const& pc : controls) {
		boost::shared_ptr<SORREL::AutomationControl> const& c = pc.control;
		if (!c) {
			continue;
		}
		const Tessera::Parameter p = c->parameter ();
		if (p.type () == SORREL::NullAutomation) {
			Kiln::error << "Pan control has NULL automation type!" << endmsg;
			continue;
		}
		// A lane that exists is taken back into the list as it stands; show applies only to lanes
		// made in this call.
		if (boost::shared_ptr<AutomationTimeAxisView> t = automation_child (p)) {
			_pan_tracks.push_back (t);
			continue;
		}
		boost::shared_ptr<AutomationTimeAxisView> t =
			make_child (*this, _session, _route, c, p, editor, lane_canvas, pc.name);
		_pan_tracks.push_back (t);
		add_automation_child (p, t, show);
	}
}

void
RouteTimeAxisView::watch_panner_shell ()
{
	if (_route && _route->panner_shell ()) {
		// A panner change passes false, so lanes it creates aren't asked to show.
		_route->panner_shell ()->Changed.connect (
			_lane_connections, invalidator (*this), [this] () { ensure_pan_views (false); },
			Guikit::UI::instance ());
	}
}

void
RouteTimeAxisView::region_view_added (RegionView* rv)
{
	/* a hidden child gets its ghosts when it shows */
	for (auto const& child : children) {
		if (child->marked_for_display ()) {
			child->add_ghost (rv);
		}
	}
	// The mirrors are the lanes that draw this lane's stream as an underlay, so a new region needs
	// a ghost in each of them as well.
	for (RouteTimeAxisView* m : _underlay_mirrors) {
		m->add_ghost (rv);
	}
}

void
RouteTimeAxisView::remove_child (boost::shared_ptr<TimeAxisView> c)
{
	// The lane is taken by value, which keeps it alive through both removals. Without the second
	// one automation_child would still find it, and a later request for the parameter would show a
	// lane that is no longer among the children.
	TimeAxisView::remove_child (c);
	for (auto i = _automation_tracks.begin (); i != _automation_tracks.end (); ++i) {
		if (boost::static_pointer_cast<TimeAxisView> (i->second) == c) {
			_automation_tracks.erase (i);
			break;
		}
	}
}

/* ---- plug-in parameters ---- */

void
RouteTimeAxisView::setup_processor_menu_and_curves ()
{
	// The map holds bare pointers to the menu items, so it is emptied together with the menu that
	// owns most of them.
	_subplugin_menu_map.clear ();
	_subplugin_menu.items ().clear ();
	if (!_route) {
		return;
	}
	// Two passes in this order: the first registers a node for each offered parameter, and the
	// second creates lanes, which add_processor_automation_curve refuses with an error when no
	// node is registered.
	_route->foreach_processor (
		[this] (boost::weak_ptr<SORREL::Processor> p) { add_processor_to_subplugin_menu (p); });
	_route->foreach_processor (
		[this] (boost::weak_ptr<SORREL::Processor> p) { add_existing_processor_automation_curves (p); });
}

RouteTimeAxisView::ProcessorAutomationNode*
RouteTimeAxisView::find_processor_automation_node (boost::shared_ptr<SORREL::Processor> p, Tessera::Parameter what)
{
	for (ProcessorAutomationInfo* i : _processor_automation) {
		if (i->processor == p) {
			for (ProcessorAutomationNode* n : i->lines) {
				if (n->what == what) {
					return n;
				}
			}
		}
	}
	return 0;
}

boost::shared_ptr<AutomationLine>
RouteTimeAxisView::find_processor_automation_curve (boost::shared_ptr<SORREL::Processor> p, Tessera::Parameter what)
{
	ProcessorAutomationNode* n = find_processor_automation_node (p, what);
	// Null covers both an unregistered parameter and one whose lane hasn't been created yet.
	return n && n->view ? n->view->line () : boost::shared_ptr<AutomationLine> ();
}

void
RouteTimeAxisView::add_processor_to_subplugin_menu (boost::weak_ptr<SORREL::Processor> wp)
{
	using namespace Gtk::Menu_Helpers;

	boost::shared_ptr<SORREL::Processor> p = wp.lock ();
	if (!p) {
		return;
	}
	const int kind = p->strip_kind ();
	// The sends' items are rebuilt from scratch, so the old ones go before new ones are appended;
	// otherwise each rebuild would add duplicates to the automation menu. This kind also skips the
	// display_to_user test that the other branch applies.
	if (kind == mix_bus_sends_kind) {
		clear_mtsend_items ();
	} else if (kind != always_offered_kind && !p->display_to_user ()) {
		return;
	}
	/* the fader is offered as "Fader" */
	if (is_amp (p)) {
		return;
	}
	std::vector<boost::shared_ptr<SORREL::AutomationControl>> controls = automatable_controls (p, _route);
	if (controls.empty ()) {
		return;
	}
	// An existing record is reused so that its nodes, and the child lanes they hold, survive a
	// rebuild of the menu. Only the items are made anew.
	ProcessorAutomationInfo* rai = 0;
	for (ProcessorAutomationInfo* i : _processor_automation) {
		if (i->processor == p) {
			rai = i;
			break;
		}
	}
	if (!rai) {
		rai = new ProcessorAutomationInfo (p);
		_processor_automation.push_back (rai);
	}
	rai->menu = Gtk::manage (new Gtk::Menu ());
	rai->menu->set_name ("SorrelContextMenu");
	MenuList& items = rai->menu->items ();
	/* a parameter no longer listed keeps its lane, not its old item */
	for (ProcessorAutomationNode* n : rai->lines) {
		n->menu_item = 0;
	}

	for (auto const& c : controls) {
		const Tessera::Parameter what = c->parameter ();
		const std::string desc = p->describe_parameter (what);
		// A parameter described as "hidden" gets no menu item and no new node.
		if (desc == "hidden") {
			continue;
		}
		Gtk::CheckMenuItem* mitem;
		// For the sends, ids 0 and 1 become items of the automation menu itself, owned by the
		// lane; id 2 and up go into the processor's submenu like the parameters of other
		// processors.
		if (kind == mix_bus_sends_kind && what.id () <= 1) {
			mitem = new Gtk::CheckMenuItem (desc);
			_mtsend_items.push_back (mitem);
			/* the record stays while items of the lane point at it */
			rai->valid = true;
		} else {
			items.push_back (CheckMenuElem (desc));
			mitem = dynamic_cast<Gtk::CheckMenuItem*> (&items.back ());
		}
		_subplugin_menu_map[what] = mitem;
		ProcessorAutomationNode* pan = find_processor_automation_node (p, what);
		if (pan) {
			pan->menu_item = mitem;
		} else {
			pan = new ProcessorAutomationNode (what, mitem, *this);
			rai->lines.push_back (pan);
		}
		// The tick is restored before the toggled handler is connected below, so setting it
		// neither creates a lane nor asks for a redraw.
		if (boost::shared_ptr<AutomationTimeAxisView> t = automation_child (what)) {
			if (property_true (t->gui_property ("visible"))) {
				mitem->set_active (true);
			}
		}
		// The handler keeps bare pointers to the record and the node, so the item must be gone
		// before either is deleted. processors_changed keeps to this by rebuilding the menus
		// before it deletes stale records.
		mitem->signal_toggled ().connect ([this, rai, pan] () { processor_menu_item_toggled (rai, pan); });
	}
	if (!items.empty ()) {
		_subplugin_menu.items ().push_back (MenuElem (p->name (), *rai->menu));
		rai->valid = true;
	} else {
		// No item went in, so the menu was never attached and is deleted directly. valid is left
		// alone: a sends processor offering only ids 0 and 1 has an empty submenu, yet was marked
		// valid in the loop and keeps its record.
		delete rai->menu;
		rai->menu = 0;
	}
}

void
RouteTimeAxisView::add_existing_processor_automation_curves (boost::weak_ptr<SORREL::Processor> wp)
{
	boost::shared_ptr<SORREL::Processor> p = wp.lock ();
	if (!p || is_amp (p)) {
		return;
	}
	/* the route's own controls a strip processor drives have the route's lanes */
	const std::set<Tessera::Parameter> data = p->what_has_data ();
	std::set<Tessera::Parameter> existing;
	// A lane is wanted when the parameter has automation data or when its saved state, kept under
	// "automation <control id>", says visible. Collecting the parameters in a set handles each one
	// once.
	for (auto const& c : automatable_controls (p, _route)) {
		const std::string visible =
			gui_object_state ().get_string ("automation " + c->id ().to_s (), "visible");
		if (data.count (c->parameter ()) || property_true (visible)) {
			existing.insert (c->parameter ());
		}
	}
	for (Tessera::Parameter const& what : existing) {
		ProcessorAutomationNode* n = find_processor_automation_node (p, what);
		if (n && n->view) {
			// The lane survived the rebuild, so only its line is refreshed.
			n->view->line ()->queue_reset ();
		} else {
			add_processor_automation_curve (p, what);
		}
	}
}

void
RouteTimeAxisView::add_processor_automation_curve (boost::shared_ptr<SORREL::Processor> p, Tessera::Parameter what)
{
	ProcessorAutomationNode* pan = find_processor_automation_node (p, what);
	if (!pan) {
		Kiln::error << _ ("programming error: ")
			    << string_compose ("processor automation curve for %1:%2/%3/%4 not registered with track!",
					       p->name (), what.type (), (int) what.channel (), what.id ())
			    << endmsg;
		return;
	}
	// Calling this for a parameter that already has a lane does nothing, so callers needn't check
	// first.
	if (pan->view) {
		return;
	}
	boost::shared_ptr<SORREL::AutomationControl> c = control_of (p, _route, what);
	if (!c) {
		return;
	}
	pan->view.reset (new AutomationTimeAxisView (_session, _route, boost::shared_ptr<SORREL::Automatable> (), c,
						     c->parameter (), editor, *this, false, lane_canvas,
						     p->describe_parameter (what), p->name ()));
	pan->view->Hidden.connect ([this, pan, p] () { processor_automation_track_hidden (pan, p); });
	// The lane itself decides whether it starts visible, through its own marked_for_display,
	// rather than the caller.
	add_automation_child (c->parameter (), pan->view, pan->view->marked_for_display ());
	if (_view) {
		_view->foreach_regionview ([pan] (RegionView* rv) { pan->view->add_ghost (rv); });
	}
}

void
RouteTimeAxisView::processor_menu_item_toggled (ProcessorAutomationInfo* rai, ProcessorAutomationNode* pan)
{
	// menu_item is set whenever this runs, since the call comes from that item's own signal.
	// Unticking a parameter that never had a lane does nothing, while ticking it creates the lane
	// first.
	const bool showit = pan->menu_item->get_active ();
	bool redraw = false;
	if (!pan->view && showit) {
		add_processor_automation_curve (rai->processor, pan->what);
		redraw = true;
	}
	// The view can still be null after the attempt above, when the processor no longer has the
	// control.
	if (pan->view && pan->view->set_marked_for_display (showit)) {
		redraw = true;
	}
	if (redraw && !suppress_redraw) {
		request_redraw ();
	}
}

void
RouteTimeAxisView::processor_automation_track_hidden (ProcessorAutomationNode* pan,
						      boost::shared_ptr<SORREL::Processor>)
{
	// While the whole track lane is hidden, its children's ticks are left as they are. Otherwise
	// the item is unticked to match, which runs processor_menu_item_toggled; the exchange ends
	// there because GTK emits toggled only on a real change.
	if (!_hidden && pan->menu_item) {
		pan->menu_item->set_active (false);
	}
	if (!suppress_redraw) {
		request_redraw ();
	}
}

void
RouteTimeAxisView::processors_changed ()
{
	boost::shared_ptr<SORREL::PluginInsert> pi =
		_route ? _route->the_instrument () : boost::shared_ptr<SORREL::PluginInsert> ();
	if (SORREL::MidnamProvider* names = pi ? pi->midnam_provider () : nullptr) {
		Guikit::UI* gui = Guikit::UI::instance ();
		// The previous connections are dropped before new ones are made, so repeated calls don't
		// stack up handlers.
		drop_instrument_ref ();
		pi->DropReferences.connect (
			_instrument_connections, invalidator (*this), [this] () { drop_instrument_ref (); }, gui);
		names->UpdatedMidnam.connect (
			_instrument_connections, invalidator (*this), [this] () { reread_midnam (); }, gui);
		reread_midnam ();
	}
	// Mark and sweep: all records are marked stale, the rebuild marks those that still offer a
	// parameter, and the rest are deleted. When a plug-in is removed, its record stays invalid and
	// deleting it takes its child lanes along; the records and lanes of the remaining plug-ins are
	// kept.
	for (ProcessorAutomationInfo* i : _processor_automation) {
		i->valid = false;
	}
	setup_processor_menu_and_curves ();
	bool deleted = false;
	for (auto i = _processor_automation.begin (); i != _processor_automation.end ();) {
		if (!(*i)->valid) {
			// This has to precede the delete, because clear_mtsend_items reads the processor of
			// each listed record and this one is still in the list.
			if ((*i)->processor->strip_kind () == mix_bus_sends_kind) {
				clear_mtsend_items ();
			}
			delete *i;
			i = _processor_automation.erase (i);
			deleted = true;
		} else {
			++i;
		}
	}
	if (deleted && !suppress_redraw) {
		request_redraw ();
	}
}

void
RouteTimeAxisView::reread_midnam ()
{
	boost::shared_ptr<SORREL::PluginInsert> pi =
		_route ? _route->the_instrument () : boost::shared_ptr<SORREL::PluginInsert> ();
	SORREL::MidnamProvider* names = pi ? pi->midnam_provider () : nullptr;
	// read_midnam's result decides whether the signal goes out, so a reread that reports no change
	// doesn't refresh listeners. This runs both when the processors change and when the instrument
	// announces new names.
	if (names && names->read_midnam ()) {
		PatchNamesChanged (); /* EMIT SIGNAL */
	}
}
