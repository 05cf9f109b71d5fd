# Sourced by scripts/test and scripts/fuzz: the one instrumented build they share, so that CI
# compiles the application once. Clang, AddressSanitizer and UndefinedBehaviorSanitizer on every
# target (cmake/sanitizers.cmake), the fuzz targets included, in build-asan/ unless
# TAVRIN_ASAN_BUILD_DIR names another folder.

instrumented_build=${TAVRIN_ASAN_BUILD_DIR:-build-asan}
export CCACHE_DIR=${CCACHE_DIR:-$HOME/.cache/ccache}

# stage NAME command...: runs the command; its time goes to $TAVRIN_STAGE_LOG when that is set.
stage() {
    local name=$1 started=$SECONDS status=0
    shift
    "$@" || status=$?
    [[ -z ${TAVRIN_STAGE_LOG:-} ]] || echo "$name $((SECONDS - started))" >>"$TAVRIN_STAGE_LOG"
    return "$status"
}

# slowest_tests LOG [COUNT]: the COUNT (ten) longest tests of a ctest log, longest first, so that
# the next test near its time limit is seen before it fails. Passed, failed and timed-out tests
# alike: ctest's result lines end in their seconds.
slowest_tests() {
    local log=$1 count=${2:-10}
    echo "The $count slowest tests in $(dirname "$log"):"
    sed -nE 's/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: ([^ ]+) .* ([0-9]+\.[0-9]+) sec$/\2 \1/p' "$log" \
        | sort -k1,1 -g -r | head -n "$count" \
        | while read -r seconds name; do printf '%8.1f s  %s\n' "$seconds" "$name"; done
}

# run_tests DIR ctest-argument...: the suite of a build folder, then its slowest tests; its
# closing lines and those also go to $TAVRIN_TEST_SUMMARY when that is set (.ci/run prints them
# again after the stage times).
run_tests() {
    local dir=$1 status=0
    shift
    seed_test_costs "$dir"
    ctest --test-dir "$dir" --output-on-failure "$@" | tee "$dir/ctest.log" || status=$?
    echo
    slowest_tests "$dir/ctest.log" | tee "$dir/slowest.log"
    if [[ -n ${TAVRIN_TEST_SUMMARY:-} ]]; then
        grep -E '^[0-9]+% tests passed|^Total Test time' "$dir/ctest.log" >>"$TAVRIN_TEST_SUMMARY" \
            || true
        cat "$dir/slowest.log" >>"$TAVRIN_TEST_SUMMARY"
    fi
    return "$status"
}

# seed_test_costs DIR: on a build whose suite has never run, CTest's record of test times starts
# with the long parts' first guesses (DIR/test-costs, see cmake/test_parts.cmake), so that they
# start first; after one run CTest's record holds each test's real time.
seed_test_costs() {
    local record=$1/Testing/Temporary/CTestCostData.txt
    [[ -f $record ]] && return 0
    compgen -G "$1/test-costs/*.txt" >/dev/null || return 0
    mkdir -p "$(dirname "$record")"
    { cat "$1"/test-costs/*.txt; echo ---; } >"$record"
}

configure_instrumented() {
    CC=clang CXX=clang++ cmake -S . -B "$instrumented_build" -G Ninja \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVRIN_SANITIZERS=address,undefined \
        -DTAVRIN_BUILD_FUZZ=ON >/dev/null
}
