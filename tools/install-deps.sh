#!/usr/bin/env bash
# Installs what building and testing need on Debian (run as root).
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends \
  cmake g++ make libgtest-dev python3 clang-format \
  abcm2ps abcmidi timidity freepats ghostscript midicsv >/dev/null
