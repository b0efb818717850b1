/*
 * Keeps the engine's own ports in step with the back end's port engine, and answers by name for
 * ports of either. Requests on a port of ours go through its Port object, which records them; the
 * rest go straight to the back end. Changes are gathered as touched names and records under a
 * small lock, and refresh_ports() later takes them up, reconciles the ports and signals what
 * differs. Connection state is compared as two sums of per-port hashes, so a look need only redo
 * the ports touched. MIDI port flags live apart, under their own locks, and are saved to a file at
 * each change.
 */
#include "sorrel/port_manager.h"

#include <algorithm>
#include <cstring>
#include <mutex>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>
#include <kiln/compose.h>
#include <kiln/error.h>
#include <kiln/xml++.h>

#include "sorrel/midi_port.h"
#include "sorrel/port.h"
#include "sorrel/sorrel.h"

namespace SORREL {

PortManager::~PortManager ()
{
	// The set holds plain pointers and ports may outlive the manager, so each one still listed is
	// told that it must not call back here.
	std::lock_guard<std::recursive_mutex> lm (_ports_lock);
	for (Port* p : _ports) {
		p->manager_gone ();
	}
}

std::string
PortManager::make_port_name_non_relative (std::string const& n) const
{
	PortEngine* pe = port_engine ();
	// A colon marks a name that already carries its client, so it is left alone: for a client
	// "sorrel", "in 1" becomes "sorrel:in 1" while "system:capture_1" stays. Without an engine
	// there is no client name to add.
	if (n.find (':') != std::string::npos || !pe) {
		return n;
	}
	return pe->my_name () + ":" + n;
}

std::string
PortManager::short_port_name_from_port_name (std::string const& n) const
{
	const std::string::size_type c = n.find (':');
	// Cuts at the first colon only: "a:b:c" gives "b:c".
	return c == std::string::npos ? n : n.substr (c + 1);
}

bool
PortManager::port_is_mine (std::string const& n) const
{
	PortEngine* pe = port_engine ();
	if (n.find (':') == std::string::npos) {
		return true;
	}
	// The colon is part of the comparison, so that a client "sorrel" does not claim the ports of
	// "sorrel2".
	return pe && n.compare (0, pe->my_name ().size () + 1, pe->my_name () + ":") == 0;
}

bool
PortManager::port_name_exists (std::string const& n) const
{
	PortEngine* pe = port_engine ();
	return pe && pe->get_port_by_name (make_port_name_non_relative (n));
}

Port*
PortManager::find_port (std::string const& n) const
{
	const std::string full = make_port_name_non_relative (n);
	std::lock_guard<std::recursive_mutex> lm (_ports_lock);
	// Several ports may be indexed under one short name, so the full name decides among them.
	auto under = [&] (std::string const& key) -> Port* {
		auto r = _by_name.equal_range (key);
		for (auto i = r.first; i != r.second; ++i) {
			if (i->second->full_name () == full) {
				return i->second;
			}
		}
		return nullptr;
	};
	/* our client's name before the short one; a short name with a colon
	 * of its own is its full name */
	if (PortEngine* pe = port_engine ()) {
		std::string const& me = pe->my_name ();
		// The size test comes first, as it keeps the index at me.size () within the string. For
		// "sorrel:in 1" and the client "sorrel", character 6 is the colon and "in 1" is looked up.
		if (full.size () > me.size () && full[me.size ()] == ':' && full.compare (0, me.size (), me) == 0) {
			if (Port* p = under (full.substr (me.size () + 1))) {
				return p;
			}
		}
	}
	return under (full);
}

void
PortManager::index_name (Port* p, std::string const& short_name)
{
	std::lock_guard<std::recursive_mutex> lm (_ports_lock);
	// A port not yet added is not indexed: add_port() enters it under the name it has by then, and
	// an entry made here as well would be a second one.
	if (_ports.count (p)) {
		_by_name.emplace (short_name, p);
	}
}

void
PortManager::unindex_name (Port* p, std::string const& short_name)
{
	std::lock_guard<std::recursive_mutex> lm (_ports_lock);
	auto r = _by_name.equal_range (short_name);
	for (auto i = r.first; i != r.second; ++i) {
		// Only this port's entry goes; others of the same name stay findable. The iterator is dead
		// after the erase, hence the return.
		if (i->second == p) {
			_by_name.erase (i);
			return;
		}
	}
}

boost::shared_ptr<Port>
PortManager::get_port_by_name (std::string const& n) const
{
	/* under the lock, so the port cannot be destroyed meanwhile: one
	 * being destroyed has no owner left and gives an empty pointer */
	std::lock_guard<std::recursive_mutex> lm (_ports_lock);
	Port* p = find_port (n);
	return p && p->is_owned () ? p->weak_from_this ().lock () : boost::shared_ptr<Port> ();
}

int
PortManager::get_ports (DataType t, std::list<boost::shared_ptr<Port>>& out) const
{
	PortEngine* pe = port_engine ();
	if (!pe) {
		return 0;
	}
	std::vector<std::string> names;
	pe->get_ports (std::string (), t, PortFlags (0), names);
	int n = 0;
	for (std::string const& name : names) {
		if (!port_is_mine (name)) {
			continue;
		}
		if (boost::shared_ptr<Port> p = get_port_by_name (name)) {
			out.push_back (p);
			++n;
		}
	}
	return n;
}

int
PortManager::connect (std::string const& a, std::string const& b)
{
	/* through our own port where one end is ours, so the connection is
	 * recorded and saved */
	if (Port* p = find_port (a)) {
		return p->connect (b);
	}
	if (Port* p = find_port (b)) {
		return p->connect (a);
	}
	PortEngine* pe = port_engine ();
	if (!pe || pe->connect (a, b)) {
		return -1;
	}
	PortConnectedOrDisconnected (a, b, true); /* EMIT SIGNAL */
	return 0;
}

int
PortManager::disconnect (std::string const& a, std::string const& b)
{
	Port* pa = find_port (a);
	Port* pb = find_port (b);
	if (pa || pb) {
		// Both ends are asked, as each of our ports keeps its own record of the connection. One
		// success is enough for 0, even if the other end reports failure.
		int rv = -1;
		if (pa && pa->disconnect (b) == 0) {
			rv = 0;
		}
		if (pb && pb->disconnect (a) == 0) {
			rv = 0;
		}
		return rv;
	}
	PortEngine* pe = port_engine ();
	if (!pe || pe->disconnect (a, b)) {
		return -1;
	}
	PortConnectedOrDisconnected (a, b, false); /* EMIT SIGNAL */
	return 0;
}

namespace {

/* One port's term of a connection hash kept as a sum: the sum follows the
 * term's change, and a zero term is not kept. */
template <typename Map>
void
set_term (Map& terms, uint64_t& sum, typename Map::key_type const& key, uint64_t t)
{
	auto i = terms.find (key);
	// Unsigned arithmetic wraps, so a shrinking term works too: with a sum of 30, an old term of
	// 10 and a new one of 4, adding 4 - 10 modulo 2^64 leaves 24. An unknown key counts as an old
	// term of 0.
	sum += t - (i == terms.end () ? 0 : i->second);
	if (!t) {
		if (i != terms.end ()) {
			terms.erase (i);
		}
	} else if (i == terms.end ()) {
		terms.emplace (key, t);
	} else {
		i->second = t;
	}
}

} // namespace

namespace {

std::pair<std::string, std::string>
either_way (std::string const& a, std::string const& b)
{
	// Puts the pair in one fixed order, so that a change noted as (a, b) is matched when it is
	// reported as (b, a).
	return a < b ? std::make_pair (a, b) : std::make_pair (b, a);
}

} // namespace

void
PortManager::expect_echo (std::string const& a, std::string const& b, bool connected)
{
	PortEngine* pe = port_engine ();
	// Only a back end that names its connection changes sends echoes to be matched; for others the
	// entries would just pile up.
	if (!pe || !pe->names_connection_changes ()) {
		return;
	}
	std::lock_guard<std::mutex> lm (_echo_lock);
	/* an echo the back end never gave must not hold memory for ever */
	if (_echoes.size () >= 4096) {
		_echoes.pop_front ();
	}
	_echoes.push_back (std::make_pair (either_way (a, b), connected));
}

void
PortManager::cancel_echo (std::string const& a, std::string const& b, bool connected)
{
	std::lock_guard<std::mutex> lm (_echo_lock);
	auto const key = std::make_pair (either_way (a, b), connected);
	// Searched from the newest, so what is withdrawn is the latest expectation and earlier equal
	// ones still wait for their echoes. take_echo() goes the other way and uses up the oldest.
	for (auto i = _echoes.rbegin (); i != _echoes.rend (); ++i) {
		if (*i == key) {
			// A reverse iterator's base() is the element after it, so it is stepped once first:
			// for the last entry, base() is end () and std::next (i).base () is the entry itself.
			_echoes.erase (std::next (i).base ());
			return;
		}
	}
}

bool
PortManager::take_echo (std::string const& a, std::string const& b, bool connected)
{
	std::lock_guard<std::mutex> lm (_echo_lock);
	auto const key = std::make_pair (either_way (a, b), connected);
	for (auto i = _echoes.begin (); i != _echoes.end (); ++i) {
		if (*i == key) {
			_echoes.erase (i);
			return true;
		}
	}
	return false;
}

void
PortManager::take_named_connection_changes (
	std::vector<std::pair<std::pair<std::string, std::string>, bool>> const& changes)
{
	for (auto const& c : changes) {
		std::string const& a = c.first.first;
		std::string const& b = c.first.second;
		const bool connected = c.second;
		// take_echo() must be asked first: it removes the entry, which would otherwise stay and
		// swallow a later real change between the same ports. What is left is told only if one end
		// is ours.
		if (take_echo (a, b, connected) || (!find_port (a) && !find_port (b))) {
			continue;
		}
		PortConnectedOrDisconnected (a, b, connected); /* EMIT SIGNAL */
	}
}

bool
PortManager::connected_to (std::string const& a, std::string const& b) const
{
	PortEngine* pe = port_engine ();
	if (!pe) {
		return false;
	}
	std::string const fa = make_port_name_non_relative (a);
	std::string const fb = make_port_name_non_relative (b);
	/* from either end: a server's view from one of them may lag behind */
	PortEngine::PortHandle ha = pe->get_port_by_name (fa);
	PortEngine::PortHandle hb = pe->get_port_by_name (fb);
	return (ha && pe->connected_to (ha, fb)) || (hb && pe->connected_to (hb, fa));
}

bool
PortManager::connected (std::string const& n) const
{
	PortEngine* pe = port_engine ();
	PortEngine::PortHandle h = pe ? pe->get_port_by_name (make_port_name_non_relative (n)) : nullptr;
	return h && pe->connected (h);
}

int
PortManager::get_connections (std::string const& n, std::vector<std::string>& out) const
{
	// For a port of ours the answer is its own record, which can differ from what the back end
	// shows at the moment; other ports are asked of the back end.
	if (Port* p = find_port (n)) {
		return p->get_connections (out);
	}
	PortEngine* pe = port_engine ();
	PortEngine::PortHandle h = pe ? pe->get_port_by_name (make_port_name_non_relative (n)) : nullptr;
	return h ? pe->get_connections (h, out) : 0;
}

int
PortManager::get_ports (std::string const& pattern, DataType t, PortFlags f, std::vector<std::string>& out) const
{
	PortEngine* pe = port_engine ();
	return pe ? pe->get_ports (pattern, t, f, out) : 0;
}

void
PortManager::get_physical_outputs (DataType t, std::vector<std::string>& out, int, int) const
{
	// The flags are seen from the port: a physical output of the device is a port that takes data
	// in, hence IsInput. get_physical_inputs() is the mirror of this.
	get_ports (std::string (), t, (PortFlags) (IsInput | IsPhysical), out);
}

void
PortManager::get_physical_inputs (DataType t, std::vector<std::string>& out, int, int) const
{
	get_ports (std::string (), t, (PortFlags) (IsOutput | IsPhysical), out);
}

std::string
PortManager::get_pretty_name_by_name (std::string const& n) const
{
	PortEngine* pe = port_engine ();
	return pe ? pe->get_pretty_name (make_port_name_non_relative (n)) : std::string ();
}

int
PortManager::set_port_pretty_name (std::string const& n, std::string const& pretty)
{
	PortEngine* pe = port_engine ();
	PortEngine::PortHandle h = pe ? pe->get_port_by_name (make_port_name_non_relative (n)) : nullptr;
	if (!h) {
		return -1;
	}
	const int r = pe->set_pretty_name (h, pretty);
	if (r == 0 && pe->port_data_type (h).symbol () == DataType::MIDI) {
		MidiPortInfoChanged (); /* EMIT SIGNAL */
	}
	return r;
}

void
PortManager::get_known_midi_ports (std::vector<std::string>& names) const
{
	std::vector<std::string> all;
	if (PortEngine* pe = port_engine ()) {
		pe->get_ports (std::string (), DataType::MIDI, PortFlags (0), all);
	}
	for (std::string const& n : all) {
		if (!port_is_mine (n)) {
			names.push_back (n);
		}
	}
	std::lock_guard<std::mutex> lm (_midi_flags_lock);
	for (auto const& f : _midi_flags) {
		// Flagged ports that are not present now are listed as well. The search is in all, not
		// names, so that a flagged port of our own, filtered out above, does not come back in
		// here.
		if (std::find (all.begin (), all.end (), f.first) == all.end ()) {
			names.push_back (f.first);
		}
	}
}

MidiPortInformation
PortManager::midi_port_information (std::string const& n) const
{
	MidiPortInformation info;
	{
		std::lock_guard<std::mutex> lm (_midi_flags_lock);
		auto i = _midi_flags.find (n);
		if (i != _midi_flags.end ()) {
			info.properties = i->second;
		}
	}
	PortEngine* pe = port_engine ();
	PortEngine::PortHandle h = pe ? pe->get_port_by_name (n) : nullptr;
	if (h && pe->port_data_type (h).symbol () == DataType::MIDI) {
		info.exists = true;
		// A port that puts data out is an input to us, so the direction is turned round here.
		info.input = (pe->get_port_flags (h) & IsOutput) != 0;
		info.pretty_name = pe->get_pretty_name (n);
	}
	if (info.pretty_name.empty ()) {
		info.pretty_name = short_port_name_from_port_name (n);
	}
	return info;
}

void
PortManager::add_midi_port_flags (std::string const& n, MidiPortFlags f)
{
	change_midi_port_flags (n, f, true);
}

void
PortManager::remove_midi_port_flags (std::string const& n, MidiPortFlags f)
{
	change_midi_port_flags (n, f, false);
}

void
PortManager::change_midi_port_flags (std::string const& n, MidiPortFlags f, bool on)
{
	{
		std::lock_guard<std::mutex> lm (_midi_flags_lock);
		auto i = _midi_flags.find (n);
		const int was = i == _midi_flags.end () ? 0 : int (i->second);
		// Bits are added or taken out one by one: 1 with 4 switched on is 5, and 5 with 1 switched
		// off is 4. When nothing changes there is no write to disk and no signal.
		const int now = on ? (was | int (f)) : (was & ~int (f));
		if (now == was) {
			return;
		}
		// An entry without flags is dropped, since get_known_midi_ports() would go on listing the
		// name because of it.
		if (now == 0) {
			_midi_flags.erase (n);
		} else {
			_midi_flags[n] = MidiPortFlags (now);
		}
	}
	// Called after the block above has released _midi_flags_lock: saving takes that same mutex,
	// which is not recursive, and listeners may ask for the flags again.
	save_midi_port_flags ();
	MidiPortInfoChanged (); /* EMIT SIGNAL */
	if (f & MidiPortSelection) {
		MidiSelectionPortsChanged (); /* EMIT SIGNAL */
	}
}

std::string
PortManager::midi_port_flags_file ()
{
	std::string const dir = user_config_directory ();
	// With no configuration directory the path is empty, and loading and saving both do nothing.
	return dir.empty () ? std::string () : Glib::build_filename (dir, "midi_port_flags");
}

void
PortManager::load_midi_port_flags ()
{
	std::string const path = midi_port_flags_file ();
	if (path.empty () || !Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
		return;
	}
	// Tested before the read, so that a directory or device under this name is neither parsed nor
	// renamed as damaged.
	if (!Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR)) {
		Kiln::warning << string_compose ("The MIDI port flags are not read: %1 is not a regular file", path)
			      << endmsg;
		return;
	}
	XMLTree tree;
	if (!tree.read (path) || !tree.root () || tree.root ()->name () != "MidiPortFlags") {
		/* kept aside rather than overwritten by the next change */
		std::string const aside = path + ".damaged";
		std::string const why =
			tree.error_message ().empty () ? "not a MidiPortFlags document" : tree.error_message ();
		if (g_rename (path.c_str (), aside.c_str ()) == 0) {
			Kiln::warning << string_compose ("The MIDI port flags in %1 cannot be read (%2); the file was "
							 "moved to %3 and no port has flags",
							 path, why, aside)
				      << endmsg;
		} else {
			Kiln::warning << string_compose ("The MIDI port flags in %1 cannot be read (%2)", path, why)
				      << endmsg;
		}
		return;
	}
	// Built aside and swapped in whole, so a reader sees either the old flags or the new ones. A
	// file that cannot be read returns before this and leaves the map as it was.
	std::map<std::string, MidiPortFlags> flags;
	for (XMLNode const* n : tree.root ()->children ("Port")) {
		std::string name;
		int f = 0;
		if (!n->get_property ("name", name) || name.empty () || !n->get_property ("flags", f)) {
			continue;
		}
		// Bits outside the three known flags are dropped, and a port left with none gets no entry.
		// If a name occurs twice, the later element with flags wins.
		f &= MidiPortMusic | MidiPortControl | MidiPortSelection;
		if (f) {
			flags[name] = MidiPortFlags (f);
		}
	}
	{
		std::lock_guard<std::mutex> lm (_midi_flags_lock);
		_midi_flags.swap (flags);
	}
	MidiPortInfoChanged ();       /* EMIT SIGNAL */
	MidiSelectionPortsChanged (); /* EMIT SIGNAL */
}

