// The editor's view toolkit and the phaser view, in a real GL context under
// Xvfb (the root ignores events until its first frame has loaded textures).
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gl_animator.h"
#include "gl_base_view.h"
#include "gl_caption.h"
#include "gl_draw.h"
#include "gl_knob.h"
#include "gl_preset_button.h"
#include "gl_window.h"
#include "mt_phaser_view.h"
#include "phaser_controls.h"
#include "phaser_processor.h"
#include "phaser_ui.h"

// Last: Xlib's macros clash with the LV2 headers.
#include <X11/Xlib.h>

namespace {

// LV2_PATH is taken as one directory, not split as a list; unset, it falls back to the working
// directory. The trailing slash belongs to the result, because file names are appended to the
// resource path as it stands.
std::string bundle_dir() {
  const char* p = std::getenv("LV2_PATH");
  return std::string(p ? p : ".") + "/VK-FA.lv2/";
}

// The frame buffer of one frame: RGBA rows of the 550 x 400 window, bottom row first.
using Frame = std::vector<uint8_t>;
// Hands the buffer from GLContext::frame() to the display callback, which captures nothing. It is
// set only while frame() runs; when null, frames are drawn but not read back.
Frame* g_frame_out = nullptr;

// One GL window whose frames render the root under test.
class GLContext {
 public:
  // The resource path is set before any root can render and load its textures. When no window can
  // be created, window_ stays null, ok() is false and the tests that need GL skip themselves.
  GLContext() {
    set_resource_path(bundle_dir().c_str());
    window_ = GLWindow::create(0, "toolkit test", 550, 400, false);
    GLWindowCallbacks cb;
    // The root travels in the window's handle, so a redisplay between tests, when the handle is
    // null, draws nothing. Pixels are read from the back buffer inside the callback, since a
    // buffer swap leaves its contents undefined.
    cb.display = [](GLWindow* w) {
      if (auto* r = static_cast<GLView_BaseView*>(w->handle())) r->render();
      if (g_frame_out) {
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, 550, 400, GL_RGBA, GL_UNSIGNED_BYTE, g_frame_out->data());
      }
    };
    if (window_) window_->set_callbacks(cb);
  }
  ~GLContext() { delete window_; }
  bool ok() const { return window_ != nullptr; }
  // Draws one frame by asking for a redisplay and then processing events, which runs the callback
  // above. The handle is cleared afterwards because roots are mostly locals of a test and the
  // window outlives them.
  void render(GLView_BaseView& root) {
    window_->set_handle(&root);
    window_->post_redisplay();
    window_->process_events();
    window_->set_handle(nullptr);
  }
  // The buffer has its full 550 x 400 x 4 bytes before rendering, as glReadPixels writes straight
  // into it. The global pointer is cleared before f is returned, so a later render() can't write
  // into it.
  Frame frame(GLView_BaseView& root) {
    Frame f(550 * 400 * 4, 0);
    g_frame_out = &f;
    render(root);
    g_frame_out = nullptr;
    return f;
  }

 private:
  GLWindow* window_ = nullptr;
};

// Share of the pixels in the square of half-size h around a root point
// (design size) that differ clearly between two frames.
double changed_share(const Frame& a, const Frame& b, float x, float y, float h) {
  // Root x runs from -1.375 to 1.375 and y from -1 to 1, at 200 pixels a unit. Rows count from the
  // bottom here, so y isn't flipped as it is for window events. A square at (0.11, -0.655) with h
  // = 0.08 covers columns 281 to 312 and rows 53 to 84, 1024 pixels. The square must lie inside
  // the frame, because the indices aren't clamped.
  const int x0 = static_cast<int>(std::lround((x - h + 1.375f) * 200)),
            x1 = static_cast<int>(std::lround((x + h + 1.375f) * 200)),
            y0 = static_cast<int>(std::lround((y - h + 1) * 200)),
            y1 = static_cast<int>(std::lround((y + h + 1) * 200));
  int changed = 0, all = 0;
  for (int row = y0; row < y1; ++row) {
    for (int col = x0; col < x1; ++col) {
      const size_t at = (static_cast<size_t>(row) * 550 + col) * 4;
      int d = 0;
      // Takes the largest difference of the three colour channels and leaves alpha out. A pixel
      // counts as changed from a difference of 13 out of 255 upwards.
      for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(a[at + c] - b[at + c]));
      changed += d > 12;
      ++all;
    }
  }
  return all ? static_cast<double>(changed) / all : 0;
}

// One window serves the whole test program; it is made on the first call and destroyed at exit.
// State set on it or through the resource path therefore carries over from one test to the next.
GLContext& context() {
  static GLContext c;
  return c;
}

// Records what reaches it.
struct Probe : GLView {
  // The log is borrowed and usually shared by several probes, so that the order of calls across
  // views can be compared. It has to outlive them.
  explicit Probe(std::vector<std::string>* log, const char* name) : log(log), name(name) {
    set_size(0.4f, 0.4f);
  }
  void draw() override { log->push_back(std::string("draw ") + name); }
  // The double click state is copied during the event, because the root no longer reports it once
  // the click is over.
  void mouse_down(GLPoint p, GLPoint) override {
    log->push_back(std::string("down ") + name);
    point = p;
    double_click = is_double_click();
  }
  // Passes the index on to the base class after noting it, so the probe still reacts as an
  // ordinary view.
  void parameter_changed(uint32_t index) override {
    changed.push_back(index);
    GLView::parameter_changed(index);
  }
  std::vector<std::string>* log;
  const char* name;
  GLPoint point;
  bool double_click = false;
  std::vector<uint32_t> changed;
};

