#include "options/midirange.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "common/capture_for_tests.h"
#include "options/options.h"
#include "options/prepare.h"

namespace tnv {
namespace {

// Settings and the run's own state, as main owns them.
struct SettingsAndRun {
  std::unique_ptr<Settings> s = std::make_unique<Settings>();
  std::unique_ptr<RunState> r = std::make_unique<RunState>();
};

// A tuning of the input lines, prepared; what prepare wrote to standard error goes to warnings.
SettingsAndRun prepared(const std::string& text, std::string* warnings = nullptr) {
  SettingsAndRun made;
  auto& [s, r] = made;
  FILE* in = testing_support::stream_of(text);
  input(*s, r->reader, in);
  std::fclose(in);
  testing::internal::CaptureStderr();
  prepare(*s, *r);
  const std::string err = testing::internal::GetCapturedStderr();
  if (warnings) *warnings = err;
  return made;
}

// n scale lines of one name each.
std::string names(int n) {
  std::string lines;
  for (int i = 0; i < n; i++) lines.append("n").append(std::to_string(i)).append("\n");
  return lines;
}

TEST(DefinitionRange, CoversMidiKeysZeroTo127ForAnySizeOfScale) {
  const std::pair<int, std::array<int, 2>> cases[] = {
      {12, {-60, 67}}, {19, {-95, 106}}, {31, {-156, 174}}, {53, {-267, 298}}, {72, {-363, 404}}};
  for (const auto& [size, range] : cases) {
    auto s = prepared("equaltemp: " + std::to_string(size) + "\n" + names(size)).s;
    EXPECT_EQ(s->range, range) << size;
    EXPECT_EQ(s->amin - s->centro, range[0]) << size;
  }
  // Degrees within half a key of 0 and 127 sound on those keys; the pitch of degree 0 counts.
  auto low = prepared("equaltemp: 12\nbasefreq: 440\n" + names(12)).s;
  EXPECT_EQ(low->range, (std::array<int, 2>{-69, 58}));
}

TEST(DefinitionRange, AGivenRangeAndTwelveToneNotesKeepAmbito) {
  auto given = prepared("equaltemp: 31\nrange: -20 20\n" + names(31)).s;
  EXPECT_EQ(given->range, (std::array<int, 2>{-20, 20}));
  auto plain = prepared(names(12)).s;
  EXPECT_EQ(plain->range, (std::array<int, 2>{-60, 67}));
}

TEST(DefinitionRange, PastTheTableThePeriodsAroundDegreeZeroThatFitAndOneWarning) {
  std::string warnings;
  // 600 degrees of two names each: 1200 definitions a period, three periods fit.
  std::string lines;
  for (int i = 0; i < 600; i++)
    lines.append("a").append(std::to_string(i)).append(" b").append(std::to_string(i)).append("\n");
  auto [s, r] = prepared("equaltemp: 600\nalias: 0 1\n" + lines, &warnings);
  EXPECT_EQ(s->range, (std::array<int, 2>{-600, 1199}));
  EXPECT_EQ(warnings,
            "\nWARNING: The degrees that sound within MIDI keys 0 to 127 (-3025 to 3374) would make 12800\n"
            "         definitions, more than the 4095 that fit: the range is -600 to 1199, 3 periods\n"
            "         around degree 0. Give the range with `range:'.\n\n");
  testing::internal::CaptureStderr();
  prepare(*s, *r);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

}  // namespace
}  // namespace tnv
