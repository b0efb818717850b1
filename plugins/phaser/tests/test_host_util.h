// Pieces the phaser's small test hosts share: a URID map and the log line
// for a float port write.
#pragma once

#include <lv2/urid/urid.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace vkfa_test {

// URIDs numbered from 1 in the order first asked for.
inline LV2_URID map_uri(LV2_URID_Map_Handle, const char* uri) {
  static std::map<std::string, LV2_URID> ids;
  auto it = ids.find(uri);
  if (it != ids.end()) return it->second;
  const LV2_URID id = static_cast<LV2_URID>(ids.size() + 1);
  ids[uri] = id;
  return id;
}

// Logs "write PORT VALUE" for a plain float write and gives the value back;
// false for any other kind of write. Flushed, as the checks read it live.
inline bool log_float_write(uint32_t port, uint32_t size, uint32_t format, const void* buffer,
                            float* value) {
  if (format != 0 || size != sizeof(float)) return false;
  *value = *static_cast<const float*>(buffer);
  std::printf("write %u %g\n", port, *value);
  std::fflush(stdout);
  return true;
}

}  // namespace vkfa_test
