#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The release in BUILD/dist as its users meet it, one part a test:
#
#   release_test.sh BUILD VERSION sums|licenses|lintian|deb|debian-source|debian-rebuild|
#                                 static|freedos|windows|site
#
# The Debian package's and the static programs' answers are the host suite's
# to prove (BOAM_COMMAND); here are their files, their layout and their
# metadata, and BOAM.COM run from the FreeDOS package in DOSBox.
set -euo pipefail
build=$1
version=$2
part=$3
dist=$build/dist
name=boam-$version
source_dir=$(cd "$(dirname "$0")/.." && pwd) # the tree the release was made from
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
    echo "$part: $*" >&2
    failures=$((failures + 1))
}
finish() {
    if ((failures > 0)); then
        echo "0 passed, 1 failed"
        exit 1
    fi
    echo "1 passed, 0 failed"
}

[ -f "$dist/SHA256SUMS" ] || { fail "no release in $dist: make dist builds it"; finish; }

# Every line ends CR LF, the last one too, and no CR stands elsewhere.
is_crlf() {
    local lines returns pairs
    lines=$(tr -cd '\n' <"$1" | wc -c)
    returns=$(tr -cd '\r' <"$1" | wc -c)
    pairs=$(grep -c $'\r$' "$1" || true)
    [ -s "$1" ] && [ "$(tail -c 1 "$1" | od -An -tx1 | tr -d ' ')" = 0a ] &&
        [ "$lines" = "$returns" ] && [ "$pairs" = "$lines" ]
}

# build/boam's bytes for an input from a file into a file.
host_answer() { printf '%b' "$1" | "$build/boam"; }

