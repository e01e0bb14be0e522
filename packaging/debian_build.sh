#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A binary package built from a Debian source package as a packager builds
# it: dpkg-source -x into FOLDER, then dpkg-buildpackage -b, in an
# environment that holds nothing but PATH, a HOME and a TMPDIR inside FOLDER
# and the settings given, so that what the .buildinfo records is all the
# build had, and the build leaves nothing outside FOLDER.
#   packaging/debian_build.sh DSC FOLDER [NAME=VALUE...]
set -euo pipefail
dsc=$(realpath "$1")
folder=$2
shift 2

rm -rf "$folder"
mkdir -p "$folder/home" "$folder/tmp"
folder=$(cd "$folder" && pwd)
cd "$folder"
dpkg-source --extract "$dsc" source
cd source
env -i PATH="$PATH" HOME="$folder/home" TMPDIR="$folder/tmp" "$@" dpkg-buildpackage --build=binary -us -uc
