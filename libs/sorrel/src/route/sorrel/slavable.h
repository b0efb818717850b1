/* Slavable: something VCA masters can govern (a route, or a VCA master
 * itself). It keeps its masters weakly, in the order they were assigned,
 * and tells of every change on AssignmentChange and on its gain control's
 * MasterStatusChange. A master of a master governs too: what a chain of
 * masters does to a route is what all_masters () lists.
 *
 * Non-audio threads (the GUI's, the loader's). */
#pragma once

#include <list>
#include <mutex>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <kiln/signals.h>

namespace SORREL {

class VCA;
class VCAManager;

class Slavable
{
public:
	virtual ~Slavable () = default;

	/* governed by the master from now on; a master that would govern
	 * itself through the assignment is refused */
	virtual void assign (boost::shared_ptr<VCA>);
	/* null: from every master */
	void unassign (boost::shared_ptr<VCA>);

	/* assigned to that master directly */
	bool slaved_to (boost::shared_ptr<VCA> const&) const;
	/* the direct masters that still exist, in the order of assignment */
	std::list<boost::shared_ptr<VCA>> masters () const;
	/* the direct masters and theirs, each once: what governs this */
	std::list<boost::shared_ptr<VCA>> all_masters () const;

	/* true when the master must not be offered for assignment: it is not
	 * the manager's, it is this itself, or it is governed by this */
	bool assigned_to (VCAManager*, boost::shared_ptr<VCA>) const;

	/* a master assigned (true) or unassigned (false; null: all of them) */
	Kiln::Signal2<void, boost::shared_ptr<VCA>, bool> AssignmentChange;

protected:
	/* the owner's answer to a change of its masters (gains, notices) */
	virtual void masters_changed () = 0;
	/* the VCA this is, or null */
	virtual VCA const* as_vca () const { return nullptr; }

	/* "2,5": the masters' numbers, for the owner's state */
	std::string masters_state () const;
	/* assigns the masters a state names that the manager has */
	void set_masters_state (std::string const&, VCAManager&);

	/* changed in the GUI thread, read also by the process graph's builder */
	mutable std::mutex _masters_lock;
	std::vector<boost::weak_ptr<VCA>> _masters;
};

} // namespace SORREL
