#!/bin/sh
# scripts/setup on a machine whose npm registry cannot be reached: it stops
# with a sentence that says what to do (copy the cache, or name a copy in
# $KORVEL_NPM_CACHE), and it does so without npm's retries. Each retry of
# npm's is made to wait ten minutes here, so a setup that lets npm retry
# runs into the test's time limit. The Debian packages count as installed
# (a stand-in dpkg-query), so nothing is installed.
#
#   SetupWithoutTheRegistry.sh SOURCE_DIR
set -u
source="$1"

command -v npm >/dev/null 2>&1 || { echo "npm is not installed: nothing to test"; exit 77; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/bin"
printf '#!/bin/sh\nprintf "install ok installed"\n' >"$work/bin/dpkg-query"
chmod +x "$work/bin/dpkg-query"

# Nothing listens on the discard port of loopback.
PATH="$work/bin:$PATH" KORVEL_BUILD_DIR="$work/build" KORVEL_NPM_CACHE="$work/npm" npm_config_update_notifier=false \
    npm_config_registry=http://127.0.0.1:9/ npm_config_cache="$work/npm-own-cache" \
    npm_config_fetch_retry_mintimeout=600000 npm_config_fetch_retry_maxtimeout=600000 \
    "$source/scripts/setup" --build >"$work/out" 2>"$work/err"
status=$?
cat "$work/out" "$work/err"

failed=0
fail() {
    echo "FAILED: $1"
    failed=1
}

[ "$status" -ne 0 ] || fail "scripts/setup ended as if the packages were there"
[ ! -e "$work/build/setup-build.stamp" ] || fail "the set counts as installed"

for words in "npm could not install @material-symbols/svg-400@" "http://127.0.0.1:9/" "nothing answered there" \
    "copy the cache folder of one where scripts/setup ran" "~/.cache/korvel/npm" "to $work/npm" \
    '$KORVEL_NPM_CACHE'; do
    grep -qF -- "$words" "$work/err" || fail "the error output does not say \"$words\""
done

[ "$failed" -eq 0 ] && echo "scripts/setup says what to do without the registry"
exit "$failed"
