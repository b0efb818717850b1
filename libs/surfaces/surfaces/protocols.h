/* The program's control surfaces, made known to the engine's protocol
 * manager in the order its preferences list them. A second call changes
 * nothing. The GUI thread, once the audio engine exists (the surfaces'
 * ports belong to it). */
#pragma once

namespace SorrelSurfaces {

void register_protocols ();

} // namespace SorrelSurfaces
