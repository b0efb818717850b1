/* Route: the list of processors it runs, and the edits of that list. */
#include "sorrel/route.h"

#include <algorithm>
#include <set>

#include <kiln/error.h>
#include <kiln/tsan_lock.h>
#include <kiln/xml++.h>

#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/lv2_plugin.h"
#include "sorrel/midi_port.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/port_insert.h"
#include "sorrel/return.h"
#include "sorrel/route_context.h"
#include "sorrel/send.h"

namespace SORREL {

namespace {

/* a plug-in keyed by another route: the process graph plays that one first */
bool
keyed (boost::shared_ptr<Processor> const& p)
{
	// A processor that is not a plug-in casts to null and so does not count as keyed.
	boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
	/* fed by routes, or by ports that routes may feed */
	return pi && (!pi->sidechain_sources ().empty () || pi->sidechain_input ());
}

/* sends, returns and inserts with ports of their own */
bool
has_ports (boost::shared_ptr<Processor> const& p)
{
	return boost::dynamic_pointer_cast<Send> (p) || boost::dynamic_pointer_cast<PortInsert> (p) ||
	       boost::dynamic_pointer_cast<Return> (p);
}

/* a window or the clipboard may hold a removed one on: its ports go now,
 * so a new one can take their names */
void
drop_ports (boost::shared_ptr<Processor> const& p)
{
	if (boost::shared_ptr<PortInsert> pi = boost::dynamic_pointer_cast<PortInsert> (p)) {
		pi->drop_ports ();
	} else if (boost::shared_ptr<Return> r = boost::dynamic_pointer_cast<Return> (p)) {
		r->drop_ports ();
	} else if (boost::shared_ptr<Send> s = boost::dynamic_pointer_cast<Send> (p)) {
		s->drop_ports ();
	}
}

} // namespace

// The first match in list order wins, and null means there is none. It takes the read lock itself,
// so a caller must not hold the writer lock.
boost::shared_ptr<PluginInsert>
Route::the_instrument () const
{
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
		/* what makes sound of MIDI: a MIDI effect before it is none */
		if (pi && !pi->is_channelstrip () && pi->plugin ()->has_midi_input () &&
		    pi->natural_output_streams ().n_audio () > 0) {
			return pi;
		}
	}
	return boost::shared_ptr<PluginInsert> ();
}

Kiln::Signal3<int, boost::shared_ptr<Route>, boost::shared_ptr<PluginInsert>, Route::PluginSetupOptions>
	Route::PluginSetup;

// Asks the listeners of PluginSetup how a new plug-in should go in. Returns 0 to go on and -1 when
// the user cancels. replaced is filled only if a replacement was both offered and chosen, and the
// caller adds the new plug-in and removes the old one. The processor lock must not be held for
// writing here, since the_instrument() takes it.
int
Route::setup_new_plugin (boost::shared_ptr<PluginInsert> const& pi, boost::shared_ptr<PluginInsert>& replaced)
{
	replaced.reset ();
	if (!pi || pi->is_channelstrip ()) {
		return 0;
	}
	/* the setup reads it */
	pi->set_strict_io (_strict_io);
	// With nobody to ask, the plug-in simply goes in.
	if (PluginSetup.empty ()) {
		return 0;
	}
	int options = None;
	/* a MIDI effect replaces no instrument, and has no outputs to set */
	bool const gives_audio = pi->natural_output_streams ().n_audio () > 0;
	boost::shared_ptr<PluginInsert> old = the_instrument ();
	if (old && old != pi && pi->plugin ()->has_midi_input () && gives_audio) {
		options |= CanReplace;
	}
	std::set<uint32_t> const outs = pi->plugin ()->possible_output ();
	if (outs.size () > 1 || (outs.count (0) && gives_audio)) {
		options |= MultiOut;
	}
	if (options == None) {
		return 0;
	}
	boost::shared_ptr<Route> self;
	try {
		// shared_from_this() throws while no shared_ptr owns the route.
		self = boost::dynamic_pointer_cast<Route> (shared_from_this ());
	} catch (boost::bad_weak_ptr const&) {
	}
	if (!self) {
		/* a route nobody holds yet has nobody to ask for it */
		return 0;
	}
	boost::optional<int> const r = PluginSetup (self, pi, (PluginSetupOptions) options);
	// No answer counts as 0, a plain add. The low two bits hold the choice, 1 to cancel and 2 to
	// replace, and the bit of value 4 asks for a fan-out. An answer of 6 therefore replaces and
	// fans out, while 5 cancels.
	const int mode = r ? *r : 0;
	/* a window closed without an answer cancels too */
	if (mode < 0 || (mode & 3) == 1) {
		return -1;
	}
	if ((mode & 3) == 2 && (options & CanReplace)) {
		replaced = old;
	}
	if (mode & 4) {
		// Only noted here, because the plug-in is not in the list yet; fan_out_if_asked() acts on
		// it after the add.
		_fan_out_pending = true;
	}
	pi->apply_pre_seed ();
	return 0;
}

