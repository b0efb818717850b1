/* The control surfaces' settings editors, handed to the engine's protocol
 * manager, which gives each running surface its own; the preferences'
 * "Show Protocol Settings" opens them in a window. The GUI thread. */
#pragma once

void register_surface_editors ();
