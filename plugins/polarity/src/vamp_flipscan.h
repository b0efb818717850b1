// The Vamp face of the polarity analysis: accumulates the channels'
// cross-products block by block and, at the end, suggests a polarity per
// channel that maximises the energy of the sum, the gain that brings, and the
// normalised cross-products.
//
// Threads: one host thread at a time per instance. initialise(), reset() and
// getRemainingFeatures() allocate; process() does not.
#pragma once

#include <vamp-sdk/Plugin.h>

#include <cstdint>
#include <memory>
#include <string>

#include "correlation.h"
#include "flip_opt.h"

class VampFlipscan : public Vamp::Plugin {
 public:
  static constexpr uint64_t kMaxChannels = 512;
  static constexpr uint64_t kMaxFullSearchChannels = 30;

  explicit VampFlipscan(float input_sample_rate);

  std::string getIdentifier() const override;
  std::string getName() const override;
  std::string getDescription() const override;
  std::string getMaker() const override;
  std::string getCopyright() const override;
  int getPluginVersion() const override;
  InputDomain getInputDomain() const override;
  size_t getMinChannelCount() const override;
  size_t getMaxChannelCount() const override;

  ParameterList getParameterDescriptors() const override;
  float getParameter(std::string identifier) const override;
  void setParameter(std::string identifier, float value) override;
  OutputList getOutputDescriptors() const override;

  bool initialise(size_t channels, size_t step_size, size_t block_size) override;
  void reset() override;
  FeatureSet process(const float* const* input_buffers, Vamp::RealTime timestamp) override;
  FeatureSet getRemainingFeatures() override;

  // The full search only where its 2^(n-1) patterns stay affordable.
  static std::unique_ptr<PolarityOptimization::FlipOpt::Algorithm> make_search(int algo_mode,
                                                                               uint64_t channels);

 private:
  uint64_t block_size = 0;
  uint64_t channels = 0;
  int32_t norm_mode = 0;
  int32_t algo_mode = 0;
  PolarityOptimization::CorrSimple correlation;
};
