#include "sorrel/session.h"
#include "sorrel/async_midi_port.h"
#include "sorrel/core_selection.h"
#include "sorrel/midi_region.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/rc_configuration.h"
#include "sorrel/session_audition.h"
#include "sorrel/session_bundles.h"
#include "sorrel/session_butler.h"
#include "sorrel/session_click.h"
#include "sorrel/session_directory.h"
#include "sorrel/session_graph.h"
#include "sorrel/session_latency.h"
#include "sorrel/session_loader.h"
#include "sorrel/session_media.h"
#include "sorrel/session_monitor.h"
#include "sorrel/session_ports.h"
#include "sorrel/session_ranges.h"
#include "sorrel/session_record.h"
#include "sorrel/session_render.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/session_routes.h"
#include "sorrel/session_scripts.h"
#include "sorrel/session_sends.h"
#include "sorrel/session_solo.h"
#include "sorrel/session_state.h"
#include "sorrel/session_timecode.h"
#include "sorrel/session_timecode_out.h"
#include "sorrel/session_transport.h"
#include "sorrel/session_undo.h"
#include "sorrel/source_factory.h"
#include "sorrel/tempo.h"
#include "sorrel/transport_master.h"

#include <chrono>
#include <kiln/undo.h>
#include <thread>

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include <glib/gstdio.h>
#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/atomic_file.h>
#include <kiln/error.h>
#include <kiln/file_utils.h>
#include <kiln/tsan_lock.h>
#include <kiln/xml++.h>
#include <kiln/xml_root.h>

#include <martenzeta_version.h>

#include "sorrel/amp.h"
#include "sorrel/audio_file_source.h"
#include "sorrel/audio_region.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/auditioner.h"
#include "sorrel/automation_control.h"
#include "sorrel/bus_profile.h"
#include "sorrel/control_protocol_manager.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/location.h"
#include "sorrel/ltc_generator.h"
#include "sorrel/playlist.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/route_group.h"
#include "sorrel/session_configuration.h"
#include "sorrel/session_metadata.h"
#include "sorrel/session_playlists.h"
#include "sorrel/sorrel.h"
#include "sorrel/speakers.h"
#include "sorrel/user_bundles_state.h"
#include "sorrel/vca_manager.h"

#include "session_lock.h"
#include "state_check.h"
#include "state_text.h"

