#!/usr/bin/env bash
# One command from a fresh Debian 12 machine to a running tonbank:
#   ./tonbank.sh demo [ARGS ...]  installs what is missing, builds the runner
#                                 and the module, and runs
#                                 tonbank-run (its bundled demo unless ARGS
#                                 name scripts or options)
#   ./tonbank.sh test             installs what is missing, builds, and runs
#                                 the test suite
#   ./tonbank.sh build            installs what is missing and builds
#   ./tonbank.sh live [ARGS ...]  the same, and plays live on a JACK server
#                                 (examples/live_looper.tb, then standard
#                                 input, with OSC on UDP port 9000 unless
#                                 ARGS are given); with no server running, one on
#                                 the dummy backend (no sound card) for the
#                                 run
# Set TONBANK_PRESET=asan, tsan or rtsan to use a sanitizer build.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
preset="${TONBANK_PRESET:-default}"

packages=(cmake ninja-build g++ pkg-config libgtest-dev libgmock-dev googletest
          libbenchmark-dev libsndfile1-dev libsoxr-dev sox libsox-fmt-all
          opus-tools libjack-jackd2-dev liblo-dev python3)
# The realtime sanitizer's build needs clang 22 and its runtimes.
[ "$preset" = rtsan ] && packages+=(clang-22 libclang-rt-22-dev)

install_missing() {
    local missing=()
    for p in "${packages[@]}"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "tonbank.sh: installing ${missing[*]}" >&2
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        if command -v sudo >/dev/null; then
            sudo=(sudo)
        else
            echo "tonbank.sh: run as root (or install: ${missing[*]})" >&2
            exit 1
        fi
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y "${missing[@]}"
}

# build [TARGET ...]: everything, or only the targets named (and what
# they need).
build() {
    install_missing
    local targets=()
    [ $# -eq 0 ] || targets=(--target "$@")
    # Presets are found in the current directory; scripts given to the demo
    # stay relative to the caller's.
    (cd "$here" && cmake --preset "$preset" >/dev/null &&
        cmake --build --preset "$preset" "${targets[@]}")
}

bindir() {
    case "$preset" in
        default) echo "$here/build/bin" ;;
        *) echo "$here/build-$preset/bin" ;;
    esac
}

cmd="${1:-demo}"
[ $# -gt 0 ] && shift
case "$cmd" in
    demo)
        # The runner and the module it loads, not the tests.
        build tonbank-run >&2
        exec "$(bindir)/tonbank-run" "$@"
        ;;
    test)
        build
        cd "$here"
        exec ctest --preset "$preset" "$@"
        ;;
    build)
        build
        ;;
    live)
        packages+=(jackd2)
        build tonbank-run >&2
        args=("$@")
        [ $# -gt 0 ] || args=(--quiet --osc 9000 "$here/examples/live_looper.tb" -)
        started=
        if ! JACK_NO_START_SERVER=1 jack_lsp > /dev/null 2>&1; then
            echo "tonbank.sh: no JACK server runs: starting one on the dummy backend" \
                 "(nothing is heard; the README says how to use a sound card)" >&2
            jackd -d dummy -r 48000 -p 256 > /dev/null 2>&1 &
            started=$!
            for _ in $(seq 100); do
                JACK_NO_START_SERVER=1 jack_lsp > /dev/null 2>&1 && break
                sleep 0.1
            done
        fi
        status=0
        "$(bindir)/tonbank-run" --live "${args[@]}" || status=$?
        if [ -n "$started" ]; then
            kill "$started" 2> /dev/null || true
            wait "$started" 2> /dev/null || true
        fi
        exit "$status"
        ;;
    *)
        echo "usage: ./tonbank.sh demo [ARGS ...] | test [CTEST ARGS ...] | build | live [ARGS ...]" >&2
        exit 2
        ;;
esac
