#!/usr/bin/env bash
# dxfview's benchmark on the generated city plan: builds dxfview and the floor (default preset)
# and runs run.py, which prints one table. Arguments go to run.py; with none, 100k, 1M and 10M
# entities (the 10M drawing is a file of about 2 GB in build/citygen; ezdxf runs where it fits).
# CI's smoke run: bash bench/dxfview/run.sh --sizes 2000
set -euo pipefail
cd "$(dirname "$0")/../.."
# libdxflib-dev: the floor (floor.cc) only; dxfview does not link it.
bash .ci/setup time valgrind python3 python3-ezdxf python3-matplotlib libdxflib-dev
jobs=$(( $(nproc) < 4 ? $(nproc) : 4 ))
cmake --preset default >/dev/null
cmake --build --preset default -j "$jobs" --target dxfview dxf-floor dxf-read
exec python3 bench/dxfview/run.py "$@"
