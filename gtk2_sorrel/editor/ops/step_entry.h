/* Step entry: while the session says some track takes notes step by
 * step, each MIDI lane of the editor is asked every 20 ms to take what
 * has come in. GUI thread only. */
#pragma once

#include <sigc++/connection.h>

class EditorContext;

class StepEntryPoll
{
public:
	~StepEntryPoll () { stop (); }

	/* the session's notice that step entry starts or stops */
	void status_change (EditorContext&, bool yn);
	/* the editor outlives the polling: it stops it when it goes */
	void start (EditorContext&);
	void stop ();
	bool running () const { return _connection.connected (); }

private:
	sigc::connection _connection;
};
