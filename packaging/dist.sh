#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# make dist: every file of a release into BUILD/dist, each named with the
# version, and SHA256SUMS over them. The programs are the build's own;
# everything made here takes its times from the commit, so that two builds
# of one commit give the same bytes wherever and whenever they run.
#   packaging/dist.sh SOURCE BUILD VERSION DATE
# DATE is the release's, as CHANGELOG.md gives it, or "unreleased".
set -euo pipefail
source_dir=$(cd "$1" && pwd)
build=$(cd "$2" && pwd)
version=$3
release_date=$4
name=boam-$version
out=$build/dist
work=$build/release
packaging=$source_dir/packaging

# The tree is a clone only where git's top folder is the tree itself: an
# unpacked source tarball may sit inside someone else's work tree, a
# packager's repository or a home folder kept in git, whose files and
# commits are not ours.
in_git=false
[ "$(git -C "$source_dir" rev-parse --show-toplevel 2>/dev/null)" = "$source_dir" ] && in_git=true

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
# dpkg records MAKEFLAGS in the .buildinfo, and make's jobserver puts file
# descriptors in it that change from run to run.
unset MAKEFLAGS MFLAGS MAKELEVEL

debian_version=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Version)
if [ "${debian_version%-*}" != "$version" ]; then
    echo "dist: debian/changelog is at $debian_version, CMake at $version" >&2
    exit 1
fi

# The release's date, which the manual page and the LSM show.
if [ "$release_date" = unreleased ]; then
    echo "dist: CHANGELOG.md has no heading \"## $version, YYYY-MM-DD\" for this release" >&2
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

# The Debian source package: the upstream tarball, which is the source
# tarball without debian/, and debian/ beside it in a .debian.tar.xz, as a
# packager gets them. dpkg-source gives its tar the times of debian/changelog.
debian_source() {
    local folder=$work/debian-source
    mkdir -p "$folder"
    tar -C "$folder" -xzf "$out/$name.tar.gz"
    mv "$folder/$name/debian" "$folder/debian"
    tar_folder "$folder" "$name" "$folder/boam_$version.orig.tar.gz"
    mv "$folder/debian" "$folder/$name/debian"
    (cd "$folder" && dpkg-source --build "$name" >"$folder/build.log" 2>&1) || {
        cat "$folder/build.log" >&2
        exit 1
    }
    cp "$folder/boam_$version.orig.tar.gz" "$folder/boam_$debian_version.dsc" \
       "$folder/boam_$debian_version.debian.tar.xz" "$out/"
}

# The .deb as a packager builds it from the source package: dpkg-source -x,
# then dpkg-buildpackage, its times from debian/changelog as Debian's are.
# The .buildinfo records what the build had; its Build-Date is the
# changelog's too, as every other time in the release is the release's own.
# The number of jobs is set, not taken from the machine's cores, for the
# .buildinfo records it.
debian_package() {
    "$packaging/debian_build.sh" "$out/boam_$debian_version.dsc" "$work/debian" \
        "DEB_BUILD_OPTIONS=noddebs parallel=4" LC_ALL=C.UTF-8 >"$work/debian.log" 2>&1 || {
        tail -n 40 "$work/debian.log" >&2
        echo "dist: the Debian package did not build; the whole log is $work/debian.log" >&2
        exit 1
    }
    local changelog_date
    changelog_date=$(dpkg-parsechangelog -l "$source_dir/debian/changelog" -S Date)
    cp "$work/debian/boam_${debian_version}_amd64.deb" "$out/"
    sed "s/^Build-Date: .*/Build-Date: $changelog_date/" \
        "$work/debian/boam_${debian_version}_amd64.buildinfo" >"$out/boam_${debian_version}_amd64.buildinfo"
}

static_programs() {
    for processor in x86_64 aarch64; do
        cp "$build/$name-linux-$processor" "$out/"
    done
}

freedos_package() {
    local package=$work/freedos
    mkdir -p "$package/APPINFO" "$package/BIN" "$package/DOC/BOAM" "$package/SOURCE/BOAM"
    sed -e "s/@VERSION@/$version/" -e "s/@DATE@/$release_date/" \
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

# The page with every file above to download.
site() {
    cmake -DSOURCE="$source_dir/web" -DTARGET="$work/site/$name-web" \
          -DPROGRAM="$build/BOAM.COM" -DMACHINE="$build/machine.wasm" -DWINDOWS_PROGRAM="$build/boam.exe" \
          -DBROTLI="$(command -v brotli)" -DVERSION="$version" -DRELEASE_DIR="$out" \
          -DNODE="$(command -v node)" -DPNMTOPNG="$(command -v pnmtopng)" \
          -P "$source_dir/web/gather.cmake"
    tar_folder "$work/site" "$name-web" "$out/$name-web.tar.gz"
}

source_tarball
debian_source
debian_package
static_programs
freedos_package
windows_zip
site
(cd "$out" && sha256sum -- * >SHA256SUMS)
echo "dist: the release, in $out:"
(cd "$out" && stat -c '  %n (%s bytes)' -- *)