void
PortManager::save_midi_port_flags () const
{
	std::string const path = midi_port_flags_file ();
	if (path.empty ()) {
		return;
	}
	/* one writer at a time, each with the flags as they are when it writes */
	std::lock_guard<std::mutex> sl (_midi_flags_save_lock);
	XMLNode* root = new XMLNode ("MidiPortFlags");
	{
		std::lock_guard<std::mutex> lm (_midi_flags_lock);
		for (auto const& f : _midi_flags) {
			XMLNode* n = root->add_child ("Port");
			n->set_property ("name", f.first);
			n->set_property ("flags", int (f.second));
		}
	}
	XMLTree tree;
	tree.set_root (root);
	if (!tree.write (path)) {
		Kiln::error << string_compose ("Cannot write the MIDI port flags to %1: %2", path,
					       tree.error_message ())
			    << endmsg;
	}
}

LatencyRange
PortManager::get_latency_range (std::string const& n, bool playback) const
{
	PortEngine* pe = port_engine ();
	PortEngine::PortHandle h = pe ? pe->get_port_by_name (make_port_name_non_relative (n)) : nullptr;
	return h ? pe->get_latency_range (h, playback) : LatencyRange ();
}

void
PortManager::add_port (Port* p)
{
	{
		// Listed and indexed before it registers, so that a lookup by name during registration can
		// already find it.
		std::lock_guard<std::recursive_mutex> lm (_ports_lock);
		_ports.insert (p);
		_by_name.emplace (p->name (), p);
	}
	p->reestablish ();
}

