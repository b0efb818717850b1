/*
 * Keeps the VCAs that govern an object, held as weak references so that being assigned does not
 * keep a VCA alive. assign and unassign edit the list under its lock, then call masters_changed
 * and emit AssignmentChange with the lock released. all_masters follows the links upwards, and
 * assign uses it to refuse loops. The state is a list of VCA numbers, restored through assign so
 * that the same checks apply.
 */
#include "sorrel/slavable.h"

#include <algorithm>
#include <cstdlib>

#include "sorrel/vca.h"
#include "sorrel/vca_manager.h"

namespace SORREL {

void
Slavable::assign (boost::shared_ptr<VCA> v)
{
	if (!v || slaved_to (v) || v.get () == as_vca ()) {
		return;
	}
	/* a master this governs would end up governing itself */
	if (VCA const* self = as_vca ()) {
		for (auto const& m : v->all_masters ()) {
			if (m.get () == self) {
				return;
			}
		}
	}
	{
		// The lock ends with this block because it is not recursive: a handler of the signal that
		// calls masters would otherwise block.
		std::lock_guard<std::mutex> lm (_masters_lock);
		_masters.push_back (v);
	}
	masters_changed ();
	AssignmentChange (v, true); /* EMIT SIGNAL */
}

void
Slavable::unassign (boost::shared_ptr<VCA> v)
{
	{
		std::lock_guard<std::mutex> lm (_masters_lock);
		const size_t before = _masters.size ();
		_masters.erase (std::remove_if (_masters.begin (), _masters.end (),
						[&] (boost::weak_ptr<VCA> const& w) {
							// An empty v removes every master. Expired references are swept out in
							// passing.
							return !v || w.lock () == v || w.expired ();
						}),
				_masters.end ());
		if (_masters.size () == before) {
			return;
		}
	}
	masters_changed ();
	AssignmentChange (v, false); /* EMIT SIGNAL */
}

bool
Slavable::slaved_to (boost::shared_ptr<VCA> const& v) const
{
	std::lock_guard<std::mutex> lm (_masters_lock);
	return v && std::any_of (_masters.begin (), _masters.end (),
				 [&] (boost::weak_ptr<VCA> const& w) { return w.lock () == v; });
}

std::list<boost::shared_ptr<VCA>>
Slavable::masters () const
{
	std::list<boost::shared_ptr<VCA>> l;
	std::lock_guard<std::mutex> lm (_masters_lock);
	for (auto const& w : _masters) {
		if (boost::shared_ptr<VCA> v = w.lock ()) {
			l.push_back (v);
		}
	}
	return l;
}

std::list<boost::shared_ptr<VCA>>
Slavable::all_masters () const
{
	std::list<boost::shared_ptr<VCA>> all = masters ();
	/* breadth first; assign refuses cycles, the check stops a damaged state */
	for (auto i = all.begin (); i != all.end (); ++i) {
		for (auto const& m : (*i)->masters ()) {
			if (m.get () != as_vca () && std::find (all.begin (), all.end (), m) == all.end ()) {
				all.push_back (m);
			}
		}
	}
	return all;
}

// Also true for an empty v, a number vm does not know, the object itself, or a VCA it already
// governs.
bool
Slavable::assigned_to (VCAManager* vm, boost::shared_ptr<VCA> v) const
{
	if (!v || (vm && !vm->vca_by_number (v->number ()))) {
		return true;
	}
	VCA const* self = as_vca ();
	if (!self) {
		return false;
	}
	if (v.get () == self) {
		return true;
	}
	for (auto const& m : v->all_masters ()) {
		if (m.get () == self) {
			return true;
		}
	}
	return false;
}

std::string
Slavable::masters_state () const
{
	std::string s;
	for (auto const& v : masters ()) {
		s += (s.empty () ? "" : ",") + std::to_string (v->number ());
	}
	return s;
}

// For "2,5" this assigns VCA 2, then VCA 5; numbers without a VCA are skipped.
void
Slavable::set_masters_state (std::string const& numbers, VCAManager& vm)
{
	size_t b = 0;
	while (b < numbers.size ()) {
		size_t e = numbers.find (',', b);
		e = e == std::string::npos ? numbers.size () : e;
		const int32_t num = atoi (numbers.substr (b, e - b).c_str ());
		if (boost::shared_ptr<VCA> v = vm.vca_by_number (num)) {
			assign (v);
		}
		b = e + 1;
	}
}

} // namespace SORREL
