#!/usr/bin/env bash
# Finding names in the novel-sized project and the per-keystroke work of automatic linking; see bible-mentions.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
node bench/bible-mentions.mjs "$@"
