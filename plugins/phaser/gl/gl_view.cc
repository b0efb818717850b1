/*
 * Implements the view tree: children in a linked list, coordinate conversion, event routing and
 * shared state. An event enters at the top, is converted to each view's own frame on the way down
 * and goes to the first child that is hit. Hovered, marked and captured views are held by the
 * root, so setters and queries climb the parent chain to reach it. Without a GLView_BaseView at
 * the top, queries return neutral values and setters do nothing.
 */
#include "gl_view.h"

#include <GL/gl.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gl_base_view.h"

namespace {

// The 256 must match the text arrays in GLView. Longer text is cut to 255 characters, and null
// becomes an empty text.
void copy_text(char* dst, const char* src) { std::snprintf(dst, 256, "%s", src ? src : ""); }

}  // namespace

GLView::GLView() : color_(theme_cream) {}

GLView::~GLView() {
  // Within a destructor this runs GLView's own version, even if a derived class overrides it.
  delete_children();
  std::free(label_);
}

void GLView::set_position(float x, float y) { x_ = x, y_ = y; }
void GLView::set_position(GLPoint p) { x_ = p.x, y_ = p.y; }
void GLView::set_scale(float s) { scale_ = s; }
// The box is centred on the view's position, so half sizes are what hit_test() needs.
void GLView::set_width(float w) { half_width_ = w * 0.5f; }
void GLView::set_height(float h) { half_height_ = h * 0.5f; }
void GLView::set_size(float w, float h) {
  set_width(w);
  set_height(h);
}
GLPoint GLView::position() { return {x_, y_}; }

void GLView::add_child(GLView* child) {
  if (!child) return;
  if (!first_child_) {
    first_child_ = child;
  } else {
    GLView* last = first_child_;
    for (GLView* c = first_child_; c; c = c->next_) {
      // Adding a child twice would tie the list into a loop, so a repeat is ignored.
      if (c == child) return;
      last = c;
    }
    last->next_ = child;
  }
  child->parent_ = this;
}

void GLView::remove_child(GLView* child) {
  // Walking the links rather than the nodes lets the first child be removed like the others. The
  // child is not deleted, so the caller has to take care of it.
  GLView** link = &first_child_;
  while (*link) {
    if (*link == child) {
      *link = child->next_;
      return;
    }
    link = &(*link)->next_;
  }
}

void GLView::delete_children() {
  GLView* c = first_child_;
  // The list is detached first, so code run by a child's destructor finds no half-deleted
  // siblings.
  first_child_ = nullptr;
  while (c) {
    GLView* next = c->next_;
    delete c;
    c = next;
  }
}

unsigned GLView::child_count() {
  unsigned n = 0;
  for (GLView* c = first_child_; c; c = c->next_) ++n;
  return n;
}

void GLView::parameter_changed(uint32_t index) {
  // An override that wants its children told as well must call this version.
  for (GLView* c = first_child_; c; c = c->next_) c->parameter_changed(index);
}

void GLView::on_show() {
  for (GLView* c = first_child_; c; c = c->next_) c->on_show();
}

void GLView::on_close() {}

void GLView::draw_children() {
  // Last added first, so the first child ends on top; a copy, so that the
  // tree may change during the draw.
  std::vector<GLView*> order;
  for (GLView* c = first_child_; c; c = c->next_) order.insert(order.begin(), c);
  for (GLView* c : order) {
    // draw() leaves its translation and scale on the matrix, so each child is bracketed to keep
    // its siblings unaffected.
    glPushMatrix();
    c->draw();
    glPopMatrix();
  }
}

void GLView::draw_extra() {}

void GLView::draw() {
  // Translation before scale gives p * scale + position, the same mapping as local_to_parent();
  // the two must stay in step or hits would miss what is drawn.
  glTranslatef(x_, y_, 0);
  glScalef(scale_, scale_, 1);
  draw_children();
}

void GLView::parent_to_local(GLPoint& p) {
  // Needs a scale other than 0. With x_ 10 and scale_ 2, a parent x of 16 becomes 3, and
  // local_to_parent() turns it back into 16.
  p.x = (p.x - x_) / scale_;
  p.y = (p.y - y_) / scale_;
}

void GLView::local_to_parent(GLPoint& p) {
  p.x = p.x * scale_ + x_;
  p.y = p.y * scale_ + y_;
}

GLPoint GLView::local_to_window(GLPoint p) {
  local_to_parent(p);
  if (parent_) parent_->local_to_window_in_place(p);
  return p;
}

void GLView::local_to_window_in_place(GLPoint& p) { p = local_to_window(p); }

GLPoint GLView::window_to_local(GLPoint p) {
  // The ancestors convert first, from the root downwards, because each frame is defined within its
  // parent's.
  if (parent_) p = parent_->window_to_local(p);
  parent_to_local(p);
  return p;
}

void GLView::window_to_local_in_place(GLPoint& p) { p = window_to_local(p); }

GLView* GLView::child_at(GLPoint p) {
  // Earlier children win, which agrees with draw_children() painting the first child on top.
  for (GLView* c = first_child_; c; c = c->next_)
    if (c->hit_test(p)) return c;
  return nullptr;
}

bool GLView::hit_test(GLPoint p) {
  parent_to_local(p);
  // Children are asked before the enabled flag and the box, so one that is enabled or reaches
  // beyond this view can still be hit.
  if (child_at(p)) return true;
  if (!enabled_) return false;
  return half_width_ * half_width_ > p.x * p.x && half_height_ * half_height_ > p.y * p.y;
}

