/*
 * Makes note and patch change edits into commands that can be undone. The add, remove and change
 * calls record what to do; operator () applies it under the model's write lock, undo reverts
 * changes, removals and additions in that order, and both call edited_contents once the lock is
 * released. A note command built by these calls works on the note objects and on its first run
 * also records their values. One read back by from_state has only those values and finds its notes
 * by them.
 */
#include "sorrel/midi_model.h"

#include <algorithm>
#include <memory>

#include <kiln/xml++.h>

namespace SORREL {

MidiModel::NoteDiffCommand::NoteDiffCommand (MidiModel& m, std::string const& name)
	: Command (name)
	, _model (m)
{
}

void
MidiModel::NoteDiffCommand::add (NotePtr const& n)
{
	// The id is given when the note is recorded, not when the command runs, so a redo adds the
	// same note under the same id.
	n->set_id (_model._next_note_id++);
	_added.push_back (n);
}

void
MidiModel::NoteDiffCommand::remove (NotePtr const& n)
{
	_removed.push_back (n);
}

void
MidiModel::NoteDiffCommand::change (NotePtr const& n, Property p, uint8_t value)
{
	// Old values are read now, not when the command runs, so the note should not be edited in
	// between: undo would bring back the value seen here.
	Change c { n, p, 0, value, Horolog::Beats (), Horolog::Beats () };
	switch (p) {
	case NoteNumber:
		c.old_value = n->note ();
		c.new_value = value & 0x7f;
		break;
	case Velocity:
		c.old_value = n->velocity ();
		c.new_value = value & 0x7f;
		break;
	case Channel:
		c.old_value = n->channel ();
		c.new_value = value & 0x0f;
		break;
	case StartTime:
	case Length:
		change (n, p, Horolog::Beats::ticks (value));
		return;
	}
	_changes.push_back (c);
}

void
MidiModel::NoteDiffCommand::change (NotePtr const& n, Property p, Horolog::Beats value)
{
	if (p != StartTime && p != Length) {
		// The two overloads pass each other what they do not handle. The clamp keeps the cast to a
		// byte from wrapping, and the byte overload then masks the value to its property's bits.
		change (n, p, (uint8_t) std::max<int64_t> (0, std::min<int64_t> (255, value.to_ticks ())));
		return;
	}
	// A start or length below zero becomes zero.
	value = std::max (value, Horolog::Beats ());
	_changes.push_back (Change { n, p, 0, 0, p == StartTime ? n->time () : n->length (), value });
}

void
MidiModel::NoteDiffCommand::set (Change const& c, bool forward)
{
	const uint8_t v = forward ? c.new_value : c.old_value;
	switch (c.property) {
	case NoteNumber:
		_model.renumber_note_unlocked (c.note, c.note->channel (), v);
		break;
	case Velocity:
		c.note->set_velocity (v);
		break;
	case Channel:
		// Passes the note's current number, so a number change made earlier in the same command is
		// kept.
		_model.renumber_note_unlocked (c.note, v, c.note->note ());
		break;
	case StartTime:
		// The note is out of the model while its time changes, so that adding it again places it
		// by the new time.
		_model.remove_note_unlocked (c.note);
		c.note->set_time (forward ? c.new_time : c.old_time);
		_model.add_note_unlocked (c.note);
		break;
	case Length:
		c.note->set_length (forward ? c.new_time : c.old_time);
		break;
	}
}

namespace {

MidiModel::NoteDiffCommand::Values
values_of (MidiModel::NoteType const& n)
{
	return { n.channel (), n.note (), n.velocity (), n.off_velocity (), n.time (), n.length () };
}

void
put_values (XMLNode& parent, char const* name, MidiModel::NoteDiffCommand::Values const& v)
{
	XMLNode* n = parent.add_child (name);
	n->set_property ("channel", (int) v.channel);
	n->set_property ("note", (int) v.note);
	n->set_property ("velocity", (int) v.velocity);
	n->set_property ("off-velocity", (int) v.off_velocity);
	// Times are saved as whole ticks and so read back exactly, which matters because set_values
	// finds a note by comparing all its values.
	n->set_property ("time", v.time.to_ticks ());
	n->set_property ("length", v.length.to_ticks ());
}

// Needs every property present and in range; otherwise the result is false and v is left as it
// was.
bool
get_values (XMLNode const* n, MidiModel::NoteDiffCommand::Values& v)
{
	int c, note, vel, off;
	int64_t t, l;
	if (!n || !n->get_property ("channel", c) || !n->get_property ("note", note) ||
	    !n->get_property ("velocity", vel) || !n->get_property ("off-velocity", off) ||
	    !n->get_property ("time", t) || !n->get_property ("length", l) || c < 0 || c > 15 || note < 0 ||
	    note > 127 || vel < 0 || vel > 127 || off < 0 || off > 127 || t < 0 || l < 0) {
		return false;
	}
	v = { (uint8_t) c,
	      (uint8_t) note,
	      (uint8_t) vel,
	      (uint8_t) off,
	      Horolog::Beats::ticks (t),
	      Horolog::Beats::ticks (l) };
	return true;
}

} // namespace

char const* const MidiModel::NoteDiffCommand::node_name = "NoteDiffCommand";

bool
MidiModel::NoteDiffCommand::Values::operator== (Values const& o) const
{
	return channel == o.channel && note == o.note && velocity == o.velocity && off_velocity == o.off_velocity &&
	       time == o.time && length == o.length;
}

// With from alone a note is removed, with to alone one is added, and with both the matching note
// is changed and keeps its id. The first note with equal values is taken, so notes alike in all
// six values are interchangeable here. The caller holds the write lock.
void
MidiModel::NoteDiffCommand::set_values (Values const* from, Values const* to)
{
	NotePtr found;
	if (from) {
		for (NotePtr const& n : _model.notes ()) {
			if (values_of (*n) == *from) {
				found = n;
				break;
			}
		}
		if (!found) {
			return; // edited away since: nothing of this step to take back
		}
		_model.remove_note_unlocked (found);
	}
	if (!to) {
		return;
	}
	if (!found) {
		found.reset (new NoteType ());
		found->set_id (_model._next_note_id++);
	}
	found->set_channel (to->channel);
	found->set_note (to->note);
	found->set_velocity (to->velocity);
	found->set_off_velocity (to->off_velocity);
	found->set_time (to->time);
	found->set_length (to->length);
	_model.add_note_unlocked (found);
}

void
MidiModel::NoteDiffCommand::operator() ()
{
	{
		WriteLock lm (_model.write_lock ());
		if (_loaded) {
			for (Values const& v : _added_values) {
				set_values (nullptr, &v);
			}
			for (Values const& v : _removed_values) {
				set_values (&v, nullptr);
			}
			for (auto const& c : _changed_values) {
				set_values (&c.first, &c.second);
			}
		} else {
			// Values are recorded on the first run only; a redo would otherwise list them twice in
			// the saved state.
			bool const record = !_recorded;
			for (NotePtr const& n : _added) {
				_model.add_note_unlocked (n);
				if (record) {
					_added_values.push_back (values_of (*n));
				}
			}
			for (NotePtr const& n : _removed) {
				if (record) {
					_removed_values.push_back (values_of (*n));
				}
				_model.remove_note_unlocked (n);
			}
			for (Change const& c : _changes) {
				// Taken around each single change, so the pairs chain: number 60 to 62, then
				// velocity 64 to 80 on one note, gives (60, 64) to (62, 64) and (62, 64) to (62,
				// 80). A loaded command has to replay them in this order, since each pair looks
				// for what the one before it left.
				Values const before = values_of (*c.note);
				set (c, true);
				if (record) {
					_changed_values.push_back (std::make_pair (before, values_of (*c.note)));
				}
			}
			_recorded = true;
		}
	}
	_model.edited_contents ();
}

// The value lists are filled by the first run, so a command that has not run saves them empty. The
// node is allocated here and left to the caller to free.
XMLNode&
MidiModel::NoteDiffCommand::get_state ()
{
	XMLNode* node = new XMLNode (node_name);
	node->set_property ("name", _name);
	if (_model.source ()) {
		node->set_property ("source-id", _model.source ()->id ().to_s ());
	}
	XMLNode* added = node->add_child ("Added");
	for (Values const& v : _added_values) {
		put_values (*added, "Note", v);
	}
	XMLNode* removed = node->add_child ("Removed");
	for (Values const& v : _removed_values) {
		put_values (*removed, "Note", v);
	}
	XMLNode* changed = node->add_child ("Changed");
	for (auto const& c : _changed_values) {
		XMLNode* one = changed->add_child ("Change");
		put_values (*one, "Before", c.first);
		put_values (*one, "After", c.second);
	}
	return *node;
}

// Gives null if the node's name is another, a list is absent or a value is bad; otherwise the
// caller owns the command. The source-id is not read here, so the caller must pass the right
// model. The command counts as already run, ready for undo.
MidiModel::NoteDiffCommand*
MidiModel::NoteDiffCommand::from_state (MidiModel& m, XMLNode const& node)
{
	if (node.name () != node_name) {
		return nullptr;
	}
	std::unique_ptr<NoteDiffCommand> c (new NoteDiffCommand (m, std::string ()));
	node.get_property ("name", c->_name);
	c->_loaded = c->_recorded = true;
	for (char const* which : { "Added", "Removed" }) {
		XMLNode const* list = node.child (which);
		if (!list) {
			return nullptr;
		}
		for (XMLNode const* n : list->children ("Note")) {
			Values v;
			if (!get_values (n, v)) {
				return nullptr;
			}
			(which[0] == 'A' ? c->_added_values : c->_removed_values).push_back (v);
		}
	}
	XMLNode const* changed = node.child ("Changed");
	if (!changed) {
		return nullptr;
	}
	for (XMLNode const* one : changed->children ("Change")) {
		Values before, after;
		if (!get_values (one->child ("Before"), before) || !get_values (one->child ("After"), after)) {
			return nullptr;
		}
		c->_changed_values.push_back (std::make_pair (before, after));
	}
	return c.release ();
}

void
MidiModel::NoteDiffCommand::undo ()
{
	{
		WriteLock lm (_model.write_lock ());
		if (_loaded) {
			// Newest pair first: its second value is what the model holds now, and taking it back
			// restores what the pair before it looks for.
			for (auto c = _changed_values.rbegin (); c != _changed_values.rend (); ++c) {
				set_values (&c->second, &c->first);
			}
			for (Values const& v : _removed_values) {
				set_values (nullptr, &v);
			}
			for (Values const& v : _added_values) {
				set_values (&v, nullptr);
			}
		} else {
			for (auto c = _changes.rbegin (); c != _changes.rend (); ++c) {
				set (*c, false);
			}
			for (NotePtr const& n : _removed) {
				_model.add_note_unlocked (n);
			}
			for (NotePtr const& n : _added) {
				_model.remove_note_unlocked (n);
			}
		}
	}
	_model.edited_contents ();
}

MidiModel::PatchChangeDiffCommand::PatchChangeDiffCommand (MidiModel& m, std::string const& name)
	: Command (name)
	, _model (m)
{
}

void
MidiModel::PatchChangeDiffCommand::add (PatchChangePtr const& p)
{
	_added.push_back (p);
}

void
MidiModel::PatchChangeDiffCommand::remove (PatchChangePtr const& p)
{
	_removed.push_back (p);
}

// Keeps one entry per patch change: the first call copies its present state into both before and
// after, and later calls edit the same after. Use the reference at once, as another push_back may
// invalidate it.
MidiModel::PatchChangeDiffCommand::Change&
MidiModel::PatchChangeDiffCommand::change_of (PatchChangePtr const& p)
{
	for (Change& c : _changes) {
		if (c.patch == p) {
			return c;
		}
	}
	_changes.push_back (Change { p, *p, *p });
	return _changes.back ();
}

void
MidiModel::PatchChangeDiffCommand::change_time (PatchChangePtr const& p, Horolog::Beats t)
{
	change_of (p).after.set_time (std::max (t, Horolog::Beats ()));
}

void
MidiModel::PatchChangeDiffCommand::change_channel (PatchChangePtr const& p, uint8_t c)
{
	change_of (p).after.set_channel (c);
}

void
MidiModel::PatchChangeDiffCommand::change_program (PatchChangePtr const& p, uint8_t prog)
{
	change_of (p).after.set_program (prog);
}

void
MidiModel::PatchChangeDiffCommand::change_bank (PatchChangePtr const& p, int bank)
{
	// Any negative bank becomes -1, for which edited_contents writes no bank selects. Others keep
	// 14 bits, so 16384 becomes 0.
	change_of (p).after.set_bank (bank < 0 ? -1 : (bank & 0x3fff));
}

namespace {

// Copies into the existing object, so pointers to the patch change held elsewhere stay valid and
// see the new state.
void
copy_patch (MidiModel::PatchChangeType& to, MidiModel::PatchChangeType const& from)
{
	to.set_time (from.time ());
	to.set_channel (from.channel ());
	to.set_program (from.program ());
	to.set_bank (from.bank ());
}

} // namespace

void
MidiModel::PatchChangeDiffCommand::operator() ()
{
	{
		WriteLock lm (_model.write_lock ());
		for (PatchChangePtr const& p : _added) {
			_model.add_patch_change_unlocked (p);
		}
		for (PatchChangePtr const& p : _removed) {
			_model.remove_patch_change_unlocked (p);
		}
		for (Change const& c : _changes) {
			// Taken out before the copy and added after it, because the copy may move the patch
			// change in time.
			_model.remove_patch_change_unlocked (c.patch);
			copy_patch (*c.patch, c.after);
			_model.add_patch_change_unlocked (c.patch);
		}
	}
	_model.edited_contents ();
}

void
MidiModel::PatchChangeDiffCommand::undo ()
{
	{
		WriteLock lm (_model.write_lock ());
		for (auto c = _changes.rbegin (); c != _changes.rend (); ++c) {
			_model.remove_patch_change_unlocked (c->patch);
			copy_patch (*c->patch, c->before);
			_model.add_patch_change_unlocked (c->patch);
		}
		for (PatchChangePtr const& p : _removed) {
			_model.add_patch_change_unlocked (p);
		}
		for (PatchChangePtr const& p : _added) {
			_model.remove_patch_change_unlocked (p);
		}
	}
	_model.edited_contents ();
}

} // namespace SORREL
