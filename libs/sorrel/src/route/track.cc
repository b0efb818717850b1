#include "sorrel/track.h"

#include <kiln/xml++.h>

#include "sorrel/audioengine.h"
#include "sorrel/playlist.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session.h"

namespace SORREL {

Track::Track (Session& s, std::string const& name, PresentationInfo::Flag f, uint32_t n_channels)
	: Route (s, name, f, n_channels)
{
	const samplecnt_t ring = (samplecnt_t) (Config->get_audio_capture_buffer_seconds () * (float) s.sample_rate ());
	_disk_writer.reset (new DiskWriter (s, name, n_channels, ring));
	s.add_disk_writer (_disk_writer);
	_capture_ptrs.assign (n_channels, nullptr);
	_zeros.assign (max_block, 0.f);
	NameChanged.connect_same_thread (_track_connections, [this] () { _disk_writer->set_name (this->name ()); });
}

void
Track::init ()
{
	Route::init ();
	boost::weak_ptr<Route> self = boost::dynamic_pointer_cast<Route> (shared_from_this ());
	_record_enable_control.reset (new RecordEnableControl (self));
	_record_safe_control.reset (new RecordSafeControl (self));
	_monitoring_control.reset (new MonitorControl (self));
	_record_enable_control->Changed.connect_same_thread (
		_track_connections,
		[this] (bool, Kiln::Controllable::GroupControlDisposition) { update_capture_latency (); });
}

std::vector<boost::shared_ptr<AutomationControl>>
Track::own_controls () const
{
	std::vector<boost::shared_ptr<AutomationControl>> c = Route::own_controls ();
	for (auto const& x : { _record_safe_control, boost::shared_ptr<AutomationControl> (_monitoring_control) }) {
		if (x) {
			c.push_back (x);
		}
	}
	return c;
}

boost::shared_ptr<AutomationControl>
Track::control_of_type (AutomationType t) const
{
	return t == MonitoringAutomation ? _monitoring_control : Route::control_of_type (t);
}

MonitorState
Track::monitoring_state () const
{
	MonitorChoice choice = _session.session_monitoring_rt ();
	if (choice == MonitorAuto && _monitoring_control) {
		choice = _monitoring_control->monitoring_choice ();
	}
	switch (choice) {
	case MonitorInput:
		return MonitoringInput;
	case MonitorDisk:
		return MonitoringDisk;
	case MonitorCue:
		return MonitoringCue;
	default:
		break;
	}
	const bool armed = _record_enable_control && _record_enable_control->get_value () > 0.5;
	const bool stopped = !_session.transport_rolling ();
	const bool auto_input = _session.auto_input_rt ();
	bool input;
	if (armed) {
		input = _session.actively_recording () || stopped || !auto_input;
	} else {
		input = stopped && auto_input && _session.talkback_rt ();
	}
	if (!input) {
		return MonitoringDisk;
	}
	return _session.software_monitoring_rt () ? MonitoringInput : MonitoringSilence;
}

Track::~Track ()
{
	if (_playlist && !_playlist_released) {
		_playlist->release ();
	}
}

void
Track::removed_from_session ()
{
	if (_playlist && !_playlist_released) {
		_playlist_released = true;
		_playlist->release ();
	}
}

void
Track::update_capture_latency ()
{
	samplecnt_t in = 0;
	bool from_device = false;
	PortEngine* pe = _session.engine ().port_engine ();
	for (uint32_t c = 0; c < _input->n_ports ().n_audio (); ++c) {
		in = std::max<samplecnt_t> (in, _input->audio (c)->public_latency_range (false).max);
		std::vector<std::string> other;
		_input->audio (c)->get_connections (other);
		for (auto const& o : other) {
			PortEngine::PortHandle h = pe ? pe->get_port_by_name (o) : nullptr;
			from_device |= h && (pe->get_port_flags (h) & IsPhysical);
		}
	}
	/* what comes in from the device went out through it first; what
	 * comes straight from another port did not */
	_alignment_style = _alignment_choice == Automatic             ? (from_device ? ExistingMaterial : CaptureTime)
			   : _alignment_choice == UseExistingMaterial ? ExistingMaterial
								      : CaptureTime;
	samplecnt_t out = 0;
	if (boost::shared_ptr<Route> m = _session.master_out (); m && _alignment_style == ExistingMaterial) {
		for (uint32_t c = 0; c < m->output ()->n_ports ().n_audio (); ++c) {
			if (boost::shared_ptr<AudioPort> p = m->output ()->audio (c)) {
				out = std::max<samplecnt_t> (out, p->public_latency_range (true).max);
			}
		}
	}
	_capture_latency.store (in + out);
}

void
Track::set_align_choice (AlignChoice c, bool force)
{
	if (c == _alignment_choice && !force) {
		return;
	}
	_alignment_choice = c;
	update_capture_latency ();
	_session.set_dirty ();
}

void
Track::capture_inputs (samplepos_t position, pframes_t nframes, bool rolling)
{
	const bool rec = rolling && AudioEngine::in_process_callback () && _session.actively_recording () &&
			 _record_enable_control->get_value () > 0.5;
	/* a run-up before the record point, or what lies outside the punch
	 * range, is heard, not kept */
	const samplecnt_t latency = _capture_latency.load (std::memory_order_relaxed);
	samplepos_t from, to;
	_session.rt_capture_window (latency, from, to);
	const samplepos_t end = position + (samplepos_t) nframes;
	if (!rec || (from >= 0 && from >= end) || (to >= 0 && (to <= position || to <= from))) {
		_disk_writer->end_capture ();
		return;
	}
	const pframes_t skip = from > position ? (pframes_t) (from - position) : 0;
	const pframes_t keep = (pframes_t) ((to >= 0 && to < end ? to : end) - position) - skip;
	for (uint32_t c = 0; c < _capture_ptrs.size (); ++c) {
		Sample const* d = _input->audio (c) ? _input->audio (c)->backend_input (nframes) : nullptr;
		_capture_ptrs[c] = (d ? d : _zeros.data ()) + skip;
	}
	_disk_writer->capture (_capture_ptrs.data (), keep, position + skip, latency);
	_session.wake_disk_writer ();
}

int
Track::use_playlist (boost::shared_ptr<Playlist> p)
{
	if (!p) {
		return -1;
	}
	if (p == _playlist) {
		return 0;
	}
	_session.playlists ().add (p);
	p->use ();
	boost::shared_ptr<Playlist> old = _playlist;
	_playlist = p;
	{
		/* the process thread must not be inside the old one when it goes */
		Glib::Threads::RWLock::WriterLock lm (_processor_lock);
		_rt_playlist.store (p.get ());
	}
	if (old && !_playlist_released) {
		old->release ();
	}
	_playlist_released = false;
	playlist_changed ();
	_session.set_dirty ();
	PlaylistChanged (); /* EMIT SIGNAL */
	return 0;
}

samplepos_t
Track::current_capture_start () const
{
	return _disk_writer->capturing () ? _disk_writer->take_position () : _session.transport_sample ();
}

samplepos_t
Track::current_capture_end () const
{
	return _disk_writer->capturing () ? _disk_writer->take_position () + _disk_writer->captured ()
					  : _session.transport_sample ();
}

int
Track::use_new_playlist ()
{
	std::string base = name ();
	std::string n = base;
	for (int i = 1; _session.playlists ().by_name (n); ++i) {
		n = base + "." + std::to_string (i);
	}
	boost::shared_ptr<Playlist> p (new Playlist (_session, n));
	p->set_orig_track_id (id ());
	return use_playlist (p);
}

XMLNode&
Track::get_state ()
{
	XMLNode& node = Route::get_state ();
	if (_playlist) {
		node.set_property ("audio-playlist", _playlist->id ());
	}
	node.set_property ("alignment-choice", (int) _alignment_choice);
	return node;
}

int
Track::set_state (XMLNode const& node, int version)
{
	if (Route::set_state (node, version)) {
		return -1;
	}
	Kiln::ID pid (uint64_t (0));
	if (node.get_property ("audio-playlist", pid)) {
		boost::shared_ptr<Playlist> p = _session.playlists ().by_id (pid);
		if (!p) {
			throw Session::Failed ("track \"" + name () + "\" uses a playlist (id " + pid.to_s () +
					       ") that the session does not have");
		}
		use_playlist (p);
	}
	int align = Automatic;
	node.get_property ("alignment-choice", align);
	_alignment_choice = align == UseCaptureTime || align == UseExistingMaterial ? (AlignChoice) align : Automatic;
	update_capture_latency ();
	return 0;
}

} // namespace SORREL
