/*
 * Unpacks, lists and writes compressed tar archives through libarchive. Unpacking reads the
 * archive twice: check_entries first gathers every entry and refuses the archive if one could land
 * or lead outside the target folder, and only then does inflate write. Links are judged by walking
 * them step by step through the links of the archive and those already on disk. Creating turns a
 * folder into a map of source path to archive name, then streams each file through an AtomicFile
 * that is committed at the very end. Failures go through fail, which sets the error text and the
 * failure kind; inflate, contents and the map form of create clear both when they start.
 */
#include "kiln/file_archive.h"

#include "kiln/atomic_file.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

#include <archive.h>
#include <archive_entry.h>

namespace Kiln {

namespace {

// Empty parts are dropped, so "/a//b/" gives "a" and "b". A leading slash leaves no trace in the
// result, which is why callers test for absolute paths before they split.
std::vector<std::string>
split_path (std::string const& p)
{
	std::vector<std::string> parts;
	std::string cur;
	for (char c : p) {
		if (c == '/') {
			if (!cur.empty ()) {
				parts.push_back (cur);
			}
			cur.clear ();
		} else {
			cur += c;
		}
	}
	if (!cur.empty ()) {
		parts.push_back (cur);
	}
	return parts;
}

/* the entry's name without "./" steps and repeated slashes */
std::string
normal_name (std::string const& name)
{
	// "./a//b/" becomes "a/b", and "." becomes the empty string. ".." parts are kept, so the
	// result stays below the root only for names that were checked for them. Entries are compared
	// by this form, so two spellings of one path count as the same.
	std::string r;
	for (std::string const& p : split_path (name)) {
		if (p == ".") {
			continue;
		}
		r += (r.empty () ? "" : "/") + p;
	}
	return r;
}

// Owns the reader for one pass. Reading only goes forward, so a second look at the entries needs a
// new ReadArchive.
struct ReadArchive {
	struct archive* a;
	ReadArchive ()
		: a (archive_read_new ())
	{
		archive_read_support_filter_all (a);
		archive_read_support_format_tar (a);
		archive_read_support_format_gnutar (a);
	}
	~ReadArchive () { archive_read_free (a); }
};

// Owns the writer. Format and filter are set by the user of the struct before opening.
struct WriteArchive {
	struct archive* a;
	WriteArchive ()
		: a (archive_write_new ())
	{
	}
	~WriteArchive () { archive_write_free (a); }
};

/* the library's reason, else ours */
std::string
reason (struct archive* a, const char* fallback)
{
	return archive_error_string (a) ? archive_error_string (a) : fallback;
}

// Gives 0 when the file cannot be looked at, so a progress total may be 0.
int64_t
size_of (std::string const& p)
{
	struct stat st;
	return stat (p.c_str (), &st) == 0 ? (int64_t) st.st_size : 0;
}

} // namespace

FileArchive::FileArchive (std::string const& path)
	: _path (path)
{
}

bool
FileArchive::too_large (int64_t bytes) const
{
	// A limit of 0 or less switches the check off; a size equal to the limit still passes.
	return _entry_size_limit > 0 && bytes > _entry_size_limit;
}

// Returns -1 so that callers can record the failure and return in one statement.
int
FileArchive::fail (Failure f, std::string const& why)
{
	_failure = f;
	_error = why;
	return -1;
}

// Judges an entry by its text alone, without looking at the disk or at other entries. The empty
// string means accepted; anything else is the end of a sentence that starts with the entry's name.
std::string
FileArchive::unsafe_entry_reason (std::string const& name, bool is_link, std::string const& link_target)
{
	if (name.empty ()) {
		return "has no name";
	}
	if (name[0] == '/') {
		return "has an absolute path";
	}
	/* longer than a path the system takes; it also keeps the checks short */
	if (name.size () >= PATH_MAX || link_target.size () >= PATH_MAX) {
		return "has a name or a link longer than the system allows";
	}
	// ".." is refused even where it would stay inside, as in "a/../b". Whole parts are compared,
	// so a file called "a..b" passes.
	std::vector<std::string> parts = split_path (name);
	if (std::find (parts.begin (), parts.end (), "..") != parts.end ()) {
		return "leaves the folder through \"..\"";
	}
	if (normal_name (name).empty ()) {
		return "names the folder itself";
	}
	if (!is_link) {
		return std::string ();
	}
	// An empty target is refused together with an absolute one.
	if (link_target.empty () || link_target[0] == '/') {
		return "is a link to an absolute path";
	}
	/* where the link points, seen from the folder it stands in */
	std::vector<std::string> at;
	for (std::string const& p : parts) {
		if (p != ".") {
			at.push_back (p);
		}
	}
	// Drops the link's own name to get its folder. The normalised name was found not to be empty,
	// so there is at least one part to drop. For "a/b/l" the folder is a, b: the target "../../c"
	// ends at "c" and passes, while "../../../c" meets an empty list and is refused.
	at.pop_back ();
	for (std::string const& p : split_path (link_target)) {
		if (p == ".") {
			continue;
		}
		if (p == "..") {
			if (at.empty ()) {
				return "is a link that points outside the folder";
			}
			at.pop_back ();
		} else {
			at.push_back (p);
		}
	}
	return std::string ();
}

namespace {

/* the system's own limit on links followed in one path */
int const max_links_followed = 40;
/* parts walked for all the links of one archive: a check of crafted
 * links ends in about a second */
size_t const max_walk_steps = 1000000;

char const* const leads_out = "is a link that leads outside the folder";

/* A walk along a link's way from a folder below the root, following every
 * link on it; path is where it has got to ("" the root itself). */
class LinkWalk
{
public:
	LinkWalk (FileArchive::LinkLookup const& l, size_t& steps)
		: link_of (l)
		, steps_left (steps)
	{
	}