// Plays the host: the same object serves as controller for port writes and as handle for touch
// calls, and both static functions cast the pointer back. It only records. Nothing is sent back to
// the view, so a written value doesn't become the view's parameter until a test calls
// set_parameter.
struct Writes {
  std::vector<std::pair<uint32_t, float>> list;
  std::vector<std::pair<uint32_t, bool>> touches;
  static void write(LV2UI_Controller c, uint32_t port, uint32_t size, uint32_t format,
                    const void* buf) {
    // Format 0 is LV2's plain float port protocol, hence the four bytes. A failed ASSERT leaves
    // only this function: the write isn't recorded and the calling test runs on, marked as failed.
    ASSERT_EQ(size, 4u);
    ASSERT_EQ(format, 0u);
    static_cast<Writes*>(c)->list.emplace_back(port, *static_cast<const float*>(buf));
  }
  static void touch(LV2UI_Feature_Handle h, uint32_t port, bool grabbed) {
    static_cast<Writes*>(h)->touches.emplace_back(port, grabbed);
  }
};

// Gives each test a new root that has already drawn one frame, since a root drops events before
// that. Without a GL window, the skip in SetUp keeps the test body from running. Positions passed
// to press, release and move are in root units and are turned into window pixels here.
class Toolkit : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!context().ok()) GTEST_SKIP() << "no GL display";
    context().render(root);
  }
  // Window pixel of a root point at the design size.
  static int wx(float x) { return static_cast<int>(std::lround((x + 1.375f) * 200)); }
  // Window rows count downwards, so y is flipped: y = 1 is row 0, y = 0 is row 200 and y = -1 is
  // row 400. One pixel is 0.005 units.
  static int wy(float y) { return static_cast<int>(std::lround((1 - y) * 200)); }
  // The time is set before the button event because double clicks are judged by the gap between
  // presses. Two presses at the default time have a gap of 0, which doesn't count as a double
  // click.
  void press(float x, float y, uint32_t time = 1000) {
    root.set_event_time(time);
    root.dispatch_button(1, true, wx(x), wy(y));
  }
  void release(float x, float y) { root.dispatch_button(1, false, wx(x), wy(y)); }
  void move(float x, float y) {
    root.dispatch_motion(static_cast<float>(wx(x)), static_cast<float>(wy(y)));
  }

  GLView_BaseView root{"test", 550, 400};
  std::vector<std::string> log;
  Writes writes;
  LV2UI_Touch touch{&writes, Writes::touch};
};

}  // namespace

// The press hits the middle of the window, where the probe lies, so only the missing first frame
// can keep the log empty.
TEST_F(Toolkit, EventsBeforeFirstFrameAreDropped) {
  GLView_BaseView fresh("fresh", 550, 400);
  auto* p = new Probe(&log, "p");
  fresh.add_child(p);
  fresh.dispatch_button(1, true, 275, 200);
  EXPECT_TRUE(log.empty());
}

// The height still fits, so the picture keeps its 550 pixels and the spare 550 are split into 275
// on each side. Window pixel (550, 0) is then the middle of the top edge. The probe is made larger
// than the root so that it takes a press right on the edge.
TEST_F(Toolkit, LetterboxMapsWideWindowCentreTopToTopMiddle) {
  auto* p = new Probe(&log, "p");
  p->set_size(4, 4);
  root.add_child(p);
  root.reshape(1100, 400);
  EXPECT_FLOAT_EQ(root.viewport_offset_x(), 275);
  EXPECT_FLOAT_EQ(root.viewport_offset_y(), 0);
  root.dispatch_button(1, true, 550, 0);
  ASSERT_EQ(log.back(), "down p");
  EXPECT_NEAR(p->point.x, 0, 1e-6);
  EXPECT_NEAR(p->point.y, root.top_edge(), 1e-6);
}

// The gap runs from press to press, as a release sets no time. Both ends of the range are tried: 0
// and 200 fail, 1 and 199 pass.
TEST_F(Toolkit, DoubleClickNeedsOneTo199Milliseconds) {
  auto* p = new Probe(&log, "p");
  root.add_child(p);
  struct Row {
    uint32_t gap;
    bool dbl;
  };
  uint32_t t = 5000;
  for (const Row& r :
       {Row{150, true}, Row{0, false}, Row{200, false}, Row{1, true}, Row{199, true}}) {
    press(0, 0, t);
    release(0, 0);
    // Only the second press of a pair is checked. The extra 1000 ms at the end of the round keeps
    // it from pairing with the first press of the next row.
    t += r.gap;
    press(0, 0, t);
    release(0, 0);
    EXPECT_EQ(p->double_click, r.dbl) << "gap " << r.gap;
    t += 1000;
  }
  EXPECT_FALSE(root.is_double_click());
}

// The child added first is drawn last, so it ends up on top, and it is also asked first about
// clicks. The two orders have to stay opposite, or a press would go to a view hidden under
// another.
TEST_F(Toolkit, DrawOrderIsReversedAndFirstChildGetsTheClick) {
  auto *a = new Probe(&log, "A"), *b = new Probe(&log, "B"), *c = new Probe(&log, "C");
  root.add_child(a);
  root.add_child(b);
  root.add_child(c);
  root.add_child(b);  // already a child: nothing happens
  EXPECT_EQ(root.child_count(), 3u);
  log.clear();
  root.draw_children();
  EXPECT_EQ(log, (std::vector<std::string>{"draw C", "draw B", "draw A"}));
  c->set_position(0.1f, 0);  // overlaps A
  log.clear();
  // The point 0.05 lies on all three probes, yet only A logs the press.
  press(0.05f, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"down A"}));
}

// A disabled box fails its own hit test but still lets its children be searched. The child is
// enabled after the box is disabled, so the test holds even if disabling reaches down to children.
TEST_F(Toolkit, DisabledViewStillPassesClicksToEnabledChildren) {
  auto* box = new GLView();
  box->set_size(1, 1);
  auto* child = new Probe(&log, "child");
  child->set_size(0.2f, 0.2f);
  box->add_child(child);
  root.add_child(box);
  box->set_enabled(false);
  child->set_enabled(true);
  press(0, 0);
  EXPECT_EQ(log, (std::vector<std::string>{"down child"}));
  // This point is inside the box and outside the child, so the result speaks for the box alone.
  GLPoint outside{0.4f, 0.4f};
  EXPECT_FALSE(box->hit_test(outside));
}

