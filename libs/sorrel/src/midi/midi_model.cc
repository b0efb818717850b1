/*
 * Keeps a MIDI model's raw event list and its parsed form, the notes, patch changes and other
 * events, in step. rebuild_notes reads the events into the parsed form; edited_contents goes the
 * other way after an edit and writes the events anew. Controller, bender and pressure points have
 * no store of their own: they are read from and edited in the other events. The control command
 * edits under the write lock, releases it, then calls edited_contents, which takes that lock
 * itself and emits the signals once it is free.
 */
#include "sorrel/midi_model.h"

#include <algorithm>
#include <deque>
#include <map>

#include <glibmm/miscutils.h>

#include "sorrel/midi_event_rules.h"
#include "sorrel/session_context.h"

namespace SORREL {

void
MidiModel::rebuild_notes ()
{
	Notes fresh;
	PatchChanges patches;
	Events others;
	/* the notes sounding on each channel and number, oldest first */
	std::map<int, std::deque<NotePtr>> open;
	/* the bank selects of each channel not yet taken by a program change */
	std::map<int, size_t> bank_msb, bank_lsb;
	// Marks the events that become notes or patch changes. Whatever stays false goes to the other
	// events, so an unpaired off, a lone bank select or a message of another size is kept and
	// written out again after an edit.
	std::vector<bool> taken (_events.size (), false);
	Tessera::event_id_t next_id = 0;
	Horolog::Beats last;
	for (size_t i = 0; i < _events.size (); ++i) {
		Event const& e = _events[i];
		last = std::max (last, e.time ());
		if (e.size () < 2 || e.size () > 3) {
			continue;
		}
		uint8_t const* b = e.buffer ();
		const uint8_t status = b[0] & 0xf0, chn = b[0] & 0x0f, num = b[1] & 0x7f;
		const uint8_t vel = e.size () == 3 ? (b[2] & 0x7f) : 0;
		// One number per channel and note: channel 1, note 60 gives 188.
		const int key = chn * 128 + num;
		if (status == 0x90 && vel > 0) {
			NotePtr n (new NoteType (chn, e.time (), Horolog::Beats (), num, vel));
			n->set_id (next_id++);
			open[key].push_back (n);
			fresh.insert (n);
			taken[i] = true;
		} else if (status == 0x80 || status == 0x90) {
			// The oldest open note takes the off, so overlapping notes of one pitch end in the
			// order they began: ons at beats 0 and 1 with offs at 2 and 3 give two notes of length
			// 2. A note-on with velocity 0 also lands here, as an off.
			std::deque<NotePtr>& q = open[key];
			if (q.empty ()) {
				continue; // an off without its on
			}
			q.front ()->set_length (e.time () - q.front ()->time ());
			q.front ()->set_off_velocity (vel);
			q.pop_front ();
			taken[i] = true;
		} else if (status == 0xb0 && e.size () == 3 && (num == 0 || num == 32)) {
			(num == 0 ? bank_msb : bank_lsb)[chn] = i;
		} else if (status == 0xc0 && e.size () == 2) {
			int bank = -1;
			// Takes the channel's pending bank select only if it lies at the very time of the
			// program change; it then belongs to the patch change and leaves the other events.
			// Otherwise the result is -1 and the select is left alone.
			auto sel = [&] (std::map<int, size_t>& m) -> int {
				auto it = m.find (chn);
				if (it == m.end () || taken[it->second] || _events[it->second].time () != e.time ()) {
					return -1;
				}
				taken[it->second] = true;
				const int v = _events[it->second].buffer ()[2] & 0x7f;
				m.erase (it);
				return v;
			};
			const int msb = sel (bank_msb), lsb = sel (bank_lsb);
			if (msb >= 0 || lsb >= 0) {
				// A missing half counts as 0: msb 1 with lsb 2 is bank 130, lsb 5 alone is bank 5.
				// With neither, the bank stays -1 and edited_contents writes no bank selects for
				// it.
				bank = (std::max (msb, 0) << 7) | std::max (lsb, 0);
			}
			patches.insert (PatchChangePtr (new PatchChangeType (e.time (), chn, num, bank)));
			taken[i] = true;
		}
	}
	// Notes still open run to the time of the last event: begun at beat 3 with the last event at
	// 8, the length is 5.
	for (auto& k : open) {
		for (NotePtr const& n : k.second) {
			n->set_length (last - n->time ());
		}
	}
	for (size_t i = 0; i < _events.size (); ++i) {
		if (!taken[i]) {
			others.push_back (_events[i]);
		}
	}
	{
		// The new contents were built outside the lock, so it is held just for the swaps and the
		// range.
		WriteLock lm (write_lock ());
		swap_notes_unlocked (fresh);
		swap_patch_changes_unlocked (patches);
		_other_events.swap (others);
		_next_note_id = next_id;
		note_range ();
	}
	ContentsChanged (); /* EMIT SIGNAL */
}

// The caller holds the write lock. Without notes this leaves 127 and 0, the lowest above the
// highest.
void
MidiModel::note_range ()
{
	_lowest = 127;
	_highest = 0;
	for (NotePtr const& n : notes ()) {
		_lowest = std::min (_lowest, n->note ());
		_highest = std::max (_highest, n->note ());
	}
}

void
MidiModel::edited_contents ()
{
	/* at one time as everything plays (note-offs, the other events and
	 * patch changes in that order, note-ons), then the offs of notes of
	 * no length, so every note pairs again */
	using namespace MidiEventRules;
	const int no_length_off = OnsLast + 1;
	struct Timed {
		Horolog::Beats time;
		int rank;
		// The order of insertion, which breaks ties because std::sort does not keep equal elements
		// in order. It holds a patch change's bank selects ahead of its program change, where
		// rebuild_notes looks for them.
		size_t seq;
		Event ev;
	};
	std::vector<Timed> all;
	auto put = [&all] (Horolog::Beats t, int rank, std::initializer_list<uint8_t> bytes) {
		std::vector<uint8_t> b (bytes);
		all.push_back (Timed { t, rank, all.size (), Event (1, t, (uint32_t) b.size (), b.data ()) });
	};
	{
		WriteLock lm (write_lock ());
		for (Event const& e : _other_events) {
			all.push_back (Timed { e.time (), OthersBetween, all.size (), e });
		}
		for (PatchChangePtr const& p : patch_changes ()) {
			const uint8_t ch = p->channel ();
			if (p->bank () >= 0) {
				put (p->time (), OthersBetween, { uint8_t (0xb0 | ch), 0, p->bank_msb () });
				put (p->time (), OthersBetween, { uint8_t (0xb0 | ch), 32, p->bank_lsb () });
			}
			put (p->time (), OthersBetween, { uint8_t (0xc0 | ch), p->program () });
		}
		for (NotePtr const& n : notes ()) {
			const uint8_t ch = n->channel ();
			// Velocity 0 would be read back as a note-off, so the event gets at least 1; the note
			// object keeps its own value.
			put (n->time (), OnsLast,
			     { uint8_t (0x90 | ch), n->note (), std::max<uint8_t> (n->velocity (), 1) });
			put (n->end_time (), n->length () > Horolog::Beats () ? OffsFirst : no_length_off,
			     { uint8_t (0x80 | ch), n->note (), n->off_velocity () });
		}
		note_range ();
	}
	std::sort (all.begin (), all.end (), [] (Timed const& a, Timed const& b) {
		if (a.time != b.time) {
			return a.time < b.time;
		}
		if (a.rank != b.rank) {
			return a.rank < b.rank;
		}
		return a.seq < b.seq;
	});
	_events.clear ();
	for (Timed const& t : all) {
		_events.push_back (t.ev);
	}
	set_edited (true);
	ContentsChanged (); /* EMIT SIGNAL */
	Edited ();          /* EMIT SIGNAL */
}

MidiModel::NoteDiffCommand*
MidiModel::new_note_diff_command (std::string const& name)
{
	return new NoteDiffCommand (*this, name);
}

MidiModel::PatchChangeDiffCommand*
MidiModel::new_patch_change_diff_command (std::string const& name)
{
	return new PatchChangeDiffCommand (*this, name);
}

// Runs the command as a reversible step of its own, named after it. The session gets the command
// only once it has run.
void
MidiModel::apply_command (SessionContext& s, ::Command* cmd)
{
	s.begin_reversible_command (cmd->name ());
	(*cmd) ();
	s.add_command (cmd);
	s.commit_reversible_command ();
}

// For a caller that has begun a reversible command itself and will commit it, so several edits can
// form one step.
void
MidiModel::apply_command_as_subcommand (SessionContext& s, ::Command* cmd)
{
	(*cmd) ();
	s.add_command (cmd);
}

namespace {

enum { ControllerType = 13, BenderType = 15, PressureType = 16 };

uint16_t
control_max (Tessera::Parameter const& p)
{
	return p.type () == BenderType ? 16383 : 127;
}

/* the value when e is a point of p */
bool
control_value (MidiModel::Event const& e, Tessera::Parameter const& p, uint16_t& v)
{
	uint8_t const* b = e.buffer ();
	const uint32_t n = e.size ();
	if (n < 2 || (b[0] & 0x0f) != p.channel ()) {
		return false;
	}
	switch (p.type ()) {
	case ControllerType:
		if (n == 3 && (b[0] & 0xf0) == 0xb0 && b[1] == p.id ()) {
			v = b[2] & 0x7f;
			return true;
		}
		break;
	case BenderType:
		if (n == 3 && (b[0] & 0xf0) == 0xe0) {
			// The first data byte holds the low seven bits: bytes 0 and 64 give 8192.
			v = uint16_t ((b[1] & 0x7f) | ((b[2] & 0x7f) << 7));
			return true;
		}
		break;
	case PressureType:
		if ((b[0] & 0xf0) == 0xd0) {
			v = b[1] & 0x7f;
			return true;
		}
		break;
	}
	return false;
}

// Masks the value to seven bits a byte and does not clamp, so callers pass it in range: 200 for a
// controller would come out as 72, not 127.
MidiModel::Event
control_event (Tessera::Parameter const& p, MidiModel::ControlPoint const& pt)
{
	const uint8_t ch = p.channel () & 0x0f;
	uint8_t b[3] = { 0, 0, 0 };
	uint32_t n = 3;
	switch (p.type ()) {
	case ControllerType:
		b[0] = 0xb0 | ch;
		b[1] = uint8_t (p.id () & 0x7f);
		b[2] = uint8_t (pt.value & 0x7f);
		break;
	case BenderType:
		b[0] = 0xe0 | ch;
		b[1] = uint8_t (pt.value & 0x7f);
		b[2] = uint8_t ((pt.value >> 7) & 0x7f);
		break;
	default:
		b[0] = 0xd0 | ch;
		b[1] = uint8_t (pt.value & 0x7f);
		n = 2;
		break;
	}
	return MidiModel::Event (1, pt.time, n, b);
}

} // namespace

bool
MidiModel::is_control_parameter (Tessera::Parameter const& p)
{
	return p.channel () < 16 && ((p.type () == ControllerType && p.id () < 128) || p.type () == BenderType ||
				     (p.type () == PressureType && p.id () == 0));
}

bool
MidiModel::control_parameter_of (uint8_t const* b, uint32_t n, Tessera::Parameter& p)
{
	if (n < 2 || (b[1] & 0x80)) {
		return false;
	}
	const uint8_t ch = b[0] & 0x0f;
	switch (b[0] & 0xf0) {
	case 0xb0:
		if (n == 3) {
			p = Tessera::Parameter (ControllerType, ch, b[1]);
			return true;
		}
		return false;
	case 0xe0:
		if (n == 3) {
			p = Tessera::Parameter (BenderType, ch, 0);
			return true;
		}
		return false;
	case 0xd0:
		p = Tessera::Parameter (PressureType, ch, 0);
		return true;
	default:
		return false;
	}
}

// Clamps the value before encoding it. The array needs room for three bytes; the result says how
// many were written, two for pressure and three otherwise.
uint32_t
MidiModel::control_message (Tessera::Parameter const& p, uint16_t value, uint8_t bytes[3])
{
	const uint16_t top = p.type () == BenderType ? 16383 : 127;
	const MidiModel::Event e = control_event (p, ControlPoint { Horolog::Beats (), std::min (value, top) });
	std::copy (e.buffer (), e.buffer () + e.size (), bytes);
	return e.size ();
}

MidiModel::ControlSettings
MidiModel::control_settings (Tessera::Parameter const& p) const
{
	std::lock_guard<std::mutex> lm (_settings_lock);
	auto i = _settings.find (p);
	return i == _settings.end () ? ControlSettings () : i->second;
}

// Settings equal to the defaults are erased rather than stored, so changed_control_settings lists
// just what differs from them, and setting what is already in force emits nothing. The signal goes
// out after the mutex is released, so a handler can call control_settings.
void
MidiModel::set_control_settings (Tessera::Parameter const& p, ControlSettings const& cs)
{
	if (!is_control_parameter (p)) {
		return;
	}
	{
		std::lock_guard<std::mutex> lm (_settings_lock);
		auto i = _settings.find (p);
		if ((i == _settings.end () ? ControlSettings () : i->second) == cs) {
			return;
		}
		if (cs == ControlSettings ()) {
			_settings.erase (p);
		} else {
			_settings[p] = cs;
		}
	}
	ControlSettingsChanged (p); /* EMIT SIGNAL */
}

std::map<Tessera::Parameter, MidiModel::ControlSettings>
MidiModel::changed_control_settings () const
{
	std::lock_guard<std::mutex> lm (_settings_lock);
	return _settings;
}

MidiModel::ControlPoints
MidiModel::control_points (Tessera::Parameter const& p) const
{
	ControlPoints pts;
	ReadLock lm (read_lock ());
	for (Event const& e : _other_events) {
		uint16_t v;
		if (control_value (e, p, v)) {
			pts.push_back (ControlPoint { e.time (), v });
		}
	}
	std::stable_sort (pts.begin (), pts.end (),
			  [] (ControlPoint const& a, ControlPoint const& b) { return a.time < b.time; });
	return pts;
}

std::set<Tessera::Parameter>
MidiModel::contained_automation () const
{
	std::set<Tessera::Parameter> got;
	ReadLock lm (read_lock ());
	for (Event const& e : _other_events) {
		uint8_t const* b = e.buffer ();
		if (e.size () < 2) {
			continue;
		}
		const uint8_t ch = b[0] & 0x0f;
		switch (b[0] & 0xf0) {
		case 0xb0:
			if (e.size () == 3) {
				got.insert (Tessera::Parameter (ControllerType, ch, b[1] & 0x7f));
			}
			break;
		case 0xe0:
			if (e.size () == 3) {
				got.insert (Tessera::Parameter (BenderType, ch, 0));
			}
			break;
		case 0xd0:
			got.insert (Tessera::Parameter (PressureType, ch, 0));
			break;
		}
	}
	return got;
}

// Gives null unless is_control_parameter accepts p, so check the result before use.
MidiModel::ControlDiffCommand*
MidiModel::new_control_diff_command (std::string const& name, Tessera::Parameter const& p)
{
	return is_control_parameter (p) ? new ControlDiffCommand (*this, name, p) : nullptr;
}

MidiModel::ControlDiffCommand::ControlDiffCommand (MidiModel& m, std::string const& name, Tessera::Parameter const& p)
	: Command (name)
	, _model (m)
	, _param (p)
{
}

void
MidiModel::ControlDiffCommand::add (ControlPoint const& pt)
{
	// Clamped here because undo finds the point by its exact time and value: a controller value of
	// 200 would be stored as 72 and not be matched.
	ControlPoint c { std::max (pt.time, Horolog::Beats ()), std::min (pt.value, control_max (_param)) };
	_ops.push_back (Op { true, c, false });
}

void
MidiModel::ControlDiffCommand::remove (ControlPoint const& pt)
{
	_ops.push_back (Op { false, pt, false });
}

void
MidiModel::ControlDiffCommand::move (ControlPoint const& from, ControlPoint const& to)
{
	remove (from);
	add (to);
}

namespace {

/* kept in time order, a new point after those at its time */
void
insert_control (MidiModel::Events& ev, MidiModel::Event const& e)
{
	// The search relies on ev being in time order already.
	auto at =
		std::upper_bound (ev.begin (), ev.end (), e, [] (MidiModel::Event const& a, MidiModel::Event const& b) {
			return a.time () < b.time ();
		});
	ev.insert (at, e);
}

bool
erase_control (MidiModel::Events& ev, Tessera::Parameter const& p, MidiModel::ControlPoint const& pt)
{
	for (auto it = ev.begin (); it != ev.end (); ++it) {
		uint16_t v;
		if (it->time () == pt.time && control_value (*it, p, v) && v == pt.value) {
			ev.erase (it);
			return true;
		}
	}
	return false;
}

} // namespace

void
MidiModel::ControlDiffCommand::operator() ()
{
	{
		WriteLock lm (_model.write_lock ());
		for (Op& o : _ops) {
			if (o.add) {
				insert_control (_model._other_events, control_event (_param, o.point));
			} else {
				// Remembers whether the point was there, so that undo does not create one the
				// removal never found.
				o.done = erase_control (_model._other_events, _param, o.point);
			}
		}
	}
	_model.edited_contents ();
}

void
MidiModel::ControlDiffCommand::undo ()
{
	{
		WriteLock lm (_model.write_lock ());
		// Backwards, since a later op may remove a point that an earlier one added.
		for (auto o = _ops.rbegin (); o != _ops.rend (); ++o) {
			if (o->add) {
				erase_control (_model._other_events, _param, o->point);
			} else if (o->done) {
				insert_control (_model._other_events, control_event (_param, o->point));
			}
		}
	}
	_model.edited_contents ();
}

} // namespace SORREL
