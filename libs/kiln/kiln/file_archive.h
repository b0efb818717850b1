/* FileArchive: one compressed archive file (tar with xz) that is written
   from a folder or a list of files, listed, and unpacked into a folder.

   Unpacking checks every entry first and writes nothing when any entry
   would land outside the target folder (an absolute name, a ".." step, a
   link that leads out once the links before it on its way are followed,
   an entry behind a link, a device or a pipe), or when an entry is larger
   than the limit the caller set.

   One thread per object; the progress signal is emitted in that thread.
   File-system and CPU heavy: never from the audio thread. */

#ifndef KILN_FILE_ARCHIVE_H
#define KILN_FILE_ARCHIVE_H

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "kiln/signals.h"

namespace Kiln {

class FileArchive
{
public:
	enum CompressionLevel {
		CompressNone = -1,
		CompressFast = 0,
		CompressGood = 6,
	};

	/* why the last call failed */
	enum Failure {
		NoFailure = 0,
		Damaged,     /* not an archive, damaged or cut short */
		UnsafeEntry, /* an entry that may not be unpacked into the folder */
		CannotRead,  /* a file to be archived cannot be read */
		CannotWrite, /* the folder or the archive cannot be written */
	};

	explicit FileArchive (std::string const& path);

	/* Unpacks into destdir (which must exist): 0 on success, -1 with
	   error () saying why; nothing is written when an entry is refused. */
	int inflate (std::string const& destdir);

	/* The entry names in archive order; empty (error () set) when the
	   file cannot be read as an archive. */
	std::vector<std::string> contents ();

	/* Writes the archive from every file under srcdir, each entry named by
	   its path relative to srcdir's parent (so entries begin with srcdir's
	   own name); or from a map of file paths to entry names. Written to a
	   temporary name and renamed: 0 on success, -1 with error () set and
	   no archive file left. */
	int create (std::string const& srcdir, CompressionLevel level = CompressGood);
	int create (std::map<std::string, std::string> const& filemap, CompressionLevel level = CompressGood);

	std::string const& error () const { return _error; }
	Failure failure () const { return _failure; }

	/* Unpacking refuses an entry of more bytes than this, whether its
	   header says so or its data runs past it; 0 (the default) for none. */
	void set_entry_size_limit (int64_t bytes) { _entry_size_limit = bytes; }

	/* done and total: bytes read of the archive while unpacking, files
	   written while creating */
	Signal2<void, size_t, size_t> progress;

	/* why the entry may not be unpacked into a folder; empty when it may */
	static std::string unsafe_entry_reason (std::string const& name, bool is_link, std::string const& link_target);

	/* the text of the link at a path relative to the folder; false when
	   there is no link there */
	typedef std::function<bool (std::string const& path, std::string& link_text)> LinkLookup;

	/* Where the link entry name with that text really leads, following
	   every link on the way (those link_of names) as the system would:
	   empty, with where set to the path relative to the folder ("" for
	   the folder itself), or why it leads out of the folder. */
	static std::string link_destination (std::string const& name, std::string const& link_target,
					     LinkLookup const& link_of, std::string& where);

private:
	std::string _path;
	std::string _error;
	Failure _failure = NoFailure;
	int64_t _entry_size_limit = 0;

	int fail (Failure, std::string const& why);
	bool too_large (int64_t bytes) const;
	int check_entries (std::string const& destdir);
};

} // namespace Kiln

#endif
