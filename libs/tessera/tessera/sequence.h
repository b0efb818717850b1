/* Tessera::Sequence<Time>: a MIDI sequence: notes (also by channel and
   number), system-exclusive events and patch changes, with the controls of
   its control set.

   Readers take read_lock(), writers write_lock(); each returns a shared
   handle that holds the lock until its last copy goes. A writer holds the
   sequence lock and then the control set's mutex, and lets them go in the
   same order. The *_unlocked editors expect the caller to hold the write
   lock. Locking blocks; editing allocates.

   A note's time, channel and number are the keys of the sets it sits in:
   while it is in the sequence they change through the sequence
   (remove, change, add; renumber_note_unlocked), never behind its back. */

#ifndef TESSERA_SEQUENCE_H
#define TESSERA_SEQUENCE_H

#include <cstdint>
#include <deque>
#include <memory>
#include <set>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <glibmm/threads.h>

#include <tessera/control_list.h>
#include <tessera/control_set.h>
#include <tessera/event.h>
#include <tessera/note.h>
#include <tessera/patch_change.h>

namespace Tessera {

template <typename Time>
class Sequence : virtual public ControlSet
{
public:
	typedef Note<Time> NoteType;
	typedef boost::shared_ptr<NoteType> NotePtr;
	typedef boost::shared_ptr<Event<Time>> SysExPtr;
	typedef boost::shared_ptr<PatchChange<Time>> PatchChangePtr;

	struct EarlierNoteComparator {
		bool operator() (NotePtr const& a, NotePtr const& b) const { return a->time () < b->time (); }
	};
	struct NoteNumberComparator {
		bool operator() (NotePtr const& a, NotePtr const& b) const { return a->note () < b->note (); }
	};
	struct EarlierSysExComparator {
		bool operator() (SysExPtr const& a, SysExPtr const& b) const { return a->time () < b->time (); }
	};
	struct EarlierPatchChangeComparator {
		bool operator() (PatchChangePtr const& a, PatchChangePtr const& b) const
		{
			return a->time () < b->time ();
		}
	};

	typedef std::multiset<NotePtr, EarlierNoteComparator> Notes;
	typedef std::multiset<NotePtr, NoteNumberComparator> Pitches;
	typedef std::multiset<SysExPtr, EarlierSysExComparator> SysExes;
	typedef std::multiset<PatchChangePtr, EarlierPatchChangeComparator> PatchChanges;
	typedef std::multiset<NotePtr, EarlierNoteComparator> WriteNotes;

	typedef boost::shared_ptr<Glib::Threads::RWLock::ReaderLock> ReadLock;

	struct WriteLockImpl {
		WriteLockImpl (Glib::Threads::RWLock& s, Glib::Threads::Mutex& c);
		~WriteLockImpl ();
		Glib::Threads::RWLock::WriterLock* sequence_lock;
		Glib::Threads::Mutex::Lock* control_lock;
	};
	typedef boost::shared_ptr<WriteLockImpl> WriteLock;

	/* What an iterator over the sequence carries between steps. */
	class const_iterator
	{
	public:
		struct ControlIterator {
			boost::shared_ptr<ControlList const> list;
			double x;
			double y;
		};

		const_iterator () {}

		bool operator== (const_iterator const& o) const { return _event == o._event; }
		bool operator!= (const_iterator const& o) const { return !(*this == o); }

		boost::shared_ptr<Event<Time>> const& operator* () const { return _event; }

	private:
		boost::shared_ptr<Event<Time>> _event;
		std::deque<NotePtr> _active_notes;
		ReadLock _lock;
		std::vector<ControlIterator> _control_iters;
	};

	Sequence ();
	virtual ~Sequence () {}

	virtual ReadLock read_lock () const { return ReadLock (new Glib::Threads::RWLock::ReaderLock (_lock)); }
	virtual WriteLock write_lock () { return WriteLock (new WriteLockImpl (_lock, _control_lock)); }

	/* the overlap hook run as notes are added; returns whether it changed
	   anything. The default leaves overlaps alone. */
	virtual bool resolve_overlaps_unlocked (NotePtr const&, void* /*arg*/ = 0) { return false; }

	/* an automation list of ours was edited */
	void control_list_marked_dirty () override { _edited = true; }

	void add_note_unlocked (NotePtr const& note);
	/* by identity: notes at one time are equal to the set */
	bool remove_note_unlocked (NotePtr const& note);
	/* another channel or number for a note of ours; it keeps its place
	   among the notes of its time */
	void renumber_note_unlocked (NotePtr const& note, uint8_t channel, uint8_t number);
	/* the notes (or patch changes) of n in place of ours, which go into
	   n: a load, not an edit, so the sequence is not marked edited */
	void swap_notes_unlocked (Notes& n);
	void swap_patch_changes_unlocked (PatchChanges& p) { _patch_changes.swap (p); }
	void add_sysex_unlocked (SysExPtr const& ev)
	{
		_sysexes.insert (ev);
		_edited = true;
	}
	void add_patch_change_unlocked (PatchChangePtr const& p)
	{
		_patch_changes.insert (p);
		_edited = true;
	}
	bool remove_patch_change_unlocked (PatchChangePtr const& p);

	/* everything goes; takes the write lock */
	void clear ();

	Notes const& notes () const { return _notes; }
	Pitches const& pitches (uint8_t chan) const { return _pitches[chan & 0xf]; }
	SysExes const& sysexes () const { return _sysexes; }
	PatchChanges const& patch_changes () const { return _patch_changes; }

