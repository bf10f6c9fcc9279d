#!/usr/bin/env bash
# The browser tests of the web build: builds it (tools/web/build-web.sh, from the native build's
# content), installs the pinned test driver, and plays the page in headless Chromium.
# usage: run-browser-tests.sh NATIVE_BUILD_DIR OUT_DIR
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
root="$(cd "$here/../.." && pwd)"
native="$(cd "$1" && pwd)"
mkdir -p "$2"
out="$(cd "$2" && pwd)"

"$here/setup.sh"
JOBS="${JOBS:-2}" "$here/build-web.sh" "$native" "${native}-web"

cd "$root/tests/web"
if [[ ! -d node_modules/puppeteer-core ]] || [[ package-lock.json -nt node_modules/.package-lock.json ]]; then
    npm ci --no-audit --no-fund --loglevel=error
fi

# The chapter-one recording is the playthrough test's; make it if that test has not run yet.
recording="$native/tests/chapter_one.input"
if [[ ! -s "$recording" ]]; then
    "$native/tests/zhuxi_playthrough_tests" --gtest_filter='Playthrough.ChapterOne*' >/dev/null
fi
node browser_test.mjs "${native}-web/site" "$native/src/app/zhuxi" "$recording" "$out"
