#include "sorrel/midi_source.h"

#include <algorithm>
#include <deque>
#include <map>
#include <memory>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/xml++.h>
#include <tessera/smf.h>

#include "sorrel/event_type_map.h"
#include "sorrel/file_source.h"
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
		const int key = chn * 128 + num;
		if (status == 0x90 && vel > 0) {
			NotePtr n (new NoteType (chn, e.time (), Horolog::Beats (), num, vel));
			n->set_id (next_id++);
			open[key].push_back (n);
			fresh.insert (n);
			taken[i] = true;
		} else if (status == 0x80 || status == 0x90) {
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
				bank = (std::max (msb, 0) << 7) | std::max (lsb, 0);
			}
			patches.insert (PatchChangePtr (new PatchChangeType (e.time (), chn, num, bank)));
			taken[i] = true;
		}
	}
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
		Glib::Threads::RWLock::WriterLock lm (_notes_lock);
		_notes.swap (fresh);
		_patch_changes.swap (patches);
		_other_events.swap (others);
		_next_note_id = next_id;
		note_range ();
	}
	ContentsChanged (); /* EMIT SIGNAL */
}

void
MidiModel::note_range ()
{
	_lowest = 127;
	_highest = 0;
	for (NotePtr const& n : _notes) {
		_lowest = std::min (_lowest, n->note ());
		_highest = std::max (_highest, n->note ());
	}
}

void
MidiModel::insert_note (NotePtr const& n)
{
	_notes.insert (n);
}

void
MidiModel::erase_note (NotePtr const& n)
{
	/* by identity: notes at one time are equal to the set */
	for (auto it = _notes.lower_bound (n); it != _notes.end () && !(n->time () < (*it)->time ()); ++it) {
		if (*it == n) {
			_notes.erase (it);
			return;
		}
	}
	for (auto it = _notes.begin (); it != _notes.end (); ++it) {
		if (*it == n) { // its time changed behind the set's back
			_notes.erase (it);
			return;
		}
	}
}

void
MidiModel::insert_patch_change (PatchChangePtr const& p)
{
	_patch_changes.insert (p);
}

