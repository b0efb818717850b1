// A small LV2 UI host for tests: gives the phaser editor a parent X11 window,
// a write function, touch, resize, URID map and a background-colour option,
// feeds it the control values as a host would, echoes every write back as a
// port event, and logs writes and touches on standard output:
//   write PORT VALUE / touch PORT 0|1
// Usage: vkfa_ui_host BUNDLE_DIR PLUGIN_URI SECONDS [--no-parent] [PORT=VALUE]...
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "test_host_util.h"

namespace {

using vkfa_test::map_uri;

// Both are set by main and read by write_port. The handle stays null while instantiate runs, so
// writes made in that time are logged without an echo.
const LV2UI_Descriptor* g_desc = nullptr;
LV2UI_Handle g_handle = nullptr;

// The echo calls port_event before the editor's write call has returned, so the editor must cope
// with being entered again at that point.
void write_port(LV2UI_Controller, uint32_t port, uint32_t size, uint32_t format,
                const void* buffer) {
  float v = 0;
  if (vkfa_test::log_float_write(port, size, format, buffer, &v)) {
    // Echo, as the host reports the new value back to the editor.
    if (g_desc && g_handle) g_desc->port_event(g_handle, port, sizeof(float), 0, &v);
  }
}

void touch_port(LV2UI_Feature_Handle, uint32_t port, bool grabbed) {
  std::printf("touch %u %d\n", port, grabbed ? 1 : 0);
  std::fflush(stdout);
}

// Only logs the request and returns 0, which is success in LV2; the parent window keeps its 550 by
// 400 size.
int resize_ui(LV2UI_Feature_Handle, int w, int h) {
  std::printf("resize %d %d\n", w, h);
  return 0;
}

}  // namespace

