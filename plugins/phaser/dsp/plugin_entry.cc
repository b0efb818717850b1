// The library's processor entry point: descriptor 0 is the mono phaser,
// 1 the stereo phaser. Called by LV2 hosts on any thread; no allocation.
#include <lv2/core/lv2.h>

#include "phaser_processor.h"

extern "C" LV2_SYMBOL_EXPORT const LV2_Descriptor* lv2_descriptor(uint32_t index) {
  return vkfa::phaser_descriptor(index);
}
