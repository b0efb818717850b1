/* MidiPort: a port carrying MIDI. Besides what every port does it can
 * lend what it carries to a parser (a trace): each cycle the process
 * thread feeds the port's events through the parser, stamped with the
 * engine's sample count since it started plus the event's offset in the
 * cycle: an input what reached it, an output what was written to it.
 *
 * set_trace() is for non-audio threads; once it has returned, the parser
 * it replaced is not used any more. */
#pragma once

#include <atomic>

#include "sorrel/port.h"

namespace MIDI {
class Parser;
}

namespace SORREL {

class MidiPort : public Port
{
public:
	MidiPort (std::string const& name, bool is_output);
	~MidiPort () override;

	/* null: no trace */
	void set_trace (MIDI::Parser*);
	MIDI::Parser* trace_parser () const { return _trace.load (); }

	/* process thread, at the end of a cycle; cycle_start counts the
	 * samples of the cycles before this one */
	void trace_cycle (pframes_t nframes, samplepos_t cycle_start);

	/* A port that no route or session runs (a control surface's) is
	 * served by the engine itself, every cycle, through rt_serve. Non-audio
	 * threads; once set_served (false) has returned, no cycle is in
	 * rt_serve. A derived port's destructor ends the service first. False
	 * when the engine serves too many such ports already. */
	bool set_served (bool);
	virtual void rt_serve (pframes_t) {}

private:
	std::atomic<MIDI::Parser*> _trace { nullptr };
	bool _served = false;
};

} // namespace SORREL