// An index over 127 is still announced to the children, but reading it back gives 0. Index 5 is
// both announced and stored, and can be read through the child.
TEST_F(Toolkit, ParametersAbove127AreBroadcastButNotStored) {
  auto* p = new Probe(&log, "p");
  root.add_child(p);
  root.set_parameter(200, 3.f);
  root.set_parameter(5, 7.f);
  EXPECT_EQ(root.parameter(200), 0.f);
  EXPECT_EQ(p->parameter(5), 7.f);
  EXPECT_EQ(p->changed, (std::vector<uint32_t>{200, 5}));
}

// The value is packed as red, green, blue, alpha from the top byte down. Only alpha ff is
// accepted: 0x33, 0x66 and 0x99 are 51, 102 and 153 out of 255, giving 0.2, 0.4 and 0.6. Any other
// alpha tried here leaves the colour that was there before.
TEST_F(Toolkit, BackgroundColourNeedsOpaqueAlphaByte) {
  root.set_background_rgba(0x336699feu);
  EXPECT_EQ(root.background_color().a, 0.f);
  root.set_background_rgba(0x336699ffu);
  const GLColor c = root.background_color();
  EXPECT_NEAR(c.r, 0.2f, 1e-6);
  EXPECT_NEAR(c.g, 0.4f, 1e-6);
  EXPECT_NEAR(c.b, 0.6f, 1e-6);
  EXPECT_EQ(c.a, 1.f);
  root.set_background_rgba(0x11223300u);
  EXPECT_NEAR(root.background_color().r, 0.2f, 1e-6);
}

// Each row has the unit "Hz", which the percent and decibel forms replace. Decibels are 20 log10
// of the value: 0.1 gives -20, and 0.9 gives -0.915, shown as -0.9. From the kilohertz row, 1500
// becomes 1.5 with a "k" before the unit.
TEST_F(Toolkit, KnobValueTexts) {
  struct Row {
    float lo, hi;
    bool pct, db;
    float value;
    const char* want;
  };
  const Row rows[] = {
      {20, 20000, false, false, 1500, "1.5kHz"}, {20, 20000, false, false, 150, "150Hz"},
      {0, 10, false, false, 1.5f, "1.5Hz"},      {0, 1, false, true, 0.1f, "-20dB"},
      {0, 1, false, true, 0.9f, "-0.9dB"},       {0, 1, true, false, 0.25f, "25%"},
  };
  for (const Row& r : rows) {
    auto* k = new GLView_Knob(r.lo, r.hi);
    k->bind(nullptr, nullptr, 7);
    k->set_unit("Hz");
    k->set_percent(r.pct);
    k->set_decibel(r.db);
    root.add_child(k);
    root.set_parameter(7, r.value);
    EXPECT_STREQ(k->value_text(), r.want);
    EXPECT_STREQ(root.value_text(), r.want);  // the last changed control's value
    // The knob leaves the root before it is deleted, so the root keeps no pointer to it and the
    // next row's knob is the only one on port 7.
    root.remove_child(k);
    delete k;
  }
}

// On this range of 0 to 1 a pixel is worth 0.003, or a tenth of that with modifier 1. Dragging 100
// pixels up from 0.5 therefore gives 0.8 or 0.53. The single recorded write shows that the press
// itself writes nothing. The rounds are 1000 ms apart, so the second press isn't taken for a
// double click.
TEST_F(Toolkit, KnobDragStepsAndLimits) {
  auto* k = new GLView_Knob(0, 1);
  k->bind(Writes::write, &writes, 3, &touch);
  k->set_size(0.3f, 0.3f);
  root.add_child(k);
  for (int shift : {0, 1}) {
    writes.list.clear();
    root.set_parameter(3, 0.5f);
    root.set_modifiers(shift);
    press(0, 0, 100000 + shift * 1000);
    root.dispatch_motion(static_cast<float>(wx(0)), static_cast<float>(wy(0) - 100));
    ASSERT_EQ(writes.list.size(), 1u);
    EXPECT_NEAR(writes.list[0].second, shift ? 0.53f : 0.8f, 1e-5);
    release(0, 0);
  }
  root.set_modifiers(0);
  // Past the top: the maximum, again and again, until the pointer comes back.
  writes.list.clear();
  // The value follows the total distance from the press, not the sum of clamped steps. At 100
  // pixels, 0.9 + 0.3 is held at 1; back at 10 pixels it is 0.9 + 0.03 = 0.93. Stepping 190 pixels
  // down from the clamped 1 would give 0.43 instead.
  root.set_parameter(3, 0.9f);
  press(0, 0, 200000);
  for (int dy : {100, 150, 200})
    root.dispatch_motion(static_cast<float>(wx(0)), static_cast<float>(wy(0) - dy));
  for (const auto& w : writes.list) EXPECT_EQ(w.second, 1.0f);
  root.dispatch_motion(static_cast<float>(wx(0)), static_cast<float>(wy(0) - 10));
  EXPECT_NEAR(writes.list.back().second, 0.93f, 1e-5);
  release(0, 0);
  // Three drags give three grab and release pairs, however many values were written in between.
  EXPECT_EQ(writes.touches,
            (std::vector<std::pair<uint32_t, bool>>{
                {3, true}, {3, false}, {3, true}, {3, false}, {3, true}, {3, false}}));
}

// The first press writes nothing. The second, 100 ms later, writes the default once, and the knob
// holds capture and touch at that point just as in a drag, so the release has to end both.
TEST_F(Toolkit, KnobDoubleClickWritesDefaultAfterCaptureAndTouch) {
  auto* k = new GLView_Knob(0, 1);
  k->bind(Writes::write, &writes, 3, &touch);
  k->set_default(0.5f);
  k->set_size(0.3f, 0.3f);
  root.add_child(k);
  press(0, 0, 1000);
  release(0, 0);
  EXPECT_TRUE(writes.list.empty());
  press(0, 0, 1100);
  EXPECT_EQ(root.capture_view(), k);
  ASSERT_EQ(writes.list.size(), 1u);
  EXPECT_EQ(writes.list[0], std::make_pair(3u, 0.5f));
  EXPECT_EQ(writes.touches.back(), std::make_pair(3u, true));
  release(0, 0);
  EXPECT_EQ(root.capture_view(), nullptr);
}

