/* GenericMidiControlProtocol: any MIDI controller as a control surface.
 *
 * It has a MIDI input and a MIDI output of its own ("MIDI Control In",
 * "MIDI Control Out"), which the user connects to the device. Controller,
 * note and program messages on the input drive what they are bound to:
 * the bindings of a binding map file (see MidiBinding) and those learned
 * with MIDI learn, which are kept with the session and win over the map's.
 * With feedback on, the output tells the device each bound control's
 * value whenever it changes, however it changed: a controller's value, a
 * note on or off for a switch.
 *
 * MIDI learn: a widget's StartLearning (Kiln::Controllable) arms it; the
 * next controller or note that arrives is bound to the control, replacing
 * what that message or that control was bound to before, the control is
 * told (LearningFinished) and the session marked modified. ClearLearning
 * forgets a control's learned bindings.
 *
 * Messages are read in the surface's home thread (see Surface); what a
 * flooding device sends beyond what the input holds is dropped with a
 * warning, and a run of one controller's values is applied as its last
 * value. The settings calls may come from any thread. */
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <boost/shared_ptr.hpp>
#include <boost/weak_ptr.hpp>

#include <kiln/signals.h>

#include "surfaces/midi_binding.h"
#include "surfaces/surface.h"

namespace SORREL {
class AsyncMidiInput;
class AsyncMidiPort;
class Bundle;
} // namespace SORREL

namespace SorrelSurfaces {

class GenericMidiControlProtocol : public Surface
{
public:
	static char const* const protocol_name;
	static char const* const input_name;
	static char const* const output_name;

	GenericMidiControlProtocol ();
	~GenericMidiControlProtocol () override;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;
	XMLNode* get_session_state () override;
	std::list<boost::shared_ptr<SORREL::Bundle>> bundles () override;

	boost::shared_ptr<SORREL::AsyncMidiInput> input_port () const { return _input; }
	boost::shared_ptr<SORREL::AsyncMidiPort> output_port () const { return _output; }

	/* The binding map in use (empty: none). set_map reads the file in the
	 * calling thread; false with why when it cannot be used, and the
	 * bindings stay as they were. Bindings of the file that are no
	 * bindings are left out with a warning each. */
	std::string map_path () const;
	std::string map_name () const;
	bool set_map (std::string const& path, std::string& why);
	void clear_map ();

	bool feedback () const { return _feedback.load (); }
	void set_feedback (bool);

	/* the map's bindings, then the learned ones */
	std::vector<MidiBinding> bindings () const;
	/* the binding maps found in the map folders (the user's configuration
	 * folder's and the resources' "midi_maps"), by name, with their files */
	static std::map<std::string, std::string> installed_maps ();

	/* the bindings changed: a map was read, a binding learned or
	 * forgotten (any thread) */
	Kiln::Signal0<void> BindingsChanged;

private:
	struct Entry {
		MidiBinding binding;
		/* the control it drives now (the home thread resolves it) */
		boost::weak_ptr<Kiln::Controllable> control;
		/* the value last sent or received, -1 for none */
		int last_value = -1;
		/* a held note's momentary switch */
		bool held = false;
	};

	void session_changed () override;
	void input_ready () override;
	void periodic () override;
	/* one message of the input */
	void handle_message (uint8_t const* msg, size_t size);

	bool start_learning (boost::weak_ptr<Kiln::Controllable>);
	void stop_learning (boost::weak_ptr<Kiln::Controllable>);
	void clear_learning (boost::weak_ptr<Kiln::Controllable>);
	std::string describe_binding (boost::weak_ptr<Kiln::Controllable>);

	/* under _lock */
	Entry* entry_for (MidiMessageKey const&);
	void learn (MidiMessageKey const&, boost::shared_ptr<Kiln::Controllable> const&);
	void resolve_all (bool learned_too);

	void run_function (std::string const& name);
	void apply_pending ();
	void mark_session_modified ();

	boost::shared_ptr<SORREL::AsyncMidiInput> _input;
	boost::shared_ptr<SORREL::AsyncMidiPort> _output;
	std::atomic<bool> _feedback { true };

	mutable std::mutex _lock;
	std::vector<Entry> _mapped;
	std::vector<Entry> _learned;
	std::string _map_path;
	std::string _map_name;
	boost::weak_ptr<Kiln::Controllable> _learning;

	/* the home thread: controller values not yet applied, by control */
	std::map<Kiln::Controllable*, std::pair<boost::shared_ptr<Kiln::Controllable>, double>> _pending;
	unsigned _ticks = 0;
};

} // namespace SorrelSurfaces
