/* SessionPorts: the session's own ports, owned by the session
 * (Session::ports ()): the metronome's output and its sounds, the virtual
 * keyboard's output, and the timecode, clock and machine control ports
 * with the requests other devices hear through them. */

#pragma once

#include <atomic>
#include <mutex>
#include <vector>

#include <boost/shared_ptr.hpp>

#include <kiln/scoped_connections.h>

#include "sorrel/types.h"

namespace SORREL {

class AsyncMidiPort;
class AudioPort;
class IO;
class MidiPort;
class Session;

class SessionPorts
{
public:
	explicit SessionPorts (Session&);
	~SessionPorts ();

	SessionPorts (SessionPorts const&) = delete;
	SessionPorts& operator= (SessionPorts const&) = delete;

	/* The metronome's own output "Click", where the clicks and the
	 * count-in go; while it is connected nowhere they go into the master
	 * instead, so that they are heard. The clicks are "click-sound" and
	 * "click-emphasis-sound" (on the first beat of a bar, with
	 * "use-click-emphasis"), the built-in tones where a path is empty or
	 * its file cannot be read. */
	boost::shared_ptr<IO> click_io () const { return _click_io; }

	/* The virtual keyboard's MIDI output "virtual-keyboard", where the
	 * on-screen keyboard plays (see AsyncMidiPort::write): made when first
	 * asked for, or when the state read holds its connections; saved with
	 * the session once it exists. Non-audio threads. */
	boost::shared_ptr<AsyncMidiPort> vkbd_output_port ();
	/* the sound a click or an emphasised one plays now (empty: the
	 * built-in tone) */
	std::vector<Sample> click_sound (bool emphasis) const;

	/* Timecode and machine control to other devices, made with the
	 * session: "MMC out" carries locate, play (deferred) and stop as the
	 * transport does them, while "send-mmc" is on, to device
	 * "mmc-send-device-id"; "MTC out" carries a full-frame message on
	 * every locate and roll start and quarter frames while rolling within
	 * "mtc-qf-speed-tolerance" percent of normal speed, while "send-mtc"
	 * is on. The process thread writes them; the connections are saved
	 * with the session. Any thread. */
	boost::shared_ptr<AsyncMidiPort> mmc_output_port () const { return _mmc_out; }
	boost::shared_ptr<AsyncMidiPort> mtc_output_port () const { return _mtc_out; }
	/* "LTC out": the transport's time as linear timecode (see
	 * LTCGenerator) while "send-ltc" is on, at "ltc-output-volume";
	 * while stopped only with "ltc-send-continuously". The session
	 * configuration's "timecode-generator-offset" (a timecode text, "-"
	 * first for a negative one) is added to the time sent; a time
	 * below zero sends nothing. */
	boost::shared_ptr<AudioPort> ltc_output_port () const { return _ltc_out; }
	/* "MIDI clock out": with "send-midi-clock" on, 24 clocks to the
	 * quarter note of the tempo map while rolling forwards; Start when
	 * the transport starts at zero, else the song position (in
	 * sixteenths) and Continue; Stop when it stops; a locate while
	 * stopped sends the new song position. */
	boost::shared_ptr<AsyncMidiPort> midi_clock_output_port () const { return _mclk_out; }
	/* "MMC in": with "mmc-control" on, the MMC commands addressed to
	 * "mmc-receive-device-id" (or to all, 0x7f) act on the transport:
	 * stop, play and deferred play, locate. The process thread reads
	 * them; the engine's notifier thread makes the requests. */
	boost::shared_ptr<MidiPort> mmc_input_port () const { return _mmc_in; }
	/* Non-audio threads: an MMC locate to that position in the next
	 * cycle (nothing with "send-mmc" off). */
	void send_mmc_locate (samplepos_t);
	/* Quarter frames pause while a suspension holds (full frames and MMC
	 * still go out); the process thread carries a request out in its
	 * next cycle, at once while it does not run this session. Non-audio
	 * threads. */
	void request_suspend_timecode_transmission ();
	void request_resume_timecode_transmission ();
	bool timecode_transmission_suspended () const { return _tc_suspended.load (); }
	/* a full-frame message of the transport's position in the next cycle */
	void request_full_timecode () { _tc_full_request.store (true); }

private:
	friend class Session;
	friend class SessionTimecodeOut;
	friend class SessionClick;

	void setup_click_io ();
	void load_click_sounds ();
	void apply_timecode_suspension (bool);

	Session& _session;

	boost::shared_ptr<IO> _click_io;
	std::atomic<bool> _click_to_master { true };
	Kiln::ScopedConnection _click_port_connection;
	/* swapped between cycles; read by the process thread only then */
	std::vector<Sample> _click_file;
	std::vector<Sample> _click_emphasis_file;

	std::mutex _vkbd_lock;
	boost::shared_ptr<AsyncMidiPort> _vkbd_port;
	/* set once; the process thread feeds it each cycle */
	std::atomic<AsyncMidiPort*> _rt_vkbd_port { nullptr };

	boost::shared_ptr<MidiPort> _mmc_in;
	std::atomic<MidiPort*> _rt_mmc_in { nullptr };
	boost::shared_ptr<AsyncMidiPort> _mclk_out;
	std::atomic<AsyncMidiPort*> _rt_mclk_out { nullptr };
	boost::shared_ptr<AudioPort> _ltc_out;
	boost::shared_ptr<AsyncMidiPort> _mmc_out;
	boost::shared_ptr<AsyncMidiPort> _mtc_out;
	std::atomic<AsyncMidiPort*> _rt_mmc_out { nullptr };
	std::atomic<AsyncMidiPort*> _rt_mtc_out { nullptr };
	/* 0: none; 1: suspend; 2: resume */
	std::atomic<int> _tc_suspend_request { 0 };
	std::atomic<bool> _tc_suspended { false };
	std::atomic<bool> _tc_full_request { false };
};

} // namespace SORREL
