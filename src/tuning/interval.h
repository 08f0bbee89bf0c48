#pragma once

namespace tnv {

/// Integer modulo with a result in 0..modulus-1; 0 when the modulus is 1 or less.
int mod(int value, int modulus);

/// 1 when the MIDI note's pitch class is natural (C D E F G A B), else 0.
int diatonic(int n);

/// Real modulo that folds an interval into 0..modulus (both ends possible).
double f_mod(double value, double modulus);

/// Writes n equal steps of the period into out; returns n.
int equaltempc(int n, double period, double* out);

/// Writes n pitches of a chain of generators folded into the period, sorted ascending; returns n.
int lineartempc(int n, double period, double generator, int offset, double* out);

/// qsort comparison of two doubles, ascending.
int fcompare(const void* a, const void* b);

/// Cents of a frequency ratio.
double interv2cents(double ratio);

/// Frequency ratio of an interval in cents.
double cents2interv(double cents);

/// Nearest integer to cents/100*denominator, halves away from zero.
int cents2frac(double cents, int denominator);

/// Real MIDI number of a frequency, with ref the frequency of A (MIDI 69).
double freq2midi(double freq, double ref);

/// Frequency of a real MIDI number, with ref the frequency of A (MIDI 69).
double midi2freq(double midi, double ref);

/// The natural MIDI note that a microtonal pitch is written from (truncated distances decide ties).
int nearestdiat(double x);

/// Converts a double to int without undefined behaviour: non-finite values give 0, others saturate.
int to_int(double x);

/// x rounded to the nearest int, halves away from zero, saturating as to_int does.
inline int round_away(double x) { return x > 0 ? to_int(x + 0.5) : to_int(x - 0.5); }

}  // namespace tnv
