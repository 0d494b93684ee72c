#!/bin/sh
# Runs a fuzz target for a bounded time from seeds made at test time: the
# fixture seeds and the ZIP corpus, read in place (libFuzzer writes only to
# the first folder).
# usage: run_fuzz.sh FUZZER SEED_MAKER CORPUS_DIR WORK_DIR SECONDS
set -eu
fuzzer=$1 seed_maker=$2 corpus=$3 work=$4 seconds=$5
rm -rf "$work"
mkdir -p "$work/found" "$work/seeds"
"$seed_maker" "$work/seeds"
dirs="$work/found $work/seeds"
if [ -d "$corpus" ]; then
    dirs="$dirs $corpus"
else
    echo "ZIP corpus not found at $corpus: fixture seeds only"
fi
# shellcheck disable=SC2086
exec "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
    -artifact_prefix="$work/" -print_final_stats=1 $dirs
