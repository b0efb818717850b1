// The rotary knob, and the value model (normalised position, value text,
// drags, wheel, double-click default) that the slider, the lever and the
// phaser's own controls share. A knob writes its port through the host's
// write function and shows a value only when the host reports it back.
//
// GUI thread only; no allocation after construction, never blocks.
#pragma once

#include <lv2/ui/ui.h>

#include <cfloat>
#include <cstdint>

#include "gl_view.h"

class GLView_Knob : public GLView {
 public:
  static constexpr uint32_t kNoLinkedPort = 129;
  typedef float (*MapFunction)(float);

  GLView_Knob(float minimum = 0, float maximum = 1);

  virtual float to_value(float normalised);
  virtual void set_sensitivity(float s) { sensitivity_ = s; }
  virtual void rebase_x() { press_pixel_.x = last_pixel_.x; }
  virtual void rebase_y() { press_pixel_.y = last_pixel_.y; }

  void parameter_changed(uint32_t index) override;
  void draw() override;
  void mouse_down(GLPoint point, GLPoint pixel) override;
  void mouse_up(GLPoint p) override;
  void mouse_drag(GLPoint pixel) override;
  void wheel(float delta) override;
  void set_color(const GLColor& c) override { knob_color_ = c; }

  // Set-up by the editor view.
  void bind(LV2UI_Write_Function write, LV2UI_Controller controller, uint32_t port,
            const LV2UI_Touch* touch = nullptr);
  void set_linked_switch_port(uint32_t port) { linked_port_ = port; }
  void set_maps(MapFunction to_value, MapFunction to_normalised) {
    to_value_fn_ = to_value;
    to_normalised_fn_ = to_normalised;
  }
  void set_default(float v) {
    has_default_ = true;
    default_value_ = v;
  }
  void set_clamp(float lo, float hi) { clamp_low_ = lo, clamp_high_ = hi; }
  void set_horizontal(bool h) { horizontal_ = h; }
  void set_percent(bool p) { percent_ = p; }
  void set_decibel(bool d) { decibel_ = d; }

  float normalised() const { return normalised_; }
  float sensitivity() const { return sensitivity_; }
  uint32_t port() const { return port_; }
  float minimum() const { return minimum_; }
  float maximum() const { return maximum_; }
  bool horizontal() const { return horizontal_; }
  GLPoint press_pixel() const { return press_pixel_; }
  GLPoint last_pixel() const { return last_pixel_; }
  const GLColor& knob_color() const { return knob_color_; }

 protected:
  void write_value(uint32_t port, float value);
  // Takes the pointer and the host's touch; a double click resets the port
  // to its default.
  void begin_drag(GLPoint pixel);
  // The knob face at the current origin, and the caption under it.
  void draw_body(float hw, float hh);
  void draw_label();
  void touch(bool grabbed);
  // The shared drag: position + sign x pixel movement on one axis x step,
  // clamped to 0..1 or wrapped round. Returns the new position.
  float drag_position(GLPoint pixel, float step, bool wrap, bool use_x, float sign);
  float drag_step(float base);

  LV2UI_Write_Function write_ = nullptr;
  LV2UI_Controller controller_ = nullptr;
  uint32_t port_ = 0;
  uint32_t linked_port_ = kNoLinkedPort;
  void (*touch_fn_)(LV2UI_Feature_Handle, uint32_t, bool) = nullptr;
  LV2UI_Feature_Handle touch_handle_ = nullptr;
  uint32_t touch_port_ = 0;
  MapFunction to_value_fn_ = nullptr;
  MapFunction to_normalised_fn_ = nullptr;
  bool has_default_ = false;
  float default_value_ = 0;
  GLPoint press_pixel_, last_pixel_;
  GLColor knob_color_;
  float minimum_, maximum_;
  float clamp_low_ = FLT_MAX, clamp_high_ = FLT_MAX;
  float normalised_ = 0;
  bool horizontal_ = false;
  bool percent_ = false;
  bool decibel_ = false;
  float sensitivity_ = 0.003f;
};

// Raises v to lower when below it, then lowers it to upper when above it.
float clamp_to_limits(float v, float lower, float upper);
