#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The web page of the last release, built from its git tag, for make
# bench-web to measure this page against and for the test of its visitors'
# update (tests/web/upgrade.test.mjs). The last release is the newest tag
# vX.Y.Z on this branch's history that is not this tree's own version.
#
#   packaging/last_release_site.sh BUILD   builds its site, prints its folder
#   packaging/last_release_site.sh --tag   prints the tag, or fails saying why
#
# Everything goes into BUILD/release-X.Y.Z: the tag's files (git archive, so
# git registers no work tree), a build configured for its web target alone,
# and its site in BUILD/release-X.Y.Z/web. Built again only when the tag
# names another commit; the build itself is incremental. What it prints
# but the folder goes to standard error.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)

# This tree's version, as CMakeLists.txt gives it.
version=$(sed -n 's/^project(boam VERSION \([0-9.]*\).*/\1/p' "$source_dir/CMakeLists.txt")

last_release_tag() {
    if ! command -v git >/dev/null 2>&1; then
        echo "git is not installed" >&2
        return 1
    fi
    # Only a tree that is a git work tree of its own has the releases' tags:
    # an unpacked source tarball inside someone else's repository has not.
    local top
    top=$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null) || top=
    if [ "$top" != "$source_dir" ]; then
        echo "$source_dir is not a git work tree of its own (an unpacked source tarball?)" >&2
        return 1
    fi
    local tag
    tag=$(git -C "$source_dir" tag --list 'v[0-9]*' --merged HEAD --sort=-version:refname |
          grep -vxF "v$version" | head -n 1) || true
    if [ -z "$tag" ]; then
        echo "no release tag vX.Y.Z before $version in this tree's history" >&2
        return 1
    fi
    echo "$tag"
}

# The version and integrity of js-dos that the lockfile LOCK pins, or "none".
js_dos() {
    node -e 'const lock = JSON.parse(require("fs").readFileSync(process.argv[1], "utf8"));
             const p = lock.packages?.["node_modules/js-dos"];
             console.log(p ? p.version + " " + p.integrity : "none");' "$1"
}

if [ "${1:-}" = --tag ]; then
    last_release_tag
    exit
fi
if [ $# -ne 1 ]; then
    echo "usage: packaging/last_release_site.sh BUILD | --tag" >&2
    exit 2
fi
mkdir -p "$1"
build=$(cd "$1" && pwd)
tag=$(last_release_tag)
commit=$(git -C "$source_dir" rev-parse "$tag^{commit}")
out=$build/release-${tag#v}
tree=$out/source

if [ "$(cat "$out/commit" 2>/dev/null)" != "$commit" ]; then
    echo "last_release_site: $tag ($commit) into $out" >&2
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
    echo "last_release_site: $tag's build made no page in $out/web" >&2
    exit 1
fi
echo "$out/web"