void
Route::fan_out_if_asked (int added)
{
	const bool asked = _fan_out_pending;
	// Cleared whether or not the add worked, so a failed one does not leave its request to the
	// next plug-in.
	_fan_out_pending = false;
	if (asked && added == 0) {
		// Raised before the signal, so a listener already finds it set.
		_fan_out_unclaimed.store (true);
		FanOut (); /* EMIT SIGNAL */
	}
}

// Returns -1 if the plug-in cannot be made, and 0 both on success and when the user cancels the
// setup. Takes the process lock and the processor lock itself, so the caller may hold neither.
int
Route::add_instrument (PluginInfo const& info, Plugin::PresetRecord const* preset)
{
	boost::shared_ptr<PluginInsert> pi;
	try {
		// Held only while the insert is made; an exception releases it before the error is
		// written.
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		pi.reset (new PluginInsert (_session, info.name,
					    PluginInsert::factory_for (info, (double) _session.sample_rate ()),
					    (uint32_t) _bufs.size ()));
	} catch (std::exception const& e) {
		Kiln::error << "Cannot add the instrument \"" << info.name << "\" to \"" << name ()
			    << "\": " << e.what () << endmsg;
		return -1;
	}
	if (preset && !preset->uri.empty ()) {
		LV2Plugin* lv2 = dynamic_cast<LV2Plugin*> (pi->plugin ().get ());
		if (lv2 && lv2->load_preset (preset->uri)) {
			// The preset was loaded into the plug-in directly, so the insert has to pick up the
			// values it set.
			pi->take_plugin_controls ();
		}
	}
	boost::shared_ptr<PluginInsert> replaced;
	if (setup_new_plugin (pi, replaced) != 0) {
		return 0;
	}
	int at = 0;
	if (replaced) {
		Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
		// The new one goes in at the old one's index and pushes it down: with the old at 2, the
		// new lands at 2, the old moves to 3 and is then removed. If the old one has left the list
		// meanwhile, the index equals the list's size and the new one is appended.
		at = (int) std::distance (_processors.begin (),
					  std::find (_processors.begin (), _processors.end (), replaced));
	}
	/* before the strip: the strip works on what the instrument plays */
	const int r = add_processor (pi, at);
	// Removed only after a successful add, so a failure leaves the route its old instrument.
	if (r == 0 && replaced) {
		remove_processor (replaced);
	}
	fan_out_if_asked (r);
	return r;
}

// Returns a copy, so callers can go through it without the lock and edit the route while they do.
// The shared pointers keep the processors alive for that time.
ProcessorList
Route::processors () const
{
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	return _processors;
}

bool
Route::has_external_redirects () const
{
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		if (has_ports (p)) {
			return true;
		}
	}
	return false;
}

void
Route::foreach_processor (std::function<void (boost::weak_ptr<Processor>)> const& f)
{
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		// Called with the read lock held, so f must not add, remove or reorder processors of this
		// route.
		f (boost::weak_ptr<Processor> (p));
	}
}

// Puts one processor before the given index; a negative index, or one at or past the end, appends.
// Returns -1 and leaves the list alone for a null pointer, for one already in the list, and for a
// plug-in while plug-ins are disabled. No setup is asked for here.
int
Route::add_processor (boost::shared_ptr<Processor> p, int index)
{
	if (!p) {
		return -1;
	}
	boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
	if (pi && !pi->is_channelstrip ()) {
		if (PluginInsert::disable_all_loaded) {
			return -1;
		}
		if (PluginInsert::bypass_all_loaded) {
			pi->set_active (false);
		}
	}
	{
		// The lock ends with this block, before the signal goes out: a listener that calls
		// processors() would otherwise wait on it for good.
		Glib::Threads::RWLock::WriterLock lm (_processor_lock);
		if (std::find (_processors.begin (), _processors.end (), p) != _processors.end ()) {
			return -1;
		}
		auto i = _processors.begin ();
		if (index < 0 || (size_t) index >= _processors.size ()) {
			i = _processors.end ();
		} else {
			std::advance (i, index);
		}
		_processors.insert (i, p);
	}
	// Configured before the signal, so listeners meet a route that already fits its new list.
	configure_processors ();
	processors_changed (); /* EMIT SIGNAL */
	_session.set_dirty ();
	if (has_ports (p) || keyed (p)) {
		_session.io_processors_changed ();
	}
	return 0;
}

