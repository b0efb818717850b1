/* AutomationList: a control's automation data (or a region's gain
 * envelope or fade curve): the events of a Tessera::ControlList with the
 * automation state that decides who drives the control (Off: the user;
 * Play: the list; Write: the user, recorded over the whole pass; Touch:
 * the user while touching, recorded then, the list otherwise; Latch: as
 * Touch, but recording goes on from the first touch to the end of the
 * pass), saved as "AutomationList" and undone through MementoCommand.
 *
 * Threads: as ControlList; the state is an atomic the audio thread reads. */
#pragma once

#include <atomic>
#include <memory>
#include <mutex>

#include <kiln/signals.h>
#include <kiln/stateful_destructible.h>
#include <tessera/control_list.h>

#include "sorrel/types.h"

class XMLNode;

namespace SORREL {

class AutomationControl;

enum AutoState { Off = 0x00, Write = 0x01, Touch = 0x02, Play = 0x04, Latch = 0x08 };

std::string auto_state_to_string (AutoState);
AutoState string_to_auto_state (std::string const&);

/* Non-audio thread: the shared pool of the controls' write notes keeps
 * room for one more (delta 1) or one less (-1) list that writes whole
 * passes (Write), or for a touch (writes_pass false, delta 1). */
void reserve_write_notes (bool writes_pass, int delta);
/* the chunks the pool holds, free or not */
size_t write_note_pool_chunks ();
/* Non-audio thread: the control's list may play or record, or it was
 * touched: the flusher looks at it until it is idle again. */
void note_automating (AutomationControl*);

class AutomationList : public Tessera::ControlList, public Kiln::StatefulDestructible
{
public:
	static const std::string xml_node_name;

	AutomationList (Tessera::Parameter const&, InterpolationStyle s = Linear);
	AutomationList (AutomationList const&);
	AutomationList (AutomationList const&, double start, double end);
	/* from a saved "AutomationList"; std::runtime_error when it is not one */
	AutomationList (XMLNode const&, Tessera::Parameter const&);
	~AutomationList () override;

	boost::shared_ptr<Tessera::ControlList> create (Tessera::Parameter const&) const override;

	AutoState automation_state () const { return (AutoState) _state.load (); }
	void set_automation_state (AutoState);
	/* the list drives the control now (audio thread too) */
	bool automation_playback () const;
	/* the user's moves are recorded now */
	bool automation_write () const;

	void start_touch (double when);
	void stop_touch (double when);
	bool touching () const { return _touching.load (); }
	/* Audio thread, once a block: whether a touch began since the last
	 * call (one begun and ended between two blocks is seen only here) */
	bool take_touch_begun ()
	{
		/* read first: the exchange is for the rare block after a touch */
		return _touch_begun.load (std::memory_order_relaxed) && _touch_begun.exchange (false);
	}
	/* Audio thread: nothing plays, records or was touched since the
	 * last block */
	bool rt_idle () const { return _state.load () == Off && !_touch_begun.load (); }
	/* a flag of the owning control's, set after each change of state and
	 * each touch: the audio thread looks at the list only while it is set
	 * (null: none) */
	void set_rt_cue (std::atomic<bool>*, AutomationControl* owner = nullptr);
	/* a flag raised with the cue, after it, shared by the controls of one
	 * owner (a route) so that the owner skips them all while it is clear
	 * (null: none) */
	void set_rt_group_cue (std::shared_ptr<std::atomic<bool>>);
	/* a group cue, raised; cues made one after another share cache
	 * lines, so an owner's and its processors' cues are read together.
	 * Not the audio thread: it may allocate and takes a lock. */
	static std::shared_ptr<std::atomic<bool>> make_group_cue ();
	/* Latch: touched in this pass */
	bool touched () const { return _touched.load (); }
	/* the transport stopped: a latch not held any more plays again */
	void transport_stopped ();

	/* pastes at pos (the list's own time unit) */
	bool paste (Tessera::ControlList const& other, double pos) { return ControlList::paste (other, pos); }

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;
	/* as set_state, but a state without a point is refused and leaves the
	 * list as it was */
	int set_state_with_points (XMLNode const&);

	Kiln::Signal1<void, AutoState> automation_state_changed;
	/* a saved state was restored (undo, redo, load) */
	Kiln::Signal0<void> StateChanged;

private:
	int restore (XMLNode const&, bool need_points);

	std::atomic<int> _state { Off };
	std::atomic<bool> _touching { false };
	std::atomic<bool> _touched { false };
	std::atomic<bool> _touch_begun { false };
	std::mutex _cue_lock;
	std::atomic<bool>* _cue = nullptr;
	AutomationControl* _owner = nullptr;
	std::shared_ptr<std::atomic<bool>> _group_cue;
	void cue_rt ();
};

} // namespace SORREL
