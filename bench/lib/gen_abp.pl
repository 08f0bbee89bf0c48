#!/usr/bin/perl
# Writes an abp file of about SIZE bytes: tunes whose body lines are full of macro references to the
# names of TABLE (tab-separated name and value per line), about 1 in 12 of them unknown. With
# SAGITTAL 1, one reference in four is a Sagittal pitch ([/|\C5], [C #] ...) in its place.
# Usage: gen_abp.pl TABLE SIZE SEED [SAGITTAL]
use strict;
use warnings;

my ($table, $size, $seed, $sagittal) = @ARGV;
srand($seed);
open(my $t, '<', $table) or die "gen_abp: $table: $!\n";
my @names = map { (split /\t/)[0] } <$t>;
close $t;
die "gen_abp: empty table\n" unless @names;

my @lengths = ('', '', '2', '/2', '3/2', '4');
my @symbols = ('/|\\', '\\!', '|)', '!)', '(|(', '#', 'b', '/||\\', '\\!!/', '~|(');
my @forms = ('%s%s5', '%2$s %1$s', '%s%s4', '%s %s');
my $written = 0;
my $tune = 0;
while ($written < $size) {
  $tune++;
  my $head = "X:$tune\nT:Tune $tune\nM:4/4\nL:1/8\nK:C\n";
  print $head;
  $written += length $head;
  for my $row (1 .. 24) {
    my $line = '';
    for my $bar (1 .. 4) {
      for my $note (1 .. 4) {
        my $name = rand() < 1 / 12 ? 'zz' . int(rand(1000)) : $names[int(rand(@names))];
        $name = sprintf($forms[int(rand(@forms))], $symbols[int(rand(@symbols))], ('A' .. 'G')[int(rand(7))])
          if $sagittal && rand() < 1 / 4;
        $line .= "[$name]" . $lengths[int(rand(@lengths))] . ($note % 2 ? '' : ' ');
      }
      $line .= '| ';
    }
    $line .= "\n";
    print $line;
    $written += length $line;
  }
  print "\n";
  $written++;
}