// While A holds the capture, moving over B changes neither the hovered view nor the text. The
// release lands far from both knobs and still ends A's touch. B becomes hovered only with the next
// move after that.
TEST_F(Toolkit, CaptureKeepsHoverAndTextsAndTakesTheRelease) {
  auto* a = new GLView_Knob(0, 1);
  a->bind(Writes::write, &writes, 3, &touch);
  a->set_size(0.3f, 0.3f);
  a->set_position(-0.5f, 0);
  a->set_name_text("A");
  auto* b = new GLView_Knob(0, 1);
  b->set_size(0.3f, 0.3f);
  b->set_position(0.5f, 0);
  b->set_name_text("B");
  root.add_child(a);
  root.add_child(b);
  move(-0.5f, 0);
  EXPECT_EQ(root.hovered_view(), a);
  EXPECT_STREQ(root.name_text(), "A");
  press(-0.5f, 0);
  move(0.5f, 0);
  EXPECT_EQ(root.hovered_view(), a);
  EXPECT_STREQ(root.name_text(), "A");
  release(1.2f, 0.9f);
  EXPECT_EQ(writes.touches.back(), std::make_pair(3u, false));
  EXPECT_EQ(root.capture_view(), nullptr);
  move(0.5f, 0);
  EXPECT_EQ(root.hovered_view(), b);
}

TEST_F(Toolkit, WheelGoesToHoveredViewOnly) {
  auto* k = new GLView_Knob(0, 1);
  k->bind(Writes::write, &writes, 3);
  k->set_size(0.3f, 0.3f);
  root.add_child(k);
  move(1.0f, 0.8f);  // background
  root.wheel(1);
  EXPECT_TRUE(writes.list.empty());
  move(0, 0);
  root.set_parameter(3, 0.5f);
  root.wheel(1);
  root.set_modifiers(2);
  root.wheel(-1);
  ASSERT_EQ(writes.list.size(), 2u);
  EXPECT_NEAR(writes.list[0].second, 0.52f, 1e-6);
  EXPECT_NEAR(writes.list[1].second, 0.498f, 1e-6);
}

// The momentary button writes its preset on the press and the port's earlier value, here 40, on
// the release, even when the pointer has left it. Without that, a preset meant to be held would
// stick. Port 300 is out of range and never shows up in the writes.
TEST_F(Toolkit, ButtonsSendPresets) {
  auto* m = new GLView_MomentaryButton();
  m->bind(Writes::write, &writes);
  m->set_preset_value(2, 100);
  m->set_preset_value(300, 1);  // ignored
  m->set_size(0.2f, 0.1f);
  auto* t = new GLView_PresetToggle();
  t->bind(Writes::write, &writes);
  t->set_preset_value(4, 1);
  t->set_preset_value(7, 3);
  t->set_size(0.1f, 0.1f);
  t->set_position(0.6f, 0);
  root.add_child(m);
  root.add_child(t);
  root.set_parameter(2, 40);
  press(0, 0);
  release(1.2f, -0.9f);  // released away from the button
  EXPECT_EQ(writes.list, (std::vector<std::pair<uint32_t, float>>{{2, 100.f}, {2, 40.f}}));
  writes.list.clear();
  // The lamp follows the stored parameters and not the button's own click. It lights when every
  // preset port holds its preset value, so 2.5 in place of 3 on port 7 puts it out again. With no
  // preset ports there is nothing to mismatch, and the toggle counts as lit.
  EXPECT_FALSE(t->is_lit());
  press(0.6f, 0);
  release(0.6f, 0);
  EXPECT_EQ(writes.list, (std::vector<std::pair<uint32_t, float>>{{4, 1.f}, {7, 3.f}}));
  root.set_parameter(4, 1);
  root.set_parameter(7, 3);
  EXPECT_TRUE(t->is_lit());
  root.set_parameter(7, 2.5f);
  EXPECT_FALSE(t->is_lit());
  EXPECT_TRUE(GLView_PresetToggle().is_lit());  // no set ports
}

// The caption is added first and so lies on top of the probe at the same place. Hovering has to
// pass through it, or a title would hide the control beneath.
TEST_F(Toolkit, CaptionIsNeverHovered) {
  auto* under = new Probe(&log, "under");
  under->set_size(1, 1);
  auto* cap = new GLView_Caption();
  cap->set_label("Title");
  cap->set_size(1, 1);
  root.add_child(cap);
  root.add_child(under);
  move(0, 0);
  EXPECT_EQ(root.hovered_view(), under);
}

// A root that draws one numbered image per frame.
struct ImageRoot : GLView_BaseView {
  explicit ImageRoot(int n) : GLView_BaseView("img", 550, 400), n(n) {}
  void draw() override { gl_draw_image(textures(), n); }
  int n;
};

// The first load tries numbers that have no file and prints nothing about them. Glyphs are stored
// from character 32 on, so 'A' is at index 33. Image 160 and the disc share one texture.
TEST(GLTextures, MissingImagesAreQuietOnlyDuringTheBulkLoad) {
  if (!context().ok()) GTEST_SKIP() << "no GL display";
  ImageRoot present(201);
  ::testing::internal::CaptureStdout();
  context().render(present);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  ASSERT_NE(present.textures(), nullptr);
  EXPECT_NE(present.textures()->images[201], 0u);
  EXPECT_NE(present.textures()->glyphs['A' - 32].texture, 0u);
  EXPECT_NE(present.textures()->disc_texture, 0u);
  EXPECT_EQ(present.textures()->images[160], present.textures()->disc_texture);

  // The generator writes no image 77, so each draw that asks for it has to fail.
  ImageRoot missing(77);
  char path[4096];
  image_file_name(path, sizeof path, 77);
  const std::string line = std::string("File not found : ") + path + "\n";
  ::testing::internal::CaptureStdout();
  context().render(missing);  // bulk load quiet, then the draw asks again
  // A failed load isn't remembered: the second frame tries the file again and prints the same line
  // once more.
  context().render(missing);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), line + line);
}

