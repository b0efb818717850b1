// lv2_wav_run -i IN.wav -o OUT.wav [-c SYMBOL VALUE]... URI
// Runs an LV2 plug-in over a WAV file, like lilv's lv2apply, but offers the
// urid:map feature and empty atom sequences, which the phaser requires.
// Writes 32-bit float WAV. Exit status 1 on any failure, with a message.
#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/urid/urid.h>
#include <sndfile.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "test_host_util.h"

namespace {

using vkfa_test::map_uri;

int fail(const std::string& msg) {
  std::fprintf(stderr, "lv2_wav_run: %s\n", msg.c_str());
  return 1;
}

}  // namespace

// Control values are first collected by symbol and then matched against the plug-in's ports, so an
// unknown name shows up only once the instance exists. The audio then goes through in one pass:
// read interleaved, split per port, run, join again, write.
int main(int argc, char** argv) {
  std::string in_path, out_path, uri;
  std::map<std::string, float> controls;
  // A flag counts only when its arguments follow it; otherwise the word falls through to the last
  // branch and becomes the URI, as a lone "-i" at the end would. When an option is repeated, the
  // last one wins.
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "-i") && i + 1 < argc)
      in_path = argv[++i];
    else if (!std::strcmp(argv[i], "-o") && i + 1 < argc)
      out_path = argv[++i];
    else if (!std::strcmp(argv[i], "-c") && i + 2 < argc) {
      // With no end pointer given, text that is not a number reads as 0.
      controls[argv[i + 1]] = std::strtof(argv[i + 2], nullptr);
      i += 2;
    } else
      uri = argv[i];
  }
  if (in_path.empty() || out_path.empty() || uri.empty())
    return fail("usage: lv2_wav_run -i IN -o OUT [-c SYM VAL]... URI");

  // libsndfile wants the format field zeroed before it opens a file for reading.
  SF_INFO in_info{};
  SNDFILE* in = sf_open(in_path.c_str(), SFM_READ, &in_info);
  if (!in) return fail("cannot read " + in_path);

  LilvWorld* world = lilv_world_new();
  lilv_world_load_all(world);
  LilvNode* uri_node = lilv_new_uri(world, uri.c_str());
  const LilvPlugin* plugin = lilv_plugins_get_by_uri(lilv_world_get_all_plugins(world), uri_node);
  lilv_node_free(uri_node);
  if (!plugin) return fail("plug-in not found: " + uri);

  LilvNode* audio = lilv_new_uri(world, LV2_CORE__AudioPort);
  LilvNode* control = lilv_new_uri(world, LV2_CORE__ControlPort);
  LilvNode* input = lilv_new_uri(world, LV2_CORE__InputPort);
  LilvNode* atom = lilv_new_uri(world, LV2_ATOM__AtomPort);
  const uint32_t nports = lilv_plugin_get_num_ports(plugin);
  std::vector<float> defaults(nports), values(nports, 0.f);
  // Lilv fills in NaN for a port without a default, which the port loop below turns into 0.
  lilv_plugin_get_port_ranges_float(plugin, nullptr, nullptr, defaults.data());

  LV2_URID_Map map{nullptr, map_uri};
  LV2_Feature map_feature{LV2_URID__map, &map};
  const LV2_Feature* features[] = {&map_feature, nullptr};
  LilvInstance* inst = lilv_plugin_instantiate(plugin, in_info.samplerate, features);
  if (!inst) return fail("instantiation failed");

  constexpr uint32_t kBlock = 512;
  std::vector<std::vector<float>> ins, outs;
  // The 64-bit words give the atoms the 8-byte alignment LV2 asks for; 512 of them make 4096 bytes
  // per port.
  std::vector<std::vector<uint64_t>> atoms(nports, std::vector<uint64_t>(512));
  std::vector<uint32_t> atom_in, atom_out;
  // This pass connects the control and atom ports but merely creates the audio buffers; their
  // addresses are handed out in the second pass, when both lists have their final length.
  for (uint32_t i = 0; i < nports; ++i) {
    const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
    const bool is_in = lilv_port_is_a(plugin, port, input);
    const std::string sym = lilv_node_as_string(lilv_port_get_symbol(plugin, port));
    if (lilv_port_is_a(plugin, port, audio)) {
      auto& list = is_in ? ins : outs;
      list.emplace_back(kBlock);
    } else if (lilv_port_is_a(plugin, port, control)) {
      values[i] = std::isnan(defaults[i]) ? 0.f : defaults[i];
      auto it = controls.find(sym);
      if (it != controls.end()) {
        values[i] = it->second;
        // Matched names leave the map, so whatever remains after the loop belongs to no control
        // port.
        controls.erase(it);
      }
      // The plug-in keeps this address, so values must not be resized from here on.
      lilv_instance_connect_port(inst, i, &values[i]);
    } else if (lilv_port_is_a(plugin, port, atom)) {
      (is_in ? atom_in : atom_out).push_back(i);
      lilv_instance_connect_port(inst, i, atoms[i].data());
    } else {
      return fail("unsupported port " + sym);
    }
  }
  if (!controls.empty()) return fail("unknown control " + controls.begin()->first);
  // The channel counts must agree exactly: nothing is mixed down or duplicated to make a file fit.
  if (static_cast<int>(ins.size()) != in_info.channels)
    return fail("input has " + std::to_string(in_info.channels) + " channels, plug-in takes " +
                std::to_string(ins.size()));
  // Connect audio in port order.
  {
    size_t ai = 0, ao = 0;
    for (uint32_t i = 0; i < nports; ++i) {
      const LilvPort* port = lilv_plugin_get_port_by_index(plugin, i);
      if (!lilv_port_is_a(plugin, port, audio)) continue;
      if (lilv_port_is_a(plugin, port, input))
        lilv_instance_connect_port(inst, i, ins[ai++].data());
      else
        lilv_instance_connect_port(inst, i, outs[ao++].data());
    }
  }

  SF_INFO out_info{};
  out_info.samplerate = in_info.samplerate;
  // The channel count comes from the plug-in's outputs, which may differ from the input file's.
  out_info.channels = static_cast<int>(outs.size());
  out_info.format = SF_FORMAT_WAV | SF_FORMAT_FLOAT;
  SNDFILE* out = sf_open(out_path.c_str(), SFM_WRITE, &out_info);
  if (!out) return fail("cannot write " + out_path);

  lilv_instance_activate(inst);
  std::vector<float> frame_in(kBlock * in_info.channels), frame_out(kBlock * outs.size());
  const LV2_URID seq_type = map_uri(nullptr, LV2_ATOM__Sequence);
  const LV2_URID chunk_type = map_uri(nullptr, LV2_ATOM__Chunk);
  sf_count_t got;
  // The last block may be short: 1000 frames run as 512 and then 488.
  while ((got = sf_readf_float(in, frame_in.data(), kBlock)) > 0) {
    // The file's samples are interleaved: in stereo, the right sample of frame 3 sits at 3 * 2 + 1
    // = 7.
    for (size_t c = 0; c < ins.size(); ++c)
      for (sf_count_t f = 0; f < got; ++f) ins[c][f] = frame_in[f * ins.size() + c];
    // An empty sequence still counts its 8-byte body, so its size is not 0.
    for (uint32_t i : atom_in) {
      auto* seq = reinterpret_cast<LV2_Atom_Sequence*>(atoms[i].data());
      seq->atom.size = sizeof(LV2_Atom_Sequence_Body);
      seq->atom.type = seq_type;
      seq->body.unit = seq->body.pad = 0;
    }
    // On an output port the size first tells the plug-in how much room it has, here 4096 - 8 =
    // 4088 bytes. The plug-in may replace it with the size of what it wrote, so it is set again
    // for each block.
    for (uint32_t i : atom_out) {
      auto* a = reinterpret_cast<LV2_Atom*>(atoms[i].data());
      a->size = 512 * 8 - sizeof(LV2_Atom);
      a->type = chunk_type;
    }
    lilv_instance_run(inst, static_cast<uint32_t>(got));
    for (size_t c = 0; c < outs.size(); ++c)
      for (sf_count_t f = 0; f < got; ++f) frame_out[f * outs.size() + c] = outs[c][f];
    sf_writef_float(out, frame_out.data(), got);
  }
  lilv_instance_deactivate(inst);
  lilv_instance_free(inst);
  sf_close(in);
  sf_close(out);
  lilv_node_free(audio);
  lilv_node_free(control);
  lilv_node_free(input);
  lilv_node_free(atom);
  // The world goes last, after the instance and the nodes made from it.
  lilv_world_free(world);
  return 0;
}
