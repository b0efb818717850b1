// Test fixture: one phaser instance (mono or stereo) with every port
// connected to buffers owned here and a URID map. Test thread only.
#pragma once

#include <lv2/atom/forge.h>
#include <lv2/time/time.h>
#include <lv2/urid/urid.h>

#include <map>
#include <string>
#include <vector>

#include "phaser_processor.h"

namespace vkfa_test {

// Numbers URIs in the order they are first seen and returns the same number for the same text
// afterwards. The feature member holds the table's own address, so a table must stay where it was
// built while a plug-in uses it.
class UridTable {
 public:
  LV2_URID map(const char* uri) {
    auto it = ids_.find(uri);
    if (it != ids_.end()) return it->second;
    // Numbering starts at 1 because LV2 reserves URID 0 for "no value".
    const LV2_URID id = static_cast<LV2_URID>(ids_.size() + 1);
    ids_[uri] = id;
    return id;
  }
  // A lambda without captures converts to the plain function pointer LV2 expects; the handle
  // carries the table instead.
  LV2_URID_Map feature{this, [](LV2_URID_Map_Handle h, const char* u) {
                         return static_cast<UridTable*>(h)->map(u);
                       }};

 private:
  std::map<std::string, LV2_URID> ids_;
};

struct PhaserRig {
  explicit PhaserRig(bool stereo, double rate = 48000.0, uint32_t max_block = 4096)
      : stereo(stereo), rate(rate) {
    // This is a member because it must outlive the constructor if the plug-in keeps it; the
    // pointer list below lasts just for the instantiate call.
    map_feature = {LV2_URID__map, &urids.feature};
    const LV2_Feature* features[] = {&map_feature, nullptr};
    desc = vkfa::phaser_descriptor(stereo ? 1 : 0);
    handle = desc->instantiate(desc, rate, "/tmp/", features);
    p = static_cast<vkfa::PhaserInstance*>(handle);
    // Four buffers exist even for a mono rig, so tests may fill in(1) without checking the form.
    for (auto& b : audio) b.assign(max_block, 0.f);
    // Editor reset values: a sensible default patch.
    controls[vkfa::kPortMix] = 100;
    controls[vkfa::kPortRegen] = 0.5;
    controls[vkfa::kPortVoicing] = 0;
    controls[vkfa::kPortLoFreq] = 200;
    controls[vkfa::kPortRange] = 2;
    controls[vkfa::kPortShape] = 0;
    controls[vkfa::kPortBias] = 0.78f;
    controls[vkfa::kPortPhase] = 0;
    controls[vkfa::kPortDivision] = 1;
    for (int k = 0; k < 8; ++k) controls[vkfa::kPortPoint0 + k] = k / 7.0f;
    controls[vkfa::kPortSync] = 0;
    controls[vkfa::kPortBpm] = 120;
    controls[vkfa::kPortWidth] = 0.5;
    // One loop serves inputs and output meters alike, which relies on these port numbers being
    // contiguous.
    for (uint32_t i = vkfa::kPortMix; i <= vkfa::kPortLimiterOut; ++i)
      desc->connect_port(handle, i, &controls[i]);
    desc->connect_port(handle, vkfa::kPortInL, audio[0].data());
    desc->connect_port(handle, vkfa::kPortOutL, audio[1].data());
    if (stereo) {
      desc->connect_port(handle, vkfa::kPortWidth, &controls[vkfa::kPortWidth]);
      desc->connect_port(handle, vkfa::kPortInR, audio[2].data());
      desc->connect_port(handle, vkfa::kPortOutR, audio[3].data());
    }
    // The buffers must have their storage before their addresses are connected below.
    reset_control_sequence();
    notify_words.assign(64, 0);
    desc->connect_port(handle, vkfa::kPortControl, control_words.data());
    desc->connect_port(handle, vkfa::kPortNotify, notify_words.data());
    desc->activate(handle);
  }
  ~PhaserRig() {
    if (handle) desc->cleanup(handle);
  }
  // The plug-in holds addresses inside this object, and a copy would also clean up the same handle
  // twice.
  PhaserRig(const PhaserRig&) = delete;
  PhaserRig& operator=(const PhaserRig&) = delete;

