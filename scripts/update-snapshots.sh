#!/usr/bin/env bash
# Draws the screens the snapshot tests compare and stores them as their new
# pictures (Tests/Framework/Snapshots/*.png). Run it when a change to what a
# screen shows is meant, look at the pictures, and commit them with the change.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${BUILD_DIR:-build}
cmake --build "$BUILD_DIR" -j "${JOBS:-6}" --target FrameworkTests
KR_UPDATE_SNAPSHOTS=1 "$BUILD_DIR/FrameworkTests" --gtest_filter='ScreenSnapshotTests.*'
git status --short Tests/Framework/Snapshots
