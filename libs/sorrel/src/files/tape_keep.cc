/*
 * Copies the bytes of a tape that are about to be overwritten into a side file, the keep, so that
 * they can be put back later. The keep is a checksummed header with the tape's earlier length,
 * followed by appended records that hold a tape offset, a length and either data or a zeros flag.
 * open resumes a keep with a good header or starts a new one; cover must succeed before the tape
 * is written over. restore writes the records back, cuts the tape to its earlier length and drops
 * the keep. The map _covered and the append offset _end are rebuilt from the records on resuming.
 */
#include "sorrel/tape_keep.h"

#include "file_bytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <glibmm/miscutils.h>

namespace SORREL {

namespace {

using namespace FileBytes;

// Eight bytes without a terminating null, so sizeof is the length to copy and compare.
const char magic[8] = { 'M', 'Z', 'T', 'K', 'E', 'E', 'P', '1' };
const char suffix[] = ".keep";
/* a record's header: where, how many bytes, flags, checksum */
const size_t head_bytes = 24;
const uint32_t zeros_flag = 1;
/* what one record holds at most, and how far a cover reads ahead */
const int64_t chunk = 1 << 20;

// FNV-1a, with the multiplication wrapping at 64 bits. Passing an earlier result as h continues
// it, so a record's header and data are summed as one run of bytes.
uint64_t
fnv (unsigned char const* p, size_t n, uint64_t h = 14695981039346656037ull)
{
	for (size_t i = 0; i < n; ++i) {
		h = (h ^ p[i]) * 1099511628211ull;
	}
	return h;
}

uint64_t
le64 (unsigned char const* p)
{
	// The cast comes before the shift, since a 32-bit value cannot be shifted by 32.
	return (uint64_t) le32 (p) | (uint64_t) le32 (p + 4) << 32;
}

void
put_le64 (unsigned char* p, uint64_t v)
{
	put_le32 (p, (uint32_t) v);
	put_le32 (p + 4, (uint32_t) (v >> 32));
}

/* the file's name in its folder outlives a crash */
void
sync_folder_of (std::string const& path)
{
	// Best effort: a folder that cannot be opened is passed over and the caller is not told.
	const int d = ::open (Glib::path_get_dirname (path).c_str (), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
	if (d >= 0) {
		::fsync (d);
		::close (d);
	}
}

/* the keep's header: the tape's length before the capture; false when
 * it is not one */
bool
read_header (int fd, int64_t& size)
{
	unsigned char h[head_bytes];
	// Bytes 0 to 7 hold the magic, 8 to 15 the length, 16 to 23 the checksum of the first 16.
	if (!pread_all (fd, h, head_bytes, 0) || memcmp (h, magic, sizeof (magic)) != 0 ||
	    le64 (h + 16) != fnv (h, 16)) {
		return false;
	}
	size = (int64_t) le64 (h + 8);
	return size >= 0;
}

struct Record {
	int64_t at;
	int64_t n;
	bool zeros;
};

/* the record at offset at of the keep, its data in buf; false at the end
 * of the records or at one a crash left unfinished */
bool
read_record (int fd, int64_t at, Record& r, std::vector<unsigned char>& buf)
{
	unsigned char h[head_bytes];
	if (!pread_all (fd, h, head_bytes, at)) {
		return false;
	}
	r.at = (int64_t) le64 (h);
	r.n = le32 (h + 8);
	const uint32_t flags = le32 (h + 12);
	r.zeros = flags & zeros_flag;
	// The length is bounded before it sizes the buffer, and a flag this code does not know ends
	// the records.
	if (r.at < 0 || r.n <= 0 || r.n > chunk || (flags & ~zeros_flag) != 0) {
		return false;
	}
	uint64_t sum = fnv (h, 16);
	// A zeros record has no data after its header, and buf then still holds what an earlier record
	// left in it.
	if (!r.zeros) {
		buf.resize ((size_t) r.n);
		if (!pread_all (fd, buf.data (), buf.size (), at + (int64_t) head_bytes)) {
			return false;
		}
		sum = fnv (buf.data (), buf.size (), sum);
	}
	return le64 (h + 16) == sum;
}

// The step to the next record: 24 bytes for zeros, 24 + 4096 = 4120 for a record with 4096 bytes
// of data.
int64_t
record_bytes (Record const& r)
{
	return (int64_t) head_bytes + (r.zeros ? 0 : r.n);
}

} // namespace

std::string
TapeKeep::path_of (std::string const& tape)
{
	return tape + suffix;
}

std::string
TapeKeep::tape_of (std::string const& keep)
{
	const size_t n = sizeof (suffix) - 1;
	// The sizes must differ by at least one, so a name that is nothing but the suffix yields no
	// tape. "a.wav.keep" yields "a.wav".
	if (keep.size () <= n || keep.compare (keep.size () - n, n, suffix) != 0) {
		return std::string ();
	}
	return keep.substr (0, keep.size () - n);
}

TapeKeep::TapeKeep (int fd, int tape_fd, std::string const& path)
	: _fd (fd)
	, _tape_fd (tape_fd)
	, _path (path)
{
}

// The tape's descriptor is only borrowed: the caller closes it, and must keep it open as long as
// cover is used.
TapeKeep::~TapeKeep ()
{
	::close (_fd);
}

std::unique_ptr<TapeKeep>
TapeKeep::open (int tape_fd, std::string const& tape_path, std::string& why)
{
	const std::string path = path_of (tape_path);
	// There is no O_TRUNC, so that an existing keep survives for carry_on to read.
	const int fd = ::open (path.c_str (), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
	if (fd < 0) {
		why = "cannot make \"" + path + "\": " + strerror (errno);
		return nullptr;
	}
	struct stat st;
	if (::fstat (fd, &st) != 0 || !S_ISREG (st.st_mode)) {
		::close (fd);
		why = "\"" + path + "\" is not a regular file";
		return nullptr;
	}
	// From here the object owns fd, and a failing start closes it through the destructor.
	std::unique_ptr<TapeKeep> k (new TapeKeep (fd, tape_fd, path));
	if (!k->carry_on () && !k->start (why)) {
		return nullptr;
	}
	return k;
}

bool
TapeKeep::carry_on ()
{
	// _size comes from the keep, not from the tape, which may have grown since.
	if (!read_header (_fd, _size)) {
		return false;
	}
	int64_t at = (int64_t) head_bytes;
	Record r;
	for (; read_record (_fd, at, r, _buf); at += record_bytes (r)) {
		mark_covered (r.at, r.at + r.n);
	}
	/* what a crash left unfinished goes: new records follow the last whole one */
	_end = at;
	return ::ftruncate (_fd, _end) == 0;
}

bool
TapeKeep::start (std::string& why)
{
	struct stat st;
	if (::fstat (_tape_fd, &st) != 0) {
		why = strerror (errno);
		return false;
	}
	_size = st.st_size;
	// carry_on may have marked ranges before its ftruncate failed; start empties the file, so they
	// no longer hold.
	_covered.clear ();
	unsigned char h[head_bytes];
	memcpy (h, magic, sizeof (magic));
	put_le64 (h + 8, (uint64_t) _size);
	put_le64 (h + 16, fnv (h, 16));
	// The header reaches the disk before open returns, so no tape byte is written over while the
	// keep is still unreadable.
	if (::ftruncate (_fd, 0) != 0 || !pwrite_all (_fd, h, head_bytes, 0) || ::fdatasync (_fd) != 0) {
		why = "cannot write \"" + _path + "\": " + strerror (errno);
		::unlink (_path.c_str ());
		return false;
	}
	sync_folder_of (_path);
	_end = (int64_t) head_bytes;
	return true;
}

// _covered maps the start of each half-open range to its end; ranges that touch are joined. With
// [0,10) and [20,30) held, marking [10,20) first takes in the left one, then the right one, and
// leaves [0,30).
void
TapeKeep::mark_covered (int64_t from, int64_t to)
{
	auto next = _covered.upper_bound (from);
	if (next != _covered.begin ()) {
		auto prev = std::prev (next);
		if (prev->second >= from) {
			from = prev->first;
			to = std::max (to, prev->second);
			_covered.erase (prev);
		}
	}
	while (next != _covered.end () && next->first <= to) {
		to = std::max (to, next->second);
		next = _covered.erase (next);
	}
	_covered[from] = to;
}

bool
TapeKeep::cover (int64_t at, int64_t n, std::string& why, bool ahead)
{
	int64_t from = std::max<int64_t> (0, at);
	// Bytes past the earlier length need no copy, because restore cuts them off.
	const int64_t to = std::min (at + n, _size);
	bool added = false;
	while (from < to) {
		auto next = _covered.upper_bound (from);
		if (next != _covered.begin () && std::prev (next)->second > from) {
			from = std::prev (next)->second;
			continue;
		}
		/* read ahead, up to what is kept already */
		const int64_t stop = next == _covered.end () ? _size : next->first;
		// With nothing held on a long tape, a request for 4096 bytes at 0 copies 1 MiB, so the
		// small writes that follow find their range held already.
		int64_t upto = std::min (stop, ahead && !_tight ? std::max (to, from + chunk) : to);
		if (!add (from, upto, why)) {
			/* a nearly full disk may still hold what is needed now */
			if (upto <= std::min (stop, to) || !add (from, std::min (stop, to), why)) {
				return false;
			}
			upto = std::min (stop, to);
			// Once the disk has refused the read-ahead, later calls copy only what they are asked
			// for.
			_tight = true;
		}
		mark_covered (from, upto);
		added = true;
		from = upto;
	}
	// The copy must be on disk before the caller overwrites the original. A range held already
	// costs no sync.
	if (added && ::fdatasync (_fd) != 0) {
		why = "cannot write \"" + _path + "\": " + strerror (errno);
		return false;
	}
	return true;
}

bool
TapeKeep::add (int64_t from, int64_t to, std::string& why)
{
	std::vector<unsigned char> rec;
	for (int64_t at = from; at < to;) {
		const int64_t n = std::min (chunk, to - at);
		_buf.resize ((size_t) n);
		// A read that merely comes up short may leave errno alone, so zero here tells that case
		// from a real error.
		errno = 0;
		if (!pread_all (_tape_fd, _buf.data (), _buf.size (), at)) {
			why = "cannot read the tape: " + std::string (errno ? strerror (errno) : "it is shorter");
			return false;
		}
		const bool zeros = std::all_of (_buf.begin (), _buf.end (), [] (unsigned char c) { return c == 0; });
		rec.assign (head_bytes, 0);
		put_le64 (rec.data (), (uint64_t) at);
		put_le32 (rec.data () + 8, (uint32_t) n);
		put_le32 (rec.data () + 12, zeros ? zeros_flag : 0);
		uint64_t sum = fnv (rec.data (), 16);
		if (!zeros) {
			sum = fnv (_buf.data (), _buf.size (), sum);
			rec.insert (rec.end (), _buf.begin (), _buf.end ());
		}
		put_le64 (rec.data () + 16, sum);
		if (!pwrite_all (_fd, rec.data (), rec.size (), _end)) {
			why = "cannot write \"" + _path + "\": " + strerror (errno);
			/* no half record stays */
			if (::ftruncate (_fd, _end) != 0) {
				why += " (" + std::string (strerror (errno)) + ")";
			}
			return false;
		}
		// _end moves only after a whole record is written, so a failed one is cut off at the old
		// _end.
		_end += (int64_t) rec.size ();
		at += n;
	}
	return true;
}

bool
TapeKeep::restore (std::string const& keep, std::string& why)
{
	const std::string tape = tape_of (keep);
	if (tape.empty ()) {
		why = "\"" + keep + "\" is not the keep of a tape";
		return false;
	}
	const int fd = ::open (keep.c_str (), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
	if (fd < 0) {
		why = "cannot read \"" + keep + "\": " + strerror (errno);
		return false;
	}
	int64_t size = 0;
	if (!read_header (fd, size)) {
		struct stat st;
		const bool unfinished = ::fstat (fd, &st) == 0 && st.st_size < (off_t) head_bytes;
		::close (fd);
		if (unfinished) {
			/* a crash as it was made: nothing was written over yet */
			return drop (keep, why);
		}
		why = "\"" + keep + "\" is damaged";
		return false;
	}
	// Without O_CREAT a missing tape is an error, not a new file filled with fragments.
	const int tfd = ::open (tape.c_str (), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
	if (tfd < 0) {
		why = "cannot write \"" + tape + "\": " + strerror (errno);
		::close (fd);
		return false;
	}
	std::vector<unsigned char> buf;
	std::vector<unsigned char> zeros;
	bool ok = true;
	Record r;
	for (int64_t at = (int64_t) head_bytes; ok && read_record (fd, at, r, buf); at += record_bytes (r)) {
		if (!r.zeros) {
			ok = pwrite_all (tfd, buf.data (), buf.size (), r.at);
			continue;
		}
		/* a hole needs no room on a full disk; zeros where none can be made */
		if (::fallocate (tfd, FALLOC_FL_PUNCH_HOLE | FALLOC_FL_KEEP_SIZE, r.at, r.n) != 0) {
			zeros.assign ((size_t) r.n, 0);
			ok = pwrite_all (tfd, zeros.data (), zeros.size (), r.at);
		}
	}
	// The length is cut after the records are written, and the tape is synced before drop removes
	// the only copy of the old bytes. On failure the keep stays, so restore can be run again.
	ok = ok && ::ftruncate (tfd, size) == 0 && ::fsync (tfd) == 0;
	if (!ok) {
		why = "cannot write \"" + tape + "\": " + strerror (errno);
	}
	::close (tfd);
	::close (fd);
	return ok && drop (keep, why);
}

bool
TapeKeep::drop (std::string const& keep, std::string& why)
{
	// A keep that is gone already counts as removed.
	if (::unlink (keep.c_str ()) != 0 && errno != ENOENT) {
		why = "cannot remove \"" + keep + "\": " + strerror (errno);
		return false;
	}
	sync_folder_of (keep);
	return true;
}

} // namespace SORREL
