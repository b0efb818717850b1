#include "mixer/foldback_strip.h"

#include <algorithm>

#include <gtkmm/toggleaction.h>

#include "guikit/action_manager.h"
#include "guikit/gtk_ui.h"
#include "sorrel/automation_control.h"
#include "sorrel/foldback_send.h"
#include "sorrel/route.h"
#include "sorrel/session.h"

#include "config/i18n.h"
#include "mixer/mixer_ui.h"

using boost::shared_ptr;
using namespace SORREL;
using namespace SorrelWidgets;

FoldbackSendRow::FoldbackSendRow (shared_ptr<FoldbackSend> send, shared_ptr<Route> from)
	: _send (send)
	, _from (from)
	, _adj (0, 0, 1, 0.01, 0.1)
{
	_name.set_elements (SorrelButton::led_default_elements);
	_name.set_name ("processor prefader");
	_name.set_text (from->name ());
	_pre.set_name ("processor prefader");
	_slider.reset (new HSliderController (&_adj, send->gain_control (), 0, 12));
	_slider->set_name ("ProcessorControlSlider");

	_top.pack_start (_name, true, true);
	_top.pack_start (_pre, false, false);
	pack_start (_top, false, false);
	pack_start (*_slider, true, true);

	_adj.signal_value_changed ().connect (sigc::mem_fun (*this, &FoldbackSendRow::level_adjusted));
	_name.signal_clicked.connect ([this] () {
		_send->enable_control ()->set_value (_send->enabled () ? 0 : 1, Kiln::Controllable::NoGroup);
	});
	_pre.signal_clicked.connect ([this] () {
		_send->pre_fader_control ()->set_value (_send->pre_fader () ? 0 : 1, Kiln::Controllable::NoGroup);
	});

	Guikit::UI* gui = Guikit::UI::instance ();
	_send->gain_control ()->Changed.connect (
		_connections, invalidator (*this),
		[this] (bool, Kiln::Controllable::GroupControlDisposition) { level_changed (); }, gui);
	for (shared_ptr<AutomationControl> const& c : { _send->enable_control (), _send->pre_fader_control () }) {
		c->Changed.connect (
			_connections, invalidator (*this),
			[this] (bool, Kiln::Controllable::GroupControlDisposition) { states_changed (); }, gui);
	}
	_from->PropertyChanged.connect (
		_connections, invalidator (*this),
		[this] (Kiln::PropertyChange const&) { _name.set_text (_from->name ()); }, gui);

	level_changed ();
	states_changed ();
	show_all ();
}

void
FoldbackSendRow::level_adjusted ()
{
	if (_ignore_adj) {
		return;
	}
	shared_ptr<AutomationControl> c = _send->gain_control ();
	c->set_value (c->interface_to_internal (_adj.get_value ()), Kiln::Controllable::NoGroup);
}

void
FoldbackSendRow::level_changed ()
{
	shared_ptr<AutomationControl> c = _send->gain_control ();
	_ignore_adj = true;
	_adj.set_value (c->internal_to_interface (c->get_value ()));
	_ignore_adj = false;
}

void
FoldbackSendRow::states_changed ()
{
	_name.set_active (_send->enabled ());
	_pre.set_text (_send->pre_fader () ? _ ("Pre") : _ ("Post"));
}

