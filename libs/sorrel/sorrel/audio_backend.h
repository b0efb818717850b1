/* AudioBackend: what the audio engine needs of a device driver: rate,
 * block size and channel counts, start and stop, a process thread that
 * calls the engine once per block, and freewheeling (running as fast as
 * possible, for export).
 *
 * Set-up calls come from one non-audio thread (the engine's owner) and may
 * block; the process thread the back end starts is the engine's audio
 * thread. */
#pragma once

#include <cstdint>
#include <string>

#include "sorrel/types.h"

namespace SORREL {

class AudioBackend
{
public:
	/* The engine side of a back end: called in the process thread. */
	class Client {
	public:
		virtual ~Client () {}
		/* one block of nframes; returns 0 to go on */
		virtual int process_callback (pframes_t nframes) = 0;
		/* the process thread stopped on its own (not through stop()) */
		virtual void halted_callback (const char* reason) = 0;
		/* a block overran its real-time budget (process thread) */
		virtual void xrun_callback () {}
	};

	virtual ~AudioBackend () {}

	virtual std::string name () const = 0;

	virtual int set_sample_rate (float) = 0;
	virtual int set_buffer_size (uint32_t) = 0;
	virtual float sample_rate () const = 0;
	virtual uint32_t buffer_size () const = 0;

	virtual int set_input_channels (uint32_t) = 0;
	virtual int set_output_channels (uint32_t) = 0;
	virtual uint32_t input_channels () const = 0;
	virtual uint32_t output_channels () const = 0;

	virtual int start (bool for_latency_measurement) = 0;
	virtual int stop () = 0;
	virtual bool running () const = 0;

	/* Freewheeling runs the process thread without pacing. */
	virtual int freewheel (bool onoff) = 0;
	virtual bool freewheeling () const = 0;

	/* Samples processed since start. */
	virtual samplepos_t sample_time () const = 0;
	/* Share of the block's time spent in the engine, 0 to 100. */
	virtual float dsp_load () const = 0;

	/* Output buffer of a channel for the current block (process thread). */
	virtual Sample* output_buffer (uint32_t chn) = 0;
	/* Input buffer of a channel for the current block (process thread). */
	virtual Sample const* input_buffer (uint32_t chn) = 0;
};

} // namespace SORREL
