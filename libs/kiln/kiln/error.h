/* The message streams of the support library.

   Kiln::error << "cannot open " << path << endmsg;

   Each thread has its own instance of every stream (see transmitter.h);
   they stay usable until the thread has ended, static destructors at exit
   included.
   After a message on Kiln::fatal has been delivered the process ends with
   exit status 1. Not for the audio thread. */

#ifndef KILN_ERROR_H
#define KILN_ERROR_H

#include "kiln/transmitter.h"

namespace Kiln {

extern thread_local Transmitter& error;
extern thread_local Transmitter& warning;
extern thread_local Transmitter& info;
extern thread_local Transmitter& fatal;

} // namespace Kiln

#endif
