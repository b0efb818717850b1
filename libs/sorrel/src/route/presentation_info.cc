/*
 * Holds a strip's order, flags and colour, saves and restores them, and sorts strips by them.
 * Changes passed to send_static_change go out on the one static Change signal, or gather in
 * pending_change while a suspension is open. Suspensions nest, and the call that closes the last
 * one sends the gathered changes as a single signal. change_lock guards the counter and the
 * gathered set.
 */
#include "sorrel/presentation_info.h"
#include "sorrel/stripable.h"

#include <mutex>

#include <kiln/xml++.h>

namespace SORREL {

namespace Properties {
Kiln::PropertyDescriptor<bool> selected (g_quark_from_static_string ("selected"));
Kiln::PropertyDescriptor<uint32_t> order (g_quark_from_static_string ("order"));
Kiln::PropertyDescriptor<uint32_t> color (g_quark_from_static_string ("color"));
} // namespace Properties

Kiln::Signal1<void, Kiln::PropertyChange const&> PresentationInfo::Change;

namespace {
std::mutex change_lock;
int change_suspended = 0;
Kiln::PropertyChange pending_change;
} // namespace

void
PresentationInfo::send_static_change (Kiln::PropertyChange const& what)
{
	{
		std::lock_guard<std::mutex> lm (change_lock);
		if (change_suspended > 0) {
			pending_change.add (what);
			return;
		}
	}
	// Emitted after the lock is released: change_lock is not recursive, so a handler that reports
	// another change would otherwise deadlock.
	Change (what); /* EMIT SIGNAL */
}

void
PresentationInfo::suspend_change_signal ()
{
	std::lock_guard<std::mutex> lm (change_lock);
	++change_suspended;
}

void
PresentationInfo::unsuspend_change_signal ()
{
	Kiln::PropertyChange what;
	{
		std::lock_guard<std::mutex> lm (change_lock);
		// Testing for 0 before the decrement keeps an unmatched call from taking the counter
		// negative. After two suspensions, the first call goes from 2 to 1 and returns; the second
		// reaches 0 and sends.
		if (change_suspended == 0 || --change_suspended > 0 || pending_change.empty ()) {
			return;
		}
		// The swap empties pending_change for the next suspension and lets the signal go out
		// unlocked.
		what.swap (pending_change);
	}
	Change (what); /* EMIT SIGNAL */
}

void
PresentationInfo::set_hidden (bool yn)
{
	set_flags ((Flag) (yn ? (flags () | Hidden) : (flags () & ~Hidden)));
}

void
PresentationInfo::set_marten_editor_hidden (bool yn)
{
	set_flags ((Flag) (yn ? (flags () | MartenEditorHidden) : (flags () & ~MartenEditorHidden)));
}

XMLNode&
PresentationInfo::get_state () const
{
	XMLNode* node = new XMLNode ("PresentationInfo");
	node->set_property ("order", _order);
	node->set_property ("flags", (uint32_t) flags ());
	node->set_property ("color", _color);
	return *node;
}

int
PresentationInfo::set_state (XMLNode const& node, int)
{
	// A node of another name is refused before any field is touched.
	if (node.name () != "PresentationInfo") {
		return -1;
	}
	uint32_t f;
	if (node.get_property ("flags", f)) {
		set_flags ((Flag) f);
	}
	node.get_property ("order", _order);
	node.get_property ("color", _color);
	return 0;
}

Stripable::Stripable (std::string const& name, PresentationInfo const& pi)
	: _name (xml_valid_text (name))
	, _presentation_info (pi)
{
}

Stripable::~Stripable () {}

void
Stripable::set_presentation_order (PresentationInfo::order_t o)
{
	if (_presentation_info.order () != o) {
		_presentation_info.set_order (o);
		PresentationInfoChanged (); /* EMIT SIGNAL */
	}
}

bool
Stripable::Sorter::operator() (boost::shared_ptr<Stripable> a, boost::shared_ptr<Stripable> b)
{
	/* the master bus goes last; in mixer order the monitor before it */
	const bool am = a->is_master (), bm = b->is_master ();
	// If just one is the master, a sorts first exactly when b is the master. With a monitor of
	// order 0, a strip of order 2 and a master of order 1, mixer order gives strip, monitor,
	// master; otherwise it is monitor, strip, master.
	if (am != bm) {
		return bm;
	}
	if (_mixer_order) {
		const bool amon = a->is_monitor (), bmon = b->is_monitor ();
		if (amon != bmon) {
			return bmon;
		}
	}
	if (a->presentation_info ().order () != b->presentation_info ().order ()) {
		return a->presentation_info ().order () < b->presentation_info ().order ();
	}
	// The id settles equal orders, so the result does not depend on the order of the input.
	return a->id () < b->id ();
}

} // namespace SORREL