void
PortManager::remove_port (Port* p)
{
	// Read before drop(), since the handle is still needed afterwards to unregister the port.
	PortEngine::PortHandle h = p->port_handle ();
	{
		std::lock_guard<std::recursive_mutex> lm (_ports_lock);
		_ports.erase (p);
		unindex_name (p, p->name ());
		/* its record's part of the hash goes with it, told at the next look */
		_unsettled.erase (p);
		set_record_term (p, 0);
	}
	{
		std::lock_guard<std::mutex> tl (_touch_lock);
		_touched_records.erase (p);
	}
	p->drop ();
	// The order matters: the back end must give up the name before another port can register under
	// it. Without a handle this port held no name there, so no other port was waiting for it.
	if (h) {
		if (PortEngine* pe = port_engine ()) {
			pe->unregister_port (h);
		}
		/* a port of the same name that could not register takes its place */
		std::lock_guard<std::recursive_mutex> lm (_ports_lock);
		for (Port* o : _ports) {
			if (!o->port_handle ()) {
				o->reestablish ();
			}
		}
	}
}

void
PortManager::reestablish_ports ()
{
	look_at_all_next ();
	std::lock_guard<std::recursive_mutex> lm (_ports_lock);
	// Two passes: a connection between two of our ports needs both registered, so no port
	// reconnects until each has had its chance to register.
	for (Port* p : _ports) {
		p->reestablish ();
	}
	for (Port* p : _ports) {
		p->reconnect ();
	}
}

