/* JackBackend: the back end "JACK". Connects to a JACK server that runs
 * (the server's settings are then its own: the engine only connects), or
 * starts one with the chosen driver, device, rate, period size and count
 * and stops it again with the engine. JACK_DEFAULT_SERVER names the
 * server, as for every JACK client.
 *
 * Set-up from one non-audio thread. JACK calls the process callback in its
 * own real-time thread and tells of a server that went away in another of
 * its threads; both only hand over to the engine's client calls. */
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

#include <jack/jack.h>

#include "sorrel/audio_backend.h"

namespace SORREL {

class JackBackend : public AudioBackend
{
public:
	JackBackend (Client& client, std::string const& client_name);
	~JackBackend () override;

	static const char* backend_name () { return "JACK"; }
	std::string name () const override { return backend_name (); }
	/* a server that runs already is only connected to */
	bool setup_required () const override;
	bool is_realtime () const override { return true; }

	bool requires_driver_selection () const override { return setup_required (); }
	std::vector<std::string> enumerate_drivers () const override;
	std::string driver_name () const override { return _driver; }
	int set_driver (std::string const&) override;

	std::vector<DeviceStatus> enumerate_devices () const override;
	std::string device_name () const override { return _device; }
	int set_device_name (std::string const&) override;
	bool can_request_update_devices () const override { return true; }
	bool update_devices () override;

	std::vector<float> available_sample_rates (std::string const&) const override;
	std::vector<uint32_t> available_buffer_sizes (std::string const&) const override;
	bool can_change_buffer_size_when_running () const override { return true; }
	bool can_change_systemic_latency_when_running () const override { return false; }
	bool can_set_period_size () const override { return true; }
	std::vector<uint32_t> available_period_sizes (std::string const& driver) const override;
	int set_period_size (uint32_t) override;
	uint32_t period_size () const override { return _nperiods; }

	int set_sample_rate (float) override;
	int set_buffer_size (uint32_t) override;
	float sample_rate () const override;
	uint32_t buffer_size () const override;
	int set_input_channels (uint32_t) override;
	int set_output_channels (uint32_t) override;
	uint32_t input_channels () const override;
	uint32_t output_channels () const override;

	int start (bool for_latency_measurement) override;
	int stop () override;
	bool running () const override { return _running.load (); }
	int freewheel (bool onoff) override;
	bool freewheeling () const override { return _freewheeling.load (); }
	/* a server request from the process callback would wait for itself */
	bool freewheel_from_process_thread () const override { return false; }
	samplepos_t sample_time () const override { return _sample_time.load (); }
	float dsp_load () const override { return _dsp_load.load (); }

	/* PortEngine */
	std::string my_name () const override;
	bool port_engine_available () const override { return _jack != nullptr; }
	bool names_connection_changes () const override { return true; }
	PortHandle register_port (std::string const&, DataType, PortFlags) override;
	void unregister_port (PortHandle) override;
	int set_port_name (PortHandle, std::string const&) override;
	std::string get_port_name (PortHandle) const override;
	PortHandle get_port_by_name (std::string const&) const override;
	PortFlags get_port_flags (PortHandle) const override;
	DataType port_data_type (PortHandle) const override;
	std::string get_pretty_name (std::string const&) const override;
	int set_pretty_name (PortHandle, std::string const&) override;
	int get_ports (std::string const&, DataType, PortFlags, std::vector<std::string>&) const override;
	int connect (std::string const&, std::string const&) override;
	int disconnect (std::string const&, std::string const&) override;
	int disconnect_all (PortHandle) override;
	bool connected (PortHandle) const override;
	bool connected_to (PortHandle, std::string const&) const override;
	int get_connections (PortHandle, std::vector<std::string>&) const override;
	void* get_buffer (PortHandle, pframes_t) override;
	LatencyRange get_latency_range (PortHandle, bool) const override;
	void set_latency_range (PortHandle, bool, LatencyRange) override;
	uint32_t get_midi_event_count (void*) override;
	int midi_event_get (pframes_t&, size_t&, uint8_t const**, void*, uint32_t) override;
	int midi_event_put (void*, pframes_t, uint8_t const*, size_t) override;
	void midi_clear (void*) override;

private:
	static int process_thunk (jack_nframes_t, void*);
	static void shutdown_thunk (jack_status_t, const char*, void*);
	static int xrun_thunk (void*);
	static void registration_thunk (jack_port_id_t, int, void*);
	static void connect_thunk (jack_port_id_t, jack_port_id_t, int, void*);
	static int buffer_size_thunk (jack_nframes_t, void*);
	static void freewheel_thunk (int, void*);
	static void latency_thunk (jack_latency_callback_mode_t, void*);
	static int graph_order_thunk (void*);