int
Route::remove_processor (boost::shared_ptr<Processor> p, ProcessorStreams* err, bool)
{
	/* the process thread only try-locks the list: the writer lock is all
	 * the removal needs, whatever the caller asks of the process lock */
	return remove_processors (ProcessorList (1, p), err);
}

// All or nothing: each victim is checked before the first is taken out, so one bad entry leaves
// the list as it was. An empty list succeeds without a signal.
int
Route::remove_processors (ProcessorList const& victims, ProcessorStreams* err)
{
	if (victims.empty ()) {
		return 0;
	}
	ProcessorList gone;
	{
		Glib::Threads::RWLock::WriterLock lm (_processor_lock);
		uint32_t n = 0;
		for (auto const& p : victims) {
			boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
			if (!p || (pi && pi->is_channelstrip ()) || p == _mix_bus_sends ||
			    std::find (_processors.begin (), _processors.end (), p) == _processors.end ()) {
				/* the strip is fixed; a stranger is not ours to remove */
				if (err) {
					*err = ProcessorStreams (n,
								 ChanCount (DataType::AUDIO, (uint32_t) _bufs.size ()));
				}
				return -1;
			}
			// Counts the victims that passed, so err names the refused one by its place in the
			// request: 2 for the third.
			++n;
		}
		for (auto const& p : victims) {
			auto i = std::find (_processors.begin (), _processors.end (), p);
			// A victim named twice passes the check above, and is found here only the first time.
			if (i != _processors.end ()) {
				gone.push_back (*i);
				_processors.erase (i);
			}
		}
	}
	configure_processors ();
	processors_changed (); /* EMIT SIGNAL */
	_session.set_dirty ();
	bool rebuild = false;
	for (auto const& p : gone) {
		if (has_ports (p)) {
			drop_ports (p);
			/* its holders let go */
			p->drop_references ();
		}
		// Only processors with ports or a key input bear on the order routes play in, so removing
		// others spares the session the work.
		rebuild = rebuild || has_ports (p) || keyed (p);
	}
	if (rebuild) {
		_session.io_processors_changed ();
	}
	/* `gone` lets the processors go here, outside the lock */
	return 0;
}

int
Route::add_processors (ProcessorList const& procs, boost::shared_ptr<Processor> before, ProcessorStreams* err)
{
	auto refuse = [&] (uint32_t slot) {
		if (err) {
			*err = ProcessorStreams (slot, ChanCount (DataType::AUDIO, (uint32_t) _bufs.size ()));
		}
		return -1;
	};
	if (procs.empty ()) {
		return 0;
	}
	// A first pass over the whole request, so the user is not asked about one plug-in when a later
	// entry will have the request refused.
	for (auto const& p : procs) {
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
		if (!p) {
			return refuse (0);
		}
		if (pi && !pi->is_channelstrip ()) {
			if (PluginInsert::disable_all_loaded) {
				return refuse (0);
			}
			pi->set_strict_io (_strict_io);
		}
	}
	/* the user settles each new plug-in; a cancelled one stays out */
	ProcessorList list;
	ProcessorList replaced;
	for (auto const& p : procs) {
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
		boost::shared_ptr<PluginInsert> old;
		bool ours;
		{
			// Released again before the setup, which may wait for the user and takes the lock
			// itself.
			Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
			ours = std::find (_processors.begin (), _processors.end (), p) != _processors.end ();
		}
		// One already in the route gets no setup; add_processors_now() refuses it further down.
		if (pi && !ours && setup_new_plugin (pi, old) != 0) {
			continue;
		}
		// Several new instruments may each replace the same old one, which is listed just once.
		if (old && std::find (replaced.begin (), replaced.end (), old) == replaced.end ()) {
			replaced.push_back (old);
		}
		list.push_back (p);
	}
	// With each plug-in cancelled there is nothing to add, and that is no error.
	if (list.empty ()) {
		return 0;
	}
	/* a replacement takes the old instrument's place */
	if (!replaced.empty () && !before) {
		// The new ones go in just before the first instrument replaced, which is removed
		// afterwards. A place given by the caller takes precedence.
		before = replaced.front ();
	}
	if (add_processors_now (list, before, err) != 0) {
		// Forgotten on failure, or the next plug-in added would be fanned out unasked. The
		// instruments to be replaced stay in the route.
		_fan_out_pending = false;
		return -1;
	}
	fan_out_if_asked (0);
	if (!replaced.empty ()) {
		remove_processors (replaced);
	}
	return 0;
}

