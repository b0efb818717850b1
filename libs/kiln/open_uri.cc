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

} // namespace Kiln
