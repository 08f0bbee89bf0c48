#!/usr/bin/perl
# Writes a chord-heavy abp file of about SIZE bytes for a 31-step tuning that names C, D, E, F, G, A,
# B with a sharp (#) and a flat (b) beside each: tunes in four voices (V:1 to V:4), every bar of
# chords of 2 to 4 references ([[C][E][G]]2), with ties into and out of chords now and then, and
# single notes between.
# Usage: gen_chords.pl SIZE SEED
use strict;
use warnings;

my ($size, $seed) = @ARGV;
srand($seed);
my @names = map { my $l = $_; ($l, "$l#", "${l}b") } 'A' .. 'G';
my @lengths = ('', '', '2', '/2', '3/2', '4');
my $written = 0;
my $tune = 0;
sub note { my $o = int(rand(3)); return '[' . $names[int(rand(@names))] . ("'" x $o) . ']'; }
while ($written < $size) {
  $tune++;
  my $text = "X:$tune\nT:Chords $tune\nM:4/4\nL:1/8\n" . join('', map { "V:$_\n" } 1 .. 4) . "K:C\n";
  for my $row (1 .. 6) {
    for my $voice (1 .. 4) {
      my $line = "[V:$voice] ";
      for my $bar (1 .. 4) {
        for my $beat (1 .. 4) {
          my $length = $lengths[int(rand(@lengths))];
          if (rand() < 0.25) {
            $line .= note() . $length . ' ';
            next;
          }
          my $chord = join('', map { note() } 1 .. 2 + int(rand(3)));
          $line .= "[$chord]$length" . (rand() < 0.05 ? '-' : '') . ' ';
        }
        $line .= '| ';
      }
      $text .= "$line\n";
    }
  }
  $text .= "\n";
  print $text;
  $written += length $text;
}