// Inserts the processors without asking anyone, before the given one or at the end if that is
// null. The request is refused whole if the place is not in the list, or if a processor is there
// already or named twice.
int
Route::add_processors_now (ProcessorList const& procs, boost::shared_ptr<Processor> before, ProcessorStreams* err)
{
	auto refuse = [&] (uint32_t slot) {
		if (err) {
			*err = ProcessorStreams (slot, ChanCount (DataType::AUDIO, (uint32_t) _bufs.size ()));
		}
		return -1;
	};
	{
		Glib::Threads::RWLock::WriterLock lm (_processor_lock);
		auto at = _processors.end ();
		if (before) {
			at = std::find (_processors.begin (), _processors.end (), before);
			if (at == _processors.end ()) {
				return refuse ((uint32_t) _processors.size ());
			}
		}
		const uint32_t slot = (uint32_t) std::distance (_processors.begin (), at);
		// Checked in a loop of its own, so a refusal comes before anything has been inserted.
		for (auto const& p : procs) {
			if (std::find (_processors.begin (), _processors.end (), p) != _processors.end () ||
			    std::count (procs.begin (), procs.end (), p) > 1) {
				return refuse (slot);
			}
		}
		for (auto const& p : procs) {
			boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
			if (pi && !pi->is_channelstrip () && PluginInsert::bypass_all_loaded) {
				pi->set_active (false);
			}
			// Inserting into a list leaves the iterator valid and pointing at the same element, so
			// the order is kept: A and then B before X give A, B, X.
			_processors.insert (at, p);
		}
	}
	configure_processors ();
	processors_changed (); /* EMIT SIGNAL */
	_session.set_dirty ();
	return 0;
}

boost::shared_ptr<PluginInsert>
Route::lv2_insert_from_state (XMLNode const& node, int version)
{
	PluginInfo info;
	info.type = PluginInfo::LV2;
	node.get_property ("label", info.unique_id);
	node.get_property ("name", info.name);
	boost::shared_ptr<PluginInsert> pi;
	{
		// Covers only the making of the insert; its state is set after the lock is released.
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		pi.reset (new PluginInsert (_session, info.name,
					    PluginInsert::factory_for (info, (double) _session.sample_rate ()),
					    (uint32_t) _bufs.size ()));
	}
	pi->set_state (node, version);
	// After set_state(), so the route's own setting stands whatever the state did.
	pi->set_strict_io (_strict_io);
	return pi;
}

boost::shared_ptr<Processor>
Route::processor_from_state (XMLNode const& node, int version)
{
	// Tried first; only a node that gives no such processor is read as a plug-in or handed to the
	// session.
	if (boost::shared_ptr<Processor> io = io_processor_from_state (node, version)) {
		if (Kiln::Stateful::regenerate_xml_or_string_ids ()) {
			// A copy made from saved state gets an ID of its own, or it would share that of the
			// processor it was saved from.
			io->reset_id ();
		}
		return io;
	}
	std::string type, label;
	node.get_property ("type", type);
	node.get_property ("label", label);
	boost::shared_ptr<Processor> p =
		type == "lv2" && !label.empty ()
			? plugin_from_state (node, version)
			: _session.processor_from_state (node, (uint32_t) _bufs.size (), version);
	if (boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p)) {
		pi->set_strict_io (_strict_io);
	} else if (p && Kiln::Stateful::regenerate_xml_or_string_ids ()) {
		/* a stand-in is a new processor too */
		p->reset_id ();
	}
	return p;
}

// Reorders the processors shown to the user, while hidden ones keep their slots. order has to name
// each shown one exactly once, otherwise err is set, -1 is returned and nothing moves.
int
Route::reorder_processors (ProcessorList const& order, ProcessorStreams* err)
{
	{
		Glib::Threads::RWLock::WriterLock lm (_processor_lock);
		ProcessorList shown;
		for (auto const& p : _processors) {
			if (p->display_to_user ()) {
				shown.push_back (p);
			}
		}
		// Sorted copies compare equal only if both hold the same pointers the same number of
		// times, whatever their order.
		ProcessorList a (shown), b (order);
		a.sort ();
		b.sort ();
		if (a != b) {
			if (err) {
				*err = ProcessorStreams (0, ChanCount (DataType::AUDIO, (uint32_t) _bufs.size ()));
			}
			return -1;
		}
		// Nothing moved, so there is no signal and the session stays as it is.
		if (shown == order) {
			return 0;
		}
		/* the shown ones' slots, filled in the new order */
		auto next = order.begin ();
		// With A, h, B, C in the list, h hidden, and the order C, A, B, the result is C, h, A, B.
		// The check above guarantees that next does not run past the end.
		for (auto& p : _processors) {
			if (p->display_to_user ()) {
				p = *next++;
			}
		}
	}
	configure_processors ();
	processors_changed (); /* EMIT SIGNAL */
	_session.set_dirty ();
	return 0;
}

