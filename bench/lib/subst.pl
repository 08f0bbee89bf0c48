#!/usr/bin/perl
# The perl peer of abp macro expansion: one pass of substitution per line with a hash of TABLE
# (tab-separated name and value; the first definition of a name wins, an empty value is no value).
# Usage: subst.pl TABLE < abp > abc
use strict;
use warnings;

my %value;
open(my $t, '<', $ARGV[0]) or die "subst: $ARGV[0]: $!\n";
while (<$t>) {
  chomp;
  my ($name, $v) = split /\t/, $_, 2;
  $value{$name} = $v unless exists $value{$name};
}
close $t;
while (my $line = <STDIN>) {
  $line =~ s/\r?\n\z//;
  $line =~ s/\[([^\[\]]*)\]/my $v = $value{$1}; defined $v && $v ne '' ? $v : "[$1]"/ge;
  print $line, "\n";
}