void GLView::hover(GLPoint p) {
  parent_to_local(p);
  if (GLView* c = child_at(p)) {
    c->hover(p);
    return;
  }
  set_hovered(true);
  if (GLView_BaseView* r = root()) {
    r->set_name_text(name_text_);
    r->set_value_text(value_text_);
  }
}

void GLView::mouse_down(GLPoint point, GLPoint pixel) {
  parent_to_local(point);
  // point is converted at each level, while pixel is handed down as it came.
  if (GLView* c = child_at(point)) c->mouse_down(point, pixel);
}

void GLView::mouse_up(GLPoint p) {
  // A captured view gets the release wherever the pointer is, with p just as it was passed in
  // here.
  if (GLView* cap = capture_view()) {
    cap->mouse_up(p);
    return;
  }
  parent_to_local(p);
  if (GLView* c = child_at(p)) c->mouse_up(p);
  set_capture(false);
}

void GLView::mouse_drag(GLPoint) {}
void GLView::wheel(float) {}
void GLView::key_down(uint8_t) {}

void GLView::set_label(const char* text) {
  // strdup() allocates with malloc, hence free() here and in the destructor.
  std::free(label_);
  label_ = text ? strdup(text) : nullptr;
}
void GLView::set_name_text(const char* text) { copy_text(name_text_, text); }
void GLView::set_value_text(const char* text) { copy_text(value_text_, text); }
void GLView::set_unit(const char* text) { copy_text(unit_text_, text); }

void GLView::release_all() {
  if (GLView* v = hovered_view()) v->set_hovered(false);
  if (GLView* v = marked_view()) v->set_marked(false);
  if (GLView* v = capture_view()) v->set_capture(false);
}

void GLView::set_marked(bool on) {
  GLView* holder = marked_view();
  // The old holder is released through its own virtual setter, so its override gets to react.
  // Passing false clears the state even when another view holds it; set_capture() and
  // set_hovered() follow the same pattern.
  if (holder && holder != this) holder->set_marked(false);
  set_marked_view(on ? this : nullptr);
}

void GLView::set_capture(bool on) {
  GLView* holder = capture_view();
  if (holder && holder != this) holder->set_capture(false);
  set_capture_view(on ? this : nullptr);
}

void GLView::set_hovered(bool on) {
  GLView* holder = hovered_view();
  if (holder && holder != this) holder->set_hovered(false);
  set_hovered_view(on ? this : nullptr);
}

void GLView::set_enabled(bool on) {
  enabled_ = on;
  // A disabled view must not stay highlighted. The recursion repeats this check for the whole
  // subtree.
  if (!on && hovered_view() == this) set_hovered(false);
  for (GLView* c = first_child_; c; c = c->next_) c->set_enabled(on);
}

void GLView::set_text_size(float size) { text_size_ = size; }
void GLView::set_color(const GLColor& c) { color_ = c; }

GLView_BaseView* GLView::root() {
  GLView* v = this;
  while (v->parent_) v = v->parent_;
  return v->as_base_view();
}

// Root questions: a tree without a base view at the top answers neutrally
// instead of crashing.
#define VKFA_ASK_ROOT(type, name, fallback) \
  type GLView::name() {                     \
    GLView_BaseView* r = root();            \
    return r ? r->name() : fallback;        \
  }
// A base view has to override each of these: root() on the top view returns that view itself, so
// an inherited version would call itself without end.
VKFA_ASK_ROOT(bool, is_double_click, false)
VKFA_ASK_ROOT(uint32_t, event_time, 0)
VKFA_ASK_ROOT(GLView*, hovered_view, nullptr)
VKFA_ASK_ROOT(GLView*, marked_view, nullptr)
VKFA_ASK_ROOT(GLView*, capture_view, nullptr)
VKFA_ASK_ROOT(int32_t, modifiers, 0)
VKFA_ASK_ROOT(int32_t, mouse_button, 0)
VKFA_ASK_ROOT(GLTextureSet*, textures, nullptr)
VKFA_ASK_ROOT(float, window_width, 0)
VKFA_ASK_ROOT(float, window_height, 0)
VKFA_ASK_ROOT(float, unit, 0)
VKFA_ASK_ROOT(float, view_width, 0)
VKFA_ASK_ROOT(float, right_edge, 0)
VKFA_ASK_ROOT(float, left_edge, 0)
VKFA_ASK_ROOT(float, top_edge, 0)
VKFA_ASK_ROOT(float, bottom_edge, 0)
VKFA_ASK_ROOT(GLColor, background_color, GLColor(0, 0, 0, 0))
#undef VKFA_ASK_ROOT

float GLView::parameter(uint32_t index) {
  GLView_BaseView* r = root();
  return r ? r->parameter(index) : 0.0f;
}

// Like the queries, these need their own versions in the base view.
#define VKFA_FORWARD(name, type)                   \
  void GLView::name(type arg) {                    \
    if (GLView_BaseView* r = root()) r->name(arg); \
  }
VKFA_FORWARD(show_modal, GLView*)
VKFA_FORWARD(close_modal, bool)
VKFA_FORWARD(set_hovered_view, GLView*)
VKFA_FORWARD(set_marked_view, GLView*)
VKFA_FORWARD(set_capture_view, GLView*)
#undef VKFA_FORWARD
