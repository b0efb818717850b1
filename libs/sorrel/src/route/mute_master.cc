/*
 * Holds the atomic flags that decide how much of a signal a mute lets through at each mute point.
 * Setters store the state, and mute_gain_at reads it back without a lock as a gain.
 */
#include "sorrel/mute_master.h"

#include "sorrel/rc_configuration.h"

namespace SORREL {

MuteMaster::MuteMaster ()
	: _mute_points (default_mute_points ())
{
}

MuteMaster::MutePoint
MuteMaster::default_mute_points ()
{
	int mp = 0;
	if (Config->get_mute_affects_pre_fader ()) {
		mp |= PreFader;
	}
	if (Config->get_mute_affects_post_fader ()) {
		mp |= PostFader;
	}
	if (Config->get_mute_affects_control_outs ()) {
		mp |= Listen;
	}
	if (Config->get_mute_affects_main_outs ()) {
		mp |= Main;
	}
	return MutePoint (mp);
}

void
MuteMaster::set_mute_points (MutePoint mp)
{
	const int v = mp & AllPoints;
	// exchange returns the old set, so the signal goes out only on a real change.
	if (_mute_points.exchange (v) != v) {
		MutePointChanged (); /* EMIT SIGNAL */
	}
}

void
MuteMaster::set_solo_state (bool muted_by_others_soloing, bool solo_overrides_mute, gain_t solo_mute_gain)
{
	_solo_mute_gain.store (solo_mute_gain);
	_solo_overrides_mute.store (solo_overrides_mute);
	_muted_by_others_soloing.store (muted_by_others_soloing);
}

gain_t
MuteMaster::mute_gain_at (MutePoint mp) const
{
	if (!(_mute_points.load (std::memory_order_relaxed) & mp)) {
		return 1.f;
	}
	// The route's own mute wins over the solo mute, unless solo overrides it: then the solo check
	// below decides.
	if (_muted_by_self.load (std::memory_order_relaxed) && !_solo_overrides_mute.load (std::memory_order_relaxed)) {
		return 0.f;
	}
	if (_muted_by_others_soloing.load (std::memory_order_relaxed)) {
		return _solo_mute_gain.load (std::memory_order_relaxed);
	}
	return 1.f;
}

} // namespace SORREL