  // Refilling to the same 512 words reuses the storage, so the address connected in the
  // constructor stays valid.
  void reset_control_sequence() {
    control_words.assign(512, 0);
    auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(control_words.data());
    seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
    seq->atom.type = urids.map(LV2_ATOM__Sequence);
  }

  // Puts one time:Position event on the control port for the next run.
  void send_position(int64_t frame, float bpm, float speed, int64_t bar, float bar_beat,
                     int32_t beat_unit, float beats_per_bar) {
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, &urids.feature);
    // Writing starts at the front of the buffer, so a second call before run() replaces the first
    // event instead of adding to it.
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(control_words.data()),
                              control_words.size() * 8);
    LV2_Atom_Forge_Frame seq_frame, obj_frame;
    lv2_atom_forge_sequence_head(&forge, &seq_frame, 0);
    // The event lies at frame 0 of the block; the transport's own frame is a property inside the
    // object.
    lv2_atom_forge_frame_time(&forge, 0);
    lv2_atom_forge_object(&forge, &obj_frame, 0, urids.map(LV2_TIME__Position));
    lv2_atom_forge_key(&forge, urids.map(LV2_TIME__frame));
    lv2_atom_forge_long(&forge, frame);
    lv2_atom_forge_key(&forge, urids.map(LV2_TIME__beatsPerMinute));
    lv2_atom_forge_float(&forge, bpm);
    lv2_atom_forge_key(&forge, urids.map(LV2_TIME__speed));
    lv2_atom_forge_float(&forge, speed);
    lv2_atom_forge_key(&forge, urids.map(LV2_TIME__bar));
    lv2_atom_forge_long(&forge, bar);
    lv2_atom_forge_key(&forge, urids.map(LV2_TIME__barBeat));
    lv2_atom_forge_float(&forge, bar_beat);
    lv2_atom_forge_key(&forge, urids.map(LV2_TIME__beatUnit));
    lv2_atom_forge_int(&forge, beat_unit);
    lv2_atom_forge_key(&forge, urids.map(LV2_TIME__beatsPerBar));
    lv2_atom_forge_float(&forge, beats_per_bar);
    // Containers are closed in the reverse order of opening, the object before its sequence.
    lv2_atom_forge_pop(&forge, &obj_frame);
    lv2_atom_forge_pop(&forge, &seq_frame);
  }

  // Type 0 marks the buffer as unwritten, so a test can tell whether the plug-in put a sequence
  // there.
  void set_notify_capacity(uint32_t bytes) {
    auto* a = reinterpret_cast<LV2_Atom*>(notify_words.data());
    a->size = bytes;
    a->type = 0;
  }

  // Clearing the control port afterwards delivers a position exactly once. The notify room is
  // reset to 256 bytes here, so a test that wants another size has to call desc->run itself.
  void run(uint32_t n) {
    set_notify_capacity(256);
    if (stereo)
      desc->run(handle, n);
    else
      desc->run(handle, n);
    reset_control_sequence();
  }

  // The buffers are ordered left in, left out, right in, right out.
  float* in(int c) { return audio[c == 0 ? 0 : 2].data(); }
  float* out(int c) { return audio[c == 0 ? 1 : 3].data(); }

  bool stereo;
  double rate;
  UridTable urids;
  LV2_Feature map_feature{};
  const LV2_Descriptor* desc = nullptr;
  LV2_Handle handle = nullptr;
  vkfa::PhaserInstance* p = nullptr;
  float controls[vkfa::kPortCount] = {};
  std::vector<float> audio[4];
  std::vector<uint64_t> control_words, notify_words;
};

}  // namespace vkfa_test
