// The settings reader over any text: every lookup must answer, and a number
// must read the same in every form the reader accepts.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "app/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const quillovar::IniFile ini(text);
  for (const char* key : {"Destinazione", "Sposta", "Apre", "Rinomina"}) {
    if (ini.ReadString("Opzioni", key, "").size() >
        quillovar::IniFile::kMaxValueLength) {
      std::abort();
    }
    ini.ReadInteger("Opzioni", key, 7);
  }
  // A parsed number prints back to a text that parses to the same number.
  if (const auto n = quillovar::ParseIniInteger(text)) {
    if (quillovar::ParseIniInteger(std::to_string(*n)) != n) std::abort();
  }
  return 0;
}
