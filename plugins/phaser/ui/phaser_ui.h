// The LV2 UI instance record of the phaser's editor: the window, the root
// view and what the host handed over. GUI thread only.
#pragma once

#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <string>

class GLWindow;
class GLView_mtPhaserView;

struct PhaserUi {
  GLWindow* window = nullptr;
  GLView_mtPhaserView* view = nullptr;
  std::string plugin_uri;
  LV2UI_Write_Function write = nullptr;
  LV2UI_Controller controller = nullptr;
  const LV2_URID_Map* map = nullptr;
  const LV2UI_Touch* touch = nullptr;
};

// Descriptor 0 is the editor; any other index none.
const LV2UI_Descriptor* phaser_ui_descriptor(uint32_t index);

// Builds the editor view for the record (stores it there); 0 on success,
// -1 when construction fails, leaving nothing allocated.
int create_phaser_view(PhaserUi* ui);
