/*
 * Hands a URI to the desktop's xdg-open in a child process, and turns an existing folder into a
 * file URI that takes the same route.
 */
#include "kiln/open_uri.h"

#include <glib.h>

namespace Kiln {

bool
open_uri (std::string const& uri)
{
	gchar* argv[] = { const_cast<gchar*> ("xdg-open"), const_cast<gchar*> (uri.c_str ()), 0 };
	GError* err = 0;
	/* the child is not ours to wait for */
	gboolean ok = g_spawn_async (
		0, argv, 0, GSpawnFlags (G_SPAWN_SEARCH_PATH | G_SPAWN_STDOUT_TO_DEV_NULL | G_SPAWN_STDERR_TO_DEV_NULL),
		0, 0, 0, &err);
	if (err) {
		g_error_free (err);
	}
	return ok;
}

bool
open_folder (std::string const& path)
{
	if (path.empty () || !g_file_test (path.c_str (), G_FILE_TEST_IS_DIR)) {
		return false;
	}
	// g_filename_to_uri takes absolute paths only, so a relative one is first resolved against the
	// current directory.
	gchar* abs = g_canonicalize_filename (path.c_str (), 0);
	gchar* uri = g_filename_to_uri (abs, 0, 0);
	g_free (abs);
	if (!uri) {
		return false;
	}
	const bool ok = open_uri (uri);
	g_free (uri);
	return ok;
}

} // namespace Kiln
