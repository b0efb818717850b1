/*
 * Gathers the channels' cross-products and peaks in one accumulator and turns them into three
 * features after the last block. A run goes from initialise, which sizes the accumulator, through
 * process once per block to getRemainingFeatures, which scales the products, runs a search on them
 * and reads its polarities. The two mode parameters take effect only in that last step, so they
 * may be set at any point before it. A block_size or channel count of zero marks an instance that
 * has not been set up.
 */
#include "vamp_flipscan.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

using PolarityOptimization::FlipFast;
using PolarityOptimization::FlipSimple;

VampFlipscan::VampFlipscan(float input_sample_rate) : Vamp::Plugin(input_sample_rate) {}

std::string VampFlipscan::getIdentifier() const { return "flipscan2"; }
std::string VampFlipscan::getName() const { return "Polarity Maximizer"; }
std::string VampFlipscan::getDescription() const {
  return "Suggest polarity for every channel so that the sum of all channel yields maxium RMS.";
}
std::string VampFlipscan::getMaker() const { return "MartenZeta developers"; }
std::string VampFlipscan::getCopyright() const { return "2-clause BSD"; }
int VampFlipscan::getPluginVersion() const { return 2; }
Vamp::Plugin::InputDomain VampFlipscan::getInputDomain() const { return TimeDomain; }
size_t VampFlipscan::getMinChannelCount() const { return 1; }
size_t VampFlipscan::getMaxChannelCount() const { return kMaxChannels; }

Vamp::Plugin::ParameterList VampFlipscan::getParameterDescriptors() const {
  ParameterList list;
  ParameterDescriptor norm;
  norm.identifier = "norm_t";
  norm.name = "Normalization Mode";
  norm.minValue = 0;
  norm.maxValue = 2;
  norm.defaultValue = 0;
  norm.isQuantized = true;
  norm.quantizeStep = 1;
  // The position of a name is its value: 1 and 2 are the numbers getRemainingFeatures passes on to
  // normalize_correlation, so the order must not change alone.
  norm.valueNames = {"None", "Peak", "RMS"};
  list.push_back(norm);

  ParameterDescriptor algo;
  algo.identifier = "algo_t";
  algo.name = "Algorithm";
  algo.minValue = 0;
  algo.maxValue = 1;
  algo.defaultValue = 0;
  algo.isQuantized = true;
  algo.quantizeStep = 1;
  algo.valueNames = {"Fast", "Full (max. 31 chan)"};
  list.push_back(algo);
  return list;
}

// Returns the stored whole number, so a mode set as 1.7 reads back as 1. An unknown identifier
// reads as 0.
float VampFlipscan::getParameter(std::string identifier) const {
  if (identifier == "norm_t") return static_cast<float>(norm_mode);
  if (identifier == "algo_t") return static_cast<float>(algo_mode);
  return 0.0f;
}

// NaN fails both comparisons below and is stored as 0. Values are not clamped to the described
// range: 7 is kept and reads back as 7, but acts as no normalisation or as the greedy search.
void VampFlipscan::setParameter(std::string identifier, float value) {
  // Truncation of a value outside int32 would be undefined; such values
  // select no mode either way.
  if (!(value > -2147483648.0f && value < 2147483648.0f)) value = 0.0f;
  if (identifier == "norm_t")
    norm_mode = static_cast<int32_t>(value);
  else if (identifier == "algo_t")
    algo_mode = static_cast<int32_t>(value);
}

// The position in this list is the key under which getRemainingFeatures files the matching
// feature, so both must change together.
Vamp::Plugin::OutputList VampFlipscan::getOutputDescriptors() const {
  OutputList list;
  OutputDescriptor pol;
  pol.identifier = "polarities";
  pol.name = "Polarity Array";
  pol.description = "sugested polarity for every track -1, +1";
  pol.unit = "polarity";
  pol.hasFixedBinCount = false;
  pol.hasKnownExtents = true;
  pol.minValue = -1;
  pol.maxValue = 1;
  pol.isQuantized = true;
  pol.quantizeStep = 1;
  pol.sampleType = OutputDescriptor::OneSamplePerStep;
  pol.hasDuration = false;
  list.push_back(pol);

  OutputDescriptor gain;
  gain.identifier = "gain";
  gain.name = "Gain";
  gain.description = "RMS gain difference with suggested polarities";
  gain.unit = "dB";
  gain.hasFixedBinCount = true;
  gain.binCount = 1;
  gain.hasKnownExtents = false;
  gain.isQuantized = false;
  gain.sampleType = OutputDescriptor::OneSamplePerStep;
  gain.hasDuration = false;
  list.push_back(gain);

  OutputDescriptor corr;
  corr.identifier = "corrmatrix";
  corr.name = "Correlation Matrix";
  corr.description = "permuted RMS value";
  // For n channels there are 1 + n(n-1)/2 values: half the sum of all channel energies, then one
  // cross-product per pair. Three channels give 4.
  corr.hasFixedBinCount = false;
  corr.hasKnownExtents = false;
  corr.isQuantized = false;
  corr.sampleType = OutputDescriptor::OneSamplePerStep;
  corr.hasDuration = false;
  list.push_back(corr);
  return list;
}

