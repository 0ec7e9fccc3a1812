#!/bin/sh
# Compiler launcher of the standalone check: the compiler checks syntax and types only (its
# dependency file still written), and an empty object file stands for the result.
out=
previous=
for arg in "$@"; do
  [ "$previous" = -o ] && out=$arg
  previous=$arg
done
"$@" -fsyntax-only || exit
: >"$out"
