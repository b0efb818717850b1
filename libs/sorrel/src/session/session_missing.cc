/* Sources whose files are not where the session file says: asking the
 * user, looking again, or standing in with silence (audio) or no notes
 * (MIDI) so that nothing of the session is lost. */
#include "sorrel/file_source.h"
#include "sorrel/session.h"
#include "sorrel/session_media.h"

#include <algorithm>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/error.h>
#include <kiln/xml++.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/ladspa_plugin.h"
#include "sorrel/midi_source.h"
#include "sorrel/plugin_insert.h"
#include "sorrel/plugin_manager.h"
#include "sorrel/session_directory.h"
#include "sorrel/silent_file_source.h"
#include "sorrel/unknown_processor.h"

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

/* How far into the source the regions of the state reach: the length of
 * a stand-in when the session file does not record the file's own. */
samplecnt_t
longest_use (XMLNode const& session, Kiln::ID const& source)
{
	samplecnt_t most = 0;
	each_use (session, source, [&] (XMLNode const& r) {
		samplepos_t start = 0;
		samplecnt_t length = 0;
		r.get_property ("start", start);
		r.get_property ("length", length);
		most = std::max (most, std::max<samplepos_t> (0, start) + std::max<samplecnt_t> (0, length));
	});
	return most;
}

/* The same in beats, for MIDI regions. */
Horolog::Beats
longest_use_beats (XMLNode const& session, Kiln::ID const& source)
{
	double most = 0;
	each_use (session, source, [&] (XMLNode const& r) {
		double start = 0;
		double length = 0;
		r.get_property ("start-beats", start);
		r.get_property ("length-beats", length);
		most = std::max (most, std::max (0.0, start) + std::max (0.0, length));
	});
	return Horolog::Beats::from_double (most);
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

} // namespace

std::string
Session::ask_for_missing_file (std::string const& path, DataType type)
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
		std::vector<std::string> elsewhere = _media->source_search_path (type);
		if (!_media->_missing_file_replacement.empty ()) {
			elsewhere.insert (elsewhere.begin (), _media->_missing_file_replacement);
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
		boost::optional<int> r = MissingFile (this, path, type); /* EMIT SIGNAL */
		if (!r) {
			throw Failed (kind + " file \"" + path + "\" is missing");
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
		throw Failed (kind + " file \"" + path +
			      "\" is missing and loading was stopped; put the file back, "
			      "or skip it when asked, and load the session again");
	}
}

void
Session::report_changed_file (AudioFileSource const& src, XMLNode const& node)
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
Session::audio_source_from_state (XMLNode const& node, XMLNode const& session)
{
	std::string name;
	if (!node.get_property ("name", name) || name.empty ()) {
		throw Failed ("a source in the session file has no name");
	}
	std::string file;
	if (!node.get_property ("file", file) || file.empty ()) {
		file = name;
	}
	/* resolved once: a name found in several folders is asked about once */
	const std::string path = FileSource::find (*this, DataType::AUDIO, file);
	if (unused_and_cleaned (*this, session, node, path)) {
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
		boost::shared_ptr<AudioFileSource> src (new AudioFileSource (*this, found, channel));
		src->set_state (node, 0);
		report_changed_file (*src, node);
		return src;
	}

	Kiln::ID id (uint64_t (0));
	node.get_property ("id", id);
	samplecnt_t length = 0;
	const bool known = node.get_property ("length", length) && length >= 0;
	if (!known) {
		length = longest_use (session, id);
		Kiln::warning << "Audio file \"" << path << "\" is missing and the session file does not record its "
			      << "length: its regions keep their own lengths and play silence" << endmsg;
	} else if (!told) {
		Kiln::warning << "Audio file \"" << path << "\" is missing: its regions play silence" << endmsg;
	}
	float rate = 0.f;
	if (!node.get_property ("sample-rate", rate) || !(rate > 0.f)) {
		rate = (float) _sample_rate;
	}
	boost::shared_ptr<SilentFileSource> src (new SilentFileSource (*this, name, path, length, rate, known));
	int file_channels = 0;
	node.get_property ("channels", file_channels);
	src->set_channel (channel, file_channels);
	src->set_state (node, 0);
	return src;
}

boost::shared_ptr<Source>
Session::midi_source_from_state (XMLNode const& node, XMLNode const& session)
{
	std::string name;
	node.get_property ("name", name);
	std::string file;
	if (!node.get_property ("file", file) || file.empty ()) {
		throw Failed ("MIDI source \"" + name + "\" names no file");
	}
	const std::string path = FileSource::find (*this, DataType::MIDI, file);
	if (unused_and_cleaned (*this, session, node, path)) {
		return boost::shared_ptr<Source> ();
	}

	const std::string found = ask_for_missing_file (path, DataType::MIDI);
	if (!found.empty ()) {
		return boost::shared_ptr<Source> (new MidiSource (*this, node, found));
	}

	double beats = 0;
	const bool known = node.get_property ("length-beats", beats) && beats >= 0;
	Horolog::Beats length = Horolog::Beats::from_double (beats);
	if (!known) {
		Kiln::ID id (uint64_t (0));
		node.get_property ("id", id);
		length = longest_use_beats (session, id);
		Kiln::warning << "MIDI file \"" << path << "\" is missing and the session file does not record its "
			      << "length: its regions keep their own lengths and play no notes" << endmsg;
	} else {
		Kiln::warning << "MIDI file \"" << path << "\" is missing: its regions play no notes" << endmsg;
	}
	return boost::shared_ptr<Source> (new MidiSource (*this, node, path, length, known));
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
