#!/usr/bin/env bash
# Spelling suggestions for words of growing length, as the spelling worker makes them; see spell-suggest.mjs.
set -euo pipefail
cd "$(dirname "$0")/.."
node bench/spell-suggest.mjs "$@"
