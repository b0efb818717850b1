/* Little-endian fields and whole reads and writes at an offset, for the
 * engine's own readers and writers of file headers. Plain blocking I/O:
 * never the process thread. */
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace SORREL {
namespace FileBytes {

inline uint32_t
le16 (unsigned char const* p)
{
	return (uint32_t) p[0] | (uint32_t) p[1] << 8;
}

inline uint32_t
le24 (unsigned char const* p)
{
	return (uint32_t) p[0] | (uint32_t) p[1] << 8 | (uint32_t) p[2] << 16;
}

inline uint32_t
le32 (unsigned char const* p)
{
	return (uint32_t) p[0] | (uint32_t) p[1] << 8 | (uint32_t) p[2] << 16 | (uint32_t) p[3] << 24;
}

inline void
put_le16 (unsigned char* p, uint32_t v)
{
	p[0] = (unsigned char) v;
	p[1] = (unsigned char) (v >> 8);
}

inline void
put_le32 (unsigned char* p, uint32_t v)
{
	put_le16 (p, v);
	put_le16 (p + 2, v >> 16);
}

/* all n bytes, or false */
inline bool
pread_all (int fd, void* buf, size_t n, int64_t at)
{
	char* p = static_cast<char*> (buf);
	while (n > 0) {
		const ssize_t r = ::pread (fd, p, n, (off_t) at);
		if (r < 0 && errno == EINTR) {
			continue;
		}
		if (r <= 0) {
			return false;
		}
		p += r;
		n -= (size_t) r;
		at += r;
	}
	return true;
}

inline bool
pwrite_all (int fd, void const* buf, size_t n, int64_t at)
{
	char const* p = static_cast<char const*> (buf);
	while (n > 0) {
		const ssize_t w = ::pwrite (fd, p, n, (off_t) at);
		if (w < 0 && errno == EINTR) {
			continue;
		}
		if (w <= 0) {
			return false;
		}
		p += w;
		n -= (size_t) w;
		at += w;
	}
	return true;
}

} // namespace FileBytes
} // namespace SORREL