void
PortManager::look_at_all_next ()
{
	std::lock_guard<std::mutex> tl (_touch_lock);
	_look_at_all = true;
}

void
PortManager::drop_ports ()
{
	look_at_all_next ();
	std::lock_guard<std::recursive_mutex> lm (_ports_lock);
	for (Port* p : _ports) {
		p->drop ();
	}
}

void
PortManager::reconnect_ports ()
{
	std::lock_guard<std::recursive_mutex> lm (_ports_lock);
	for (Port* p : _ports) {
		p->reconnect ();
	}
}

PortManager::RefreshHold::RefreshHold (PortManager& pm)
	: _pm (pm)
{
	_pm._refresh_holds.fetch_add (1);
}

PortManager::RefreshHold::~RefreshHold ()
{
	// fetch_sub gives the count before the subtraction, so 1 means that this was the last hold.
	// With two holds open, the first to go sees 2 and does nothing, the second sees 1 and releases
	// the refresh.
	if (_pm._refresh_holds.fetch_sub (1) == 1) {
		_pm.refresh_released ();
	}
}

void
PortManager::note_port_touched (std::string const& full_name)
{
	// Takes only the short touch lock, so the caller does not wait for a look in progress. The set
	// merges repeated touches of a port into one.
	std::lock_guard<std::mutex> tl (_touch_lock);
	_touched_names.insert (full_name);
}

