#!/usr/bin/env bash
# Installs every Debian package the project needs, then configures and builds
# (the default target, or the targets named in BUILD_TARGETS). Idempotent:
# packages already present are left alone.
set -euo pipefail
cd "$(dirname "$0")/.."

PACKAGES=(
  build-essential cmake ninja-build pkg-config g++ clang lld libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libicu-dev libsqlite3-dev sqlite3 libxml2-dev
  libphonenumber-dev libprotobuf-dev libboost-dev
  libcairo2-dev libpango1.0-dev fonts-dejavu-core fonts-noto-color-emoji libpng-dev libjpeg-dev
  libmecab-dev mecab-ipadic-utf8
)

scripts/install-packages.sh "${PACKAGES[@]}"

BUILD_DIR=${BUILD_DIR:-build}
BUILD_TYPE=${BUILD_TYPE:-RelWithDebInfo}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" ${CMAKE_EXTRA_ARGS:-}
# shellcheck disable=SC2086
cmake --build "$BUILD_DIR" -j "${JOBS:-$(nproc)}" ${BUILD_TARGETS:+--target $BUILD_TARGETS}
