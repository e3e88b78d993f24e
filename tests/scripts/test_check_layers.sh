#!/usr/bin/env bash
# The layer check against small source trees: a tree whose includes run
# only downwards passes, and a model file that reaches a window in any form
# of include (quoted, angled, with the src/ prefix, relative with ../, with
# odd spacing) fails, each form on its own.
set -uo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A tree of two layers, the model holding `line` in model/a.cpp.
tree() {
  local at=$work/$1 line=$2
  mkdir -p "$at/src/model/detail" "$at/src/mainwindow"
  : >"$at/src/model/b.h"
  : >"$at/src/model/detail/c.h"
  : >"$at/src/mainwindow/window1.h"
  printf '#include "model/b.h"\n%s\n' "$line" >"$at/src/model/a.cpp"
  printf '%s\n' '#include "../model/b.h"' '#include <model/b.h>' '#include "src/model/b.h"' \
    '#include "window1.h"' '#include <vector>' >"$at/src/mainwindow/window1.cpp"
  printf '%s\n' '#include "../b.h"' '#include "c.h"' '#include "../detail/c.h"' >"$at/src/model/detail/c.cpp"
  echo "$at"
}

failed=0
good=$(tree good '#include "b.h"')
if ! out=$(bash "$check" "$good"); then
  echo "a tree whose includes run downwards was refused:"
  echo "$out"
  failed=1
fi

bad_forms=(
  '#include "mainwindow/window1.h"'
  '#include <mainwindow/window1.h>'
  '#include "../mainwindow/window1.h"'
  '#include "./../mainwindow/window1.h"'
  '#include "src/mainwindow/window1.h"'
  '#include <src/mainwindow/window1.h>'
  '#include "../../src/mainwindow/window1.h"'
  '  #  include"../mainwindow/window1.h"'
  '#include <../mainwindow/window1.h>'
)
k=0
for form in "${bad_forms[@]}"; do
  k=$((k + 1))
  at=$(tree "bad$k" "$form")
  if out=$(bash "$check" "$at"); then
    echo "not caught: $form"
    failed=1
  elif ! grep -q 'src/model/a.cpp:2: model includes' <<<"$out"; then
    echo "caught, but not at the line of: $form"
    echo "$out"
    failed=1
  fi
done

# A folder the check knows no layer of is refused too.
mkdir -p "$good/src/extras"
if bash "$check" "$good" >/dev/null; then
  echo "a folder without a layer was let through"
  failed=1
fi

[ "$failed" -eq 0 ] && echo "the layer check catches every form"
exit "$failed"
