#!/usr/bin/env bash
# Installs the Debian packages the build needs; quiet and quick when all are there.
set -euo pipefail
packages=(cmake ninja-build g++ libgtest-dev libgmock-dev libbenchmark-dev qt6-base-dev xvfb xauth clang-14 libclang-rt-14-dev
          libssl-dev nlohmann-json3-dev libicu-dev libzip-dev libpugixml-dev pkg-config)
packages+=(dpkg-dev file lintian desktop-file-utils appstream)  # the Debian package and its checks
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}" >&2
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq "${missing[@]}" >/dev/null
fi
# Optional: LibreOffice without a display, which the office document tests use
# to open their outputs (they skip without it). About 100 MB; asked for with
# QM_SETUP_OFFICE=1.
if [ "${QM_SETUP_OFFICE:-0}" = 1 ] && ! command -v soffice >/dev/null; then
    echo "setup: installing LibreOffice (headless)" >&2
    sudo_cmd=()
    [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
        libreoffice-writer-nogui libreoffice-calc-nogui libreoffice-impress-nogui >/dev/null
fi
