// The phaser editor as an LV2 X11 UI: instance record, embedded GL window,
// and the glue from window events and host port events to the root view.
// All functions run in the host's GUI thread.
#include "phaser_ui.h"

#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/ui/ui.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "gl_texture_set.h"
#include "gl_window.h"
#include "mt_phaser_view.h"
#include "phaser_processor.h"

namespace {

// Several editors of one process never render at once.
std::mutex g_render_lock;

// Width and height equal kDesignWidth and kDesignHeight of the root view; change them together.
constexpr int kWidth = 550;
constexpr int kHeight = 400;
constexpr const char* kTitle = "VK-FA Radiant Phaser";

// Valid only once set_handle() has stored the record in the window, which instantiate does before
// it installs the callbacks.
PhaserUi* ui_of(GLWindow* w) { return static_cast<PhaserUi*>(w->handle()); }

void print_modifiers(int mods) {
  // Each of the four low bits adds its own word, so 5 prints " Shift Alt" and 0 prints nothing
  // after the colon.
  std::fprintf(stderr, "Modifiers:%s%s%s%s\n", (mods & 1) ? " Shift" : "",
               (mods & 2) ? " Ctrl" : "", (mods & 4) ? " Alt" : "", (mods & 8) ? " Super" : "");
}

void on_display(GLWindow* w) {
  std::lock_guard<std::mutex> lock(g_render_lock);
  ui_of(w)->view->render();
}

void on_reshape(GLWindow* w, int width, int height) {
  ui_of(w)->view->reshape(static_cast<float>(width), static_cast<float>(height));
}

void on_motion(GLWindow* w, int x, int y) {
  GLView_mtPhaserView* v = ui_of(w)->view;
  // The modifiers travel beside the event, not in it: dispatch_motion() takes only the position,
  // so the view must have them before the call.
  v->set_modifiers(w->modifiers());
  v->dispatch_motion(static_cast<float>(x), static_cast<float>(y));
}

void on_mouse(GLWindow* w, int button, bool press, int x, int y) {
  GLView_mtPhaserView* v = ui_of(w)->view;
  // Time and modifiers are stored in the view first, because dispatch_button() takes neither as an
  // argument.
  v->set_event_time(w->event_time());
  v->set_modifiers(w->modifiers());
  v->dispatch_button(button, press, x, y);
}

void on_scroll(GLWindow* w, float, float dy) {
  GLView_mtPhaserView* v = ui_of(w)->view;
  v->set_modifiers(w->modifiers());
  v->wheel(dy);
}

void on_keyboard(GLWindow* w, bool press, uint32_t key) {
  // The log shows just the low byte of the key as a character; dispatch_key() below gets the whole
  // value.
  std::fprintf(stderr, "Key %c %s ", static_cast<char>(key), press ? "down" : "up");
  print_modifiers(w->modifiers());
  GLView_mtPhaserView* v = ui_of(w)->view;
  v->set_event_time(w->event_time());
  v->dispatch_key(press, static_cast<int>(key));
}

void on_special(GLWindow* w, bool press, int key) {
  std::fprintf(stderr, "Special key %d %s ", key, press ? "down" : "up");
  print_modifiers(w->modifiers());
  GLView_mtPhaserView* v = ui_of(w)->view;
  v->set_event_time(w->event_time());
  v->dispatch_special_key(press, key);
}

// Nothing happens here because the view's on_close() is called from phaser_ui_cleanup().
void on_close(GLWindow*) {}

// Leaves the window alone: callers either have none yet or have deleted it already. A null view is
// fine for delete.
void free_ui(PhaserUi* ui) {
  delete ui->view;
  delete ui;
}

// Reads the host's background colour from the instance options; 0 if none.
uint32_t background_word(const LV2_Options_Option* options, const LV2_URID_Map* map) {
  // Without the URID map the option keys cannot be compared with any URI, so the options are
  // useless and the result is 0.
  if (!options || !map) return 0;
  const LV2_URID atom_int = map->map(map->handle, LV2_ATOM__Int);
  const LV2_URID atom_float = map->map(map->handle, LV2_ATOM__Float);
  const LV2_URID scale = map->map(map->handle, LV2_UI__scaleFactor);
  const LV2_URID fg = map->map(map->handle, "http://lv2plug.in/ns/extensions/ui#foregroundColor");
  const LV2_URID bg = map->map(map->handle, "http://lv2plug.in/ns/extensions/ui#backgroundColor");
  uint32_t word = 0;
  // The option array has no count; an entry with key 0 ends it.
  for (const LV2_Options_Option* o = options; o->key != 0; ++o) {
    if (o->context != LV2_OPTIONS_INSTANCE || !o->value) continue;
    if (o->key == scale && o->type == atom_float) continue;  // recognised, no effect
    if (o->key == fg && o->type == atom_int) continue;       // recognised, no effect
    // Type and size are checked before the value is read as a 32-bit integer. The cast keeps the
    // bit pattern, so -1 becomes 0xffffffff, and if the key occurs twice the later entry wins.
    if (o->key == bg && o->type == atom_int && o->size >= sizeof(int32_t)) {
      word = static_cast<uint32_t>(*static_cast<const int32_t*>(o->value));
      std::printf("HOST BG COLOR RGBA: 0x%x\n", word);
    }
  }
  return word;
}

// Fills the record from the arguments and features, then builds the view, then the window, and
// connects the two last. Each early return frees what exists at that point and gives the host
// null.
LV2UI_Handle phaser_ui_instantiate(const LV2UI_Descriptor*, const char* plugin_uri,
                                   const char* bundle_path, LV2UI_Write_Function write,
                                   LV2UI_Controller controller, LV2UI_Widget* widget,
                                   const LV2_Feature* const* features) {
  auto* ui = new (std::nothrow) PhaserUi();
  if (!ui) return nullptr;
  ui->write = write;
  ui->controller = controller;
  ui->plugin_uri = plugin_uri ? plugin_uri : "";
  set_resource_path(bundle_path);

  void* parent = nullptr;
  const LV2UI_Resize* resize = nullptr;
  const LV2_Options_Option* options = nullptr;
  // The feature list ends with a null pointer and may itself be null. Features with other URIs are
  // passed over.
  for (int i = 0; features && features[i]; ++i) {
    const char* uri = features[i]->URI;
    if (!std::strcmp(uri, LV2_UI__parent))
      parent = features[i]->data;
    else if (!std::strcmp(uri, LV2_UI__resize))
      resize = static_cast<const LV2UI_Resize*>(features[i]->data);
    else if (!std::strcmp(uri, LV2_URID__map))
      ui->map = static_cast<const LV2_URID_Map*>(features[i]->data);
    else if (!std::strcmp(uri, LV2_UI__touch))
      ui->touch = static_cast<const LV2UI_Touch*>(features[i]->data);
    else if (!std::strcmp(uri, LV2_OPTIONS__options))
      options = static_cast<const LV2_Options_Option*>(features[i]->data);
  }
  // Read after the loop, since the host may list the options before the URID map that is needed to
  // decode them.
  const uint32_t background = background_word(options, ui->map);

  // The record is the function's only argument, so its fields must be filled by now. On failure no
  // view is left behind and only the record has to be deleted.
  if (create_phaser_view(ui) != 0) {
    delete ui;
    return nullptr;
  }
  ui->view->set_background_rgba(background);
  // The size is a request, made only if the host offers the resize feature with a function in it.
  if (resize && resize->ui_resize) resize->ui_resize(resize->handle, kWidth, kHeight);
  // The editor exists only embedded, so a missing parent ends the instantiation; by now the view
  // exists too and free_ui() has to release both.
  if (!parent) {
    std::fprintf(stderr, "error: No parent window provided.\n");
    free_ui(ui);
    return nullptr;
  }

  ui->window =
      GLWindow::create(reinterpret_cast<uintptr_t>(parent), kTitle, kWidth, kHeight, false);
  if (!ui->window) {
    // No display or GL visual: nothing to embed.
    std::fprintf(stderr, "error: cannot create the OpenGL view.\n");
    free_ui(ui);
    return nullptr;
  }
  // For an X11 UI the widget handed back to the host is the native window id carried in a pointer.
  if (widget) *widget = reinterpret_cast<LV2UI_Widget>(ui->window->native_window());
  ui->view->clear_textures();
  // Must come before set_callbacks(): every callback that reaches the view does so through this
  // handle.
  ui->window->set_handle(ui);
  GLWindowCallbacks cb;
  cb.display = on_display;
  cb.reshape = on_reshape;
  cb.motion = on_motion;
  cb.mouse = on_mouse;
  cb.scroll = on_scroll;
  cb.keyboard = on_keyboard;
  cb.special = on_special;
  cb.close = on_close;
  ui->window->set_callbacks(cb);
  ui->view->on_show();
  return ui;
}

// The order matters: the view hears of the close while its window still exists, and the window
// goes before the record and view that its callbacks use.
void phaser_ui_cleanup(LV2UI_Handle handle) {
  auto* ui = static_cast<PhaserUi*>(handle);
  if (!ui) return;
  if (ui->view) ui->view->on_close();
  delete ui->window;
  free_ui(ui);
}

void phaser_ui_port_event(LV2UI_Handle handle, uint32_t port, uint32_t size, uint32_t format,
                          const void* buffer) {
  auto* ui = static_cast<PhaserUi*>(handle);
  // Size and format are passed on unread; interpreting the buffer is left to the view.
  if (ui && ui->view) ui->view->port_event(port, size, format, buffer);
}

int phaser_ui_idle(LV2UI_Handle handle) {
  auto* ui = static_cast<PhaserUi*>(handle);
  if (ui && ui->window) {
    // Input is handled first, so the redraw requested next can show its effect. A redraw is
    // requested on every idle call, with or without events, which lets the display follow port
    // changes too.
    ui->window->process_events();
    ui->window->post_redisplay();
  }
  // Zero tells the host that the editor is still open and idle calls should go on.
  return 0;
}

// The host gets a pointer to this object, so it has static lifetime, as does the descriptor below.
const LV2UI_Idle_Interface kIdle = {phaser_ui_idle};

const void* phaser_ui_extension_data(const char* uri) {
  if (uri && !std::strcmp(uri, LV2_UI__idleInterface)) return &kIdle;
  return nullptr;
}

const LV2UI_Descriptor kUiDescriptor = {VKFA_PHASER_GUI_URI, phaser_ui_instantiate,
                                        phaser_ui_cleanup, phaser_ui_port_event,
                                        phaser_ui_extension_data};

}  // namespace

// Hosts count the index up from 0 until they get null, so the null ends their search.
const LV2UI_Descriptor* phaser_ui_descriptor(uint32_t index) {
  return index == 0 ? &kUiDescriptor : nullptr;
}
