#include "sorrel/audioengine.h"
#include "sorrel/denormals.h"
#include "sorrel/latency_measurement.h"
#include "sorrel/port.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <utility>

#include <kiln/thread.h>
#include <kiln/tsan_lock.h>

#include <boost/bind/bind.hpp>

#include "sorrel/rc_configuration.h"

#include "alsa_backend.h"
#include "dummy_backend.h"
#include "jack_backend.h"

namespace SORREL {

AudioEngine* AudioEngine::_instance = nullptr;

namespace {
const AudioEngine::BackendInfo jack_info = { JackBackend::backend_name () };
const AudioEngine::BackendInfo alsa_info = { AlsaBackend::backend_name () };
const AudioEngine::BackendInfo dummy_info = { DummyBackend::backend_name () };
} // namespace

AudioEngine*
AudioEngine::create ()
{
	if (!_instance) {
		_instance = new AudioEngine ();
		_instance->load_midi_port_flags ();
	}
	return _instance;
}

void
AudioEngine::destroy ()
{
	delete _instance;
	_instance = nullptr;
}

namespace {

void
config_changed (std::string key)
{
	if (key == "denormal-model") {
		set_denormal_model (Config->get_denormal_model ());
	} else if (key == "denormal-protection") {
		set_dc_bias_protection (Config->get_denormal_protection ());
	}
}

/* the notices of the layers above, set as they note something */
std::atomic<void (*) (EngineClient*)> notice_sources[AudioEngine::NoticeSources];

} // namespace

AudioEngine::AudioEngine ()
	: _latency (new LatencyMeasurement (*this, _process_lock))
{
	sem_init (&_notifier_sem, 0, 0);
	/* what the process thread reads of the configuration, kept where it
	 * reads without a lock */
	for (char const* key : { "denormal-model", "denormal-protection" }) {
		config_changed (key);
	}
	Config->ParameterChanged.connect_same_thread (_config_connection, &config_changed);
}

AudioEngine::~AudioEngine ()
{
	stop ();
	_latency.reset ();
	stop_notifier ();
	drop_ports ();
	_backend.reset ();
	sem_destroy (&_notifier_sem);
}

std::vector<AudioEngine::BackendInfo const*>
AudioEngine::available_backends () const
{
	return std::vector<BackendInfo const*> { &jack_info, &alsa_info, &dummy_info };
}

boost::shared_ptr<AudioBackend>
AudioEngine::set_backend (std::string const& name, std::string const& arg1, std::string const&)
{
	if (_backend && _backend->name () == name) {
		return _backend;
	}
	const std::string client = arg1.empty () ? std::string ("martenzeta") : arg1;
	boost::shared_ptr<AudioBackend> b;
	if (name == DummyBackend::backend_name ()) {
		b.reset (new DummyBackend (*this, client));
	} else if (name == AlsaBackend::backend_name ()) {
		b.reset (new AlsaBackend (*this, client));
	} else if (name == JackBackend::backend_name ()) {
		b.reset (new JackBackend (*this, client));
	} else {
		_last_error = "no audio back end named " + name;
		return boost::shared_ptr<AudioBackend> ();
	}
	stop ();
	drop_ports ();
	_backend = b;
	if (_backend->setup_required ()) {
		_backend->set_sample_rate (_requested_rate);
		_backend->set_buffer_size (_requested_block);
		_backend->set_input_channels (_n_inputs);
		_backend->set_output_channels (_n_outputs);
	}
	reestablish_ports ();
	return _backend;
}

std::string
AudioEngine::current_backend_name () const
{
	return _backend ? _backend->name () : std::string ();
}

int
AudioEngine::set_input_channels (uint32_t n)
{
	if (_backend && _backend->set_input_channels (n)) {
		return -1;
	}
	_n_inputs = n;
	return 0;
}

int
AudioEngine::set_output_channels (uint32_t n)
{
	if (_backend && _backend->set_output_channels (n)) {
		return -1;
	}
	_n_outputs = n;
	return 0;
}

int
AudioEngine::set_sample_rate (float r)
{
	const float before = sample_rate ();
	if (_backend && _backend->set_sample_rate (r)) {
		return -1;
	}

	if (!_backend && !(r >= 8000.f && r <= 768000.f)) {
		return -1;
	}
	_requested_rate = r;
	if (sample_rate () != before) {
		SampleRateChanged ((samplecnt_t) sample_rate ()); /* EMIT SIGNAL */
	}
	return 0;
}

int
AudioEngine::set_buffer_size (uint32_t n)
{
	const pframes_t before = samples_per_cycle ();
	if (_backend && _backend->set_buffer_size (n)) {
		return -1;
	}
	if (n > 8192) {
		return -1;
	}
	_requested_block = n;
	if (samples_per_cycle () != before) {
		BufferSizeChanged (samples_per_cycle ()); /* EMIT SIGNAL */
	}
	return 0;
}

int
AudioEngine::start (bool for_latency)
{
	if (!_backend) {
		return -1;
	}
	if (_backend->running ()) {
		return 0;
	}
	/* what a run that halted noted is told before the next one starts */
	if (_notifier_running) {
		stop_notifier ();
		emit_pending_xruns ();
	}
	_cycles = 0;
	_died = false;
	_xruns = 0;
	_xruns_reported = 0;
	/* joins a notifier that stopped from its own handler */
	stop_notifier ();
	/* the back end first: the notifier asks a server client about ports,
	 * so it runs only while that client is open */
	if (_backend->start (for_latency)) {
		return -1;
	}
	if (start_notifier ()) {
		_backend->stop ();
		return -1;
	}
	/* a server client registers its ports only once it is open */
	reestablish_ports ();
	++_starts;
	Running (); /* EMIT SIGNAL */
	return 0;
}

int
AudioEngine::stop (bool)
{
	if (!_backend || !_backend->running ()) {
		/* after a halt: what the process thread noted before it ended */
		const bool had_notifier = _notifier_running;
		stop_notifier ();
		if (_backend && _died.load ()) {
			_backend->stop ();
		}
		if (_backend && !_backend->port_engine_available ()) {
			drop_ports ();
		}
		if (had_notifier) {
			emit_pending_xruns ();
		}
		return 0;
	}
	/* the notifier ends before the back end closes what it asks */
	stop_notifier ();
	_backend->stop ();
	if (!_backend->port_engine_available ()) {
		drop_ports ();
	}
	/* what the last blocks noted is told here, before Stopped */
	emit_pending_xruns ();
	++_stops;
	Stopped (); /* EMIT SIGNAL */
	return 0;
}

bool
AudioEngine::running () const
{
	return _backend && _backend->running ();
}

float
AudioEngine::sample_rate () const
{
	return _backend ? _backend->sample_rate () : _requested_rate;
}

pframes_t
AudioEngine::samples_per_cycle () const
{
	return _backend ? _backend->buffer_size () : _requested_block;
}

samplepos_t
AudioEngine::sample_time () const
{
	return _backend ? _backend->sample_time () : 0;
}

float
AudioEngine::get_dsp_load () const
{
	return _backend ? _backend->dsp_load () : 0.f;
}

double
AudioEngine::usecs_per_cycle () const
{
	return 1e6 * samples_per_cycle () / sample_rate ();
}

int
AudioEngine::freewheel (bool onoff)
{
	if (_backend && in_process_callback () && !_backend->freewheel_from_process_thread ()) {
		/* the notifier asks the back end */
		_pending_freewheel.store (onoff ? 1 : 0);
		wake_notifier ();
		return 0;
	}
	return _backend ? _backend->freewheel (onoff) : -1;
}

bool
AudioEngine::freewheeling () const
{
	return _backend && _backend->freewheeling ();
}

namespace {

/* a try-lock of the process lock that the thread checker can see */
bool
try_lock_process (Glib::Threads::Mutex& m)
{
#ifdef KILN_TSAN
	__tsan_mutex_pre_lock (&m, __tsan_mutex_try_lock);
	const bool ok = m.trylock ();
	__tsan_mutex_post_lock (&m, __tsan_mutex_try_lock | (ok ? 0 : __tsan_mutex_try_lock_failed), 0);
	return ok;
#else
	return m.trylock ();
#endif
}

void
unlock_process (Glib::Threads::Mutex& m)
{
#ifdef KILN_TSAN
	__tsan_mutex_pre_unlock (&m, 0);
	m.unlock ();
	__tsan_mutex_post_unlock (&m, 0);
#else
	m.unlock ();
#endif
}

} // namespace

void
AudioEngine::set_notices (NoticeSource n, void (*tell) (EngineClient*))
{
	notice_sources[n].store (tell, std::memory_order_release);
}

void
AudioEngine::set_session (EngineClient* s)
{
	{
		std::lock_guard<std::recursive_mutex> nl (_notice_lock);
		_notice_session = s;
	}
	Kiln::TsanLock lm (_process_lock);
	_session_connections.drop_connections ();
	_session = s;
	if (s) {
		s->engine_client_going ().connect_same_thread (_session_connections,
							       boost::bind (&AudioEngine::session_going_away, this));
	}
	_rt_session.store (s);
	_rt_transport_position.store (s ? s->engine_transport_sample () : 0);
}

void
AudioEngine::remove_session ()
{
	/* the notice lock waits for the notifier to be done with the session,
	 * the process lock for a running cycle to leave it */
	{
		std::lock_guard<std::recursive_mutex> nl (_notice_lock);
		_notice_session = nullptr;
	}
	Kiln::TsanLock lm (_process_lock);
	_rt_session.store (nullptr);
	_session = nullptr;
	_session_connections.drop_connections ();
}

void
AudioEngine::session_going_away ()
{
	remove_session ();
}

namespace {
thread_local bool in_process = false;
}

bool
AudioEngine::in_process_callback ()
{
	return in_process;
}

void
AudioEngine::set_in_process_callback (bool yn)
{
	in_process = yn;
}

void
AudioEngine::freewheel_idle ()
{
	if (EngineClient* s = _rt_session.load ()) {
		s->engine_freewheel_idle ();
	}
}

int
AudioEngine::process_callback (pframes_t nframes)
{
	++_cycles;
	if (try_lock_process (_process_lock)) {
		EngineClient* s = _rt_session.load ();
		if (s) {
			in_process = true;
			s->engine_process (nframes);
			in_process = false;
			_rt_transport_position.store (s->engine_transport_sample (), std::memory_order_relaxed);
		}
		_latency->run (nframes);
		unlock_process (_process_lock);
	} else {
		/* only in a cycle where nothing of ours ran: an input of our
		 * own reads in place what our output carried last (the
		 * latency probe's loop back) */
		silence_outputs (nframes);
	}
	/* after the silence: a surface's feedback is not a block left over */
	serve_midi_ports (nframes);
	/* what the cycle's MIDI ports carried, outputs as written */
	trace_midi_ports (nframes);
	return 0;
}

int
AudioEngine::prepare_for_latency_measurement ()
{
	if (!running () && start (true)) {
		return -1;
	}
	return _latency->prepare ();
}

int
AudioEngine::set_latency_input_port (std::string const& n)
{
	_latency->set_input_port (n);
	return 0;
}

int
AudioEngine::set_latency_output_port (std::string const& n)
{
	_latency->set_output_port (n);
	return 0;
}

int
AudioEngine::start_latency_detection (bool for_midi)
{
	if (!running ()) {
		return -1;
	}
	return _latency->start (for_midi);
}

void
AudioEngine::stop_latency_detection ()
{
	_latency->stop ();
}

MTDM*
AudioEngine::mtdm () const
{
	return _latency->mtdm ();
}

MIDIDM*
AudioEngine::mididm () const
{
	return _latency->mididm ();
}

uint32_t
AudioEngine::latency_signal_delay () const
{
	return _latency->signal_delay ();
}

void
AudioEngine::xrun_callback ()
{
	_last_xrun_at.store (sample_time (), std::memory_order_relaxed);
	_last_xrun_position.store (_rt_transport_position.load (std::memory_order_relaxed), std::memory_order_relaxed);
	_xruns.fetch_add (1, std::memory_order_release);
	wake_notifier ();
}

void
AudioEngine::emit_pending_xruns ()
{
	std::lock_guard<std::recursive_mutex> nl (_notice_lock);
	const uint32_t n = _xruns.load (std::memory_order_acquire);
	if (_xruns_reported.exchange (n) != n && n > 0) {
		Xrun (_last_xrun_at.load (std::memory_order_relaxed)); /* EMIT SIGNAL */
		if (_notice_session) {
			_notice_session->engine_xrun (_last_xrun_position.load (std::memory_order_relaxed));
		}
	}
	/* late disk data is noted by the process thread the same way, and the
	 * programs instruments were told, and what the disk writers could not
	 * write */
	for (auto& source : notice_sources) {
		if (void (*tell) (EngineClient*) = source.load (std::memory_order_acquire)) {
			tell (_notice_session);
		}
	}
	const int fw = _pending_freewheel.exchange (-1);
	if (fw >= 0 && _backend) {
		_backend->freewheel (fw == 1);
	}
	/* A server may show a connection's change to its clients a while
	 * after it told of it (a JACK server's view of a connection another
	 * program broke was seen to lag half a second), and nothing tells
	 * when it caught up: after a notice the ports are looked at once a
	 * little later, then at every round for five seconds (a loaded
	 * machine lags longer), so whoever read the old view reads again.
	 * One engine: the deadline is the file's. */
	static std::atomic<int64_t> settle_until_us { 0 };
	const int64_t settle_us = 5000000;
	const int64_t now_us = g_get_monotonic_time ();
	/* held: the change stays noted for the look when the hold goes */
	const bool held = refresh_held ();
	const bool changed = !held && _ports_changed.exchange (false);
	const int64_t second_look = _ports_second_look_us.load ();
	if (!held && (changed || (second_look && now_us >= second_look))) {
		if (changed) {
			settle_until_us.store (now_us + settle_us);
		}
		_ports_second_look_us.store (changed                            ? now_us + 100000
					     : now_us < settle_until_us.load () ? now_us + 1
										: 0);
		if (refresh_ports ()) {
			/* looked at again at the notifier's next round */
			_ports_changed.store (true);
		}
	}
	std::vector<std::pair<std::pair<std::string, std::string>, bool>> named;
	{
		std::lock_guard<std::mutex> lm (_named_changes_lock);
		named.swap (_named_changes);
	}
	if (!named.empty ()) {
		take_named_connection_changes (named);
	}
	if (_devices_changed.exchange (false)) {
		DeviceListChanged (); /* EMIT SIGNAL */
	}
	if (_notice_session) {
		_notice_session->engine_notices ();
	}
	if (_halt_pending.exchange (false, std::memory_order_acquire)) {
		const std::string reason (_halt_reason);
		_halt_noted.store (false, std::memory_order_release);
		Halted (reason.c_str ()); /* EMIT SIGNAL */
	}
}

void
AudioEngine::wake_notifier ()
{
	/* one post per batch: the notifier clears the flag before it looks */
	if (!_notice_pending.exchange (true, std::memory_order_acq_rel)) {
		sem_post (&_notifier_sem);
	}
}

int
AudioEngine::start_notifier ()
{
	if (_notifier_running) {
		return 0;
	}
	/* a notifier stopped from its own handler ends on its generation */
	std::pair<AudioEngine*, uint32_t>* arg =
		new std::pair<AudioEngine*, uint32_t> (this, _notifier_generation.load ());
	if (pthread_create_and_store (notifier_thread_name (), &_notifier_thread, &AudioEngine::notifier_main, arg)) {
		delete arg;
		return -1;
	}
	_notifier_running = true;
	return 0;
}

void
AudioEngine::stop_notifier ()
{
	if (_ended_notifier_joinable && !pthread_equal (pthread_self (), _ended_notifier)) {
		pthread_join (_ended_notifier, nullptr);
		_ended_notifier_joinable = false;
	}
	if (!_notifier_running) {
		return;
	}
	_notifier_running = false;
	_notifier_generation.fetch_add (1);
	sem_post (&_notifier_sem);
	if (pthread_equal (pthread_self (), _notifier_thread)) {
		/* stopped from one of its own handlers: it ends after them */
		_ended_notifier = _notifier_thread;
		_ended_notifier_joinable = true;
		return;
	}
	pthread_join (_notifier_thread, nullptr);
}

void*
AudioEngine::notifier_main (void* arg)
{
	std::pair<AudioEngine*, uint32_t>* a = static_cast<std::pair<AudioEngine*, uint32_t>*> (arg);
	AudioEngine* e = a->first;
	const uint32_t generation = a->second;
	delete a;
	e->notifier_loop (generation);
	return nullptr;
}

void
AudioEngine::notifier_loop (uint32_t generation)
{
	/* looks by itself too, so a notice whose wake-up was missed (or a
	 * noter that does not wake) is told a little later, not never */
	const long period_ns = 250 * 1000 * 1000;
	while (_notifier_generation.load () == generation) {
		struct timespec until;
		clock_gettime (CLOCK_REALTIME, &until);
		until.tv_nsec += period_ns;
		if (until.tv_nsec >= 1000000000L) {
			until.tv_nsec -= 1000000000L;
			++until.tv_sec;
		}
		while (sem_timedwait (&_notifier_sem, &until) != 0 && errno == EINTR) {
		}
		if (_notifier_generation.load () != generation) {
			break;
		}
		_notice_pending.store (false, std::memory_order_release);
		emit_pending_xruns ();
	}
}

void
AudioEngine::ports_changed_callback ()
{
	_ports_changed.store (true);
	wake_notifier ();
}

void
AudioEngine::connection_changed_callback (std::string const& a, std::string const& b, bool connected)
{
	{
		std::lock_guard<std::mutex> lm (_named_changes_lock);
		_named_changes.push_back (std::make_pair (std::make_pair (a, b), connected));
	}
	wake_notifier ();
}

void
AudioEngine::device_list_changed_callback ()
{
	_devices_changed.store (true);
	wake_notifier ();
}

void
AudioEngine::halted_callback (const char* reason)
{
	_died = true;
	/* one halt is told at a time; a second before it was told adds nothing */
	bool told = false;
	if (_halt_noted.compare_exchange_strong (told, true, std::memory_order_acq_rel)) {
		strncpy (_halt_reason, reason ? reason : "", sizeof (_halt_reason) - 1);
		_halt_reason[sizeof (_halt_reason) - 1] = '\0';
		_halt_pending.store (true, std::memory_order_release);
	}
	wake_notifier ();
}

} // namespace SORREL
