// The library's editor entry point. Host GUI thread; no allocation.
#include <lv2/ui/ui.h>

#include "phaser_ui.h"

extern "C" LV2_SYMBOL_EXPORT const LV2UI_Descriptor* lv2ui_descriptor(uint32_t index) {
  return phaser_ui_descriptor(index);
}
