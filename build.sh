#!/usr/bin/env bash
# Kestal's set-up and build.
#   ./build.sh sample   install what the build needs, build, make the sample terrain, draw a panorama
#   ./build.sh test     install what the build needs, build, run every test
# KESTAL_BUILD_DIR (default build) and KESTAL_CMAKE_ARGS change where and how it builds.
set -euo pipefail
cd "$(dirname "$0")"
top=$(pwd)
build_dir=${KESTAL_BUILD_DIR:-build}

packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-translations-l10n fonts-noto-cjk libgdal-dev imagemagick liberfa-dev
          libfreetype-dev libharfbuzz-dev libfontconfig-dev libpng-dev
          clang clang-tidy clang-format libclang-rt-dev llvm libomp-dev)

install_dependencies() {
    local missing=()
    for package in "${packages[@]}"; do
        dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" \
            || missing+=("$package")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" apt-get update
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
}

build() {
    # shellcheck disable=SC2086
    cmake -S "$top" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo ${KESTAL_CMAKE_ARGS:-}
    cmake --build "$build_dir" -j "$(nproc)"
}

case "${1:-}" in
sample)
    install_dependencies
    build
    # The sample terrain is made once; the marker is written after its last file. A sample made
    # before it had its peak list is made again.
    if [ ! -f data/sample/.complete ] || [ ! -f data/sample/YAMA.YMD ]; then
        echo "Making the synthetic sample terrain in data/sample ..."
        "$build_dir/kestal-sample-terrain" data/sample
    fi
    # The engine's default view (35 N 138 E, facing north, 150 km) in the automatic scene, with
    # data/sample as the data folder, 1280 x 400 dots.
    "$build_dir/kestal-engine" AUTO /Rdata/sample/ /Ddata/sample/SAMPLE.BMP /X1280 /Y400
    echo "The panorama is data/sample/SAMPLE.BMP"
    ;;
test)
    install_dependencies
    build
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
    ;;
*)
    echo "usage: $0 sample|test" >&2
    exit 2
    ;;
esac
