/* SessionBundles: the bundles the routing grids show beside the routes'
 * own, the user's and the session's of the physical ports, owned by the
 * session (Session::bundles ()). Non-audio threads. */

#pragma once

#include <list>
#include <mutex>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <kiln/scoped_connections.h>
#include <kiln/signals.h>

namespace SORREL {

class Bundle;
class Session;

class SessionBundles
{
public:
	explicit SessionBundles (Session&);
	~SessionBundles ();

	SessionBundles (SessionBundles const&) = delete;
	SessionBundles& operator= (SessionBundles const&) = delete;

	/* Bundles the routing grids show beside the routes' own: the user's
	 * (UserBundle) and the session's. Any non-audio thread; the list
	 * handed out is a copy. */
	typedef std::list<boost::shared_ptr<Bundle>> BundleList;
	boost::shared_ptr<BundleList> list () const;
	void add_bundle (boost::shared_ptr<Bundle>, bool emit_signal = true);
	void remove_bundle (boost::shared_ptr<Bundle>);
	boost::shared_ptr<Bundle> bundle_by_name (std::string const&) const;
	Kiln::Signal0<void> BundleAddedOrRemoved;
	/* The session's own bundles of the engine's physical ports (not
	 * saved): every audio capture port alone ("in 1") and in pairs
	 * ("in 1+2", "in 3+4" ...), the same of the playback ports ("out
	 * ..."), and each MIDI port alone, by its short name. Made anew when
	 * the back end's ports come or go (notifier thread). */
	void setup_bundles ();

private:
	friend class Session;

	Session& _session;
	mutable std::mutex _bundle_lock;
	BundleList _bundles;
	std::vector<boost::shared_ptr<Bundle>> _physical_bundles;
	Kiln::ScopedConnection _physical_bundle_connection;
};

} // namespace SORREL
