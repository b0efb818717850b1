/* AutomationControl: one controllable value of the engine (a strip
 * parameter, gain, pan, trim, ...): a Kiln::Controllable described by a
 * ParameterDescriptor (range, default, switch, log scale, type).
 * ReadOnlyControl: a value the engine writes (a meter or a plug-in
 * output) that the GUI polls.
 *
 * Each control owns an AutomationList (its range, and the interpolation
 * its kind starts with, from the descriptor), saved inside the control's
 * state. While the list plays, the process thread sets the value from it
 * at each block start (automation_run).
 *
 * set_value() and the touch calls come from non-audio threads and emit
 * Changed in the calling thread. get_value(), automation_run() and the
 * audio-thread setter set_value_rt() of a ReadOnlyControl are lock-free
 * and never allocate.
 *
 * What the audio thread notes of a written control waits for the flusher
 * in chunks of a pool that all controls share: a control holds chunks
 * only while it is written and the flusher has not caught up. */
#pragma once

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include <kiln/controllable.h>

#include "sorrel/automation_list.h"
#include "sorrel/decibels.h"
#include "sorrel/parameter_descriptor.h"
#include "sorrel/types.h"

namespace SORREL {

/* A flag that controls raise after each change of their value, in the
 * thread that changed it, so that the process thread looks at a group of
 * controls only once one of them moved. make() and drop() are for
 * non-audio threads; raise() and take() never block. Flags are never
 * freed: a control that still raises a dropped flag costs its next owner
 * one needless look, no more. */
class ControlChangeFlag
{
public:
	/* a flag, raised */
	static ControlChangeFlag* make ();
	static void drop (ControlChangeFlag*);

	void raise () noexcept { _raised.store (true, std::memory_order_release); }
	/* whether it was raised since the last take; the values it watches
	 * are read after this */
	bool take () noexcept
	{
		return _raised.load (std::memory_order_relaxed) && _raised.exchange (false, std::memory_order_acquire);
	}

private:
	std::atomic<bool> _raised { true };
	ControlChangeFlag* _next_free = nullptr;
};

class AutomationControl : public Kiln::Controllable
{
public:
	/* A plain range, for controls built from a plug-in port. */
	struct Range {
		double lower = 0.0;
		double upper = 1.0;
		double normal = 0.0;
		bool toggled = false;
		bool integer_step = false;
		bool logarithmic = false;
		ParameterDescriptor::Unit unit = ParameterDescriptor::NONE;
	};

	AutomationControl (std::string const& name, ParameterDescriptor const& desc);
	AutomationControl (std::string const& name, Range const& range);
	~AutomationControl () override;

	ParameterDescriptor const& desc () const { return _desc; }
	/* the parameter this control automates (its list's) */
	Tessera::Parameter const& parameter () const { return _list->parameter (); }
	AutomationType parameter_type () const { return _desc.type; }

	double lower () const override { return _desc.lower; }
	double upper () const override { return _desc.upper; }
	double normal () const override { return _desc.normal; }
	bool toggled () const { return _desc.toggled; }
	Range range () const;

	/* Sets the value, clamped to the range (switches become their lower or
	 * upper bound, integer controls are rounded), and emits Changed when it
	 * moved. */
	void set_value (double v, GroupControlDisposition gcd = NoGroup) override;
	double get_value () const override { return _value.load (); }

	/* Class-wide: the control's value was set by hand (through
	 * set_value, in the setting thread, never the process thread), not
	 * played from a list. Whatever widget, editor, script or surface set
	 * it, the state that holds the control changed: the session marks
	 * itself modified on it. */
	static Kiln::Signal1<void, AutomationControl const*> ValueSet;

	/* Interface position 0..1 and back (logarithmic controls map on the
	 * log scale, gains from silence up on the faders' law). A pan position
	 * runs from the right to the left unless rotary: the console's pan
	 * knobs are drawn and turned backwards over it. */
	double internal_to_interface (double v, bool rotary = false) const override;
	double interface_to_internal (double p, bool rotary = false) const override;

	/* the list stops playing while a Touch (or Latch) control is held */
	void start_touch (samplepos_t when)
	{
		_touching = true;
		_list->start_touch ((double) when);
	}
	void stop_touch (samplepos_t when)
	{
		_touching = false;
		_list->stop_touch ((double) when);
	}
	bool touching () const { return _touching; }

	bool writable () const { return _writable; }

	/* The flag is raised after every change of the value from here on
	 * (any thread but the audio thread's; a control takes up to
	 * max_watchers flags, a flag once). unwatch before the flag is
	 * dropped. */
	static const int max_watchers = 3;
	bool watch (ControlChangeFlag*);
	void unwatch (ControlChangeFlag*);

	/* what the audio thread noted (automation_control.cc): a value at a
	 * time, or the end of a pass there */
	struct WriteNote;
	/* notes a control holds at most before the flusher takes them, in
	 * chunks of the shared pool */
	static const size_t write_notes = 2048;
	static const size_t note_chunk = 128;

	boost::shared_ptr<AutomationList> alist () const { return _list; }
	/* the list itself, for the audio thread: no count of owners is
	 * touched, as a copy of the pointer would every block */
	AutomationList const& rt_list () const noexcept { return *_list; }
	AutoState automation_state () const { return _list->automation_state (); }
	void set_automation_state (AutoState s) { _list->set_automation_state (s); }
	/* Audio thread, at each block start. While the list plays, the value
	 * becomes the list's at start (a list an edit holds leaves the value
	 * as it was). While it is written (Write, Touch held, Latch touched)
	 * and the transport rolls, the value is noted for the list; the
	 * notes reach the list in flush_rt (). */
	void automation_run (samplepos_t start, pframes_t nframes, bool rolling) noexcept
	{
		/* most controls have no automation: they cost a load per block */
		if (_rt_writing || _rt_cue.load (std::memory_order_relaxed)) {
			run_list (start, nframes, rolling);
		}
	}