// Turns an index among the shown processors into the processor itself, for use as the place to
// insert before. A negative index, or one past the last shown, gives null, which
// add_processors_now() takes as the end.
boost::shared_ptr<Processor>
Route::before_processor_for_index (int index) const
{
	if (index < 0) {
		return boost::shared_ptr<Processor> ();
	}
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		// The index is counted down only at shown processors: in A, h, B with h hidden, 1 gives B.
		if (p->display_to_user () && index-- == 0) {
			return p;
		}
	}
	return boost::shared_ptr<Processor> ();
}

void
Route::all_visible_processors_active (bool yn)
{
	// Goes through a copy, so set_active() is called without the processor lock.
	for (auto const& p : processors ()) {
		if (p->display_to_user ()) {
			p->set_active (yn);
		}
	}
}

// Forward notes the state of each shown plug-in outside the strip and switches it off; back
// restores what was noted.
void
Route::ab_plugins (bool forward)
{
	if (forward) {
		_ab_states.clear ();
		for (auto const& p : processors ()) {
			boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
			if (pi && !pi->is_channelstrip () && pi->display_to_user ()) {
				// Held weakly, so the note does not keep alive a plug-in removed in the meantime.
				_ab_states.emplace_back (p, pi->active ());
				pi->set_active (false);
			}
		}
		return;
	}
	ProcessorList const now = processors ();
	for (auto const& s : _ab_states) {
		boost::shared_ptr<Processor> p = s.first.lock ();
		/* one the route let go meanwhile is no longer its to switch */
		if (p && std::find (now.begin (), now.end (), p) != now.end ()) {
			p->set_active (s.second);
		}
	}
	// Emptied, so going back a second time changes nothing.
	_ab_states.clear ();
}

boost::shared_ptr<Processor>
Route::nth_plugin (uint32_t n) const
{
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		// Plug-in inserts alone use up the count, those of the strip included; other processors
		// are passed over.
		if (boost::dynamic_pointer_cast<PluginInsert> (p) && n-- == 0) {
			return p;
		}
	}
	return boost::shared_ptr<Processor> ();
}

boost::shared_ptr<PluginInsert>
Route::strip_processor (std::string const& label) const
{
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
		if (pi && pi->is_channelstrip () && pi->plugin ()->label () == label) {
			return pi;
		}
	}
	return boost::shared_ptr<PluginInsert> ();
}

boost::shared_ptr<PluginInsert>
Route::gain_stage () const
{
	return strip_processor ("plugin_pan_amp_sum");
}

// Gives up the ports of the route, of its processors and of its key inputs, with the route object
// itself left in place.
void
Route::release_ports ()
{
	// A copy again: dropping ports and the signals below run without the processor lock.
	for (auto const& p : processors ()) {
		if (has_ports (p)) {
			drop_ports (p);
		} else if (boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p)) {
			if (boost::shared_ptr<IO> sc = pi->sidechain_input ()) {
				sc->ensure_ports (0);
				sc->changed (IOChange (IOChange::ConfigurationChanged), this); /* EMIT SIGNAL */
			}
		}
	}
	/* unregistered, not disconnected: the far ends keep their records of
	 * these connections, made again when a route of the name comes back */
	boost::shared_ptr<MidiPort> midi;
	{
		Kiln::TsanLock pl (_session.engine ().process_lock ());
		// Swapped out under the process lock, so collect_midi() does not lose the port halfway
		// through a block.
		midi.swap (_midi_input);
	}
	// The input is told to forget the port before the last reference held here goes.
	_input->set_midi_port (nullptr);
	for (IO* io : { _input.get (), _output.get () }) {
		io->ensure_ports (0);
		io->changed (IOChange (IOChange::ConfigurationChanged), this); /* EMIT SIGNAL */
	}
	/* `midi` unregisters here, outside the process lock */
}

} // namespace SORREL
