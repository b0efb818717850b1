#include "sorrel/automation_control.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <mutex>
#include <set>
#include <vector>

#include <kiln/xml++.h>

#include "sorrel/audioengine.h"

namespace SORREL {

namespace {

ParameterDescriptor
descriptor_of (AutomationControl::Range const& r)
{
	ParameterDescriptor d (PluginAutomation);
	d.lower = (float) r.lower;
	d.upper = (float) r.upper;
	d.normal = (float) r.normal;
	d.toggled = r.toggled;
	d.integer_step = r.integer_step;
	d.logarithmic = r.logarithmic;
	d.unit = r.unit;
	return d;
}

Kiln::Controllable::Flag
flags_of (ParameterDescriptor const& d)
{
	return d.toggled ? Kiln::Controllable::Toggle : Kiln::Controllable::Flag (0);
}

/* every control, for the notifier's flush; never destroyed, as controls
 * held by other static objects go after the statics of this file */
std::mutex&
registry_lock ()
{
	static std::mutex* m = new std::mutex;
	return *m;
}

std::set<AutomationControl*>&
registry ()
{
	static std::set<AutomationControl*>* r = new std::set<AutomationControl*>;
	return *r;
}

/* the controls whose lists played, recorded or were touched since they
 * were last idle: the ones the flusher looks at */
std::set<AutomationControl*>&
automating ()
{
	static std::set<AutomationControl*>* r = new std::set<AutomationControl*>;
	return *r;
}

/* played values handed to the notifier, and those it has taken */
std::atomic<uint64_t>&
handovers_made ()
{
	static std::atomic<uint64_t> n { 0 };
	return n;
}

std::atomic<uint64_t>&
handovers_taken ()
{
	static std::atomic<uint64_t> n { 0 };
	return n;
}

} // namespace

struct AutomationControl::WriteNote {
	double when;
	double value;
	/* a value there; the end of a pass (released or jumped: End; the
	 * transport stopped: Stop); nothing more in this chunk (Skip) */
	enum Kind { Value, End, Stop, Skip } kind;
};

namespace {

/* The chunks of write notes, shared by every control. They are made in
 * non-audio threads (when a list starts writing or a control is touched)
 * and never freed, so the audio thread only takes and the flusher only
 * gives back: a stack of indices whose head carries a count against
 * reuse between a look and the exchange. */
class NotePool
{
public:
	struct Chunk {
		AutomationControl::WriteNote notes[AutomationControl::note_chunk];
		std::atomic<uint32_t> next { 0 };
	};

	/* index + 1 of a chunk, or 0 when none is free */
	uint32_t take () noexcept
	{
		uint64_t head = _free.load (std::memory_order_acquire);
		for (;;) {
			const uint32_t i = (uint32_t) head;
			if (i == 0) {
				_starved.store (true, std::memory_order_relaxed);
				return 0;
			}
			const uint64_t next = ((head >> 32) + 1) << 32 | at (i).next.load (std::memory_order_relaxed);
			if (_free.compare_exchange_weak (head, next, std::memory_order_acq_rel,
							 std::memory_order_acquire)) {
				_n_free.fetch_sub (1, std::memory_order_relaxed);
				return i;
			}
		}
	}

	void give (uint32_t i) noexcept
	{
		uint64_t head = _free.load (std::memory_order_relaxed);
		uint64_t next;
		do {
			at (i).next.store ((uint32_t) head, std::memory_order_relaxed);
			next = ((head >> 32) + 1) << 32 | i;
		} while (!_free.compare_exchange_weak (head, next, std::memory_order_release,
						       std::memory_order_relaxed));
		_n_free.fetch_add (1, std::memory_order_relaxed);
	}

	Chunk& at (uint32_t i) noexcept
	{
		--i;
		return _blocks[i / block_chunks].load (std::memory_order_acquire)[i % block_chunks];
	}

