/* Route: the sends and inserts a user adds among its processors, and the
 * edits of the processor list by place. */
#include "sorrel/route.h"

#include <algorithm>

#include <kiln/error.h>
#include <kiln/xml++.h>

#include "sorrel/plugin_insert.h"
#include "sorrel/port_insert.h"
#include "sorrel/return.h"
#include "sorrel/route_context.h"
#include "sorrel/send.h"

namespace SORREL {

// Takes the first aux send in the list whose target is this very object, compared by address.
// Internal sends that are not aux are passed over, and an empty pointer means there is no such
// send.
boost::shared_ptr<InternalSend>
Route::aux_send_for (Route const& to) const
{
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& p : _processors) {
		boost::shared_ptr<InternalSend> s = boost::dynamic_pointer_cast<InternalSend> (p);
		if (s && s->is_aux () && s->target_route ().get () == &to) {
			return s;
		}
	}
	return boost::shared_ptr<InternalSend> ();
}

// Whichever comes first in the list decides. With A, _pan_insert, B the result is PreFader for A
// and PostFader for B. A route without _pan_insert gives PostFader for everything, as does a
// processor that is not found.
Placement
Route::placement_of (Processor const& p) const
{
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	for (auto const& q : _processors) {
		if (q.get () == _pan_insert) {
			return PostFader;
		}
		if (q.get () == &p) {
			return _pan_insert ? PreFader : PostFader;
		}
	}
	return PostFader;
}

// Sums the latencies ahead of p and leaves out p's own: with 64 and 128 before it the result is
// 192. If p is not in the list, the sum covers the whole list.
samplecnt_t
Route::latency_before (Processor const& p) const
{
	Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
	samplecnt_t l = 0;
	for (auto const& q : _processors) {
		if (q.get () == &p) {
			break;
		}
		l += q->signal_latency ();
	}
	return l;
}

int
Route::add_processor_by_index (boost::shared_ptr<Processor> p, int index, ProcessorStreams* err, bool)
{
	boost::shared_ptr<PluginInsert> replaced;
	if (setup_new_plugin (boost::dynamic_pointer_cast<PluginInsert> (p), replaced) != 0) {
		/* the user chose not to add it */
		return 0;
	}
	/* a replacement takes the old instrument's place */
	boost::shared_ptr<Processor> before = replaced ? replaced : before_processor_for_index (index);
	// The index stays -1 when there is nothing to go before or it has left the list meanwhile. The
	// lock covers the search alone and is released before add_processor runs.
	int at = -1;
	if (before) {
		Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
		auto i = std::find (_processors.begin (), _processors.end (), before);
		if (i != _processors.end ()) {
			at = (int) std::distance (_processors.begin (), i);
		}
	}
	const int r = add_processor (p, at);
	// The old instrument goes only once the new one is in, so a failed add leaves the route as it
	// was.
	if (r == 0 && replaced) {
		remove_processor (replaced);
	}
	fan_out_if_asked (r);
	if (r != 0 && err) {
		*err = ProcessorStreams ((uint32_t) std::max (index, 0),
					 ChanCount (DataType::AUDIO, (uint32_t) _bufs.size ()));
	}
	return r;
}

// Victims are gathered under the reader lock and removed after that block has ended. Hidden
// processors and channel strip inserts are kept on either side of the fader.
void
Route::clear_processors (Placement where)
{
	ProcessorList victims;
	{
		Glib::Threads::RWLock::ReaderLock lm (_processor_lock);
		/* without a gain stage everything counts as after the fader */
		bool pre = _pan_insert != nullptr;
		for (auto const& p : _processors) {
			if (p.get () == _pan_insert) {
				pre = false;
				continue;
			}
			boost::shared_ptr<PluginInsert> pi = boost::dynamic_pointer_cast<PluginInsert> (p);
			if (!p->display_to_user () || (pi && pi->is_channelstrip ())) {
				continue;
			}
			if (pre == (where == PreFader)) {
				victims.push_back (p);
			}
		}
	}
	remove_processors (victims);
}

// Builds a processor according to the node's type. An empty pointer means the type is none of
// these, and set_state then asks the session to build it.
boost::shared_ptr<Processor>
Route::io_processor_from_state (XMLNode const& node, int version)
{
	std::string type;
	node.get_property ("type", type);
	boost::shared_ptr<Route> self = boost::dynamic_pointer_cast<Route> (shared_from_this ());
	if (type == "intsend") {
		return InternalSend::aux_from_state (_session, self, node, version);
	}
	std::string n;
	node.get_property ("name", n);
	if (type == "send") {
		boost::shared_ptr<Send> s = Send::create_external (_session, self, n);
		s->set_state (node, version);
		return s;
	}
	if (type == "return") {
		boost::shared_ptr<Return> r (new Return (_session, n, (uint32_t) _bufs.size ()));
		r->set_state (node, version);
		return r;
	}
	if (type == "port") {
		boost::shared_ptr<PortInsert> pi (new PortInsert (_session, n, (uint32_t) _bufs.size ()));
		pi->set_state (node, version);
		return pi;
	}
	return boost::shared_ptr<Processor> ();
}

} // namespace SORREL
