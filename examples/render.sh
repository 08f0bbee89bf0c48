#!/usr/bin/env bash
# Renders every example to PostScript, PNG and MIDI under out/ (or the folder given).
# Needs tonvelt built in build/, and abcm2ps, ghostscript and abc2midi installed.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
tonvelt=${TONVELT:-$here/../build/tonvelt}
out=$(mkdir -p "${1:-$here/out}" && cd "${1:-$here/out}" && pwd)

render() {  # name, then the tonvelt arguments for PostScript and for MIDI
  local name=$1 ps_args=$2 midi_args=$3
  (cd "$here/$name" && eval "\"$tonvelt\" $ps_args -o\"$out/$name-ps.abc\"" 2>/dev/null)
  (cd "$here/$name" && eval "\"$tonvelt\" $midi_args -o\"$out/$name-midi.abc\"" 2>/dev/null)
  (cd "$out" && abcm2ps -q "$name-ps.abc" -O "$name.ps" >/dev/null 2>&1)
  gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=png16m -r100 -sOutputFile="$out/$name-%d.png" "$out/$name.ps"
  (cd "$out" && abc2midi "$name-midi.abc" -o "$name.mid" >/dev/null)
  echo "$name: $out/$name.ps $out/$name-1.png $out/$name.mid"
}

for dir in edo12 edo19 edo31 edo72 meantone scala; do
  render "$dir" "-ituning.txt -Ptune.abp" "-ituning.txt -Mtune.abp"
done
render sagittal "-E -Ptune.abp" "-i- -S1 -Mtune.abp"
render edo53 "-i../../tunings/edo53.txt -e -Ptune.abp" "-i../../tunings/edo53.txt -Mtune.abp"
