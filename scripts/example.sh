#!/usr/bin/env bash
# Builds the library and the example host (installing what they need; no
# tests, no benchmarks) and runs the host, which makes and fills a
# demonstration database of its own: a new folder under the temporary
# directory, or the empty folder given with --database DIR. The user's own
# contacts are never opened.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_TARGETS=kinroll-example-host scripts/setup.sh
exec "${BUILD_DIR:-build}/examples/kinroll-example-host" "$@"
