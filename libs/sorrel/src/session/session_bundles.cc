#include "sorrel/bundle.h"
#include "sorrel/session.h"

#include <algorithm>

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

} // namespace SORREL
