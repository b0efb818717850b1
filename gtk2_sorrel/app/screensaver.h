/* Holding off display sleep while the transport records.
 *
 * On X11 the screen saver's time-out is switched off while held and the
 * previous settings are put back on release. GUI thread only; it talks to
 * the X server (does not block for long).
 */
#pragma once

namespace SORREL_UI_UTILS {

/* true holds, false releases; a request matching the state does nothing */
void inhibit_screensaver (bool inhibit);
/* whether the prevention is held */
bool screensaver_inhibited ();

} // namespace SORREL_UI_UTILS
