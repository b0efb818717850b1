/*
 * Registers control protocols, starts and stops them, and passes the session, selection and
 * editors on to the running ones. An info entry outlives its protocol object: deactivate() stores
 * the settings in it and activate() gives them back. Settings for unregistered names wait in
 * _unknown until add_protocol() claims them. Data belonging to a session is kept apart from these
 * settings, in the session's own node.
 */
#include "sorrel/control_protocol_manager.h"

#include <kiln/xml++.h>

#include "sorrel/session.h"

namespace SORREL {

ControlProtocolManager&
ControlProtocolManager::instance ()
{
	// The instance is allocated and not deleted, so no destructor runs at program exit.
	static ControlProtocolManager* m = new ControlProtocolManager;
	return *m;
}

ControlProtocolInfo*
ControlProtocolManager::add_protocol (std::string const& name, ControlProtocolFactory f, bool hidden)
{
	std::unique_ptr<ControlProtocolInfo> i (new ControlProtocolInfo);
	i->name = name;
	i->hidden = hidden;
	i->factory = f;
	/* settings read before the protocol was known are its own */
	for (auto u = _unknown.begin (); u != _unknown.end (); ++u) {
		std::string n;
		if ((*u)->get_property ("name", n) && n == name) {
			i->state = *u;
			_unknown.erase (u);
			break;
		}
	}
	// _infos holds plain pointers to objects owned by _owned. Moving the unique_ptr does not move
	// the object, so the pointer stays valid.
	_infos.push_back (i.get ());
	_owned.push_back (std::move (i));
	return _infos.back ();
}

ControlProtocolInfo*
ControlProtocolManager::protocol_info_by_name (std::string const& name) const
{
	for (ControlProtocolInfo* i : _infos) {
		if (i->name == name) {
			return i;
		}
	}
	return nullptr;
}

int
ControlProtocolManager::activate (ControlProtocolInfo& i)
{
	if (i.protocol) {
		return 0;
	}
	ControlProtocol* p = i.factory ? i.factory () : nullptr;
	if (!p) {
		return -1;
	}
	// Editor, settings and session are set before i.protocol is assigned, so selection and session
	// changes passed on by this manager reach only a protocol that is set up.
	auto e = _editors.find (i.name);
	if (e != _editors.end ()) {
		p->set_editor (e->second);
	}
	if (i.state) {
		p->set_state (*i.state, Kiln::Stateful::current_state_version);
	}
	if (_session) {
		p->set_session (_session);
	}
	i.protocol = p;
	/* a surface that starts late still shows what is selected */
	if (_last_selection) {
		p->stripable_selection_changed (_last_selection);
	}
	ProtocolStatusChange (&i); /* EMIT SIGNAL */
	return 0;
}

int
ControlProtocolManager::deactivate (ControlProtocolInfo& i)
{
	if (!i.protocol) {
		return 0;
	}
	ControlProtocol* p = i.protocol;
	/* off the list first: nothing reaches a protocol that is going */
	i.protocol = nullptr;
	if (p->has_editor ()) {
		p->tear_down_gui ();
	}
	// Both kinds of state must be collected while the protocol still has its session and before it
	// is deleted. i.state takes ownership of the new node.
	i.state.reset (&p->get_state ());
	keep_session_state (*p);
	p->set_session (nullptr);
	delete p;
	ProtocolStatusChange (&i); /* EMIT SIGNAL */
	return 0;
}

void
ControlProtocolManager::drop_protocols ()
{
	for (ControlProtocolInfo* i : _infos) {
		deactivate (*i);
	}
}

void
ControlProtocolManager::keep_session_state (ControlProtocol& p)
{
	if (!_session) {
		return;
	}
	std::unique_ptr<XMLNode> mine (p.get_session_state ());
	XMLNode const* had = _session->control_protocol_state ();
	// With nothing to store and no old entry to clear, the session's node is left alone.
	if (!mine && !p.session_state_of (*_session)) {
		return;
	}
	XMLNode* all = had ? new XMLNode (*had) : new XMLNode ("ControlProtocols");
	// The old entry is removed from the copy first, so a new one replaces it instead of joining
	// it. A protocol that now returns no state just loses its entry.
	all->remove_nodes_and_delete ("name", p.name ());
	if (mine) {
		mine->set_property ("name", p.name ());
		all->add_child_nocopy (*mine.release ());
	}
	_session->set_control_protocol_state (all);
}

void
ControlProtocolManager::stripable_selection_changed (StripableNotificationListPtr sl)
{
	_last_selection = sl;
	for (ControlProtocolInfo* i : _infos) {
		if (i->protocol) {
			i->protocol->stripable_selection_changed (sl);
		}
	}
}

void
ControlProtocolManager::set_editor (std::string const& name, ControlProtocolEditor const& e)
{
	// The editor is kept even if the protocol is unregistered or stopped, and activate() picks it
	// up by name.
	_editors[name] = e;
	if (ControlProtocolInfo* i = protocol_info_by_name (name)) {
		if (i->protocol) {
			i->protocol->set_editor (e);
		}
	}
}

XMLNode&
ControlProtocolManager::get_state () const
{
	XMLNode* root = new XMLNode ("ControlProtocols");
	for (ControlProtocolInfo const* i : _infos) {
		XMLNode* n;
		// A running protocol reports live settings, a stopped one its last kept copy, and one with
		// neither gets a bare node.
		if (i->protocol) {
			n = &i->protocol->get_state ();
		} else if (i->state) {
			n = new XMLNode (*i->state);
		} else {
			n = new XMLNode ("Protocol");
		}
		n->set_property ("name", i->name);
		// The flag reflects what runs now, not the kept copy: a protocol loaded as active whose
		// factory returned null is saved as inactive.
		n->set_property ("active", i->protocol != nullptr);
		root->add_child_nocopy (*n);
	}
	// Settings nobody has claimed are written back, so they survive a run in which their protocol
	// is not registered.
	for (auto const& u : _unknown) {
		root->add_child_copy (*u);
	}
	return *root;
}

int
ControlProtocolManager::set_state (XMLNode const& node, int /*version*/)
{
	if (node.name () != "ControlProtocols") {
		return -1;
	}
	for (XMLNode const* c : node.children ("Protocol")) {
		std::string name;
		if (!c->get_property ("name", name) || name.empty ()) {
			continue;
		}
		std::shared_ptr<XMLNode> copy (new XMLNode (*c));
		ControlProtocolInfo* i = protocol_info_by_name (name);
		if (!i) {
			// An earlier unclaimed node of the same name is dropped, so the latest settings win.
			_unknown.remove_if ([&name] (std::shared_ptr<XMLNode> const& u) {
				std::string n;
				return u->get_property ("name", n) && n == name;
			});
			_unknown.push_back (copy);
			continue;
		}
		bool active = false;
		c->get_property ("active", active);
		if (i->protocol) {
			/* settings of a running protocol are its own until it stops */
			continue;
		}
		i->state = copy;
		if (active) {
			activate (*i);
		}
	}
	return 0;
}

XMLNode*
ControlProtocolManager::session_state (Session& s) const
{
	XMLNode* all = s.control_protocol_state () ? new XMLNode (*s.control_protocol_state ())
						   : new XMLNode ("ControlProtocols");
	for (ControlProtocolInfo const* i : _infos) {
		// Live data is merged in only for the session this manager is attached to. For another
		// session, or for stopped protocols, the stored entries pass through as they are.
		if (!i->protocol || _session != &s) {
			continue;
		}
		all->remove_nodes_and_delete ("name", i->name);
		if (XMLNode* mine = i->protocol->get_session_state ()) {
			mine->set_property ("name", i->name);
			all->add_child_nocopy (*mine);
		}
	}
	// Null tells the caller there is nothing to save; otherwise the caller owns the copy.
	if (all->children ().empty ()) {
		delete all;
		return nullptr;
	}
	return all;
}

void
ControlProtocolManager::set_session (Session* s)
{
	if (s == _session) {
		return;
	}
	// Running protocols are detached from the old session before they are given the new one.
	if (_session) {
		session_going_away ();
	}
	SessionHandlePtr::set_session (s);
	for (ControlProtocolInfo* i : _infos) {
		if (i->protocol) {
			i->protocol->set_session (s);
		}
	}
}

void
ControlProtocolManager::session_going_away ()
{
	for (ControlProtocolInfo* i : _infos) {
		if (i->protocol) {
			i->protocol->set_session (nullptr);
		}
	}
	SessionHandlePtr::session_going_away ();
}

} // namespace SORREL
