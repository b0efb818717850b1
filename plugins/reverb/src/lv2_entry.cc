// The library's only export: the LV2 descriptors of the mono and stereo
// reverb. Built on the first call and kept for the life of the library; any
// thread may call it, it never allocates.
#include <lv2/core/lv2.h>

#include "ambia_plus.h"

#define AMBIA_PLUS_URI "http://martenzeta.invalid/vk/lv2/ambia_plus"

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  static const LV2_Descriptor mono = {AMBIA_PLUS_URI "/mono",
                                      instantiatePlugin,
                                      connectPortPlugin,
                                      activatePlugin,
                                      runPlugin,
                                      nullptr,
                                      cleanupPlugin,
                                      nullptr};
  static const LV2_Descriptor stereo = {
      AMBIA_PLUS_URI "/stereo", instantiatePlugin, connectPortPlugin, activatePlugin,
      runPlugin_stereo,         nullptr,           cleanupPlugin,     nullptr};
  switch (index) {
    case 0:
      return &mono;
    case 1:
      return &stereo;
    default:
      return nullptr;
  }
}
