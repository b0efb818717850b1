// The reverb against Debian's LV2 reverbs, all through the benchmark host:
// ns per stereo frame at 48 kHz in 512-frame blocks (mono plug-ins run as a
// pair), then a table of ratios ours / peer. Every plug-in runs with its
// default controls except where listed. On a busy machine run with
// --benchmark_repetitions=N (the table keeps the fastest) or use
// count_instructions.sh beside this file.
#include <cstdlib>
#include <vector>

#include "lv2_bench_compare.h"

namespace {

const char* const kOurs = "http://martenzeta.invalid/vk/lv2/ambia_plus/stereo";
const char* const kOursMono = "http://martenzeta.invalid/vk/lv2/ambia_plus/mono";

const std::vector<mzbench::BenchSubject> kSubjects = {
    {"ours stereo", kOurs, {}, true},
    {"ours stereo, room 240, 10 s", kOurs, {{"room_size", 240}, {"decay", 10}}, true},
    {"ours mono x2", kOursMono, {}, true},
    {"mda Ambience (stereo)", "http://drobilla.net/plugins/mda/Ambience", {}, false},
    {"swh gverb (mono in)", "http://plugin.org.uk/swh-plugins/gverb", {}, false},
    {"calf Reverb (stereo)", "http://calf.sourceforge.net/plugins/Reverb", {}, false},
};

}  // namespace

int main(int argc, char** argv) {
  setenv("LV2_PATH", MZ_DEFAULT_LV2_PATH, 0);  // an LV2_PATH already set wins
  return mzbench::run_comparison(argc, argv, kSubjects, {64, 30, 22});
}