void
PortManager::set_record_term (Port* p, uint64_t t)
{
	// The caller holds _ports_lock, which guards the record terms and their sum together.
	set_term (_record_terms, _record_sum, p, t);
}

void
PortManager::record_changed (Port* p)
{
	std::lock_guard<std::mutex> tl (_touch_lock);
	// The pointer is only stored here; refresh_ports() checks it against _ports before using it,
	// as the port may have been removed by then.
	_touched_records.insert (p);
}

namespace {

uint64_t
fnv (uint64_t h, std::string const& s)
{
	for (unsigned char c : s) {
		// Each byte is mixed in before the multiplication, so the order of characters counts. The
		// multiplication is meant to wrap at 64 bits.
		h = (h ^ c) * 1099511628211ull;
	}
	return h;
}

const uint64_t fnv_start = 1469598103934665603ull;

/* the term of a back-end port in the connections' hash: 0 unconnected */
uint64_t
backend_term (PortEngine& pe, std::string const& name, std::vector<std::string>& to)
{
	to.clear ();
	if (PortEngine::PortHandle h = pe.get_port_by_name (name)) {
		pe.get_connections (h, to);
	}
	if (to.empty ()) {
		return 0;
	}
	// The back end may list the same connections in another order from one look to the next;
	// sorting keeps the hash equal.
	std::sort (to.begin (), to.end ());
	uint64_t h = fnv (fnv_start, name);
	for (std::string const& t : to) {
		// 0x100 lies outside a single byte, so it marks the start of a name as no character could:
		// "ab", "c" and "a", "bc" hash differently. record_term() uses 0x200, which sets its terms
		// apart from these.
		h = fnv ((h ^ 0x100) * 1099511628211ull, t);
	}
	return h;
}

/* the term of a record of ours */
uint64_t
record_term (Port& p, std::vector<std::string>& own)
{
	own.clear ();
	p.get_connections (own);
	if (own.empty ()) {
		return 0;
	}
	uint64_t h = fnv (fnv_start, p.name ());
	for (std::string const& c : own) {
		h = fnv ((h ^ 0x200) * 1099511628211ull, c);
	}
	return h;
}

} // namespace

