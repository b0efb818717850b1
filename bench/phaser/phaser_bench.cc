// The phaser against Debian's LV2 phasers, all through the benchmark host:
// ns per stereo frame at 48 kHz in 512-frame blocks (mono plug-ins run as a
// pair), then a table of ratios ours / peer.
#include <vector>

#include "lv2_bench_compare.h"

namespace {

const char* const kOurs = "http://martenzeta.invalid/vk/lv2/mtPhaser/stereo";
const char* const kOursMono = "http://martenzeta.invalid/vk/lv2/mtPhaser/mono";

const std::vector<mzbench::BenchSubject> kSubjects = {
    {"ours stereo Vintage (5 stages)", kOurs, {{"mix", 100}, {"voicing", 0}}, true},
    {"ours stereo Tight (11 stages)", kOurs, {{"mix", 100}, {"voicing", 2}}, true},
    {"ours stereo Saw Up (16 stages)", kOurs, {{"mix", 100}, {"voicing", 4}}, true},
    {"ours mono x2 Vintage", kOursMono, {{"mix", 100}, {"voicing", 0}}, true},
    {"swh lfoPhaser (mono x2)", "http://plugin.org.uk/swh-plugins/lfoPhaser", {}, false},
    {"fomp cs_phaser1 (mono x2)", "http://drobilla.net/plugins/fomp/cs_phaser1", {}, false},
    {"invada phaser stereo", "http://invadarecords.com/plugins/lv2/phaser/stereo", {}, false},
};

}  // namespace

int main(int argc, char** argv) {
  return mzbench::run_comparison(argc, argv, kSubjects, {32, 34, 26});
}
