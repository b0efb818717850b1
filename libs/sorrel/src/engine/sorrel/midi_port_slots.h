/* MidiPortSlots: the MIDI ports the process thread walks every cycle
 * without a lock (the traced ones, the served ones), a slot each, taken
 * and emptied from other threads. */
#pragma once

#include <atomic>
#include <thread>

namespace SORREL {

class MidiPort;

template <int N>
class MidiPortSlots
{
public:
	/* non-audio threads; false when every slot is taken */
	bool add (MidiPort* p)
	{
		for (std::atomic<MidiPort*>& slot : _slots) {
			MidiPort* none = nullptr;
			if (slot.compare_exchange_strong (none, p)) {
				return true;
			}
		}
		return false;
	}

	/* non-audio threads; returns once no cycle uses p */
	void remove (MidiPort* p)
	{
		for (std::atomic<MidiPort*>& slot : _slots) {
			MidiPort* was = p;
			slot.compare_exchange_strong (was, nullptr);
		}
		wait ();
	}

	/* non-audio threads; returns once the walk under way, if any, has
	 * ended. The walk marks itself before it looks at the slots, all
	 * sequentially consistent: once the mark is seen clear after a slot
	 * was emptied, no walk holds what the slot held. A walk is short and
	 * never waits. */
	void wait () const
	{
		while (_walking.load ()) {
			std::this_thread::yield ();
		}
	}

	/* process thread: f on each port in a slot */
	template <typename F>
	void walk (F const& f)
	{
		_walking.store (true);
		for (std::atomic<MidiPort*>& slot : _slots) {
			if (MidiPort* p = slot.load ()) {
				f (p);
			}
		}
		_walking.store (false);
	}

private:
	std::atomic<MidiPort*> _slots[N] = {};
	std::atomic<bool> _walking { false };
};

} // namespace SORREL
