/* AutomatableSequence<Time>: a MIDI sequence that is also an automatable
 * engine object, as the GUI's note cut buffer is. Its controls are the
 * sequence's own (plain controls over control lists, made on demand);
 * none of them is an engine automation control, so the automatable
 * lookups find none.
 *
 * Locking as the sequence's; non-audio threads. */
#pragma once

#include <tessera/control.h>
#include <tessera/control_list.h>
#include <tessera/sequence.h>

#include "sorrel/automatable.h"

namespace SORREL {

template <typename Time>
class AutomatableSequence : public Automatable, public Tessera::Sequence<Time>
{
public:
	AutomatableSequence () {}
	~AutomatableSequence () override {}

	using Automatable::automation_control;
	boost::shared_ptr<AutomationControl> automation_control (Kiln::ID const&) const override
	{
		return boost::shared_ptr<AutomationControl> ();
	}

	boost::shared_ptr<Tessera::Control> control_factory (Tessera::Parameter const& p) override
	{
		return boost::shared_ptr<Tessera::Control> (new Tessera::Control (
			p, boost::shared_ptr<Tessera::ControlList> (new Tessera::ControlList (p))));
	}
};

} // namespace SORREL
