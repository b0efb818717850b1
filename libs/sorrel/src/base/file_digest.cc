#include "sorrel/file_digest.h"

#include <cstdio>

#include <glib.h>

namespace SORREL {

std::string
compute_sha1_of_file (std::string const& path)
{
	FILE* f = std::fopen (path.c_str (), "rb");
	if (!f) {
		return std::string ();
	}
	GChecksum* sum = g_checksum_new (G_CHECKSUM_SHA1);
	unsigned char buf[65536];
	size_t n;
	while ((n = std::fread (buf, 1, sizeof (buf), f)) > 0) {
		g_checksum_update (sum, buf, (gssize) n);
	}
	/* a read error midway must not pass for the digest of what was read */
	const bool failed = std::ferror (f);
	std::fclose (f);
	std::string digest = failed ? std::string () : g_checksum_get_string (sum);
	g_checksum_free (sum);
	return digest;
}

} // namespace SORREL
