/* MuteMaster: a route's mute state as the process thread applies it: the
 * route's own mute, the points it acts at (the route's sends before and
 * after the fader, its listen feed, its main outputs) and the silence that
 * other routes' solos put on it.
 *
 * The setters run in non-audio threads (the route's mute control, the
 * session's solo bookkeeping); mute_gain_at() is for the audio thread.
 * Every field is an atomic: nothing here locks or allocates. */
#pragma once

#include <atomic>

#include <kiln/signals.h>

#include "sorrel/types.h"

namespace SORREL {

class MuteMaster
{
public:
	enum MutePoint {
		PreFader = 0x1,
		PostFader = 0x2,
		Listen = 0x4,
		Main = 0x8,
		AllPoints = 0xf,
	};

	MuteMaster ();

	/* The points a new route mutes at: the "mute-affects-..." options. */
	static MutePoint default_mute_points ();

	MutePoint mute_points () const { return MutePoint (_mute_points.load ()); }
	/* Bits outside AllPoints are dropped; emits MutePointChanged when
	 * the points changed. */
	void set_mute_points (MutePoint);

	bool muted_by_self () const { return _muted_by_self.load (); }
	bool muted_by_self_at (MutePoint mp) const { return muted_by_self () && (mute_points () & mp); }
	void set_muted_by_self (bool yn) { _muted_by_self.store (yn); }

	/* a VCA master the route is assigned to is muted */
	bool muted_by_masters () const { return _muted_by_masters.load (); }
	void set_muted_by_masters (bool yn) { _muted_by_masters.store (yn); }

	/* others are soloed and this route is neither soloed nor isolated */
	bool muted_by_others_soloing () const { return _muted_by_others_soloing.load (); }
	bool muted_by_others_soloing_at (MutePoint mp) const
	{
		return muted_by_others_soloing () && (mute_points () & mp);
	}

	/* The session's solo bookkeeping: whether others' solos mute the
	 * route, whether its own mute gives way because it is soloed
	 * ("solo-mute-override"), and the gain that muting by solo leaves
	 * ("solo-mute-gain"). */
	void set_solo_state (bool muted_by_others_soloing, bool solo_overrides_mute, gain_t solo_mute_gain);

	/* Audio thread: the gain of the signal at that point (1 unmuted, 0
	 * muted by itself or its masters, the solo mute gain when muted by
	 * others' solos). */
	gain_t mute_gain_at (MutePoint) const;

	Kiln::Signal0<void> MutePointChanged;

private:
	std::atomic<int> _mute_points;
	std::atomic<bool> _muted_by_self { false };
	std::atomic<bool> _muted_by_masters { false };
	std::atomic<bool> _muted_by_others_soloing { false };
	std::atomic<bool> _solo_overrides_mute { false };
	std::atomic<gain_t> _solo_mute_gain { 0.f };
};

} // namespace SORREL
