/* Loading a session's state: its file or a template, its groups, routes
 * and sources. Sources whose files are not where the session file says:
 * asking the user, looking again, or standing in with silence (audio) or
 * no notes (MIDI) so that nothing of the session is lost. */
#include "sorrel/session_loader.h"
#include "sorrel/file_source.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"

#include <algorithm>
#include <set>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/atomic_file.h>
#include <kiln/error.h>
#include <kiln/file_utils.h>
#include <kiln/xml++.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/audio_track.h"
#include "sorrel/audioengine.h"
#include "sorrel/filename_extensions.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/midi_source.h"
#include "sorrel/midi_track.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/route_group.h"
#include "sorrel/session_directory.h"
#include "sorrel/session_route_groups.h"
#include "sorrel/silent_file_source.h"
#include "sorrel/tape_keep.h"
#include "sorrel/template_utils.h"
#include "sorrel/unknown_processor.h"
#include "sorrel/vca_manager.h"

#include "state_check.h"

namespace SORREL {

namespace {

/* Calls f with every Region node of the state that uses the source. The
 * whole-file regions ("Regions") stand for files and play nothing. */
template <typename F>
void
each_use (XMLNode const& node, Kiln::ID const& source, F const& f)
{
	if (node.name () == "Regions") {
		return;
	}
	if (node.name () == "Region") {
		for (uint32_t n = 0;; ++n) {
			Kiln::ID sid (uint64_t (0));
			if (!node.get_property (("source-" + std::to_string (n)).c_str (), sid)) {
				break;
			}
			if (sid == source) {
				f (node);
				break;
			}
		}
	}
	for (XMLNode const* c : node.children ()) {
		each_use (*c, source, f);
	}
}

/* How far into the source the regions of the state reach, by the two
 * properties that place a region in it (samples, or beats for MIDI): the
 * length of a stand-in when the session file does not record the file's
 * own. */
template <typename T>
T
longest_use (XMLNode const& session, Kiln::ID const& source, char const* start_key, char const* length_key)
{
	T most = 0;
	each_use (session, source, [&] (XMLNode const& r) {
		T start = 0;
		T length = 0;
		r.get_property (start_key, start);
		r.get_property (length_key, length);
		most = std::max (most, std::max<T> (0, start) + std::max<T> (0, length));
	});
	return most;
}

/* A source that no region of the state uses and whose file a clean-up
 * moved to the dead folder: nothing is lost without it, so nobody is
 * asked. */
bool
unused_and_cleaned (Session const& s, XMLNode const& session, XMLNode const& source, std::string const& path)
{
	if (Glib::file_test (path, Glib::FILE_TEST_EXISTS) ||
	    !Glib::file_test (
		    Glib::build_filename (SessionDirectory (s.path ()).dead_path (), Glib::path_get_basename (path)),
		    Glib::FILE_TEST_EXISTS)) {
		return false;
	}
	Kiln::ID id (uint64_t (0));
	if (!source.get_property ("id", id)) {
		return false;
	}
	bool used = false;
	each_use (session, id, [&] (XMLNode const&) { used = true; });
	return !used;
}

const char*
kind_of (DataType type)
{
	return type == DataType (DataType::MIDI) ? "MIDI" : "audio";
}

/* the largest id in a state tree, so that new objects never reuse one */
uint64_t
max_id (XMLNode const& node)
{
	uint64_t m = 0;
	Kiln::ID id (uint64_t (0));
	if (node.get_property ("id", id)) {
		m = id.get_id ();
	}
	for (XMLNode* c : node.children ()) {
		m = std::max (m, max_id (*c));
	}
	return m;
}

/* the kinds a route's presentation flags give it */
const uint32_t route_kinds = PresentationInfo::Route | PresentationInfo::MasterOut | PresentationInfo::MonitorOut |
			     PresentationInfo::FoldbackBus | PresentationInfo::Auditioner;

uint32_t
route_flags (XMLNode const& route)
{
	PresentationInfo pi;
	if (XMLNode* pn = route.child ("PresentationInfo")) {
		pi.set_state (*pn, Kiln::Stateful::loading_state_version);
	}
	return pi.flags ();
}

/* The route of a state whose master bus lost its presentation flags: with
 * no master among the routes, the one without a kind (or taken for a
 * plain bus) that runs the master's strip, or has no kind and the
 * master's name. Null when there is none. */
XMLNode const*
lost_master (XMLNode const& routes)
{
	XMLNodeList const rl = routes.children ("Route");
	for (XMLNode const* r : rl) {
		if (route_flags (*r) & PresentationInfo::MasterOut) {
			return 0;
		}
	}
	for (XMLNode const* r : rl) {
		const uint32_t kind = route_flags (*r) & route_kinds;
		if (kind != 0 && kind != PresentationInfo::AudioBus) {
			continue;
		}
		bool master_strip = false;
		for (XMLNode const* p : r->children ("Processor")) {
			std::string label;
			master_strip = master_strip ||
				       (p->get_property ("label", label) && label.rfind ("plugin_master_", 0) == 0);
		}
		std::string name;
		r->get_property ("name", name);
		if (master_strip || (kind == 0 && name == "Master")) {
			return r;
		}
	}
	return 0;
}

} // namespace

SessionLoader::SessionLoader (Session& s)
	: _session (s)
{
}

SessionLoader::~SessionLoader () = default;

void
Session::note_repair (std::string const& kind)
{
	if (_loader) {
		_loader->note_repair (kind);
	}
}

std::vector<std::string> const&
Session::load_repairs () const
{
	return _loader->load_repairs ();
}

void
SessionLoader::load_state_file (std::string const& snapshot)
{
	std::string file = _session.state_file_path (snapshot);
	if (!Glib::file_test (file, Glib::FILE_TEST_IS_REGULAR)) {
		throw Session::Failed ("Session file \"" + file + "\" is not a regular file");
	}
	/* state saved while the session was open and never saved properly:
	 * the program or the computer stopped */
	const std::string pending = Glib::build_filename (_session._path, snapshot + pending_suffix);
	if (Glib::file_test (pending, Glib::FILE_TEST_IS_REGULAR)) {
		boost::optional<int> r = Session::AskAboutPendingState (); /* EMIT SIGNAL */
		if (r && *r == 1) {
			file = pending;
			_recovered_pending = true;
		} else if (r) {
			::unlink (pending.c_str ());
		}
	}
	XMLTree tree;
	if (!tree.read (file) || !tree.root ()) {
		throw Session::Failed ("Could not understand session file \"" + file + "\": " + tree.error_message () +
				       " (a backup of the previous state may be in \"" + file + backup_suffix + "\")");
	}
	XMLNode const& root = *tree.root ();
	const std::string why = state_error (root, Session::state_format_version);
	if (!why.empty ()) {
		throw Session::Failed ("Session file \"" + file + "\" cannot be loaded: " + why);
	}
	/* the load goes on without them, and the next save keeps what it made */
	_load_repairs.clear ();
	for (std::string const& p : state_value_problems (root)) {
		_load_repairs.push_back ("Session file \"" + file + "\": " + p);
		Kiln::warning << _load_repairs.back () << endmsg;
	}
	int version = 0;
	root.get_property ("version", version);
	Kiln::ID::init_counter (max_id (root) + 1);
	samplecnt_t file_rate = 0;
	if (root.get_property ("sample-rate", file_rate) && file_rate > 0 &&
	    (float) file_rate != _session._engine.sample_rate ()) {
		const samplecnt_t engine_rate = (samplecnt_t) _session._engine.sample_rate ();
		if (!Session::AskAboutSampleRateMismatch.empty ()) {
			boost::optional<int> r =
				Session::AskAboutSampleRateMismatch (file_rate, engine_rate); /* EMIT SIGNAL */
			if (r && *r != 0) {
				throw Session::Failed ("Session \"" + file + "\" was made at " +
						       std::to_string (file_rate) + " Hz but the engine runs at " +
						       std::to_string (engine_rate) + " Hz: not loaded");
			}
		}
		Kiln::warning << "Session \"" << file << "\" was made at " << file_rate << " Hz but the engine runs at "
			      << engine_rate << " Hz: it will play at the wrong speed" << endmsg;
		if (Session::AskAboutSampleRateMismatch.empty ()) {
			Session::NotifyAboutSampleRateMismatch (file_rate, engine_rate); /* EMIT SIGNAL */
		}
	}
	give_back_tapes ();
	_repairs.clear ();
	_loading = true;
	try {
		if (_session.set_state (root, version)) {
			throw Session::Failed ("Session file \"" + file + "\" is damaged");
		}
	} catch (std::exception const& e) {
		_loading = false;
		throw Session::Failed (std::string ("Cannot load session \"") + file + "\": " + e.what ());
	}
	_loading = false;
	for (auto const& r : _repairs) {
		_load_repairs.push_back ("Session file \"" + file + "\" was repaired while loading: " + r.first + " (" +
					 std::to_string (r.second) + (r.second == 1 ? " time)" : " times)"));
		Kiln::warning << _load_repairs.back () << endmsg;
	}
	_repairs.clear ();
	if (version < Session::state_format_version) {
		keep_older_state_file (file, version);
	}
}

void
SessionLoader::give_back_tapes ()
{
	const std::string folder = _session.audio_path ();
	std::vector<std::string> keeps;
	try {
		Glib::Dir d (folder);
		for (std::string const& n : d) {
			if (!TapeKeep::tape_of (n).empty ()) {
				keeps.push_back (Glib::build_filename (folder, n));
			}
		}
	} catch (Glib::Error const&) {
		return; // no audio folder: no tapes
	}
	std::sort (keeps.begin (), keeps.end ());
	for (std::string const& k : keeps) {
		std::string why;
		if (TapeKeep::restore (k, why)) {
			_load_repairs.push_back ("The tape \"" + TapeKeep::tape_of (k) +
						 "\" got back what a take that did not end went over");
		} else {
			_load_repairs.push_back ("The tape \"" + TapeKeep::tape_of (k) +
						 "\" cannot get back what a take that did not end went over: " + why);
		}
		Kiln::warning << _load_repairs.back () << endmsg;
	}
}

void
SessionLoader::copy_template (std::string const& mix_template)
{
	std::string file = Glib::file_test (mix_template, Glib::FILE_TEST_IS_DIR)
				   ? session_template_state_file (mix_template)
				   : mix_template;
	if (file.empty () || !Glib::file_test (file, Glib::FILE_TEST_IS_REGULAR)) {
		throw Session::Failed ("Session template \"" + mix_template + "\" has no state file");
	}
	XMLTree tree;
	if (!tree.read (file) || !tree.root ()) {
		throw Session::Failed ("Could not understand session template \"" + file +
				       "\": " + tree.error_message ());
	}
	XMLNode root (*tree.root ());
	/* the new session keeps its own name */
	root.set_property ("name", _session._name);
	Kiln::ID::init_counter (max_id (root) + 1);
	if (_session.set_state (root, Session::state_format_version)) {
		throw Session::Failed ("Session template \"" + file + "\" is damaged");
	}
}

void
SessionLoader::keep_older_state_file (std::string const& file, int version)
{
	/* the next save rewrites the file in this format: older versions of
	 * the program keep a copy they can read */
	const std::string backup = file + "." + std::to_string (version) + backup_suffix;
	std::string text;
	std::string why;
	if (!Kiln::may_replace_file (backup, why) || !Kiln::read_regular_file (file, text, why)) {
		Kiln::warning << "Cannot keep a copy of the older session file \"" << file << "\": " << why << endmsg;
		return;
	}
	if (!Kiln::write_file_atomically (backup, text, why, Kiln::AtomicFile::fixed_temporary)) {
		Kiln::warning << "Cannot keep a copy of the older session file \"" << file << "\" as \"" << backup
			      << "\": " << why << endmsg;
		return;
	}
	Session::VersionMismatch (file, backup); /* EMIT SIGNAL */
}

void
SessionLoader::note_repair (std::string const& kind)
{
	if (!_loading) {
		return;
	}
	for (auto& r : _repairs) {
		if (r.first == kind) {
			++r.second;
			return;
		}
	}
	_repairs.push_back (std::make_pair (kind, 1u));
}

void
SessionLoader::load_groups_and_vcas (XMLNode const& node, int version)
{
	_session.vca_manager ().clear ();
	if (XMLNode* vn = node.child ("VCAManager")) {
		if (_session.vca_manager ().set_state (*vn, version)) {
			throw Session::Failed ("the VCA masters in the session file are damaged");
		}
	}
	_session._groups->_route_groups.clear ();
	if (XMLNode* gn = node.child ("RouteGroups")) {
		for (XMLNode* c : gn->children ("RouteGroup")) {
			std::unique_ptr<RouteGroup> g (new RouteGroup (_session, std::string ()));
			g->set_state (*c, version);
			/* two of one name could not be told apart by their members */
			if (!g->name ().empty () && !_session.groups ().route_group_by_name (g->name ())) {
				_session._groups->_route_groups.push_back (std::move (g));
			}
		}
	}
}

boost::shared_ptr<Route>
SessionLoader::route_from_state (XMLNode const& node, int version, bool lost_master)
{
	std::string name;
	node.get_property ("name", name);
	std::string repair;
	uint32_t const channels = route_channels (node, repair);
	if (!repair.empty ()) {
		note_repair (repair);
	}
	int mix_bus = 0;
	node.get_property ("mix-bus", mix_bus);
	PresentationInfo pi;
	if (XMLNode* pn = node.child ("PresentationInfo")) {
		pi.set_state (*pn, version);
	}
	/* a master that lost its flags would load as a plain bus, be saved so
	 * and leave nothing to export */
	std::unique_ptr<XMLNode> repaired;
	if (lost_master || !(pi.flags () & route_kinds)) {
		note_repair (lost_master ? "the master bus had lost its kind and was recognised by its strip or name"
					 : "a route without a kind was loaded as a bus");
		pi.set_flags (
			PresentationInfo::Flag (lost_master ? (pi.flags () & ~route_kinds) | PresentationInfo::MasterOut
							    : pi.flags () | PresentationInfo::AudioBus));
		/* the route's own state gives it its flags again */
		repaired.reset (new XMLNode (node));
		XMLNode* pn = repaired->child ("PresentationInfo");
		if (!pn) {
			pn = repaired->add_child ("PresentationInfo");
		}
		pn->set_property ("flags", (uint32_t) pi.flags ());
	}
	XMLNode const& state = repaired ? *repaired : node;
	const std::string why = route_state_error (name, channels, mix_bus);
	if (!why.empty ()) {
		throw Session::Failed (why);
	}
	boost::shared_ptr<Route> r;
	if (pi.flags () & PresentationInfo::AudioTrack) {
		r.reset (new AudioTrack (_session, name, channels));
	} else if (pi.flags () & PresentationInfo::MidiTrack) {
		r.reset (new MidiTrack (_session, name, channels));
	} else {
		r.reset (new Route (_session, name, pi.flags (), channels));
		r->set_mix_bus_number (mix_bus);
	}
	r->init ();
	if (r->set_state (state, version)) {
		throw Session::Failed ("a route in the session file is damaged (\"" + name + "\")");
	}
	/* tracks of a template come without their playlists */
	boost::shared_ptr<Track> t = boost::dynamic_pointer_cast<Track> (r);
	if (t && !t->playlist ()) {
		t->use_new_playlist ();
	}
	return r;
}

RouteList
SessionLoader::routes_from_state (XMLNode const& routes, int version)
{
	RouteList rl;
	XMLNode const* master = lost_master (routes);
	std::set<Kiln::ID> ids;
	for (XMLNode* c : routes.children ("Route")) {
		boost::shared_ptr<Route> r = route_from_state (*c, version, c == master);
		/* a second route of one id would be saved so again, and what
		 * names the id would reach either */
		if (!ids.insert (r->id ()).second) {
			std::string const repair = "the route \"" + r->name () + "\" had the id " + r->id ().to_s () +
						   " of another: it has a new one";
			r->reset_id ();
			ids.insert (r->id ());
			note_repair (repair);
		}
		rl.push_back (r);
	}
	return rl;
}

boost::shared_ptr<Source>
SessionLoader::source_from_state (XMLNode const& node, XMLNode const& session)
{
	std::string type;
	if (node.get_property ("type", type) && type == "midi") {
		return midi_source_from_state (node, session);
	}
	return audio_source_from_state (node, session);
}

std::string
SessionLoader::ask_for_missing_file (std::string const& path, DataType type)
{
	const std::string kind = kind_of (type);
	/* a FIFO or a device would block the reader or never end; an audio
	 * file that does not read as one (empty, cut in its header, another
	 * kind of file) would stop the whole load */
	auto usable = [type] (std::string const& p, std::string& why) {
		if (!Glib::file_test (p, Glib::FILE_TEST_IS_REGULAR)) {
			why = "it is not a regular file";
			return false;
		}
		SoundFileInfo info;
		if (type == DataType (DataType::AUDIO) && !AudioFileSource::get_soundfile_info (p, info, why)) {
			why = "it cannot be read as audio (" + why + ")";
			return false;
		}
		return true;
	};
	/* ask until the file is there or the user gives up on it; "look
	 * again" asks once more for as long as the file stays away */
	bool told = false;
	for (;;) {
		std::string why;
		if (usable (path, why)) {
			return path;
		}
		if (Glib::file_test (path, Glib::FILE_TEST_EXISTS) && !told) {
			Kiln::warning << kind << " file \"" << path << "\" is there, but " << why
				      << ": it is taken as missing" << endmsg;
			told = true;
		}
		/* where the user pointed: the replacement folder, then the
		 * folders of the search path */
		std::vector<std::string> elsewhere = _session._media->source_search_path (type);
		if (!_session._media->_missing_file_replacement.empty ()) {
			elsewhere.insert (elsewhere.begin (), _session._media->_missing_file_replacement);
		}
		for (std::string const& folder : elsewhere) {
			const std::string alt = Glib::build_filename (folder, Glib::path_get_basename (path));
			std::string unused;
			if (alt != path && usable (alt, unused)) {
				Kiln::info << (type == DataType (DataType::MIDI) ? "MIDI" : "Audio") << " file \""
					   << path << "\" was found as \"" << alt << "\"" << endmsg;
				return alt;
			}
		}
		/* the channels of one file are sources of their own: asked once */
		if (_skip_missing_files || _skipped_missing_files.count (path)) {
			return std::string ();
		}
		boost::optional<int> r = Session::MissingFile (&_session, path, type); /* EMIT SIGNAL */
		if (!r) {
			throw Session::Failed (kind + " file \"" + path + "\" is missing");
		}
		if (*r == 0) {
			continue;
		}
		if (*r == -1) {
			_skipped_missing_files.insert (path);
			return std::string ();
		}
		if (*r == 3) {
			_skip_missing_files = true;
			return std::string ();
		}
		throw Session::Failed (kind + " file \"" + path +
				       "\" is missing and loading was stopped; put the file back, "
				       "or skip it when asked, and load the session again");
	}
}

void
SessionLoader::report_changed_file (AudioFileSource const& src, XMLNode const& node)
{
	/* another file put in its place: its regions may play other audio,
	 * at another speed, or be cut short */
	samplecnt_t length = 0;
	float rate = 0.f;
	std::string what;
	if (node.get_property ("length", length) && length != src.length ()) {
		what += ", " + std::to_string (src.length ()) + " samples where the session recorded " +
			std::to_string (length);
	}
	if (node.get_property ("sample-rate", rate) && rate > 0.f && rate != src.sample_rate ()) {
		what += ", " + std::to_string ((int) src.sample_rate ()) + " Hz where the session recorded " +
			std::to_string ((int) rate) + " Hz";
	}
	int channels = 1;
	node.get_property ("channels", channels);
	if (src.file_channels () != channels) {
		what += ", " + std::to_string (src.file_channels ()) + " channels where the session recorded " +
			std::to_string (channels);
	}
	if (!what.empty ()) {
		_load_repairs.push_back ("Audio file \"" + src.path () +
					 "\" is not the one the session recorded: it has " + what.substr (2));
		Kiln::warning << _load_repairs.back () << endmsg;
	}
}

boost::shared_ptr<Source>
SessionLoader::audio_source_from_state (XMLNode const& node, XMLNode const& session)
{
	std::string name;
	if (!node.get_property ("name", name) || name.empty ()) {
		throw Session::Failed ("a source in the session file has no name");
	}
	std::string file;
	if (!node.get_property ("file", file) || file.empty ()) {
		file = name;
	}
	/* resolved once: a name found in several folders is asked about once */
	const std::string path = FileSource::find (_session, DataType::AUDIO, file);
	if (unused_and_cleaned (_session, session, node, path)) {
		return boost::shared_ptr<Source> ();
	}

	const uint16_t channel = AudioFileSource::channel_from_state (node);
	std::string found = ask_for_missing_file (path, DataType::AUDIO);
	SoundFileInfo info;
	std::string why;
	bool told = false;
	if (!found.empty () && channel > 0 && AudioFileSource::get_soundfile_info (found, info, why) &&
	    channel >= info.channels) {
		/* another file in its place, without the channel the session
		 * used: its regions keep their place and play silence */
		Kiln::warning << "Audio file \"" << found << "\" has " << info.channels
			      << " channel(s) where the session uses channel " << channel + 1
			      << ": its regions of that channel play silence" << endmsg;
		found.clear ();
		told = true;
	}
	if (!found.empty ()) {
		boost::shared_ptr<AudioFileSource> src (new AudioFileSource (_session, found, channel));
		src->set_state (node, 0);
		report_changed_file (*src, node);
		return src;
	}

	Kiln::ID id (uint64_t (0));
	node.get_property ("id", id);
	samplecnt_t length = 0;
	const bool known = node.get_property ("length", length) && length >= 0;
	if (!known) {
		length = longest_use<samplecnt_t> (session, id, "start", "length");
		Kiln::warning << "Audio file \"" << path << "\" is missing and the session file does not record its "
			      << "length: its regions keep their own lengths and play silence" << endmsg;
	} else if (!told) {
		Kiln::warning << "Audio file \"" << path << "\" is missing: its regions play silence" << endmsg;
	}
	float rate = 0.f;
	if (!node.get_property ("sample-rate", rate) || !(rate > 0.f)) {
		rate = (float) _session._sample_rate;
	}
	boost::shared_ptr<SilentFileSource> src (new SilentFileSource (_session, name, path, length, rate, known));
	int file_channels = 0;
	node.get_property ("channels", file_channels);
	src->set_channel (channel, file_channels);
	src->set_state (node, 0);
	return src;
}

boost::shared_ptr<Source>
SessionLoader::midi_source_from_state (XMLNode const& node, XMLNode const& session)
{
	std::string name;
	node.get_property ("name", name);
	std::string file;
	if (!node.get_property ("file", file) || file.empty ()) {
		throw Session::Failed ("MIDI source \"" + name + "\" names no file");
	}
	const std::string path = FileSource::find (_session, DataType::MIDI, file);
	if (unused_and_cleaned (_session, session, node, path)) {
		return boost::shared_ptr<Source> ();
	}

	const std::string found = ask_for_missing_file (path, DataType::MIDI);
	if (!found.empty ()) {
		return boost::shared_ptr<Source> (new MidiSource (_session, node, found));
	}

	double beats = 0;
	const bool known = node.get_property ("length-beats", beats) && beats >= 0;
	Horolog::Beats length = Horolog::Beats::from_double (beats);
	if (!known) {
		Kiln::ID id (uint64_t (0));
		node.get_property ("id", id);
		length = Horolog::Beats::from_double (longest_use<double> (session, id, "start-beats", "length-beats"));
		Kiln::warning << "MIDI file \"" << path << "\" is missing and the session file does not record its "
			      << "length: its regions keep their own lengths and play no notes" << endmsg;
	} else {
		Kiln::warning << "MIDI file \"" << path << "\" is missing: its regions play no notes" << endmsg;
	}
	return boost::shared_ptr<Source> (new MidiSource (_session, node, path, length, known));
}

boost::shared_ptr<Processor>
Session::processor_from_state (XMLNode const& node, uint32_t channels, int version)
{
	std::string type, label, uid, name;
	node.get_property ("type", type);
	node.get_property ("label", label);
	node.get_property ("unique-id", uid);
	node.get_property ("name", name);
	if (_disable_all_loaded_plugins) {
		/* not even instantiated, yet kept: the next save must not lose it */
		return boost::shared_ptr<Processor> (new UnknownProcessor (*this, node));
	}
	if (type == "ladspa" && !label.empty ()) {
		/* the plug-ins as the last scan found them */
		for (auto const& info : PluginManager::instance ().ladspa_plugin_info ()) {
			if (info->unique_id != uid) {
				continue;
			}
			const std::string library = info->path;
			const double rate = (double) _sample_rate;
			try {
				boost::shared_ptr<PluginInsert> pi (new PluginInsert (
					*this, name,
					[library, label, rate, uid] () {
						return boost::shared_ptr<Plugin> (
							new LadspaPlugin (library, label, rate, uid));
					},
					channels));
				pi->set_state (node, version);
				return pi;
			} catch (std::exception const& e) {
				Kiln::warning << "Plug-in \"" << name << "\" (" << library
					      << ") cannot be used: " << e.what () << endmsg;
			}
		}
	}
	if (name.empty ()) {
		name = label.empty () ? std::string ("unknown plug-in") : label;
	}
	if (std::find (_media->_unknown_processors.begin (), _media->_unknown_processors.end (), name) ==
	    _media->_unknown_processors.end ()) {
		_media->_unknown_processors.push_back (name);
	}
	return boost::shared_ptr<Processor> (new UnknownProcessor (*this, node));
}

} // namespace SORREL