// No slash is put between prefix and "res", so "/b/pre-" yields "/b/pre-res". Glyph files have no
// extension, which matches the names the generator writes.
TEST(GLTextures, FileNamesUnderTheResourcePath) {
  char name[256];
  // The prefix is used as given, and kept as a copy of its own.
  std::string path = "/b/VK-FA.lv2/";
  set_resource_path(path.c_str());
  path = "overwritten";
  image_file_name(name, sizeof name, 160);
  EXPECT_STREQ(name, "/b/VK-FA.lv2/res/images/img_160.bmp");
  glyph_file_name(name, sizeof name, 65);
  EXPECT_STREQ(name, "/b/VK-FA.lv2/res/chars/char_65");
  set_resource_path("/b/pre-");
  image_file_name(name, sizeof name, 7);
  EXPECT_STREQ(name, "/b/pre-res/images/img_7.bmp");
  // The path is shared by the whole program, so the real one is put back for tests that load
  // textures later.
  set_resource_path(bundle_dir().c_str());
}

// A width is the sum of the advances, 1.145 for A and 1.175 for B. The second argument limits how
// many characters are counted: with 1, only the A of "ABC" adds to the width.
TEST(GLText, WidthsAndArtwork) {
  EXPECT_NEAR(gl_text_width("AB", 32767), 1.145f + 1.175f, 1e-6);
  EXPECT_NEAR(gl_text_width("A\nB", 32767), 1.145f + 1.175f, 1e-6);  // controls count 0
  EXPECT_NEAR(gl_text_width("ABC", 1), 1.145f, 1e-6);
  EXPECT_EQ(glyph_advance(31), 0.f);
  EXPECT_NEAR(glyph_advance('m'), 1.463f, 1e-6);
  EXPECT_NEAR(glyph_advance(130), 1.3f, 1e-6);
}

// Each row breaks one thing in a small BMP and expects its own message. The loader writes to
// standard output, so the text is captured around every call.
TEST(GLBmp, Failures) {
  // A folder of its own: copies of this test may run side by side.
  std::string tmpl = ::testing::TempDir() + "glbmp-XXXXXX";
  // mkdtemp fills in the X's in place, so dir can only be built after it. The guard below removes
  // the folder on any way out, including an ASSERT that returns early.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::string dir = tmpl + "/";
  struct Remove {
    std::string dir;
    ~Remove() { std::filesystem::remove_all(dir); }
  } remove{dir};
  auto file = [&](const char* name, std::vector<uint8_t> bytes) {
    const std::string path = dir + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return path;
  };
  std::vector<uint8_t> head(54, 0);
  // These are the little-endian BMP header fields: pixel offset at byte 10, width at 18, height at
  // 22, planes at 26 and bits per pixel at 28.
  head[0] = 'B', head[1] = 'M', head[10] = 54, head[18] = 2, head[22] = 2, head[26] = 1,
  head[28] = 24;
  struct Row {
    std::string path;
    const char* message;
  };
  std::vector<uint8_t> planes = head, bits32 = head, huge = head;
  // This copy still has 24 bits per pixel, so getting the message about planes shows that planes
  // are checked before depth.
  planes[26] = 2;
  bits32[28] = 32;
  // Byte 21 is the top byte of the width, which becomes 0x7f000002. The file holds no pixels to
  // match, and the load has to fail with a message and not crash.
  huge[28] = 32, huge[21] = 0x7f;  // width beyond reason
  const Row rows[] = {
      {file("not.bmp", {'X', 'Y', 0, 0}), "Not a Bitmap-File!\n"},
      {file("rgb24.bmp", head), "Bits per Pixel not 32\n"},
      {file("planes.bmp", planes), "Error: number of Planes not 1!\n"},
      {file("short.bmp", bits32), "Error loading file!\n"},  // no pixel data
      {file("huge.bmp", huge), "Error loading file!\n"},
      {file("empty.bmp", {}), "Error reading file!\n"},
      {dir + "missing.bmp", nullptr},
  };
  for (const Row& r : rows) {
    BmpImage img;
    ::testing::internal::CaptureStdout();
    EXPECT_FALSE(load_bmp(r.path.c_str(), img)) << r.path;
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(out, r.message ? r.message : "File not found : " + r.path + "\n");
  }
  set_quiet_loading(true);
  BmpImage img;
  ::testing::internal::CaptureStdout();
  load_bmp((dir + "missing.bmp").c_str(), img);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  // Quiet loading is a global switch; left on, it would silence the messages that other tests wait
  // for.
  set_quiet_loading(false);
  // A good file: 2 x 2 BGRA.
  std::vector<uint8_t> good = bits32;
  // The 16 pixel bytes count up from 0, so each shows where it came from. A 5 at index 5 means
  // that the rows keep their file order; flipped rows would put 13 there.
  for (int i = 0; i < 16; ++i) good.push_back(static_cast<uint8_t>(i));
  ASSERT_TRUE(load_bmp(file("good.bmp", good).c_str(), img));
  EXPECT_EQ(img.width, 2);
  EXPECT_EQ(img.pixels.size(), 16u);
  EXPECT_EQ(img.pixels[5], 5);
}

// Both steps last 2 seconds. At 3000 ms the second is half done, and its sine easing has covered
// sin(pi/4) = 0.707 of the way from 1 to 0, leaving 0.293. Once all steps are over the result is
// -1 and y keeps its end value. The 0.01 tolerance allows for time passing between adding the
// steps and reading the clock.
TEST(GLAnimatorTest, TranslatorEasesThroughSteps) {
  GLAnimator_Translator t;
  t.add_step(2, 0, 1, 0, 1);
  t.add_step(2, 0, 1, 0, 0);
  const int64_t start = GLAnimator_Translator::now_ms();
  float x, y;
  EXPECT_GE(t.evaluate(start + 1000, x, y), 0.f);
  EXPECT_NEAR(y, 1, 1e-6);
  t.evaluate(start + 3000, x, y);
  EXPECT_NEAR(y, 1 - std::sin(M_PI / 4), 0.01);
  EXPECT_EQ(t.evaluate(start + 4100, x, y), -1.f);
  EXPECT_EQ(y, 0.f);
}

