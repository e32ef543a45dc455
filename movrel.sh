#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds, then starts the program or runs every test.
#   ./movrel.sh [args]  build and start モヴレル with the arguments
#   ./movrel.sh test    build and run every test
#   ./movrel.sh bench   build and run the benchmarks
#   ./movrel.sh install build a .deb package and install it with apt-get (menu entry, help page,
#                       the browser extension and its host)
#   ./movrel.sh browser build, register the browser extension's host for this user and say how
#                       to load the extension from the build folder
#   ./movrel.sh fuzz [seconds]  build the fuzz harnesses with clang and run each for a while
#   ./movrel.sh tsan    build the tests of threaded code with ThreadSanitizer and run them
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config ccache
          qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-translations-l10n libgl-dev
          libmagick++-6.q16-dev libjpeg-dev fonts-ipafont-gothic fonts-noto-cjk
          libjpeg-turbo-progs ripgrep xvfb xauth poppler-utils
          desktop-file-utils appstream qt6-webengine-dev libsqlite3-dev chromium)
missing=()
for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    $SUDO apt-get update
    DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "${missing[@]}"
fi

if [ "${1:-}" = "fuzz" ]; then
    # Not part of the tests: clang's libFuzzer with ASan and UBSan over the input layers.
    for p in clang libclang-rt-14-dev; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || {
            SUDO=""
            [ "$(id -u)" -ne 0 ] && SUDO="sudo"
            DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "$p"
        }
    done
    FUZZ_DIR=${FUZZ_DIR:-build-fuzz}
    CC=clang CXX=clang++ cmake -S . -B "$FUZZ_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DMOVREL_FUZZ=ON -DBUILD_TESTING=OFF -DMOVREL_BUILD_BENCH=OFF
    targets=(ini content commandline handover picture matcher printlayout imagenames capturenames
             indexbuild)
    cmake --build "$FUZZ_DIR" -j "$(nproc)" --target "${targets[@]/#/fuzz_}"
    seconds=${2:-60}
    for t in "${targets[@]}"; do
        echo "== fuzz_$t for ${seconds}s"
        mkdir -p "$FUZZ_DIR/corpus/$t"
        # New finds go to the corpus in the build folder; the seeds in fuzz/seeds stay small.
        ASAN_OPTIONS=detect_leaks=0 QT_QPA_PLATFORM=offscreen \
            "$FUZZ_DIR/fuzz/fuzz_$t" -max_total_time="$seconds" -max_len=65536 \
            -artifact_prefix="$FUZZ_DIR/corpus/$t-" "$FUZZ_DIR/corpus/$t" "fuzz/seeds/$t"
    done
    exit 0
fi

if [ "${1:-}" = "tsan" ]; then
    # The test programs of threaded code that runs on the program's own task queue (the index,
    # its service and the hit list) under ThreadSanitizer: any report fails. Tests of code on
    # Qt's own pool and conditions are not here yet: a Qt not built for the sanitizer shows
    # their hand-overs as races.
    TSAN_DIR=${TSAN_DIR:-build-tsan}
    probe=$(mktemp -d)
    printf '#include <thread>\nint main() { int n = 0; std::thread t([&] { n = 1; }); t.join(); return n - 1; }\n' \
        > "$probe/probe.cpp"
    if ! g++ -fsanitize=thread -o "$probe/probe" "$probe/probe.cpp" || ! "$probe/probe"; then
        echo "ThreadSanitizer cannot run on this machine: the threaded tests were NOT run under it"
        rm -rf "$probe"
        exit 0
    fi
    rm -rf "$probe"
    cmake -S . -B "$TSAN_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMOVREL_TSAN=ON \
        -DMOVREL_WERROR="${MOVREL_WERROR:-ON}" -DMOVREL_BUILD_BENCH=OFF
    tests=(tst_textindex)
    cmake --build "$TSAN_DIR" -j "$(nproc)" --target "${tests[@]}"
    regex="^($(IFS='|'; echo "${tests[*]}"))\$"
    cd "$TSAN_DIR"
    TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)" -R "$regex"
    exit 0
fi

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DMOVREL_WERROR="${MOVREL_WERROR:-ON}"
cmake --build "$BUILD_DIR" -j "$(nproc)"

case "${1:-}" in
    test)
        cd "$BUILD_DIR"
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
        ;;
    install)
        (cd "$BUILD_DIR" && cpack -G DEB >/dev/null)
        deb=$(ls -t "$BUILD_DIR"/movrel_*.deb | head -n 1)
        SUDO=""
        [ "$(id -u)" -ne 0 ] && SUDO="sudo"
        DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y "$(realpath "$deb")"
        ;;
    browser)
        # The host manifests of this build for the current user; the browsers read them from here.
        for dir in "$HOME/.config/chromium/NativeMessagingHosts" \
                   "$HOME/.config/google-chrome/NativeMessagingHosts"; do
            mkdir -p "$dir"
            cp "$BUILD_DIR/browser/host/chromium/org.movrel.host.json" "$dir/"
        done
        mkdir -p "$HOME/.mozilla/native-messaging-hosts"
        cp "$BUILD_DIR/browser/host/firefox/org.movrel.host.json" "$HOME/.mozilla/native-messaging-hosts/"
        ext=$(realpath "$BUILD_DIR/browser")
        cat <<EOF
The host (movrel-host of this build) is registered for Chromium, Google Chrome and Firefox.
Load the extension once:
  Chromium / Chrome: chrome://extensions > Developer mode > Load unpacked > $ext/chromium
  Firefox:           about:debugging > This Firefox > Load Temporary Add-on > $ext/firefox/manifest.json
                     (or, where unsigned add-ons are allowed, install $ext/movrel-firefox.xpi)
EOF
        ;;
    bench)
        for b in "$BUILD_DIR"/bench/*_bench; do
            echo "== $(basename "$b")"
            QT_QPA_PLATFORM=offscreen "$b"
        done
        ;;
    *)
        # Anything else goes to the program, e.g. ./movrel.sh /FromIE <capture folder>
        [ "${1:-}" = "run" ] && shift
        exec "$BUILD_DIR/movrel" "$@"
        ;;
esac
