/* The sends a user adds to a route's processors: aux sends into a bus of
 * the session and external sends out through ports of their own. */
#include "sorrel/send.h"

#include <algorithm>
#include <cstring>

#include <kiln/error.h>
#include <kiln/xml++.h>

#include "gain_ramp.h"
#include "sorrel/amp.h"
#include "sorrel/audioengine.h"
#include "sorrel/io.h"
#include "sorrel/meter.h"
#include "sorrel/midi_buffer.h"
#include "sorrel/midi_port.h"
#include "sorrel/panner_shell.h"
#include "sorrel/port_manager.h"
#include "sorrel/route.h"
#include "sorrel/route_context.h"

namespace SORREL {

namespace {

// Aux and external sends share this control, so both have the range 0 to 2 with 1 as the normal
// value.
boost::shared_ptr<AutomationControl>
send_level (std::string const& name)
{
	ParameterDescriptor d (BusSendLevel);
	d.lower = 0.f;
	d.upper = 2.f;
	d.normal = 1.f;
	return boost::shared_ptr<AutomationControl> (new AutomationControl (name, d));
}

void
save_level (XMLNode& node, boost::shared_ptr<AutomationControl> const& c)
{
	if (c) {
		node.set_property ("gain", c->get_value ());
	}
}

// Without a control or a saved gain the present level stays, which for a new send is the one its
// control was made with.
void
load_level (XMLNode const& node, boost::shared_ptr<AutomationControl> const& c)
{
	double g;
	if (c && node.get_property ("gain", g)) {
		c->set_value (g);
	}
}

} // namespace

// The amplifier and meter are both sized to the owner's buffer count, so owner must not be null.
// The target may be empty, as it is when aux_from_state calls this. The send gets no slot and no
// panner.
boost::shared_ptr<InternalSend>
InternalSend::create_aux (RouteContext& s, boost::shared_ptr<Route> owner, boost::shared_ptr<Route> target)
{
	const uint32_t n = owner->n_buffers ();
	boost::shared_ptr<Amp> amp (new Amp (s, "amp", send_level ("send-level"), ChanCount (DataType::AUDIO, n)));
	boost::shared_ptr<PeakMeter> meter (new PeakMeter (s, "meter", n));
	meter->configure (ChanCount (DataType::AUDIO, n));
	boost::shared_ptr<InternalSend> send (
		new InternalSend (s, owner, target, no_slot, amp, meter, boost::shared_ptr<PannerShell> ()));
	return send;
}

// The send is made without a target, and set_state then gives it the target's id. The bus is not
// looked up here.
boost::shared_ptr<InternalSend>
InternalSend::aux_from_state (RouteContext& s, boost::shared_ptr<Route> owner, XMLNode const& node, int version)
{
	boost::shared_ptr<InternalSend> send = create_aux (s, owner, boost::shared_ptr<Route> ());
	send->set_state (node, version);
	return send;
}

// Only copies into the send's tap; the route's own buffers pass through unchanged.
void
InternalSend::run (BufferSet& bufs, samplepos_t, pframes_t nframes) noexcept
{
	/* the bus takes this copy once the route's block is done */
	nframes = std::min (nframes, Route::max_block);
	// Read once, so a change in the middle of a block cannot silence some channels and leave
	// others sounding.
	const bool on = active ();
	for (uint32_t c = 0; c < _tap.size (); ++c) {
		Sample* d = _tap_ptrs[c];
		// Tap channels the route does not fill are zeroed too; otherwise they would still hold
		// samples from an earlier block.
		if (on && c < bufs.count ()) {
			memcpy (d, bufs.channel (c), sizeof (Sample) * nframes);
		} else {
			memset (d, 0, sizeof (Sample) * nframes);
		}
	}
}

void
InternalSend::set_allow_feedback (bool yn)
{
	// exchange gives back the old value, so setting the same value again sends no notice.
	if (_allow_feedback.exchange (yn) != yn) {
		_session.route_context ().io_processors_changed ();
	}
}

XMLNode&
InternalSend::get_state ()
{
	XMLNode& node = Processor::get_state ();
	node.set_property ("type", std::string ("intsend"));
	/* a user's aux send, or a mix-bus slot's */
	node.set_property ("role", std::string (is_aux () ? "Aux" : "Slot"));
	node.set_property ("target", _target_id);
	node.set_property ("allow-feedback", _allow_feedback.load ());
	save_level (node, gain_control ());
	return node;
}

int
InternalSend::set_state (XMLNode const& node, int version)
{
	Processor::set_state (node, version);
	std::string t;
	if (node.get_property ("target", t)) {
		// The held target goes together with the old id, so the send cannot keep feeding the
		// former bus.
		_target_id = t;
		_target.reset ();
	}
	bool fb = false;
	node.get_property ("allow-feedback", fb);
	_allow_feedback.store (fb);
	load_level (node, gain_control ());
	return 0;
}

// All the sample memory is allocated here, one block of Route::max_block samples for each of the
// owner's buffers, so run can copy without allocating. The pointers refer into _out_bufs, whose
// vectors must not be resized without collecting them again.
boost::shared_ptr<Send>
Send::create_external (RouteContext& s, boost::shared_ptr<Route> owner, std::string const& name)
{
	const uint32_t n = owner->n_buffers ();
	boost::shared_ptr<Amp> amp (new Amp (s, "amp", send_level ("send-level"), ChanCount (DataType::AUDIO, n)));
	boost::shared_ptr<PeakMeter> meter (new PeakMeter (s, "meter", n));
	meter->configure (ChanCount (DataType::AUDIO, n));
	boost::shared_ptr<Send> send (
		new Send (s, owner, name, External, amp, meter, boost::shared_ptr<PannerShell> ()));
	send->_output.reset (new IO (name, IO::Output));
	send->_out_bufs.assign (n, std::vector<Sample> (Route::max_block, 0.f));
	for (auto& b : send->_out_bufs) {
		send->_out_ptrs.push_back (b.data ());
	}
	return send;
}

// Brings the ports to the wanted counts. Any number of MIDI channels above zero gives one MIDI
// port, and zero removes it. A send without an output is left alone. Throws
// PortRegistrationFailure if the running engine has not registered a port.
void
Send::ensure_io (ChanCount const& n)
{
	if (!_output) {
		return;
	}
	_output->ensure_ports (n.n_audio ());
	if (n.n_midi () > 0 && !_midi_out) {
		_midi_out = make_port<MidiPort> (_output->name () + "/midi_out 1", true);
		_output->set_midi_port (_midi_out.get ());
	} else if (n.n_midi () == 0 && _midi_out) {
		// The output holds a plain pointer to the MIDI port, so that pointer is cleared before the
		// port is destroyed.
		_midi_out->disconnect_all ();
		_output->set_midi_port (nullptr);
		_midi_out.reset ();
	}
	AudioEngine* e = AudioEngine::instance ();
	for (Port* p : _output->ports ()) {
		// A missing handle counts as a failure only while the engine runs. The ports are all
		// withdrawn before the throw, so the send is not left with some of them. The message is
		// built first because it needs the port's name.
		if (e && e->running () && !p->port_handle ()) {
			const std::string why = "cannot register " + p->name ();
			_output->ensure_ports (0);
			_output->set_midi_port (nullptr);
			_midi_out.reset ();
			throw PortManager::PortRegistrationFailure (why);
		}
	}
	_output->changed (IOChange (IOChange::ConfigurationChanged), this); /* EMIT SIGNAL */
}

void
Send::set_name (std::string const& n)
{
	Processor::set_name (n);
	if (_output) {
		_output->set_name (n);
	}
	// The suffix has to match the one ensure_io gives the port when it makes it.
	if (_midi_out) {
		_midi_out->set_name (n + "/midi_out 1");
	}
}

// Connections are undone before the ports go, and the change is announced only when the output is
// in its final state.
void
Send::drop_ports ()
{
	if (!_output) {
		return;
	}
	_output->disconnect_all ();
	_output->ensure_ports (0);
	if (_midi_out) {
		_midi_out->disconnect_all ();
		_output->set_midi_port (nullptr);
		_midi_out.reset ();
	}
	_output->changed (IOChange (IOChange::ConfigurationChanged), this); /* EMIT SIGNAL */
}

// Without an output the delivery works on the route's buffers directly. Otherwise it works on
// copies, and the ports are fed from those, so the route's signal is not altered by what the send
// does to its own.
void
Send::run (BufferSet& bufs, samplepos_t pos, pframes_t nframes) noexcept
{
	if (!_output) {
		Delivery::run (bufs, pos, nframes);
		return;
	}
	// The copies hold Route::max_block samples each, so a longer block is cut to that length.
	nframes = std::min (nframes, Route::max_block);
	const uint32_t n = std::min ((uint32_t) _out_ptrs.size (), bufs.count ());
	for (uint32_t c = 0; c < n; ++c) {
		if (active ()) {
			memcpy (_out_ptrs[c], bufs.channel (c), sizeof (Sample) * nframes);
		} else {
			memset (_out_ptrs[c], 0, sizeof (Sample) * nframes);
		}
	}
	BufferSet mine;
	mine.set (_out_ptrs.data (), n, nframes);
	Delivery::run (mine, pos, nframes);
	// Port buffers are touched only from within the engine's process callback; outside it the
	// block ends here.
	if (!AudioEngine::in_process_callback ()) {
		return;
	}
	const uint32_t np = _output->n_audio_rt ();
	for (uint32_t i = 0; i < np; ++i) {
		/* fewer channels than ports: the last one feeds the rest */
		AudioPort& p = *_output->audio_rt (i);
		// With two channels and four ports, the ports take channels 0, 1, 1 and 1.
		p.set_buffer (_out_ptrs[std::min (i, n ? n - 1 : 0)], nframes);
		if (n) {
			p.publish (nframes);
		}
	}
	// An inactive send still makes the call, with no events, so that the port's buffer is cleared.
	if (_midi_out) {
		send_midi (active () ? bufs.midi () : nullptr, nframes);
	}
}

// The buffer is emptied before events are looked at, so a block without any does not repeat the
// previous one. Nothing happens without a port handle, an engine or a buffer.
void
Send::send_midi (MidiBuffer const* events, pframes_t nframes) noexcept
{
	PortEngine::PortHandle h = _midi_out->port_handle ();
	AudioEngine* e = AudioEngine::instance ();
	PortEngine* pe = h && e ? e->port_engine () : nullptr;
	void* buf = pe ? pe->get_buffer (h, nframes) : nullptr;
	if (!buf) {
		return;
	}
	pe->midi_clear (buf);
	if (!events) {
		return;
	}
	events->for_each ([&] (pframes_t t, uint32_t size, uint8_t const* data) {
		// Event times must lie within the block: with 64 frames, times 0 to 63 are written and
		// later ones are dropped.
		if (t < nframes) {
			pe->midi_event_put (buf, t, data, size);
		}
	});
}

XMLNode&
Send::get_state ()
{
	XMLNode& node = Processor::get_state ();
	node.set_property ("type", std::string ("send"));
	if (_remove_on_disconnect) {
		node.set_property ("remove-on-disconnect", true);
	}
	save_level (node, gain_control ());
	if (_output) {
		node.add_child_nocopy (_output->get_state ());
	}
	if (_midi_out) {
		node.add_child ("MidiOutput")->add_child_nocopy (_midi_out->get_state ());
	}
	return node;
}

int
Send::set_state (XMLNode const& node, int version)
{
	Processor::set_state (node, version);
	int result = 0;
	load_level (node, gain_control ());
	// Reset first because get_state writes the property only when it is true.
	_remove_on_disconnect = false;
	node.get_property ("remove-on-disconnect", _remove_on_disconnect);
	if (_output) {
		_output->set_name (name ());
		if (XMLNode const* io = node.child ("IO")) {
			uint32_t n = 0;
			// The saved ports are counted so that ensure_io can create as many before their state
			// is restored.
			for (XMLNode* c : io->children ("Port")) {
				(void) c;
				++n;
			}
			XMLNode const* midi = node.child ("MidiOutput");
			ChanCount c (DataType::AUDIO, n);
			c.set_midi (midi ? 1 : 0);
			// A failed registration is reported and remembered, but the rest of the state is still
			// applied. ensure_io has then withdrawn the MIDI port, hence the check of _midi_out
			// below.
			try {
				ensure_io (c);
			} catch (PortManager::PortRegistrationFailure const& e) {
				Kiln::warning << "\"" << name () << "\": " << e.what () << endmsg;
				result = -1;
			}
			_output->set_state (*io, version);
			if (midi && _midi_out && !midi->children ().empty ()) {
				_midi_out->set_state (*midi->children ().front (), version);
			}
		}
	}
	/* without its ports the send is kept, but the caller learns of it */
	return result;
}

} // namespace SORREL
