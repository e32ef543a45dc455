#!/usr/bin/env bash
# Installs what is missing (Debian 12), builds, then starts the program or runs every test.
#   ./movrel.sh [args]  build and start モヴレル with the arguments
#   ./movrel.sh test    build and run every test
#   ./movrel.sh bench   build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(build-essential cmake ninja-build pkg-config ccache
          qt6-base-dev qt6-base-dev-tools qt6-image-formats-plugins qt6-translations-l10n libgl-dev
          libmagick++-6.q16-dev libjpeg-dev fonts-ipafont-gothic
          libjpeg-turbo-progs ripgrep xvfb xauth poppler-utils)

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

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$BUILD_DIR" -j "$(nproc)"

case "${1:-}" in
    test)
        cd "$BUILD_DIR"
        QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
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
