/*
 * Shows the pin editors of one plug-in, or of a whole route as a scrolling column. In the route
 * form, build_column fills a fresh column through add_processor, and a change of processors throws
 * the column away and builds another. _widgets holds plain pointers to editors that belong to
 * their container, so it is cleared before the column goes. The route is held weakly, and its end
 * empties the window.
 */
#include "processors/plugin_pin_dialog.h"

#include <algorithm>

#include <gtkmm/separator.h>

#include "guikit/gtk_ui.h"
#include "kiln/compose.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/port.h"
#include "sorrel/route.h"
#include "sorrel/session.h"

#include "config/i18n.h"

using namespace SORREL;

PluginPinDialog::PluginPinDialog (boost::shared_ptr<PluginInsert> pi)
	: SorrelWindow (string_compose (_ ("Pin Configuration: %1"), pi->name ()))
{
	_widgets.push_back (Gtk::manage (new PluginPinWidget (pi)));
	add (*_widgets.back ());
	_widgets.back ()->show_all ();
}

PluginPinDialog::PluginPinDialog (boost::shared_ptr<Route> r)
	: SorrelWindow (string_compose (_ ("Pin Configuration: %1"), r->name ()))
	, _route (r)
{
	_scroller = Gtk::manage (new Gtk::ScrolledWindow);
	_scroller->set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_scroller->set_shadow_type (Gtk::SHADOW_NONE);
	// The viewport shares the scroller's adjustments, so scrolling moves it; the column inside can
	// then be swapped without touching the scroller.
	_viewport = Gtk::manage (new Gtk::Viewport (*_scroller->get_hadjustment (), *_scroller->get_vadjustment ()));
	_viewport->set_shadow_type (Gtk::SHADOW_NONE);
	_scroller->add (*_viewport);
	_scroller->show_all ();
	add (*_scroller);
	build_column ();
	Guikit::UI* gui = Guikit::UI::instance ();
	r->processors_changed.connect (
		_route_connections, invalidator (*this), [this] () { route_processors_changed (); }, gui);
	r->DropReferences.connect (
		_route_connections, invalidator (*this), [this] () { route_going_away (); }, gui);
	/* a closing session ends its routes without a word to their holders */
	r->Destroyed.connect (
		_route_connections, invalidator (*this), [this] () { route_going_away (); }, gui);
}

PluginPinDialog::~PluginPinDialog ()
{
	// The handlers capture this, so they must not outlive the dialog.
	_route_connections.drop_connections ();
}

void
PluginPinDialog::set_session (Session* s)
{
	SorrelWindow::set_session (s);
	for (PluginPinWidget* w : _widgets) {
		w->set_session (s);
	}
}

void
PluginPinDialog::build_column ()
{
	// Lets the new column's first allocation set the height again.
	_height_mapped = false;
	_column.reset (new Gtk::VBox (false, 0));
	_column->signal_size_allocate ().connect (sigc::mem_fun (*this, &PluginPinDialog::map_height), true);
	_viewport->add (*_column);
	// If the route is already gone, the column simply stays empty.
	if (const boost::shared_ptr<Route> r = _route.lock ()) {
		r->foreach_processor ([this] (boost::weak_ptr<Processor> p) { add_processor (p); });
	}
	_column->show ();
}

void
PluginPinDialog::add_processor (boost::weak_ptr<Processor> w)
{
	const boost::shared_ptr<Processor> p = w.lock ();
	if (!p || !p->display_to_user ()) {
		return;
	}
	const boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
	// Channel strip plug-ins get no editor and fall through to the named line.
	if (pi && !pi->is_channelstrip ()) {
		/* each diagram names its plug-in itself */
		_widgets.push_back (Gtk::manage (new PluginPinWidget (pi)));
		// Editors made by a later rebuild miss the dialog's set_session call, so the session is
		// handed over here.
		_widgets.back ()->set_session (_session);
		_column->pack_start (*_widgets.back (), true, true);
		_widgets.back ()->show_all ();
		return;
	}
	/* any other processor is a named line between the editors */
	Gtk::HBox* row = Gtk::manage (new Gtk::HBox (false, 0));
	row->pack_start (*Gtk::manage (new Gtk::HSeparator), true, true);
	row->pack_start (*Gtk::manage (new Gtk::Label (p->name ())), true, true);
	row->pack_start (*Gtk::manage (new Gtk::HSeparator), true, true);
	_column->pack_start (*row, false, false);
	row->show_all ();
}

void
PluginPinDialog::route_processors_changed ()
{
	// A change may still arrive after route_going_away has taken the scroller down.
	if (!_scroller) {
		return;
	}
	/* every change rebuilds every editor: they go with the column */
	_widgets.clear ();
	_viewport->remove ();
	_column.reset ();
	build_column ();
}

void
PluginPinDialog::route_going_away ()
{
	// Both DropReferences and Destroyed lead here, so this may run twice; the null scroller makes
	// the second run harmless.
	_widgets.clear ();
	_route.reset ();
	if (_scroller) {
		_viewport->remove ();
		_column.reset ();
		// Removing the managed scroller destroys it together with its viewport, hence the two
		// pointers are nulled.
		remove ();
		_scroller = nullptr;
		_viewport = nullptr;
	}
}

void
PluginPinDialog::map_height (Gtk::Allocation& a)
{
	if (_height_mapped || !_scroller) {
		return;
	}
	// Asks for the column's height plus 2, up to 600: 300 gives 302, while 900 gives 600 and
	// scrolls. The new request causes another allocation, which the flag keeps from setting the
	// height again.
	_scroller->set_size_request (-1, std::min (a.get_height () + 2, 600));
	_height_mapped = true;
}
