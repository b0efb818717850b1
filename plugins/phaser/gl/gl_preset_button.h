// Buttons that send a fixed set of port values: the latching preset button,
// the preset toggle (lit while its values are in force) and the momentary
// button (its values hold only while pressed).
//
// GUI thread only; no allocation after construction, never blocks.
#pragma once

#include <lv2/ui/ui.h>

#include <cfloat>
#include <cstdint>

#include "gl_view.h"

class GLView_PresetButton : public GLView {
 public:
  static constexpr uint32_t kPorts = 128;
  static constexpr float kUnset = FLT_MAX;

  GLView_PresetButton();

  virtual void set_preset_value(uint32_t index, float value);
  virtual void set_caption(const char* text) { set_label(text); }

  void draw() override;
  void mouse_down(GLPoint point, GLPoint pixel) override;
  void mouse_up(GLPoint p) override;

  void bind(LV2UI_Write_Function write, LV2UI_Controller controller) {
    write_ = write;
    controller_ = controller;
  }
  float preset_value(uint32_t index) const { return index < kPorts ? presets_[index] : kUnset; }
  // True when every set port's parameter equals its preset value.
  bool is_lit();

 protected:
  void write_presets();
  void write_value(uint32_t port, float value);

  LV2UI_Write_Function write_ = nullptr;
  LV2UI_Controller controller_ = nullptr;
  float presets_[kPorts];
};

class GLView_PresetToggle : public GLView_PresetButton {
 public:
  void draw() override;
  bool hit_test(GLPoint p) override;
};

class GLView_MomentaryButton : public GLView_PresetButton {
 public:
  void draw() override;
  void mouse_down(GLPoint point, GLPoint pixel) override;
  void mouse_up(GLPoint p) override;

 protected:
  float saved_[kPorts] = {};
};
