/* AudioLibrary: the user's tags of sound files, an ordered list of words
 * per file, kept in one store file across sessions.
 *
 * A member is named by a key the caller chooses (the browser uses "//"
 * and the file's path). The store is read on first use and written by
 * save_changes(), beside itself first and renamed over, so a failed
 * write leaves the store as it was. A store that is there but cannot be
 * read (damaged, not a regular file, too long) is never written over.
 * Any non-audio thread; calls are serialised by the library's lock. */
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace SORREL {

class AudioLibrary
{
public:
	/* store: the store file; empty means "sfdb" in the user's
	 * configuration folder, found on first use */
	explicit AudioLibrary (std::string const& store = std::string ());

	std::vector<std::string> get_tags (std::string const& member);
	/* an empty list forgets the member */
	void set_tags (std::string const& member, std::vector<std::string> const& tags);
	/* appends to members, in key order, every member that carries each
	 * of the tags (so every member for no tags) */
	void search_members_and (std::vector<std::string>& members, std::vector<std::string> const& tags);
	/* writes the store when something changed; false, with a warning,
	 * when it could not be written */
	bool save_changes ();

	std::string store_path ();

private:
	void load_locked ();

	std::mutex _lock;
	std::string _store;
	bool _loaded = false;
	/* the store is there but was not read: never written over */
	bool _unreadable = false;
	bool _dirty = false;
	std::map<std::string, std::vector<std::string>> _tags;
};

/* the program's one tag library */
extern AudioLibrary* const Library;

} // namespace SORREL
