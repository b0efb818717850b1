/*
 * Keeps tags for sound files in memory and in one text file, which is loaded at the first lookup,
 * search, change or save. The methods that touch the tags take _lock and then call load_locked(),
 * so the file is read once, under the lock. set_tags() changes only memory and marks it dirty;
 * save_changes() writes the whole store back. A file that exists but could not be read as a store
 * blocks saving, so its content is not overwritten.
 */
#include "sorrel/audio_library.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>

#include <glibmm/fileutils.h>
#include <glibmm/miscutils.h>

#include "kiln/atomic_file.h"
#include "kiln/error.h"
#include "kiln/file_utils.h"
#include "sorrel/sorrel.h"

namespace SORREL {

namespace {

AudioLibrary the_library;

/* first line of a store; the rest is one member a line: the key and its
 * tags, tab-separated, with backslash, tab and newline escaped */
const char* const store_header = "# sound file tags 1";

// Keeps a literal tab or newline in a key or tag from being taken for a separator; split_line()
// undoes it. A carriage return is escaped too.
std::string
escape (std::string const& s)
{
	std::string out;
	for (char c : s) {
		switch (c) {
		case '\\':
			out += "\\\\";
			break;
		case '\t':
			out += "\\t";
			break;
		case '\n':
			out += "\\n";
			break;
		case '\r':
			out += "\\r";
			break;
		default:
			out += c;
		}
	}
	return out;
}

/* one line into its fields; false when an escape is broken */
bool
split_line (std::string const& line, std::vector<std::string>& fields)
{
	// One empty field is there from the start, so fields.back() is valid at once; an empty line
	// gives one empty field, not none.
	fields.assign (1, std::string ());
	for (size_t i = 0; i < line.size (); ++i) {
		const char c = line[i];
		if (c == '\t') {
			fields.emplace_back ();
		} else if (c == '\\') {
			// Steps onto the escaped character; a backslash that ends the line has none.
			if (++i == line.size ()) {
				return false;
			}
			switch (line[i]) {
			case '\\':
				fields.back () += '\\';
				break;
			case 't':
				fields.back () += '\t';
				break;
			case 'n':
				fields.back () += '\n';
				break;
			case 'r':
				fields.back () += '\r';
				break;
			default:
				return false;
			}
		} else {
			fields.back () += c;
		}
	}
	return true;
}

} // namespace

AudioLibrary* const Library = &the_library;

AudioLibrary::AudioLibrary (std::string const& store)
	: _store (store)
{
}

std::string
AudioLibrary::store_path ()
{
	std::lock_guard<std::mutex> lm (_lock);
	if (_store.empty ()) {
		const std::string dir = user_config_directory ();
		if (!dir.empty ()) {
			_store = Glib::build_filename (dir, "sfdb");
		}
	}
	return _store;
}

// The caller holds _lock, which is not recursive, so store_path() cannot be called from here.
void
AudioLibrary::load_locked ()
{
	if (_loaded) {
		return;
	}
	// Set before the attempt, so a failed read and its warning are not repeated at each call.
	_loaded = true;
	if (_store.empty ()) {
		const std::string dir = user_config_directory ();
		if (dir.empty ()) {
			return;
		}
		_store = Glib::build_filename (dir, "sfdb");
	}
	// No file at all is simply an empty store that a save may create. A dangling link fails the
	// EXISTS test, so the second test sends it on to the read.
	if (!Glib::file_test (_store, Glib::FILE_TEST_EXISTS) &&
	    !Glib::file_test (_store, Glib::FILE_TEST_IS_SYMLINK)) {
		return;
	}
	std::string text;
	std::string why;
	if (!Kiln::read_regular_file (_store, text, why)) {
		_unreadable = true;
		Kiln::warning << "The sound file tags were not read: " << why << endmsg;
		return;
	}
	size_t at = 0;
	bool first = true;
	while (at < text.size ()) {
		size_t end = text.find ('\n', at);
		if (end == std::string::npos) {
			end = text.size ();
		}
		const std::string line = text.substr (at, end - at);
		at = end + 1;
		if (first) {
			first = false;
			if (line != store_header) {
				_unreadable = true;
				_tags.clear ();
				Kiln::warning << "The sound file tags in \"" << _store
					      << "\" were not read: it is not a tag store" << endmsg;
				return;
			}
			continue;
		}
		std::vector<std::string> fields;
		if (line.empty () || !split_line (line, fields) || fields.size () < 2 || fields[0].empty ()) {
			/* a damaged member is dropped, the others kept */
			continue;
		}
		// A key that occurs twice keeps the tags of its later line.
		_tags[fields[0]].assign (fields.begin () + 1, fields.end ());
	}
}

std::vector<std::string>
AudioLibrary::get_tags (std::string const& member)
{
	std::lock_guard<std::mutex> lm (_lock);
	load_locked ();
	auto i = _tags.find (member);
	return i == _tags.end () ? std::vector<std::string> () : i->second;
}

void
AudioLibrary::search_members_and (std::vector<std::string>& members, std::vector<std::string> const& tags)
{
	std::lock_guard<std::mutex> lm (_lock);
	load_locked ();
	for (auto const& m : _tags) {
		// With no tags asked for, all_of is true and every member matches. Results are added after
		// what the caller's vector already holds.
		bool const all = std::all_of (tags.begin (), tags.end (), [&m] (std::string const& t) {
			return std::find (m.second.begin (), m.second.end (), t) != m.second.end ();
		});
		if (all) {
			members.push_back (m.first);
		}
	}
}

void
AudioLibrary::set_tags (std::string const& member, std::vector<std::string> const& tags)
{
	std::lock_guard<std::mutex> lm (_lock);
	load_locked ();
	auto i = _tags.find (member);
	// An empty list removes the member, so a kept member has at least one tag, as the loader
	// requires of a line.
	if (tags.empty ()) {
		if (i != _tags.end ()) {
			_tags.erase (i);
			_dirty = true;
		}
	} else if (i == _tags.end () || i->second != tags) {
		_tags[member] = tags;
		_dirty = true;
	}
}

bool
AudioLibrary::save_changes ()
{
	std::lock_guard<std::mutex> lm (_lock);
	load_locked ();
	if (!_dirty) {
		return true;
	}
	if (_store.empty ()) {
		Kiln::warning << "The sound file tags were not saved: there is no configuration folder" << endmsg;
		return false;
	}
	if (_unreadable) {
		Kiln::warning << "The sound file tags were not saved: \"" << _store
			      << "\" could not be read and is left as it is" << endmsg;
		return false;
	}
	std::string why;
	if (!Kiln::may_replace_file (_store, why)) {
		Kiln::warning << "The sound file tags were not saved: " << why << endmsg;
		return false;
	}
	std::string text = std::string (store_header) + "\n";
	for (auto const& m : _tags) {
		text += escape (m.first);
		for (auto const& t : m.second) {
			text += '\t';
			text += escape (t);
		}
		text += '\n';
	}
	if (!Kiln::write_file_atomically (_store, text, why)) {
		Kiln::warning << "The sound file tags could not be saved to \"" << _store << "\": " << why << endmsg;
		return false;
	}
	// Cleared only after the write succeeded, so a failed save can be tried again.
	_dirty = false;
	return true;
}

} // namespace SORREL
