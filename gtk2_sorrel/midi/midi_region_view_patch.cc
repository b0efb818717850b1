/* MidiRegionView: the flags of patch changes and system messages, and the
 * patch-change edits, each one undo step of the model's patch-change diff
 * command. */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include <glibmm/main.h>
#include <gtkmm/stock.h>

#include "kiln/compose.h"
#include "notewire/midnam.h"
#include "sorrel/instrument_info.h"
#include "sorrel/midi_region.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/route.h"
#include "sorrel/session.h"
#include "tableau/flag.h"

#include "config/i18n.h"
#include "config/ui_configuration.h"
#include "lanes/public_editor.h"
#include "lanes/route_time_axis.h"
#include "lanes/verbose_cursor.h"
#include "midi/midi_region_view.h"
#include "midi/midi_streamview.h"
#include "midi/patch_change.h"
#include "midi/patch_change_dialog.h"

using Horolog::Beats;
using SORREL::MidiModel;
using SORREL::samplepos_t;

namespace {

/* song position, MTC quarter frames and MTC full frames: what a clock sends */
bool
is_periodic (MidiModel::Event const& e)
{
	// Only the first byte is needed for the short messages, so an empty event has to be turned
	// away before b[0] is read.
	uint8_t const* b = e.buffer ();
	const uint32_t n = e.size ();
	if (n == 0) {
		return false;
	}
	if (b[0] == 0xf2 || b[0] == 0xf1) {
		return true;
	}
	// An MTC full frame is f0 7f, a device id, 01 01, four time bytes and f7, ten bytes in all.
	// Testing n first keeps b[4] inside the buffer; b[2], the device id, may be anything.
	return n == 10 && b[0] == 0xf0 && b[1] == 0x7f && b[3] == 0x01 && b[4] == 0x01;
}

// A high nibble of f takes in every status from f0 to ff, so exclusive, common and real-time
// messages all pass.
bool
is_system (MidiModel::Event const& e)
{
	return e.size () > 0 && (e.buffer ()[0] & 0xf0) == 0xf0;
}

// Bytes are written without leading zeros and joined by single spaces: the bytes f0, 7f, 01 become
// "f0 7f 1".
std::string
hex_of (MidiModel::Event const& e)
{
	std::string s;
	for (uint32_t i = 0; i < e.size (); ++i) {
		char b[4];
		std::snprintf (b, sizeof (b), "%x", (unsigned) e.buffer ()[i]);
		if (i) {
			s += ' ';
		}
		s += b;
	}
	return s;
}

} // namespace

// The fallback is one static object, so the reference stays good after the call, as the one to the
// route's own info must for callers that hold on to it.
SORREL::InstrumentInfo&
MidiRegionView::instrument_info () const
{
	if (RouteUI* r = dynamic_cast<RouteUI*> (&trackview)) {
		if (r->route ()) {
			return r->route ()->instrument_info ();
		}
	}
	/* a view without a route names no patches */
	static SORREL::InstrumentInfo none;
	return none;
}

// t counts from the start of the source, but the pixel counts from the region's left edge: the
// beat becomes an absolute sample first, then the region's position comes off.
double
MidiRegionView::flag_x (Beats t) const
{
	return trackview.editor.sample_to_pixel (source_beats_to_absolute_samples (t) - _region->position ());
}

// The room for a flag is the stream view's child height, or the view's own height when there is no
// stream view, less the name strip and two pixels.
double
MidiRegionView::flag_height () const
{
	MidiStreamView const* sv = midi_stream_view ();
	const double h = sv ? sv->child_height () : _height;
	return h - NAME_HIGHLIGHT_SIZE - 2.0;
}

// The range is half open: for a region at sample 1000 with length 500, a time at 1000 is inside
// and one at 1500 is not.
bool
MidiRegionView::flag_time_in_region (Beats t) const
{
	const samplepos_t off = source_beats_to_absolute_samples (t) - _region->position ();
	return off >= 0 && off < _region->length ();
}

// Takes the entry out of the map at once but keeps the item alive in the retired list until the
// main loop is idle. The edit methods are handed the item itself, so it must not be destroyed
// while they run. The iterator is dead afterwards.
void
MidiRegionView::retire_patch_change (PatchChanges::iterator i)
{
	i->second->hide ();
	_retired_patch_changes.push_back (i->second);
	_patch_change_items.erase (i);
	// One idle call empties the whole list, so a second is not queued while one is pending. The
	// bound false makes it run once.
	if (!_retire_connection.connected ()) {
		_retire_connection = Glib::signal_idle ().connect (
			sigc::bind_return (sigc::mem_fun (*this, &MidiRegionView::drop_retired_patch_changes), false));
	}
}