void
MidiModel::erase_patch_change (PatchChangePtr const& p)
{
	for (auto it = _patch_changes.begin (); it != _patch_changes.end (); ++it) {
		if (*it == p) {
			_patch_changes.erase (it);
			return;
		}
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
		size_t seq;
		Event ev;
	};
	std::vector<Timed> all;
	auto put = [&all] (Horolog::Beats t, int rank, std::initializer_list<uint8_t> bytes) {
		std::vector<uint8_t> b (bytes);
		all.push_back (Timed { t, rank, all.size (), Event (1, t, (uint32_t) b.size (), b.data ()) });
	};
	{
		Glib::Threads::RWLock::WriterLock lm (_notes_lock);
		for (Event const& e : _other_events) {
			all.push_back (Timed { e.time (), OthersBetween, all.size (), e });
		}
		for (PatchChangePtr const& p : _patch_changes) {
			const uint8_t ch = p->channel ();
			if (p->bank () >= 0) {
				put (p->time (), OthersBetween, { uint8_t (0xb0 | ch), 0, p->bank_msb () });
				put (p->time (), OthersBetween, { uint8_t (0xb0 | ch), 32, p->bank_lsb () });
			}
			put (p->time (), OthersBetween, { uint8_t (0xc0 | ch), p->program () });
		}
		for (NotePtr const& n : _notes) {
			const uint8_t ch = n->channel ();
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
	_edited = true;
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

void
MidiModel::apply_command (SessionContext& s, ::Command* cmd)
{
	s.begin_reversible_command (cmd->name ());
	(*cmd) ();
	s.add_command (cmd);
	s.commit_reversible_command ();
}

void
MidiModel::apply_command_as_subcommand (SessionContext& s, ::Command* cmd)
{
	(*cmd) ();
	s.add_command (cmd);
}

MidiModel::NoteDiffCommand::NoteDiffCommand (MidiModel& m, std::string const& name)
	: Command (name)
	, _model (m)
{
}

void
MidiModel::NoteDiffCommand::add (NotePtr const& n)
{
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
		change (n, p, (uint8_t) std::max<int64_t> (0, std::min<int64_t> (255, value.to_ticks ())));
		return;
	}
	value = std::max (value, Horolog::Beats ());
	_changes.push_back (Change { n, p, 0, 0, p == StartTime ? n->time () : n->length (), value });
}

void
MidiModel::NoteDiffCommand::set (Change const& c, bool forward)
{
	const uint8_t v = forward ? c.new_value : c.old_value;
	switch (c.property) {
	case NoteNumber:
		c.note->set_note (v);
		break;
	case Velocity:
		c.note->set_velocity (v);
		break;
	case Channel:
		c.note->set_channel (v);
		break;
	case StartTime:
		_model.erase_note (c.note);
		c.note->set_time (forward ? c.new_time : c.old_time);
		_model.insert_note (c.note);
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
	n->set_property ("time", v.time.to_ticks ());
	n->set_property ("length", v.length.to_ticks ());
}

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

void
MidiModel::NoteDiffCommand::set_values (Values const* from, Values const* to)
{
	NotePtr found;
	if (from) {
		for (NotePtr const& n : _model._notes) {
			if (values_of (*n) == *from) {
				found = n;
				break;
			}
		}
		if (!found) {
			return; // edited away since: nothing of this step to take back
		}
		_model.erase_note (found);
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
	_model.insert_note (found);
}

void
MidiModel::NoteDiffCommand::operator() ()
{
	{
		Glib::Threads::RWLock::WriterLock lm (_model._notes_lock);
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
			bool const record = !_recorded;
			for (NotePtr const& n : _added) {
				_model.insert_note (n);
				if (record) {
					_added_values.push_back (values_of (*n));
				}
			}
			for (NotePtr const& n : _removed) {
				if (record) {
					_removed_values.push_back (values_of (*n));
				}
				_model.erase_note (n);
			}
			for (Change const& c : _changes) {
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
		Glib::Threads::RWLock::WriterLock lm (_model._notes_lock);
		if (_loaded) {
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
				_model.insert_note (n);
			}
			for (NotePtr const& n : _added) {
				_model.erase_note (n);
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
	change_of (p).after.set_bank (bank < 0 ? -1 : (bank & 0x3fff));
}

namespace {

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
		Glib::Threads::RWLock::WriterLock lm (_model._notes_lock);
		for (PatchChangePtr const& p : _added) {
			_model.insert_patch_change (p);
		}
		for (PatchChangePtr const& p : _removed) {
			_model.erase_patch_change (p);
		}
		for (Change const& c : _changes) {
			_model.erase_patch_change (c.patch);
			copy_patch (*c.patch, c.after);
			_model.insert_patch_change (c.patch);
		}
	}
	_model.edited_contents ();
}

void
MidiModel::PatchChangeDiffCommand::undo ()
{
	{
		Glib::Threads::RWLock::WriterLock lm (_model._notes_lock);
		for (auto c = _changes.rbegin (); c != _changes.rend (); ++c) {
			_model.erase_patch_change (c->patch);
			copy_patch (*c->patch, c->before);
			_model.insert_patch_change (c->patch);
		}
		for (PatchChangePtr const& p : _removed) {
			_model.insert_patch_change (p);
		}
		for (PatchChangePtr const& p : _added) {
			_model.erase_patch_change (p);
		}
	}
	_model.edited_contents ();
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
	Glib::Threads::RWLock::ReaderLock lm (_notes_lock);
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
	Glib::Threads::RWLock::ReaderLock lm (_notes_lock);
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
		Glib::Threads::RWLock::WriterLock lm (_model._notes_lock);
		for (Op& o : _ops) {
			if (o.add) {
				insert_control (_model._other_events, control_event (_param, o.point));
			} else {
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
		Glib::Threads::RWLock::WriterLock lm (_model._notes_lock);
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

MidiSource::MidiSource (SessionContext& s, std::string const& path, uint32_t flags)
	: Source (s, Glib::path_get_basename (path))
	, _path (resolve (path))
	, _flags (flags)
{
	_model.set_source (this);
	load ();
	watch_settings ();
}

MidiSource::MidiSource (SessionContext& s, XMLNode const& node, std::string const& path)
	: Source (s, std::string ())
	, _path (path)
	, _flags (0)
{
	_model.set_source (this);
	set_state (node, 0);
	load ();
	watch_settings ();
}

MidiSource::MidiSource (SessionContext& s, XMLNode const& node, std::string const& path, Horolog::Beats length,
			bool length_known)
	: Source (s, std::string ())
	, _path (path)
	, _flags (0)
	, _missing (true)
	, _length_known (length_known)
	, _missing_length (length)
{
	_model.set_source (this);
	set_state (node, 0);
	watch_settings ();
}

MidiSource::~MidiSource () {}

void
MidiSource::watch_settings ()
{
	/* they are saved with the source; those read with it changed nothing */
	_model.ControlSettingsChanged.connect_same_thread (_settings_connection,
							   [this] (Tessera::Parameter) { _session.set_dirty (); });
}

std::string
MidiSource::resolve (std::string const& file) const
{
	return FileSource::find (_session, DataType::MIDI, file);
}

void
MidiSource::load ()
{
	if (!Glib::file_test (_path, Glib::FILE_TEST_EXISTS)) {
		if (writable ()) {
			return; // written later
		}
		throw Failed ("MIDI file \"" + _path + "\" is missing");
	}
	/* a FIFO or a device would block the reader or never end */
	if (!Glib::file_test (_path, Glib::FILE_TEST_IS_REGULAR)) {
		throw Failed ("MIDI file \"" + _path + "\" is not a regular file");
	}
	try {
		_model.events () = Tessera::SMF::read (_path, Tessera::SMF::Limits (), &_file_end);
	} catch (Tessera::SMF::Failed const& e) {
		throw Failed (e.what ());
	}
	_model.rebuild_notes ();
}

samplecnt_t
MidiSource::length () const
{
	return (_missing || writable () || !_model.events ().empty ()) ? max_samplepos / 4 : 0;
}

Horolog::Beats
MidiSource::length_beats () const
{
	if (_missing) {
		return _missing_length;
	}
	Horolog::Beats most = _file_end;
	for (auto const& ev : _model.events ()) {
		most = std::max (most, ev.time ());
	}
	return most;
}

void
MidiSource::mark_streaming_write_started (Glib::Threads::Mutex::Lock const&, uint8_t note_mode)
{
	_model.events ().clear ();
	_file_end = Horolog::Beats ();
	_model.set_note_mode (note_mode);
	_model.rebuild_notes ();
}

void
MidiSource::append_event_beats (Glib::Threads::Mutex::Lock const&, MidiModel::Event const& ev)
{
	_model.events ().push_back (ev);
}

void
MidiSource::mark_streaming_write_completed (Glib::Threads::Mutex::Lock const&)
{
	try {
		Tessera::SMF::write (_path, _model.events (), _file_end);
	} catch (Tessera::SMF::Failed const& e) {
		_model.rebuild_notes ();
		throw Failed (e.what ());
	}
	_model.rebuild_notes ();
	_missing = false; // the file is there now, with these events
	_length_known = true;
}

void
MidiSource::write_edits (Glib::Threads::Mutex::Lock const&)
{
	/* a new source that never got a note (a region drawn and left empty)
	 * still needs its file, else the next load finds it missing */
	const bool unwritten = writable () && !_missing && !Glib::file_test (_path, Glib::FILE_TEST_EXISTS);
	if (!_model.edited () && !unwritten) {
		return;
	}
	try {
		Tessera::SMF::write (_path, _model.events (), _file_end);
	} catch (Tessera::SMF::Failed const& e) {
		throw Failed (e.what ());
	}
	_model.set_edited (false);
	_missing = false;
	_length_known = true;
}

XMLNode&
MidiSource::get_state ()
{
	XMLNode& node = Source::get_state ();
	node.set_property ("type", std::string ("midi"));
	std::string file = _path;
	/* files inside the session are named relative to it */
	if (Glib::path_get_dirname (_path) ==
	    Glib::path_get_dirname (Glib::build_filename (_session.midi_path (), "x"))) {
		file = Glib::path_get_basename (_path);
	}
	node.set_property ("file", file);
	node.set_property ("flags", _flags);
	node.set_property ("natural-position", _natural_position);
	/* what a stand-in needs should the file go missing; a length taken
	 * from the regions is not written as the file's */
	if (_length_known) {
		node.set_property ("length-beats", length_beats ().to_double ());
	}
	for (auto const& c : _model.changed_control_settings ()) {
		XMLNode* n = node.add_child ("Control");
		n->set_property ("parameter", EventTypeMap::instance ().to_symbol (c.first));
		n->set_property ("state", auto_state_to_string (c.second.state));
		n->set_property ("interpolation-style", (int) c.second.style);
	}
	return node;
}

int
MidiSource::set_state (XMLNode const& node, int version)
{
	Source::set_state (node, version);
	node.get_property ("flags", _flags);
	node.get_property ("natural-position", _natural_position);
	for (XMLNode const* n : node.children ("Control")) {
		std::string symbol, state;
		int style = Tessera::ControlList::Discrete;
		if (!n->get_property ("parameter", symbol)) {
			continue;
		}
		MidiModel::ControlSettings cs;
		if (n->get_property ("state", state)) {
			cs.state = string_to_auto_state (state);
		}
		if (n->get_property ("interpolation-style", style) && style >= Tessera::ControlList::Discrete &&
		    style <= Tessera::ControlList::Exponential) {
			cs.style = (Tessera::ControlList::InterpolationStyle) style;
		}
		_model.set_control_settings (EventTypeMap::instance ().from_symbol (symbol), cs);
	}
	return 0;
}

boost::shared_ptr<MidiSource>
SourceFactory::createWritable (SessionContext& s, std::string const& path)
{
	if (!Glib::file_test (Glib::path_get_dirname (path), Glib::FILE_TEST_IS_DIR)) {
		return boost::shared_ptr<MidiSource> ();
	}
	boost::shared_ptr<MidiSource> src (new MidiSource (s, path, MidiSource::Writable | MidiSource::Removable));
	s.add_source (src);
	return src;
}

boost::shared_ptr<MidiSource>
SourceFactory::createExternal (SessionContext& s, std::string const& path, uint32_t flags)
{
	try {
		boost::shared_ptr<MidiSource> src (new MidiSource (s, path, flags));
		s.add_source (src);
		return src;
	} catch (MidiSource::Failed const&) {
		return boost::shared_ptr<MidiSource> ();
	}
}

} // namespace SORREL
