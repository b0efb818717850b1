/* Route: the VCA masters that govern it, their gain, mute and solo. */
#include "sorrel/route.h"

#include <algorithm>

#include "sorrel/gain_control.h"
#include "sorrel/route_context.h"
#include "sorrel/vca.h"

namespace SORREL {

// Keeps the route's gain, mute and solo in step with the VCA masters that govern it. When the set
// of masters changes, the old connections go, new ones are made to the controls of each current
// master, and both results are worked out at once. Later moves of a master come back through the
// same two update methods. The combined gain ends in _vca_gain, which process() glides towards.
void
Route::masters_changed ()
{
	refresh_masters ();
	_session.vca_assignments_changed ();
	_session.set_dirty ();
	if (boost::shared_ptr<GainControl> g = boost::dynamic_pointer_cast<GainControl> (_gain_control)) {
		g->MasterStatusChange (); /* EMIT SIGNAL */
	}
}

void
Route::refresh_masters ()
{
	// Dropped first, or a master that stays would be connected twice and one that left would still
	// call in.
	_master_connections.drop_connections ();
	for (auto const& m : all_masters ()) {
		connect_master (*m);
	}
	update_vca_gain ();
	update_masters_mute_and_solo ();
}

void
Route::connect_master (VCA& v)
{
	v.gain_control ()->Changed.connect_same_thread (
		_master_connections,
		[this] (bool, Kiln::Controllable::GroupControlDisposition) { update_vca_gain (); });
	for (AutomationControl* c :
	     { (AutomationControl*) v.mute_control ().get (), (AutomationControl*) v.solo_control ().get () }) {
		c->Changed.connect_same_thread (_master_connections,
						[this] (bool, Kiln::Controllable::GroupControlDisposition) {
							update_masters_mute_and_solo ();
						});
	}
}

void
Route::update_masters_mute_and_solo ()
{
	bool muted = false;
	for (auto const& v : all_masters ()) {
		muted |= v->mute_control ()->muted_by_self ();
	}
	if (_mute_control) {
		_mute_control->set_muted_by_masters (muted);
	}
	const bool soloed = _solo_control && _solo_control->soloed_by_masters ();
	if (soloed != _soloed_by_masters) {
		_soloed_by_masters = soloed;
		_solo_control->Changed (false, Kiln::Controllable::NoGroup); /* EMIT SIGNAL */
	}
	/* a master's solo solos the route: the session works out the rest */
	_session.update_route_solo_state ();
}

gain_t
Route::masters_gain (std::vector<boost::shared_ptr<AutomationControl>> const& gains) noexcept
{
	// Gains multiply: two masters at 0.5 give 0.25, and a route without masters keeps 1.
	double g = 1.0;
	for (auto const& c : gains) {
		g *= c->get_value ();
	}
	return (gain_t) g;
}

void
Route::update_vca_gain ()
{
	std::vector<boost::shared_ptr<AutomationControl>> gains;
	for (auto const& v : all_masters ()) {
		gains.push_back (v->gain_control ());
	}
	_vca_gain.store (masters_gain (gains));
}

} // namespace SORREL
