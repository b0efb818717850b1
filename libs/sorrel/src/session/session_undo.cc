#include "sorrel/session.h"

namespace SORREL {

void
Session::init_history ()
{
}

void
Session::destroy_history ()
{
}

} // namespace SORREL