	/* non-audio thread: at least n chunks free (as far as the pool may
	 * grow) */
	void reserve (int64_t n)
	{
		std::lock_guard<std::mutex> lm (_grow_lock);
		while (_n_free.load () < n && _n_blocks < max_blocks) {
			Chunk* b = new Chunk[block_chunks];
			_blocks[_n_blocks].store (b, std::memory_order_release);
			const uint32_t first = _n_blocks * block_chunks + 1;
			++_n_blocks;
			for (uint32_t k = 0; k < block_chunks; ++k) {
				give (first + k);
			}
		}
	}

	/* a note was lost for want of a chunk since the last call */
	bool starved () { return _starved.exchange (false, std::memory_order_relaxed); }

	size_t chunks () const
	{
		std::lock_guard<std::mutex> lm (_grow_lock);
		return (size_t) _n_blocks * block_chunks;
	}

	static NotePool& instance ()
	{
		/* never destroyed: controls held by static objects go last */
		static NotePool* p = new NotePool;
		return *p;
	}

private:
	static const uint32_t block_chunks = 32;
	static const uint32_t max_blocks = 8192;

	std::atomic<Chunk*> _blocks[max_blocks] = {};
	uint32_t _n_blocks = 0;
	mutable std::mutex _grow_lock;
	std::atomic<uint64_t> _free { 0 };
	std::atomic<int64_t> _n_free { 0 };
	std::atomic<bool> _starved { false };
};

/* the chunks kept free for each list that writes a whole pass, and for
 * a touch */
const int64_t chunks_per_writer = 2;
std::atomic<int64_t> write_lists { 0 };

/* the flags, in blocks that are never freed */
std::mutex&
flag_lock ()
{
	static std::mutex* m = new std::mutex;
	return *m;
}

ControlChangeFlag* free_flags = nullptr;

} // namespace

void
reserve_write_notes (bool writes_pass, int delta)
{
	int64_t lists = write_lists.load ();
	if (writes_pass) {
		lists = write_lists.fetch_add (delta) + delta;
	}
	if (delta > 0) {
		NotePool::instance ().reserve (chunks_per_writer * (std::max<int64_t> (0, lists) + 1));
	}
}

void
note_automating (AutomationControl* c)
{
	std::lock_guard<std::mutex> lm (registry_lock ());
	automating ().insert (c);
}

size_t
write_note_pool_chunks ()
{
	return NotePool::instance ().chunks ();
}

ControlChangeFlag*
ControlChangeFlag::make ()
{
	std::lock_guard<std::mutex> lm (flag_lock ());
	if (!free_flags) {
		/* together, so a route's flags share cache lines */
		const size_t n = 64;
		ControlChangeFlag* b = new ControlChangeFlag[n];
		for (size_t i = 0; i < n; ++i) {
			b[i]._next_free = free_flags;
			free_flags = &b[i];
		}
	}
	ControlChangeFlag* f = free_flags;
	free_flags = f->_next_free;
	f->_next_free = nullptr;
	f->raise ();
	return f;
}

void
ControlChangeFlag::drop (ControlChangeFlag* f)
{
	if (!f) {
		return;
	}
	std::lock_guard<std::mutex> lm (flag_lock ());
	f->_next_free = free_flags;
	free_flags = f;
}

bool
AutomationControl::watch (ControlChangeFlag* f)
{
	for (auto& w : _watchers) {
		if (w.load () == f) {
			return true;
		}
	}
	for (auto& w : _watchers) {
		ControlChangeFlag* none = nullptr;
		if (w.compare_exchange_strong (none, f)) {
			return true;
		}
	}
	return false;
}

void
AutomationControl::unwatch (ControlChangeFlag* f)
{
	for (auto& w : _watchers) {
		ControlChangeFlag* was = f;
		w.compare_exchange_strong (was, nullptr);
	}
}

Kiln::Signal1<void, AutomationControl const*> AutomationControl::ValueSet;

AutomationControl::AutomationControl (std::string const& name, ParameterDescriptor const& desc)
	: Kiln::Controllable (name, flags_of (desc))
	, _desc (desc)
	, _value (desc.normal)
	, _list (new AutomationList (Tessera::Parameter ((uint32_t) desc.type),
				     Tessera::ControlList::default_interpolation (desc.toggled, desc.logarithmic,
										  desc.type == GainAutomation ||
											  desc.type == BusSendLevel)))
{
	fill_steps ();
	_value.store (clamp (desc.normal));
	_list->set_range (desc.lower, desc.upper);
	_list->set_rt_cue (&_rt_cue, this);
	std::lock_guard<std::mutex> lm (registry_lock ());
	registry ().insert (this);
}

AutomationControl::~AutomationControl ()
{
	/* others may keep the list */
	_list->set_rt_cue (nullptr);
	{
		std::lock_guard<std::mutex> lm (registry_lock ());
		registry ().erase (this);
		automating ().erase (this);
	}
	release_note_chunks ();
}

void
AutomationControl::release_note_chunks () noexcept
{
	for (auto& c : _note_chunks) {
		if (const uint32_t i = c.exchange (0)) {
			NotePool::instance ().give (i);
		}
	}
}

void
AutomationControl::fill_steps ()
{
	/* a control whose maker gave no steps moves by a hundredth and a tenth
	 * of its travel on the interface scale, so wheels and keys reach it */
	ParameterDescriptor& d = _desc;
	if (d.toggled || d.upper <= d.lower || d.smallstep != 0.f || d.largestep != 0.f) {
		return;
	}
	if (d.integer_step || d.enumeration) {
		d.smallstep = 1.f;
		d.largestep = std::max (1.f, std::round ((d.upper - d.lower) / 10.f));
		return;
	}
	const double base = internal_to_interface (d.lower, true);
	d.smallstep = (float) (interface_to_internal (base + 0.01, true) - d.lower);
	d.largestep = (float) (interface_to_internal (base + 0.1, true) - d.lower);
}

AutomationControl::AutomationControl (std::string const& name, Range const& range)
	: AutomationControl (name, descriptor_of (range))
{
}

AutomationControl::Range
AutomationControl::range () const
{
	Range r;
	r.lower = _desc.lower;
	r.upper = _desc.upper;
	r.normal = _desc.normal;
	r.toggled = _desc.toggled;
	r.integer_step = _desc.integer_step;
	r.logarithmic = _desc.logarithmic;
	r.unit = _desc.unit;
	return r;
}

double
AutomationControl::clamp (double v) const
{
	const double lo = _desc.lower;
	const double hi = _desc.upper;
	if (std::isnan (v)) {
		v = _desc.normal;
	}
	if (_desc.toggled) {
		return v >= 0.5 * (lo + hi) ? hi : lo;
	}
	if (_desc.integer_step) {
		v = std::round (v);
	}
	return std::min (hi, std::max (lo, v));
}

XMLNode&
AutomationControl::get_state ()
{
	XMLNode& node = Controllable::get_state ();
	if (_list->automation_state () != Off || !_list->empty ()) {
		node.add_child_nocopy (_list->get_state ());
	}
	return node;
}

bool
AutomationControl::restore_state (XMLNode const& node, int version)
{
	set_state (node, version);
	if (XMLNode const* l = node.child (AutomationList::xml_node_name.c_str ())) {
		_list->set_state (*l, version);
	} else if (_list->automation_state () != Off || !_list->empty ()) {
		_list->set_automation_state (Off);
		_list->clear ();
	}
	double saved;
	return node.get_property ("value", saved) && clamp (saved) != saved;
}

void
AutomationControl::set_value (double v, GroupControlDisposition gcd)
{
	const double nv = clamp (v);
	const double old = _value.exchange (nv);
	if (old != nv) {
		value_set (gcd);
	}
}

void
AutomationControl::value_set (GroupControlDisposition gcd)
{
	tell_watchers ();
	Changed (true, gcd); /* EMIT SIGNAL */
	if (!AudioEngine::in_process_callback ()) {
		ValueSet (this); /* EMIT SIGNAL */
	}
}

/* Notes go to chunk (in / note_chunk) modulo the chunk count. A chunk is
 * taken from the pool where a chunk starts, and only into a place the
 * flusher has emptied: a place still held means the flusher is behind. */
bool
AutomationControl::note_rt (WriteNote const& n) noexcept
{
	const size_t in = _notes_in.load (std::memory_order_relaxed);
	if (in - _notes_out.load (std::memory_order_acquire) >= write_notes) {
		return false; // the flusher is behind: this value is not written
	}
	const size_t at = in % note_chunk;
	std::atomic<uint32_t>& place = _note_chunks[(in / note_chunk) % (write_notes / note_chunk)];
	uint32_t c = place.load (std::memory_order_relaxed);
	if (at == 0) {
		if (c != 0) {
			return false;
		}
		if ((c = NotePool::instance ().take ()) == 0) {
			return false; // no chunk to spare: the flusher makes more
		}
		place.store (c, std::memory_order_relaxed);
	}
	NotePool::instance ().at (c).notes[at] = n;
	_notes_in.store (in + 1, std::memory_order_release);
	return true;
}

void
AutomationControl::seal_notes_rt () noexcept
{
	const size_t in = _notes_in.load (std::memory_order_relaxed);
	const size_t at = in % note_chunk;
	if (at == 0) {
		return;
	}
	const uint32_t c =
		_note_chunks[(in / note_chunk) % (write_notes / note_chunk)].load (std::memory_order_relaxed);
	NotePool::instance ().at (c).notes[at].kind = WriteNote::Skip;
	_notes_in.store (in - at + note_chunk, std::memory_order_release);
}

void
AutomationControl::run_list (samplepos_t start, pframes_t nframes, bool rolling) noexcept
{
	play_or_write (start, nframes, rolling);
	if (!_rt_writing) {
		/* a pass ended: the flusher gives its last chunk back */
		seal_notes_rt ();
	}
	if (_rt_writing || !_list->rt_idle ()) {
		return;
	}
	/* the cue is cleared before the list is read again: a change made in
	 * between has either been seen here or set the cue anew */
	_rt_cue.store (false);
	if (!_list->rt_idle ()) {
		_rt_cue.store (true, std::memory_order_relaxed);
	}
}

void
AutomationControl::play_or_write (samplepos_t start, pframes_t nframes, bool rolling) noexcept
{
	/* a Touch as short as a wheel step still holds for one block */
	const bool brief_touch = _list->take_touch_begun () && _list->automation_state () == Touch;
	if (rolling && (_list->automation_write () || brief_touch)) {
		const double v = _value.load (std::memory_order_relaxed);
		if (_rt_writing && start != _rt_next) {
			/* a locate or a loop: the pass ends where the transport left */
			note_rt (WriteNote { (double) _rt_next, _rt_written, WriteNote::End });
			_rt_writing = false;
		}
		/* the value at the pass's start and at each change, which a
		 * held value meets at the block before it: a step stays one
		 * block long */
		if (!_rt_writing || v != _rt_written) {
			if (_rt_writing && _rt_held_from < _rt_last_start) {
				note_rt (WriteNote { (double) _rt_last_start, _rt_written, WriteNote::Value });
			}
			if (note_rt (WriteNote { (double) start, v, WriteNote::Value })) {
				_rt_writing = true;
				_rt_written = v;
				_rt_held_from = start;
			}
		}
		_rt_last_start = start;
		_rt_next = start + nframes;
		_rt_reached.store (_rt_next, std::memory_order_relaxed);
		return;
	}
	if (_rt_writing) {
		/* released, or stopped */
		note_rt (WriteNote { (double) _rt_next, _rt_written, rolling ? WriteNote::End : WriteNote::Stop });
		_rt_writing = false;
	}
	if (!_list->automation_playback () || brief_touch) {
		return;
	}
	bool ok;
	const double v = _list->rt_safe_eval ((double) start, ok);
	if (ok) {
		const double nv = clamp (v);
		if (_value.exchange (nv, std::memory_order_relaxed) != nv) {
			played_rt (nv);
			tell_watchers ();
			_played_change.store (true, std::memory_order_release);
			if (_played_through_notifier) {
				handovers_made ().fetch_add (1, std::memory_order_release);
				if (AudioEngine* e = AudioEngine::instance ()) {
					e->wake_notifier ();
				}
			}
		}
	}
}

bool
AutomationControl::handover_pending () noexcept
{
	return handovers_made ().load (std::memory_order_acquire) !=
	       handovers_taken ().load (std::memory_order_acquire);
}

void
AutomationControl::take_handovers ()
{
	/* counted before the flush: one made during it waits for the next */
	const uint64_t made = handovers_made ().load (std::memory_order_acquire);
	flush_all_rt ();
	uint64_t taken = handovers_taken ().load (std::memory_order_relaxed);
	while (taken < made && !handovers_taken ().compare_exchange_weak (taken, made, std::memory_order_acq_rel)) {
	}
}

namespace {

/* one flusher at a time: the notes of a control are read in order */
std::mutex&
flush_lock ()
{
	static std::mutex* m = new std::mutex;
	return *m;
}

} // namespace

void
AutomationControl::flush_rt ()
{
	bool played;
	{
		std::lock_guard<std::mutex> fl (flush_lock ());
		played = unlocked_flush_rt ();
	}
	if (played) {
		/* the control's own value moved: the solo bookkeeping follows it */
		Changed (true, NoGroup); /* EMIT SIGNAL */
	}
}

bool
AutomationControl::unlocked_flush_rt ()
{
	const size_t in = _notes_in.load (std::memory_order_acquire);
	size_t out = _notes_out.load (std::memory_order_relaxed);
	NotePool& pool = NotePool::instance ();
	if (pool.starved ()) {
		/* notes were lost for want of chunks: more for the next ones */
		pool.reserve (chunks_per_writer * (std::max<int64_t> (0, write_lists.load ()) + 8));
	}
	while (out != in) {
		std::atomic<uint32_t>& place = _note_chunks[(out / note_chunk) % (write_notes / note_chunk)];
		const uint32_t c = place.load (std::memory_order_relaxed);
		WriteNote const n = pool.at (c).notes[out % note_chunk];
		out = n.kind == WriteNote::Skip ? out - out % note_chunk + note_chunk : out + 1;
		if (out % note_chunk == 0) {
			place.store (0, std::memory_order_relaxed);
			pool.give (c);
		}
		if (n.kind == WriteNote::Skip) {
			continue;
		}
		if (n.kind == WriteNote::Value && !_pass_open) {
			_list->start_write_pass (n.when);
			_pass_open = true;
			_pass_from = n.when;
		}
		if (_pass_open) {
			_list->add (n.when, n.value, false, true);
			_pass_to = n.when;
			_pass_value = n.value;
		}
		if (n.kind != WriteNote::Value) {
			if (_pass_open) {
				_list->write_pass_finished (n.when);
				/* straight runs of the pass become their ends */
				_list->thin (0.1 * (upper () - lower ()), _pass_from, _pass_to);
				_pass_open = false;
			}
			if (n.kind == WriteNote::Stop) {
				_list->transport_stopped ();
			}
		}
	}
	_notes_out.store (out, std::memory_order_release);
	return _played_change.exchange (false, std::memory_order_acq_rel);
}

bool
AutomationControl::quiet ()
{
	std::lock_guard<std::mutex> fl (flush_lock ());
	/* the audio thread cleared its cue once it saw the list idle, after
	 * its last note */
	return !_rt_cue.load () && _notes_in.load () == _notes_out.load () && !_played_change.load () && !_pass_open &&
	       !_list->touching ();
}

void
AutomationControl::flush_all_rt ()
{
	/* only the controls whose lists moved: most never do */
	std::vector<boost::shared_ptr<AutomationControl>> look;
	{
		std::lock_guard<std::mutex> lm (registry_lock ());
		for (AutomationControl* c : automating ()) {
			/* a control being destroyed waits for the lock and has no
			 * owner any more */
			boost::shared_ptr<Kiln::Controllable> sp = c->weak_from_this ().lock ();
			if (sp) {
				look.push_back (boost::static_pointer_cast<AutomationControl> (sp));
			}
		}
	}
	for (auto const& c : look) {
		if (c->_notes_in.load (std::memory_order_acquire) != c->_notes_out.load (std::memory_order_relaxed) ||
		    c->_played_change.load (std::memory_order_acquire)) {
			c->flush_rt ();
		}
	}
	/* under the lock a change notes it with: one made from here on
	 * notes it again */
	std::lock_guard<std::mutex> lm (registry_lock ());
	for (auto const& c : look) {
		if (c->quiet ()) {
			automating ().erase (c.get ());
		}
	}
}

void
AutomationControl::finish_pass (samplepos_t when)
{
	bool played;
	{
		std::lock_guard<std::mutex> fl (flush_lock ());
		played = unlocked_flush_rt ();
		if (_touching) {
			_touching = false;
			_list->stop_touch ((double) when);
		}
		if (_pass_open) {
			/* the value held since the last note lasts as far as the
			 * transport rolled with it */
			const double end = std::max (
				(double) std::max (when, _rt_reached.load (std::memory_order_relaxed)), _pass_to);
			if (end > _pass_to) {
				_list->add (end, _pass_value, false, true);
			}
			_list->write_pass_finished (end);
			_list->thin (0.1 * (upper () - lower ()), _pass_from, end);
			_pass_open = false;
		}
	}
	if (played) {
		/* the control's own value moved: the solo bookkeeping follows it */
		Changed (true, NoGroup); /* EMIT SIGNAL */
	}
}

void
AutomationControl::finish_all_passes (samplepos_t when)
{
	std::vector<boost::shared_ptr<AutomationControl>> all;
	{
		std::lock_guard<std::mutex> lm (registry_lock ());
		for (AutomationControl* c : registry ()) {
			boost::shared_ptr<Kiln::Controllable> sp = c->weak_from_this ().lock ();
			if (sp) {
				all.push_back (boost::static_pointer_cast<AutomationControl> (sp));
			}
		}
	}
	for (auto const& c : all) {
		c->finish_pass (when);
	}
}

double
AutomationControl::internal_to_interface (double v, bool rotary) const
{
	const double lo = _desc.lower;
	const double hi = _desc.upper;
	if (hi <= lo) {
		return 0.0;
	}
	if (_desc.type == GainAutomation && lo == 0.0) {
		return gain_to_slider_position_with_max (v, hi);
	}
	if (_desc.logarithmic && lo > 0.0) {
		return std::log (std::max (lo, v) / lo) / std::log (hi / lo);
	}
	if (_desc.type == PanAzimuthAutomation && !rotary) {
		/* the console's knobs turn backwards over this position, so it runs
		 * from the right (0) to the left (1); rotary widgets go left to right */
		return (hi - v) / (hi - lo);
	}
	return (v - lo) / (hi - lo);
}

double
AutomationControl::interface_to_internal (double p, bool rotary) const
{
	p = std::min (1.0, std::max (0.0, p));
	const double lo = _desc.lower;
	const double hi = _desc.upper;
	if (_desc.type == GainAutomation && lo == 0.0) {
		return slider_position_to_gain_with_max (p, hi);
	}
	if (_desc.logarithmic && lo > 0.0) {
		return lo * std::pow (hi / lo, p);
	}
	if (_desc.type == PanAzimuthAutomation && !rotary) {
		return hi - p * (hi - lo);
	}
	return lo + p * (hi - lo);
}

ReadOnlyControl::ReadOnlyControl (std::string const& name, ParameterDescriptor const& desc)
	: AutomationControl (name, desc)
{
	_writable = false;
	/* a meter starts at its default, not clamped to a switch */
	_value.store (desc.normal);
}

ReadOnlyControl::ReadOnlyControl (std::string const& name, Range const& range)
	: AutomationControl (name, range)
{
	_writable = false;
	_value.store (range.normal);
}

} // namespace SORREL
