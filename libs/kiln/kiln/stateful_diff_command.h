/* StatefulDiffCommand: an undo step that records only the properties of a
   stateful object that changed since its clear_changes(), and re-applies
   them (redo) or their inverse (undo).

   Holds the object weakly: when it is gone the command does nothing, and
   when the object asks its holders to let go (DropReferences) the command
   passes the request on to its own holder. GUI thread; allocates. */

#ifndef KILN_STATEFUL_DIFF_COMMAND_H
#define KILN_STATEFUL_DIFF_COMMAND_H

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include "kiln/command.h"
#include "kiln/property_list.h"
#include "kiln/stateful_destructible.h"

namespace Kiln {

class StatefulDiffCommand : public Command
{
public:
	/* takes the object's recorded changes now */
	explicit StatefulDiffCommand (boost::shared_ptr<StatefulDestructible> s);
	/* rebuilds the changes from a "Changes" node written by get_state */
	StatefulDiffCommand (boost::shared_ptr<StatefulDestructible> s, XMLNode const& changes);
	~StatefulDiffCommand ();

	void operator() () override;
	void undo () override;

	XMLNode& get_state () override;
	bool empty () const override;

private:
	void object_going_away ();

	boost::weak_ptr<Stateful> _object;
	PropertyList* _changes;
};

} // namespace Kiln

#endif
