/* ControlValueCommand: a value a control was given by hand (a fader
 * gesture, a typed gain) as one step of the session's history, the value
 * before and after. Saved with the control's id, so the step is there
 * again when the session is opened; one whose control has gone does
 * nothing. GUI thread; allocates. */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <kiln/command.h>

namespace SORREL {

class AutomationControl;
class Session;

class ControlValueCommand : public Command
{
public:
	ControlValueCommand (boost::shared_ptr<AutomationControl>, double from, double to, std::string const& name);

	void operator() () override;
	void undo () override;
	XMLNode& get_state () override;

	/* the step a node of get_state's names, on that control of the
	 * session's routes or VCAs; null when it or a value is not there */
	static ControlValueCommand* from_state (Session&, XMLNode const&);
	static char const* const node_name;

private:
	boost::weak_ptr<AutomationControl> _control;
	double _from;
	double _to;
};

} // namespace SORREL