	/* The client library walks our port list on its notification thread
	 * before it calls our latency callback, unlocked against a removal
	 * in another thread. The server sends those notices at the cycle after
	 * each change of the graph, and the graph order notice after them:
	 * a removal waits until the notices of our own last change are over.
	 * graph_changed () takes the count of graph order notices from before
	 * the change was asked for. */
	uint64_t graph_notices ();
	void graph_changed (uint64_t notices_before);
	void wait_for_graph_notices ();

	/* what the server's threads call back with; a client left to a server
	 * that stopped answering keeps its link, cut off from us */
	struct Link {
		JackBackend* backend;
		std::atomic<bool> cut { false };
		/* callbacks running now: the link is cut only once none runs */
		std::atomic<int> busy { 0 };
	};
	/* a callback's hold on the backend, none once the link is cut */
	class Linked
	{
	public:
		explicit Linked (void* arg);
		~Linked ();
		Linked (Linked const&) = delete;
		Linked& operator= (Linked const&) = delete;
		JackBackend* operator->() const { return _backend; }
		explicit operator bool () const { return _backend != nullptr; }

	private:
		Link* _link;
		JackBackend* _backend;
	};
	/* runs a request that waits on the server, -1 when the server does not
	 * answer in time: such a server (stopped, hung) must not hold the
	 * caller, at quit the GUI thread, for ever */
	int ask_server (std::function<int (jack_client_t*)>);
	void close_client ();

	bool server_running () const;
	int launch_server ();
	void stop_server ();
	std::vector<std::string> driver_files () const;

	Client& _client;
	std::string _client_name;
	/* our registered ports, for the latency callback */
	std::mutex _ports_lock;
	std::set<jack_port_t*> _own_ports;
	/* what the engine's path adds up to each of our outputs */
	std::map<jack_port_t*, jack_latency_range_t> _own_capture_latency;
	std::mutex _graph_lock;
	std::condition_variable _graph_settled;
	uint64_t _graph_notices = 0;
	bool _graph_change_pending = false;
	/* the count before our last change */
	uint64_t _graph_changed_after = 0;
	/* cycles begun when the last change was answered */
	uint64_t _graph_changed_cycle = 0;
	/* a wait ran out: the server sends late or not at all, the next
	 * waits are short until one is met */
	bool _graph_notices_late = false;
	jack_client_t* _jack = nullptr;
	Link* _link = nullptr;
	/* the server let a request of the current client wait too long */
	std::atomic<bool> _unanswered { false };
	pid_t _server_pid = -1;

	std::string _driver;
	std::string _device;
	float _rate = 48000.f;
	uint32_t _block = 1024;
	uint32_t _nperiods = 2;
	uint32_t _want_inputs = 0;
	uint32_t _want_outputs = 0;

	/* the rate and period of a server that runs without us, as last seen */
	mutable std::atomic<float> _probed_rate { 0.f };
	mutable std::atomic<uint32_t> _probed_block { 0 };
	std::atomic<bool> _running { false };
	std::atomic<bool> _freewheeling { false };
	std::atomic<uint32_t> _jack_block { 0 };
	/* the server's rate for the process thread, which must not read _jack:
	 * a client left to a server that stopped answering is let go under it */
	std::atomic<float> _jack_rate { 48000.f };
	std::atomic<samplepos_t> _sample_time { 0 };
	/* the server's cycles our process callback began */
	std::atomic<uint64_t> _cycles_begun { 0 };
	std::atomic<float> _dsp_load { 0.f };
};

} // namespace SORREL