// The values fit 0.5 + 0.5 sin(2 pi t / period): 0.5 at whole periods, rising just after, and 1 a
// quarter period in.
TEST(GLPulse, WholeSecondsGiveHalfAndRise) {
  EXPECT_NEAR(gl_pulse_at(3000, 1000), 0.5f, 1e-6);
  EXPECT_GT(gl_pulse_at(3100, 1000), 0.5f);
  EXPECT_NEAR(gl_pulse_at(250, 1000), 1.0f, 1e-6);
}

// The text is the reciprocal of the number: 0.25 reads "4" and 16 reads "1/16". Thirds arrive
// rounded, as 0.33333 and 0.66666, and must still find their text.
TEST(PhaserView, DivisionTexts) {
  struct Row {
    float d;
    const char* text;
  };
  for (const Row& r : {Row{0.25f, "4"}, Row{0.33333f, "3"}, Row{0.5f, "2"}, Row{0.66666f, "3/2"},
                       Row{1, "1"}, Row{1.5f, "2/3"}, Row{2, "1/2"}, Row{4, "1/4"}, Row{8, "1/8"},
                       Row{12, "1/12"}, Row{16, "1/16"}})
    EXPECT_STREQ(division_text(r.d), r.text) << r.d;
}

// Each law and its inverse have to agree, or a control would jump when its own value came back
// from the host. The bias figures fit a square law: 0.5 squared is 0.25.
TEST(PhaserView, ValueLawsRoundTrip) {
  for (float f : {40.f, 200.f, 555.f, 1000.f})
    EXPECT_NEAR(position_to_lofreq(lofreq_to_position(f)), f, 0.05f);
  EXPECT_NEAR(lofreq_to_position(1000), 1, 1e-6);
  EXPECT_NEAR(bias_to_position(0.5f), 0.25f, 1e-6);
  EXPECT_NEAR(position_to_bias(0.25f), 0.5f, 1e-6);
}

// The URI alone picks the form. In stereo the display's right edge moves from 1.155 to 0.83, which
// leaves room for the offset knob beside it. No frame is drawn, so this runs without a GL window.
TEST(PhaserView, MonoAndStereoForms) {
  GLView_mtPhaserView mono(VKFA_PHASER_MONO_URI, nullptr, nullptr, nullptr);
  GLView_mtPhaserView stereo(VKFA_PHASER_STEREO_URI, nullptr, nullptr, nullptr);
  EXPECT_FALSE(mono.stereo());
  EXPECT_TRUE(stereo.stereo());
  EXPECT_EQ(stereo.child_count(), mono.child_count() + 3);  // two captions and the offset knob
  // Returns the first child that is an LFO display, or null when there is none, which the ASSERT
  // below catches before either pointer is used.
  auto osc_of = [](GLView& v) -> CGLView_Osc* {
    for (GLView* c = v.first_child(); c; c = c->next_sibling())
      if (auto* o = dynamic_cast<CGLView_Osc*>(c)) return o;
    return nullptr;
  };
  CGLView_Osc *m = osc_of(mono), *s = osc_of(stereo);
  ASSERT_TRUE(m && s);
  EXPECT_NEAR(m->position().x + m->half_width(), 1.155f, 1e-5);
  EXPECT_NEAR(s->position().x + s->half_width(), 0.83f, 1e-5);
  EXPECT_EQ(m->child_count(), 8u);
}

// Clicks controls by their place in the layout and checks the port and value that come out, so
// moving a control in the view means changing the coordinates here. Each click comes 1000 ms after
// the last, which rules out double clicks.
TEST(PhaserView, GesturesWritePortsButNeverTheOutputs) {
  if (!context().ok()) GTEST_SKIP() << "no GL display";
  Writes w;
  GLView_mtPhaserView v(VKFA_PHASER_STEREO_URI, Writes::write, &w, nullptr);
  context().render(v);
  auto click = [&](float x, float y, uint32_t t) {
    v.set_event_time(t);
    v.dispatch_button(1, true, static_cast<int>(std::lround((x + 1.375f) * 200)),
                      static_cast<int>(std::lround((1 - y) * 200)));
    v.dispatch_button(1, false, static_cast<int>(std::lround((x + 1.375f) * 200)),
                      static_cast<int>(std::lround((1 - y) * 200)));
  };
  struct Row {
    const char* what;
    float x, y;
    uint32_t port;
    float value;
  };
  const Row rows[] = {
      {"Saw Up", -1.215f, 0.7f - 0.65f, vkfa::kPortVoicing, 4},
      {"Host Sync", -1.215f, -0.85f, vkfa::kPortSync, 1},
      {"Sync Play", -1.215f, -0.73f, vkfa::kPortSync, 2},
      {"Tri-Saw", -0.52f, 0.7f - 0.26f, vkfa::kPortShape, 1},
      {"division 1/16", 0.805f - 1.0f, -0.35f, vkfa::kPortDivision, 16},
      {"division 4", 0.805f, -0.35f, vkfa::kPortDivision, 0.25f},
  };
  uint32_t t = 10000;
  for (const Row& r : rows) {
    w.list.clear();
    click(r.x, r.y, t += 1000);
    // Exactly one write is allowed, so a button that also touched a neighbouring port would fail
    // here.
    ASSERT_EQ(w.list.size(), 1u) << r.what;
    EXPECT_EQ(w.list[0], std::make_pair(r.port, r.value)) << r.what;
  }
  w.list.clear();
  click(1.255f, 0.17f, t += 1000);  // the limiter lamp
  EXPECT_TRUE(w.list.empty());
  // A point handle takes a press only while Freeform or Stepped is chosen.
  w.list.clear();
  // The value 0.5 puts the handle at half the display's height, which is what hy works out:
  // -0.655. Across, each handle sits in the middle of its eighth of the 1.44 wide display, so
  // handle 2 is at -0.16.
  v.set_parameter(vkfa::kPortPoint0 + 2, 0.5f);  // handle 2 at x = -0.61 + 1.44 x 2.5/8
  const float hx = -0.61f + 1.44f * 2.5f / 8, hy = (-0.76f - 0.55f) / 2;
  v.set_parameter(vkfa::kPortShape, 0);
  click(hx, hy, t += 1000);
  for (const auto& e : w.list) EXPECT_NE(e.first, vkfa::kPortPoint0 + 2u);
  // The shape has to be set on the view itself, as clicks only reach the recorder. The same spot
  // now grabs the handle, and 10 pixels up raise it by 0.1, from 0.5 to 0.6.
  v.set_parameter(vkfa::kPortShape, 3);
  v.set_event_time(t += 1000);
  const int px = static_cast<int>(std::lround((hx + 1.375f) * 200)),
            py = static_cast<int>(std::lround((1 - hy) * 200));
  v.dispatch_button(1, true, px, py);
  v.dispatch_motion(static_cast<float>(px), static_cast<float>(py - 10));
  v.dispatch_button(1, false, px, py - 10);
  ASSERT_FALSE(w.list.empty());
  EXPECT_EQ(w.list.back().first, vkfa::kPortPoint0 + 2u);
  EXPECT_NEAR(w.list.back().second, 0.6f, 1e-5);
}

