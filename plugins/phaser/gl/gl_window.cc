/*
 * Runs an X11 window with an OpenGL context and turns its events into callbacks. create() opens
 * the display, window and context, and the destructor takes them down again. The owner calls
 * process_events() regularly: it empties the event queue through handle_event(), which records
 * size changes and redraw requests as flags, and then draws at most once. draw() delivers a
 * pending reshape before the display callback.
 */
#include "gl_window.h"

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

struct GLWindow::Impl {
  Display* display = nullptr;
  Window window = 0;
  Colormap colormap = 0;
  GLXContext context = nullptr;
  Atom wm_delete = 0;
  int width = 0, height = 0;
};

namespace {

// X reports the state from just before the event, so pressing Shift itself arrives without
// kModShift. Mod1 and Mod4 are Alt and Super by common convention.
int modifier_bits(unsigned state) {
  return ((state & ShiftMask) ? kModShift : 0) | ((state & ControlMask) ? kModCtrl : 0) |
         ((state & Mod1Mask) ? kModAlt : 0) | ((state & Mod4Mask) ? kModSuper : 0);
}

int special_key(KeySym sym) {
  // Relies on both sets of F keys being consecutive: XK_F3 is XK_F1 + 2 and gives kKeyF3. A result
  // of 0 means no special key, which is why the enum starts at 1.
  if (sym >= XK_F1 && sym <= XK_F12) return kKeyF1 + static_cast<int>(sym - XK_F1);
  switch (sym) {
    case XK_Left:
      return kKeyLeft;
    case XK_Up:
      return kKeyUp;
    case XK_Right:
      return kKeyRight;
    case XK_Down:
      return kKeyDown;
    case XK_Page_Up:
      return kKeyPageUp;
    case XK_Page_Down:
      return kKeyPageDown;
    case XK_Home:
      return kKeyHome;
    case XK_End:
      return kKeyEnd;
    case XK_Insert:
      return kKeyInsert;
    case XK_Shift_L:
    case XK_Shift_R:
      return kKeyShift;
    case XK_Control_L:
    case XK_Control_R:
      return kKeyCtrl;
    case XK_Alt_L:
    case XK_Alt_R:
      return kKeyAlt;
    case XK_Super_L:
    case XK_Super_R:
      return kKeySuper;
    default:
      return 0;
  }
}

}  // namespace

