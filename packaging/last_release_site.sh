#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web page of the last release, built from its commit, for make
# bench-web to measure this page against and for the test of its visitors'
# update (tests/web/upgrade.test.mjs). packaging/last_release names the
# release's version and commit, so that every clone finds it, with or
# without tags.
#
#   packaging/last_release_site.sh BUILD       builds its site, prints its folder
#   packaging/last_release_site.sh --version   prints its version, or fails saying why
#
# Everything goes into BUILD/release-X.Y.Z: the commit's files (git archive,
# so git registers no work tree), a build configured for its web target
# alone, and its site in BUILD/release-X.Y.Z/web. Built again only when the
# release names another commit; the build itself is incremental. What it
# prints but the folder goes to standard error.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)

# A field of packaging/last_release.
named() {
    sed -n "s/^$1 \([^ ]*\)\$/\1/p" "$source_dir/packaging/last_release"
}

# The release's version and commit as "VERSION COMMIT", or a failure that
# says why it cannot be built here.
last_release() {
    local version commit
    version=$(named version)
    commit=$(named commit)
    if [ -z "$version" ] || [ -z "$commit" ]; then
        echo "packaging/last_release names no version and commit" >&2
        return 1
    fi
    if ! command -v git >/dev/null 2>&1; then
        echo "git is not installed" >&2
        return 1
    fi
    # Only a tree that is a git work tree of its own has the release's
    # commit: an unpacked source tarball inside someone else's repository
    # has not.
    local top
    top=$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null) || top=
    if [ "$top" != "$source_dir" ]; then
        echo "$source_dir is not a git work tree of its own (an unpacked source tarball?)" >&2
        return 1
    fi
    if ! git -C "$source_dir" cat-file -e "$commit^{commit}" 2>/dev/null; then
        echo "this clone lacks $commit, the commit of $version (a shallow clone?)" >&2
        return 1
    fi
    # The commit must be the release it is named as: its own version.
    local its
    its=$(git -C "$source_dir" show "$commit:CMakeLists.txt" |
          sed -n 's/^project(boam VERSION \([0-9.]*\).*/\1/p')
    if [ "$its" != "$version" ]; then
        echo "packaging/last_release: $commit is version ${its:-unknown}, not $version" >&2
        return 1
    fi
    echo "$version $commit"
}

# The version and integrity of js-dos that the lockfile LOCK pins, or "none".
js_dos() {
    node -e 'const lock = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
             const p = lock.packages?.["node_modules/js-dos"];
             console.log(p ? p.version + " " + p.integrity : "none");' "$1"
}

if [ "${1:-}" = --version ]; then
    release=$(last_release)
    echo "${release% *}"
    exit
fi
if [ $# -ne 1 ]; then
    echo "usage: packaging/last_release_site.sh BUILD | --version" >&2
    exit 2
fi
mkdir -p "$1"
build=$(cd "$1" && pwd)
release=$(last_release)
version=${release% *}
commit=${release#* }
out=$build/release-$version
tree=$out/source

if [ "$(cat "$out/commit" 2>/dev/null)" != "$commit" ]; then
    echo "last_release_site: $version ($commit) into $out" >&2
    rm -rf "$out"
    mkdir -p "$tree"
    git -C "$source_dir" archive --format=tar "$commit" | tar -C "$tree" -xf -
    # The release's page takes its DOSBox engine from js-dos in
    # web/node_modules: this tree's copy where the two lockfiles pin the
    # same package, else the release's own, installed into the build.
    pinned=$(js_dos "$tree/web/package-lock.json")
    if [ "$pinned" != none ] && [ "$pinned" = "$(js_dos "$source_dir/web/package-lock.json")" ] &&
        [ -d "$source_dir/web/node_modules/js-dos" ]; then
        mkdir -p "$tree/web/node_modules"
        ln -s "$source_dir/web/node_modules/js-dos" "$tree/web/node_modules/js-dos"
    else
        echo "last_release_site: js-dos $pinned, not this tree's: npm ci in $tree/web" >&2
        (cd "$tree/web" && npm_config_cache=$out/npm-cache npm ci --omit=dev --ignore-scripts \
                               --no-audit --no-fund >&2)
    fi
    echo "$commit" >"$out/commit"
fi

# Only what the web target needs: BOAM.COM, and boam.exe to offer where a
# cross compiler is found, as the release's site had it; no tests, no
# static programs. Its own parts left out say so on standard error.
cmake -S "$tree" -B "$out" -DBUILD_TESTING=OFF -DBOAM_STATIC=OFF >&2
cmake --build "$out" --target web --parallel >&2
if [ ! -f "$out/web/index.html" ]; then
    echo "last_release_site: $version's build made no page in $out/web" >&2
    exit 1
fi
echo "$out/web"