	// Remembers the length of path before the part is added, so that leave can cut back to it
	// without searching for a slash. The two must be paired.
	void enter (std::string const& part)
	{
		ends.push_back (path.size ());
		path += (path.empty () ? "" : "/") + part;
	}

	void leave ()
	{
		path.resize (ends.back ());
		ends.pop_back ();
	}

	/* the reason when the walk leaves the root */
	std::string walk (std::string const& text)
	{
		// Applies to the text of links met on the way as well, since walk calls itself with them.
		if (text.empty () || text[0] == '/') {
			return leads_out;
		}
		for (std::string const& p : split_path (text)) {
			// The budget is shared by reference with the caller, so many short walks use it up
			// just as one long walk does.
			if (steps_left == 0) {
				return "is one of more links than can be checked";
			}
			--steps_left;
			if (p == ".") {
				continue;
			}
			if (p == "..") {
				if (ends.empty ()) {
					return leads_out;
				}
				leave ();
				continue;
			}
			enter (p);
			std::string inner;
			/* no link has a name that long */
			if (path.size () >= PATH_MAX || !link_of (path, inner)) {
				continue;
			}
			/* a loop, or a chain built to make the walk endless */
			if (--links_left < 0) {
				return "is a link through too many links";
			}
			// A link's text counts from the folder that holds the link, so its own name is taken
			// off first. At "a/l" with the text "../b", path goes back to "a", then to the root,
			// then to "b", and the remaining parts continue from there.
			leave ();
			std::string const why = walk (inner);
			if (!why.empty ()) {
				return why;
			}
		}
		return std::string ();
	}

