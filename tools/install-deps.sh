#!/usr/bin/env bash
# Installs with apt-get what building and testing need on Debian.
#
#   bash tools/install-deps.sh               everything the build, the tests and CI use
#   bash tools/install-deps.sh --build-only  only what building the two programs needs
#   bash tools/install-deps.sh --dry-run ... prints the commands instead of running them
#
# Run it as root, or as a user who may use sudo: a user other than root gets the same command run
# again through sudo (a root shell, as in a fresh container, needs no sudo at all).
set -euo pipefail

usage="usage: bash tools/install-deps.sh [--dry-run] [--build-only]"
dry_run=0
build_only=0
args=()
for arg in "$@"; do
  case $arg in
    --dry-run) dry_run=1 ;;
    --build-only)
      build_only=1
      args+=("$arg")
      ;;
    -h | --help) echo "$usage"; exit 0 ;;
    *) echo "install-deps.sh: unknown argument '$arg'" >&2; echo "$usage" >&2; exit 2 ;;
  esac
done

# Runs a command, or only prints it with --dry-run; quiet discards its standard output.
run() {
  if ((dry_run)); then
    echo "$*"
  else
    "$@"
  fi
}
quiet() {
  if ((dry_run)); then
    echo "$*"
  else
    "$@" >/dev/null
  fi
}

if [[ $(id -u) != 0 ]]; then
  if ! command -v sudo >/dev/null; then
    again="bash $0${args[*]:+ ${args[*]}}"
    echo "install-deps.sh: installing packages needs root, and sudo is not installed:" \
      "run '$again' as root (for example after su)" >&2
    exit 1
  fi
  if ((dry_run)); then
    run sudo bash "$0" "${args[@]}"
    exit 0
  fi
  exec sudo bash "$0" "${args[@]}"
fi

packages=(cmake g++ make)
if ((!build_only)); then
  # GoogleTest and Python for the tests, the formatters and clang for CI, the real consumers that
  # the integration tests drive, and man for the check of the manual pages.
  packages+=(libgtest-dev python3 clang-format clang libclang-rt-14-dev
    abcm2ps abcmidi timidity freepats ghostscript midicsv python3-fonttools man-db groff-base)
fi
export DEBIAN_FRONTEND=noninteractive
run apt-get update -qq
quiet apt-get install -y -qq --no-install-recommends "${packages[@]}"
# The Bravura font, only to check the committed Sagittal glyph outlines against their generator.
if ((!build_only)) && command -v npm >/dev/null; then
  quiet npm install --silent --no-save --prefix /tmp/bravura @vexflow-fonts/bravura@1.0.2 ||
    echo "Bravura font not installed: the glyph outline check will be skipped"
fi