// width and height must be above 0, as X refuses a window without area. The caller owns the result
// and deletes it.
GLWindow* GLWindow::create(uintptr_t parent, const char* title, int width, int height,
                           bool resizable) {
  Display* display = XOpenDisplay(nullptr);
  if (!display) return nullptr;
  const int screen = DefaultScreen(display);
  int attrs[] = {GLX_RGBA,
                 GLX_DOUBLEBUFFER,
                 GLX_RED_SIZE,
                 4,
                 GLX_GREEN_SIZE,
                 4,
                 GLX_BLUE_SIZE,
                 4,
                 GLX_ALPHA_SIZE,
                 0,
                 None};
  // Asks for a double-buffered RGB visual with at least 4 bits per colour; alpha is not required.
  XVisualInfo* vi = glXChooseVisual(display, screen, attrs);
  if (!vi) {
    XCloseDisplay(display);
    return nullptr;
  }
  auto* w = new GLWindow();
  w->impl_ = new Impl();
  Impl& x = *w->impl_;
  x.display = display;
  x.width = width;
  x.height = height;
  const Window parent_window = parent ? static_cast<Window>(parent) : RootWindow(display, screen);
  x.colormap = XCreateColormap(display, parent_window, vi->visual, AllocNone);
  XSetWindowAttributes swa{};
  // The visual may differ from the parent's. X then needs a matching colormap and an explicit
  // border pixel, or it rejects the window with BadMatch.
  swa.colormap = x.colormap;
  swa.border_pixel = 0;
  swa.event_mask = ExposureMask | StructureNotifyMask | KeyPressMask | KeyReleaseMask |
                   ButtonPressMask | ButtonReleaseMask | PointerMotionMask | EnterWindowMask |
                   LeaveWindowMask;
  x.window = XCreateWindow(display, parent_window, 0, 0, static_cast<unsigned>(width),
                           static_cast<unsigned>(height), 0, vi->depth, InputOutput, vi->visual,
                           CWBorderPixel | CWColormap | CWEventMask, &swa);
  if (title) XStoreName(display, x.window, title);
  if (!parent) {
    // Asks the window manager to send a message on close instead of cutting the connection. An
    // embedded window has no such manager and skips this.
    x.wm_delete = XInternAtom(display, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(display, x.window, &x.wm_delete, 1);
    if (!resizable) {
      XSizeHints hints{};
      hints.flags = PMinSize | PMaxSize;
      // Equal minimum and maximum sizes are how a window manager is told that the size is fixed.
      hints.min_width = hints.max_width = width;
      hints.min_height = hints.max_height = height;
      XSetNormalHints(display, x.window, &hints);
    }
  }
  x.context = glXCreateContext(display, vi, nullptr, True);
  XFree(vi);
  if (!x.context) {
    // The destructor releases the window, colormap and display made so far.
    delete w;
    return nullptr;
  }
  XMapRaised(display, x.window);
  // Without a flush, the map request could wait in Xlib's buffer until the next call that sends
  // it.
  XFlush(display);
  return w;
}

GLWindow::~GLWindow() {
  if (!impl_) return;
  Impl& x = *impl_;
  if (x.context) {
    // A context that is still current is not really destroyed until it is released, so it is let
    // go first. The display closes last, since the calls before it use it.
    glXMakeCurrent(x.display, None, nullptr);
    glXDestroyContext(x.display, x.context);
  }
  if (x.window) XDestroyWindow(x.display, x.window);
  if (x.colormap) XFreeColormap(x.display, x.colormap);
  XCloseDisplay(x.display);
  delete impl_;
}

uintptr_t GLWindow::native_window() const {
  return impl_ ? static_cast<uintptr_t>(impl_->window) : 0;
}

void GLWindow::handle_event(void* event) {
  XEvent& ev = *static_cast<XEvent*>(event);
  Impl& x = *impl_;
  switch (ev.type) {
    case ConfigureNotify:
      // This event also arrives for plain moves, so the size is compared. The reshape callback
      // waits for draw(), which turns a burst of resizes into one call with the final size.
      if (ev.xconfigure.width != x.width || ev.xconfigure.height != x.height) {
        x.width = ev.xconfigure.width;
        x.height = ev.xconfigure.height;
        reshape_pending_ = true;
        redisplay_ = true;
      }
      break;
    case Expose:
      redisplay_ = true;
      break;
    case MotionNotify:
      modifiers_ = modifier_bits(ev.xmotion.state);
      event_time_ = static_cast<uint32_t>(ev.xmotion.time);
      if (cb_.motion) cb_.motion(this, ev.xmotion.x, ev.xmotion.y);
      break;
    case ButtonPress:
    case ButtonRelease: {
      modifiers_ = modifier_bits(ev.xbutton.state);
      event_time_ = static_cast<uint32_t>(ev.xbutton.time);
      const unsigned b = ev.xbutton.button;
      const bool press = ev.type == ButtonPress;
      // X delivers the wheel as buttons 4 to 7, each step as a press and a release; counting the
      // press alone gives one scroll per step. Button 5, for example, gives dy -1.
      if (b >= 4 && b <= 7) {
        if (press && cb_.scroll) {
          const float dx = b == 6 ? -1.f : (b == 7 ? 1.f : 0.f);
          const float dy = b == 4 ? 1.f : (b == 5 ? -1.f : 0.f);
          cb_.scroll(this, dx, dy);
        }
      } else if (cb_.mouse) {
        cb_.mouse(this, static_cast<int>(b), press, ev.xbutton.x, ev.xbutton.y);
      }
      break;
    }
    case KeyPress:
    case KeyRelease: {
      modifiers_ = modifier_bits(ev.xkey.state);
      event_time_ = static_cast<uint32_t>(ev.xkey.time);
      const bool press = ev.type == KeyPress;
      char text[8] = {};
      KeySym sym = 0;
      const int len = XLookupString(&ev.xkey, text, sizeof text, &sym, nullptr);
      const int special = special_key(sym);
      // A special key ends here even without a callback, so its text never reaches the keyboard
      // callback.
      if (special) {
        if (cb_.special) cb_.special(this, press, special);
      } else if (len > 0 && cb_.keyboard) {
        // Passes on just the first byte of the text, so a modified key such as Ctrl+A arrives as
        // its control character.
        cb_.keyboard(this, press, static_cast<unsigned char>(text[0]));
      }
      break;
    }
    case ClientMessage:
      if (static_cast<Atom>(ev.xclient.data.l[0]) == x.wm_delete && cb_.close) cb_.close(this);
      break;
    default:
      break;
  }
}

void GLWindow::draw() {
  Impl& x = *impl_;
  glXMakeCurrent(x.display, x.window, x.context);
  // The flag starts out true, so the first frame gets a reshape before it is displayed.
  if (reshape_pending_) {
    reshape_pending_ = false;
    if (cb_.reshape) cb_.reshape(this, x.width, x.height);
  }
  // Set after the reshape callback and on every frame, so a viewport or clear colour changed in a
  // callback does not carry over.
  glViewport(0, 0, x.width, x.height);
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (cb_.display) cb_.display(this);
  glFlush();
  glXSwapBuffers(x.display, x.window);
}

// Callbacks must not delete the window, since the loop and the drawing below go on using it.
void GLWindow::process_events() {
  if (!impl_) return;
  Impl& x = *impl_;
  // XPending() also sends buffered requests, and XNextEvent() cannot block while it reports
  // events.
  while (XPending(x.display) > 0) {
    XEvent ev;
    XNextEvent(x.display, &ev);
    // Reshape and paint with the context current, as event handlers may draw.
    glXMakeCurrent(x.display, x.window, x.context);
    handle_event(&ev);
  }
  if (redisplay_) {
    // Cleared before drawing, so a post_redisplay() from the display callback survives and brings
    // another frame on the next call.
    redisplay_ = false;
    draw();
  }
}

void* vkfa_gl_proc_address(const char* name) {
  // GLX addresses do not depend on the current context, so this may be called before a window
  // exists. The caller casts the result to the entry point's real type.
  return reinterpret_cast<void*>(glXGetProcAddressARB(reinterpret_cast<const GLubyte*>(name)));
}
