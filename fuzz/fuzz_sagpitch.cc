// Feeds arbitrary text to the Sagittal pitch parser and to the normaliser of Sagittal names. The
// first byte sets the reference octave and the octave shift (sagittaloct:, each within -9 to 9).
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_common.h"
#include "sagittal/sagdata.h"
#include "sagittal/sagpitch.h"
#include "sagittal/sagtext.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = tnv::fuzz::as_text(data, size);
  const unsigned octaves = tnv::fuzz::take_byte(text);
  tnv::Settings& s = tnv::fuzz::fresh_settings();
  s.sagoctave = {static_cast<int>(octaves % 19) - 9, static_cast<int>(octaves / 19 % 19) - 9};
  const std::optional<tnv::SagPitch> p = tnv::setsagpitch(s, text, tnv::k_sag_nominals, tnv::k_sag_allnames);
  if (p && (p->accid.code < 0 || p->accid.code > 255)) std::abort();
  std::string name(text);
  if (tnv::normalizesagittal(s, name) && name.size() > tnv::k_sagname_max) std::abort();
  return 0;
}
