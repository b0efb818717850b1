/* setup_gtk_sorrel_enums: enters the names of the GUI's own enumerations
 * in the enum registry, so GUI state stores them by name. Once, at
 * start-up, in the GUI thread, before any GUI state is read or written. */
#pragma once

void setup_gtk_sorrel_enums ();
