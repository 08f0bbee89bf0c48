/*
 * Gives a Settings the state that the option lines start from. A later keyword overwrites the
 * fields it deals with, so the values stored here stay in force for the rest. The Sagittal
 * approximation fields are copied from the main tuning fields and so must be set after them.
 */
#include "driver/settings.h"

#include "tuning/interval.h"

namespace tnv {

int initialize(Settings& s) {
  // Flags and strings of the run.
  s.replace_nominal = s.nominal_offset = 0;
  s.easysag = s.inputfromfile = s.outputtofile = s.inputabpfile = s.generate_testfile = 0;
  s.outfile = "";
  s.infile = "";
  s.outputmode = 2;
  s.ignore = s.embed_sagittal_fmt = 0;
  s.avoidmixedsag = 1;
  s.sagittal_base = "D";
  // 62 is the MIDI number of the D above middle C, so this frequency belongs to the base letter D
  // set above; the two must be changed together.
  s.sagittal_basefreq = midi2freq(62, 440.0);
  s.inspect = 0;
  s.unknownrefs = 1;
  s.sagoctave = {5, 0};
  s.usingsagittalalias = 0;
  s.sname = "";
  s.comment = {Text<64>("{"), Text<64>("}")};

  // Tuning.
  s.centro = 60;
  s.modulo = s.force_modulo = 0;
  // A negative scl makes alias() subtract centro, so pitch 60 becomes degree 0.
  s.scl = -1;
  s.microtonal = 0;
  s.sclmodulo = 1200.0;
  s.equalt = s.lineart = 0;
  s.generator = interv2cents(1.5);
  s.processfor = s.procsag = 0;
  s.procmac = 1;
  s.freq = 0.0;
  s.a_freq = 440.0;
  s.basepitch = 0;
  s.basefreq = midi2freq(60, 440.0);
  s.outputfreq = 0;

  // Accidentals and outputs.
  s.nnumerators = 0;
  s.denominator = 4096;
  s.abcm2ps_den = 0;
  s.abcm2ps_reduction = 2;
  s.abcm2ps_psacc = 1;
  s.timidity = s.outscala = s.outscalakbm = s.snt = s.inputscala = 0;
  s.accid_dmacros = s.naccid = s.abcnoaccid = s.sagittalnoaccid = s.sagittalvisibleaccid = 0;

  // Range and names.
  s.ambito = {-60, 67};
  s.amin = 48;
  s.amax = 72;
  s.transp = s.keymodulation = 0;
  s.up = "'";
  s.down = ",";
  s.fix_updown = 1;
  s.leftd = "[";
  s.rightd = "]";
  s.skipstring = ".";
  s.oitavanum = 0;
  s.oitavasep = 1;
  s.oitavasepchar = '.';
  s.undef = 0;
  s.chroma = 1;
  s.replace = -1;
  s.replace_updown = s.replace_abc = s.sagittal2scale = 0;

  // The Sagittal approximation tuning starts as a copy of the main tuning.
  s.sag_equalt = s.equalt;
  s.sag_lineart = s.lineart;
  s.sag_modulo = s.modulo;
  s.sag_sclmodulo = s.sclmodulo;
  s.sag_generator = s.generator;

  // Tables.
  s.scale.fill(0.0);
  for (auto& row : s.textbuf) row = "";
  for (auto& row : s.forpsbuf) row = "";
  for (auto& row : s.formidibuf) row = "";
  s.textbuflen = s.forpsbuflen = s.formidibuflen = 0;
  // -1 marks a free slot, since 0 is a valid column; syncalias() stops reading a list at its first
  // negative entry.
  s.indalias.fill(-1);
  s.abcalias.fill(-1);
  s.sagittalias.fill(-1);
  s.temper.fill(0.0);
  for (auto& m : s.macrodef) m.name = m.value = "";
  s.nmacrodefs = 0;
  return 1;
}

}  // namespace tnv
