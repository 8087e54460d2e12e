#!/usr/bin/env bash
# Builds the project (installing what it needs) and runs the example host on
# the embedded default database.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
exec "${BUILD_DIR:-build}/examples/kinroll-example-host" "$@"
