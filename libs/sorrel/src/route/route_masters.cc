/* Route: its VCA masters, their gain, mute and solo. */
#include "sorrel/route.h"

#include <algorithm>

#include "sorrel/session.h"
#include "sorrel/vca.h"

namespace SORREL {

void
Route::vca_assign (boost::shared_ptr<VCA> v)
{
	if (!v || slaved_to (v)) {
		return;
	}
	_masters.push_back (v);
	connect_master (*v);
	update_vca_gain ();
	update_masters_mute_and_solo ();
	_session.vca_assignments_changed ();
	_session.set_dirty ();
	AssignmentChange (v, true); /* EMIT SIGNAL */
}

void
Route::vca_unassign (boost::shared_ptr<VCA> v)
{
	const size_t before = _masters.size ();
	_masters.erase (
		std::remove_if (_masters.begin (), _masters.end (),
				[&] (boost::weak_ptr<VCA> const& w) { return !v || w.lock () == v || w.expired (); }),
		_masters.end ());
	if (_masters.size () == before) {
		return;
	}
	/* connections of the masters left are made again */
	_master_connections.drop_connections ();
	for (auto const& m : masters ()) {
		connect_master (*m);
	}
	update_vca_gain ();
	update_masters_mute_and_solo ();
	_session.vca_assignments_changed ();
	_session.set_dirty ();
	AssignmentChange (v, false); /* EMIT SIGNAL */
}

bool
Route::slaved_to (boost::shared_ptr<VCA> const& v) const
{
	return std::any_of (_masters.begin (), _masters.end (),
			    [&] (boost::weak_ptr<VCA> const& w) { return w.lock () == v; });
}

std::list<boost::shared_ptr<VCA>>
Route::masters () const
{
	std::list<boost::shared_ptr<VCA>> l;
	for (auto const& w : _masters) {
		if (boost::shared_ptr<VCA> v = w.lock ()) {
			l.push_back (v);
		}
	}
	return l;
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
	for (auto const& v : masters ()) {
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
	for (auto const& v : masters ()) {
		gains.push_back (v->gain_control ());
	}
	_vca_gain.store (masters_gain (gains));
}

} // namespace SORREL
