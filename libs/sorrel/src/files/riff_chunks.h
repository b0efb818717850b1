/* The chunks of a RIFF WAVE file, walked by one rule for the engine's own
 * readers and writers of WAV headers (the mapped reads of float files, the
 * tape's layout, the float format chunk libsndfile writes): the 12-byte
 * header checked, then each chunk's id, the offset of its 8-byte header
 * and the body size that header gives, every body padded to an even size.
 * The caller reads the bytes (a descriptor, a header in memory).
 *
 * Plain code, no allocation; the reads the caller gives may block. */
#pragma once

#include <cstdint>
#include <cstring>

#include "file_bytes.h"

namespace SORREL {

struct RiffChunk {
	unsigned char id[4];
	int64_t at;    // its 8-byte header's offset
	uint32_t size; // its body's bytes, as its header gives them
	int64_t body () const { return at + 8; }
	bool is (char const* four) const { return memcmp (id, four, 4) == 0; }
};

enum class RiffWalk {
	not_riff,   // no "RIFF" ... "WAVE" header, or its 12 bytes could not be read
	unreadable, // a chunk's header could not be read
	stopped,    // each returned false
	ended,      // no chunk header after the last within end (or max_chunks were seen)
};

/* read (unsigned char* buf, size_t n, int64_t at): the n bytes at at, or
 * false. each (RiffChunk const&): false to stop. The chunks whose headers
 * lie within the first end bytes are walked, at most max_chunks of them. */
template <typename Read, typename Each>
RiffWalk
walk_riff_chunks (Read&& read, int64_t end, Each&& each, int64_t max_chunks = INT64_MAX)
{
	unsigned char h[12];
	if (end < 12 || !read (h, 12, 0) || memcmp (h, "RIFF", 4) || memcmp (h + 8, "WAVE", 4)) {
		return RiffWalk::not_riff;
	}
	int64_t at = 12;
	for (int64_t n = 0; n < max_chunks && at + 8 <= end; ++n) {
		unsigned char c[8];
		if (!read (c, 8, at)) {
			return RiffWalk::unreadable;
		}
		RiffChunk chunk;
		memcpy (chunk.id, c, 4);
		chunk.at = at;
		chunk.size = FileBytes::le32 (c + 4);
		if (!each (chunk)) {
			return RiffWalk::stopped;
		}
		at += 8 + (int64_t) chunk.size + (chunk.size & 1);
	}
	return RiffWalk::ended;
}

/* the same over a descriptor, end its file's length */
template <typename Each>
RiffWalk
walk_riff_file (int fd, int64_t end, Each&& each, int64_t max_chunks = INT64_MAX)
{
	return walk_riff_chunks (
		[fd] (unsigned char* buf, size_t n, int64_t at) { return FileBytes::pread_all (fd, buf, n, at); }, end,
		each, max_chunks);
}

/* the same over n bytes in memory */
template <typename Each>
RiffWalk
walk_riff_bytes (unsigned char const* bytes, int64_t n, Each&& each)
{
	return walk_riff_chunks (
		[bytes, n] (unsigned char* buf, size_t len, int64_t at) {
			if (at < 0 || at + (int64_t) len > n) {
				return false;
			}
			memcpy (buf, bytes + at, len);
			return true;
		},
		n, each);
}

} // namespace SORREL