// The LFO display (dragged sideways, right lowering the offset) and the
// stereo offset knob (dragged up and down) wrap their circular offsets round
// at both ends instead of stopping there.
TEST(PhaserView, OffsetDragsWrapRound) {
  if (!context().ok()) GTEST_SKIP() << "no GL display";
  Writes w;
  GLView_mtPhaserView v(VKFA_PHASER_STEREO_URI, Writes::write, &w, nullptr);
  context().render(v);
  v.set_parameter(vkfa::kPortShape, 0);  // no point handles in the way
  struct Row {
    const char* what;
    float x, y;  // where the press lands
    uint32_t port;
    float start;
    int dx, dy;  // pixels moved
    float value;
  };
  // Centre of the stereo display, x = 0.11. In all rows a pixel is worth 0.003, so 100 pixels make
  // 0.3: 0.1 - 0.3 = -0.2 wraps to 0.8, and 0.9 + 0.3 = 1.2 wraps to 0.2. Positive dy is
  // downwards.
  const float osc_x = (-0.61f + 0.83f) / 2, osc_y = (-0.76f - 0.55f) / 2;
  const Row rows[] = {
      {"display, right past 0", osc_x, osc_y, vkfa::kPortPhase, 0.1f, 100, 0, 0.8f},
      {"display, left past 1", osc_x, osc_y, vkfa::kPortPhase, 0.9f, -100, 0, 0.2f},
      {"display, inside", osc_x, osc_y, vkfa::kPortPhase, 0.5f, 50, 0, 0.35f},
      {"offset knob, down past 0", 1.135f, -0.655f, vkfa::kPortWidth, 0.1f, 0, 100, 0.8f},
      {"offset knob, up past 1", 1.135f, -0.655f, vkfa::kPortWidth, 0.9f, 0, -100, 0.2f},
  };
  uint32_t t = 50000;
  for (const Row& r : rows) {
    // The start value has to be in place before the press, as the drag counts from it.
    v.set_parameter(r.port, r.start);
    w.list.clear();
    const int px = static_cast<int>(std::lround((r.x + 1.375f) * 200)),
              py = static_cast<int>(std::lround((1 - r.y) * 200));
    v.set_event_time(t += 1000);
    v.dispatch_button(1, true, px, py);
    v.dispatch_motion(static_cast<float>(px + r.dx), static_cast<float>(py + r.dy));
    v.dispatch_button(1, false, px + r.dx, py + r.dy);
    ASSERT_FALSE(w.list.empty()) << r.what;
    EXPECT_EQ(w.list.back().first, r.port) << r.what;
    EXPECT_NEAR(w.list.back().second, r.value, 1e-5) << r.what;
  }
}

// Values are brought into range on their way to the display: phase 1.25 wraps to 0.25, while bias
// 3 is held at 1.
TEST(PhaserView, PortEventsRefreshTheDisplayLfo) {
  GLView_mtPhaserView v(VKFA_PHASER_STEREO_URI, nullptr, nullptr, nullptr);
  auto send = [&](uint32_t port, float value, uint32_t format = 0) {
    v.port_event(port, 4, format, &value);
  };
  send(vkfa::kPortShape, 2);
  send(vkfa::kPortPhase, 1.25f);
  send(vkfa::kPortBias, 3);
  send(vkfa::kPortPoint0 + 3, 0.7f);
  EXPECT_EQ(v.display_lfo().shape, 2);
  EXPECT_NEAR(v.display_lfo().phase_offset, 0.25f, 1e-6);
  EXPECT_EQ(v.display_lfo().bias, 1.f);
  EXPECT_EQ(v.display_lfo().points[3], 0.7f);
  EXPECT_EQ(v.display_lfo().period, 4.f);
  // Voicing goes last because it overrides the earlier events: voicing 5 shows a falling ramp with
  // no phase offset, although the shape port was set to 2.
  send(vkfa::kPortVoicing, 5);
  EXPECT_EQ(v.display_lfo().shape, vkfa::kLfoRampDown);
  EXPECT_EQ(v.display_lfo().phase_offset, 0.f);
  send(vkfa::kPortVoicing, 1, 77);  // an atom format: ignored
  EXPECT_EQ(v.parameter(vkfa::kPortVoicing), 5.f);
}

