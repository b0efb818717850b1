/*
 * Fits a fixed-aspect design into the window, draws the view tree in it and routes pointer events
 * to the views. The constructor sets a frame two GL units high around the centre;
 * apply_letterbox() derives the viewport and its offsets, which the button and motion dispatchers
 * subtract from window coordinates before pixel_to_gl() maps them to that frame. Button, motion
 * and wheel events are dropped until the first render() has created the textures. While a modal
 * view is set, it takes presses and drags instead of the tree.
 */
#include "gl_base_view.h"

#include <GL/gl.h>

#include <cstdio>

#include "gl_draw.h"

GLView_BaseView::GLView_BaseView(const char* title, float design_width, float design_height)
    : window_width_(design_width),
      window_height_(design_height),
      design_width_(design_width),
      design_height_(design_height),
      title_(title ? title : "") {
  // One unit_ is one design pixel: for an 800 x 400 design it is 0.005, with right_ = 2 and
  // view_width_ = 4.
  unit_ = 2.0f / design_height;
  view_width_ = design_width / (design_height * 0.5f);
  right_ = design_width / design_height;
  left_ = -right_;
  top_ = 1;
  bottom_ = -1;
  apply_letterbox();
}

GLView_BaseView::~GLView_BaseView() {
  // Children go before the textures they might still reference.
  delete_children();
}

// A window wider than the design keeps its full height, any other its full width. For an 800 x 400
// design in a 1000 x 400 window, 2.5 > 2 gives an 800 x 400 viewport and offset_x_ = 100.
void GLView_BaseView::apply_letterbox() {
  const float design_aspect = design_width_ / design_height_;
  const float aspect = window_height_ > 0 ? window_width_ / window_height_ : design_aspect;
  if (aspect > design_aspect) {
    viewport_h_ = static_cast<int>(window_height_);
    viewport_w_ = static_cast<int>(design_aspect * viewport_h_);
  } else {
    viewport_w_ = static_cast<int>(window_width_);
    viewport_h_ = static_cast<int>(viewport_w_ / design_aspect);
  }
  offset_x_ = (window_width_ - viewport_w_) * 0.5f;
  offset_y_ = (window_height_ - viewport_h_) * 0.5f;
  glViewport(static_cast<int>(offset_x_), static_cast<int>(offset_y_), viewport_w_, viewport_h_);
}

void GLView_BaseView::reshape(float width, float height) {
  window_width_ = width;
  window_height_ = height;
  apply_letterbox();
}

// The window less both offsets is the viewport size. In an 800 pixel wide viewport spanning -2 to
// 2, per_x is 200, so pixel x = 400 maps to 0. A collapsed viewport yields 0 instead of a division
// by zero.
GLPoint GLView_BaseView::pixel_to_gl(GLPoint pixel) const {
  const float per_x = (window_width_ - 2 * offset_x_) / (right_ - left_);
  const float per_y = (window_height_ - 2 * offset_y_) * 0.5f;
  GLPoint p;
  p.x = per_x != 0 ? left_ + pixel.x / per_x : 0;
  p.y = per_y != 0 ? top_ - pixel.y / per_y : 0;
  return p;
}

void GLView_BaseView::dispatch_button(int button, bool press, int x, int y) {
  if (!textures_) return;
  GLPoint pixel{static_cast<float>(static_cast<int>(x - offset_x_)),
                static_cast<float>(static_cast<int>(y - offset_y_))};
  mouse_button_ = button;
  const GLPoint gl = pixel_to_gl(pixel);
  if (press) {
    // Unsigned subtraction keeps the gap right when the event time wraps. A gap of 0 does not
    // count as a double click, and the flag holds only while mouse_down() runs.
    const uint32_t gap = event_time_ - last_press_time_;
    double_click_ = gap >= 1 && gap <= 199;
    mouse_down(gl, pixel);
    double_click_ = false;
    last_press_time_ = event_time_;
  } else {
    mouse_up(gl);
  }
}

void GLView_BaseView::dispatch_motion(float x, float y) {
  if (!textures_) return;
  mouse_drag(GLPoint{x - offset_x_, y - offset_y_});
}

void GLView_BaseView::dispatch_key(bool, int key) { key_down(static_cast<uint8_t>(key & 0xff)); }

void GLView_BaseView::dispatch_special_key(bool, int) {
  std::printf("GLView_BaseView::KeyDown, doing nothing\n");
}

// An index past the table is not stored, yet parameter_changed() still hears of it.
void GLView_BaseView::set_parameter(uint32_t index, float value) {
  if (index < kParameters) parameters_[index] = value;
  parameter_changed(index);
}

float GLView_BaseView::parameter(uint32_t index) {
  return index < kParameters ? parameters_[index] : 0.0f;
}

// Accepts only opaque colours, alpha being the low byte: 0x336699ff gives 0.2, 0.4, 0.6, and any
// other alpha leaves the background as it was.
void GLView_BaseView::set_background_rgba(uint32_t rgba) {
  if ((rgba & 0xff) != 0xff) return;
  background_.set(static_cast<float>(rgba >> 24) / 255.0f,
                  static_cast<float>((rgba >> 16) & 0xff) / 255.0f,
                  static_cast<float>((rgba >> 8) & 0xff) / 255.0f, 1.0f);
}

bool GLView_BaseView::hit_test(GLPoint) { return true; }

