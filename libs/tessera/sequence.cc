#include <horolog/beats.h>

#include <tessera/sequence.h>

/* the one instance the engine and the GUI use */
template class Tessera::Sequence<Horolog::Beats>;