void
MidiRegionView::drop_retired_patch_changes ()
{
	_retired_patch_changes.clear ();
}

void
MidiRegionView::clear_flags ()
{
	// The pending idle call has nothing left to do once the list is emptied here; a later
	// retirement connects a new one.
	_retire_connection.disconnect ();
	_retired_patch_changes.clear ();
	_patch_change_items.clear ();
	/* the system-message flags go with the note group */
	_sysex_items.clear ();
}

// Files the flag under the patch's shared pointer, the key by which the display and edit methods
// find it again.
void
MidiRegionView::add_canvas_patch_change (PatchChangePtr const& p, std::string const& text)
{
	boost::shared_ptr<PatchChange> item (new PatchChange (
		*this, group, text, flag_height (), flag_x (p->time ()), 1.0, instrument_info (), p,
		UIConfiguration::instance ().color ("midi patch change outline"),
		UIConfiguration::instance ().color_mod ("midi patch change fill", "midi patch change fill")));
	// A flag as wide as _pixel_width or wider is not shown: at 40 pixels, a flag of 40 is hidden
	// and one of 39 may show.
	if (item->flag ()->width () >= _pixel_width || !flag_time_in_region (p->time ())) {
		item->hide ();
	} else {
		item->show ();
	}
	_patch_change_items.insert (std::make_pair (p, item));
}

// Works in two passes: flags whose patch has left the model are retired, then each of the 16
// channels adds or updates its own.
void
MidiRegionView::display_patch_changes ()
{
	if (_model) {
		/* patch changes gone from the model (an undone addition, say) take their flags along */
		std::set<PatchChangeType const*> present;
		{
			// The lock covers only the gathering of addresses; the canvas work comes after it is
			// released.
			MidiModel::ReadLock lock (_model->read_lock ());
			for (PatchChangePtr const& p : _model->patch_changes ()) {
				present.insert (p.get ());
			}
		}
		for (auto i = _patch_change_items.begin (); i != _patch_change_items.end ();) {
			// i has to move on before the entry is retired, because retiring erases it and would
			// leave the loop on a dead iterator.
			auto here = i++;
			if (!present.count (here->first.get ())) {
				retire_patch_change (here);
			}
		}
	}
	for (uint8_t c = 0; c < 16; ++c) {
		display_patch_changes_on_channel (c);
	}
}

// A patch without a flag gets one, a patch outside the region has its flag hidden but kept, so
// that it can come back when the region's bounds change, and the rest are moved, renamed and
// shown.
void
MidiRegionView::display_patch_changes_on_channel (uint8_t channel)
{
	if (!_model) {
		return;
	}
	// Shared pointers are copied out so that name lookup and canvas work run without the model's
	// lock while the patches stay alive.
	std::vector<PatchChangePtr> in_order;
	{
		MidiModel::ReadLock lock (_model->read_lock ());
		for (PatchChangePtr const& p : _model->patch_changes ()) {
			if (p->channel () == channel) {
				in_order.push_back (p);
			}
		}
	}
	SORREL::InstrumentInfo& info = instrument_info ();
	for (PatchChangePtr const& p : in_order) {
		const MIDI::Name::PatchPrimaryKey key (p->bank (), p->program ());
		// The lookup takes the numbers the key reports, not the patch's own bank, which is below 0
		// when there is no bank select.
		const std::string name = info.get_patch_name (key.bank (), key.program (), channel);
		auto i = _patch_change_items.find (p);
		if (i == _patch_change_items.end ()) {
			add_canvas_patch_change (p, name);
		} else if (!flag_time_in_region (p->time ())) {
			i->second->hide ();
		} else {
			i->second->flag ()->set_position (SorrelCanvas::Duple (flag_x (p->time ()), 1.0));
			i->second->flag ()->set_text (name);
			i->second->show ();
		}
	}
}

