/* CoreSelection: the session's one selection of stripables, each entry a
 * stripable with an automation control of it (empty for the stripable
 * itself), shared by every view of the session.
 *
 * Entries are kept by id, in the order they were selected, so the state
 * written with the session names them and a load brings them back. Each
 * change marks the stripables and announces Properties::selected through
 * PresentationInfo::Change, after the lock is released.
 *
 * Non-audio threads; calls take a short lock and may allocate. */
#pragma once

#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>
#include <glibmm/threads.h>

#include <kiln/id.h>
#include <kiln/stateful.h>

namespace SORREL {

class AutomationControl;
class Session;
class Stripable;

class CoreSelection : public Kiln::Stateful
{
public:
	explicit CoreSelection (Session&);
	~CoreSelection () override;

	void add (boost::shared_ptr<Stripable>, boost::shared_ptr<AutomationControl>);
	void remove (boost::shared_ptr<Stripable>, boost::shared_ptr<AutomationControl>);
	void toggle (boost::shared_ptr<Stripable>, boost::shared_ptr<AutomationControl>);
	void clear_stripables ();
	/* the stripable's entries, its controls' included (it leaves the session) */
	void remove_stripable_by_id (Kiln::ID const&);

	bool selected (boost::shared_ptr<const Stripable>) const;
	bool selected (boost::shared_ptr<const AutomationControl>) const;
	/* how many entries are selected */
	uint32_t selected () const;

	struct StripableAutomationControl {
		StripableAutomationControl (boost::shared_ptr<Stripable> s, boost::shared_ptr<AutomationControl> c,
					    int o)
			: stripable (s)
			, controllable (c)
			, order (o)
		{
		}
		boost::shared_ptr<Stripable> stripable;
		boost::shared_ptr<AutomationControl> controllable;
		int order;
	};
	typedef std::vector<StripableAutomationControl> StripableAutomationControls;

	/* the entries whose objects still exist, in the order of selecting */
	void get_stripables (StripableAutomationControls&) const;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

private:
	/* held weakly: a removed route leaves the selection by itself */
	struct Entry {
		boost::weak_ptr<Stripable> stripable;
		boost::weak_ptr<AutomationControl> controllable; /* empty: the stripable itself */
		Kiln::ID stripable_id;
		Kiln::ID controllable_id;
		int order;
	};

	Session& _session;
	mutable Glib::Threads::RWLock _lock;
	std::vector<Entry> _entries;
	int _next_order = 0;

	std::vector<Entry>::iterator find (Kiln::ID const& s, Kiln::ID const& c);
	boost::shared_ptr<AutomationControl> find_control (Stripable const&, Kiln::ID const&) const;
	/* marks the stripables of both lists and announces the change */
	void changed (std::vector<Entry> const& before);
};

} // namespace SORREL
