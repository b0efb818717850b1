/* AudioBackend: what the audio engine needs of a device driver: its
 * drivers and devices, rate, block size and period count, systemic
 * latencies, MIDI system, start and stop, a process thread that calls the
 * engine once per block, freewheeling (for export), and its ports
 * (PortEngine).
 *
 * Set-up calls come from one non-audio thread (the engine's owner) and may
 * block; setters return 0 on success. The process thread the back end
 * starts is the engine's audio thread. */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sorrel/port_engine.h"
#include "sorrel/types.h"

namespace SORREL {

class AudioBackend : public PortEngine
{
public:
	/* The engine side of a back end. */
	class Client
	{
	public:
		virtual ~Client () {}
		/* one block of nframes; returns 0 to go on (process thread) */
		virtual int process_callback (pframes_t nframes) = 0;
		/* the process thread stopped on its own (not through stop()):
		 * the back end's own thread, which must not be stopped from here */
		virtual void halted_callback (const char* reason) = 0;
		/* a block overran its real-time budget (process thread) */
		virtual void xrun_callback () {}
		/* freewheeling, between two blocks and with none of the back end's
		 * locks held: the engine may wait a little for work to come
		 * (process thread) */
		virtual void freewheel_idle () {}
		/* ports came or went, or connections changed (any thread, also a
		 * server's notification thread: only note it) */
		virtual void ports_changed_callback () {}
		/* a connection between the two full names was made or broken,
		 * by anyone, as a back end that names them tells it (any thread,
		 * also a server's notification thread: only note it) */
		virtual void connection_changed_callback (std::string const&, std::string const&, bool) {}
		/* the port of that full name came, went, was renamed or changed
		 * connections, as a back end that names its port changes tells
		 * it (any thread: only note it) */
		virtual void port_touched_callback (std::string const&) {}
		/* the devices the back end can offer changed (any thread) */
		virtual void device_list_changed_callback () {}
	};

	struct DeviceStatus {
		std::string name;
		bool available;
		DeviceStatus (std::string const& n, bool a)
			: name (n)
			, available (a)
		{
		}
	};

	enum StandardDeviceName { DeviceNone, DeviceDefault };
	/* the texts every back end uses for no device and the default one */
	static std::string get_standard_device_name (StandardDeviceName);

	virtual ~AudioBackend () {}

	virtual std::string name () const = 0;
	/* false when the back end only connects to a server it does not set up */
	virtual bool setup_required () const { return true; }
	virtual bool is_realtime () const { return false; }

	/* drivers */
	virtual bool requires_driver_selection () const { return false; }
	virtual std::vector<std::string> enumerate_drivers () const { return std::vector<std::string> (); }
	virtual std::string driver_name () const { return std::string (); }
	virtual int set_driver (std::string const&) { return -1; }

	/* devices */
	virtual bool use_separate_input_and_output_devices () const { return false; }
	virtual bool match_input_output_devices_or_none () const { return false; }
	virtual std::vector<DeviceStatus> enumerate_devices () const = 0;
	virtual std::vector<DeviceStatus> enumerate_input_devices () const { return std::vector<DeviceStatus> (); }
	virtual std::vector<DeviceStatus> enumerate_output_devices () const { return std::vector<DeviceStatus> (); }
	virtual std::string device_name () const = 0;
	virtual std::string input_device_name () const { return std::string (); }
	virtual std::string output_device_name () const { return std::string (); }
	virtual int set_device_name (std::string const&) = 0;
	virtual int set_input_device_name (std::string const&) { return -1; }
	virtual int set_output_device_name (std::string const&) { return -1; }
	virtual bool can_request_update_devices () const { return false; }
	/* true when the list changed */
	virtual bool update_devices () { return false; }

