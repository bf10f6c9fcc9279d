#!/usr/bin/env bash
# Installs what the web build needs: the packages in web-packages.txt and a source entry for
# apt-get source (the dependencies are cross-built from Debian's own sources).
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

if [[ $(id -u) -eq 0 ]]; then
    sudo=()
elif command -v sudo >/dev/null; then
    sudo=(sudo)
else
    sudo=(false)
fi

missing=()
while read -r package; do
    [[ -z "$package" || "$package" == \#* ]] && continue
    # A Node.js from elsewhere may already bring its own npm.
    [[ "$package" == npm ]] && command -v npm >/dev/null && continue
    status="$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)"
    [[ "$status" == "install ok installed" ]] || missing+=("$package")
done < "$here/web-packages.txt"

sources=/etc/apt/sources.list.d/debian.sources
source_entry=/etc/apt/sources.list.d/zhuxi-web-src.sources
need_update=0
if [[ ! -e "$source_entry" ]] && ! grep -qs '^Types:.*deb-src' /etc/apt/sources.list.d/*.sources \
    && ! grep -qs '^deb-src' /etc/apt/sources.list /etc/apt/sources.list.d/*.list; then
    echo "web setup: adding a deb-src entry ($source_entry)"
    if [[ -e "$sources" ]]; then
        sed 's/^Types: deb$/Types: deb-src/' "$sources" | "${sudo[@]}" tee "$source_entry" >/dev/null
    else
        grep '^deb ' /etc/apt/sources.list | sed 's/^deb /deb-src /' \
            | "${sudo[@]}" tee /etc/apt/sources.list.d/zhuxi-web-src.list >/dev/null
    fi
    need_update=1
fi

if [[ ${#missing[@]} -eq 0 && $need_update -eq 0 ]]; then
    exit 0
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 update -qq
if [[ ${#missing[@]} -gt 0 ]]; then
    echo "web setup: installing ${missing[*]}"
    "${sudo[@]}" apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
fi
