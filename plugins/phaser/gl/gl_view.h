// A node of the editor's retained-mode view tree: position, scale, a
// half-size box, colour, label and three short texts, with an owned list of
// children. Questions about shared state (hovered and capture views,
// modifiers, parameters, textures, edges) go to the root, a GLView_BaseView.
//
// GUI thread only. Drawing needs the editor's OpenGL context. Construction,
// add_child and set_label allocate; drawing and event handling allocate only
// the temporary child list of draw_children.
#pragma once

#include <cstdint>

#include "gl_color.h"

class GLTextureSet;
class GLView_BaseView;

struct GLPoint {
  float x = 0;
  float y = 0;
};

class GLView {
 public:
  GLView();
  virtual ~GLView();
  GLView(const GLView&) = delete;
  GLView& operator=(const GLView&) = delete;

  virtual void set_position(float x, float y);
  virtual void set_position(GLPoint p);
  virtual void set_scale(float s);
  virtual void set_width(float w);
  virtual void set_height(float h);
  virtual void set_size(float w, float h);
  virtual GLPoint position();
  virtual void add_child(GLView* child);
  virtual void remove_child(GLView* child);
  virtual void delete_children();
  virtual unsigned child_count();
  virtual void parameter_changed(uint32_t index);
  virtual float parameter(uint32_t index);
  virtual void on_show();
  virtual void on_close();
  virtual void draw_children();
  virtual void draw_extra();
  virtual void draw();
  virtual GLPoint local_to_window(GLPoint p);
  virtual void local_to_window_in_place(GLPoint& p);
  virtual void window_to_local_in_place(GLPoint& p);
  virtual GLPoint window_to_local(GLPoint p);
  virtual bool hit_test(GLPoint p);
  virtual void hover(GLPoint p);
  virtual void mouse_down(GLPoint point, GLPoint pixel);
  virtual void mouse_up(GLPoint p);
  virtual void mouse_drag(GLPoint pixel);
  virtual void wheel(float delta);
  virtual void key_down(uint8_t key);
  virtual bool is_double_click();
  virtual uint32_t event_time();
  virtual void set_label(const char* text);
  virtual void set_name_text(const char* text);
  virtual void set_value_text(const char* text);
  virtual void set_unit(const char* text);
  virtual void release_all();
  virtual void set_marked(bool on);
  virtual void set_capture(bool on);
  virtual void set_hovered(bool on);
  virtual void set_enabled(bool on);
  virtual GLView* hovered_view();
  virtual GLView* marked_view();
  virtual GLView* capture_view();
  virtual int32_t modifiers();
  virtual int32_t mouse_button();
  virtual GLTextureSet* textures();
  virtual float window_width();
  virtual float window_height();
  virtual float unit();
  virtual float view_width();
  virtual float right_edge();
  virtual float left_edge();
  virtual float top_edge();
  virtual float bottom_edge();
  virtual GLColor background_color();
  virtual void set_text_size(float size);
  virtual void set_color(const GLColor& c);
  virtual void show_modal(GLView* view);
  virtual void close_modal(bool accept);
  virtual void set_hovered_view(GLView* v);
  virtual void set_marked_view(GLView* v);
  virtual void set_capture_view(GLView* v);
  virtual void parent_to_local(GLPoint& p);
  virtual void local_to_parent(GLPoint& p);

  // The tree's root when it is a GLView_BaseView, else null.
  GLView_BaseView* root();
  virtual GLView_BaseView* as_base_view() { return nullptr; }

  const char* label() const { return label_; }
  const char* name_text() const { return name_text_; }
  const char* value_text() const { return value_text_; }
  const char* unit_text() const { return unit_text_; }
  bool enabled() const { return enabled_; }
  float half_width() const { return half_width_; }
  float half_height() const { return half_height_; }
  float scale() const { return scale_; }
  float text_size() const { return text_size_; }
  const GLColor& color() const { return color_; }
  GLView* parent() const { return parent_; }
  GLView* first_child() const { return first_child_; }
  GLView* next_sibling() const { return next_; }

 protected:
  // The first child whose hit_test is true for p (in this view's frame).
  GLView* child_at(GLPoint p);

  GLView* next_ = nullptr;
  GLView* first_child_ = nullptr;
  GLView* parent_ = nullptr;
  float text_size_ = 8;
  GLColor color_;
  bool enabled_ = true;
  char* label_ = nullptr;
  char name_text_[256] = {};
  char value_text_[256] = {};
  char unit_text_[256] = {};
  float x_ = 0, y_ = 0;
  float scale_ = 1;
  float half_width_ = 1, half_height_ = 1;

  friend class GLView_BaseView;
};
