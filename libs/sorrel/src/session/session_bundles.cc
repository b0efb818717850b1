#include "sorrel/bundle.h"
#include "sorrel/session.h"

#include <algorithm>

#include "sorrel/audioengine.h"

namespace SORREL {

boost::shared_ptr<Session::BundleList>
Session::bundles () const
{
	std::lock_guard<std::mutex> lm (_bundle_lock);
	return boost::shared_ptr<BundleList> (new BundleList (_bundles));
}

void
Session::add_bundle (boost::shared_ptr<Bundle> b, bool emit_signal)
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

void
Session::remove_bundle (boost::shared_ptr<Bundle> b)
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

boost::shared_ptr<Bundle>
Session::bundle_by_name (std::string const& name) const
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
Session::setup_bundles ()
{
	std::vector<boost::shared_ptr<Bundle>> made;
	for (DataType t : { DataType (DataType::AUDIO), DataType (DataType::MIDI) }) {
		std::vector<std::string> capture, playback;
		_engine.get_physical_inputs (t, capture);
		_engine.get_physical_outputs (t, playback);
		add_physical (made, capture, t, false, _engine);
		add_physical (made, playback, t, true, _engine);
	}
	{
		std::lock_guard<std::mutex> lm (_bundle_lock);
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
		_physical_bundles.swap (made);
	}
	BundleAddedOrRemoved (); /* EMIT SIGNAL */
}

} // namespace SORREL
