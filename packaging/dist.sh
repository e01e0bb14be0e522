#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# make dist: every file of a release into BUILD/dist, each named with the
# version, and SHA256SUMS over them. The programs are the build's own;
# everything made here takes its times from the commit, so that two builds
# of one commit give the same bytes wherever and whenever they run.
#   packaging/dist.sh SOURCE BUILD VERSION
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
version=$3
name=boam-$version
out=$build/dist
work=$build/release
packaging=$source_dir/packaging

in_git=false
git -C "$source_dir" rev-parse --git-dir >/dev/null 2>&1 && in_git=true

# The commit's time; in an unpacked source tarball, which has no git, the
# time its files carry, which is the commit's.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
    if $in_git; then
        SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct)
    else
        SOURCE_DATE_EPOCH=$(stat -c %Y "$source_dir/CMakeLists.txt")
    fi
fi
export SOURCE_DATE_EPOCH TZ=UTC LC_ALL=C
umask 022

debian_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
if [ "${debian_version%-*}" != "$version" ]; then
    echo "dist: debian/changelog is at $debian_version, CMake at $version" >&2
    exit 1
fi

rm -rf "$out" "$work"
mkdir -p "$out" "$work"

# Files and folders with the commit's time and modes that no umask changed.
settle() {
    find "$@" -type d -exec chmod 755 {} +
    find "$@" -type f ! -perm -u+x -exec chmod 644 {} +
    find "$@" -type f -perm -u+x -exec chmod 755 {} +
    find "$@" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
}

# A zip of a folder's files, named from that folder, in name order, with no
# extra fields.
zip_folder() { # folder zipfile
    settle "$1"
    (cd "$1" && find . -type f | sed 's|^\./||' | sort | zip -q -X -9 -@ "$2")
}

# A gzipped tar of a folder, in name order, owned by nobody in particular.
tar_folder() { # parent folder tarball
    settle "$1/$2"
    tar -C "$1" --sort=name --format=gnu --mtime="@$SOURCE_DATE_EPOCH" --owner=0 --group=0 \
        --numeric-owner -cf - "$2" | gzip -9 -n >"$3"
}

# Lines ending CR LF, as DOS and Windows read text.
crlf() { sed 's/$/\r/' "$1"; }

# What git holds of the tree, or, without git, the tree less what builds
# leave in it.
source_files() {
    if $in_git; then
        git -C "$source_dir" ls-files
    else
        (cd "$source_dir" && find . -type f ! -path './build*' ! -path '*/node_modules/*' |
             sed 's|^\./||')
    fi
}

source_tarball() {
    mkdir -p "$work/source/$name"
    (cd "$source_dir" && source_files | sort | tar -cf - -T - | tar -xf - -C "$work/source/$name")
    tar_folder "$work/source" "$name" "$out/$name.tar.gz"
}

# Built from the source tarball in a folder of its own, so that the tree
# stays as it was.
debian_package() {
    mkdir -p "$work/debian"
    tar -C "$work/debian" -xzf "$out/$name.tar.gz"
    (cd "$work/debian/$name" &&
         DEB_BUILD_OPTIONS="noddebs ${DEB_BUILD_OPTIONS:-}" \
             dpkg-buildpackage -b -us -uc >"$work/debian/build.log" 2>&1) || {
        tail -n 40 "$work/debian/build.log" >&2
        echo "dist: dpkg-buildpackage failed; the whole log is $work/debian/build.log" >&2
        exit 1
    }
    cp "$work/debian/boam_${debian_version}_amd64.deb" "$out/"
}

static_programs() {
    for processor in x86_64 aarch64; do
        cp "$build/$name-linux-$processor" "$out/"
    done
}

freedos_package() {
    local package=$work/freedos
    mkdir -p "$package/APPINFO" "$package/BIN" "$package/DOC/BOAM" "$package/SOURCE/BOAM"
    sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$(date -u -d "@$SOURCE_DATE_EPOCH" +%F)/" \
        "$packaging/freedos/BOAM.LSM" | crlf /dev/stdin >"$package/APPINFO/BOAM.LSM"
    cp "$build/BOAM.COM" "$package/BIN/"
    # DOS reads its text in code page 437, where Ö and Ä are single bytes.
    sed "s/@VERSION@/$version/" "$packaging/freedos/README.TXT" | iconv -f UTF-8 -t CP437 |
        crlf /dev/stdin >"$package/DOC/BOAM/README.TXT"
    crlf "$source_dir/LICENSE" >"$package/DOC/BOAM/LICENSE.TXT"
    zip_folder "$work/source/$name" "$package/SOURCE/BOAM/SOURCES.ZIP"
    zip_folder "$package" "$out/BOAM.ZIP"
}

windows_zip() {
    local folder=$work/windows/$name-win64
    mkdir -p "$folder"
    cp "$build/boam.exe" "$folder/"
    sed "s/@VERSION@/$version/" "$packaging/windows/README.TXT" | crlf /dev/stdin >"$folder/README.TXT"
    crlf "$source_dir/LICENSE" >"$folder/LICENSE.TXT"
    zip_folder "$work/windows" "$out/$name-win64.zip"
}

# The page with every file above to download, and the engine's license.
site() {
    cmake -DSOURCE="$source_dir/web" -DTARGET="$work/site/$name-web" \
          -DPROGRAM="$build/BOAM.COM" -DWINDOWS_PROGRAM="$build/boam.exe" \
          -DBROTLI="$(command -v brotli)" -DVERSION="$version" -DRELEASE_DIR="$out" \
          -DNODE="$(command -v node)" -DPNMTOPNG="$(command -v pnmtopng)" \
          -P "$source_dir/web/gather.cmake"
    tar_folder "$work/site" "$name-web" "$out/$name-web.tar.gz"
}

source_tarball
debian_package
static_programs
freedos_package
windows_zip
site
(cd "$out" && sha256sum -- * >SHA256SUMS)
echo "dist: the release, in $out:"
(cd "$out" && stat -c '  %n (%s bytes)' -- *)