// The overlays grey exactly the controls that have no effect in a setting:
// each setting against the first voicing, Sine and Free Run.
TEST(PhaserView, OverlaysGreyOnlyWhatHasNoEffect) {
  if (!context().ok()) GTEST_SKIP() << "no GL display";
  // The centre of a control and half the side of the square compared there, in root units.
  struct Spot {
    const char* name;
    float x, y, half;
  };
  const Spot lofreq{"Lo Freq knob", 0.39f, 0.09f, 0.08f}, range{"Range knob", 0.39f, 0.575f, 0.08f},
      sine{"Sine button", -0.52f, 0.7f, 0.04f}, bias{"Bias slider", -0.015f, 0.565f, 0.03f},
      bpm{"BPM knob", -0.91f, -0.42f, 0.1f}, display{"LFO display", 0.11f, -0.655f, 0.08f},
      regen{"Regeneration knob", 0.988f, -0.03f, 0.08f};
  // A spot in neither list isn't checked for that setting, as with the Sine button and the LFO
  // display under Freeform.
  struct Setting {
    const char* what;
    float voicing, shape, sync;
    std::vector<Spot> greyed, kept;
  };
  const Setting settings[] = {
      {"Saw Up", 4, 0, 0, {lofreq, range, sine, bias}, {bpm, regen}},
      {"Manual", 0, 5, 0, {range, bias, bpm, display}, {lofreq, regen}},
      {"Host Sync", 0, 0, 1, {bpm}, {lofreq, range, sine, bias, display, regen}},
      {"Freeform", 0, 3, 0, {bias}, {lofreq, range, bpm, regen}},
      // the rate panel stays: in the saw voicings the LFO still runs
      {"Saw Down with Manual", 5, 5, 0, {lofreq, sine, bias, display}, {bpm, regen}},
  };
  // Every setting starts from a new view, so nothing is left over from the one before. The first
  // frame shows the view as built, the second the same view with the three ports set. Greyed spots
  // must differ in over 30% of their pixels, kept ones in less than 1%.
  for (const Setting& s : settings) {
    GLView_mtPhaserView v(VKFA_PHASER_STEREO_URI, nullptr, nullptr, nullptr);
    const Frame before = context().frame(v);
    v.set_parameter(vkfa::kPortVoicing, s.voicing);
    v.set_parameter(vkfa::kPortShape, s.shape);
    v.set_parameter(vkfa::kPortSync, s.sync);
    const Frame after = context().frame(v);
    for (const Spot& p : s.greyed)
      EXPECT_GT(changed_share(before, after, p.x, p.y, p.half), 0.3) << s.what << ": " << p.name;
    for (const Spot& p : s.kept)
      EXPECT_LT(changed_share(before, after, p.x, p.y, p.half), 0.01) << s.what << ": " << p.name;
  }
}

// Index 1 returns null, which is how an LV2 host learns that the list has ended. The rest acts as
// a host: it makes a parent window, instantiates the UI in it, sends one port event, idles once
// and cleans up.
TEST(PhaserUiBinding, DescriptorAndHostOptions) {
  EXPECT_NE(phaser_ui_descriptor(0), nullptr);
  EXPECT_EQ(phaser_ui_descriptor(1), nullptr);
  const LV2UI_Descriptor* d = phaser_ui_descriptor(0);
  EXPECT_STREQ(d->URI, VKFA_PHASER_GUI_URI);
  EXPECT_NE(d->extension_data(LV2_UI__idleInterface), nullptr);
  EXPECT_EQ(d->extension_data(LV2_UI__showInterface), nullptr);

  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) GTEST_SKIP() << "no display";
  const Window parent = XCreateSimpleWindow(dpy, DefaultRootWindow(dpy), 0, 0, 550, 400, 0, 0, 0);
  // Makes sure that the server has created the window before its id is handed to the UI.
  XSync(dpy, False);
  static std::vector<std::string> uris;
  uris.clear();
  // The lambda captures nothing, so it converts to the C function pointer; that is why uris is
  // static. Ids start at 1 because 0 means "no URID" in LV2, and a repeated URI gets its earlier
  // id back.
  LV2_URID_Map map{nullptr, [](LV2_URID_Map_Handle, const char* u) -> LV2_URID {
                     for (size_t i = 0; i < uris.size(); ++i)
                       if (uris[i] == u) return static_cast<LV2_URID>(i + 1);
                     uris.emplace_back(u);
                     return static_cast<LV2_URID>(uris.size());
                   }};
  const float as_float = 1.0f;
  // The background colour is sent with the type Float, and the check on the output expects that it
  // isn't reported as a host colour. The zeroed last entry ends the array.
  const LV2_Options_Option options[] = {
      {LV2_OPTIONS_INSTANCE, 0,
       map.map(nullptr, "http://lv2plug.in/ns/extensions/ui#backgroundColor"), 4,
       map.map(nullptr, LV2_ATOM__Float), &as_float},
      {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
  // The window id itself is carried in the data pointer, not the address of a variable holding it.
  const LV2_Feature f_parent{LV2_UI__parent, reinterpret_cast<void*>(parent)};
  const LV2_Feature f_map{LV2_URID__map, &map};
  const LV2_Feature f_opts{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
  const LV2_Feature* features[] = {&f_parent, &f_map, &f_opts, nullptr};
  LV2UI_Widget widget = nullptr;
  ::testing::internal::CaptureStdout();
  LV2UI_Handle h = d->instantiate(d, VKFA_PHASER_MONO_URI, bundle_dir().c_str(), nullptr, nullptr,
                                  &widget, features);
  const std::string out = ::testing::internal::GetCapturedStdout();
  ASSERT_NE(h, nullptr);
  EXPECT_NE(widget, nullptr);
  EXPECT_EQ(out.find("HOST BG COLOR"), std::string::npos);
  const float v = 3;
  d->port_event(h, vkfa::kPortShape, 4, 0, &v);
  auto* idle = static_cast<const LV2UI_Idle_Interface*>(d->extension_data(LV2_UI__idleInterface));
  // 0 tells the host to keep calling idle; any other result would mean that the UI has been
  // closed.
  EXPECT_EQ(idle->idle(h), 0);
  // The UI goes first, since destroying the parent would also destroy the windows inside it.
  d->cleanup(h);
  XDestroyWindow(dpy, parent);
  XCloseDisplay(dpy);
}