// Copies the system messages out under the lock, settles once whether periodic ones are drawn,
// then makes or moves one flag per message. Flags are keyed by event id, so a message keeps its
// item from one call to the next.
void
MidiRegionView::display_sysexes ()
{
	if (!_model) {
		return;
	}
	std::vector<MidiModel::Event> system;
	{
		MidiModel::ReadLock lock (_model->read_lock ());
		for (MidiModel::Event const& e : _model->events ()) {
			if (is_system (e)) {
				system.push_back (e);
			}
		}
	}
	bool show_periodic = !UIConfiguration::instance ().get_never_display_periodic_midi ();
	if (show_periodic) {
		for (MidiModel::Event const& e : system) {
			if (is_periodic (e)) {
				SORREL::Session* s = trackview.editor.session ();
				// The zoom is in samples per pixel: at a rate of 48000 the limit is 6400, and a
				// wider view leaves periodic messages out. Without a session they are left out
				// too. The answer is the same for all of them, so the first one found ends the
				// loop.
				show_periodic = s && trackview.editor.get_current_zoom () <=
							     s->sample_rate () * 0.13333333333333333;
				break;
			}
		}
	}

	boost::shared_ptr<SORREL::MidiRegion> mr = midi_region ();
	const double start = mr->start_beats ();
	const double length = mr->length_beats ();
	const double tick = 1.0 / Beats::PPQN;
	const double h = flag_height ();
	std::set<Tessera::event_id_t> present;
	for (MidiModel::Event const& e : system) {
		// Noted before the skip below, so that a periodic message left undrawn is not taken for
		// one gone from the model in the last loop.
		present.insert (e.id ());
		if (is_periodic (e) && !show_periodic) {
			continue;
		}
		const double x = flag_x (e.time ());
		boost::shared_ptr<SysEx> item = find_canvas_sys_ex (e.id ());
		if (item) {
			item->flag ()->set_height (h);
			item->flag ()->set_position (SorrelCanvas::Duple (x, 1.0));
		} else {
			std::string text = hex_of (e);
			// The item gets its own copy of the event, since the vector it comes from ends with
			// this call.
			item.reset (new SysEx (*this, _note_group, text, h, x, 1.0,
					       boost::shared_ptr<MidiModel::Event> (new MidiModel::Event (e))));
			_sysex_items.insert (std::make_pair (e.id (), item));
		}
		/* in whole ticks from the region's start */
		const double t = e.time ().to_double ();
		const double d = t - start;
		const double whole = std::floor (d);
		const double cut = whole + std::trunc ((d - whole) * Beats::PPQN) / Beats::PPQN;
		// With start 2 and length 4, a message at beat 5.5 has cut 3.5 and half a beat left, so it
		// shows; one at beat 6 has cut 4 and nothing left, so it is hidden. At the front, one tick
		// of slack is allowed.
		if (length - cut > tick && t >= start - tick) {
			item->show ();
		} else {
			item->hide ();
		}
	}
	/* messages gone from the model (read again, say) take their flags along */
	for (auto i = _sysex_items.begin (); i != _sysex_items.end ();) {
		if (present.count (i->first)) {
			++i;
		} else {
			// The canvas flag is deleted by hand and reached through the item, so this must come
			// before the entry is erased.
			delete i->second->flag ();
			i = _sysex_items.erase (i);
		}
	}
}

// Removes flags only: the messages stay in the model, and display_sysexes makes new flags for them
// when its preference and zoom tests allow.
void
MidiRegionView::drop_periodic_sysexes ()
{
	if (!_model) {
		return;
	}
	std::vector<Tessera::event_id_t> periodic;
	{
		MidiModel::ReadLock lock (_model->read_lock ());
		for (MidiModel::Event const& e : _model->events ()) {
			if (is_system (e) && is_periodic (e)) {
				periodic.push_back (e.id ());
			}
		}
	}
	for (Tessera::event_id_t id : periodic) {
		auto i = _sysex_items.find (id);
		if (i != _sysex_items.end ()) {
			delete i->second->flag ();
			_sysex_items.erase (i);
		}
	}
}

boost::shared_ptr<SysEx>
MidiRegionView::find_canvas_sys_ex (Tessera::event_id_t id) const
{
	// An empty pointer tells display_sysexes that the message has no flag yet.
	auto i = _sysex_items.find (id);
	return i == _sysex_items.end () ? boost::shared_ptr<SysEx> () : i->second;
}

