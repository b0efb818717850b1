/* SessionTimecodeOut: the session's timecode and machine control, out
 * and in, owned by the session and reached by its own code only: the
 * options the process thread follows, the MMC, MTC, LTC and MIDI clock it
 * sends each block through the ports part's ports, and the MMC commands
 * it reads, which the notifier thread turns into transport requests. */

#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <kiln/signals.h>

#include "sorrel/types.h"

namespace SORREL {

class AsyncMidiPort;
class LTCGenerator;
class Session;

class SessionTimecodeOut
{
public:
	explicit SessionTimecodeOut (Session&);
	~SessionTimecodeOut ();

	SessionTimecodeOut (SessionTimecodeOut const&) = delete;
	SessionTimecodeOut& operator= (SessionTimecodeOut const&) = delete;

private:
	friend class Session;

	void setup_timecode_outputs ();
	void timecode_option_changed (std::string const&);
	/* process thread: the ports' buffers emptied, then what the transport
	 * did in this block */
	void rt_timecode_cycle_start (pframes_t nframes);
	void rt_send_timecode (samplepos_t pos, pframes_t nframes, double speed, bool rolling, bool located);
	void rt_send_mmc (uint8_t command, pframes_t at);
	void rt_send_mmc_locate (samplepos_t);
	void rt_send_full_timecode (samplepos_t);
	void rt_mtc_resync (samplepos_t pos);
	void rt_mtc_label_sequence ();
	void rt_mtc_quarter_frames (samplepos_t pos, pframes_t nframes, double speed);
	void rt_send_ltc (samplepos_t pos, pframes_t nframes, double speed);
	void rt_send_midi_clock (samplepos_t pos, pframes_t nframes, double speed, bool rolling, bool jumped);
	void rt_send_song_position (AsyncMidiPort&, double quarter);
	/* process thread: MMC commands read from "MMC in" */
	void rt_read_mmc (pframes_t nframes);
	void rt_take_mmc (uint8_t const* msg, size_t size);
	/* notifier thread: what rt_read_mmc noted, as transport requests */
	void apply_mmc_requests ();
	void update_ltc_offset ();

	Session& _session;
	std::atomic<samplecnt_t> _tc_ltc_offset { 0 };
	std::atomic<bool> _tc_mmc_control { true };
	std::atomic<int> _tc_mmc_in_device { 0x7f };
	/* -1: none; else the last locate received */
	std::atomic<samplepos_t> _mmc_locate_request { -1 };
	/* 0: none; 1: stop; 2: play */
	std::atomic<int> _mmc_speed_request { 0 };
	std::atomic<bool> _tc_send_mclk { false };
	bool _mclk_rolling = false; // process thread only
	std::unique_ptr<LTCGenerator> _ltc;
	std::vector<Sample> _ltc_buf;
	std::atomic<bool> _tc_send_ltc { false };
	std::atomic<bool> _tc_ltc_continuous { true };
	std::atomic<float> _tc_ltc_gain { 1.f };
	/* the options as the process thread reads them */
	std::atomic<bool> _tc_send_mmc { false };
	std::atomic<bool> _tc_send_mtc { false };
	std::atomic<int> _tc_mmc_device { 0 };
	std::atomic<int> _tc_qf_tolerance { 5 };
	std::atomic<double> _tc_fps { 30.0 };
	std::atomic<bool> _tc_drop { false };
	/* process thread only */
	bool _tc_rolling = false;
	bool _mtc_synced = false;
	samplepos_t _tc_expect = -1;
	int64_t _mtc_frame = 0;
	int _mtc_piece = 0;
	uint8_t _mtc_pieces[8] = {};
	Kiln::ScopedConnectionList _timecode_connections;
};

} // namespace SORREL
