#!/usr/bin/env bash
# Formats Kadro's C++ sources with clang-format (`format.sh`), or only checks
# them (`format.sh check`: a file that is not formatted fails, with its
# changes shown). Debian 12's clang-format 14 is the version the style is
# kept with: another version may break lines differently.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/setup.sh format
format=$(command -v clang-format-14 || command -v clang-format)
mapfile -t sources < <(git ls-files '*.h' '*.cc')
case ${1:-} in
  "") "$format" -i "${sources[@]}" ;;
  check) "$format" --dry-run -Werror "${sources[@]}" ;;
  *)
    echo "format: unknown mode '$1' (check)" >&2
    exit 2
    ;;
esac
