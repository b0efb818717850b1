// The phaser editor as the GUI program would host it: a GTK+ 2 window with
// the X11 editor embedded through suil's X11-in-GTK2 wrapper. Logs port
// writes ("write PORT VALUE") on standard output.
// Usage: vkfa_suil_host BUNDLE_DIR PLUGIN_URI SECONDS
#include <gtk/gtk.h>
#include <lv2/ui/ui.h>
#include <lv2/urid/urid.h>
#include <suil/suil.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

#include "test_host_util.h"

namespace {

using vkfa_test::map_uri;

// Null until suil_instance_new returns, so a write the editor makes while it is being built is
// logged but not echoed.
SuilInstance* g_instance = nullptr;

// Plain float writes are logged and sent straight back as a port event, from inside the editor's
// own write call. Writes of another format or size are dropped without an echo.
void write_port(SuilController, uint32_t port, uint32_t size, uint32_t format, const void* buffer) {
  float v = 0;
  if (!vkfa_test::log_float_write(port, size, format, buffer, &v)) return;
  if (g_instance) suil_instance_port_event(g_instance, port, sizeof(float), 0, &v);
}

// Returning FALSE removes the timeout, so the line is printed once.
gboolean announce(gpointer) {
  std::printf("ready\n");
  std::fflush(stdout);
  return FALSE;
}

gboolean quit(gpointer) {
  gtk_main_quit();
  return FALSE;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s BUNDLE_DIR PLUGIN_URI SECONDS\n", argv[0]);
    return 2;
  }
  std::string bundle = argv[1];
  // The binary path is made by plain joining, so "/tmp/phaser" has to become "/tmp/phaser/" to
  // give "/tmp/phaser/plugin_gui.so".
  if (bundle.back() != '/') bundle += '/';
  const char* plugin_uri = argv[2];
  const double seconds = std::atof(argv[3]);
  suil_init(&argc, &argv, SUIL_ARG_NONE);
  gtk_init(&argc, &argv);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "vkfa-suil-host");
  gtk_window_set_default_size(GTK_WINDOW(window), 550, 400);
  gtk_window_move(GTK_WINDOW(window), 0, 0);

  SuilHost* host = suil_host_new(write_port, nullptr, nullptr, nullptr);
  LV2_URID_Map map{nullptr, map_uri};
  const LV2_Feature map_f{LV2_URID__map, &map};
  const LV2_Feature* features[] = {&map_f, nullptr};
  const std::string binary = bundle + "plugin_gui.so";
  if (!suil_ui_supported(LV2_UI__GtkUI, LV2_UI__X11UI)) {
    std::fprintf(stderr, "suil cannot embed X11 editors in GTK+ 2\n");
    return 1;
  }
  // The container type is GTK+ 2 and the editor type is X11; that difference is what makes suil
  // load its wrapper.
  g_instance = suil_instance_new(host, nullptr, LV2_UI__GtkUI, plugin_uri,
                                 "http://martenzeta.invalid/vk/lv2/mtPhaser/gui", LV2_UI__X11UI,
                                 bundle.c_str(), binary.c_str(), features);
  if (!g_instance) {
    std::fprintf(stderr, "suil could not instantiate the editor\n");
    return 1;
  }
  gtk_container_add(GTK_CONTAINER(window),
                    static_cast<GtkWidget*>(suil_instance_get_widget(g_instance)));
  gtk_widget_show_all(window);
  const struct {
    uint32_t port;
    float value;
  } initial[] = {{2, 50},    {3, 0.5f}, {4, 0},  {5, 200},  {6, 2},    {7, 0},
                 {8, 0.78f}, {10, 1},   {19, 0}, {20, 120}, {25, 0.5f}};
  // Format 0 marks a plain float. Ports not in the table get no event and keep the editor's own
  // starting value.
  for (const auto& p : initial)
    suil_instance_port_event(g_instance, p.port, sizeof(float), 0, &p.value);

  g_timeout_add(1000, announce, nullptr);
  // Fractions count, as 2.5 gives 2500 ms. With SECONDS below 1 the loop ends before "ready" is
  // printed.
  g_timeout_add(static_cast<guint>(seconds * 1000), quit, nullptr);
  gtk_main();
  gtk_widget_destroy(window);
  // The instance is freed before the host it was created with.
  suil_instance_free(g_instance);
  suil_host_free(host);
  std::printf("closed\n");
  return 0;
}
