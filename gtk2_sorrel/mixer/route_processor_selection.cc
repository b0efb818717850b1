/*
 * Keeps a set of strip pointers in step with the session's selection of stripables. Changes go to
 * the engine with its change notice held back, and presentation_info_changed () then rebuilds the
 * set and marks the strips. Added strips enter the set at once, while removed ones leave it with
 * that rebuild or on their deletion. Without a session, adding, removing and setting strips do
 * nothing.
 */
#include "mixer/route_processor_selection.h"

#include <cstdlib>

#include "guikit/gtk_ui.h"
#include "kiln/xml++.h"
#include "sorrel/automation_control.h"
#include "sorrel/core_selection.h"
#include "sorrel/presentation_info.h"
#include "sorrel/route.h"
#include "sorrel/route_group.h"
#include "sorrel/session.h"
#include "sorrel/session_handle.h"

#include "lanes/axis_view.h"
#include "mixer/mixer_strip.h"
#include "mixer/vca_master_strip.h"

using boost::shared_ptr;
using SORREL::PresentationInfo;

namespace {

/* the engine's presentation-change notice held back for a scope */
class ChangeSuspension
{
public:
	// Tied to the object's lifetime, so an early return or an exception also ends the suspension.
	ChangeSuspension () { PresentationInfo::suspend_change_signal (); }
	~ChangeSuspension () { PresentationInfo::unsuspend_change_signal (); }
};

} // namespace

RouteProcessorSelection::RouteProcessorSelection (SORREL::SessionHandlePtr& s, AxisViewProvider& p)
	: _shp (s)
	, _avp (p)
{
}

// The view must not be null. The list is empty when the stripable is not a Route or its group is
// inactive or does not share selection; it can hold nulls for members without a strip.
std::list<AxisView*>
RouteProcessorSelection::add_grouped_tracks (AxisView* view) const
{
	std::list<AxisView*> views;
	shared_ptr<SORREL::Route> r = boost::dynamic_pointer_cast<SORREL::Route> (view->stripable ());
	if (!r) {
		return views;
	}
	SORREL::RouteGroup* g = r->route_group ();
	if (g && g->is_active () && g->is_select ()) {
		for (shared_ptr<SORREL::Route> const& m : g->route_list ()) {
			views.push_back (_avp.axis_view_by_stripable (m));
		}
	}
	return views;
}

void
RouteProcessorSelection::add (AxisView* view, bool with_group)
{
	SORREL::Session* s = _shp.session ();
	if (!s) {
		return;
	}
	std::list<AxisView*> views;
	if (with_group) {
		views = add_grouped_tracks (view);
	}
	// The view is usually in its group's list as well; the set and the selected () test below
	// absorb the duplicate.
	views.push_back (view);

	ChangeSuspension cs;
	for (AxisView* v : views) {
		/* a group member without a strip here */
		if (!v) {
			continue;
		}
		_views.insert (v);
		/* the views follow the engine late: after set () cleared the
		 * engine's selection a strip may still be among them */
		shared_ptr<SORREL::Stripable> st = v->stripable ();
		if (st && !s->selection ().selected (st)) {
			s->selection ().add (st, shared_ptr<SORREL::AutomationControl> ());
		}
		watch_strips ();
	}
}

void
RouteProcessorSelection::watch_strips ()
{
	if (_watching_strips) {
		return;
	}
	/* a strip that goes leaves the selection, not left for the engine's
	 * word: it may have none to give when the stripable went first */
	_watching_strips = true;
	// Passes false so that deleting one strip does not deselect its group. remove () changes only
	// the engine's selection and returns early without a session, so the pointer is erased
	// separately; otherwise the next rebuild would call set_selected () through it.
	MixerStrip::CatchDeletion.connect (
		*this, invalidator (*this),
		[this] (MixerStrip* ms) {
			remove (ms, false);
			_views.erase (ms);
		},
		Guikit::UI::instance ());
	VCAMasterStrip::CatchDeletion.connect (
		*this, invalidator (*this),
		[this] (VCAMasterStrip* vs) {
			remove (vs, false);
			_views.erase (vs);
		},
		Guikit::UI::instance ());
}

void
RouteProcessorSelection::remove (AxisView* view, bool with_group)
{
	SORREL::Session* s = _shp.session ();
	if (!s) {
		return;
	}
	if (!Guikit::UI::caller_is_ui_thread ()) {
		abort ();
	}
	std::list<AxisView*> views;
	if (with_group) {
		views = add_grouped_tracks (view);
	}
	views.push_back (view);

	ChangeSuspension cs;
	for (AxisView* v : views) {
		if (!v) {
			continue;
		}
		if (shared_ptr<SORREL::Stripable> st = v->stripable ()) {
			s->selection ().remove (st, shared_ptr<SORREL::AutomationControl> ());
		}
	}
}

// The outer suspension spans clearing and adding, so no notice goes out for the empty selection in
// between. The previous strips stay in views () until the rebuild.
void
RouteProcessorSelection::set (AxisView* view)
{
	SORREL::Session* s = _shp.session ();
	if (!s) {
		return;
	}
	ChangeSuspension cs;
	s->selection ().clear_stripables ();
	add (view, true);
}

void
RouteProcessorSelection::clear ()
{
	clear_processors ();
	clear_routes ();
}

void
RouteProcessorSelection::clear_routes ()
{
	SORREL::Session* s = _shp.session ();
	if (!s) {
		return;
	}
	ChangeSuspension cs;
	s->selection ().clear_stripables ();
}

bool
RouteProcessorSelection::selected (AxisView* v) const
{
	return _views.find (v) != _views.end ();
}

bool
RouteProcessorSelection::empty () const
{
	if (_processors && !_processors->children ().empty ()) {
		return false;
	}
	return _views.empty ();
}

void
RouteProcessorSelection::presentation_info_changed (Kiln::PropertyChange const&)
{
	SORREL::Session* s = _shp.session ();
	if (!s) {
		return;
	}
	SORREL::CoreSelection::StripableAutomationControls sel;
	s->selection ().get_stripables (sel);

	// The set can be filled here without add () ever having run, so deletions must be watched from
	// this point too.
	watch_strips ();
	for (AxisView* v : _views) {
		v->set_selected (false);
	}
	_views.clear ();

	for (SORREL::CoreSelection::StripableAutomationControl const& e : sel) {
		// A selected stripable without a strip here is skipped, but stays selected in the engine.
		if (AxisView* v = _avp.axis_view_by_stripable (e.stripable)) {
			_views.insert (v);
			v->set_selected (true);
		}
	}
}

// Compares the strips by pointer only; the processors do not count.
bool
operator== (RouteProcessorSelection const& a, RouteProcessorSelection const& b)
{
	return a.views () == b.views ();
}
