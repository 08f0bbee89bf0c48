#pragma once

namespace tnv {

/// Name of the Sagittal font's glyph for a character code: "space" for 9, a symbol name for 33 to
/// 255, nullptr for the codes the font leaves undefined.
const char* glyph_name(int code);

}  // namespace tnv