	std::string path;

private:
	// Held by reference: the lookup and the step count must outlive the walk.
	FileArchive::LinkLookup const& link_of;
	size_t& steps_left;
	std::vector<size_t> ends;
	int links_left = max_links_followed;
};

std::string
walk_from (std::string const& name, std::string const& link_target, FileArchive::LinkLookup const& link_of,
	   std::string& where, size_t& steps)
{
	std::vector<std::string> at = split_path (normal_name (name));
	// Must come before pop_back, which is undefined on an empty vector.
	if (at.empty ()) {
		return "names the folder itself";
	}
	at.pop_back ();
	LinkWalk w (link_of, steps);
	for (std::string const& p : at) {
		w.enter (p);
	}
	// where is set on success only; on a refusal the caller's value is left as it was.
	std::string const why = w.walk (link_target);
	if (why.empty ()) {
		where = w.path;
	}
	return why;
}

} // namespace

std::string
FileArchive::link_destination (std::string const& name, std::string const& link_target, LinkLookup const& link_of,
			       std::string& where)
{
	// Each call gets a full budget of its own, unlike check_entries, which spreads one over all
	// links of the archive.
	size_t steps = max_walk_steps;
	return walk_from (name, link_target, link_of, where, steps);
}

// Writes nothing to disk. The first half reads all headers and applies the tests that need one
// entry alone; the second half applies those that need the full list. Returns 0, or -1 with the
// failure set at the first entry refused.
int
FileArchive::check_entries (std::string const& destdir)
{
	struct Listed {
		std::string name; // as the archive gives it
		std::string path; // normalised
		bool is_symlink;
		std::string target; // the link's text, or the hard link's normalised target
	};
	std::vector<Listed> listed;
	// Normalised path of each symbolic link to its text. Should a path occur twice the later text
	// stands here, but times_named then gets that archive refused.
	std::map<std::string, std::string> links;
	std::map<std::string, int> times_named;
	{
		ReadArchive r;
		if (archive_read_open_filename (r.a, _path.c_str (), 65536) != ARCHIVE_OK) {
			return fail (Damaged, reason (r.a, "cannot open the archive"));
		}
		struct archive_entry* e;
		int rv;
		while ((rv = archive_read_next_header (r.a, &e)) == ARCHIVE_OK || rv == ARCHIVE_WARN) {
			const std::string name = archive_entry_pathname (e) ? archive_entry_pathname (e) : "";
			const mode_t type = archive_entry_filetype (e);
			const bool is_symlink = type == AE_IFLNK;
			const char* hard = archive_entry_hardlink (e);
			const std::string text =
				is_symlink && archive_entry_symlink (e) ? archive_entry_symlink (e) : std::string ();
			std::string why = unsafe_entry_reason (name, is_symlink, text);
			// A hard link names its target from the root of the archive, not from the link's
			// folder, so the target is checked like an entry name.
			if (why.empty () && hard) {
				why = unsafe_entry_reason (hard, false, std::string ()).empty ()
					      ? std::string ()
					      : "is a link to a file outside the folder";
			}
			// Refuses devices, FIFOs and the like. Hard links are left out of the type test, as
			// their target has been checked instead.
			if (why.empty () && !hard && type != AE_IFREG && type != AE_IFDIR && !is_symlink) {
				why = "is neither a file, a folder nor a link";
			}
			// A size the header does not give counts as 0 and passes here; inflate measures the
			// data itself as it arrives.
			if (why.empty () && too_large (archive_entry_size_is_set (e) ? archive_entry_size (e) : 0)) {
				why = "is larger than " + std::to_string (_entry_size_limit) + " bytes";
			}
			if (!why.empty ()) {
				return fail (UnsafeEntry, "the archive entry \"" + name + "\" " + why);
			}
			Listed l { name, normal_name (name), is_symlink,
				   is_symlink ? text : (hard ? normal_name (hard) : "") };
			if (is_symlink) {
				links[l.path] = text;
			}
			++times_named[l.path];
			listed.push_back (l);
			archive_read_data_skip (r.a);
		}
		// The loop also ends on errors, so only the end-of-archive code proves that every entry
		// was seen.
		if (rv != ARCHIVE_EOF) {
			return fail (Damaged, reason (r.a, "damaged archive"));
		}
	}

	/* a link is judged by where it leads once everything is out: through
	 * the archive's other links, whatever their order, and the target's */
	auto link_of = [&] (std::string const& path, std::string& text) {
		// The archive's links come first, because they will be in place once it is unpacked; the
		// disk answers for the other paths.
		auto i = links.find (path);
		if (i != links.end ()) {
			text = i->second;
			return true;
		}
		const std::string at = destdir + "/" + path;
		struct stat ls;
		if (lstat (at.c_str (), &ls) != 0 || !S_ISLNK (ls.st_mode)) {
			return false;
		}
		std::vector<char> buf (PATH_MAX + 1);
		// readlink adds no terminating zero, so the text is built from the returned length.
		const ssize_t n = readlink (at.c_str (), buf.data (), buf.size () - 1);
		/* unreadable: taken as leading anywhere */
		text = n < 0 ? std::string ("/") : std::string (buf.data (), (size_t) n);
		return true;
	};
	size_t steps = max_walk_steps;
	// Tests the folders above the path, not the path itself: "a/b/c" asks for "a" and "a/b". An
	// entry that is itself a link is therefore not behind one.
	auto behind_a_link = [&] (std::string const& path) {
		std::vector<std::string> parts = split_path (path);
		std::string prefix;
		for (size_t i = 0; i + 1 < parts.size (); ++i) {
			prefix += (prefix.empty () ? "" : "/") + parts[i];
			if (links.count (prefix)) {
				return true;
			}
		}
		return false;
	};
	for (Listed const& l : listed) {
		std::string why;
		if (behind_a_link (l.path)) {
			why = "lies behind a link";
		} else if (!l.is_symlink && !l.target.empty () && behind_a_link (l.target)) {
			why = "is a hard link through a link";
		} else if (l.is_symlink && times_named[l.path] > 1) {
			/* which of them stays depends on the order: no link may be replaced */
			why = "is a link that another entry of the archive replaces";
		} else if (l.is_symlink) {
			std::string where;
			why = walk_from (l.path, l.target, link_of, where, steps);
		}
		/* nor may a link already in the target folder carry it out */
		std::vector<std::string> parts = split_path (l.path);
		std::string at = destdir;
		// Starts below destdir, which may itself be a link, and includes the last part, so a link
		// standing at the entry's own place refuses it too. Parts that do not exist yet simply
		// fail lstat and pass.
		for (size_t i = 0; why.empty () && i < parts.size (); ++i) {
			at += "/" + parts[i];
			struct stat ls;
			if (lstat (at.c_str (), &ls) == 0 && S_ISLNK (ls.st_mode)) {
				why = "would be written through the link \"" + at + "\"";
			}
		}
		if (!why.empty ()) {
			return fail (UnsafeEntry, "the archive entry \"" + l.name + "\" " + why);
		}
	}
	return 0;
}

// Returns the names exactly as stored, without the checks made for unpacking. An empty list can
// mean an empty archive or a failure; the failure kind tells them apart.
std::vector<std::string>
FileArchive::contents ()
{
	std::vector<std::string> names;
	_error.clear ();
	_failure = NoFailure;
	ReadArchive r;
	if (archive_read_open_filename (r.a, _path.c_str (), 65536) != ARCHIVE_OK) {
		fail (Damaged, reason (r.a, "cannot open the archive"));
		return names;
	}
	struct archive_entry* e;
	int rv;
	while ((rv = archive_read_next_header (r.a, &e)) == ARCHIVE_OK || rv == ARCHIVE_WARN) {
		names.push_back (archive_entry_pathname (e) ? archive_entry_pathname (e) : "");
		archive_read_data_skip (r.a);
	}
	if (rv != ARCHIVE_EOF) {
		fail (Damaged, reason (r.a, "damaged archive"));
		// A list cut short by damage is dropped rather than passed off as complete.
		names.clear ();
	}
	return names;
}

// Unpacks into an existing folder and returns 0, or -1 with the failure set. On failure the paths
// this run added are removed again where possible.
int
FileArchive::inflate (std::string const& destdir)
{
	_error.clear ();
	_failure = NoFailure;
	struct stat st;
	if (stat (destdir.c_str (), &st) != 0 || !S_ISDIR (st.st_mode)) {
		return fail (CannotWrite, "\"" + destdir + "\" is not a folder");
	}

	/* every entry is looked at before anything is written */
	if (check_entries (destdir)) {
		return -1;
	}

	ReadArchive r;
	if (archive_read_open_filename (r.a, _path.c_str (), 65536) != ARCHIVE_OK) {
		return fail (Damaged, reason (r.a, "cannot open the archive"));
	}
	struct archive* out = archive_write_disk_new ();
	/* names are made absolute below: the checks above stand for the
	 * library's symlink and absolute-path checks */
	archive_write_disk_set_options (out, ARCHIVE_EXTRACT_TIME | ARCHIVE_EXTRACT_SECURE_NODOTDOT);
	// The size of the compressed file, to match the count of raw bytes read that is passed to
	// progress below.
	const size_t total = (size_t) size_of (_path);
	/* what this run made, taken away again should it fail part way */
	std::vector<std::string> made;
	struct archive_entry* e;
	int rv;
	bool failed = false;
	while ((rv = archive_read_next_header (r.a, &e)) == ARCHIVE_OK || rv == ARCHIVE_WARN) {
		const std::string name = normal_name (archive_entry_pathname (e));
		const std::string target = destdir + "/" + name;
		struct stat ts;
		/* parent folders the entry list leaves out */
		std::vector<std::string> parts = split_path (name);
		std::string folder = destdir;
		for (size_t i = 0; i + 1 < parts.size (); ++i) {
			folder += "/" + parts[i];
			// lstat is asked before the write, so only paths that were absent are listed and the
			// clean-up leaves the others alone. Parents are listed before what they hold; the
			// clean-up relies on that order.
			if (lstat (folder.c_str (), &ts) != 0) {
				made.push_back (folder);
			}
		}
		if (lstat (target.c_str (), &ts) != 0) {
			made.push_back (target);
		}
		archive_entry_set_pathname (e, target.c_str ());
		// The hard link's target is looked up on disk by the writer, so it needs the same destdir
		// prefix as the entry name.
		if (archive_entry_hardlink (e)) {
			archive_entry_set_hardlink (
				e, (destdir + "/" + normal_name (archive_entry_hardlink (e))).c_str ());
		}
		if (archive_write_header (out, e) != ARCHIVE_OK) {
			fail (CannotWrite, "cannot write \"" + name + "\": " + reason (out, "unknown error"));
			failed = true;
			break;
		}
		const void* buf;
		size_t len;
		la_int64_t off;
		int dr;
		bool oversized = false;
		while ((dr = archive_read_data_block (r.a, &buf, &len, &off)) == ARCHIVE_OK) {
			/* a header may understate what follows it */
			if (too_large (off + (la_int64_t) len)) {
				oversized = true;
				break;
			}
			if (archive_write_data_block (out, buf, len, off) != ARCHIVE_OK) {
				// Reuses the read status to carry a write error to the check below, which accepts
				// nothing but the end of the entry.
				dr = ARCHIVE_FATAL;
				break;
			}
		}
		if (oversized) {
			fail (UnsafeEntry, "the archive entry \"" + name + "\" is larger than " +
						   std::to_string (_entry_size_limit) + " bytes");
			failed = true;
			break;
		}
		if (dr != ARCHIVE_EOF || archive_write_finish_entry (out) != ARCHIVE_OK) {
			fail (CannotWrite, "cannot unpack \"" + name + "\": " +
						   (archive_error_string (out) ? archive_error_string (out)
									       : reason (r.a, "unknown error")));
			failed = true;
			break;
		}
		progress ((size_t) archive_filter_bytes (r.a, -1), total); /* EMIT SIGNAL */
	}
	if (!failed && rv != ARCHIVE_EOF) {
		fail (Damaged, reason (r.a, "damaged archive"));
		failed = true;
	}
	// Closing comes before the clean-up because libarchive holds back some folder attributes, such
	// as times, until then.
	archive_write_close (out);
	archive_write_free (out);
	if (failed) {
		// Newest first, so files go before their folders. unlink fails on a folder, and rmdir then
		// removes it if it is empty.
		for (auto i = made.rbegin (); i != made.rend (); ++i) {
			if (unlink (i->c_str ()) != 0) {
				rmdir (i->c_str ());
			}
		}
		return -1;
	}
	return 0;
}

// Archives a folder under its own name. Only files and symbolic links are collected, so an empty
// folder is not stored; inflate makes missing parents by itself.
int
FileArchive::create (std::string const& srcdir, CompressionLevel level)
{
	namespace fs = std::filesystem;
	std::map<std::string, std::string> filemap;
	std::error_code ec;
	fs::path root = fs::path (srcdir).lexically_normal ();
	// A trailing slash leaves an empty file name. "/x/kit/" becomes "/x/kit", the base is then
	// "/x", and "/x/kit/a.txt" is stored as "kit/a.txt". Without this step the "kit/" part would
	// be lost.
	if (root.has_filename () == false) {
		root = root.parent_path ();
	}
	if (!fs::is_directory (root, ec)) {
		return fail (CannotRead, "\"" + srcdir + "\" is not a folder");
	}
	const fs::path base = root.parent_path ();
	for (fs::recursive_directory_iterator i (root, ec), end; !ec && i != end; i.increment (ec)) {
		// The link test adds links to folders and broken links. The iterator does not descend into
		// linked folders by default.
		if (i->is_regular_file (ec) || i->is_symlink (ec)) {
			filemap[i->path ().string ()] = i->path ().lexically_relative (base).string ();
		}
	}
	if (ec) {
		return fail (CannotRead, "cannot read \"" + srcdir + "\": " + ec.message ());
	}
	return create (filemap, level);
}

// Maps source path to archive name; entries are written in the order of the source paths. Returns
// 0 only after the commit.
int
FileArchive::create (std::map<std::string, std::string> const& filemap, CompressionLevel level)
{
	_error.clear ();
	_failure = NoFailure;
	AtomicFile out (_path);
	std::string why;
	if (!out.open (why)) {
		return fail (CannotWrite, why);
	}
	{
		// The scope frees the writer before the commit, and each failure inside it returns before
		// the commit is reached.
		WriteArchive w;
		archive_write_set_format_pax_restricted (w.a);
		/* always xz, so the file is what its name says: "none" is the
		 * lightest preset, "fast" the next */
		archive_write_add_filter_xz (w.a);
		const int preset = level == CompressNone ? 0 : (level == CompressFast ? 1 : (int) level);
		const std::string opt = "xz:compression-level=" + std::to_string (preset);
		archive_write_set_options (w.a, opt.c_str ());
		if (archive_write_open_fd (w.a, out.fd ()) != ARCHIVE_OK) {
			return fail (CannotWrite, reason (w.a, "cannot write the archive"));
		}
		struct archive* disk = archive_read_disk_new ();
		archive_read_disk_set_standard_lookup (disk);
		size_t done = 0;
		bool failed = false;
		for (auto const& f : filemap) {
			struct archive_entry* e = archive_entry_new ();
			// The source path tells the disk reader what to look at, while the pathname is what
			// the archive stores.
			archive_entry_copy_sourcepath (e, f.first.c_str ());
			archive_entry_copy_pathname (e, f.second.c_str ());
			FILE* in = 0;
			Failure why = NoFailure;
			if (archive_read_disk_entry_from_file (disk, e, -1, 0) != ARCHIVE_OK) {
				why = CannotRead;
			} else {
				archive_entry_copy_pathname (e, f.second.c_str ());
				// Only regular files have data to copy; a symbolic link is complete with its
				// header.
				if (archive_entry_filetype (e) == AE_IFREG) {
					in = fopen (f.first.c_str (), "rb");
					why = in ? NoFailure : CannotRead;
				}
			}
			if (!why && archive_write_header (w.a, e) != ARCHIVE_OK) {
				why = CannotWrite;
			}
			if (!why && in) {
				char buf[65536];
				size_t n;
				while ((n = fread (buf, 1, sizeof (buf), in)) > 0) {
					if (archive_write_data (w.a, buf, n) < 0) {
						why = CannotWrite;
						break;
					}
				}
				// fread returns 0 both at the end and on an error, so ferror has to tell them
				// apart.
				if (!why && ferror (in)) {
					why = CannotRead;
				}
			}
			failed = why != NoFailure;
			if (in) {
				fclose (in);
			}
			archive_entry_free (e);
			if (failed) {
				fail (why, "cannot add \"" + f.first + "\" to the archive: " +
						   (archive_error_string (w.a) ? archive_error_string (w.a)
									       : std::strerror (errno)));
				break;
			}
			// Counts files, whereas inflate reports bytes.
			progress (++done, filemap.size ()); /* EMIT SIGNAL */
		}
		archive_read_free (disk);
		// Closing writes out what the compressor still holds and the end of the archive, so an
		// error here spoils the whole file.
		if (!failed && archive_write_close (w.a) != ARCHIVE_OK) {
			fail (CannotWrite, reason (w.a, "cannot finish the archive"));
			failed = true;
		}
		if (failed) {
			return -1;
		}
	}
	if (!out.commit (why)) {
		fail (CannotWrite, why);
		return -1;
	}
	return 0;
}

} // namespace Kiln
