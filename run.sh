#!/usr/bin/env bash
# Installs what is missing, builds a release build, makes the sample archive
# and starts the program.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

lumeris_install_packages
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DLUMERIS_BENCH=OFF
cmake --build build/release -j "$(lumeris_jobs)"

mkdir -p sample
build/release/tools/make-sample-olm --out sample/Sample.olm
echo "Sample archive: $(pwd)/sample/Sample.olm"
exec build/release/app/lumeris "$@"
