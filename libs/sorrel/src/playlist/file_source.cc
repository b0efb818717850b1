/*
 * Finds the file behind a source's name. search_folders() lists the places to look, in order of
 * preference. find() tries each of them and lets AmbiguousFileName choose when the name turns up
 * more than once.
 */
#include "sorrel/file_source.h"

#include <algorithm>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "sorrel/session_configuration.h"
#include "sorrel/session_context.h"

namespace SORREL {

Kiln::Signal2<int, std::string, std::vector<std::string>> FileSource::AmbiguousFileName;

std::vector<std::string>
FileSource::search_folders (SessionContext const& s, DataType type)
{
	const std::string own = type == DataType (DataType::MIDI) ? s.midi_path () : s.audio_path ();
	const char* leaf = type == DataType (DataType::MIDI) ? "midifiles" : "audiofiles";
	std::vector<std::string> r (1, own);
	std::vector<std::string> others;
	const std::string interchange = Glib::build_filename (s.path (), "interchange");
	try {
		Glib::Dir d (interchange);
		for (auto const& n : d) {
			const std::string f = Glib::build_filename (interchange, n, leaf);
			if (f != own && Glib::file_test (f, Glib::FILE_TEST_IS_DIR)) {
				others.push_back (f);
			}
		}
	} catch (Glib::Error const&) {
		/* a new session has no interchange folder yet */
	}
	// Sorted, because a directory is listed in no set order and find() takes the first match when
	// nobody chooses.
	std::sort (others.begin (), others.end ());
	r.insert (r.end (), others.begin (), others.end ());
	/* folders the user added, in their order */
	const std::string extra = type == DataType (DataType::MIDI) ? s.configuration ().get_midi_search_path ()
								    : s.configuration ().get_audio_search_path ();
	std::string::size_type from = 0;
	// Splits at the colons; empty pieces and folders already listed are dropped, so "/a::/b:/a"
	// adds at most /a and /b.
	while (from <= extra.size ()) {
		std::string::size_type to = extra.find (':', from);
		if (to == std::string::npos) {
			to = extra.size ();
		}
		const std::string f = extra.substr (from, to - from);
		if (!f.empty () && std::find (r.begin (), r.end (), f) == r.end ()) {
			r.push_back (f);
		}
		from = to + 1;
	}
	return r;
}

// An absolute path comes back unchecked, and a name found nowhere gives a path in the session's
// own folder, so the caller must be ready for a file that does not exist.
std::string
FileSource::find (SessionContext const& s, DataType type, std::string const& file)
{
	if (Glib::path_is_absolute (file)) {
		return file;
	}
	const std::vector<std::string> folders = search_folders (s, type);
	std::vector<std::string> found;
	for (auto const& f : folders) {
		const std::string p = Glib::build_filename (f, file);
		if (Glib::file_test (p, Glib::FILE_TEST_IS_REGULAR)) {
			found.push_back (p);
		}
	}
	if (found.empty ()) {
		return Glib::build_filename (folders.front (), file);
	}
	if (found.size () == 1) {
		return found.front ();
	}
	boost::optional<int> which = AmbiguousFileName (file, found); /* EMIT SIGNAL */
	// No answer, or an index outside found, falls back to the first match, which is the one in the
	// session's own folder if there is one.
	if (which && *which >= 0 && (size_t) *which < found.size ()) {
		return found[(size_t) *which];
	}
	return found.front ();
}

} // namespace SORREL