FoldbackStrip::FoldbackStrip (Mixer_UI& m, Session* s)
	: _mixer (m)
	, _session (s)
	, _previous ("<")
	, _next (">")
	, _hide ("X")
{
	_previous.set_sensitive (false);
	_next.set_sensitive (false);
	_previous.signal_clicked.connect ([this] () { previous_bus (); });
	_next.signal_clicked.connect ([this] () { next_bus (); });
	/* through the action, so its check mark follows */
	_hide.signal_clicked.connect (
		[] () { ActionManager::get_toggle_action ("Mixer", "ToggleFoldbackStrip")->set_active (false); });

	_prev_next.pack_start (_previous, true, true);
	_prev_next.pack_start (_next, true, true);
	_prev_next.pack_start (_hide, false, false);

	_send_display.set_spacing (4);
	_send_scroller.set_policy (Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
	_send_scroller.add (_send_display);

	_vbox.set_border_width (1);
	_vbox.set_spacing (2);
	_vbox.pack_start (_prev_next, false, false);
	_vbox.pack_start (_name, false, false);
	_vbox.pack_start (_send_scroller, true, true);
	_frame.add (_vbox);
	add (_frame);
	set_size_request (80, -1);
	show_all ();
}

FoldbackStrip::~FoldbackStrip ()
{
	clear_send_list ();
}

std::vector<shared_ptr<Route>>
FoldbackStrip::busses () const
{
	std::vector<shared_ptr<Route>> b;
	for (shared_ptr<Route> const& r : *_session->get_routes ()) {
		if (r->is_foldback_bus ()) {
			b.push_back (r);
		}
	}
	std::sort (b.begin (), b.end (), [] (shared_ptr<Route> const& x, shared_ptr<Route> const& y) {
		return x->presentation_info ().order () < y->presentation_info ().order ();
	});
	return b;
}

void
FoldbackStrip::set_route (shared_ptr<Route> r)
{
	_route_connections.drop_connections ();
	_route = r;
	if (_route) {
		_name.set_text (_route->name ());
		_route->PropertyChanged.connect (
			_route_connections, invalidator (*this),
			[this] (Kiln::PropertyChange const&) { _name.set_text (_route->name ()); },
			Guikit::UI::instance ());
	}
	build_send_list ();
	update_buttons ();
}

void
FoldbackStrip::refresh ()
{
	std::vector<shared_ptr<Route>> const b = busses ();
	if (b.empty ()) {
		set_route (shared_ptr<Route> ());
		return;
	}
	if (!_route || std::find (b.begin (), b.end (), _route) == b.end ()) {
		set_route (b.front ());
	} else {
		build_send_list ();
		update_buttons ();
	}
}

void
FoldbackStrip::step (int by)
{
	std::vector<shared_ptr<Route>> const b = busses ();
	std::vector<shared_ptr<Route>>::const_iterator i = std::find (b.begin (), b.end (), _route);
	if (i == b.end ()) {
		return;
	}
	int const at = (int) (i - b.begin ()) + by;
	if (at >= 0 && at < (int) b.size ()) {
		set_route (b[at]);
	}
}

void
FoldbackStrip::update_buttons ()
{
	std::vector<shared_ptr<Route>> const b = busses ();
	std::vector<shared_ptr<Route>>::const_iterator i = std::find (b.begin (), b.end (), _route);
	_previous.set_sensitive (i != b.end () && i != b.begin ());
	_next.set_sensitive (i != b.end () && i + 1 != b.end ());
}

void
FoldbackStrip::clear_send_list ()
{
	for (FoldbackSendRow* row : _rows) {
		_send_display.remove (*row);
		delete row;
	}
	_rows.clear ();
}

void
FoldbackStrip::build_send_list ()
{
	clear_send_list ();
	if (!_route) {
		return;
	}
	std::vector<shared_ptr<Route>> senders;
	for (shared_ptr<Route> const& r : *_session->get_routes ()) {
		if (r != _route && r->foldback_send_for (*_route)) {
			senders.push_back (r);
		}
	}
	std::sort (senders.begin (), senders.end (), [] (shared_ptr<Route> const& x, shared_ptr<Route> const& y) {
		return x->presentation_info ().order () < y->presentation_info ().order ();
	});
	for (shared_ptr<Route> const& r : senders) {
		FoldbackSendRow* row = new FoldbackSendRow (r->foldback_send_for (*_route), r);
		_send_display.pack_start (*row, false, false);
		_rows.push_back (row);
	}
}
