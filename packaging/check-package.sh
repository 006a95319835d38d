#!/usr/bin/env bash
# Builds the Debian package from a finished build and checks it: what it holds,
# the programs run from a throw-away root, lintian (no errors), and the menu
# entry and AppStream file where those validators are installed. Quiet unless
# something fails. Usage: packaging/check-package.sh BUILD_DIR
set -euo pipefail
build=$(cd "${1:?build folder}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() {
    echo "check-package: $*" >&2
    exit 1
}

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log" >&2; fail "cpack failed"; }
debs=("$work"/out/quillmask_*_amd64.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no quillmask_<version>_amd64.deb made"
deb=${debs[0]}
version=$(dpkg-deb -f "$deb" Version)
[ "$(basename "$deb")" = "quillmask_${version}_amd64.deb" ] || fail "unexpected name $(basename "$deb")"

# What the package must hold.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/contents"
for f in /usr/bin/quillmask /usr/bin/quillmask-cli \
    /usr/share/applications/quillmask.desktop \
    /usr/share/metainfo/io.github.quillmask.metainfo.xml \
    /usr/share/man/man1/quillmask.1.gz /usr/share/man/man1/quillmask-cli.1.gz \
    /usr/share/bash-completion/completions/quillmask-cli \
    /usr/share/doc/quillmask/copyright /usr/share/doc/quillmask/changelog.gz \
    /usr/share/quillmask/examples/example.dat /usr/share/quillmask/examples/names.txt; do
    grep -qx "$f" "$work/contents" || fail "$f is not in the package"
done
for size in 16 32 48 64 128 256; do
    grep -qx "/usr/share/icons/hicolor/${size}x${size}/apps/quillmask.png" "$work/contents" ||
        fail "the ${size}x${size} icon is not in the package"
done
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libc6 libstdc++6 libqt6widgets6; do
    [[ $depends == *"$lib"* ]] || fail "Depends lacks $lib: $depends"
done

# The programs from a throw-away root, as an installed program: its files go
# to the user's folders, never beside it.
root=$work/root
dpkg -x "$deb" "$root"
[ "$("$root/usr/bin/quillmask-cli" --version)" = "quillmask-cli $version" ] ||
    fail "quillmask-cli --version does not say $version"
mkdir -p "$work/home" "$work/elsewhere"
cp -r "$root/usr/share/quillmask/examples" "$work/example"
sed -i 's/^log=0/log=1/' "$work/example/example.dat"
(cd "$work/elsewhere" && env -i HOME="$work/home" PATH=/usr/bin:/bin \
    "$root/usr/bin/quillmask-cli" -if ../example/example.dat) >"$work/run.out" 2>&1 ||
    { cat "$work/run.out" >&2; fail "the bundled example did not run"; }
grep -q "Person A" "$work/example/output/letters/letter-vries.txt" || fail "the example made no copy"
[ -f "$work/home/.config/Quillmask/Init.dat" ] || fail "Init.dat is not in ~/.config/Quillmask"
log=$work/home/.local/state/Quillmask/Quillmask.log
[ -f "$log" ] || fail "the log is not in ~/.local/state/Quillmask"
[ "$(stat -c %a "$log")" = 600 ] || fail "the log's mode is $(stat -c %a "$log"), not 600"
[ -z "$(ls -A "$root/usr/bin" | grep -vx 'quillmask\|quillmask-cli')" ] ||
    fail "files were left beside the programs: $(ls "$root/usr/bin")"
status=0
env -i HOME="$work/home" "$root/usr/bin/quillmask" >/dev/null 2>"$work/gui.err" || status=$?
[ "$status" = 2 ] && grep -q quillmask-cli "$work/gui.err" ||
    fail "quillmask without a display: status $status, $(cat "$work/gui.err")"

# The completion offers the options of --help, and files after -if.
complete_line() {
    (cd "$work/example" && bash -c 'source "$1"; shift; COMP_WORDS=("$@")
        COMP_CWORD=$(($# - 1)); _quillmask_cli; echo "${COMPREPLY[*]}"' _ \
        "$root/usr/share/bash-completion/completions/quillmask-cli" quillmask-cli "$@")
}
words=$(complete_line --)
[ "$words" = "--jobs --report --dry-run --verify --verify-only --rename-paths --help --version" ] ||
    fail "completion of '--' gives '$words'"
for option in -if --report; do
    words=$(complete_line -dy 0 "$option" exa)
    [ "$words" = "example.dat" ] || fail "completion after $option gives '$words'"
done

if command -v lintian >/dev/null; then
    # Fails on errors (and when it can't run); warnings are let through.
    lintian --fail-on error --tag-display-limit 0 "$deb" >"$work/lintian.txt" 2>&1 ||
        { cat "$work/lintian.txt" >&2; fail "lintian found errors"; }
fi
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$root/usr/share/applications/quillmask.desktop" ||
        fail "desktop-file-validate refused the menu entry"
fi
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net --pedantic \
        "$root/usr/share/metainfo/io.github.quillmask.metainfo.xml" >"$work/appstream.txt" 2>&1 ||
        { cat "$work/appstream.txt" >&2; fail "appstreamcli refused the metainfo file"; }
fi
echo "check-package: $(basename "$deb") is well formed"
