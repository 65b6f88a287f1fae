#!/usr/bin/env bash
# The editor canvas's page benchmark in Chromium: builds the pages, then prints the figures.
set -euo pipefail
cd "$(dirname "$0")/../ui"
npm run --silent build >/dev/null
npm run --silent bench:editor
