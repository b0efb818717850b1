/* TransportControlProvider: the seven transport controllables (roll, stop,
 * to start, to end, loop, play selection, record enable) that transport
 * buttons, control surfaces and MIDI learn drive. A value of 0.5 or more
 * fires the "Transport" action of the controllable's kind, as its key or
 * menu entry would; the controllables keep no value of their own.
 *
 * set_value may be called from any thread: the action runs in the GUI
 * thread, at once when called there, else queued on the GUI event loop.
 * Everything else is GUI thread only.
 */
#pragma once

#include <string>

#include <boost/shared_ptr.hpp>
#include <gdk/gdk.h>

#include "kiln/controllable.h"

class XMLNode;

class TransportControlProvider
{
public:
	TransportControlProvider ();
	virtual ~TransportControlProvider ();

	/* the press handler of a transport bar's metronome button, run before
	 * the button's own: true consumes the press */
	virtual bool click_button_clicked (GdkEventButton*) = 0;

	class TransportControllable : public Kiln::Controllable
	{
	public:
		enum ToggleType {
			Roll = 0,
			Stop,
			Record,
			GotoStart,
			GotoEnd,
			Loop,
			PlaySelection,
		};

		TransportControllable (std::string name, ToggleType);

		void set_value (double, Kiln::Controllable::GroupControlDisposition);
		double get_value () const { return 0.0; }

		/* the name of the "Transport" action a kind fires */
		static const char* action_name (ToggleType);

		ToggleType const type;
	};

	boost::shared_ptr<TransportControllable> roll_controllable;
	boost::shared_ptr<TransportControllable> stop_controllable;
	boost::shared_ptr<TransportControllable> goto_start_controllable;
	boost::shared_ptr<TransportControllable> goto_end_controllable;
	boost::shared_ptr<TransportControllable> auto_loop_controllable;
	boost::shared_ptr<TransportControllable> play_selection_controllable;
	boost::shared_ptr<TransportControllable> rec_controllable;
};