// A refused channel count returns before any member changes, so a new instance stays at zero
// channels.
bool VampFlipscan::initialise(size_t channel_count, size_t step_size, size_t block) {
  if (channel_count < 1 || channel_count > kMaxChannels) return false;
  // With overlapping blocks only the first step of each counts, so every
  // sample is accumulated once.
  block_size = std::min(step_size, block);
  channels = channel_count;
  correlation.init(channels);
  return true;
}

// Calls init again rather than the accumulator's own reset, which would drop its channel count to
// 0 and make getRemainingFeatures return nothing.
void VampFlipscan::reset() { correlation.init(channels); }

Vamp::Plugin::FeatureSet VampFlipscan::process(const float* const* input_buffers, Vamp::RealTime) {
  if (block_size == 0) {
    std::cerr << "ERROR: VampFlipscan::process: "
              << "VampFlipscan has not been initialised" << std::endl;
    return {};
  }
  correlation.accumulate(block_size, input_buffers);
  return {};
}

// Any mode other than 1 means greedy. At the limit of 30 channels the full search goes through
// 2^29 = 536,870,912 patterns.
std::unique_ptr<PolarityOptimization::FlipOpt::Algorithm> VampFlipscan::make_search(int mode,
                                                                                    uint64_t n) {
  if (mode == 1 && n <= kMaxFullSearchChannels) return std::make_unique<FlipSimple>();
  return std::make_unique<FlipFast>();
}

Vamp::Plugin::FeatureSet VampFlipscan::getRemainingFeatures() {
  // Without a successful initialise there is nothing to search over.
  if (channels == 0 || correlation.channel_count != channels) return {};

  // Normalisation rescales the accumulator in place and has to come before the search, the rms
  // values and both energies. A new run therefore needs reset() or initialise() first, or fresh
  // products would be added to scaled ones.
  auto search = make_search(algo_mode, channels);
  PolarityOptimization::normalize_correlation(correlation,
                                              norm_mode == 1 ? 1 : (norm_mode == 2 ? 2 : 0));
  search->init(correlation);
  search->solve(correlation);

  const size_t n = static_cast<size_t>(channels);
  std::vector<float> polarity(n), peak(n), rms(n);
  std::vector<int32_t> all_plus(n, 1), chosen(n);
  const float count = static_cast<float>(correlation.sample_count);
  for (size_t i = 0; i < n; ++i) {
    polarity[i] = static_cast<float>(search->polarities[i]);
    peak[i] = correlation.peaks[i];
    // The diagonal entry is the channel's energy over all samples, so dividing by the count gives
    // the mean square.
    rms[i] = std::sqrt(correlation.entry(i, i) / count);
    chosen[i] = search->polarities[i] > 0 ? 1 : -1;
  }
  // Energies are not divided by the sample count, because it cancels in the ratio below.
  const float before = std::sqrt(PolarityOptimization::sum_energy(correlation, all_plus));
  const float after = std::sqrt(PolarityOptimization::sum_energy(correlation, chosen));
  // Negating every channel leaves the energy of the sum unchanged, so the gain computed above also
  // holds for the oriented result.
  PolarityOptimization::orient_polarities(polarity.data(), n, peak.data(), rms.data());

  FeatureSet features;
  Feature f;
  f.hasTimestamp = false;
  f.hasDuration = false;

  f.label = "polarity";
  f.values = polarity;
  features[0].push_back(f);

  f.label = "gain";
  // The square roots make this an amplitude ratio, hence the factor 20: energies of 100 before and
  // 400 after give a ratio of 2, about 6.02 dB. If the unflipped sum cancels completely the gain
  // is infinite, and for silence it is NaN.
  f.values = {20.0f * std::log10(after / before)};
  features[1].push_back(f);

  f.label = "corrmatrix";
  // correlation_values appends, so the gain left in the reused feature must go first.
  f.values.clear();
  PolarityOptimization::correlation_values(correlation, f.values);
  features[2].push_back(f);
  return features;
}
