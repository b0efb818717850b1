/* SndfileFile: a file that libsndfile writes (and reads back) through its
 * virtual I/O, on a descriptor this object owns.
 *
 * libsndfile gives a float WAV a 16-byte format chunk, without the
 * extension size that the format asks of every non-PCM WAV and that
 * readers warn about ("missing extended part of fmt chunk"). Here that
 * chunk is two bytes longer (an extension size of 0): everything
 * libsndfile places after it lies two bytes later in the file, and the
 * sizes of the chunk and of the RIFF in the header (which libsndfile
 * writes whole, at the start, when it opens and when it closes) are
 * written two larger. Other formats pass through unchanged.
 *
 * The file may begin with bytes of the caller's before what libsndfile
 * writes (an MP3's ID3v2 tag, which libsndfile cannot write right):
 * libsndfile then sees the file from that origin on.
 *
 * A write that fails (a full disk) leaves the file as long as it was:
 * libsndfile is told nothing was written, and the header it writes when
 * it closes tells what was, with no half sample after it.
 *
 * Plain blocking file I/O: never for the process thread. One thread at a
 * time. */
#pragma once

#include <memory>
#include <string>

#include <sndfile.h>

namespace SORREL {

class SndfileFile
{
public:
	/* takes the descriptor, open for reading and writing; libsndfile's
	 * first byte lies at origin */
	explicit SndfileFile (int fd, sf_count_t origin = 0);
	~SndfileFile ();
	SndfileFile (SndfileFile const&) = delete;
	SndfileFile& operator= (SndfileFile const&) = delete;

	/* libsndfile writing this file; none on failure (sf_strerror (nullptr)
	 * says why). Close it with sf_close before this object goes. */
	SNDFILE* open_for_writing (SF_INFO& info);

	int fd () const { return _fd; }
	/* why the last write failed (an errno value), 0 when none did */
	int error () const { return _error; }
	/* the descriptor is the caller's from now on */
	int release ();

	/* a new file at path (nothing may be there yet) and libsndfile
	 * writing it; none, with why, on failure */
	static SNDFILE* create (std::string const& path, SF_INFO& info, std::unique_ptr<SndfileFile>& file,
				std::string& why);

private:
	int _fd;
	sf_count_t _origin;
	sf_count_t _pos = 0;
	int _error = 0;
	off_t _size = -1; // as far as it was written; -1: not looked at yet
	/* where libsndfile's format chunk ends, and its size field; -1: not widened */
	sf_count_t _widen_at = -1;
	sf_count_t _fmt_size_at = -1;

	sf_count_t in_file (sf_count_t v) const { return _origin + (_widen_at >= 0 && v >= _widen_at ? v + 2 : v); }
	void look_at (unsigned char const* h, sf_count_t n);
	bool put (void const* b, size_t n, off_t at);
	sf_count_t write (void const* buf, sf_count_t n);
	sf_count_t read (void* buf, sf_count_t n);
	sf_count_t length () const;
	sf_count_t seek (sf_count_t offset, int whence);
	static SF_VIRTUAL_IO io ();
};

} // namespace SORREL
