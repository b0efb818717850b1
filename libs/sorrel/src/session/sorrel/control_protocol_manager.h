/* ControlProtocolManager: the control-surface protocols the engine knows,
 * each with its protocol object while it is active. A protocol is made
 * known by code that registers its description (the program registers its
 * surfaces at start-up); the GUI walks the list where surfaces take part.
 *
 * It follows the session the GUI shows and hands it to every active
 * protocol; the protocols' settings and whether each runs are kept in the
 * program's configuration (get_state / set_state), what they learn with
 * the session (session_state). A protocol that is stopped keeps its saved
 * settings and its part of the session's state until it starts again.
 *
 * The GUI thread; ProtocolStatusChange may be connected from any thread's
 * event loop. */
#pragma once

#include <list>
#include <map>
#include <memory>
#include <string>

#include <boost/function.hpp>

#include <kiln/signals.h>

#include "sorrel/control_protocol.h"
#include "sorrel/session_handle.h"

namespace SORREL {

/* how a protocol is made: a null result is a start that failed */
typedef boost::function<ControlProtocol*()> ControlProtocolFactory;

struct ControlProtocolInfo {
	std::string name;
	/* the active protocol object, owned by the manager; none while the
	 * surface is off */
	ControlProtocol* protocol = nullptr;
	/* kept out of the user's list of surfaces (started by the program
	 * itself, not by the user) */
	bool hidden = false;
	ControlProtocolFactory factory;
	/* the settings it was last saved or loaded with, for its next start */
	std::shared_ptr<XMLNode> state;
};

class ControlProtocolManager : public SessionHandlePtr
{
public:
	static ControlProtocolManager& instance ();

	std::list<ControlProtocolInfo*> const& control_protocol_info () const { return _infos; }
	ControlProtocolInfo* protocol_info_by_name (std::string const&) const;

	/* makes a protocol known, at the end of the list; the record stays
	 * valid while the program runs */
	ControlProtocolInfo* add_protocol (std::string const& name, ControlProtocolFactory, bool hidden = false);

	/* start or stop a protocol; either announces the change, and doing
	 * what is already done is no change. 0 on success, -1 when the
	 * protocol could not be made. A protocol starts with its saved
	 * settings and the current session; one that stops leaves its
	 * settings and its part of the session's state behind. */
	int activate (ControlProtocolInfo&);
	int deactivate (ControlProtocolInfo&);
	/* stops every protocol (the program ends) */
	void drop_protocols ();

	/* a protocol was started or stopped */
	Kiln::Signal1<void, ControlProtocolInfo*> ProtocolStatusChange;

	/* hands the selection to every active surface and keeps it for one
	 * that starts later */
	void stripable_selection_changed (StripableNotificationListPtr);
	StripableNotificationListPtr last_selection () const { return _last_selection; }

	/* the settings editors the GUI has, by protocol name; a protocol
	 * started later gets its own */
	void set_editor (std::string const& protocol_name, ControlProtocolEditor const&);

	/* "ControlProtocols": a "Protocol" child per protocol (name, active
	 * and the protocol's settings); also those of protocols not known
	 * here, kept as they were read. set_state takes the settings and
	 * starts the protocols saved as active. */
	XMLNode& get_state () const;
	int set_state (XMLNode const&, int version);

	/* the session's "ControlProtocols": the active protocols' own, and
	 * what the session was loaded with for the others; null when there
	 * is nothing to keep */
	XMLNode* session_state (Session&) const;

	void set_session (Session*) override;
	void session_going_away () override;

private:
	ControlProtocolManager () {}
	/* what a stopping protocol keeps with the session goes into the
	 * session's own copy */
	void keep_session_state (ControlProtocol&);

	std::list<ControlProtocolInfo*> _infos;
	std::list<std::unique_ptr<ControlProtocolInfo>> _owned;
	StripableNotificationListPtr _last_selection;
	std::map<std::string, ControlProtocolEditor> _editors;
	/* saved settings of protocols this program does not know */
	std::list<std::shared_ptr<XMLNode>> _unknown;
};

} // namespace SORREL
