/*
 * Gives libsndfile virtual I/O over an owned descriptor, translating between the offsets
 * libsndfile counts in and those of the real file. The callbacks from io () get the object as
 * their user pointer and share _pos, which counts neither the origin nor the two inserted bytes. A
 * header written at offset 0 goes through look_at (), which sets the widening point that write (),
 * read () and length () use from then on. Bytes reach the disk through put (), which tracks the
 * length to cut back to after a failure.
 */
#include "sorrel/sndfile_file.h"

#include "file_bytes.h"
#include "riff_chunks.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SORREL {

namespace {

using namespace FileBytes;

} // namespace

SndfileFile::SndfileFile (int fd, sf_count_t origin)
	: _fd (fd)
	, _origin (std::max<sf_count_t> (0, origin))
{
}

SndfileFile::~SndfileFile ()
{
	if (_fd >= 0) {
		::close (_fd);
	}
}

int
SndfileFile::release ()
{
	int const fd = _fd;
	// The destructor closes only descriptors of 0 or more, so -1 leaves this one open for the
	// caller.
	_fd = -1;
	return fd;
}

SNDFILE*
SndfileFile::open_for_writing (SF_INFO& info)
{
	SF_VIRTUAL_IO v = io ();
	return sf_open_virtual (&v, SFM_WRITE, &info, this);
}

SNDFILE*
SndfileFile::create (std::string const& path, SF_INFO& info, std::unique_ptr<SndfileFile>& file, std::string& why)
{
	/* made anew: a file, FIFO or link that came into its place meanwhile is
	 * not written through */
	int const fd = ::open (path.c_str (), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
	if (fd < 0) {
		why = strerror (errno);
		return nullptr;
	}
	file.reset (new SndfileFile (fd));
	SNDFILE* sf = file->open_for_writing (info);
	if (!sf) {
		why = sf_strerror (nullptr);
		file.reset ();
		::unlink (path.c_str ());
	}
	return sf;
}

/* a header: a RIFF WAV whose format chunk is 16 bytes of IEEE float */
void
SndfileFile::look_at (unsigned char const* h, sf_count_t n)
{
	_widen_at = _fmt_size_at = -1;
	walk_riff_bytes (h, n, [&] (RiffChunk const& c) {
		if (!c.is ("fmt ")) {
			return true;
		}
		if (c.size == 16 && c.body () + 2 <= n && h[c.body ()] == 3 && h[c.body () + 1] == 0) {
			// With the format chunk right after the 12-byte RIFF header, c.at is 12: its size
			// field lies at 16, its body at 20, and the extra bytes go in at 36.
			_fmt_size_at = c.at + 4;
			_widen_at = c.body () + 16;
		}
		return false;
	});
}

sf_count_t
SndfileFile::write (void const* buf, sf_count_t n)
{
	unsigned char const* b = static_cast<unsigned char const*> (buf);
	/* libsndfile writes its header whole; it may grow (a broadcast
	 * chunk) until the first samples are written */
	if (_pos == 0 && n >= 36) {
		look_at (b, n);
	}
	sf_count_t head = _widen_at >= 0 && _pos < _widen_at ? std::min (n, _widen_at - _pos) : 0;
	if (head > 0) {
		std::vector<unsigned char> h (b, b + head);
		auto patch = [&] (sf_count_t field, uint32_t value) {
			if (field >= _pos && field + 4 <= _pos + head) {
				put_le32 (h.data () + (field - _pos), value);
			}
		};
		// Patched only when this write holds all four bytes of the RIFF size, because the old
		// value is read from the buffer.
		if (_pos <= 4 && _pos + head >= 8) {
			patch (4, le32 (b + (4 - _pos)) + 2);
		}
		patch (_fmt_size_at, 18);
		if (!put (h.data (), (size_t) head, (off_t) (_origin + _pos))) {
			return 0;
		}
		static const unsigned char no_extension[2] = { 0, 0 };
		if (_pos + head == _widen_at && !put (no_extension, 2, (off_t) (_origin + _widen_at))) {
			return 0;
		}
	}
	// in_file () shifts the rest past the inserted bytes; _pos moves only once both parts are
	// written.
	if (n > head && !put (b + head, (size_t) (n - head), (off_t) in_file (_pos + head))) {
		return 0;
	}
	_pos += n;
	return n;
}

bool
SndfileFile::put (void const* b, size_t n, off_t at)
{
	if (_size < 0) {
		struct stat st;
		_size = fstat (_fd, &st) == 0 ? st.st_size : 0;
	}
	// A pwrite that returns 0 sets no errno, so a stale value is cleared and EIO stands in.
	errno = 0;
	if (pwrite_all (_fd, b, n, at)) {
		_size = std::max<off_t> (_size, at + (off_t) n);
		return true;
	}
	_error = errno ? errno : EIO;
	/* what got past the end goes again (a file made smaller takes no room) */
	if (at + (off_t) n > _size) {
		(void) !ftruncate (_fd, _size);
	}
	return false;
}

sf_count_t
SndfileFile::read (void* buf, sf_count_t n)
{
	ssize_t r = pread (_fd, buf, (size_t) n, (off_t) in_file (_pos));
	if (r <= 0) {
		return 0;
	}
	_pos += r;
	return r;
}

sf_count_t
SndfileFile::length () const
{
	struct stat st;
	if (fstat (_fd, &st) != 0) {
		return 0;
	}
	const sf_count_t size = std::max<sf_count_t> (0, (sf_count_t) st.st_size - _origin);
	// Hides the inserted bytes once they are in the file: with the widening point at 36, 60 bytes
	// count as 58.
	return _widen_at >= 0 && size >= _widen_at + 2 ? size - 2 : size;
}

sf_count_t
SndfileFile::seek (sf_count_t offset, int whence)
{
	sf_count_t const base = whence == SEEK_CUR ? _pos : whence == SEEK_END ? length () : 0;
	if (base + offset < 0) {
		return -1;
	}
	return _pos = base + offset;
}

SF_VIRTUAL_IO
SndfileFile::io ()
{
	SF_VIRTUAL_IO v;
	v.get_filelen = [] (void* f) { return static_cast<SndfileFile*> (f)->length (); };
	v.seek = [] (sf_count_t o, int w, void* f) { return static_cast<SndfileFile*> (f)->seek (o, w); };
	v.read = [] (void* p, sf_count_t n, void* f) { return static_cast<SndfileFile*> (f)->read (p, n); };
	v.write = [] (void const* p, sf_count_t n, void* f) { return static_cast<SndfileFile*> (f)->write (p, n); };
	v.tell = [] (void* f) { return static_cast<SndfileFile*> (f)->_pos; };
	return v;
}

} // namespace SORREL
