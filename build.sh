#!/usr/bin/env bash
# Kestal's set-up and build.
#   ./build.sh sample   install what the build needs, build, convert the real Mt Fuji that ships in
#                       data/realdem, make the synthetic sample terrain, draw Mt Fuji with its peaks named
#   ./build.sh test     install what the build needs, build, run every test
#   ./build.sh build    install what the build needs and build
# KESTAL_BUILD_DIR (default build) and KESTAL_CMAKE_ARGS change where and how it builds.
set -euo pipefail
cd "$(dirname "$0")"
top=$(pwd)
build_dir=${KESTAL_BUILD_DIR:-build}

packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev
          qt6-base-dev qt6-translations-l10n fonts-noto-cjk libgdal-dev imagemagick liberfa-dev libnova-dev
          libfreetype-dev libharfbuzz-dev libfontconfig-dev libpng-dev libexpat1-dev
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
    # The real Mt Fuji: the SRTM 1" GeoTIFF that ships in data/realdem, converted once by the
    # project's own converter into 250 m and 50 m mesh files; the marker is written after the last.
    if [ ! -f data/fuji/.complete ]; then
        echo "Converting the real Mt Fuji (data/realdem/fuji_dem.tif.gz) into data/fuji ..."
        "$build_dir/kestal-convert-dem" --sem --mem -o data/fuji data/realdem/fuji_dem.tif.gz
        echo "Mt Fuji, SRTM 1\" (NASA/USGS), converted by kestal-convert-dem" > data/fuji/.complete
    fi
    # The synthetic sample terrain, for the gallery's views and the desktop program's tests of it.
    # It is made once; a sample made before it had its peak list is made again.
    if [ ! -f data/sample/.complete ] || [ ! -f data/sample/YAMA.YMD ]; then
        echo "Making the synthetic sample terrain in data/sample ..."
        "$build_dir/kestal-sample-terrain" data/sample
    fi
    # Mt Fuji from Fuji city, 22 km south of the summit, on the 50 m mesh, with the peaks of
    # Kestal's own list of Japan's major mountains named (its positions are WGS84, hence /WGS84).
    "$build_dir/kestal-engine" --peaks --labels MEM '/*MEM' /Rdata/fuji/ /WGS84 /B35.1000 /L138.4100 /C10 \
        /O14 /Z80 /T5 /P60 /X1280 /Y400 /V3 /Ddata/fuji/FUJI.BMP
    echo "The panorama is data/fuji/FUJI.BMP, the peaks in it data/fuji/FUJI.csv"
    ;;
build)
    install_dependencies
    build
    ;;
test)
    install_dependencies
    build
    QT_QPA_PLATFORM=offscreen ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)"
    ;;
*)
    echo "usage: $0 sample|test|build" >&2
    exit 2
    ;;
esac