void
MidiRegionView::remove_canvas_patch_change (PatchChange* item)
{
	for (auto i = _patch_change_items.begin (); i != _patch_change_items.end (); ++i) {
		// Entries are matched by patch, not by the item's address. Retiring erases i, so the loop
		// has to end here.
		if (i->second->patch () == item->patch ()) {
			retire_patch_change (i);
			return;
		}
	}
}

// Finds the patch in force on a channel: the last one at or before time. With no model or no such
// patch the key stays at bank 0, program 0.
void
MidiRegionView::get_patch_key_at (Beats time, uint8_t channel, MIDI::Name::PatchPrimaryKey& key) const
{
	key.set (0, 0);
	if (!_model) {
		return;
	}
	MidiModel::ReadLock lock (_model->read_lock ());
	MidiModel::PatchChanges const& all = _model->patch_changes ();
	PatchChangePtr probe (new PatchChangeType (time));
	// The walk goes backwards from just past the probe and steps over other channels. With patches
	// at beats 0 and 4 on the channel, time 3 gives the first and time 4 the second.
	for (auto i = all.upper_bound (probe); i != all.begin ();) {
		--i;
		if ((*i)->channel () == channel && !(time < (*i)->time ())) {
			key.set ((*i)->bank (), (*i)->program ());
			return;
		}
	}
}

// Closes the undo step that the caller opened with begin_reversible_command, so cmd must be
// complete by now. Callers redraw afterwards, because the flags are read from the model.
void
MidiRegionView::commit_patch_change_command (MidiModel::PatchChangeDiffCommand* cmd)
{
	_model->apply_command (*trackview.editor.session (), cmd);
	trackview.editor.commit_reversible_command ();
}

void
MidiRegionView::add_patch_change (SORREL::samplecnt_t position, PatchChangeType const& patch)
{
	if (!_model) {
		return;
	}
	const std::string name = _ ("add patch change");
	trackview.editor.begin_reversible_command (name);
	MidiModel::PatchChangeDiffCommand* cmd = _model->new_patch_change_diff_command (name);
	// position counts from the region's start while the converter takes absolute samples: 500 in a
	// region at 1000 is passed as 1500.
	const Beats t = absolute_samples_to_source_beats (position + _region->position ());
	/* always with its bank select: the patch says which bank it is on */
	cmd->add (PatchChangePtr (
		new PatchChangeType (t, patch.channel (), patch.program (), std::max (0, patch.bank ()))));
	commit_patch_change_command (cmd);
	display_patch_changes ();
}

// No flag is retired here: the redraw gives an entry it still finds its new x, or hides it when
// the new time is outside the region.
void
MidiRegionView::move_patch_change (PatchChange& item, Beats t)
{
	if (!_model) {
		return;
	}
	const std::string name = _ ("move patch change");
	trackview.editor.begin_reversible_command (name);
	MidiModel::PatchChangeDiffCommand* cmd = _model->new_patch_change_diff_command (name);
	cmd->change_time (item.patch (), t);
	commit_patch_change_command (cmd);
	display_patch_changes ();
}

void
MidiRegionView::change_patch_change (PatchChangePtr old, PatchChangeType const& p)
{
	if (!_model) {
		return;
	}
	const std::string name = _ ("alter patch change");
	trackview.editor.begin_reversible_command (name);
	MidiModel::PatchChangeDiffCommand* cmd = _model->new_patch_change_diff_command (name);
	// Only the fields that differ go into the diff, so the undo step holds nothing that did not
	// change.
	if (old->time () != p.time ()) {
		cmd->change_time (old, p.time ());
	}
	if (old->channel () != p.channel ()) {
		cmd->change_channel (old, p.channel ());
	}
	if (old->program () != p.program ()) {
		cmd->change_program (old, p.program ());
	}
	if (old->bank () != p.bank ()) {
		cmd->change_bank (old, p.bank ());
	}
	commit_patch_change_command (cmd);
	// The redraw would only move and rename an existing flag; with the entry retired it builds a
	// new item from the patch as it now is.
	auto i = _patch_change_items.find (old);
	if (i != _patch_change_items.end ()) {
		retire_patch_change (i);
	}
	display_patch_changes ();
}

