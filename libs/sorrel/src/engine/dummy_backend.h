/* DummyBackend: the back end "None (Dummy)". A process thread paced in
 * real time by the monotonic clock at the chosen rate and block size,
 * with silent inputs and discarded outputs; freewheeling drops the pacing.
 *
 * Set-up from one non-audio thread; start() and stop() block until the
 * thread runs or has ended. */
#pragma once

#include <atomic>
#include <thread>
#include <vector>

#include "sorrel/audio_backend.h"

namespace SORREL {

class DummyBackend : public AudioBackend
{
public:
	explicit DummyBackend (Client& client);
	~DummyBackend () override;

	static const char* backend_name () { return "None (Dummy)"; }

	std::string name () const override { return backend_name (); }

	int set_sample_rate (float) override;
	int set_buffer_size (uint32_t) override;
	float sample_rate () const override { return _rate; }
	uint32_t buffer_size () const override { return _block; }

	int set_input_channels (uint32_t) override;
	int set_output_channels (uint32_t) override;
	uint32_t input_channels () const override { return _n_inputs; }
	uint32_t output_channels () const override { return _n_outputs; }

	int start (bool for_latency_measurement) override;
	int stop () override;
	bool running () const override { return _running.load (); }

	int freewheel (bool onoff) override;
	bool freewheeling () const override { return _freewheel.load (); }

	samplepos_t sample_time () const override { return _sample_time.load (); }
	float dsp_load () const override { return _dsp_load.load (); }

	Sample* output_buffer (uint32_t chn) override;
	Sample const* input_buffer (uint32_t chn) override;

private:
	void main_loop ();

	Client& _client;
	float _rate = 48000.f;
	uint32_t _block = 1024;
	uint32_t _n_inputs = 2;
	uint32_t _n_outputs = 2;

	std::vector<std::vector<Sample> > _in_bufs;
	std::vector<std::vector<Sample> > _out_bufs;
	/* outputs up to here were handed out and are cleared every block;
	 * the rest are still silent */
	std::atomic<uint32_t> _outs_used { 0 };

	std::thread _thread;
	std::atomic<bool> _thread_set { false };
	void release_thread ();
	std::atomic<bool> _running { false };
	std::atomic<bool> _stop_requested { false };
	std::atomic<bool> _freewheel { false };
	std::atomic<samplepos_t> _sample_time { 0 };
	std::atomic<float> _dsp_load { 0.f };
};

} // namespace SORREL
