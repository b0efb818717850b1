// The bundle's data against the code: every control default in the TTL is
// the value the run functions fall back to, and the published ranges lie
// inside the limits the run functions apply.
#include <gtest/gtest.h>
#include <lilv/lilv.h>

#include <string>
#include <vector>

#include "ambia_plus.h"

namespace {

TEST(BundleData, ControlDefaultsAndRangesMatchTheCode) {
  LilvWorld* world = lilv_world_new();
  LilvNode* bundle = lilv_new_file_uri(world, nullptr, MZ_REVERB_BUNDLE_PATH "/");
  lilv_world_load_bundle(world, bundle);
  const LilvPlugins* plugins = lilv_world_get_all_plugins(world);

  for (const char* variant : {"mono", "stereo"}) {
    SCOPED_TRACE(variant);
    const std::string uri = std::string("http://martenzeta.invalid/vk/lv2/ambia_plus/") + variant;
    LilvNode* uri_node = lilv_new_uri(world, uri.c_str());
    const LilvPlugin* plugin = lilv_plugins_get_by_uri(plugins, uri_node);
    ASSERT_NE(plugin, nullptr);
    const uint32_t n = lilv_plugin_get_num_ports(plugin);
    EXPECT_EQ(n, std::string(variant) == "mono" ? 14u : 16u);
    std::vector<float> min(n), max(n), def(n);
    lilv_plugin_get_port_ranges_float(plugin, min.data(), max.data(), def.data());
    for (int port = 0; port < 12; ++port) {
      EXPECT_EQ(def[port], reverb_port_default(port)) << port;
      EXPECT_LE(min[port], def[port]) << port;
      EXPECT_LE(def[port], max[port]) << port;
    }
    // The filter frequencies the run functions do not limit stay below
    // half of even a 22050 Hz rate.
    EXPECT_GT(min[kPortHighPassA], 0.0f);
    EXPECT_GT(min[kPortLowPassB], 0.0f);
    EXPECT_LT(max[kPortHighPassA], 11025.0f);
    EXPECT_LT(max[kPortLowPassB], 11025.0f);
    lilv_node_free(uri_node);
  }
  lilv_node_free(bundle);
  lilv_world_free(world);
}

}  // namespace