// Settles the touched ports, or all of them, against the back end, then signals what changed. It
// returns true if a port's refresh_connections() did. _look_lock is held until the signals and
// guards the back end's terms and known ports; _touch_lock and _ports_lock are taken inside it for
// single steps.
bool
PortManager::refresh_ports ()
{
	/* one look at a time: each takes up what the last left */
	std::unique_lock<std::mutex> look (_look_lock);
	PortEngine* pe = port_engine ();
	std::unordered_set<std::string> names;
	std::unordered_set<Port*> records;
	bool all;
	{
		std::lock_guard<std::mutex> tl (_touch_lock);
		// Swapped out whole: a touch that arrives during this look goes into the emptied sets and
		// is kept for the next.
		names.swap (_touched_names);
		records.swap (_touched_records);
		/* a back end that does not name its changes, or one new since the
		 * last look, is seen whole */
		all = _look_at_all || !pe || !pe->names_port_changes () || pe != _looked_at;
		_look_at_all = false;
		_looked_at = pe;
	}
	bool again = false;
	std::vector<Port*> looked;
	{
		std::lock_guard<std::recursive_mutex> lm (_ports_lock);
		if (all) {
			looked.assign (_ports.begin (), _ports.end ());
			_unsettled.clear ();
		} else {
			// Ports that had not settled at the last look are taken again even when nothing has
			// named them since.
			std::unordered_set<Port*> pick (_unsettled);
			for (Port* p : records) {
				// The pointer is only compared here, as the port may have been destroyed after it
				// was noted.
				if (_ports.count (p)) {
					pick.insert (p);
				}
			}
			for (std::string const& n : names) {
				// A name of another client finds no port of ours and is passed over here, but its
				// back-end term is still renewed below.
				if (Port* p = find_port (n)) {
					pick.insert (p);
				}
			}
			looked.assign (pick.begin (), pick.end ());
			/* in the order a look at all takes them */
			std::sort (looked.begin (), looked.end (), std::less<Port*> ());
		}
		for (Port* p : looked) {
			// The |= does not stop at the first true, so each port is refreshed.
			again |= p->refresh_connections ();
		}
		/* a connection undone outside since the look above is not
		 * made again */
		for (Port* p : looked) {
			p->reconnect (true);
		}
		for (Port* p : looked) {
			if (p->settled ()) {
				_unsettled.erase (p);
			} else {
				_unsettled.insert (p);
			}
		}
	}
	bool registered = false;
	std::vector<std::string> to;
	/* what the back end shows of the connections */
	if (all) {
		std::vector<std::string> now;
		if (pe) {
			pe->get_ports (std::string (), DataType::AUDIO, PortFlags (0), now);
			pe->get_ports (std::string (), DataType::MIDI, PortFlags (0), now);
		}
		std::unordered_set<std::string> known (now.begin (), now.end ());
		// Compared as sets, so a mere change of the back end's order does not count as a
		// registration.
		registered = known != _known_ports;
		_known_ports.swap (known);
		std::unordered_map<std::string, uint64_t> terms;
		uint64_t sum = 0;
		for (std::string const& n : now) {
			if (uint64_t t = backend_term (*pe, n, to)) {
				terms[n] = t;
				sum += t;
			}
		}
		_backend_terms.swap (terms);
		_backend_sum = sum;
	} else {
		for (std::string const& n : names) {
			// pe is not null here: without an engine, all was set to true above.
			const bool exists = pe->get_port_by_name (n) != nullptr;
			// Only a port that came or went counts as registered. One touched by a connection
			// exists before and after, and just gets a new term.
			if (exists != (_known_ports.count (n) > 0)) {
				registered = true;
				if (exists) {
					_known_ports.insert (n);
				} else {
					_known_ports.erase (n);
				}
			}
			const uint64_t t = exists ? backend_term (*pe, n, to) : 0;
			set_term (_backend_terms, _backend_sum, n, t);
		}
	}
	uint64_t picture;
	{
		/* and the engine's own record, which takes a connection undone
		 * outside as gone only a look or two after the server shows it */
		std::lock_guard<std::recursive_mutex> lm (_ports_lock);
		if (all) {
			_record_terms.clear ();
			_record_sum = 0;
			records.clear ();
			records.insert (_ports.begin (), _ports.end ());
		} else {
			records.insert (looked.begin (), looked.end ());
		}
		for (Port* p : records) {
			// _ports_lock was released in between, so a port looked at above may be gone by now.
			// The count is tested before the pointer is followed, and a missing port's term
			// becomes 0, which takes it out of the sum.
			set_record_term (p, _ports.count (p) ? record_term (*p, to) : 0);
		}
		/* sums: the same whatever order the terms came in */
		picture = _backend_sum + _record_sum;
	}
	/* the many looks that follow a change tell only what they see change,
	 * not every listener the same again each time */
	bool const connections = picture != _known_connections;
	_known_connections = picture;
	// Released before the signals, because a listener that called refresh_ports() again from this
	// thread would block on the mutex for ever.
	look.unlock ();
	PortsChanged (); /* EMIT SIGNAL */
	if (registered) {
		PortRegisteredOrUnregistered (); /* EMIT SIGNAL */
	} else if (connections) {
		PortConnectedOrDisconnected (std::string (), std::string (), false); /* EMIT SIGNAL */
	}
	return again;
}

