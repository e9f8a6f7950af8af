#!/usr/bin/env bash
# Builds bench_dcl (in build-dcl-bench, optimised), makes the corpus and runs the
# benchmark on it: bench/dcl/run.sh [bench_dcl options...]
set -euo pipefail
cd "$(dirname "$0")/../.."
cmake -S . -B build-dcl-bench -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build-dcl-bench --target bench_dcl >/dev/null
bench/dcl/make_corpus.sh build-dcl-bench/bench-corpus >/dev/null
c=build-dcl-bench/bench-corpus
build-dcl-bench/bench_dcl "$@" "$c/text.bin" "$c/binary.bin" "$c/compressed.bin" "$c/mix.bin"