	/* rates and sizes */
	virtual std::vector<float> available_sample_rates (std::string const& device) const = 0;
	virtual std::vector<float> available_sample_rates2 (std::string const& in, std::string const& out) const;
	virtual float default_sample_rate () const { return 48000.f; }
	virtual std::vector<uint32_t> available_buffer_sizes (std::string const& device) const = 0;
	virtual std::vector<uint32_t> available_buffer_sizes2 (std::string const& in, std::string const& out) const;
	virtual uint32_t default_buffer_size (std::string const&) const { return 1024; }
	virtual bool can_change_sample_rate_when_running () const { return false; }
	virtual bool can_change_buffer_size_when_running () const { return false; }
	virtual bool can_change_systemic_latency_when_running () const { return false; }
	virtual bool can_set_period_size () const { return false; }
	virtual std::vector<uint32_t> available_period_sizes (std::string const& driver) const;
	virtual int set_period_size (uint32_t) { return -1; }
	virtual uint32_t period_size () const { return 0; }
	virtual bool can_use_buffered_io () const { return false; }
	virtual void set_use_buffered_io (bool) {}
	virtual bool get_use_buffered_io () const { return false; }

	virtual int set_sample_rate (float) = 0;
	virtual int set_buffer_size (uint32_t) = 0;
	virtual float sample_rate () const = 0;
	virtual uint32_t buffer_size () const = 0;

	virtual int set_input_channels (uint32_t) = 0;
	virtual int set_output_channels (uint32_t) = 0;
	virtual uint32_t input_channels () const = 0;
	virtual uint32_t output_channels () const = 0;

	/* what the device adds on its way, in samples */
	virtual int set_systemic_input_latency (uint32_t);
	virtual int set_systemic_output_latency (uint32_t);
	virtual uint32_t systemic_input_latency () const { return _systemic_input_latency; }
	virtual uint32_t systemic_output_latency () const { return _systemic_output_latency; }
	/* what the device reports of itself (0 when it does not) */
	virtual uint32_t systemic_hw_input_latency () const { return 0; }
	virtual uint32_t systemic_hw_output_latency () const { return 0; }

	/* MIDI */
	virtual std::vector<std::string> enumerate_midi_options () const;
	virtual int set_midi_option (std::string const&);
	virtual std::string midi_option () const { return _midi_option; }
	virtual std::vector<DeviceStatus> enumerate_midi_devices () const { return std::vector<DeviceStatus> (); }
	virtual int set_midi_device_enabled (std::string const&, bool) { return -1; }
	virtual bool midi_device_enabled (std::string const&) const { return false; }
	virtual bool can_set_systemic_midi_latencies () const { return false; }
	virtual int set_systemic_midi_input_latency (std::string const&, uint32_t) { return -1; }
	virtual int set_systemic_midi_output_latency (std::string const&, uint32_t) { return -1; }
	virtual uint32_t systemic_midi_input_latency (std::string const&) const { return 0; }
	virtual uint32_t systemic_midi_output_latency (std::string const&) const { return 0; }

	/* the device's own settings program; empty when there is none */
	virtual std::string control_app_name () const { return std::string (); }
	virtual void launch_control_app () {}

	/* 0 on success; the text of a failure stays in last_error() */
	virtual int start (bool for_latency_measurement) = 0;
	virtual int stop () = 0;
	virtual bool running () const = 0;
	std::string const& last_error () const { return _last_error; }

	/* Freewheeling runs the process thread without pacing. */
	virtual int freewheel (bool onoff) = 0;
	virtual bool freewheeling () const = 0;
	/* false: freewheel() must not be called from the process thread */
	virtual bool freewheel_from_process_thread () const { return true; }

	/* Samples processed since start. */
	virtual samplepos_t sample_time () const = 0;
	/* Share of the block's time spent in the engine, 0 to 100. */
	virtual float dsp_load () const = 0;

protected:
	void set_error (std::string const& e) { _last_error = e; }

	uint32_t _systemic_input_latency = 0;
	uint32_t _systemic_output_latency = 0;
	std::string _midi_option;
	std::string _last_error;
};

} // namespace SORREL
