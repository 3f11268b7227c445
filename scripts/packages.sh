# Sourced by scripts/run and scripts/test: Debian packages and their installation.

# What the program needs to build and run (the build renders the manual, so
# it needs a font).
PLIX_BUILD_PACKAGES=(build-essential cmake qtbase5-dev qtbase5-dev-tools zlib1g-dev fonts-dejavu-core)
# What the tests need on top: the external checkers (perl brings zipdetails),
# the time zones, the locale sources (tests build a decimal-comma C locale
# with localedef), LibreOffice Writer, which makes log book templates the way
# users make them; an X server of its own for the wizard on X11 (Xlib to
# press keys in the program's window) and for scripts/screens; pdftotext
# reads the rendered manual and the printed log book, odfpy the log book;
# getfacl and getfattr see what a replaced output kept; strace shows which
# calls a commit made, and interrupts a read of a recording as a signal
# does; FAT and exFAT memory cards are made and mounted in user space, which
# needs no driver of the kernel's (the tests mount them in a namespace of
# their own); small ext4 and btrfs file systems show how a write in place
# takes room.
PLIX_TEST_PACKAGES=(libxml2-utils unzip zip python3 tzdata locales perl gpsbabel libreoffice-writer-nogui xvfb xauth libx11-dev poppler-utils python3-odf acl attr strace dosfstools fusefat exfatprogs exfat-fuse e2fsprogs btrfs-progs)
# What scripts/fuzz needs: clang with its libFuzzer and sanitizer runtimes.
PLIX_FUZZ_PACKAGES=(clang libclang-rt-14-dev)

# npm packages of the tests, installed into the build tree (never committed):
# canboat's decoder, the independent check of the message handlers.
PLIX_TEST_NPM_PACKAGES=("@canboat/canboatjs@3.20.0")

# Installs the packages that are not installed yet (through sudo when not root).
plix_install_missing() {
    local missing=()
    local p
    for p in "$@"; do
        if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$p")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

plix_jobs() {
    nproc 2>/dev/null || echo 2
}

# Installs the npm packages into PREFIX/node_modules unless that version is
# there. Without Node.js it installs it first; the tests that need these skip
# when anything here fails, so a failure is only a warning.
plix_install_npm() {
    local prefix=$1
    shift
    if ! command -v npm >/dev/null 2>&1; then
        plix_install_missing nodejs npm || echo "warning: Node.js could not be installed"
        command -v npm >/dev/null 2>&1 || return 0
    fi
    local spec name version
    for spec in "$@"; do
        name=${spec%@*}
        version=${spec##*@}
        if grep -qs "\"version\": \"$version\"" "$prefix/node_modules/$name/package.json"; then
            continue
        fi
        npm install --prefix "$prefix" --no-audit --no-fund --loglevel=error "$spec" \
            || echo "warning: npm could not install $spec"
    done
}
