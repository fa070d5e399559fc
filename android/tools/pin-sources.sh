#!/bin/sh
# Pins the "unpinned" entries of android/cmake/sources.lock: downloads each
# archive once, checks it against the project's own signature where one is
# published next to it (.sig, gpg), and writes its SHA-256 into the lock.
# Run on a machine with internet, read the gpg output, commit the lock.
set -eu
lock="$(cd "$(dirname "$0")/.." && pwd)/cmake/sources.lock"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
grep -v '^#' "$lock" | while read -r name version hash url; do
    [ -n "$name" ] || continue
    [ "$hash" = unpinned ] || continue
    file="$work/$(basename "$url")"
    curl -fsSL -o "$file" "$url"
    if curl -fsSL -o "$file.sig" "$url.sig" 2>/dev/null; then
        gpg --verify "$file.sig" "$file" || { echo "$name: signature check failed" >&2; exit 1; }
    else
        echo "$name: no signature published next to the archive; compare the hash with the release page" >&2
    fi
    sum="$(sha256sum "$file" | cut -d' ' -f1)"
    sed -i "s|^\($name[[:space:]]\+$version[[:space:]]\+\)unpinned *|\1$sum  |" "$lock"
    echo "$name $version $sum"
done
