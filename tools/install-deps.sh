#!/usr/bin/env bash
# Installs what building and testing need on Debian (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
  cmake g++ make libgtest-dev python3 clang-format clang libclang-rt-14-dev \
  abcm2ps abcmidi timidity freepats ghostscript midicsv python3-fonttools >/dev/null
# The Bravura font, only to check the committed Sagittal glyph outlines against their generator.
if command -v npm >/dev/null; then
  npm install --silent --no-save --prefix /tmp/bravura @vexflow-fonts/bravura@1.0.2 >/dev/null ||
    echo "Bravura font not installed: the glyph outline check will be skipped"
fi
