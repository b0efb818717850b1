/* The session's bundles: the user's and its own of the physical ports,
 * and their saved state. Non-audio threads. */
#include "sorrel/session_bundles.h"

#include "sorrel/bundle.h"
#include "sorrel/session.h"

#include <algorithm>

#include <kiln/xml++.h>

#include "sorrel/audioengine.h"
#include "sorrel/user_bundles_state.h"

namespace SORREL {

// Keeps the session's one list of bundles, in which bundles handed in through add_bundle sit
// beside those built from the engine's physical ports. setup_bundles builds the physical ones
// afresh and exchanges them for the old set, which _physical_bundles remembers; the two free
// functions at the end write the UserBundle entries to XML and add them back from it. _bundle_lock
// guards both lists, and BundleAddedOrRemoved is emitted only after it is released, so a handler
// may call back into this class.
SessionBundles::SessionBundles (Session& s)
	: _session (s)
{
}

SessionBundles::~SessionBundles () {}

SessionBundles&
Session::bundles ()
{
	return *_bundles;
}

SessionBundles const&
Session::bundles () const
{
	return *_bundles;
}

// Hands out a copy made under the lock, so a caller can walk it while other threads add or remove.
// Later changes do not show in it, but the bundles it points to are shared.
boost::shared_ptr<SessionBundles::BundleList>
SessionBundles::list () const
{
	std::lock_guard<std::mutex> lm (_bundle_lock);
	return boost::shared_ptr<BundleList> (new BundleList (_bundles));
}

// A null bundle, or one whose pointer is in the list already, is ignored without a signal. With
// emit_signal false the caller has to emit it, as set_user_bundles_state does once for a whole
// batch.
void
SessionBundles::add_bundle (boost::shared_ptr<Bundle> b, bool emit_signal)
{
	if (!b) {
		return;
	}
	{
		std::lock_guard<std::mutex> lm (_bundle_lock);
		if (std::find (_bundles.begin (), _bundles.end (), b) != _bundles.end ()) {
			return;
		}
		_bundles.push_back (b);
	}
	if (emit_signal) {
		BundleAddedOrRemoved (); /* EMIT SIGNAL */
	}
}

// Finds the bundle by pointer, not by name or content; one that is not in the list gives no
// signal.
void
SessionBundles::remove_bundle (boost::shared_ptr<Bundle> b)
{
	{
		std::lock_guard<std::mutex> lm (_bundle_lock);
		BundleList::iterator i = std::find (_bundles.begin (), _bundles.end (), b);
		if (i == _bundles.end ()) {
			return;
		}
		_bundles.erase (i);
	}
	BundleAddedOrRemoved (); /* EMIT SIGNAL */
}

// Names need not be unique: the first match in list order wins, and null means there is none.
boost::shared_ptr<Bundle>
SessionBundles::bundle_by_name (std::string const& name) const
{
	std::lock_guard<std::mutex> lm (_bundle_lock);
	for (auto const& b : _bundles) {
		if (b->name () == name) {
			return b;
		}
	}
	return boost::shared_ptr<Bundle> ();
}

namespace {

/* ports that send (capture) or receive (playback) */
void
add_physical (std::vector<boost::shared_ptr<Bundle>>& out, std::vector<std::string> const& ports, DataType t,
	      bool ports_are_inputs, PortManager const& pm)
{
	// Named from the session's side: ports that take input are where the session sends, so they
	// become "out 1", "out 2".
	std::string const prefix = ports_are_inputs ? "out " : "in ";
	if (t.symbol () == DataType::MIDI) {
		for (std::string const& p : ports) {
			std::string const n = pm.short_port_name_from_port_name (p);
			boost::shared_ptr<Bundle> b (new Bundle (n, ports_are_inputs));
			b->add_channel (n, t, p);
			out.push_back (b);
		}
		return;
	}
	for (size_t i = 0; i < ports.size (); ++i) {
		std::string const n = std::to_string (i + 1);
		boost::shared_ptr<Bundle> b (new Bundle (prefix + n, ports_are_inputs));
		b->add_channel (n, t, ports[i]);
		out.push_back (b);
	}
	// Pairs come on top of the single bundles: five ports give 1+2 and 3+4, and the fifth stays
	// single. Writing i + 1 < size also holds for an empty list, where size - 1 would wrap.
	for (size_t i = 0; i + 1 < ports.size (); i += 2) {
		boost::shared_ptr<Bundle> b (
			new Bundle (prefix + std::to_string (i + 1) + "+" + std::to_string (i + 2), ports_are_inputs));
		b->add_channel ("L", t, ports[i]);
		b->add_channel ("R", t, ports[i + 1]);
		out.push_back (b);
	}
}

} // namespace

void
SessionBundles::setup_bundles ()
{
	std::vector<boost::shared_ptr<Bundle>> made;
	for (DataType t : { DataType (DataType::AUDIO), DataType (DataType::MIDI) }) {
		std::vector<std::string> capture, playback;
		_session._engine.get_physical_inputs (t, capture);
		_session._engine.get_physical_outputs (t, playback);
		add_physical (made, capture, t, false, _session._engine);
		add_physical (made, playback, t, true, _session._engine);
	}
	{
		std::lock_guard<std::mutex> lm (_bundle_lock);
		// Compared in order and by content, since the bundles in made are always new objects. If
		// nothing changed the old ones stay, so pointers held elsewhere still match the list, and
		// no signal goes out.
		bool same = made.size () == _physical_bundles.size ();
		for (size_t i = 0; same && i < made.size (); ++i) {
			same = *made[i] == *_physical_bundles[i];
		}
		if (same) {
			return;
		}
		for (auto const& b : _physical_bundles) {
			_bundles.remove (b);
		}
		_bundles.insert (_bundles.end (), made.begin (), made.end ());
		// The old set moves into made and is released when the function returns, after the lock is
		// gone.
		_physical_bundles.swap (made);
	}
	BundleAddedOrRemoved (); /* EMIT SIGNAL */
}

} // namespace SORREL

