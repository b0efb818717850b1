/* SessionLock: keeps a session folder to one program at a time. A lock
 * file in the folder names the process that has the session open; it is
 * held (an advisory lock on the open file) from the opening to the close
 * and removed then. A file whose process is gone (it was killed, or the
 * computer stopped) is taken over with a warning. Sessions of one folder
 * opened again in the same process share the lock, which goes with the
 * last of them.
 *
 * Main thread of the session's owner; the constructor does file I/O and
 * may block briefly, never on the other process. */
#pragma once

#include <memory>
#include <string>

namespace SORREL {

class SessionLock
{
public:
	/* Takes the lock of folder (with or without its trailing slash).
	 * Throws Session::Failed naming the other process when a running one
	 * holds it, or when the lock file is not a plain file. A folder where
	 * no file can be made (read-only) is opened without a lock unless a
	 * running process holds one there. */
	explicit SessionLock (std::string const& folder);
	~SessionLock ();

	SessionLock (SessionLock const&) = delete;
	SessionLock& operator= (SessionLock const&) = delete;

	/* The folder was renamed with the lock file in it. */
	void moved_to (std::string const& folder);

	/* Whether this object holds a lock (false for a read-only folder). */
	bool held () const { return (bool) _file; }

	/* What a lock file says of its holder: "<program> (process <pid>)". */
	static std::string holder_text (std::string const& contents);

	struct File;

private:
	std::shared_ptr<File> _file;
};

} // namespace SORREL
