// The built library as a host sees it: loaded with dlopen, asked for its
// descriptors, and one stereo instance run through the descriptor.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <lv2/core/lv2.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The library is loaded anew for each test. Descriptors and their functions live inside it, so
// neither they nor an instance may be used after TearDown.
class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    // RTLD_NOW resolves all symbols here, so an undefined one fails the load and not a later call.
    handle_ = dlopen(MZ_REVERB_PLUGIN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle_, nullptr) << dlerror();
    descriptor_ = reinterpret_cast<LV2_Descriptor_Function>(dlsym(handle_, "lv2_descriptor"));
    ASSERT_NE(descriptor_, nullptr);
  }
  void TearDown() override {
    // TearDown runs even when an assertion in SetUp failed, hence the null check.
    if (handle_) dlclose(handle_);
  }
  void* handle_ = nullptr;
  LV2_Descriptor_Function descriptor_ = nullptr;
};

TEST_F(Library, OffersMonoAndStereoOnly) {
  const std::string base = "http://martenzeta.invalid/vk/lv2/ambia_plus";
  ASSERT_NE(descriptor_(0), nullptr);
  ASSERT_NE(descriptor_(1), nullptr);
  EXPECT_EQ(descriptor_(0)->URI, base + "/mono");
  EXPECT_EQ(descriptor_(1)->URI, base + "/stereo");
  EXPECT_EQ(descriptor_(2), nullptr);
  EXPECT_EQ(descriptor_(1000), nullptr);
  EXPECT_EQ(descriptor_(0), descriptor_(0));  // built once
  for (uint32_t i : {0u, 1u}) {
    EXPECT_EQ(descriptor_(i)->deactivate, nullptr);
    EXPECT_EQ(descriptor_(i)->extension_data, nullptr);
  }
}

TEST_F(Library, StereoInstanceRunsThroughTheDescriptor) {
  const LV2_Descriptor* d = descriptor_(1);
  // The bundle path does not exist, so creation must succeed without reading files from it.
  LV2_Handle h = d->instantiate(d, 44100.0, "/nonexistent/", nullptr);
  ASSERT_NE(h, nullptr);
  std::vector<float> controls = {0.5f, 2.0f,   0.4f,    0.75f, 50.0f, 0.5f,
                                 0.0f, 400.0f, 4000.0f, 30.0f, 20.0f, 0.0f};
  // Ports are connected by address, so the vectors must not be resized until the last run.
  for (uint32_t i = 0; i < controls.size(); ++i) d->connect_port(h, i, &controls[i]);
  std::vector<float> in_l(512), in_r(512), out_l(512), out_r(512);
  in_l[0] = in_r[0] = 1.0f;
  d->connect_port(h, 12, in_l.data());
  d->connect_port(h, 13, out_l.data());
  d->connect_port(h, 14, in_r.data());
  d->connect_port(h, 15, out_r.data());
  d->connect_port(h, 99, nullptr);  // ignored
  d->activate(h);
  double energy = 0;
  for (int block = 0; block < 50; ++block) {
    d->run(h, 512);
    for (size_t i = 0; i < 512; ++i) {
      // Checked per sample because an infinite energy would still pass the final comparison.
      ASSERT_TRUE(std::isfinite(out_l[i]) && std::isfinite(out_r[i]));
      energy += out_l[i] * out_l[i] + out_r[i] * out_r[i];
    }
    // Only the first block carries the impulse; the other 49 run on silence and what the instance
    // still holds.
    in_l[0] = in_r[0] = 0.0f;
  }
  EXPECT_GT(energy, 0.0);
  d->cleanup(h);
}

}  // namespace
