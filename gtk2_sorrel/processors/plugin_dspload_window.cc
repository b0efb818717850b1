/*
 * Rebuilds its list from scratch instead of patching it. Showing the window, getting a session
 * while visible, and each signal about a route, its processors or an insert lead to
 * refill_processors, which first calls drop_references and then walks the mixer routes, adding a
 * frame per insert. The same walk makes the connections that trigger the next rebuild, so rows and
 * connections live and die together. Hiding the window or losing the session drops both.
 */
#include "processors/plugin_dspload_window.h"

#include <algorithm>

#include <gtkmm/frame.h>
#include <gtkmm/label.h>
#include <gtkmm/viewport.h>

#include "guikit/gtk_ui.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "sorrel/session_routes.h"

#include "config/i18n.h"
#include "processors/plugin_load_stats_gui.h"

using namespace SORREL;

PluginDSPLoadWindow::PluginDSPLoadWindow ()
	: SorrelWindow (_ ("Plugin DSP Load"))
	, _plugin_box (false, 0)
	, _control_box (false, 0)
	, _reset_button (_ ("Reset All Stats"))
	, _sort_avg_button (_ ("Sort by Average Load"))
	, _sort_max_button (_ ("Sort by Worst-Case Load"))
{
	for (SorrelWidgets::SorrelButton* b : { &_reset_button, &_sort_avg_button, &_sort_max_button }) {
		b->set_name ("generic button");
	}
	_reset_button.signal_clicked.connect (sigc::mem_fun (*this, &PluginDSPLoadWindow::clear_all_stats));
	_sort_avg_button.signal_clicked.connect ([this] () { sort_by_stats (true); });
	_sort_max_button.signal_clicked.connect ([this] () { sort_by_stats (false); });
	_scroller.set_border_width (0);
	_scroller.set_shadow_type (Gtk::SHADOW_NONE);
	_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_scroller.add (_plugin_box);
	if (Gtk::Viewport* vp = dynamic_cast<Gtk::Viewport*> (_scroller.get_child ())) {
		vp->set_shadow_type (Gtk::SHADOW_NONE);
		vp->set_border_width (0);
	}
	add (_scroller);
	_plugin_box.show ();
	_scroller.show_all ();
	_control_box.pack_end (_reset_button, false, false, 2);
	_control_box.pack_end (_sort_avg_button, false, false, 2);
	_control_box.pack_end (_sort_max_button, false, false, 2);
	_control_box.show_all ();
}

PluginDSPLoadWindow::~PluginDSPLoadWindow ()
{
	// The rows are not managed, so they are deleted here, and the control box is unpacked while
	// both boxes still exist.
	drop_references ();
}

void
PluginDSPLoadWindow::on_show ()
{
	SorrelWindow::on_show ();
	refill_processors ();
}

void
PluginDSPLoadWindow::on_hide ()
{
	SorrelWindow::on_hide ();
	drop_references ();
}

void
PluginDSPLoadWindow::set_session (Session* s)
{
	SorrelWindow::set_session (s);
	// A hidden window has no rows to refresh; on_show builds them from the session current at that
	// time.
	if (!s) {
		drop_references ();
	} else if (get_visible ()) {
		refill_processors ();
	}
}

void
PluginDSPLoadWindow::session_going_away ()
{
	SorrelWindow::session_going_away ();
	drop_references ();
}

void
PluginDSPLoadWindow::drop_references ()
{
	// The vector is a copy, so children can be removed while it is walked. Frames and the "No
	// Plugins" label were made with plain new and are deleted here, a frame taking its managed
	// statistics widget along. The control box is a member and is only unpacked.
	std::vector<Gtk::Widget*> children = _plugin_box.get_children ();
	for (Gtk::Widget* c : children) {
		c->hide ();
		_plugin_box.remove (*c);
		if (c != &_control_box) {
			delete c;
		}
	}
	_route_connections.drop_connections ();
	_insert_connections.drop_connections ();
}

