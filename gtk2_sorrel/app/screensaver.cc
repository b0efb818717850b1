#include "app/screensaver.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace {

/* held exactly when true; the saved settings are the server's before */
bool held = false;
int saved_timeout, saved_interval, saved_prefer_blanking, saved_allow_exposures;

Display*
display ()
{
	GdkDisplay* d = gdk_display_get_default ();
	return d ? GDK_DISPLAY_XDISPLAY (d) : 0;
}

} // namespace

bool
SORREL_UI_UTILS::screensaver_inhibited ()
{
	return held;
}

void
SORREL_UI_UTILS::inhibit_screensaver (bool inhibit)
{
	if (inhibit == held) {
		return;
	}
	Display* dpy = display ();
	if (!dpy) {
		/* no display: nothing held, a later request tries again */
		return;
	}
	if (inhibit) {
		XGetScreenSaver (dpy, &saved_timeout, &saved_interval, &saved_prefer_blanking, &saved_allow_exposures);
		XSetScreenSaver (dpy, 0, saved_interval, saved_prefer_blanking, saved_allow_exposures);
		XResetScreenSaver (dpy);
	} else {
		XSetScreenSaver (dpy, saved_timeout, saved_interval, saved_prefer_blanking, saved_allow_exposures);
	}
	XFlush (dpy);
	held = inhibit;
}
