#include "sorrel/disk_writer.h"

namespace SORREL {

Kiln::Signal0<void> DiskWriter::Overrun;

} // namespace SORREL
