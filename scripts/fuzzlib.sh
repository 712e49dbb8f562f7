# Shared by scripts/fuzz and scripts/fuzz-all: the fuzz tree and one run of
# a target. Sourced, from the top of the repository.

fuzz_build=build/fuzz

# fuzz_targets: the names of every fuzz target, one a line.
fuzz_targets() {
  ls fuzz/corpus
}

# fuzz_make [TARGET]: configures the fuzz tree when needed (clang,
# AddressSanitizer and UndefinedBehaviorSanitizer, no Qt) and builds TARGET,
# or every target.
fuzz_make() {
  if [ ! -f "$fuzz_build/build.ninja" ]; then
    CC=clang CXX=clang++ cmake -S . -B "$fuzz_build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DVANTREL_FUZZ=ON -DVANTREL_SANITIZE=address,undefined -DVANTREL_QT=OFF -DVANTREL_BENCH=OFF >/dev/null
  fi
  local targets
  targets=(${1:-$(fuzz_targets)})
  cmake --build "$fuzz_build" -j "$(nproc)" --target "${targets[@]}"
}

# fuzz_run TARGET SECONDS: runs TARGET for SECONDS. New inputs go to the
# working corpus build/fuzz/corpus/TARGET, which starts from the seeds in
# fuzz/corpus/TARGET; a failing input is left in build/fuzz/crashes/ with
# the target's name in front. The target's own output is dropped; the
# fuzzer's and any sanitizer's report is not.
#
# The targets that run a whole station fence it into a network of its own
# (fuzz/fuzzstation.h); a user who is not root can do that only in a user
# namespace made before the fuzzer starts its threads, so the run starts in
# one.
fuzz_run() {
  local target=$1 seconds=$2 fence=()
  [ "$(id -u)" -eq 0 ] || fence=(unshare --map-root-user --net)
  mkdir -p "$fuzz_build/corpus/$target" "$fuzz_build/crashes"
  "${fence[@]}" "$fuzz_build/bin/$target" -max_total_time="$seconds" -print_final_stats=1 -close_fd_mask=3 \
    -artifact_prefix="$fuzz_build/crashes/$target-" "$fuzz_build/corpus/$target" "fuzz/corpus/$target"
}
