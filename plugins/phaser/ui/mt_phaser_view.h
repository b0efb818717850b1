// The phaser's editor: the root view that lays out a control for every port
// of the processor, turns gestures into port writes through the host, takes
// port values back, and draws the panels, the LFO display and the overlays
// that grey out controls without effect in the current setting.
//
// GUI thread only. Construction allocates the view tree; drawing and port
// events do not allocate (but for the toolkit's child lists).
#pragma once

#include <lv2/ui/ui.h>

#include "gl_base_view.h"
#include "lfo_state.h"

class GLView_Knob;
class GLView_Slider;
class GLView_Xknob;

class GLView_mtPhaserView : public GLView_BaseView {
 public:
  static constexpr float kDesignWidth = 550;
  static constexpr float kDesignHeight = 400;

  GLView_mtPhaserView(const char* plugin_uri, LV2UI_Write_Function write,
                      LV2UI_Controller controller, const LV2UI_Touch* touch);

  void draw() override;
  virtual void port_event(uint32_t index, uint32_t size, uint32_t format, const void* buffer);
  void set_parameter(uint32_t index, float value) override {
    GLView_BaseView::set_parameter(index, value);
  }

  bool stereo() const { return stereo_; }
  const vkfa::LfoState& display_lfo() const { return lfo_; }

 private:
  void build();
  void refresh_display_lfo();
  float px() const { return unit_; }

  LV2UI_Write_Function write_;
  LV2UI_Controller controller_;
  const LV2UI_Touch* touch_;
  bool stereo_;
  vkfa::LfoState lfo_;
  GLView_Knob* regen_knob_ = nullptr;
  GLView_Xknob* range_knob_ = nullptr;
  GLView_Slider* bias_slider_ = nullptr;
  GLView* freq_panel_ = nullptr;
  GLView* shape_panel_ = nullptr;
  GLView* rate_panel_ = nullptr;
};

float lofreq_to_position(float f);
float position_to_lofreq(float p);
float bias_to_position(float b);
float position_to_bias(float p);
// The text the editor shows for a division value of port 10.
const char* division_text(float d);
