#!/usr/bin/env bash
# Checks that every layer includes only its own headers and those of the
# layers below it, and says where one does not (file:line):
#
#   Platform/Base              Base
#   Platform/Drawing           Base, Drawing
#   Platform/Toolkit           Base, Drawing, Toolkit
#   Platform/ContactsDatabase  Base, ContactsDatabase
#   Platform/Services          Base, Services
#   Framework/Sources          every platform layer but Testing, and itself
#   Platform/Testing           everything
#
# The build's include roots already refuse most such includes; this also
# finds them in headers that nothing compiles yet, and includes that climb
# out of their folder with "..". Usage: check-includes.sh [source root].
set -euo pipefail
root=${1:-"$(cd "$(dirname "$0")/.." && pwd)"}
cd "$root"

platform_layers=(Base Drawing Toolkit ContactsDatabase Services Testing)

allowed_for() {
  case "$1" in
    Platform/Base) echo "Base" ;;
    Platform/Drawing) echo "Base Drawing" ;;
    Platform/Toolkit) echo "Base Drawing Toolkit" ;;
    Platform/ContactsDatabase) echo "Base ContactsDatabase" ;;
    Platform/Services) echo "Base Services" ;;
    Framework/Sources) echo "Base Drawing Toolkit ContactsDatabase Services" ;;
    Platform/Testing) echo "${platform_layers[*]}" ;;
  esac
}

is_platform_layer() {
  local l
  for l in "${platform_layers[@]}"; do [ "$l" = "$1" ] && return 0; done
  return 1
}

faults=0
fault() {
  echo "$1: $2" >&2
  faults=$((faults + 1))
}

for layer in Platform/Base Platform/Drawing Platform/Toolkit Platform/ContactsDatabase Platform/Services \
             Framework/Sources Platform/Testing; do
  [ -d "$layer" ] || continue
  allowed=" $(allowed_for "$layer") "
  name=${layer#*/}
  [ "$layer" = Framework/Sources ] && name=Framework
  # file:line:text of every include of a project-style path.
  while IFS= read -r hit; do
    file=${hit%%:*}
    rest=${hit#*:}
    line=${rest%%:*}
    text=${rest#*:}
    [[ "$text" =~ include[[:space:]]*([\"\<])([^\">]+) ]] || continue
    target=${BASH_REMATCH[2]}
    quoted=0
    [ "${BASH_REMATCH[1]}" = '"' ] && quoted=1
    if [[ "/$target/" == */../* ]]; then
      fault "$file:$line" "$name includes \"$target\", which climbs out of its folder; include it by its layer's path"
      continue
    fi
    first=${target%%/*}
    if [ "$first" != "$target" ] && is_platform_layer "$first"; then
      if [[ "$allowed" != *" $first "* ]]; then
        fault "$file:$line" "$name includes \"$target\" from the $first layer; $name sees only:$(allowed_for "$layer" | sed 's/^/ /')"
      fi
      continue
    fi
    [ $quoted = 1 ] || continue
    # Any other quoted include is a file beside the includer, or a framework
    # header.
    dir=${file%/*}
    [ -f "$dir/$target" ] && continue
    # The framework sees its own headers; the test support sees everything.
    case "$layer" in Framework/Sources | Platform/Testing) [ -f "Framework/Sources/$target" ] && continue ;; esac
    if [ -f "Framework/Sources/$target" ]; then
      fault "$file:$line" "$name includes the framework's \"$target\"; no platform layer sees the framework"
    else
      fault "$file:$line" "$name includes \"$target\", which is neither beside it nor in a layer it sees"
    fi
  done < <(grep -rnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*["<][^">]+[">]' \
             --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' "$layer" || true)
done

if [ $faults -gt 0 ]; then
  echo "$faults include(s) point up or sideways between layers" >&2
  exit 1
fi
echo "Layer includes: every layer includes only itself and the layers below it"