// Exit codes tell the outcomes apart: 2 for bad usage, 1 for a failed setup step, 3 when the
// editor declines to instantiate, 0 after a full run.
int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s BUNDLE_DIR PLUGIN_URI SECONDS [--no-parent]\n", argv[0]);
    return 2;
  }
  std::string bundle = argv[1];
  if (bundle.back() != '/') bundle += '/';
  const std::string uri = argv[2];
  const double seconds = std::atof(argv[3]);
  bool with_parent = true;
  std::vector<std::pair<uint32_t, float>> overrides;
  // An argument such as "20=90" becomes port 20 with value 90. One that is neither --no-parent nor
  // a full PORT=VALUE pair is skipped silently.
  for (int i = 4; i < argc; ++i) {
    unsigned port = 0;
    float value = 0;
    if (!std::strcmp(argv[i], "--no-parent"))
      with_parent = false;
    else if (std::sscanf(argv[i], "%u=%f", &port, &value) == 2)
      overrides.emplace_back(port, value);
  }

  // RTLD_NOW resolves undefined functions here, so a missing one shows up as a dlopen error and
  // not as a crash in the middle of a run.
  void* lib = dlopen((bundle + "plugin_gui.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!lib) {
    std::fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  auto entry = reinterpret_cast<LV2UI_DescriptorFunction>(dlsym(lib, "lv2ui_descriptor"));
  if (!entry || !(g_desc = entry(0))) {
    std::fprintf(stderr, "no UI descriptor\n");
    return 1;
  }

  Display* dpy = XOpenDisplay(nullptr);
  if (!dpy) {
    std::fprintf(stderr, "no display\n");
    return 1;
  }
  const int screen = DefaultScreen(dpy);
  const Window parent = XCreateSimpleWindow(dpy, RootWindow(dpy, screen), 0, 0, 550, 400, 0,
                                            BlackPixel(dpy, screen), WhitePixel(dpy, screen));
  XStoreName(dpy, parent, "vkfa-ui-host");
  XMapRaised(dpy, parent);
  // Xlib buffers requests. The sync makes sure the server has created the parent before the
  // editor, perhaps over another connection, uses its ID.
  XSync(dpy, False);

  LV2_URID_Map map{nullptr, map_uri};
  LV2UI_Touch touch{nullptr, touch_port};
  LV2UI_Resize resize{nullptr, resize_ui};
  // The top byte 0x33 leaves the sign bit clear, so the colour fits int32_t unchanged. The option
  // below stores only a pointer to this variable.
  const int32_t background = static_cast<int32_t>(0x336699ffu);
  // The entry with key 0 and a null value ends the list.
  const LV2_Options_Option options[] = {
      {LV2_OPTIONS_INSTANCE, 0,
       map_uri(nullptr, "http://lv2plug.in/ns/extensions/ui#backgroundColor"), sizeof(int32_t),
       map_uri(nullptr, LV2_ATOM__Int), &background},
      {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr}};
  // The window ID itself travels in the data pointer; it is not the address of a variable holding
  // the ID.
  const LV2_Feature parent_f{LV2_UI__parent, reinterpret_cast<void*>(parent)};
  const LV2_Feature map_f{LV2_URID__map, &map};
  const LV2_Feature touch_f{LV2_UI__touch, &touch};
  const LV2_Feature resize_f{LV2_UI__resize, &resize};
  const LV2_Feature options_f{LV2_OPTIONS__options, const_cast<LV2_Options_Option*>(options)};
  const LV2_Feature external_f{"http://kxstudio.sf.net/ns/lv2ext/external-ui#Widget", nullptr};
  std::vector<const LV2_Feature*> features = {&map_f, &touch_f, &resize_f, &options_f, &external_f};
  if (with_parent) features.push_back(&parent_f);
  // LV2 feature arrays end with a null pointer. The feature structs are locals of main, so they
  // outlast the editor.
  features.push_back(nullptr);

  LV2UI_Widget widget = nullptr;
  g_handle = g_desc->instantiate(g_desc, uri.c_str(), bundle.c_str(), write_port, nullptr, &widget,
                                 features.data());
  if (!g_handle) {
    std::printf("no instance\n");
    std::fflush(stdout);
    XDestroyWindow(dpy, parent);
    XCloseDisplay(dpy);
    dlclose(lib);
    return 3;
  }
  // The loop below drives the editor through this interface alone, so the host cannot run without
  // it.
  const auto* idle =
      static_cast<const LV2UI_Idle_Interface*>(g_desc->extension_data(LV2_UI__idleInterface));
  if (!idle) {
    std::fprintf(stderr, "no idle interface\n");
    return 1;
  }

  // The values a host sends when the editor opens (the plug-in's defaults).
  std::vector<std::pair<uint32_t, float>> initial = {
      {2, 50}, {3, 0.5f},  {4, 0},     {5, 200},   {6, 2},  {7, 3},     {8, 0.78f}, {9, 0},
      {10, 1}, {11, 0.1f}, {12, 0.4f}, {13, 0.9f}, {14, 1}, {15, 0.7f}, {16, 0.5f}, {17, 0.3f},
      {18, 0}, {19, 0},    {20, 120},  {21, 0.3f}, {22, 1}, {25, 0.5f}};
  // Overrides go after the defaults, so a port named on the command line gets two events and the
  // later one wins: with "7=5", port 7 receives 3 and then 5.
  initial.insert(initial.end(), overrides.begin(), overrides.end());
  for (const auto& p : initial) g_desc->port_event(g_handle, p.first, sizeof(float), 0, &p.second);
  std::printf("widget 0x%lx parent 0x%lx\n", reinterpret_cast<unsigned long>(widget), parent);
  std::fflush(stdout);

  const auto start = std::chrono::steady_clock::now();
  bool announced = false;
  // Each pass sleeps 20 ms, giving at most about 50 idle calls a second. The result of idle is
  // ignored, so only the elapsed time ends the loop. "ready" needs SECONDS above 0.5.
  while (std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() <
         seconds) {
    // Events on the host's own connection are read and discarded so that its queue does not grow.
    while (XPending(dpy)) {
      XEvent ev;
      XNextEvent(dpy, &ev);
    }
    idle->idle(g_handle);
    if (!announced && std::chrono::steady_clock::now() - start > std::chrono::milliseconds(500)) {
      announced = true;
      std::printf("ready\n");
      std::fflush(stdout);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // The editor is cleaned up while its parent window still exists, and the library is unloaded
  // last because g_desc and the cleanup code live in it.
  g_desc->cleanup(g_handle);
  XDestroyWindow(dpy, parent);
  XCloseDisplay(dpy);
  dlclose(lib);
  std::printf("closed\n");
  return 0;
}
