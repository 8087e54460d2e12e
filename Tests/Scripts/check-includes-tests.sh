#!/usr/bin/env bash
# Runs scripts/check-includes.sh over small source trees, one include each,
# and checks what it says: nothing for an include the layers allow, the file,
# line and layer for one they do not.
set -euo pipefail
checker="$(cd "$(dirname "$0")/../.." && pwd)/scripts/check-includes.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# file | include line | expected: "ok", or text the report must hold
cases=(
  'Platform/Drawing/Context.cpp|#include "Base/Object.h"|ok'
  'Platform/Toolkit/View.h|#include "Drawing/Context.h"|ok'
  'Framework/Sources/KRModel.cpp|#include "ContactsDatabase/KRKinroll.h"|ok'
  'Framework/Sources/KPUIContact/KPContact.cpp|#include "KRModel.h"|ok'
  'Platform/Base/Value.cpp|#include "Value.h"|ok'
  'Platform/Testing/Driver.cpp|#include "Toolkit/View.h"|ok'
  'Platform/Base/Value.cpp|#include <unicode/unistr.h>|ok'
  'Platform/Drawing/Context.cpp|#include "Toolkit/View.h"|Platform/Drawing/Context.cpp:2: Drawing includes "Toolkit/View.h" from the Toolkit layer'
  'Platform/Toolkit/View.h|#include "ContactsDatabase/KRKinroll.h"|Platform/Toolkit/View.h:2: Toolkit includes "ContactsDatabase/KRKinroll.h"'
  'Platform/Services/Tones.cpp|#include "ContactsDatabase/KRKinroll.h"|Platform/Services/Tones.cpp:2: Services includes'
  'Platform/Base/Value.h|#  include <Drawing/Context.h>|Platform/Base/Value.h:2: Base includes "Drawing/Context.h"'
  'Platform/ContactsDatabase/KRStore.cpp|#include "KRModel.h"|Platform/ContactsDatabase/KRStore.cpp:2: ContactsDatabase includes the framework'"'"'s "KRModel.h"'
  'Platform/Drawing/Context.cpp|#include "../Toolkit/View.h"|Platform/Drawing/Context.cpp:2: Drawing includes "../Toolkit/View.h", which climbs out'
  'Framework/Sources/KRModel.cpp|#include "Testing/ToolkitDriver.h"|Framework/Sources/KRModel.cpp:2: Framework includes "Testing/ToolkitDriver.h"'
  'Platform/Base/Value.cpp|#include "Missing.h"|Platform/Base/Value.cpp:2: Base includes "Missing.h", which is neither beside it'
)

failed=0
for entry in "${cases[@]}"; do
  IFS='|' read -r file include expected <<<"$entry"
  tree="$work/tree"
  rm -rf "$tree"
  mkdir -p "$tree/Platform/Base" "$tree/Framework/Sources" "$tree/$(dirname "$file")"
  touch "$tree/Platform/Base/Value.h" "$tree/Framework/Sources/KRModel.h"
  printf '// A source file.\n%s\n' "$include" >"$tree/$file"
  status=0
  report=$("$checker" "$tree" 2>&1) || status=$?
  if [ "$expected" = ok ]; then
    [ $status -eq 0 ] && continue
  elif [ $status -ne 0 ] && [[ "$report" == *"$expected"* ]]; then
    continue
  fi
  echo "FAIL: $file with '$include' (exit $status), expected: $expected" >&2
  echo "$report" | sed 's/^/    /' >&2
  failed=$((failed + 1))
done
[ $failed -eq 0 ]
