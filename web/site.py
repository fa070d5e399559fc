#!/usr/bin/env python3
"""Lays out the browser build's site next to tuppo.js/tuppo.wasm: the page,
the service worker (named by a hash of the build), the manifest and icons,
the asset folder (linked, not copied) and its index with the boot set (what
the loading scene shows and preloads, fetched while the code compiles, also
in one file: assets-boot.bin)."""
import argparse
import hashlib
import json
import os
import re
import shutil
import struct
import zlib

# What the first frames read, and no more (the rest of the folder follows in
# the background once home is up): the loading scene's pictures, the font,
# home's pictures and sheets (the launch preload), the dialogs' sheet, the
# button sound, and what home reads while it is built: the more-apps board and
# its default icon, the shells' sheet it registers.
BOOT_PATTERNS = [
    r"^loading/",
    r"^fonts/",
    r"^home/",
    r"^toastlayer/image/toast\.(png|plist)$",
    r"^public/audio/p_pressed\.wav$",
    r"^moreapp/more_(board|icon_default)\.png$",
    r"^flygame/paodans\.(png|plist)$",
]


BOOT_BUNDLE = "assets-boot.bin"


def png(path, size):
    # A plain icon: the game's green with a lighter disc, no imaging library needed.
    rows = []
    r2 = (size * 0.38) ** 2
    c = size / 2
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            inside = (x - c) ** 2 + (y - c) ** 2 < r2
            row += bytes((255, 214, 90, 255) if inside else (201, 223, 180, 255))
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
                + chunk(b"IDAT", raw) + chunk(b"IEND", b""))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--shell", required=True)
    ap.add_argument("--assets", required=True)
    ap.add_argument("--site", required=True)
    a = ap.parse_args()
    os.makedirs(a.site, exist_ok=True)

    files = {}
    digest = hashlib.sha256()
    if os.path.isdir(a.assets):
        for root, _dirs, names in os.walk(a.assets):
            for name in sorted(names):
                full = os.path.join(root, name)
                rel = os.path.relpath(full, a.assets).replace(os.sep, "/")
                if rel.startswith(".") or "/." in rel:
                    continue
                if rel.endswith(".astc"):
                    continue  # compressed copies for phone GPUs; the page loads the PNGs
                st = os.stat(full)
                files[rel] = st.st_size
                digest.update(f"{rel}:{st.st_size}:{int(st.st_mtime)}\n".encode())
    assets_digest = digest.hexdigest()[:16]
    boot = sorted(rel for rel in files if any(re.search(p, rel) for p in BOOT_PATTERNS))
    # The boot set in one file, in the order of "boot": one request instead of dozens
    # (each answered by the service worker one at a time), cut up by the sizes of the index.
    bundle = os.path.join(a.site, BOOT_BUNDLE)
    with open(bundle + ".tmp", "wb") as out:
        for rel in boot:
            with open(os.path.join(a.assets, rel), "rb") as f:
                data = f.read()
            if len(data) != files[rel]:
                raise SystemExit(f"site.py: {rel} changed while the site was laid out")
            out.write(data)
    os.replace(bundle + ".tmp", bundle)
    with open(os.path.join(a.site, "assets-index.json"), "w") as f:
        json.dump({"files": dict(sorted(files.items())), "boot": boot, "bootBundle": BOOT_BUNDLE}, f,
                  separators=(",", ":"))

    link = os.path.join(a.site, "assets")
    if os.path.islink(link) or os.path.isfile(link):
        os.unlink(link)
    elif os.path.isdir(link):
        shutil.rmtree(link)
    os.symlink(os.path.abspath(a.assets), link)

    for name in ("index.html", "tuppo-page.js", "manifest.webmanifest"):
        shutil.copyfile(os.path.join(a.shell, name), os.path.join(a.site, name))
        with open(os.path.join(a.shell, name), "rb") as f:
            digest.update(f.read())
    digest.update(("boot:" + ",".join(boot) + "\n").encode())  # the bundle is in the page's cache
    for name in ("tuppo.js", "tuppo.wasm"):
        p = os.path.join(a.site, name)
        if os.path.exists(p):
            with open(p, "rb") as f:
                digest.update(f.read())
    with open(os.path.join(a.shell, "sw.js")) as f:
        sw = f.read()
    with open(os.path.join(a.site, "sw.js"), "w") as f:
        f.write(sw.replace("__BUILD__", digest.hexdigest()[:16]).replace("__ASSETS__", assets_digest))
    for size in (192, 512):
        icon = os.path.join(a.site, f"icon-{size}.png")
        if not os.path.exists(icon):
            png(icon, size)


if __name__ == "__main__":
    main()
