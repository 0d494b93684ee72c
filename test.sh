#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test through CTest:
# the whole system with g++, then the Qt-free layers under ASan and UBSan
# (clang), with a short libFuzzer run.
set -euo pipefail
cd "$(dirname "$0")"
source scripts/common.sh

lumeris_install_packages
jobs=$(lumeris_jobs)

cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DLUMERIS_WERROR=ON
cmake --build build/test -j "$jobs"
ctest --test-dir build/test --output-on-failure -j "$jobs" --timeout 600

cmake -S . -B build/sanitize -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DLUMERIS_GUI=OFF -DLUMERIS_SANITIZE=ON -DLUMERIS_FUZZ=ON -DLUMERIS_WERROR=ON
cmake --build build/sanitize -j "$jobs"
ctest --test-dir build/sanitize --output-on-failure -j "$jobs" --timeout 600
