/* Spilling a VCA or a mix bus: the strip pane shows only the strips that
 * feed it, in presentation order, until the spill ends. The VCA and
 * mix-bus panes keep what they show. */
#include <vector>

#include <gtkmm/scrollbar.h>

#include "sorrel/route.h"
#include "sorrel/vca.h"

#include "mixer/mixer_group_tabs.h"
#include "mixer/mixer_strip.h"
#include "mixer/mixer_ui.h"

using namespace SORREL;
using boost::shared_ptr;

void
Mixer_UI::show_spill (shared_ptr<Stripable> s)
{
	if (_spilled.lock () == s) {
		return;
	}
	_spilled = s;
	spill_changed (s); /* EMIT SIGNAL */
	if (s) {
		group_tabs->hide ();
	} else {
		/* back as the session's option says */
		parameter_changed ("show-group-tabs");
	}
	redisplay_track_list ();
}

bool
Mixer_UI::showing_spill_for (shared_ptr<Stripable> s) const
{
	return _spilled.lock () == s;
}

bool
Mixer_UI::redisplay_spill ()
{
	Gtk::Adjustment* adj = strip_scroller.get_hadjustment ();
	shared_ptr<Stripable> s = _spilled.lock ();
	shared_ptr<VCA> vca = boost::dynamic_pointer_cast<VCA> (s);
	if (vca || (s && s->mix_bus_number () != 0)) {
		if (_spill_scroll_position <= 0) {
			_spill_scroll_position = adj->get_value ();
		}
		if (vca) {
			spill_redisplay (vca);
		} else {
			spill_redisplay_mt (s);
		}
		return true;
	}
	if (_spill_scroll_position > 0) {
		/* the bounds are still the spill view's, whose row is short: held
		 * to upper less a page, the position would be lost before the
		 * full row is laid out; the port holds it to the new row itself */
		adj->set_value (std::max (adj->get_lower (), std::min (adj->get_upper (), _spill_scroll_position)));
		_spill_scroll_position = 0;
	}
	return false;
}

void
Mixer_UI::spill_redisplay (shared_ptr<VCA> vca)
{
	/* the spilled VCA and the VCAs slaved to it, one level down */
	std::vector<shared_ptr<VCA>> set (1, vca);
	for (Gtk::TreeModel::Row const& row : track_model->children ()) {
		shared_ptr<Stripable> st = row[stripable_columns.stripable];
		shared_ptr<VCA> v = boost::dynamic_pointer_cast<VCA> (st);
		if (v && v != vca && v->slaved_to (vca)) {
			set.push_back (v);
		}
	}
	spill_show_wanted ([set] (shared_ptr<Route> const& r) {
		for (shared_ptr<VCA> const& v : set) {
			if (r->slaved_to (v)) {
				return true;
			}
		}
		return false;
	});
}

void
Mixer_UI::spill_redisplay_mt (shared_ptr<Stripable> bus)
{
	Route const* b = dynamic_cast<Route const*> (bus.get ());
	spill_show_wanted (
		[b] (shared_ptr<Route> const& r) { return b && r->send_index_for (*b) >= 0 && r->feeds (*b); });
}

void
Mixer_UI::spill_show_wanted (std::function<bool (shared_ptr<Route> const&)> const& wanted)
{
	for (Gtk::TreeModel::Row const& row : track_model->children ()) {
		AxisView* av = row[stripable_columns.strip];
		MixerStrip* strip = dynamic_cast<MixerStrip*> (av);
		shared_ptr<Route> route = strip ? strip->route () : shared_ptr<Route> ();
		/* the mix busses keep their own pane */
		if (!route || route->is_master () || route->is_monitor () || route->mix_bus_number () != 0) {
			continue;
		}
		bool const visible = row[stripable_columns.visible];
		if (visible && wanted (route)) {
			if (strip->get_packed ()) {
				strip_packer.reorder_child (*strip, -1);
			} else {
				strip_packer.pack_start (*strip, false, false);
				strip->set_packed (true);
			}
		} else if (strip->get_packed ()) {
			strip_packer.remove (*strip);
			strip->set_packed (false);
		}
	}
	strip_scroller.queue_draw ();
}