	/* how get_notes compares a note's number or velocity with its value */
	enum NoteOperator {
		PitchEqual,
		PitchLessThan,
		PitchLessThanOrEqual,
		PitchGreater,
		PitchGreaterThanOrEqual,
		VelocityEqual,
		VelocityLessThan,
		VelocityLessThanOrEqual,
		VelocityGreater,
		VelocityGreaterThanOrEqual,
	};
	/* the notes of from on the mask's channels (bit n: channel n) that
	   compare with val as op says, into out; the caller holds the read
	   lock of what from belongs to */
	template <typename In, typename Out>
	static void get_notes (In const& from, Out& out, NoteOperator op, uint8_t val, int chan_mask = 0xffff)
	{
		const bool pitch = op <= PitchGreaterThanOrEqual;
		const int rel = pitch ? op : op - VelocityEqual;
		for (NotePtr const& n : from) {
			if (!(chan_mask & (1 << (n->channel () & 0xf)))) {
				continue;
			}
			const int v = pitch ? n->note () : n->velocity ();
			const bool in = rel == PitchEqual             ? v == val
					: rel == PitchLessThan        ? v < val
					: rel == PitchLessThanOrEqual ? v <= val
					: rel == PitchGreater         ? v > val
								      : v >= val;
			if (in) {
				out.insert (n);
			}
		}
	}
	void get_notes (Notes& out, NoteOperator op, uint8_t val, int chan_mask = 0xffff) const
	{
		get_notes (_notes, out, op, val, chan_mask);
	}

	bool empty () const { return _notes.empty () && _sysexes.empty () && _patch_changes.empty (); }
	bool edited () const { return _edited; }
	void set_edited (bool yn) { _edited = yn; }

	const_iterator const& end () const { return _end_iter; }

protected:
	mutable Glib::Threads::RWLock _lock;

private:
	bool _edited;
	Notes _notes;
	Pitches _pitches[16];
	SysExes _sysexes;
	PatchChanges _patch_changes;
	WriteNotes _write_notes[16];
	const_iterator _end_iter;
};

template <typename Time>
Sequence<Time>::WriteLockImpl::WriteLockImpl (Glib::Threads::RWLock& s, Glib::Threads::Mutex& c)
{
	std::unique_ptr<Glib::Threads::RWLock::WriterLock> sl (new Glib::Threads::RWLock::WriterLock (s));
	control_lock = new Glib::Threads::Mutex::Lock (c);
	sequence_lock = sl.release ();
}

template <typename Time>
Sequence<Time>::WriteLockImpl::~WriteLockImpl ()
{
	/* the sequence first, as it was taken first */
	delete sequence_lock;
	delete control_lock;
}

template <typename Time>
Sequence<Time>::Sequence ()
	: _edited (false)
{
}

template <typename Time>
void
Sequence<Time>::add_note_unlocked (NotePtr const& note)
{
	resolve_overlaps_unlocked (note, 0);
	_notes.insert (note);
	_pitches[note->channel ()].insert (note);
	_edited = true;
}

namespace detail {

/* takes out the entry that is p itself: among its equals first, then
   anywhere, for a set some of whose keys were changed in place */
template <typename Set>
bool
erase_same (Set& s, typename Set::value_type const& p)
{
	for (auto i = s.lower_bound (p); i != s.end () && !s.value_comp () (p, *i); ++i) {
		if (*i == p) {
			s.erase (i);
			return true;
		}
	}
	for (auto i = s.begin (); i != s.end (); ++i) {
		if (*i == p) {
			s.erase (i);
			return true;
		}
	}
	return false;
}

} // namespace detail

template <typename Time>
bool
Sequence<Time>::remove_note_unlocked (NotePtr const& note)
{
	const bool found = detail::erase_same (_notes, note);
	if (!detail::erase_same (_pitches[note->channel () & 0xf], note)) {
		for (Pitches& p : _pitches) {
			if (detail::erase_same (p, note)) {
				break;
			}
		}
	}
	if (found) {
		_edited = true;
	}
	return found;
}

template <typename Time>
void
Sequence<Time>::renumber_note_unlocked (NotePtr const& note, uint8_t channel, uint8_t number)
{
	const bool ours = detail::erase_same (_pitches[note->channel () & 0xf], note);
	note->set_channel (channel);
	note->set_note (number);
	if (ours) {
		_pitches[note->channel () & 0xf].insert (note);
	}
	_edited = true;
}

template <typename Time>
void
Sequence<Time>::swap_notes_unlocked (Notes& n)
{
	_notes.swap (n);
	for (Pitches& p : _pitches) {
		p.clear ();
	}
	for (NotePtr const& note : _notes) {
		_pitches[note->channel () & 0xf].insert (note);
	}
}

template <typename Time>
bool
Sequence<Time>::remove_patch_change_unlocked (PatchChangePtr const& p)
{
	const bool found = detail::erase_same (_patch_changes, p);
	if (found) {
		_edited = true;
	}
	return found;
}

template <typename Time>
void
Sequence<Time>::clear ()
{
	WriteLock lock (write_lock ());
	_notes.clear ();
	for (int c = 0; c < 16; ++c) {
		_pitches[c].clear ();
		_write_notes[c].clear ();
	}
	_sysexes.clear ();
	_patch_changes.clear ();
}

} // namespace Tessera

#endif