namespace SORREL {

// The node is allocated here and returned by reference, so the caller must take it over. Physical
// bundles are plain Bundle objects and fail the cast; they are built from the engine again instead
// of being saved.
XMLNode&
user_bundles_state (Session const& s)
{
	XMLNode* node = new XMLNode ("Bundles");
	/* held: the loop walks the copy it points to */
	boost::shared_ptr<SessionBundles::BundleList> const all = s.bundles ().list ();
	for (boost::shared_ptr<Bundle> const& b : *all) {
		if (!boost::dynamic_pointer_cast<UserBundle> (b)) {
			continue;
		}
		XMLNode* bn = node->add_child ("Bundle");
		bn->set_property ("name", b->name ());
		bn->set_property ("direction", std::string (b->ports_are_inputs () ? "Input" : "Output"));
		for (uint32_t c = 0; c < b->n_total (); ++c) {
			XMLNode* cn = bn->add_child ("Channel");
			cn->set_property ("name", b->channel_name (c));
			cn->set_property ("type", std::string (b->channel_type (c).to_string ()));
			for (std::string const& p : b->channel_ports (c)) {
				cn->add_child ("Port")->set_property ("name", p);
			}
		}
	}
	return *node;
}

// Adds to what the list holds and clears nothing first, so loading the same node twice gives every
// bundle twice.
void
set_user_bundles_state (Session& s, XMLNode const& node)
{
	bool any = false;
	for (XMLNode const* bn : node.children ("Bundle")) {
		std::string name, dir;
		bn->get_property ("name", name);
		bn->get_property ("direction", dir);
		// A direction that is missing or unknown counts as input, and below a channel type other
		// than "midi" counts as audio.
		boost::shared_ptr<UserBundle> b (new UserBundle (name, dir != "Output"));
		for (XMLNode const* cn : bn->children ("Channel")) {
			std::string cname, type;
			cn->get_property ("name", cname);
			cn->get_property ("type", type);
			b->add_channel (cname, type == "midi" ? DataType::MIDI : DataType::AUDIO);
			for (XMLNode const* pn : cn->children ("Port")) {
				std::string p;
				if (pn->get_property ("name", p) && !p.empty ()) {
					b->add_port_to_channel (b->n_total () - 1, p);
				}
			}
		}
		s.bundles ().add_bundle (b, false);
		any = true;
	}
	if (any) {
		s.bundles ().BundleAddedOrRemoved (); /* EMIT SIGNAL */
	}
}

} // namespace SORREL
