#!/usr/bin/env bash
# Sets up, then runs the whole test suite twice: the normal build and the
# AddressSanitizer (with leak checks) + UndefinedBehaviorSanitizer build.
# The set-up also makes the browser build (build-web/), which the web tests
# of both runs use; each stage prints its time.
set -euo pipefail
cd "$(dirname "$0")/.."
start=$(date +%s)
scripts/setup.sh --with-sanitizers --with-web
echo "== set-up and builds took $(( $(date +%s) - start )) s"

# BV_JOBS caps parallel compiles and tests (several builds sharing one machine).
# Without it, one test more than there are cores runs at a time: some tests
# spend part of their time waiting (on sockets, child processes, a browser),
# which left the cores a tenth idle.
jobs=${BV_JOBS:-$(( $(nproc) + 1 ))}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
echo "== tests (release build)"
suite_start=$(date +%s)
ctest --test-dir build --output-on-failure -j "$jobs" --timeout 300
echo "== the release build's tests took $(( $(date +%s) - suite_start )) s"
echo "== tests (address and undefined-behaviour sanitizers)"
suite_start=$(date +%s)
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan --output-on-failure -j "$jobs" --timeout 600
echo "== the sanitizer build's tests took $(( $(date +%s) - suite_start )) s"
echo "== the whole run took $(( $(date +%s) - start )) s"
