/*
 * Builds a fresh Settings and RunState and compares their defaults with expected values, so a
 * changed member initialiser shows up here. Most expected values are literals; the pitch constants
 * are recomputed with the interval functions, and the approximation tuning is compared with the
 * main tuning's fields. Nothing is parsed or prepared first, so values that prepare() would derive
 * appear with their initial numbers.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <memory>

#include "settings/runstate.h"
#include "tuning/interval.h"

namespace tnv {
namespace {

// A run starts from Settings{} and RunState{} alone: every default of the table of settings, field by
// field.
TEST(Settings, DefaultsAreTheTableOfDefaults) {
  // Both objects go on the heap because Settings holds its large tables inline, among them
  // MAX_SCALE_SIZE scale lines.
  const auto s = std::make_unique<Settings>();
  const auto r = std::make_unique<RunState>();
  // Spelled out instead of using k_no_columns, so a change to that constant fails here too.
  const std::array<int, 10> none = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

  // Tuning: scale and its source.
  EXPECT_EQ(s->modulo, 0);
  EXPECT_EQ(s->force_modulo, 0);
  // ASSERT stops at the first wrong degree instead of reporting up to 1200 failures.
  for (double v : s->scale) ASSERT_EQ(v, 0.0);
  EXPECT_EQ(s->sclmodulo, 1200.0);
  EXPECT_EQ(s->scl, -1);
  EXPECT_EQ(s->equalt, 0);
  EXPECT_EQ(s->lineart, 0);
  // The comparison is exact: the literal k_fifth_cents must be the very double that 1200 *
  // log(1.5) / log(2) gives.
  EXPECT_EQ(s->generator, interv2cents(1.5));
  EXPECT_EQ(s->microtonal, 0);
  EXPECT_EQ(s->inputscala, 0);
  EXPECT_EQ(s->scala_input_file, "");
  EXPECT_EQ(s->keymodulation, 0);

  // Reference frequencies and range.
  EXPECT_EQ(s->basefreq, midi2freq(60, 440.0));
  EXPECT_EQ(s->basepitch, 0);
  EXPECT_EQ(s->a_freq, 440.0);
  EXPECT_EQ(s->centro, 60);
  // Around centro 60 these offsets reach 60 - 60 = 0 and 60 + 67 = 127. The extra parentheses keep
  // the macro from splitting its arguments at the comma inside the template list.
  EXPECT_EQ(s->ambito, (std::array<int, 2>{-60, 67}));
  // 48 and 72 lie an octave either side of centro; they do not follow from ambito, which would
  // give 0 and 127.
  EXPECT_EQ(s->amin, 48);
  EXPECT_EQ(s->amax, 72);
  EXPECT_EQ(s->transp, 0);

  // Notation and spelling.
  EXPECT_EQ(s->outputmode, OutputMode::chromatic);
  // The number itself is pinned because the traces show it.
  EXPECT_EQ(static_cast<int>(s->outputmode), 2);
  EXPECT_EQ(s->chroma, 1);
  EXPECT_EQ(s->replace, -1);
  // A failure in this loop prints only v, so the field has to be found by hand.
  for (int v :
       {s->replace_abc, s->abcnoaccid, s->replace_sagittal, s->sagittalnoaccid, s->sagittalvisibleaccid,
        s->replace_updown, s->replace_nominal, s->nominal_offset, s->undef, s->oitavanum})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(s->indalias, none);
  EXPECT_EQ(s->abcalias, none);
  EXPECT_EQ(s->sagittalias, none);
  EXPECT_EQ(s->skipstring, ".");
  EXPECT_EQ(s->up, "'");
  EXPECT_EQ(s->down, ",");
  EXPECT_EQ(s->fix_updown, 1);
  EXPECT_EQ(s->oitavasep, 1);
  EXPECT_EQ(s->oitavasepchar, '.');
  EXPECT_EQ(s->leftd, "[");
  EXPECT_EQ(s->rightd, "]");
  EXPECT_EQ(s->comment[0], "{");
  EXPECT_EQ(s->comment[1], "}");
  EXPECT_EQ(s->sname, "");

  // Files, run choices and diagnostics.
  for (int v : {s->inputfromfile, s->outputtofile, s->inputabpfile, s->procsag, s->embed_sagittal_fmt,
                s->easysag, s->inspect, s->generate_testfile})
    EXPECT_EQ(v, 0);
  EXPECT_EQ(s->infile, "");
  EXPECT_EQ(s->outfile, "");
  EXPECT_EQ(s->abpfile, "");
  EXPECT_EQ(s->testfilename, "");
  EXPECT_EQ(s->commandline, "");
  EXPECT_EQ(s->processfor, Target::midi);
  EXPECT_EQ(static_cast<int>(s->processfor), 0);
  EXPECT_EQ(s->procmac, 1);
  EXPECT_EQ(s->unknownrefs, 1);

  // Tuning-file outputs.
  for (int v : {s->timidity, s->snt, s->outscala, s->outscalakbm, s->outputfreq}) EXPECT_EQ(v, 0);
  // Pointers, because a braced list of the texts themselves would copy each one.
  for (const auto* name : {&s->timidity_file, &s->snt_file, &s->scala_file, &s->scalakbm_file})
    EXPECT_EQ(*name, "");

  // Fractional accidentals, accidental macros.
  EXPECT_EQ(s->denominator, 4096);
  EXPECT_EQ(s->abcm2ps_den, 0);
  EXPECT_EQ(s->abcm2ps_reduction, 2);
  EXPECT_EQ(s->abcm2ps_psacc, 1);
  EXPECT_EQ(s->showacc, AccidStyle::every);
  EXPECT_EQ(s->range_given, 0);
  // storenumerator() appends at index nnumerators, so a count of 0 puts the first numerator in
  // slot 0.
  EXPECT_EQ(r->fractions.nnumerators, 0);
  EXPECT_EQ(s->accid_dmacros, 0);
  EXPECT_EQ(s->naccid, 0);

  // Text buffers and the macro table start empty.
  EXPECT_EQ(s->textbuflen, 0);
  EXPECT_EQ(s->forpsbuflen, 0);
  EXPECT_EQ(s->formidibuflen, 0);
  EXPECT_EQ(r->reader.ignore, 0);
  EXPECT_EQ(r->reader.whichbuf, 0);
  // The rows are checked as well as the counts, so no text may be left in an unused slot.
  for (const auto& rows : {&s->textbuf, &s->forpsbuf, &s->formidibuf})
    for (const auto& row : *rows) ASSERT_TRUE(row.empty());
  EXPECT_EQ(r->macros.nmacrodefs, 0);
  for (const auto& m : r->macros.macrodef) ASSERT_TRUE(m.name.empty() && m.value.empty());

  // Sagittal notation: the approximation tuning is the main tuning's defaults.
  EXPECT_EQ(s->sagittal_base, "D");
  EXPECT_EQ(s->sagittal_basefreq, midi2freq(62, 440.0));
  EXPECT_EQ(s->sagoctave, (std::array<int, 2>{5, 0}));
  EXPECT_EQ(s->usingsagittalalias, 0);
  EXPECT_EQ(s->avoidmixedsag, 1);
  EXPECT_EQ(s->sagittal2scale, 0);
  // Compared with the main fields, not literals: changing a main default means changing its sag_
  // partner as well.
  EXPECT_EQ(s->sag_equalt, s->equalt);
  EXPECT_EQ(s->sag_lineart, s->lineart);
  EXPECT_EQ(s->sag_modulo, s->modulo);
  EXPECT_EQ(s->sag_sclmodulo, s->sclmodulo);
  EXPECT_EQ(s->sag_generator, s->generator);
  for (double v : r->sagittal.temper) EXPECT_EQ(v, 0.0);
}

}  // namespace
}  // namespace tnv
