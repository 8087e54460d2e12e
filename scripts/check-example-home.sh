#!/usr/bin/env bash
# Runs the README's example command (scripts/example.sh) with an empty home
# folder and XDG folders under it, then lists that home: the default contacts
# database directory ($XDG_DATA_HOME/kinroll) must not have been made, so the
# example never touches a user's own contacts.
set -euo pipefail
cd "$(dirname "$0")/.."
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
log=$home.log
status=0
env HOME="$home" XDG_DATA_HOME="$home/.local/share" XDG_CONFIG_HOME="$home/.config" \
    XDG_CACHE_HOME="$home/.cache" CCACHE_DIR="${CCACHE_DIR:-${HOME}/.cache/ccache}" \
    scripts/example.sh >"$log" 2>&1 || status=$?
echo "The home folder after the example command:"
listing=$(cd "$home" && find . -mindepth 1 | sort | sed 's/^/  /')
echo "${listing:-  (empty)}"
# The demonstration database the host made is its own: remove it.
demo=$(sed -n 's/^Demonstration database in //p' "$log" | head -n 1)
case "$demo" in "${TMPDIR:-/tmp}"/kinroll-example-*) rm -rf "$demo" ;; esac
fault=""
[ $status -eq 0 ] || fault="the example command exited with $status"
if [ -e "$home/.local/share/kinroll" ]; then
  fault="the example command made or changed the default database directory $home/.local/share/kinroll"
fi
grep -q "^Demonstration database in " "$log" || fault="the example host did not say where its database is"
if [ -n "$fault" ]; then
  cat "$log" >&2
  rm -f "$log"
  echo "check-example-home: $fault" >&2
  exit 1
fi
grep "^Demonstration database in " "$log"
rm -f "$log"
echo "The default database directory was left untouched"
