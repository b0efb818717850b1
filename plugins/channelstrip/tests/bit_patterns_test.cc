// The bit-pattern logarithm and exponential against their definitions, and
// the exponential's safe ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "../strip_common.h"

namespace {

float pattern_exp(double y) {
  const double v = (127.0 - y) * 8388608.0;
  const int32_t i = v <= 0 ? 0 : (v >= 2139095039.0 ? 2139095039 : static_cast<int32_t>(v));
  float f;
  std::memcpy(&f, &i, 4);
  return f;
}

TEST(BitPatterns, StatedValues) {
  EXPECT_DOUBLE_EQ(strip::bits_log(1.0f), static_cast<float>(1065353216) * 1.192092896e-07);
  EXPECT_EQ(strip::bits_exp(127.0), 0.0f);
  EXPECT_EQ(strip::bits_exp(0.0), 1.0f);
  EXPECT_EQ(strip::bits_exp(1e-12), 0.99999994f);
  volatile double nan = std::nan("");
  EXPECT_EQ(strip::bits_exp(nan), 0.0f);
  EXPECT_EQ(strip::bits_exp(1e30), 0.0f);
  EXPECT_EQ(strip::bits_exp(-1e30), 3.40282347e38f);
}

TEST(BitPatterns, ExponentialMatchesItsDefinition) {
  std::mt19937 rng(11);
  std::uniform_real_distribution<float> wide(-127.9f, 140.0f), narrow(0.0f, 12.0f),
      tiny(-40.0f, 0.0f);
  for (int k = 0; k < 300000; ++k) {
    const float y =
        k % 3 == 0 ? wide(rng) : (k % 3 == 1 ? narrow(rng) : std::exp2(tiny(rng)) * 1e-3f);
    ASSERT_EQ(strip::bits_exp(static_cast<double>(y)), pattern_exp(y)) << y;
  }
}

TEST(BitPatterns, LogarithmMatchesItsDefinition) {
  for (float x : {1e-30f, 1e-12f, 0.001f, 0.5f, 0.834f, 1.0f, 1.5f, 10.0f, 1e30f}) {
    int32_t i;
    std::memcpy(&i, &x, 4);
    EXPECT_EQ(strip::bits_log(x), static_cast<double>(static_cast<float>(i)) * 1.192092896e-07)
        << x;
    EXPECT_NEAR(strip::bits_log(x), std::log2(x) + 127, 0.09) << x;
  }
}

}  // namespace
