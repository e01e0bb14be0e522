#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# make distcheck: the source tarball of BUILD/dist unpacked inside a git work
# tree that is not its own, as in a packager's repository or a home folder
# kept in git, and make test run there, which builds the release again: it
# must give the same files as BUILD/dist.
#
# The folder is a short one in the temporary folder, removed at the end
# whatever happens: browsers put sockets under the build, and a socket's
# path may be no longer than 107 bytes.
#   packaging/distcheck.sh BUILD
set -euo pipefail
build=$(cd "$1" && pwd)
tarball=$(ls "$build"/dist/boam-*.tar.gz | grep -v -- '-web\.tar\.gz$')
name=$(basename "$tarball" .tar.gz)
folder=$(mktemp -d "${TMPDIR:-/tmp}/boam-dc.XXXXXX")
trap 'rm -rf "$folder"' EXIT

# Someone else's repository, with a commit of its own, and git stops at it.
export GIT_CEILING_DIRECTORIES=$(dirname "$folder")
git -C "$folder" init --quiet
echo "a packager's notes" >"$folder/NOTES"
git -C "$folder" add NOTES
git -C "$folder" -c user.name=packager -c user.email=packager@localhost \
    commit --quiet --date=@0 -m "the packager's own commit"
tar -C "$folder" -xzf "$tarball"
(cd "$folder/$name" && make test)
if ! cmp -s "$build/dist/SHA256SUMS" "$folder/$name/build/dist/SHA256SUMS"; then
    echo "distcheck: the release built from the tarball differs:" >&2
    diff "$build/dist/SHA256SUMS" "$folder/$name/build/dist/SHA256SUMS" >&2 || true
    exit 1
fi
echo "distcheck: $name.tar.gz builds, passes make test and gives the same release"
