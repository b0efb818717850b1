// The library's only export: the Vamp descriptor of the polarity analysis.
// The adapter lives for the life of the library; the Vamp SDK builds the
// descriptor on the first call.
#include <vamp-sdk/PluginAdapter.h>
#include <vamp/vamp.h>

#include "vamp_flipscan.h"

extern "C" __attribute__((visibility("default"))) const VampPluginDescriptor*
vampGetPluginDescriptor(unsigned int version, unsigned int index) {
  if (version < 1 || index != 0) return nullptr;
  static Vamp::PluginAdapter<VampFlipscan> adapter;
  return adapter.getDescriptor();
}
