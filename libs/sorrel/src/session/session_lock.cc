/*
 * Takes an exclusive flock on a file in the session folder and writes the process id and program
 * name into it, so that a refused opener can say who is there. The constructor opens the file,
 * looks for a lock this process already has, tries the flock, checks that the name still leads to
 * the same file, and only then records it. One mutex covers the table of held files and the paths
 * in them.
 */
#include "session_lock.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <utility>

#include <glibmm/miscutils.h>

#include <kiln/error.h>

#include "sorrel/filename_extensions.h"
#include "sorrel/session.h"

namespace SORREL {

/* One lock file held by this process, shared by its sessions of that folder. */
struct SessionLock::File {
	File (std::string const& p, int f, struct stat const& st)
		: path (p)
		, fd (f)
		, dev (st.st_dev)
		, ino (st.st_ino)
		, owner (getpid ())
	{
	}
	// Unlinks before closing: the flock ends with the descriptor, so no other process can take the
	// lock on this file while its name is being removed.
	~File ()
	{
		/* only our own file: after a move the name may be someone else's */
		struct stat there;
		if (::lstat (path.c_str (), &there) == 0 && there.st_ino == ino && there.st_dev == dev) {
			::unlink (path.c_str ());
		}
		::close (fd);
	}
	std::string path;
	int fd;
	dev_t dev;
	ino_t ino;
	/* a child made by fork has our memory, but not our lock */
	pid_t owner;
};

namespace {

std::mutex held_lock;
// Keyed by device and inode, so two spellings of one folder find the same entry. The weak pointers
// keep no lock alive; an expired entry stays until its key turns up again.
std::map<std::pair<dev_t, ino_t>, std::weak_ptr<SessionLock::File>> held_files;

std::string
folder_of (std::string f)
{
	while (f.size () > 1 && f[f.size () - 1] == '/') {
		f.erase (f.size () - 1);
	}
	return f;
}

std::string
contents_of (int fd)
{
	std::string s;
	char buf[512];
	ssize_t n = pread (fd, buf, sizeof (buf), 0);
	if (n > 0) {
		s.assign (buf, (size_t) n);
	}
	return s;
}

long
pid_of (std::string const& contents)
{
	// Stops at the blank after the number, and gives 0 for text that starts with none, which
	// process_is_running turns down.
	return std::strtol (contents.c_str (), nullptr, 10);
}

bool
process_is_running (long pid)
{
	// Signal 0 only tests for the process. EPERM means it exists under another user, so only ESRCH
	// counts as gone.
	return pid > 0 && (kill ((pid_t) pid, 0) == 0 || errno != ESRCH);
}

[[noreturn]] void
refuse_held (std::string const& folder, std::string const& contents)
{
	throw Session::Failed ("The session in \"" + folder + "\" is open in " + SessionLock::holder_text (contents) +
			       ": close it there first (one program at a time may have a session open)");
}

} // namespace

std::string
SessionLock::holder_text (std::string const& contents)
{
	std::string program;
	// "4242 prog" and a newline come out as "prog (process 4242)".
	std::string::size_type const blank = contents.find (' ');
	if (blank != std::string::npos) {
		program = contents.substr (blank + 1);
		std::string::size_type const end = program.find ('\n');
		if (end != std::string::npos) {
			program.erase (end);
		}
	}
	if (program.empty ()) {
		program = "another program";
	}
	long const pid = pid_of (contents);
	return pid > 0 ? program + " (process " + std::to_string (pid) + ")" : program;
}

SessionLock::SessionLock (std::string const& folder)
{
	std::string const where = folder_of (folder);
	std::string const path = Glib::build_filename (where, lock_file_name);
	std::lock_guard<std::mutex> lm (held_lock);
	/* a holder that closes between our open and our lock has removed the
	 * file we opened: try again on the one that is there now */
	for (int attempt = 0; attempt < 10; ++attempt) {
		/* never through a link: the file is truncated and written */
		int fd = ::open (path.c_str (), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
		if (fd < 0 && errno == ELOOP) {
			throw Session::Failed ("\"" + path + "\" is a link, not the session's lock file: remove it");
		}
		if (fd < 0 && (errno == EACCES || errno == EROFS || errno == EPERM)) {
			/* nothing can be saved here either; only a running holder
			 * stops the opening */
			int const ro = ::open (path.c_str (), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
			if (ro >= 0) {
				std::string const held_by = contents_of (ro);
				// A shared lock is refused only while someone has an exclusive one, so read-only
				// openers do not shut each other out.
				bool const held = ::flock (ro, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
				::close (ro);
				if (held) {
					refuse_held (where, held_by);
				}
			}
			return;
		}
		struct stat st;
		// A folder of that name goes on to the plain-file message below.
		if (fd < 0 && errno != EISDIR) {
			throw Session::Failed ("Cannot make the session's lock file \"" + path +
					       "\": " + strerror (errno));
		}
		if (fd < 0 || ::fstat (fd, &st) != 0 || !S_ISREG (st.st_mode)) {
			if (fd >= 0) {
				::close (fd);
			}
			throw Session::Failed (
				"\"" + path +
				"\" is not a plain file, so it cannot be the session's lock file: remove it");
		}
		// Must come before the flock: that lock belongs to the open file, so a second descriptor
		// in this process would be refused by our own first one.
		auto const mine = held_files.find (std::make_pair (st.st_dev, st.st_ino));
		if (mine != held_files.end ()) {
			std::shared_ptr<File> shared = mine->second.lock ();
			if (shared && shared->owner == getpid ()) {
				_file = shared;
				::close (fd);
				return;
			}
			held_files.erase (mine);
		}
		bool const locked = ::flock (fd, LOCK_EX | LOCK_NB) == 0;
		// Saved at once, since reading the file may change errno.
		int const err = errno;
		std::string const previous = contents_of (fd);
		/* without such locks on this file system the pid alone tells */
		if (!locked && (err == EWOULDBLOCK || process_is_running (pid_of (previous)))) {
			::close (fd);
			refuse_held (where, previous);
		}
		struct stat now;
		if (::stat (path.c_str (), &now) != 0 || now.st_ino != st.st_ino || now.st_dev != st.st_dev) {
			::close (fd);
			continue;
		}
		_file = std::make_shared<File> (path, fd, st);
		held_files[std::make_pair (st.st_dev, st.st_ino)] = _file;
		// A file just made is empty; text here has outlived its holder.
		if (!previous.empty ()) {
			Kiln::warning << "The session in \"" << where << "\" was left open by "
				      << holder_text (previous)
				      << ", which holds it no more (it was stopped, or the folder was copied): its "
					 "lock is taken over"
				      << endmsg;
		}
		std::string const me = std::to_string ((long) getpid ()) + " " + program_invocation_short_name + "\n";
		// Emptied first, so that a shorter entry leaves no tail of the old one.
		if (::ftruncate (fd, 0) != 0 || ::pwrite (fd, me.data (), me.size (), 0) != (ssize_t) me.size ()) {
			Kiln::warning << "Cannot write the session's lock file \"" << path << "\": " << strerror (errno)
				      << endmsg;
		}
		return;
	}
	throw Session::Failed ("Cannot take the session's lock file \"" + path + "\": it keeps changing");
}

SessionLock::~SessionLock ()
{
	std::lock_guard<std::mutex> lm (held_lock);
	_file.reset ();
}

void
SessionLock::moved_to (std::string const& folder)
{
	std::lock_guard<std::mutex> lm (held_lock);
	if (_file) {
		// The path serves to remove the file at the end; with the old name kept, the lock file
		// would stay behind in the renamed folder.
		_file->path = Glib::build_filename (folder_of (folder), lock_file_name);
	}
}

} // namespace SORREL
