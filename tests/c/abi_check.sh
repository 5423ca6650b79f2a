#!/usr/bin/env bash
# The C interface's ABI does not change by accident: the library exports exactly the functions
# listed in abi.txt (a new function joins the list in the same change; none leaves it), each in
# the version node of the interface, and nothing of the C++ library inside it.
#   abi_check.sh LIBRARY LIST
set -euo pipefail
lib="$1"; list="$2"
exported="$(nm -D --defined-only "$lib" | awk '$3 != "LINHAGRAFO_C_1" {print $3}')"
if grep -v '@@LINHAGRAFO_C_1$' <<<"$exported" | grep -q .; then
  echo "exported outside the interface's version node:" >&2
  grep -v '@@LINHAGRAFO_C_1$' <<<"$exported" >&2
  exit 1
fi
if ! diff <(sed 's/@.*//' <<<"$exported" | LC_ALL=C sort) <(LC_ALL=C sort "$list"); then
  echo "the exported functions (<) differ from $list (>)" >&2
  exit 1
fi
echo "$(wc -l < "$list") functions exported, as listed"
