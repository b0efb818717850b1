/* TapeKeep: what the takes of one capture write over on one tape file,
 * kept in a file beside it ("<tape>.keep") until the capture is kept (the
 * keep goes) or forgotten (it is written back: the tape is again, byte for
 * byte, what it was before the capture's first take).
 *
 * Before a byte the tape held is written over, the stretch it lies in is
 * read ahead (up to a megabyte) and added to the keep, which reaches the
 * disk (fdatasync) before the tape is written: a crash in the middle of a
 * take leaves the keep whole for what was written over, and the next load
 * of the session gives the tape back (restore). A stretch of zeros (the
 * hole before a tape's first take) is kept as its span alone. Each record
 * carries a checksum: one that a crash left unfinished was never written
 * over, and it and whatever follows are passed over. Bytes past the tape's
 * length are not kept: it is cut back to that length.
 *
 * A keep that earlier takes of the same capture left is carried on: it
 * holds the tape as it was before the first of them.
 *
 * Plain blocking file I/O, allocation: the disk-writer thread, or the
 * session's owner (restore, drop). One thread at a time per keep. */
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace SORREL {

class TapeKeep
{
public:
	/* where the keep of the tape at path lies */
	static std::string path_of (std::string const& tape);
	/* the tape of the keep at path; empty when path names no keep */
	static std::string tape_of (std::string const& keep);

	/* keeping for the tape open for reading on tape_fd at tape_path; null
	 * with why when the keep cannot be made */
	static std::unique_ptr<TapeKeep> open (int tape_fd, std::string const& tape_path, std::string& why);
	~TapeKeep ();
	TapeKeep (TapeKeep const&) = delete;
	TapeKeep& operator= (TapeKeep const&) = delete;

	std::string const& path () const { return _path; }

	/* bytes [at, at + n) of the tape are about to be written: what of them
	 * the tape held is kept first, on the disk, with what follows when
	 * ahead (less when the disk has no room for it); false with why
	 * (nothing of the tape may then be written there) */
	bool cover (int64_t at, int64_t n, std::string& why, bool ahead = true);

	/* the tape given back what the keep holds and cut back to its length,
	 * then the keep removed; false with why, the keep left */
	static bool restore (std::string const& keep, std::string& why);
	/* the takes stay: the keep is removed */
	static bool drop (std::string const& keep, std::string& why);

private:
	TapeKeep (int fd, int tape_fd, std::string const& path);
	bool carry_on ();
	bool start (std::string& why);
	bool add (int64_t from, int64_t to, std::string& why);
	void mark_covered (int64_t from, int64_t to);

	int _fd;
	int const _tape_fd;
	std::string const _path;
	int64_t _size = 0;   // the tape's, before the first take
	int64_t _end = 0;    // of the keep's records
	bool _tight = false; // no room to read ahead
	/* spans of the tape kept, start to end */
	std::map<int64_t, int64_t> _covered;
	std::vector<unsigned char> _buf;
};

} // namespace SORREL