sums() {
    (cd "$dist" && sha256sum --strict --quiet -c SHA256SUMS) || fail "SHA256SUMS does not check"
    local want file
    want=$(printf '%s\n' BOAM.ZIP "$name-linux-aarch64" "$name-linux-x86_64" "$name-web.tar.gz" \
        "$name-win64.zip" "$name.tar.gz" "boam_$version-1.debian.tar.xz" "boam_$version-1.dsc" \
        "boam_$version-1_amd64.buildinfo" "boam_$version-1_amd64.deb" "boam_$version.orig.tar.gz")
    [ "$(cut -c67- "$dist/SHA256SUMS")" = "$want" ] ||
        fail "SHA256SUMS lists $(cut -c67- "$dist/SHA256SUMS" | tr '\n' ' '), not $want"
    for file in "$dist"/*; do
        [ "$(basename "$file")" = SHA256SUMS ] ||
            grep -qF "  $(basename "$file")" "$dist/SHA256SUMS" || fail "$file has no sum"
    done
}

# What each file of the source tarball says of its license on its SPDX line
# is what debian/copyright says of it: the last Files stanza whose pattern
# matches it, in Debian's names.
licenses() {
    tar -C "$work" -xzf "$dist/$name.tar.gz"
    local tree=$work/$name
    local stanzas
    stanzas=$(awk '/^Files:/ { sub(/^Files:/, ""); files = $0; reading = 1; next }
                   reading && /^ / { files = files " " $0; next }
                   { reading = 0 }
                   /^License:/ && files != "" { print $2 "\t" files; files = "" }' \
        "$tree/debian/copyright")
    local file spdx debian license list pattern patterns want checked=0
    while IFS= read -r file; do
        spdx=$(grep -m1 -o 'SPDX-License-Identifier: [A-Za-z0-9.+-]*' "$tree/$file" | cut -d' ' -f2 ||
                   true)
        [ -n "$spdx" ] || continue
        debian=
        while IFS=$'\t' read -r license list; do
            read -ra patterns <<<"$list"
            for pattern in "${patterns[@]}"; do
                # shellcheck disable=SC2053
                [[ $file == $pattern ]] && debian=$license
            done
        done <<<"$stanzas"
        case $debian in
        Expat) want=MIT ;;
        *) want="(none: $debian)" ;;
        esac
        [ "$spdx" = "$want" ] || fail "$file says $spdx, debian/copyright says $debian"
        checked=$((checked + 1))
    done < <(cd "$tree" && find . -type f | sed 's|^\./||' | sort)
    ((checked > 50)) || fail "only $checked files have an SPDX line"
    no_gpl "the source tarball" "$tree"
}

# No file of `folder` is under the GNU GPL: none says so on its SPDX line or
# carries the license's text, and debian/copyright names no other license
# than the MIT license. The patterns are spelt so that this script does not
# match them itself.
no_gpl() {
    local what=$1 folder=$2 found
    found=$(grep -rlE 'SPDX-License-Identifier: [(]?(L|A)?GP[L]|GNU (LESSER |AFFERO )?GENERAL PUBLIC LICENS[E]'         "$folder" || true)
    [ -z "$found" ] || fail "$what holds files under the GPL: $found"
    local copyright
    for copyright in $(find "$folder" -name copyright -type f); do
        grep '^License:' "$copyright" | grep -qv '^License: Expat$' &&
            fail "$copyright names a license other than the MIT license"
    done
    return 0
}

lintian_clean() {
    local report
    # lintian leaves folders of its own in TMPDIR.
    report=$(TMPDIR=$work lintian --display-info --pedantic --show-overrides \
        "$dist/boam_$version-1_amd64.deb" "$dist/boam_$version-1.dsc" 2>&1 |
        grep -v 'running with root privileges' || true)
    [ -n "$report" ] && echo "$report"
    if grep -E '^[EW]: ' <<<"$report"; then
        fail "lintian reports errors or warnings"
    fi
    if grep -E '^O: .*(source-is-missing|no-debian-changes)' <<<"$report"; then
        fail "lintian's tags for the source are overridden rather than mended"
    fi
}

# The Debian source package: the upstream tarball is the source tarball
# without debian/, to the byte in every file, and the .dsc names both parts.
debian_source() {
    mkdir -p "$work/full" "$work/orig"
    tar -C "$work/full" -xzf "$dist/$name.tar.gz"
    tar -C "$work/orig" -xzf "$dist/boam_$version.orig.tar.gz"
    rm -rf "$work/full/$name/debian"
    diff -r "$work/full" "$work/orig" >/dev/null ||
        fail "the .orig.tar.gz is not the source tarball without debian/"
    [ -d "$work/orig/$name/debian" ] && fail "the .orig.tar.gz holds debian/"
    local listed
    listed=$(tar -tJf "$dist/boam_$version-1.debian.tar.xz" | sort | tr '\n' ' ')
    [[ $listed == *"debian/rules "* && $listed == *"debian/source/format "* ]] ||
        fail "the .debian.tar.xz holds $listed"
    # dpkg-source checks the parts against the .dsc's sums as it unpacks.
    (cd "$dist" && dpkg-source -x "boam_$version-1.dsc" "$work/extracted" >/dev/null) ||
        fail "dpkg-source cannot unpack the .dsc"
    diff -r "$work/extracted/debian" "$source_dir/debian" >/dev/null ||
        fail "the source package's debian/ is not the tree's"
}

# A packager's rebuild: the source package unpacked and built with the
# settings the .buildinfo records and no others, in another folder. The
# .deb must be the release's to the byte, and the .buildinfo the same but
# for its date.
debian_rebuild() {
    local buildinfo=$dist/boam_$version-1_amd64.buildinfo settings=()
    local name_value
    while IFS= read -r name_value; do
        settings+=("$name_value")
    done < <(sed -n '/^Environment:/,/^[^ ]/s/^ \([A-Z_]*\)="\(.*\)"$/\1=\2/p' "$buildinfo")
    ((${#settings[@]} > 0)) || fail "the .buildinfo records no environment"
    grep -q '^SOURCE_DATE_EPOCH=' <<<"$(printf '%s\n' "${settings[@]}")" ||
        fail "the .buildinfo does not record SOURCE_DATE_EPOCH"
    mkdir -p "$work/packager"
    cp "$dist/boam_$version-1.dsc" "$dist/boam_$version.orig.tar.gz" \
        "$dist/boam_$version-1.debian.tar.xz" "$work/packager/"
    "$source_dir/packaging/debian_build.sh" "$work/packager/boam_$version-1.dsc" \
        "$work/packager/build" "${settings[@]}" >"$work/rebuild.log" 2>&1 || {
        tail -n 30 "$work/rebuild.log"
        fail "the source package did not build"
        return
    }
    cmp -s "$work/packager/build/boam_$version-1_amd64.deb" "$dist/boam_$version-1_amd64.deb" ||
        fail "the packager's .deb differs from the release's"
    diff <(grep -v '^Build-Date:' "$work/packager/build/boam_$version-1_amd64.buildinfo") \
        <(grep -v '^Build-Date:' "$buildinfo") || fail "the packager's .buildinfo differs"
    local changelog_date
    changelog_date=$(tar -xJOf "$dist/boam_$version-1.debian.tar.xz" debian/changelog |
        dpkg-parsechangelog -l - -S Date)
    grep -qxF "Build-Date: $changelog_date" "$buildinfo" ||
        fail "the .buildinfo's Build-Date is not debian/changelog's"
    # The .deb's times are debian/changelog's, as Debian takes them.
    grep -qx "SOURCE_DATE_EPOCH=$(date -d "$changelog_date" +%s)" <<<"$(printf '%s\n' "${settings[@]}")" ||
        fail "the .deb was not built at debian/changelog's time"
}

deb() {
    local deb=$dist/boam_$version-1_amd64.deb root=$work/root
    [ "$(dpkg-deb -f "$deb" Package Version Architecture | tr '\n' ' ')" = \
        "Package: boam Version: $version-1 Architecture: amd64 " ] || fail "wrong control fields"
    grep -q 'libc6' <<<"$(dpkg-deb -f "$deb" Depends)" || fail "Depends does not name libc6"
    dpkg -x "$deb" "$root"
    [ "$(cd "$root" && find . -type f | sort)" = "$(printf '%s\n' ./usr/bin/boam \
        ./usr/share/doc/boam/changelog.Debian.gz ./usr/share/doc/boam/changelog.gz \
        ./usr/share/doc/boam/copyright \
        ./usr/share/lintian/overrides/boam ./usr/share/man/man1/boam.1.gz)" ] ||
        fail "unexpected files: $(cd "$root" && find . -type f | sort | tr '\n' ' ')"
    local page
    page=$(MANWIDTH=80 man -l "$root/usr/share/man/man1/boam.1.gz" 2>&1)
    grep -q "^boam $version" <<<"$page" || fail "the manual page's footer lacks boam $version"
    grep -q '^SYNOPSIS' <<<"$page" || fail "the manual page does not render"
    grep -q 'License: Expat' "$root/usr/share/doc/boam/copyright" || fail "copyright lacks the license"
    no_gpl "the Debian package" "$root"
}

static() {
    local processor program machine
    for processor in x86_64 aarch64; do
        program=$dist/$name-linux-$processor
        cmp -s "$program" "$build/$name-linux-$processor" ||
            fail "$program is not the program the host suite ran"
        [ -x "$program" ] || fail "$program is not executable"
        grep -q 'Requesting program interpreter' <<<"$(readelf -lW "$program")" &&
            fail "$program asks for a dynamic loader"
        grep -q 'There is no dynamic section' <<<"$(readelf -d "$program")" ||
            fail "$program has a dynamic section"
        grep -qE '\.symtab|\.debug' <<<"$(readelf -SW "$program")" && fail "$program is not stripped"
        machine=$([ $processor = x86_64 ] && echo X86-64 || echo AArch64)
        grep -q "Machine:.*$machine" <<<"$(readelf -h "$program")" || fail "$program is not for $processor"
    done
}

freedos() {
    local package=$work/package
    unzip -q "$dist/BOAM.ZIP" -d "$package"
    [ "$(cd "$package" && find . -type f | sort)" = "$(printf '%s\n' ./APPINFO/BOAM.LSM \
        ./BIN/BOAM.COM ./DOC/BOAM/LICENSE.TXT ./DOC/BOAM/README.TXT ./SOURCE/BOAM/SOURCES.ZIP)" ] ||
        fail "layout: $(cd "$package" && find . -type f | sort | tr '\n' ' ')"
    cmp -s "$package/BIN/BOAM.COM" "$build/BOAM.COM" || fail "BIN/BOAM.COM is not build/BOAM.COM"
    local text
    for text in APPINFO/BOAM.LSM DOC/BOAM/README.TXT DOC/BOAM/LICENSE.TXT; do
        is_crlf "$package/$text" || fail "$text does not end its lines with CR LF"
    done
    local lsm fields
    lsm=$(sed 's/\r$//' "$package/APPINFO/BOAM.LSM")
    fields=$(sed -n 's/^\([A-Za-z0-9-]*\):.*/\1/p' <<<"$lsm" | tr '\n' ' ')
    [ "$fields" = "Title Version Entered-date Description Summary Keywords Author Maintained-by Platforms Copying-policy " ] ||
        fail "LSM fields: $fields"
    [ "$(head -n 1 <<<"$lsm")" = Begin3 ] && [ "$(tail -n 1 <<<"$lsm")" = End ] ||
        fail "the LSM is not framed by Begin3 and End"
    grep -qx "Version: *$version" <<<"$lsm" || fail "the LSM's version is not $version"
    local release_date
    release_date=$(sed -n "s/^## $version, //p" "$source_dir/CHANGELOG.md")
    grep -qx "Entered-date: *$release_date" <<<"$lsm" || fail "Entered-date is not $release_date"
    grep -qx "Copying-policy: *MIT" <<<"$lsm" || fail "Copying-policy"
    # DOS reads its readme in code page 437: the slogan's letters are single bytes.
    grep -qa $'B\x99\x8eM DUV!' "$package/DOC/BOAM/README.TXT" || fail "README.TXT is not in code page 437"
    grep -qx 'src/boam/main.cpp' <<<"$(unzip -Z1 "$package/SOURCE/BOAM/SOURCES.ZIP")" ||
        fail "SOURCES.ZIP lacks the sources"

    # BOAM.COM run from the unpacked BIN, in DOSBox.
    local input='40\r\n3\r\n'
    printf '%b' "$input" >"$package/IN.TXT"
    printf 'C:\\BIN\\BOAM.COM < C:\\IN.TXT > C:\\OUT.TXT\r\n' >"$package/RUN.BAT"
    printf '[sdl]\nfullscreen=false\n[cpu]\ncycles=max\n[mixer]\nnosound=true\n[autoexec]\nmount c "%s"\nc:\ncall RUN.BAT\nexit\n' \
        "$package" >"$work/dosbox.conf"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout 120 dosbox -conf "$work/dosbox.conf" \
        -exit >"$work/dosbox.log" 2>&1 </dev/null || fail "DOSBox did not run: $(tail -n 3 "$work/dosbox.log")"
    if [ ! -f "$package/OUT.TXT" ]; then
        fail "BOAM.COM wrote nothing"
    elif ! cmp -s "$package/OUT.TXT" <(host_answer "$input"); then
        fail "BIN\\BOAM.COM in DOSBox did not write what build/boam writes"
    fi
}

