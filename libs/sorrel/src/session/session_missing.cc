/* Sources whose files are not where the session file says: asking the
 * user, looking again, or standing in with silence so that nothing of the
 * session is lost. */
#include "sorrel/file_source.h"
#include "sorrel/session.h"

#include <algorithm>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include <kiln/error.h>
#include <kiln/xml++.h>

#include "sorrel/audio_file_source.h"
#include "sorrel/silent_file_source.h"

namespace SORREL {

namespace {

/* How far into the source the regions of the state reach: the length of
 * a stand-in when the session file does not record the file's own. */
samplecnt_t
longest_use (XMLNode const& node, Kiln::ID const& source)
{
	samplecnt_t most = 0;
	if (node.name () == "Region") {
		for (uint32_t n = 0;; ++n) {
			Kiln::ID sid (uint64_t (0));
			if (!node.get_property (("source-" + std::to_string (n)).c_str (), sid)) {
				break;
			}
			if (sid == source) {
				samplepos_t start = 0;
				samplecnt_t length = 0;
				node.get_property ("start", start);
				node.get_property ("length", length);
				most = std::max (most, std::max<samplepos_t> (0, start) + std::max<samplecnt_t> (0, length));
				break;
			}
		}
	}
	for (XMLNode const* c : node.children ()) {
		most = std::max (most, longest_use (*c, source));
	}
	return most;
}

} // namespace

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

	std::string found;
	/* ask until the file is there or the user gives up on it; "look
	 * again" asks once more for as long as the file stays away */
	for (;;) {
		if (Glib::file_test (path, Glib::FILE_TEST_EXISTS)) {
			boost::shared_ptr<AudioFileSource> src (new AudioFileSource (*this, path));
			src->set_state (node, 0);
			return src;
		}
		if (!_missing_file_replacement.empty ()) {
			const std::string alt = Glib::build_filename (_missing_file_replacement, Glib::path_get_basename (path));
			if (Glib::file_test (alt, Glib::FILE_TEST_IS_REGULAR)) {
				found = alt;
				break;
			}
		}
		if (_skip_missing_files) {
			break;
		}
		boost::optional<int> r = MissingFile (this, path, DataType::AUDIO); /* EMIT SIGNAL */
		if (!r) {
			throw Failed ("audio file \"" + path + "\" is missing");
		}
		if (*r == 0) {
			continue;
		}
		if (*r == -1) {
			break;
		}
		if (*r == 3) {
			_skip_missing_files = true;
			break;
		}
		throw Failed ("audio file \"" + path + "\" is missing and loading was stopped; put the file back, "
		              "or skip it when asked, and load the session again");
	}

	if (!found.empty ()) {
		boost::shared_ptr<AudioFileSource> src (new AudioFileSource (*this, found));
		src->set_state (node, 0);
		Kiln::info << "Audio file \"" << path << "\" was found as \"" << found << "\"" << endmsg;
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
	} else {
		Kiln::warning << "Audio file \"" << path << "\" is missing: its regions play silence" << endmsg;
	}
	float rate = 0.f;
	if (!node.get_property ("sample-rate", rate) || !(rate > 0.f)) {
		rate = (float) _sample_rate;
	}
	boost::shared_ptr<SilentFileSource> src (new SilentFileSource (*this, name, path, length, rate, known));
	src->set_state (node, 0);
	return src;
}

std::list<std::string>
Session::missing_filesources (DataType type) const
{
	std::list<std::string> names;
	if (type != DataType (DataType::AUDIO)) {
		return names; // a missing MIDI file fails the load
	}
	for (auto const& s : sources ()) {
		if (boost::dynamic_pointer_cast<SilentFileSource> (s.second)) {
			names.push_back (s.second->name ());
		}
	}
	return names;
}

} // namespace SORREL
