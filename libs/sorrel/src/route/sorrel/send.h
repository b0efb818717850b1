/* Send: a delivery that takes a copy of the route's signal somewhere
 * besides its main outputs. InternalSend: a send into a mix bus of the
 * session, over one of the route's send slots (send.h of the route:
 * its level, on/off, pan and pre-fader controls).
 *
 * An internal send exists while its slot is switched on and its bus is
 * in the session; the route makes and drops them as the session's
 * process graph is rebuilt (every switch of a slot and every change of
 * the routes rebuilds it). A dropped send tells its holders through
 * DropReferences, in the thread that dropped it.
 *
 * The send's meter runs only while its metering is on (while a strip
 * shows the send): the process thread then builds what the send carries
 * into the bus in the send's own buffers, runs it through the send's amp
 * and meters it. Buffers are made by the constructor; rt_meter neither
 * allocates nor locks. */
#pragma once

#include <atomic>
#include <climits>
#include <vector>

#include "sorrel/delivery.h"

namespace SORREL {

class RouteContext;

class AutomationControl;
class IO;
class MidiPort;

class Send : public Delivery
{
public:
	Send (RouteContext&, boost::weak_ptr<Route> owner, std::string const& name, Role, boost::shared_ptr<Amp>,
	      boost::shared_ptr<PeakMeter>, boost::shared_ptr<PannerShell>);

	/* Whether the send's meter runs; any thread. Every view that shows
	 * the send switches it on once and off once: the meter runs while
	 * any view shows it (a strip that stops showing the send does not
	 * stop the meter of another strip showing it too). */
	bool metering () const { return _metering.load () > 0; }
	void set_metering (bool yn);

	/* An external send: a copy of the signal at its place in the chain,
	 * at a level of its own, out through ports of its own (made by
	 * ensure_io). Non-audio thread. */
	static boost::shared_ptr<Send> create_external (RouteContext&, boost::shared_ptr<Route> owner,
							std::string const& name);
	/* the ports an external send writes to; none for other sends */
	boost::shared_ptr<IO> output () const { return _output; }
	/* Non-audio thread, with the engine's process lock held: the output
	 * gets the audio ports of the count and a MIDI port when it counts
	 * any MIDI (the route's MIDI is one stream; its events go out there);
	 * throws PortManager::PortRegistrationFailure when the engine refuses
	 * them. */
	void ensure_io (ChanCount const&);
	void ensure_io (uint32_t n_audio) { ensure_io (ChanCount (DataType::AUDIO, n_audio)); }
	void set_name (std::string const&) override;
	/* A send made to feed one port (a side chain's): the session takes
	 * it from its route once its ports are connected to nothing after a
	 * disconnection. Saved. */
	void set_remove_on_disconnect (bool y) { _remove_on_disconnect = y; }
	bool remove_on_disconnect () const { return _remove_on_disconnect; }
	/* The route has let it go (non-audio thread, once no cycle runs
	 * it): the ports go back to the engine, so that their names are
	 * free again whoever still holds it. */
	void drop_ports ();

	/* audio thread: an external send publishes its copy, the block's
	 * MIDI on its MIDI port; the route's buffers are left as they were */
	void run (BufferSet&, samplepos_t, pframes_t nframes) noexcept override;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

protected:
	bool rt_metering () const override { return _metering.load (std::memory_order_relaxed) > 0; }

private:
	std::atomic<int> _metering { 0 };
	bool _remove_on_disconnect = false;
	boost::shared_ptr<IO> _output;
	boost::shared_ptr<MidiPort> _midi_out;
	std::vector<std::vector<Sample>> _out_bufs;
	std::vector<Sample*> _out_ptrs;
	void send_midi (MidiBuffer const*, pframes_t nframes) noexcept;
};

class InternalSend : public Send
{
public:
	/* the send of owner's slot `slot` into target; non-audio thread */
	static boost::shared_ptr<InternalSend> create (RouteContext&, boost::shared_ptr<Route> owner,
						       boost::shared_ptr<Route> target, uint32_t slot);

	/* A send the user adds to the route's processors, into any bus, at a
	 * level of its own; it takes the signal at its place in the chain.
	 * Non-audio thread. */
	static boost::shared_ptr<InternalSend> create_aux (RouteContext&, boost::shared_ptr<Route> owner,
							   boost::shared_ptr<Route> target);
	/* the same from its saved state; the bus is found by its id when it
	 * is first asked for, so a bus loaded after the route still counts */
	static boost::shared_ptr<InternalSend> aux_from_state (RouteContext&, boost::shared_ptr<Route> owner,
							       XMLNode const&, int version);
	static constexpr uint32_t no_slot = UINT32_MAX;

	boost::shared_ptr<Route> target_route () const;
	bool feeds (boost::shared_ptr<Route const> const& r) const { return r && r == target_route (); }
	uint32_t slot () const { return _slot; }
	/* one of the route's processors, not a mix-bus slot's send */
	bool is_aux () const { return _slot == no_slot; }

	/* A send that closes a loop of feeds is kept and delivers a block
	 * late, instead of being left out of the process graph; saved. A
	 * change rebuilds the graph. Non-audio thread. */
	bool allow_feedback () const { return _allow_feedback.load (); }
	void set_allow_feedback (bool yn);

	/* audio thread: what an aux send took in this block, before its level */
	Sample const* const* tap () const { return _tap_ptrs.data (); }
	void run (BufferSet&, samplepos_t, pframes_t nframes) noexcept override;

	XMLNode& get_state () override;
	int set_state (XMLNode const&, int version) override;

	/* the owner's channels, panned onto the bus's */
	uint32_t pans_required () const override;
	uint32_t pan_outs () const override;

	/* Audio thread, with the channels the send takes from its route (as
	 * the process graph mixes them into the bus): the mute gain from the
	 * block's start to its end and each channel's pan gain (or none).
	 * Does nothing while metering is off. */
	void rt_meter (Sample const* const* chans, uint32_t n, gain_t from, gain_t to, gain_t const* chan_gain,
		       pframes_t nframes) noexcept;

private:
	InternalSend (RouteContext&, boost::shared_ptr<Route> owner, boost::shared_ptr<Route> target, uint32_t slot,
		      boost::shared_ptr<Amp>, boost::shared_ptr<PeakMeter>, boost::shared_ptr<PannerShell>);

	boost::weak_ptr<Route> _target;
	std::string _target_id; // the bus's, kept while it is not loaded yet
	uint32_t _slot;
	std::atomic<bool> _allow_feedback { false };
	std::vector<std::vector<Sample>> _tap;
	std::vector<Sample*> _tap_ptrs;
	uint32_t _n_channels;
	uint32_t _n_outs;
	std::vector<std::vector<Sample>> _bufs;
	std::vector<Sample*> _buf_ptrs;
};

} // namespace SORREL