windows() {
    local folder=$work/windows
    unzip -q "$dist/$name-win64.zip" -d "$folder"
    [ "$(cd "$folder" && find . -type f | sort)" = "$(printf '%s\n' "./$name-win64/LICENSE.TXT" \
        "./$name-win64/README.TXT" "./$name-win64/boam.exe")" ] ||
        fail "layout: $(cd "$folder" && find . -type f | sort | tr '\n' ' ')"
    cmp -s "$folder/$name-win64/boam.exe" "$build/boam.exe" || fail "boam.exe is not build/boam.exe"
    local text
    for text in README.TXT LICENSE.TXT; do
        is_crlf "$folder/$name-win64/$text" || fail "$text does not end its lines with CR LF"
    done
    grep -q "^boam $version" "$folder/$name-win64/README.TXT" || fail "README.TXT lacks the version"
    # ASCII, which Notepad and cmd's type show alike whatever the code page.
    if LC_ALL=C grep -q '[^[:print:][:space:]]' "$folder/$name-win64"/*.TXT; then
        fail "a text is not ASCII"
    fi
}

site() {
    local site=$work/site/$name-web
    mkdir -p "$work/site"
    tar -C "$work/site" -xzf "$dist/$name-web.tar.gz"
    [ -f "$site/index.html" ] || { fail "no $name-web/index.html"; return; }
    local page=$site/index.html
    grep -q 'MIT License' "$site/LICENSE.txt" || fail "LICENSE.txt is not the MIT license"
    no_gpl "the site" "$site"
    compgen -G "$site/machine.*.wasm" >/dev/null || fail "the site lacks the DOS machine, machine.HASH.wasm"
    # A run bit on the programs alone, and no compressed copy that does not
    # save an eighth of its file.
    local file
    while IFS= read -r file; do
        case $file in
        BOAM.COM | boam.exe | "$name"-linux-aarch64 | "$name"-linux-x86_64)
            [ -x "$site/$file" ] || fail "$file has no run bit" ;;
        *) [ -x "$site/$file" ] && fail "$file has a run bit" ;;
        esac
        case $file in
        *.br | *.gz)
            local plain=${file%.*}
            [ -f "$site/$plain" ] || continue
            (($(stat -c %s "$site/$file") * 8 <= $(stat -c %s "$site/$plain") * 7)) ||
                fail "$file saves less than an eighth of $plain"
            ;;
        esac
    done < <(cd "$site" && find . -type f | sed 's|^\./||')
    # The machine's code is named by its content, NAME.HASH.EXT.
    [ -f "$site/index.html.br" ] && compgen -G "$site/machine.*.wasm.br" >/dev/null ||
        fail "the page and the machine lack their compressed copies"
    for file in BOAM.COM boam.exe; do
        grep -qF "<a href=\"$file\" download>$file</a>" "$page" || fail "the page does not offer $file"
        grep -qF "<code>$(sha256sum "$site/$file" | cut -d' ' -f1)</code>" "$page" ||
            fail "the page lacks the SHA-256 of $file"
    done
    grep -q "boam $version\\." "$page" || fail "the page's foot lacks the version"
    local link
    for link in LICENSE.txt; do
        grep -q "href=\"$link\"" "$page" || fail "the page does not link $link"
    done
    # Every file of the release but the site itself, with its size and sum.
    local sum file
    while read -r sum file; do
        if [ "$file" = "$name-web.tar.gz" ]; then
            grep -qF "$file" "$page" && fail "the page offers its own tarball"
            continue
        fi
        grep -qF "<a href=\"$file\" download>$file</a> ($(stat -c %s "$dist/$file") bytes)" "$page" ||
            fail "the page does not offer $file with its size"
        grep -qF "<code>$sum</code>" "$page" || fail "the page lacks the SHA-256 of $file"
        cmp -s "$site/$file" "$dist/$file" || fail "the site's $file is not the release's"
    done <"$dist/SHA256SUMS"
}

case $part in
sums) sums ;;
licenses) licenses ;;
lintian) lintian_clean ;;
deb) deb ;;
debian-source) debian_source ;;
debian-rebuild) debian_rebuild ;;
static) static ;;
freedos) freedos ;;
windows) windows ;;
site) site ;;
*)
    echo "release_test.sh: no part $part" >&2
    exit 2
    ;;
esac
finish
