#!/usr/bin/env bash
# Installs the library into a new temporary prefix, compiles every installed
# header on its own, builds the example host against the installed package
# alone (examples/ as a project of its own that
# finds it with find_package(KinrollUI); the source tree is on no include
# path), and runs it from outside the tree with no resource overrides, so that
# it finds its resources under the prefix.
set -euo pipefail
cd "$(dirname "$0")/.."
source_root=$PWD
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# The installed libraries look under the prefix the build was configured with.
export BUILD_DIR=${BUILD_DIR:-build-install}
export CMAKE_EXTRA_ARGS="${CMAKE_EXTRA_ARGS:-} -DCMAKE_INSTALL_PREFIX=$prefix -DKR_BUILD_TESTS=OFF -DKR_BUILD_BENCH=OFF -DKR_BUILD_EXAMPLES=OFF"
scripts/setup.sh
cmake --install "$BUILD_DIR" >"$work/install.log"

cmake -S examples -B "$work/example" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
      -DCMAKE_PREFIX_PATH="$prefix" >"$work/example-configure.log"
if grep -q -e "-I$source_root/" -e "-isystem $source_root/" "$work/example/build.ninja"; then
  echo "The example host's build sees the source tree:" >&2
  grep -o -e "-I${source_root}/[^ ]*" -e "-isystem ${source_root}/[^ ]*" "$work/example/build.ninja" | sort -u >&2
  exit 1
fi
cmake --build "$work/example" -j "${JOBS:-$(nproc)}"

# Every installed header compiles on its own, against the prefix alone.
cmake -S Tests/InstalledHeaders -B "$work/headers" -G Ninja -DCMAKE_BUILD_TYPE="${BUILD_TYPE:-RelWithDebInfo}" \
      -DCMAKE_PREFIX_PATH="$prefix" >"$work/headers-configure.log"
if ! cmake --build "$work/headers" -j "${JOBS:-$(nproc)}" >"$work/headers.log" 2>&1; then
  grep -E "error|FAILED" "$work/headers.log" | head -n 40 >&2
  echo "An installed header does not compile on its own" >&2
  exit 1
fi
installed=$(find "$prefix/include/kinrollui" -name '*.h' | wc -l)
echo "Installed headers: $installed, each compiles on its own"

status=0
(cd "$work" && env -u KR_RESOURCE_ROOT -u KR_DATABASE_RESOURCE_ROOT \
   "$work/example/kinroll-example-host" --database "$work/database" --monograms "$work/monograms" \
   >"$work/run.log" 2>&1) || status=$?
# The example exits 0 even when a resource is missing; its log says so, and
# it names the resource folders it uses, which must be the prefix's.
fault=""
[ $status -eq 0 ] || fault="it exited with $status"
if grep -q -e "unavailable" -e "could not be read" "$work/run.log"; then
  fault="it did not find or read a resource"
fi
for folder in Framework ContactsDatabase; do
  [ -d "$prefix/share/kinrollui/$folder" ] || fault="nothing was installed in share/kinrollui/$folder"
  grep -q "^Resources in .*$prefix/share/kinrollui/$folder" "$work/run.log" ||
    fault="it does not take its resources from $prefix/share/kinrollui/$folder"
done
if [ -n "$fault" ]; then
  cat "$work/run.log" >&2
  echo "The example host built against the installed package failed: $fault" >&2
  exit 1
fi
echo "Installed into a temporary prefix; the example host built against it ran:"
head -n 3 "$work/run.log"