void
PortManager::serve_midi_ports (pframes_t nframes)
{
	_served.walk ([nframes] (MidiPort* p) { p->rt_serve (nframes); });
}

void
PortManager::trace_midi_ports (pframes_t nframes)
{
	_traced.walk ([this, nframes] (MidiPort* p) { p->trace_cycle (nframes, _trace_clock); });
	// Moved on after the walk, so that the ports of one cycle share the same start time. With
	// blocks of 256, the next cycle's is 256 higher.
	_trace_clock += nframes;
}

void
PortManager::silence_outputs (pframes_t nframes)
{
	/* never waits: a port being added or removed meanwhile keeps its block */
	std::unique_lock<std::recursive_mutex> lm (_ports_lock, std::try_to_lock);
	PortEngine* pe = port_engine ();
	if (!lm.owns_lock () || !pe) {
		return;
	}
	for (Port* p : _ports) {
		// Ports that do not send output are left alone, and so are those without a registration,
		// whose handle is null.
		PortEngine::PortHandle h = p->sends_output () ? p->port_handle () : nullptr;
		void* b = h ? pe->get_buffer (h, nframes) : nullptr;
		if (!b) {
			continue;
		}
		if (p->type ().symbol () == DataType::AUDIO) {
			memset (b, 0, sizeof (Sample) * nframes);
		} else if (p->type ().symbol () == DataType::MIDI) {
			// A MIDI buffer is the back end's own structure, so it is emptied through the engine
			// and not overwritten with zeros as samples are.
			pe->midi_clear (b);
		}
	}
}

} // namespace SORREL