// Changes program and bank only; time and channel stay. For a patch with bank -1, a key of bank 0
// records no bank change, while a key of bank 3 does.
void
MidiRegionView::change_patch_change (PatchChange& item, MIDI::Name::PatchPrimaryKey const& key)
{
	if (!_model) {
		return;
	}
	// Held by its own pointer, so the patch outlives the flag's entry, which is retired further
	// down.
	PatchChangePtr const p = item.patch ();
	const std::string name = _ ("alter patch change");
	trackview.editor.begin_reversible_command (name);
	MidiModel::PatchChangeDiffCommand* cmd = _model->new_patch_change_diff_command (name);
	if (key.program () != p->program ()) {
		cmd->change_program (p, key.program ());
	}
	/* a patch change without bank select counts as bank 0 */
	if (key.bank () != std::max (0, p->bank ())) {
		cmd->change_bank (p, key.bank ());
	}
	commit_patch_change_command (cmd);
	/* the item may go with its entry */
	remove_canvas_patch_change (&item);
	display_patch_changes ();
}

void
MidiRegionView::delete_patch_change (PatchChange* item)
{
	if (!_model) {
		return;
	}
	PatchChangePtr const p = item->patch ();
	const std::string name = _ ("delete patch change");
	trackview.editor.begin_reversible_command (name);
	MidiModel::PatchChangeDiffCommand* cmd = _model->new_patch_change_diff_command (name);
	cmd->remove (p);
	commit_patch_change_command (cmd);
	// The flag is retired after the command has run, and the redraw then finds neither patch nor
	// entry.
	remove_canvas_patch_change (item);
	display_patch_changes ();
}

// Moves one number and keeps the other: from program 5, a delta of 1 asks for program 6 on the
// same bank. Each step is an undo step of its own, made by change_patch_change.
void
MidiRegionView::step_patch (PatchChange& item, bool bank, int delta)
{
	MIDI::Name::PatchPrimaryKey key (item.patch ()->bank (), item.patch ()->program ());
	if (bank) {
		key.set_bank (key.bank () + delta);
	} else {
		key.set_program (key.program () + delta);
	}
	change_patch_change (item, key);
}

void
MidiRegionView::edit_patch_change (PatchChange* item)
{
	PatchChangePtr const p = item->patch ();
	// The dialog is given the address of this converter, so it is declared first and outlives the
	// dialog.
	PatchChangeDialog::TimeConverter const tc = {
		[this] (Horolog::Beats b) { return source_beats_to_absolute_samples (b); },
		[this] (SORREL::samplepos_t s) { return absolute_samples_to_source_beats (s); },
	};
	PatchChangeDialog d (&tc, trackview.session (), *p, instrument_info (), Gtk::Stock::APPLY, true, true);
	const int r = d.run ();
	// Accept applies the edited patch, reject stands for deletion, and any other answer leaves the
	// model as it was.
	if (r == Gtk::RESPONSE_ACCEPT) {
		change_patch_change (p, d.patch ());
	} else if (r == Gtk::RESPONSE_REJECT) {
		delete_patch_change (item);
	}
}

void
MidiRegionView::patch_entered (PatchChange* item)
{
	VerboseCursor* vc = trackview.editor.verbose_cursor ();
	// Even without a read-out the view takes the keyboard, so that stepping by keys still works.
	if (!vc) {
		take_keyboard ();
		return;
	}
	PatchChangePtr const& p = item->patch ();
	const MIDI::Name::PatchPrimaryKey key (p->bank (), p->program ());
	std::shared_ptr<MIDI::Name::ChannelNameSet> set = instrument_info ().get_patches (p->channel ());
	MIDI::Name::Patch const* named = set ? set->find_patch (key.bank (), key.program ()) : nullptr;
	// Banks are stored from 0 and shown from 1 unless the configuration says otherwise: bank 0
	// reads as 1. Channels are always shown one higher. A patch without a name leaves its line
	// empty.
	const int first_bank = (SORREL::Config && SORREL::Config->get_first_midi_bank_is_zero ()) ? 0 : 1;
	vc->set (string_compose ("%1%2\n%3\n%4%5", _ ("Bank "), key.bank () + first_bank, named ? named->name : "",
				 _ ("Channel "), p->channel () + 1));
	vc->set_offset (SorrelCanvas::Duple (10, 20));
	vc->show ();
	/* the arrow keys step the patch under the pointer */
	take_keyboard ();
}

void
MidiRegionView::patch_left (PatchChange*)
{
	/* the keyboard's highlight goes with the read-out */
	hide_verbose_cursor ();
}
