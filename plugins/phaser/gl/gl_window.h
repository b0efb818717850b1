// The editor's window: an OpenGL (GLX) view embedded in a parent X11 window,
// or a top-level window when the parent is 0. It turns X events into the
// callbacks below and keeps the modifier bits and time stamp of the event
// being delivered.
//
// GUI thread only. create() opens its own display connection and allocates;
// process_events() never blocks (it handles what is pending, then draws when
// a redisplay is due).
#pragma once

#include <cstdint>

enum GLWindowKey {
  kKeyF1 = 1,
  kKeyF2,
  kKeyF3,
  kKeyF4,
  kKeyF5,
  kKeyF6,
  kKeyF7,
  kKeyF8,
  kKeyF9,
  kKeyF10,
  kKeyF11,
  kKeyF12,
  kKeyLeft,
  kKeyUp,
  kKeyRight,
  kKeyDown,
  kKeyPageUp,
  kKeyPageDown,
  kKeyHome,
  kKeyEnd,
  kKeyInsert,
  kKeyShift,
  kKeyCtrl,
  kKeyAlt,
  kKeySuper,
};

enum GLWindowMod { kModShift = 1, kModCtrl = 2, kModAlt = 4, kModSuper = 8 };

class GLWindow;

struct GLWindowCallbacks {
  void (*display)(GLWindow*) = nullptr;
  void (*reshape)(GLWindow*, int width, int height) = nullptr;
  void (*motion)(GLWindow*, int x, int y) = nullptr;
  void (*mouse)(GLWindow*, int button, bool press, int x, int y) = nullptr;
  void (*scroll)(GLWindow*, float dx, float dy) = nullptr;
  void (*keyboard)(GLWindow*, bool press, uint32_t key) = nullptr;
  void (*special)(GLWindow*, bool press, int key) = nullptr;
  void (*close)(GLWindow*) = nullptr;
};

class GLWindow {
 public:
  // Null when the display cannot be opened or no GL visual fits.
  static GLWindow* create(uintptr_t parent, const char* title, int width, int height,
                          bool resizable);
  ~GLWindow();
  GLWindow(const GLWindow&) = delete;
  GLWindow& operator=(const GLWindow&) = delete;

  void set_handle(void* handle) { handle_ = handle; }
  void* handle() const { return handle_; }
  void set_callbacks(const GLWindowCallbacks& cb) { cb_ = cb; }

  // Of the event being delivered: GLWindowMod bits and the X server time (ms).
  int modifiers() const { return modifiers_; }
  uint32_t event_time() const { return event_time_; }

  uintptr_t native_window() const;
  void process_events();
  void post_redisplay() { redisplay_ = true; }

 private:
  GLWindow() = default;
  void handle_event(void* xevent);
  void draw();

  struct Impl;
  Impl* impl_ = nullptr;
  void* handle_ = nullptr;
  GLWindowCallbacks cb_;
  int modifiers_ = 0;
  uint32_t event_time_ = 0;
  bool redisplay_ = true;
  bool reshape_pending_ = true;
};

// An OpenGL entry point beyond 1.1 (null when the driver lacks it).
void* vkfa_gl_proc_address(const char* name);
