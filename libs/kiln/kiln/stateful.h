/* Kiln::Stateful: the base of every object whose state is saved as XML.

   A stateful object has an id, writes itself with get_state() (a new node
   that the caller owns and frees) and reads itself back with set_state().
   It may carry "extra XML" for other layers (the GUI keeps its per-object
   state there), and it tracks changes of its properties: send_change()
   announces them on PropertyChanged, or collects them while changes are
   suspended and announces them together on resume.

   current_state_version is the format version written now (the engine sets
   it at start-up); loading_state_version is the version of the file being
   loaded, set by whoever loads it.

   A stateful object belongs to one thread at a time; only suspending,
   resuming and collecting pending changes lock (briefly). Everything here
   may allocate. */

#ifndef KILN_STATEFUL_H
#define KILN_STATEFUL_H

#include <atomic>
#include <mutex>
#include <string>
#include <vector>

#include "kiln/id.h"
#include "kiln/property_basics.h"
#include "kiln/property_list.h"
#include "kiln/signals.h"
#include "kiln/xml++.h"

namespace Kiln {

class Stateful
{
public:
	Stateful ();
	virtual ~Stateful ();

	/* a new node, owned by the caller */
	virtual XMLNode& get_state () = 0;
	virtual int set_state (XMLNode const&, int version) = 0;

	/* takes the value of one changed property; false when it is not ours */
	virtual bool apply_changes (PropertyBase const&);
	/* applies every property of the list that is ours; returns their ids */
	PropertyChange apply_changes (PropertyList const&);

	OwnedPropertyList const& properties () const { return *_properties; }
	void add_property (PropertyBase& s);

	/* reads every property from the node; returns those that changed */
	PropertyChange set_values (XMLNode const&);
	/* writes every property into the node */
	void add_properties (XMLNode&);

	void clear_changes ();
	virtual void clear_owned_changes ();
	bool changed () const;

	/* a new list of copies of the changed properties, or null when none changed */
	PropertyList* get_changes_as_properties (Command*) const;
	virtual void rdiff (std::vector<Command*>&) const;
	virtual PropertyList* property_factory (XMLNode const&) const;

	virtual void suspend_property_changes ();
	virtual void resume_property_changes ();
	bool property_changes_suspended () const { return _stateful_frozen.load () > 0; }

	virtual void post_set (PropertyChange const&) {}
	/* announces a change now, or later when changes are suspended */
	virtual void send_change (PropertyChange const&);
	virtual void mid_thaw (PropertyChange const&) {}

	Signal1<void, PropertyChange const&> PropertyChanged;

	/* extra XML: the named child of the Extra node, made when add_if_missing */
	XMLNode* extra_xml (std::string const& str, bool add_if_missing = false);
	/* adopts the node as a child of Extra, replacing one of the same name */
	void add_extra_xml (XMLNode&);
	/* keeps a copy of the Extra child of an object's state node */
	void save_extra_xml (XMLNode const&);

	ID const& id () const { return _id; }
	/* takes the node's "id"; false when it has none (or ids are regenerated) */
	bool set_id (XMLNode const&);
	void set_id (std::string const&);
	void reset_id ();

	/* a copy of an object's state written while this is on gets new ids */
	static void set_regenerate_xml_and_string_ids_in_this_thread (bool yn);
	static bool regenerate_xml_or_string_ids ();

	static int current_state_version;
	static int loading_state_version;

protected:
	/* for get_state implementations: appends a copy of the extra XML */
	void add_extra_xml_to (XMLNode& node) const;

	XMLNode* _extra_xml;
	ID _id;
	OwnedPropertyList* _properties;

private:
	mutable std::mutex _lock;
	PropertyChange _pending_changed;
	std::atomic<int> _stateful_frozen;
};

} // namespace Kiln

#endif