namespace SORREL {

const int Session::state_format_version = 6000;
Kiln::Signal0<void> Session::Quit;
Kiln::Signal1<void, std::string> Session::Dialog;
Kiln::Signal2<void, samplecnt_t, samplecnt_t> Session::NotifyAboutSampleRateMismatch;
Kiln::Signal3<int, Session*, std::string, DataType> Session::MissingFile;
Kiln::Signal2<void, std::string, std::string> Session::VersionMismatch;
Kiln::Signal0<int> Session::AskAboutPendingState;
Kiln::Signal2<int, samplecnt_t, samplecnt_t> Session::AskAboutSampleRateMismatch;
Kiln::Signal2<void, std::string, std::string> Session::Exported;
bool& Session::_disable_all_loaded_plugins = PluginInsert::disable_all_loaded;
bool& Session::_bypass_all_loaded_plugins = PluginInsert::bypass_all_loaded;

const char*
Session::program_version ()
{
	return SORREL::program_version ();
}

namespace {

/* Absolute, so that file paths made from it stay valid whatever the
 * working folder is later, and never get the folder prefixed twice. */
std::string
session_folder (std::string p)
{
	if (!Glib::path_is_absolute (p)) {
		p = Glib::build_filename (Glib::get_current_dir (), p);
	}
	if (p.empty () || p[p.size () - 1] != '/') {
		p += '/';
	}
	return p;
}

std::string
errno_text ()
{
	return strerror (errno);
}

/* Whether the file at path holds text and no more, read a piece at a
 * time: a big session's state is not read into a second copy of itself.
 * why: what stopped the read, if anything did. */
bool
reads_back_as (std::string const& path, std::string const& text, std::string& why)
{
	why.clear ();
	/* never held up by something put in the file's place */
	const int fd = ::open (path.c_str (), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
	if (fd < 0) {
		why = errno_text ();
		return false;
	}
	std::vector<char> buf ((size_t) 1 << 16);
	size_t at = 0;
	bool same = true;
	while (same) {
		const ssize_t n = ::read (fd, buf.data (), buf.size ());
		if (n < 0 && errno == EINTR) {
			continue;
		}
		if (n < 0) {
			why = errno_text ();
			same = false;
		} else if (n == 0) {
			same = at == text.size ();
			break;
		} else {
			same = (size_t) n <= text.size () - at &&
			       memcmp (buf.data (), text.data () + at, (size_t) n) == 0;
			at += (size_t) n;
		}
	}
	::close (fd);
	return same;
}

void
make_dir (std::string const& d)
{
	if (g_mkdir_with_parents (d.c_str (), 0755) != 0) {
		throw Session::Failed ("Cannot create session folder \"" + d + "\": " + errno_text ());
	}
}

bool
may_write (std::string const& path)
{
	struct stat st;
	return ::stat (path.c_str (), &st) == 0 && (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) &&
	       ::access (path.c_str (), W_OK) == 0;
}

bool
ends_with (std::string const& s, std::string const& end)
{
	return s.size () >= end.size () && s.compare (s.size () - end.size (), end.size (), end) == 0;
}

} // namespace

Session::Session (AudioEngine& engine, std::string const& folder, std::string const& snapshot_name,
		  BusProfile const* bus_profile, std::string const& mix_template)
	: _config (new SessionConfiguration)
	, config (*_config)
	, _engine (engine)
	, _path (session_folder (folder))
	/* the name goes into the state file, which holds UTF-8 only */
	, _name (xml_valid_text (snapshot_name))
	, _snapshot_name (snapshot_name)
	, _sample_rate ((samplecnt_t) engine.sample_rate ())
	, _routes (new SessionRoutes (*this))
	, _playlists (new SessionPlaylists)
	, _media (new SessionMedia (*this))
	, _locations (new Locations (*this))
	, _selection (new CoreSelection (*this))
{
	_loader.reset (new SessionLoader (*this));
	_transport.reset (new SessionTransport (*this));
	_latency.reset (new SessionLatency (*this));
	_graph.reset (new SessionGraph (*this));
	_butler.reset (new SessionButler (*this));
	_state.reset (new SessionState (*this));
	_scripts.reset (new SessionScripts (*this));
	_audition.reset (new SessionAudition (*this));
	_record.reset (new SessionRecord (*this));
	_groups.reset (new SessionRouteGroups (*this));
	/* "." and ".." would put the session's folders beside or above it */
	if (!snapshot_name_usable (snapshot_name)) {
		throw Failed ("\"" + snapshot_name + "\" is not a legal session name");
	}
	/* the ports the session makes are looked at once it is made */
	PortManager::RefreshHold hold (_engine);
	_solo.reset (new SessionSolo (*this));
	_sends.reset (new SessionSends (*this));
	_render.reset (new SessionRender (*this));
	_undo.reset (new SessionUndo (*this));
	_ranges.reset (new SessionRanges (*this));
	_monitor.reset (new SessionMonitor (*this));
	_ports.reset (new SessionPorts (*this));
	_bundles.reset (new SessionBundles (*this));
	_timecode.reset (new SessionTimecode (*this));
	_timecode_out.reset (new SessionTimecodeOut (*this));
	_click.reset (new SessionClick (*this));
	/* before the state is read, which has its connections */
	_click->_click.assign (Route::max_block, 0.f);
	_ports->setup_click_io ();
	_timecode_out->setup_timecode_outputs ();
	/* before any route: their speaker panners pan over it */
	_speakers.reset (new Speakers);
	/* before anything is read: another program may be writing it */
	if (Glib::file_test (_path, Glib::FILE_TEST_IS_DIR)) {
		_lock.reset (new SessionLock (_path));
	}
	/* before any route, so every graph has the workers' schedule; after
	 * the lock, so a refused open starts no thread */
	if (const uint32_t n = ProcessPool::threads_for (Config->get_processor_usage (), ProcessPool::usable_cores ());
	    n > 1) {
		_graph->_process_pool.reset (new ProcessPool (n - 1));
	}
	const std::string state = state_file_path (_snapshot_name);
	if (Glib::file_test (state, Glib::FILE_TEST_EXISTS)) {
		_loader->load_state_file (_snapshot_name);
	} else {
		create_folders ();
		if (!_lock) {
			_lock.reset (new SessionLock (_path));
		}
		/* a damaged defaults file is reported and the built-in defaults stay */
		config.load_state ();
		SessionMetadata::Metadata ()->clear ();
		if (!mix_template.empty ()) {
			_loader->copy_template (mix_template);
		} else if (bus_profile && bus_profile->master_out_channels > 0) {
			_routes->create_master_bus (bus_profile->master_out_channels);
			default_speakers ();
		}
		if (_state->save_state (_snapshot_name)) {
			throw Failed ("Cannot write the session file \"" + state + "\"");
		}
	}
	/* a folder or state file of someone else's, marked read-only (which
	 * holds for the superuser too), or on a read-only disk */
	_state->_writable = may_write (_path) && may_write (state);
	if (_state->_writable) {
		/* a session copied or moved to a folder of another name writes
		 * its new sources under that name; those it has stay where they
		 * are and are found there */
		try {
			create_folders ();
		} catch (Failed const& e) {
			Kiln::warning << e.what () << endmsg;
		}
	}
	set_clean ();
	if (_loader->recovered_pending ()) {
		/* the recovered state is not in the state file yet */
		set_dirty ();
	}
	follow_options ();
	_transport->follow_transport_ranges ();
	/* last: a session that failed to build has no thread to stop */
	_record->start_disk_writer ();
	tempo_map (); /* before the process thread reads it */
	_audition->setup_auditioner ();
	Config->ParameterChanged.connect_same_thread (
		_click->_click_option_connection, [this] (std::string const& p) { _click->click_option_changed (p); });
	_click->click_option_changed ("clicking");
	Config->ParameterChanged.connect_same_thread (_rc_option_connection,
						      [this] (std::string const& p) { rc_option_changed (p); });
	for (char const* p : { "history-depth", "click-sound", "use-click-emphasis" }) {
		rc_option_changed (p);
	}
	_bundles->setup_bundles ();
	_engine.PortRegisteredOrUnregistered.connect_same_thread (_bundles->_physical_bundle_connection,
								  [this] () { _bundles->setup_bundles (); });
	PresentationInfo::Change.connect_same_thread (_routes->_order_connection,
						      [this] (Kiln::PropertyChange const& c) {
							      if (c.contains (Properties::order)) {
								      _routes->reassign_track_numbers ();
							      }
						      });
	_transport->TransportStateChange.connect_same_thread (_transport->_speed_connection,
							      [this] () { _transport->check_track_speed (); });
	_routes->reassign_track_numbers ();
	/* the stages hold the engine's blocks */
	_engine.BufferSizeChanged.connect_same_thread (_graph->_block_size_connection,
						       [this] (pframes_t) { _graph->rebuild_process_graph (false); });
	/* routes connected port to port keep their order, a bus hears what
	 * its input ports are connected to, and a side chain reads its ports
	 * once what feeds them plays first */
	_engine.PortConnectedOrDisconnected.connect_same_thread (
		_graph->_port_order_connection, [this] (std::string const& a, std::string const& b, bool) {
			if (!a.empty () && (!_engine.find_port (a) || !_engine.find_port (b))) {
				return;
			}
			if (_graph->_connection_batch.load () > 0) {
				std::lock_guard<std::mutex> lm (_graph->_batch_lock);
				_graph->_batch_graph = true;
			} else {
				_graph->rebuild_process_graph (false);
			}
		});
	_engine.PortConnectedOrDisconnected.connect_same_thread (
		_graph->_reconnect_connection, [this] (std::string const& a, std::string const& b, bool connected) {
			if (!connected && !a.empty ()) {
				_sends->remove_disconnected_sends (a, b);
			}
			if (_graph->_connection_batch.load () > 0) {
				if (!a.empty ()) {
					std::lock_guard<std::mutex> lm (_graph->_batch_lock);
					_graph->_batch_changes.push_back (std::make_pair (a, b));
				}
				return;
			}
			_graph->port_connection_changed (a, b);
		});
	for (boost::shared_ptr<Route> const& r : *_routes->get_routes ()) {
		if (boost::shared_ptr<MidiTrack> t = boost::dynamic_pointer_cast<MidiTrack> (r)) {
			t->send_initial_program_change ();
		}
	}
	/* from here on a value set by hand is unsaved state, whoever set it
	 * (the engine holds one session at a time); the auditioner's level
	 * is in no state file */
	AutomationControl::ValueSet.connect_same_thread (_option_connections, [this] (AutomationControl const* c) {
		if (_loader->loading () || _deletion_in_progress.load () ||
		    (_audition->_auditioner && _audition->_auditioner->automation_control (c->id ()))) {
			return;
		}
		set_dirty ();
	});
	_butler->start_butler ();
}

SampleFormat
Session::native_file_data_format () const
{
	return config.get_native_file_data_format ();
}

void
Session::set_native_file_data_format (SampleFormat f)
{
	config.set_native_file_data_format (f);
}

Session::~Session ()
{
	_deletion_in_progress.store (true);
	_graph->_block_size_connection.disconnect ();
	_graph->_port_order_connection.disconnect ();
	_graph->_reconnect_connection.disconnect ();
	_ports->_click_port_connection.disconnect ();
	_rc_option_connection.disconnect ();
	_bundles->_physical_bundle_connection.disconnect ();
	/* they ask the timecode part, which goes before them */
	_timecode_out->_timecode_connections.drop_connections ();
	_routes->_order_connection.disconnect ();
	_routes->_number_connections.drop_connections ();
	_transport->_speed_connection.disconnect ();
	/* the peak thread reads our sources and writes into our folder */
	SourceFactory::cancel_peak_work (*this);
	/* the destruction notice; the engine detaches the session on it */
	DropReferences (); /* EMIT SIGNAL */
	_scripts->drop_session_scripts ();
	_butler->stop_butler ();
	_record->stop_disk_writer ();
	{
		boost::shared_ptr<RouteList> w = _routes->_routes.write_copy ();
		w->clear ();
		_routes->_routes.update (w);
	}
	_routes->_routes.flush ();
	{
		boost::shared_ptr<ProcessGraph> g = _graph->_process_graph.write_copy ();
		*g = ProcessGraph ();
		_graph->_process_graph.update (g);
	}
	_graph->_process_graph.flush ();
	_graph->_process_pool.reset ();
	_routes->_master_out.reset ();
	_monitor->_monitor_out.reset ();
	if (_audition->_auditioner) {
		_audition->_auditioner->drop ();
	}
	_audition->_auditioner.reset ();
	_groups->_route_groups.clear ();
	_playlists.reset ();
	{
		Glib::Threads::Mutex::Lock lm (_media->_source_lock);
		_media->_whole_file_regions.clear ();
		_media->_unplaced_regions.clear ();
		_media->_sources.clear ();
	}
	_state.reset ();
	_scripts.reset ();
	_audition.reset ();
	_undo.reset ();
	_ranges.reset ();
	_monitor.reset ();
	_media.reset ();
	_ports.reset ();
	_bundles.reset ();
	_timecode.reset ();
	_record.reset ();
	_groups.reset ();
	/* before the locations, whose signals it follows */
	_transport->_range_connections.drop_connections ();
	_loader.reset ();
	/* last: the routes' feed controls are gone before it */
	_graph->_feed_connections.drop_connections ();
}

/* names and paths */

char
Session::session_name_is_legal (std::string const& n)
{
	static const char illegal[] = { '/', '\\', ':', ';', '\0' };
	for (char c : n) {
		if (strchr (illegal, c) && c != '\0') {
			return c;
		}
	}
	return 0;
}

bool
Session::snapshot_name_usable (std::string const& n)
{
	return !n.empty () && n != "." && n != ".." && !session_name_is_legal (n);
}

TempoMap&
Session::tempo_map ()
{
	if (!_tempo_map) {
		_tempo_map.reset (new TempoMap (_sample_rate));
		_tempo_map->PropertyChanged.connect_same_thread (
			_tempo_map_connection, [this] (Kiln::PropertyChange const&) { tempo_map_changed (); });
	}
	return *_tempo_map;
}

void
Session::tempo_map_changed ()
{
	_locations->tempo_map_changed ();
	for (auto const& r : RegionFactory::region_map (*this)) {
		r.second->follow_tempo_map ();
	}
}

TempoMap const&
Session::tempo_map () const
{
	return const_cast<Session*> (this)->tempo_map ();
}

std::string
Session::midi_path () const
{
	return SessionDirectory (_path).midi_path ();
}

std::string
Session::audio_path () const
{
	return SessionDirectory (_path).sound_path ();
}

std::string
Session::export_path () const
{
	return Glib::build_filename (_path, "export");
}

std::string
Session::state_file_path (std::string const& snapshot) const
{
	return Glib::build_filename (_path, snapshot + statefile_suffix);
}

void
Session::create_folders ()
{
	make_dir (_path);
	make_dir (audio_path ());
	make_dir (export_path ());
	make_dir (Glib::build_filename (_path, "peaks"));
	make_dir (Glib::build_filename (_path, "plugins"));
}

void
Session::default_speakers ()
{
	_speakers->setup_default_speakers (_routes->_master_out ? _routes->_master_out->output ()->n_ports ().n_audio ()
								: 0);
}

/* dirty state */

void
Session::set_dirty ()
{
	if (!_dirty.exchange (true)) {
		DirtyChanged (); /* EMIT SIGNAL */
	}
}

void
Session::set_control_protocol_state (XMLNode* n)
{
	_control_protocol_state.reset (n);
}

void
Session::set_clean ()
{
	if (_dirty.exchange (false)) {
		DirtyChanged (); /* EMIT SIGNAL */
	}
}

/* state */

int
Session::get_info_from_path (std::string const& xmlpath, float& sample_rate, SampleFormat& data_format,
			     std::string& program_version, std::string* why)
{
	auto fail = [&] (std::string const& w) {
		if (why) {
			*why = w;
		}
		return -1;
	};
	if (!Glib::file_test (xmlpath, Glib::FILE_TEST_IS_REGULAR)) {
		return fail ("\"" + xmlpath + "\" is not a regular file");
	}
	/* the header alone: a big session's tree is built once, by the load */
	std::string error;
	std::unique_ptr<XMLNode> const head (xml_read_root (xmlpath, error));
	if (!head) {
		return fail (error);
	}
	if (head->name () != "Session") {
		return fail ("\"" + xmlpath + "\" is not a session file");
	}
	XMLNode const& root = *head;
	float sr;
	if (!root.get_property ("sample-rate", sr) || sr <= 0.f) {
		return fail ("\"" + xmlpath + "\" gives no sample rate");
	}
	sample_rate = sr;
	/* a file that names no format loads with the configuration's default */
	data_format = FormatFloat;
	std::string fmt;
	if (root.get_property ("sample-format", fmt)) {
		sample_format_from_name (fmt, data_format);
	}
	root.get_property ("modified-with", program_version);
	return 0;
}

XMLNode&
Session::get_state ()
{
	return state (true);
}

XMLNode&
Session::get_template ()
{
	return state (false);
}

XMLNode&
Session::state (bool full)
{
	XMLNode* node = new XMLNode ("Session");
	node->set_property ("version", state_format_version);
	node->set_property ("name", _name);
	node->set_property ("sample-rate", _sample_rate);
	/* also read without loading the session (get_info_from_path) */
	node->set_property ("sample-format", std::string (sample_format_name (config.get_native_file_data_format ())));
	node->set_property ("modified-with", std::string (program_version ()));
	node->add_child_nocopy (config.get_state ());

	XMLNode* srcs = node->add_child ("Sources");
	if (full) {
		Glib::Threads::Mutex::Lock lm (_media->_source_lock);
		for (auto const& s : _media->_sources) {
			srcs->add_child_nocopy (s.second->get_state ());
		}
	}
	XMLNode* whole = node->add_child ("Regions");
	if (full) {
		for (boost::shared_ptr<Region> const& r : _media->whole_file_regions ()) {
			whole->add_child_nocopy (r->get_state ());
		}
	}
	XMLNode* unplaced = node->add_child ("UnplacedRegions");
	if (full) {
		for (boost::shared_ptr<Region> const& r : _media->unplaced_regions ()) {
			unplaced->add_child_nocopy (r->get_state ());
		}
	}
	node->add_child_nocopy (full ? _locations->get_state () : *new XMLNode ("Locations"));

	node->add_child_nocopy (tempo_map ().get_state ());
	node->add_child_nocopy (vca_manager ().get_state ());
	node->add_child_nocopy (_speakers->get_state ());
	if (_ports->_click_io) {
		node->add_child ("Click")->add_child_nocopy (_ports->_click_io->get_state ());
	}
	/* a session that never had the port saves as before */
	boost::shared_ptr<AsyncMidiPort> vk;
	{
		std::lock_guard<std::mutex> lm (_ports->_vkbd_lock);
		vk = _ports->_vkbd_port;
	}
	if (vk) {
		node->add_child ("VirtualKeyboard")->add_child_nocopy (vk->get_state ());
	}
	/* a session whose timecode ports go nowhere saves as before */
	std::vector<std::string> tc_connections;
	Port const* const tc_ports[] = { _ports->_mmc_out.get (), _ports->_mtc_out.get (), _ports->_ltc_out.get (),
					 _ports->_mclk_out.get (), _ports->_mmc_in.get () };
	for (Port const* p : tc_ports) {
		p->get_connections (tc_connections);
	}
	if (!tc_connections.empty ()) {
		XMLNode* tc = node->add_child ("TimecodePorts");
		for (Port const* p : tc_ports) {
			tc->add_child_nocopy (p->get_state ());
		}
	}
	node->add_child_nocopy (TransportMasterManager::instance ().get_state ());
	XMLNode* groups = node->add_child ("RouteGroups");
	for (auto const& g : _groups->_route_groups) {
		groups->add_child_nocopy (g->get_state ());
	}

	/* a session without user bundles saves as before */
	XMLNode& ub = user_bundles_state (*this);
	if (ub.children ().empty ()) {
		delete &ub;
	} else {
		node->add_child_nocopy (ub);
	}

	XMLNode* routes = node->add_child ("Routes");
	boost::shared_ptr<RouteList> rl = _routes->get_routes ();
	for (auto const& r : *rl) {
		XMLNode& rn = r->get_state ();
		if (!full) {
			rn.remove_property ("audio-playlist");
		}
		routes->add_child_nocopy (rn);
	}
	if (full) {
		_playlists->add_state (node, true);
	} else {
		node->add_child ("Playlists");
		node->add_child ("UnusedPlaylists");
	}
	if (full) {
		node->add_child_nocopy (_selection->get_state ());
		if (!SessionMetadata::Metadata ()->empty ()) {
			node->add_child_nocopy (SessionMetadata::Metadata ()->get_state ());
		}
	}
	node->add_child_nocopy (*_scripts->session_scripts_state ());
	if (full) {
		if (XMLNode* cp = ControlProtocolManager::instance ().session_state (*this)) {
			node->add_child_nocopy (*cp);
		}
	}
	add_extra_xml_to (*node);
	return *node;
}

int
Session::set_state (XMLNode const& node, int version)
{
	if (node.name () != "Session") {
		return -1;
	}
	std::string n;
	if (node.get_property ("name", n) && !n.empty ()) {
		_name = n;
	}
	samplecnt_t sr;
	if (node.get_property ("sample-rate", sr) && sr > 0) {
		_sample_rate = sr;
	}
	/* build everything aside first: a damaged file changes nothing */
	SessionConfiguration cfg;
	{
		std::unique_ptr<XMLNode> now (&config.get_variables ());
		cfg.set_variables (*now);
	}
	std::string fmt;
	SampleFormat sf;
	if (node.get_property ("sample-format", fmt) && sample_format_from_name (fmt, sf)) {
		/* files written before the session kept its options */
		cfg.set_native_file_data_format (sf);
	}
	if (XMLNode* cn = node.child ("Config")) {
		cfg.set_state (*cn, version);
	}

	TempoMap tempo (_sample_rate);
	if (XMLNode* tn = node.child (TempoMap::xml_state_node_name)) {
		if (tempo.set_state (*tn, version)) {
			return -1;
		}
	}
	tempo_map () = tempo;
	/* the sources are looked for where the file says, and a folder the
	 * user adds while they load is kept with the rest of the file's
	 * options */
	config.set_audio_search_path (cfg.get_audio_search_path ());
	config.set_midi_search_path (cfg.get_midi_search_path ());
	_media->_unknown_processors.clear ();
	std::map<Kiln::ID, boost::shared_ptr<Source>> sources;
	if (XMLNode* sn = node.child ("Sources")) {
		/* each file's header read once for its checks and its channels */
		AudioFileSource::HeadersKept kept;
		for (XMLNode* c : sn->children ("Source")) {
			boost::shared_ptr<Source> s = _loader->source_from_state (*c, node);
			if (s) {
				sources[s->id ()] = s;
			}
		}
	}
	{
		Glib::Threads::Mutex::Lock lm (_media->_source_lock);
		_media->_sources = sources;
	}
	if (AudioSource::_build_peakfiles) {
		for (auto const& s : sources) {
			SourceFactory::setup_peakfile (s.second, true);
		}
	}
	{
		RegionList whole;
		if (XMLNode* rn = node.child ("Regions")) {
			for (XMLNode* c : rn->children ("Region")) {
				std::string type;
				try {
					/* a MIDI file's stands for it in the Sources list too */
					if (c->get_property ("type", type) && type == "midi") {
						whole.push_back (MidiRegion::create (*this, *c));
					} else {
						whole.push_back (AudioRegion::create (*this, *c));
					}
				} catch (std::exception const&) {
					/* its file went in a clean-up: nothing stands for it */
				}
			}
		}
		RegionList unplaced;
		if (XMLNode* un = node.child ("UnplacedRegions")) {
			for (XMLNode* c : un->children ("Region")) {
				std::string type;
				try {
					if (c->get_property ("type", type) && type == "midi") {
						unplaced.push_back (MidiRegion::create (*this, *c));
					} else {
						unplaced.push_back (AudioRegion::create (*this, *c));
					}
				} catch (std::exception const& e) {
					/* a region on a source the session lost is no use to keep */
					Kiln::warning << "A region on no playlist was left out: " << e.what ()
						      << endmsg;
				}
			}
		}
		Glib::Threads::Mutex::Lock lm (_media->_source_lock);
		_media->_whole_file_regions.swap (whole);
		_media->_unplaced_regions.swap (unplaced);
	}
	if (XMLNode* ln = node.child ("Locations")) {
		if (_locations->set_state (*ln, version)) {
			return -1;
		}
	}
	if (XMLNode* pn = node.child ("Playlists")) {
		_playlists->load (*this, *pn);
	}
	if (XMLNode* tn = node.child ("TransportMasters")) {
		TransportMasterManager::instance ().set_state (*tn, version);
	} else {
		TransportMasterManager::instance ().reset ();
	}
	if (XMLNode* pn = node.child ("UnusedPlaylists")) {
		_playlists->load_unused (*this, *pn);
	}
	XMLNode* speakers_node = node.child ("Speakers");
	if (speakers_node && _speakers->set_state (*speakers_node, version)) {
		throw Failed ("the speaker layout in the session file is damaged");
	}
	/* where the click went; an output that will not take it stays as made */
	if (XMLNode const* click = node.child ("Click"); click && _ports->_click_io) {
		if (XMLNode const* io = click->child ("IO")) {
			_ports->_click_io->set_state (*io, version);
		}
	}
	if (XMLNode const* vk = node.child ("VirtualKeyboard")) {
		if (XMLNode const* port = vk->child ("Port")) {
			_ports->vkbd_output_port ()->set_state (*port, version);
		}
	}
	if (XMLNode const* tc = node.child ("TimecodePorts")) {
		for (XMLNode* port : tc->children ("Port")) {
			std::string name;
			port->get_property ("name", name);
			for (Port* p : { (Port*) _ports->_mmc_out.get (), (Port*) _ports->_mtc_out.get (),
					 (Port*) _ports->_ltc_out.get (), (Port*) _ports->_mclk_out.get (),
					 (Port*) _ports->_mmc_in.get () }) {
				if (name == p->name ()) {
					p->set_state (*port, version);
				}
			}
		}
	}
	_loader->load_groups_and_vcas (node, version);
	RouteList rl;
	if (XMLNode* rn = node.child ("Routes")) {
		rl = _loader->routes_from_state (*rn, version);
	}
	_routes->add_routes (rl);
	/* the session's own ports were given their connections before the
	 * routes they lead to had ports */
	_engine.reconnect_ports ();
	if (XMLNode* bn = node.child ("Bundles")) {
		set_user_bundles_state (*this, *bn);
	}
	if (!speakers_node) {
		/* a file from before the session kept one */
		default_speakers ();
	}
	if (XMLNode* sn = node.child ("Selection")) {
		_selection->set_state (*sn, version);
	}

	cfg.set_audio_search_path (config.get_audio_search_path ());
	cfg.set_midi_search_path (config.get_midi_search_path ());
	{
		std::unique_ptr<XMLNode> loaded (&cfg.get_variables ());
		config.set_variables (*loaded);
	}
	/* a session made from a template keeps the template's description */
	if (XMLNode* mn = node.child (SessionMetadata::xml_node_name)) {
		SessionMetadata::Metadata ()->set_state (*mn);
	} else {
		SessionMetadata::Metadata ()->clear ();
		if (XMLNode* dn = node.child ("description")) {
			SessionMetadata::Metadata ()->set_description (dn->child_content ());
		}
	}
	/* last: a script may look for anything else the session holds */
	if (XMLNode* sn = node.child ("Scripts")) {
		_scripts->load_session_scripts (*sn);
	}
	/* the surfaces take theirs when they are handed the session */
	XMLNode const* cp = node.child ("ControlProtocols");
	_control_protocol_state.reset (cp ? new XMLNode (*cp) : nullptr);
	save_extra_xml (node);
	return 0;
}

void
Session::keep_backup (std::string const& path)
{
	if (!Glib::file_test (path, Glib::FILE_TEST_IS_REGULAR)) {
		return;
	}
	/* made aside and renamed over the old backup, so that a backup
	 * exists at every instant, whenever the program stops */
	const std::string bak = path + backup_suffix;
	const std::string bak_tmp = bak + temp_suffix;
	::unlink (bak_tmp.c_str ());
	if (::link (path.c_str (), bak_tmp.c_str ()) != 0) {
		/* a file system without hard links */
		std::string text, why;
		if (!Kiln::read_regular_file (path, text, why) ||
		    !Kiln::write_file_atomically (bak, text, why, Kiln::AtomicFile::fixed_temporary)) {
			Kiln::warning << "Cannot keep a backup of \"" << path << "\": " << why << endmsg;
		}
	} else if (::rename (bak_tmp.c_str (), bak.c_str ()) != 0) {
		Kiln::warning << "Cannot keep a backup of \"" << path << "\": " << errno_text () << endmsg;
	}
	/* rename leaves both names when they are links to one file already */
	::unlink (bak_tmp.c_str ());
}

int
Session::write_state_atomically (XMLNode const& root, std::string const& path, bool backup)
{
	/* a device, a FIFO or a folder (or a link to one) in the file's place
	 * is not ours to replace, nor in its backup's */
	std::string refused;
	if (!Kiln::may_replace_file (path, refused) ||
	    (backup && !Kiln::may_replace_file (path + backup_suffix, refused))) {
		Kiln::error << "The session was not saved: " << refused << endmsg;
		return -1;
	}
	const std::string tmp = path + temp_suffix;
	/* checked as the loader would read it: a state it would refuse never
	 * replaces one it takes. The text reads back as the tree it was made
	 * from, so the tree is checked, and the file against the text. */
	std::string why;
	const std::string text = state_to_checked_text (root, why);
	if (why.empty ()) {
		why = state_error (root, state_format_version);
	}
	if (!why.empty ()) {
		Kiln::error << "The session was not saved to \"" << path
			    << "\", which is left as it was: what it would write would not load (" << why << ")"
			    << endmsg;
		return -1;
	}
	Kiln::AtomicFile file (path, Kiln::AtomicFile::fixed_temporary);
	if (!file.open (why) || !file.write (text, why)) {
		Kiln::error << "Cannot write session file \"" << tmp << "\": " << why << endmsg;
		return -1;
	}
	if (!reads_back_as (file.temporary_path (), text, why)) {
		Kiln::error << "Cannot write session file \"" << tmp << "\": it does not read back as written"
			    << (why.empty () ? std::string () : " (" + why + ")") << endmsg;
		return -1;
	}
	if (backup) {
		keep_backup (path);
	}
	if (!file.commit (why)) {
		Kiln::error << "Cannot save the session: " << why << endmsg;
		return -1;
	}
	return 0;
}

void
Session::remove_stale_temporary_files ()
{
	/* what saves stopped half-way left behind (a kill, a power cut) */
	try {
		Glib::Dir d (_path);
		const std::string history_temp = std::string (history_suffix) + temp_suffix;
		for (auto it = d.begin (); it != d.end (); ++it) {
			std::string f = *it;
			const std::string name = f;
			/* six characters of mkstemp's and the dot before them */
			auto unique_at_end = [] (std::string const& t) {
				return t.size () > 7 && t[t.size () - 7] == '.' &&
				       std::all_of (t.end () - 6, t.end (),
						    [] (char c) { return isalnum ((unsigned char) c); });
			};
			/* the history's file is written through a temporary of its
			 * own, named as mkstemps names it, before its suffix
			 * (<name>.history.XXXXXX.tmp); older saves put it after */
			if (unique_at_end (f) && ends_with (f.substr (0, f.size () - 7), history_temp)) {
				f.resize (f.size () - 7);
			}
			if (!ends_with (f, temp_suffix)) {
				continue;
			}
			std::string stem = f.substr (0, f.size () - strlen (temp_suffix));
			if (unique_at_end (stem) && ends_with (stem.substr (0, stem.size () - 7), history_suffix)) {
				stem.resize (stem.size () - 7);
			}
			if (stem.find (statefile_suffix) == std::string::npos && !ends_with (stem, pending_suffix) &&
			    !ends_with (stem, history_suffix)) {
				continue;
			}
			const std::string p = Glib::build_filename (_path, name);
			if (Glib::file_test (p, Glib::FILE_TEST_IS_REGULAR)) {
				::unlink (p.c_str ());
			}
		}
	} catch (Glib::Error const&) {
	}
}

} // namespace SORREL
