#!/bin/sh
# Runs the desktop program with the given arguments and writes its exit status to <data dir>/exit-status.
dir=""
for a in "$@"; do
  case "$a" in --data-dir=*) dir="${a#--data-dir=}" ;; esac
done
"$TESSALIND_REAL_BINARY" "$@"
status=$?
[ -n "$dir" ] && echo "$status" > "$dir/exit-status"
exit "$status"