	/* Audio thread: the control wants automation_run at the next block */
	bool rt_cued () const noexcept { return _rt_writing || _rt_cue.load (std::memory_order_relaxed); }

	/* A played value of this control acts through the session outside the
	 * process thread (a solo through the solo bookkeeping, a VCA master's
	 * switch through its slaves): the process thread hands it to the
	 * notifier, and a render waits for the notifier before its next
	 * block, so that an export hears it where it lies. Set before the
	 * control plays. */
	void set_played_through_notifier (bool yn) { _played_through_notifier = yn; }
	/* any thread: a played value was handed over and not yet taken */
	static bool handover_pending () noexcept;
	/* not the audio thread: flush_all_rt, then what was handed over
	 * before it counts as taken */
	static void take_handovers ();
	/* see AutomationList::set_rt_group_cue */
	void set_rt_group_cue (std::shared_ptr<std::atomic<bool>> cue) { _list->set_rt_group_cue (std::move (cue)); }

	/* Not the audio thread: writes what the audio thread noted into the
	 * list (a pass ends where the transport stopped or jumped) and emits
	 * Changed when playback moved the value. */
	void flush_rt ();
	/* flush_rt of every control held by a shared pointer; the engine's
	 * notifier calls it */
	static void flush_all_rt ();
	/* Not the audio thread: as flush_rt, then a held touch ends and an
	 * open write pass finishes at `when` (the watch does it for every
	 * control when its session is unbound). */
	void finish_pass (samplepos_t when);
	static void finish_all_passes (samplepos_t when);

	/* the control's state, with its list when that has points or plays */
	XMLNode& get_state () override;

	/* set_state and the saved list (none: no automation), and true when
	 * the saved value was outside the range (or not a number) and was
	 * clamped: the loader reports such repairs. */
	bool restore_state (XMLNode const&, int version);

protected:
	/* audio thread: playback gave the control this value; a control whose
	 * value acts through state of its own puts it there (atomics only: no
	 * lock, no allocation) */
	virtual void played_rt (double) noexcept {}

	double clamp (double) const;
	void fill_steps ();

	/* after a change by set_value: the watchers, Changed and (outside
	 * the process thread, where a session script may set a value each
	 * cycle) ValueSet */
	void value_set (GroupControlDisposition gcd);
	/* raises the flags that watch the value; after each change */
	void tell_watchers () noexcept
	{
		for (auto const& w : _watchers) {
			if (ControlChangeFlag* f = w.load (std::memory_order_acquire)) {
				f->raise ();
			}
		}
	}

	bool note_rt (WriteNote const&) noexcept;
	/* the chunk under way is done with: the flusher gives it back */
	void seal_notes_rt () noexcept;
	void release_note_chunks () noexcept;
	void run_list (samplepos_t start, pframes_t nframes, bool rolling) noexcept;
	void play_or_write (samplepos_t start, pframes_t nframes, bool rolling) noexcept;
	/* true when playback moved the value */
	bool unlocked_flush_rt ();
	/* nothing to flush and nothing that will be: the flusher lets go */
	bool quiet ();

	/* the pool's chunks (index + 1; 0 for none) that hold notes
	 * note_chunk * k .. note_chunk * (k + 1) - 1 at k modulo their count */
	std::atomic<uint32_t> _note_chunks[write_notes / note_chunk] = {};
	std::atomic<size_t> _notes_in { 0 };
	std::atomic<size_t> _notes_out { 0 };
	std::atomic<bool> _played_change { false };
	/* the audio thread's own */
	bool _rt_writing = false;
	bool _played_through_notifier = false;
	/* the list may need the audio thread (see AutomationList::set_rt_cue) */
	std::atomic<bool> _rt_cue { true };
	samplepos_t _rt_next = 0;       // where the last block ended
	samplepos_t _rt_last_start = 0; // where it started
	samplepos_t _rt_held_from = 0;  // where the written value was first noted
	double _rt_written = 0.0;
	/* where the last written block ended, for finish_pass */
	std::atomic<samplepos_t> _rt_reached { 0 };
	/* the flusher's own: the span of the pass being written */
	bool _pass_open = false;
	double _pass_from = 0.0;
	double _pass_to = 0.0;
	double _pass_value = 0.0;

	ParameterDescriptor _desc;
	std::atomic<double> _value;
	std::atomic<ControlChangeFlag*> _watchers[max_watchers] = {};
	bool _touching = false;
	bool _writable = true;
	boost::shared_ptr<AutomationList> _list;
};

class ReadOnlyControl : public AutomationControl
{
public:
	ReadOnlyControl (std::string const& name, ParameterDescriptor const& desc);
	ReadOnlyControl (std::string const& name, Range const& range);

	/* Refused: only the engine writes a read-only control. */
	void set_value (double, GroupControlDisposition = NoGroup) override {}

	/* Audio thread: stores a new reading without any signal. */
	void set_value_rt (double v) noexcept
	{
		/* bit for bit: -0 and +0 and each NaN are kept as written */
		const double old = _value.load (std::memory_order_relaxed);
		if (std::memcmp (&old, &v, sizeof v) != 0) {
			_value.store (v, std::memory_order_release);
			tell_watchers ();
		}
	}
};

} // namespace SORREL