void
PluginDSPLoadWindow::refill_processors ()
{
	// Starting from nothing makes repeated calls harmless: no row and no connection can double.
	drop_references ();
	if (!_session || _session->deletion_in_progress ()) {
		return;
	}
	auto refill = [this] () { refill_processors (); };
	_session->routes ().RouteAdded.connect (
		_route_connections, invalidator (*this), [refill] (SORREL::RouteList&) { refill (); },
		Guikit::UI::instance ());
	for (boost::shared_ptr<Route> const& r :
	     _session->routes ().get_routelist (false, PresentationInfo::MixerRoutes)) {
		const std::string name = r->name ();
		r->foreach_processor (
			[this, name] (boost::weak_ptr<Processor> p) { add_processor_to_display (p, name); });
		r->processors_changed.connect (_route_connections, invalidator (*this), refill,
					       Guikit::UI::instance ());
		r->DropReferences.connect (_route_connections, invalidator (*this), refill, Guikit::UI::instance ());
	}
	// Counted before the control box is packed, which would count as a row. No rows give the
	// label, one row stands alone, and two or more get the buttons.
	const size_t rows = _plugin_box.get_children ().size ();
	if (rows == 0) {
		/* not managed: the rows' drop deletes it like a frame */
		_plugin_box.pack_start (*new Gtk::Label (_ ("No Plugins")), true, true);
		_plugin_box.show_all ();
	} else if (rows > 1) {
		_plugin_box.pack_start (_control_box, false, false, 2);
		_control_box.show ();
	}
}

void
PluginDSPLoadWindow::add_processor_to_display (boost::weak_ptr<Processor> w, std::string const& route_name)
{
	// An expired pointer and a processor that is no plug-in insert both end up null here and are
	// skipped alike.
	boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (w.lock ());
	/* the strip's own processors are not the user's plug-ins */
	if (!pi || !pi->display_to_user ()) {
		return;
	}
	pi->DropReferences.connect (
		_insert_connections, invalidator (*this), [this] () { refill_processors (); }, Guikit::UI::instance ());
	PluginLoadStatsGui* g = Gtk::manage (new PluginLoadStatsGui (pi));
	Gtk::Frame* f = new Gtk::Frame (route_name + " - " + pi->name ());
	f->add (*g);
	_plugin_box.pack_start (*f, false, false, 2);
	g->start_updating ();
	f->show_all ();
}

void
PluginDSPLoadWindow::sort_by_stats (bool average)
{
	std::vector<std::pair<PluginLoadStatsGui*, Gtk::Widget*>> rows;
	for (Gtk::Widget* c : _plugin_box.get_children ()) {
		Gtk::Frame* f = dynamic_cast<Gtk::Frame*> (c);
		PluginLoadStatsGui* g = f ? dynamic_cast<PluginLoadStatsGui*> (f->get_child ()) : nullptr;
		if (g) {
			rows.push_back (std::make_pair (g, c));
		}
	}
	// Lower keys go to the top. The sort is stable, so rows with equal keys keep the order they
	// had, for instance from a sort by the other key.
	std::stable_sort (rows.begin (), rows.end (), [average] (auto const& a, auto const& b) {
		return average ? a.first->avg_load_key () < b.first->avg_load_key ()
			       : a.first->max_load_key () < b.first->max_load_key ();
	});
	// Going upwards, each move leaves the rows already placed before it alone, and the control box
	// ends up behind them all.
	for (size_t i = 0; i < rows.size (); ++i) {
		_plugin_box.reorder_child (*rows[i].second, (int) i);
	}
}

void
PluginDSPLoadWindow::clear_all_stats ()
{
	if (!_session) {
		return;
	}
	// Walks the session's routes, not the rows, so inserts that are not displayed to the user are
	// reset too.
	for (boost::shared_ptr<Route> const& r :
	     _session->routes ().get_routelist (false, PresentationInfo::MixerRoutes)) {
		r->foreach_processor ([] (boost::weak_ptr<Processor> w) {
			if (boost::shared_ptr<PluginInsert> pi =
				    boost::dynamic_pointer_cast<PluginInsert> (w.lock ())) {
				pi->clear_stats ();
			}
		});
	}
}
