#pragma once

namespace tnv::bv {

/// The program-wide settings of brevolt, set once from the command line.
struct Settings {
  /// 1 when notes become Sagittal macro references (no command-line argument).
  int to_sagittal = 1;
  /// 1 when notes become plain ABC and chords are split into voice overlays (any argument).
  int split_chords = 0;
};

}  // namespace tnv::bv
