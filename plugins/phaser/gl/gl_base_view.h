// The root of an editor's view tree: owns the letterboxed projection of the
// editor window, renders the whole tree each frame, turns window events into
// calls on the tree, and keeps the state every view shares (holders, modal
// view, modifiers, event time, host parameter values, texture set).
//
// GUI thread only. render() needs the editor's OpenGL context current; the
// first render loads the texture set (reads files, allocates). Event
// dispatch allocates nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "gl_texture_set.h"
#include "gl_view.h"

class GLView_BaseView : public GLView {
 public:
  static constexpr uint32_t kParameters = 128;

  GLView_BaseView(const char* title, float design_width, float design_height);
  ~GLView_BaseView() override;

  // Entry points for the window binding.
  void render();
  void reshape(float width, float height);
  void dispatch_button(int button, bool press, int x, int y);
  void dispatch_motion(float x, float y);
  void dispatch_key(bool press, int key);
  void dispatch_special_key(bool press, int key);
  virtual void set_parameter(uint32_t index, float value);
  void set_background_rgba(uint32_t rgba);
  void set_modifiers(int32_t mods) { modifiers_ = mods; }
  void set_event_time(uint32_t t) { event_time_ = t; }
  // Drops the texture set so that the next render builds it in the current
  // context.
  void clear_textures() { textures_.reset(); }

  GLView_BaseView* as_base_view() override { return this; }
  bool hit_test(GLPoint p) override;
  void mouse_down(GLPoint point, GLPoint pixel) override;
  void mouse_up(GLPoint p) override;
  void mouse_drag(GLPoint pixel) override;
  void wheel(float delta) override;
  void key_down(uint8_t key) override;
  void set_hovered(bool on) override;

  float parameter(uint32_t index) override;
  bool is_double_click() override { return double_click_; }
  uint32_t event_time() override { return event_time_; }
  GLView* hovered_view() override { return hovered_; }
  GLView* marked_view() override { return marked_; }
  GLView* capture_view() override { return capture_; }
  int32_t modifiers() override { return modifiers_; }
  int32_t mouse_button() override { return mouse_button_; }
  GLTextureSet* textures() override { return textures_.get(); }
  float window_width() override { return window_width_; }
  float window_height() override { return window_height_; }
  float unit() override { return unit_; }
  float view_width() override { return view_width_; }
  float right_edge() override { return right_; }
  float left_edge() override { return left_; }
  float top_edge() override { return top_; }
  float bottom_edge() override { return bottom_; }
  GLColor background_color() override { return background_; }
  void show_modal(GLView* view) override;
  void close_modal(bool accept) override;
  void set_hovered_view(GLView* v) override { hovered_ = v; }
  void set_marked_view(GLView* v) override { marked_ = v; }
  void set_capture_view(GLView* v) override { capture_ = v; }

  GLView* modal_view() const { return modal_; }
  const std::string& title() const { return title_; }
  float viewport_offset_x() const { return offset_x_; }
  float viewport_offset_y() const { return offset_y_; }
  // Window pixels (x right, y down, viewport offsets removed) to the
  // root's OpenGL frame.
  GLPoint pixel_to_gl(GLPoint pixel) const;

 protected:
  void apply_letterbox();

  std::unique_ptr<GLTextureSet> textures_;
  GLView* hovered_ = nullptr;
  GLView* marked_ = nullptr;
  GLView* capture_ = nullptr;
  float window_width_, window_height_;
  float design_width_, design_height_;
  std::string title_;
  int32_t modifiers_ = 0;
  int32_t mouse_button_ = 0;
  uint32_t event_time_ = 0;
  bool double_click_ = false;
  uint32_t last_press_time_ = 0;
  float unit_, view_width_, right_, left_, top_, bottom_;
  GLView* modal_ = nullptr;
  float parameters_[kParameters] = {};
  float offset_x_ = 0, offset_y_ = 0;
  int viewport_w_ = 0, viewport_h_ = 0;
  GLColor background_{0, 0, 0, 0};
};