void GLView_BaseView::mouse_down(GLPoint point, GLPoint pixel) {
  parent_to_local(point);
  if (modal_) {
    modal_->mouse_down(point, pixel);
    return;
  }
  if (GLView* c = child_at(point)) c->mouse_down(point, pixel);
}

void GLView_BaseView::mouse_up(GLPoint p) {
  mouse_button_ = 0;
  if (capture_)
    capture_->mouse_up(p);
  else if (modal_)
    modal_->mouse_up(p);
  else
    capture_ = nullptr;
}

void GLView_BaseView::mouse_drag(GLPoint pixel) {
  if (modal_) {
    modal_->mouse_drag(pixel);
    return;
  }
  if (capture_) {
    capture_->mouse_drag(pixel);
    return;
  }
  const GLPoint gl = pixel_to_gl(pixel);
  set_name_text("");
  set_value_text("");
  hover(gl);
}

void GLView_BaseView::wheel(float delta) {
  if (!textures_ || !hovered_) return;
  hovered_->wheel(delta);
}

void GLView_BaseView::key_down(uint8_t) {
  if (!textures_) return;
  std::printf("GLView_BaseView::KeyDown, doing nothing\n");
}

// The background under the pointer is never the hovered view.
void GLView_BaseView::set_hovered(bool) {
  if (hovered_ && hovered_ != this) {
    GLView* h = hovered_;
    // Cleared before the call, so the view being left already finds no hovered view if it asks.
    hovered_ = nullptr;
    h->set_hovered(false);
  }
  hovered_ = nullptr;
}

// Passing null just closes the current modal view. The parent link is set before on_show(), while
// modal_ still reads null until on_show() has returned.
void GLView_BaseView::show_modal(GLView* view) {
  if (modal_) close_modal(false);
  if (!view) return;
  view->parent_ = this;
  view->set_hovered(true);
  view->on_show();
  modal_ = view;
}

void GLView_BaseView::close_modal(bool) {
  if (!modal_) return;
  if (hovered_ == modal_) hovered_ = nullptr;
  if (capture_ == modal_) capture_ = nullptr;
  modal_ = nullptr;
}

void GLView_BaseView::render() {
  // Created here because loading textures needs the current GL context; after clear_textures() the
  // next frame rebuilds them.
  if (!textures_) textures_ = std::make_unique<GLTextureSet>(unit_);
  GLTextureSet* t = textures_.get();
  const float u = unit_;

  glDrawBuffer(GL_BACK);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  apply_letterbox();
  glMatrixMode(GL_PROJECTION);
  // glOrtho multiplies the current matrix, so the projection has to be reset to identity each
  // frame.
  glOrtho(left_, right_, bottom_, top_, -1, 1);
  glMatrixMode(GL_MODELVIEW);

  glEnable(GL_BLEND);
  glEnable(GL_TEXTURE_2D);
  glClearColor(background_.r, background_.g, background_.b, background_.a);
  glClear(GL_COLOR_BUFFER_BIT);
  glScalef(scale_, scale_, 1);

  theme_cream.apply();
  gl_draw_rect(right_, top_);
  glPushMatrix();
  glColor4f(1, 1, 1, 0.2f);
  glScalef(4, 4, 1);
  gl_draw_image_subtractive(t, 201);
  glPopMatrix();

  // Views may leave the matrix moved, as a caption's draw() does, so the pair restores the root
  // frame for the title that follows.
  glPushMatrix();
  draw();
  glPopMatrix();

  glPushMatrix();
  gl_white.apply();
  glTranslatef(left_ + 27 * u, top_ - 22 * u, 0);
  glScalef(15 * u, 15 * u, 1);
  gl_draw_badge(t);
  glPopMatrix();

  glPushMatrix();
  gl_black.apply_alpha(0.8f);
  glTranslatef(left_ + 48 * u, top_ - 22 * u, 0);
  glScalef(10 * u, 10 * u, 1);
  gl_draw_text(t, title_.c_str(), 0);
  glPopMatrix();

  // Texturing is off so that the vertex colours alone shade the panel, darkening downwards.
  glDisable(GL_TEXTURE_2D);
  glBegin(GL_QUADS);
  glColor4f(0, 0, 0, 0);
  glVertex2f(left_, half_height_);
  glVertex2f(right_, half_height_);
  glColor4f(0, 0, 0, 0.25f);
  glVertex2f(right_, -half_height_);
  glColor4f(0, 0, 0, 0.4f);
  glVertex2f(left_, -half_height_);
  glEnd();
  glEnable(GL_TEXTURE_2D);

  // Drawn after the shade, so the modal view covers the tree and is not darkened itself.
  if (modal_) {
    glPushMatrix();
    modal_->draw();
    glPopMatrix();
  }

  background_.apply();
  const float bar = 4 * u;
  glPushMatrix();
  glTranslatef(right_, 0, 0);
  gl_draw_rect(bar, top_);
  // Relative to the previous move: right_ + (left_ - right_) lands on left_.
  glTranslatef(left_ - right_, 0, 0);
  gl_draw_rect(bar, top_);
  glPopMatrix();
  glPushMatrix();
  glTranslatef(0, top_, 0);
  gl_draw_rect(right_, bar);
  glTranslatef(0, bottom_ - top_, 0);
  gl_draw_rect(right_, bar);
  glPopMatrix();
  gl_draw_corner_mask(t, right_ - bar, top_ - bar, 9 * u);
}
