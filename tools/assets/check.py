#!/usr/bin/python3
"""Proves an asset folder complete and well-formed for the game.

usage: check.py <asset-dir>

Prints one line per failed check and a summary line; exits non-zero on any failure.
"""

import glob
import json
import os
import plistlib
import re
import struct
import subprocess
import sys

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import catalogue  # noqa: E402

# Pictures the loading scene preloads at launch: what the home screen shows (every other
# page loads its own); their RGBA8 textures must fit the budget.
PRELOADED = ["home/home.png", "toastlayer/image/toast.png", "home/home_bj.png", "home/h_tocard.png",
             "home/h_toparents.png", "home/home_draw_locked.png", "home/home_draw_shipin.png"]
TEXTURE_BUDGET = 16 * 1024 * 1024
FOLDER_BUDGET = 150 * 1000 * 1000
HAZARD_KEYS = {"cangying", "wenzi", "wuya", "yu1", "yu2", "zhadan", "zhizhu"}
PARTICLE_KEYS = ["maxParticles", "duration", "emitterType", "particleLifespan", "angle", "angleVariance", "speed",
                 "startColorRed", "startColorGreen", "startColorBlue", "startColorAlpha", "finishColorAlpha",
                 "startParticleSize", "finishParticleSize", "blendFuncSource", "blendFuncDestination", "textureFileName"]
# Texts the pages show that are not in the data files.
UI_TEXTS = ["开启成功!", "金币不足！前往学习吧。", "0123456789%:+-"]

_RECT = re.compile(r"^\{\{(-?\d+),(-?\d+)\},\{(\d+),(\d+)\}\}$")
_PAIR = re.compile(r"^\{(-?[\d.]+),(-?[\d.]+)\}$")


class Checker:
    def __init__(self, root):
        self.root = root
        self.failures = []
        self.passed = 0
        self.plists = {}

    def fail(self, msg):
        self.failures.append(msg)

    def ok(self, cond, msg):
        if cond:
            self.passed += 1
        else:
            self.fail(msg)
        return cond

    def path(self, rel):
        return os.path.join(self.root, rel)

    def plist(self, rel):
        if rel not in self.plists:
            try:
                with open(self.path(rel), "rb") as f:
                    self.plists[rel] = plistlib.load(f)
            except Exception as e:  # noqa: BLE001 - any parse error is a failed check
                self.fail(f"{rel}: does not parse as a property list ({e})")
                self.plists[rel] = None
        return self.plists[rel]


def image_size(path):
    with open(path, "rb") as f:
        head = f.read(32)
        if head[:8] == b"\x89PNG\r\n\x1a\n":
            return struct.unpack(">II", head[16:24])
        f.seek(2)
        while True:
            marker = f.read(2)
            if len(marker) < 2:
                return None
            seglen = struct.unpack(">H", f.read(2))[0]
            if marker[1] in (0xC0, 0xC1, 0xC2):
                f.read(1)
                h, w = struct.unpack(">HH", f.read(4))
                return w, h
            f.seek(seglen - 2, 1)


def texture_bytes_per_pixel(path, w, h):
    """What the engine uploads: 16 bits for a large picture without alpha, else RGBA8."""
    with open(path, "rb") as f:
        head = f.read(64)
    if head[:8] == b"\x89PNG\r\n\x1a\n":
        opaque = head[25] in (0, 2) and b"tRNS" not in head
    else:
        opaque = True  # JPEG
    return 2 if opaque and w * h >= 512 * 512 else 4


def level_words():
    """level -> words, from the word recordings of the catalogue."""
    out = {}
    for kind, p in catalogue.entries(ROOT):
        m = re.match(r"public/audio/s(\d)/p_(\w+)_en\.mp3$", p)
        if kind == "audio" and m:
            out.setdefault(int(m.group(1)), []).append(m.group(2))
    return out


def check_paths(c):
    entries = catalogue.entries(ROOT)
    counts = {k: sum(1 for kk, _ in entries if kk == k) for k in ("image", "plist", "audio")}
    c.ok(counts == {"image": 258, "plist": 113, "audio": 169}, f"catalogue counts {counts}")
    for _k, p in entries + [("x", e) for e in catalogue.EXTRA_PATHS]:
        c.ok(os.path.isfile(c.path(p)) and os.path.getsize(c.path(p)) > 0, f"missing or empty: {p}")
    for p in sorted(glob.glob(os.path.join(c.root, "**", "*.plist"), recursive=True)):
        c.ok(c.plist(os.path.relpath(p, c.root)) is not None, f"unparsable {p}")


def sheet_frames(c, sheet):
    """Validates a sprite sheet and returns {frame name: (w, h) of its source}, or {}."""
    data = c.plist(sheet)
    if not c.ok(isinstance(data, dict) and "frames" in data and "metadata" in data, f"{sheet}: not a sheet"):
        return {}
    meta = data["metadata"]
    tex = os.path.join(os.path.dirname(sheet), meta.get("textureFileName", ""))
    if not c.ok(meta.get("format") == 2 and os.path.isfile(c.path(tex)), f"{sheet}: bad metadata or missing texture {tex}"):
        return {}
    w, h = image_size(c.path(tex))
    c.ok(meta.get("size") == f"{{{w},{h}}}" and w <= 4096 and h <= 4096, f"{sheet}: size {meta.get('size')} vs picture {w}x{h}")
    out = {}
    for name, fr in data["frames"].items():
        m = _RECT.match(fr.get("frame", ""))
        ss = _PAIR.match(fr.get("sourceSize", ""))
        off = _PAIR.match(fr.get("offset", ""))
        if not c.ok(m and ss and off and fr.get("rotated") is False, f"{sheet}: malformed frame {name}"):
            continue
        x, y, fw, fh = map(int, m.groups())
        sw, sh = float(ss.group(1)), float(ss.group(2))
        c.ok(x >= 0 and y >= 0 and x + fw <= w and y + fh <= h, f"{sheet}: frame {name} outside the picture")
        c.ok(fw <= sw and fh <= sh and abs(float(off.group(1))) * 2 <= sw - fw + 0.01 and abs(float(off.group(2))) * 2 <= sh - fh + 0.01,
             f"{sheet}: frame {name} trimmed rect does not fit its source size")
        out[name] = (sw, sh)
    return out


def check_sheets(c):
    cache = {}

    def frames_of(sheet):
        if sheet not in cache:
            cache[sheet] = sheet_frames(c, sheet)
        return cache[sheet]

    for sheet, name in catalogue.fixed_frames(ROOT):
        c.ok(name in frames_of(sheet), f"{sheet}: no frame {name}")
    words = level_words()
    seen_words = {}
    for level in range(1, 6):
        lf = f"flygame/flygamelevel{level}.plist"
        d = c.plist(lf)
        if not c.ok(isinstance(d, dict), f"{lf}: not a dictionary"):
            continue
        c.ok(isinstance(d.get("wave"), int) and 1 <= d["wave"] <= 10, f"{lf}: wave must be 1..10")
        en = d.get("enemys", [])
        c.ok(isinstance(en, list) and len(en) >= 10, f"{lf}: needs at least 10 enemys")
        names = []
        frame_counts = set()
        pics = frames_of(f"public/pic/p_s{level}_0001.plist")
        for i, e in enumerate(en[:10]):
            good = (isinstance(e, dict) and isinstance(e.get("hp"), int) and 1 <= e["hp"] <= 3 and isinstance(e.get("frame"), int)
                    and e["frame"] >= 1 and isinstance(e.get("name_en"), str) and isinstance(e.get("name_ch"), str) and e["name_ch"])
            if not c.ok(good, f"{lf}: enemys[{i}] lacks hp 1..3, frame >= 1, name_en or name_ch"):
                continue
            w, n = e["name_en"], e["frame"]
            names.append(w)
            frame_counts.add(min(n, 4))
            wanted = [f"{w}_0001.png"] + [f"{w}_0001_{k}.png" for k in range(2, n + 1)]
            for fname in wanted:
                c.ok(fname in pics, f"p_s{level}_0001.plist: no frame {fname}")
            c.ok(f"{w}_0001_{n + 1}.png" not in pics, f"{lf}: {w} has more frames than its frame count {n}")
            seen_words[(level, w)] = e
        c.ok(names == words.get(level), f"{lf}: words {names} differ from the recordings {words.get(level)}")
        c.ok(len(set(names)) == len(names), f"{lf}: repeated words")
        dg = d.get("danger", {})
        sprites, num, hit = dg.get("sprite"), dg.get("num"), dg.get("hitvalue")
        good = (isinstance(sprites, list) and all(isinstance(s, str) for s in sprites) and isinstance(num, int) and 0 <= num <= 9
                and len(sprites) >= min(num, 3) and isinstance(hit, list) and hit and all(isinstance(v, int) for v in hit))
        if c.ok(good, f"{lf}: danger needs sprite names, num 0..9, non-empty integer hitvalue"):
            dangers = frames_of("flygame/dangeres.plist")
            for s in sprites:
                c.ok(s in HAZARD_KEYS, f"{lf}: unknown hazard {s}")
                for k in ("01", "02"):
                    c.ok(f"danger_{s}_{k}.png" in dangers, f"dangeres.plist: no frame danger_{s}_{k}.png")
    all_counts = set()
    for (_l, _w), e in seen_words.items():
        all_counts.add(min(e["frame"], 4))
    c.ok({1, 2, 3, 4} <= all_counts, f"frame counts should mix 1, 2, 3 and more, got {sorted(all_counts)}")
    return frames_of, seen_words


def check_objects(c, frames_of, seen_words):
    tag_types = {1101: 0, 1102: 1, 1103: 1, 1104: 1, 1201: 2, 1202: 2, 1203: 2, 1204: 2}
    for level in range(5):
        of = f"memorycard/image/c_objectinfo{level}.plist"
        d = c.plist(of)
        if not c.ok(isinstance(d, dict), f"{of}: not a dictionary"):
            continue
        puzzle = frames_of(f"memorycard/image/c_s{level + 1}_01.plist")
        album = frames_of(f"memorycardachieve/image/c_s{level + 1}_achieve.plist")
        words = level_words().get(level + 1, [])
        for num in range(10):
            arr = d.get(f"obj{num}")
            where = f"{of} obj{num}"
            if not c.ok(isinstance(arr, list) and len(arr) >= 4, f"{where}: missing or shorter than 4 entries"):
                continue
            key = arr[1].get("word")
            if not c.ok(isinstance(key, str) and key, f"{where}: entry 1 carries no key word"):
                continue
            c.ok(num < len(words) and key == words[num], f"{where}: key word {key!r} is not word {num} of level {level + 1}")
            c.ok(isinstance(arr[1].get("frame"), int) and (level + 1, key) in seen_words and arr[1]["frame"] == seen_words[(level + 1, key)]["frame"],
                 f"{where}: entry 1 frame must match the level file")
            c.ok(isinstance(arr[3].get("word"), str) and arr[3]["word"], f"{where}: entry 3 lacks the display name")
            tags = {}
            for i, e in enumerate(arr):
                good = all(k in e for k in ("type", "tag", "zOrder", "positionX", "positionY")) and e.get("tag") in tag_types
                if not c.ok(good and tag_types[e["tag"]] == e["type"], f"{where}[{i}]: bad type/tag/position keys"):
                    continue
                tags[e["tag"]] = e
                if e["type"] in (0, 1):
                    img = e.get("img", "")
                    if c.ok("_" in img, f"{where}[{i}]: img {img!r} has no '_'"):
                        c.ok(key + img[img.index("_"):] in puzzle, f"{where}[{i}]: no frame {key + img[img.index('_'):]}")
                else:
                    c.ok(isinstance(e.get("word"), str) and e["word"] and isinstance(e.get("isShadow"), bool),
                         f"{where}[{i}]: label lacks word or isShadow")
                    c.ok(e.get("isShadow") == (e["tag"] in (1201, 1203)), f"{where}[{i}]: isShadow does not fit tag {e['tag']}")
            c.ok({1101, 1102, 1103, 1201, 1202, 1203, 1204} <= set(tags), f"{where}: needs outline, two pieces and four labels")
            if 1101 in tags:
                o = tags[1101]
                oframe = key + o["img"][o["img"].index("_"):] if "_" in o.get("img", "") else None
                for t in (1102, 1103, 1104):
                    if t in tags:
                        p = tags[t]
                        c.ok((p["positionX"], p["positionY"]) == (o["positionX"], o["positionY"]), f"{where}: piece {t} not at the outline's position")
                        pframe = key + p["img"][p["img"].index("_"):]
                        c.ok(puzzle.get(pframe) == puzzle.get(oframe), f"{where}: piece {pframe} does not share the picture's canvas")
            for t, other in ((1202, 1201), (1204, 1203)):
                if t in tags and other in tags:
                    c.ok(tags[t]["word"] == tags[other]["word"], f"{where}: labels {t} and {other} differ")
            c.ok(f"{key}.png" in album and f"{key}2.png" in album, f"c_s{level + 1}_achieve.plist: no {key}.png / {key}2.png")
            check_body(c, level, num, key, arr, puzzle)


def check_body(c, level, num, key, arr, puzzle):
    bf = f"memorycard/image/body/c_objectbody{level}{num}.plist"
    d = c.plist(bf)
    if not c.ok(isinstance(d, dict) and "format" in d.get("metadata", {}) and isinstance(d.get("bodies"), dict), f"{bf}: not a body file"):
        return
    for e in arr:
        if e.get("type") != 1:
            continue
        frame = key + e["img"][e["img"].index("_"):]
        name = frame.split(".")[0]
        body = d["bodies"].get(name)
        if not c.ok(isinstance(body, dict) and _PAIR.match(body.get("anchorpoint", "")) and body.get("fixtures"), f"{bf}: no body {name}"):
            continue
        sw, sh = puzzle.get(frame, (0, 0))
        polys = 0
        for fx in body["fixtures"]:
            keys = ("mass", "friction", "elasticity", "surface_velocity", "layers", "group", "collision_type", "isSensor", "fixture_type")
            c.ok(all(k in fx for k in keys) and fx["fixture_type"] == "POLYGON", f"{bf}: {name} fixture lacks keys")
            for poly in fx.get("polygons", []):
                pts = [tuple(map(float, _PAIR.match(p).groups())) for p in poly if _PAIR.match(p)]
                polys += 1
                c.ok(len(pts) == len(poly) and convex_ccw(pts), f"{bf}: {name} has a polygon that is not convex, CCW and non-degenerate")
                c.ok(all(abs(x) <= sw / 2 + 0.5 and abs(y) <= sh / 2 + 0.5 for x, y in pts), f"{bf}: {name} polygon leaves the sprite")
        c.ok(polys > 0, f"{bf}: {name} yields no polygon")


def convex_ccw(pts):
    if len(pts) < 3:
        return False
    area = 0.0
    for i in range(len(pts)):
        (x0, y0), (x1, y1), (x2, y2) = pts[i - 1], pts[i], pts[(i + 1) % len(pts)]
        if (x1 - x0) * (y2 - y1) - (y1 - y0) * (x2 - x1) <= 0:
            return False
        area += x0 * y1 - x1 * y0
    return area / 2 > 1.0


def check_particles(c):
    sheets = {s for s, _ in catalogue.fixed_frames(ROOT)}
    data = re.compile(r"(flygamelevel|c_objectinfo|c_objectbody|c_s\d_01|c_s\d_achieve|p_s\d_000\d)")
    for kind, p in catalogue.entries(ROOT):
        if kind != "plist" or p in sheets or data.search(p) or p.endswith(("baozha.plist", "dangeres.plist", "jinbi.plist", "paodans.plist")):
            continue
        d = c.plist(p)
        if not c.ok(isinstance(d, dict) and all(k in d for k in PARTICLE_KEYS), f"{p}: not a particle file (needs {PARTICLE_KEYS})"):
            continue
        c.ok(os.path.isfile(c.path(os.path.join(os.path.dirname(p), d["textureFileName"]))), f"{p}: missing texture {d['textureFileName']}")
        c.ok(d["blendFuncSource"] in (1, 770, 771) and d["blendFuncDestination"] in (1, 770, 771) and d["emitterType"] in (0, 1), f"{p}: bad enums")


def check_sounds(c):
    """Every sound decodes as 44.1 kHz audio, is shorter than 30 s and is not silent."""
    for p in [p for k, p in catalogue.entries(ROOT) if k == "audio"]:
        c.ok(sound_is_audible(c.path(p)), f"{p}: does not decode as audible 44.1 kHz audio under 30 s")


# Decoding sounds and measuring strips is most of the checker's time; a file that has not
# changed (same real path, size and time) keeps its result, so a process that checks several
# folders sharing most of their files (the checker's own fault test) measures each file once.
_FILE_RESULTS = {}


def unchanged_file_result(path, what, compute):
    try:
        real = os.path.realpath(path)
        st = os.stat(real)
    except OSError:
        return compute()
    key = (what, real, st.st_size, st.st_mtime_ns)
    if key not in _FILE_RESULTS:
        _FILE_RESULTS[key] = compute()
    return _FILE_RESULTS[key]


def sound_is_audible(path):
    def decode():
        rate = subprocess.run(["soxi", "-r", path], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        stat = subprocess.run(["sox", path, "-n", "stat"], stdout=subprocess.PIPE, stderr=subprocess.PIPE, text=True)
        stats = dict((k.strip(), v.strip()) for k, v in (ln.split(":", 1) for ln in stat.stderr.splitlines() if ":" in ln))
        try:
            dur, peak = float(stats.get("Length (seconds)", "0")), float(stats.get("Maximum amplitude", "0"))
        except ValueError:
            dur = peak = 0.0
        return (stat.returncode == 0 and rate.stdout.strip() == "44100" and 0.02 < dur < 30.0 and peak > 0.05)
    return unchanged_file_result(path, "sound", decode)


def check_speech(c):
    """Chinese recordings are spoken by the pinyin voice without switching to English."""
    import generate
    for p, (text, voice, _ch) in sorted(generate.speech_table().items()):
        if not voice.startswith("cmn"):
            continue
        r = subprocess.run(["espeak-ng", "-q", "-x", "-v", voice, text], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        c.ok(r.returncode == 0 and "(en)" not in r.stdout and r.stdout.strip(), f"{p}: espeak switches language for {text!r}")


def chinese_texts(c):
    texts = list(UI_TEXTS)
    for level in range(1, 6):
        d = c.plist(f"flygame/flygamelevel{level}.plist") or {}
        texts += [e.get("name_ch", "") for e in d.get("enemys", []) if isinstance(e, dict)]
        o = c.plist(f"memorycard/image/c_objectinfo{level - 1}.plist") or {}
        for arr in o.values():
            texts += [e.get("word", "") for e in arr if isinstance(e, dict)]
    try:
        with open(c.path("more/image/appinfodata.json"), encoding="utf-8") as f:
            texts += [a.get("name", "") for a in json.load(f).get("appinfos", [])]
    except (OSError, ValueError):
        pass
    lit = re.compile(r'u8?"((?:[^"\\]|\\.)*)"|"((?:[^"\\]|\\.)*)"')
    for src in glob.glob(os.path.join(ROOT, "game", "**", "*.*"), recursive=True):
        if src.endswith((".cpp", ".h")):
            with open(src, encoding="utf-8", errors="replace") as f:
                for m in lit.finditer(f.read()):
                    s = m.group(1) or m.group(2) or ""
                    if any(ord(ch) > 127 for ch in s):
                        texts.append(s)
    return texts


def check_font(c):
    from fontTools.ttLib import TTFont
    try:
        cmap = TTFont(c.path("fonts/fangzhengchuyuan.ttf")).getBestCmap()
    except Exception as e:  # noqa: BLE001
        c.fail(f"font does not load: {e}")
        return
    missing = sorted({ch for t in chinese_texts(c) for ch in t if not ch.isspace() and ord(ch) not in cmap})
    c.ok(not missing, f"font lacks glyphs for {''.join(missing)!r}")
    c.ok(all(ord(ch) in cmap for ch in "ABCxyz0123456789"), "font lacks Latin letters or digits")


def check_more(c):
    try:
        with open(c.path("more/image/appinfodata.json"), encoding="utf-8") as f:
            apps = json.load(f).get("appinfos")
    except (OSError, ValueError) as e:
        c.fail(f"appinfodata.json: {e}")
        return
    c.ok(isinstance(apps, list) and len(apps) >= 14, "appinfodata.json: needs at least 14 apps")
    for a in apps or []:
        c.ok(all(isinstance(a.get(k), str) and a[k] for k in ("name", "url", "icon")) and os.path.isfile(c.path(a["icon"])),
             f"appinfodata.json: bad entry {a}")


# Pictures the scenery tiles side by side (strip pairs), with the scale they are shown at.
TILED_STRIPS = {"flygame/s1/pic/g1_bg.png": 1.5, "flygame/s1/pic/g1_xiaoshan2.png": 1, "flygame/s1/pic/g1_shanqiu.png": 1,
                "flygame/s1/pic/g1_shanqiu2.png": 1, "flygame/s2/pic/g2_bg1.png": 1, "flygame/s2/pic/g2_bg2.png": 1,
                "flygame/s3/pic/g3_tiankong.png": 1, "flygame/s3/pic/g3_cao_2.png": 1, "flygame/s3/pic/g3_cao_1.png": 1,
                "flygame/s4/pic/g4_yuanshu.png": 1, "flygame/s4/pic/g4_shu.png": 1, "flygame/s4/pic/g4_lu.png": 1,
                "flygame/s4/pic/g4_cao.png": 1, "flygame/s5/pic/g5_shan1.png": 1, "flygame/s5/pic/g5_shan2.png": 1,
                "flygame/s5/pic/g5_hengyun.png": 1}
SCREEN_W, SCREEN_H = 1920, 1080
# Titles drawn in a top bar about 124 px high.
PAGE_TITLES = ("memorycardachieve/image/c_achieve.png", "forparents/image/t_aboutus.png", "more/image/more_title.png")


def rgba(c, rel):
    import numpy as np
    from PIL import Image
    try:
        with Image.open(c.path(rel)) as im:
            return np.asarray(im.convert("RGBA")).astype(float)
    except OSError:
        c.fail(f"{rel}: does not load as a picture")
        return None


def check_strips(c):
    """A tiled strip spans the screen and its right edge continues into its left edge: the jump
    across the seam is no bigger than the picture's own jumps between neighbouring columns."""
    import numpy as np
    for rel, scale in sorted(TILED_STRIPS.items()):
        def measure(rel=rel):
            a = rgba(c, rel)
            if a is None:
                return None
            inner = np.abs(np.diff(a, axis=1)).max(axis=2).mean(axis=0).max()
            seam = np.abs(a[:, -1] - a[:, 0]).max(axis=1).mean()
            return a.shape[1], inner, seam
        m = unchanged_file_result(c.path(rel), "strip", measure)
        if m is None:
            continue
        width, inner, seam = m
        c.ok(width * scale >= SCREEN_W, f"{rel}: {width} px x {scale} does not span the screen width")
        c.ok(seam <= 2 * inner + 1.0, f"{rel}: shows a seam where two copies meet ({seam:.1f} against {inner:.1f} inside)")


def check_hud(c):
    """The HUD places its pictures at fixed offsets; these sizes decide whether they fit."""
    import numpy as np

    def size(rel):
        return image_size(c.path(rel)) if os.path.isfile(c.path(rel)) else None

    star, slot, home = size("public/ui/p_ui_star.png"), size("public/ui/p_ui_star_bg.png"), size("public/ui/p_ui_button_home.png")
    waves = max([(c.plist(f"flygame/flygamelevel{k}.plist") or {}).get("wave", 0) for k in range(1, 6)] + [1])
    if star and slot and home:
        c.ok(slot == star, f"p_ui_star_bg.png is {slot}, not the size of p_ui_star.png {star}")
        step = 1.6 * star[0]
        row_x = SCREEN_W / 2 - 290
        first = row_x - step * waves * 0.5 - max(star[0], slot[0]) / 2
        last = row_x + step * (waves - 1 - waves * 0.5) + max(star[0], slot[0]) / 2
        c.ok(first >= 12 + home[0], f"p_ui_star.png: {waves} star slots start at x {first:.0f}, under the home button")
        c.ok(last <= SCREEN_W - 815, f"p_ui_star.png: {waves} star slots end at x {last:.0f}, under the coin board")
    guided = size("public/ui/p_ui_guidedbullet.png")
    if guided:
        x = SCREEN_W - 120
        c.ok(x + guided[0] <= SCREEN_W, f"p_ui_guidedbullet.png: {guided[0]} px at scale 2 runs off the right edge")
        try:
            from fontTools.ttLib import TTFont
            font = TTFont(c.path("fonts/fangzhengchuyuan.ttf"))
            digit = font["hmtx"][font.getBestCmap()[ord("0")]][0] / font["head"].unitsPerEm * 40
        except Exception:  # noqa: BLE001 - the font check reports a broken font
            digit = 24
        end = x + 0.8 * guided[0] + 2 * digit  # the count starts at ten
        c.ok(end <= SCREEN_W, f"p_ui_guidedbullet.png: the guided count beside it ends at x {end:.0f}, off screen")
    # The shells' streak maps u across the stroke and v along the trail: soft across the width,
    # the same along the height, or the trail fades at its ends as well as with age.
    a = rgba(c, "flygame/tail.png") if os.path.isfile(c.path("flygame/tail.png")) else None
    if a is not None:
        alpha = a[..., 3]
        w = alpha.shape[1]
        c.ok(np.abs(alpha - alpha[alpha.shape[0] // 2]).max() <= 8, "flygame/tail.png: changes along its height")
        c.ok(alpha[:, w // 2].min() >= 200 and alpha[:, [0, w - 1]].max() <= 60,
             "flygame/tail.png: not opaque in the middle and soft at both sides")


def check_pages(c):
    """Pictures the drawing page, the albums and the title bars place at fixed points."""
    def size(rel):
        return image_size(c.path(rel)) if os.path.isfile(c.path(rel)) else None

    left = rgba(c, "draw/image/d_left_icon.png") if size("draw/image/d_left_icon.png") else None
    if left is not None:
        # its left edge is at x = -150
        c.ok(left.shape[1] > 150 and left[:, :150, 3].max() <= 8,
             "draw/image/d_left_icon.png: the arrow is not drawn right of its first 150 px (off screen)")
    for rel in ["draw/image/d_pen.png"] + [f"draw/image/d_penpoint_{k:04d}.png" for k in range(1, 8)]:
        a = rgba(c, rel) if size(rel) else None
        if a is None:
            continue
        h, w = a.shape[:2]
        # anchored (0.8, 0.2) at the finger; the paint lands 240 left of and 180 above it
        c.ok(abs(0.8 * w - 240) <= 12 and abs(0.8 * h - 180) <= 12,
             f"{rel}: {w} x {h} puts the top-left corner {0.8 * w:.0f}, {0.8 * h:.0f} from the finger, not 240, 180")
        c.ok(a[:12, :12, 3].max() > 128, f"{rel}: the tip is not at the top-left corner")
    for rel in ("draw/image/d_choose_draw.png", "draw/image/d_choose_camera.png"):
        wh = size(rel)
        if wh:  # two of them at scale 2, stacked 250 apart
            c.ok(4 * wh[1] + 250 <= SCREEN_H and 2 * wh[0] <= SCREEN_W, f"{rel}: {wh} at scale 2 does not fit twice on screen")
    swatch, marker = size("draw/image/d_white.png"), size("draw/image/d_hover.png")
    if swatch and marker:
        c.ok(swatch == marker, f"draw/image/d_hover.png is {marker}, not the swatch's size {swatch}")
        c.ok(swatch[1] <= 200 and swatch[0] <= 265, f"draw/image/d_white.png: {swatch} runs off the bottom or into its neighbour")
    replay = size("flygame/gui/w_replay.png")
    if replay:
        c.ok(1747 + replay[0] <= SCREEN_W, f"flygame/gui/w_replay.png: {replay[0]} px from x 1747 runs off the right edge")
    # the result layer's grade word at x 948 between the shell badge (752) and the coin badge (1133)
    badge = size("flygame/gui/w_star_1.png")
    for k in range(1, 5):
        word = size(f"flygame/gui/w_word_{k}.png")
        if badge and word:
            gap = 2 * (min(948 - 752, 1133 - 948) - badge[0] / 2)
            c.ok(word[0] <= gap, f"flygame/gui/w_word_{k}.png: {word[0]} px wide runs under the badges ({gap:.0f} between them)")
    check_placements(c, size)
    for rel in PAGE_TITLES + tuple(f"flygame/gui/w_word_{k}.png" for k in range(1, 5)):
        a = rgba(c, rel) if size(rel) else None
        if a is not None:
            c.ok(a.shape[0] <= 140 and max(a[0, :, 3].max(), a[-1, :, 3].max()) <= 8,
                 f"{rel}: the title is cut at the picture's top or bottom edge, or too tall for its bar")


def check_placements(c, size):
    """Pictures whose fixed placement decides whether they show whole."""
    board, icon = size("moreapp/more_board.png"), size("moreapp/more_icon_default.png")
    if board and icon:
        # hung at anchor (0.52, 0.67), scale 0.8, 30 px above the top edge; the icon's centre is
        # 130 px up from the board's bottom
        shown = (SCREEN_H - (SCREEN_H + 30 - 0.67 * 0.8 * board[1])) / 0.8
        c.ok(130 + icon[1] / 2 <= shown,
             f"moreapp/more_board.png: {board[1]} px high shows its bottom {shown:.0f} px, the icon slot reaches {130 + icon[1] / 2:.0f}")
    share = size("draw/image/d_wxshare.png")
    if share:  # scale 1.5, centred 125 px from the right edge
        c.ok(0.75 * share[0] <= 125, f"draw/image/d_wxshare.png: {share[0]} px wide at scale 1.5 runs off the right edge")
    play = size("memorycard/image/c_play_normal.png")
    if play:  # 210 px lower during play, where it skips the object: some of it must show
        c.ok(135 - 210 + play[1] / 2 >= 20, f"memorycard/image/c_play_normal.png: {play[1]} px high hides below the screen during play")
    for level in range(5):
        info = c.plist(f"memorycard/image/c_objectinfo{level}.plist") or {}
        ys = {e.get("positionY") for arr in info.values() if isinstance(arr, list) for e in arr
              if isinstance(e, dict) and e.get("tag") in (1203, 1204)}
        for y in sorted(y for y in ys if isinstance(y, (int, float))):
            # the play button sits at (1009, 135); the word (size 100 at scale 1.5) has its
            # baseline about 0.36 of its 150 px under its centre
            if play:
                c.ok(135 + play[1] / 2 <= y - 0.36 * 150,
                     f"c_objectinfo{level}.plist: the English word at y {y:.0f} sits on the play button ({play[1]} px high)")
    # album panels: 845 apart in a 4388 high content whose last panel centre is 504 above its bottom
    for k in range(1, 6):
        rel = f"memorycardachieve/image/c_bg_0{k}.png"
        wh = size(rel)
        if wh:
            need = 1008 if k == 5 else 845
            c.ok(wh[0] >= SCREEN_W and wh[1] >= need, f"{rel}: {wh} leaves black beside or between the album's panels (needs {SCREEN_W} x {need})")
    for rel in ("forparents/image/t_wordbg.png", "forparents/image/t_words.png"):
        wh = size(rel)
        if wh:  # centred on the screen
            c.ok(wh[0] >= SCREEN_W, f"{rel}: {wh[0]} px wide leaves black at the sides of the parents' page")


def check_compressed(c):
    """Every ASTC copy is a 2-D file of whole blocks, the size of the PNG beside it."""
    for d, _dirs, names in os.walk(c.root):
        for n in sorted(names):
            if not n.endswith(".astc"):
                continue
            rel = os.path.relpath(os.path.join(d, n), c.root)
            png = os.path.join(d, n[:-5] + ".png")
            if not c.ok(os.path.isfile(png), f"{rel}: no PNG beside it"):
                continue
            with open(os.path.join(d, n), "rb") as f:
                data = f.read()
            if not c.ok(len(data) >= 16 and data[:4] == b"\x13\xab\xa1\x5c", f"{rel}: not an ASTC file"):
                continue
            bx, by, bz = data[4], data[5], data[6]
            w, h, z = (int.from_bytes(data[7 + 3 * i:10 + 3 * i], "little") for i in range(3))
            blocks = -(-w // bx) * -(-h // by)
            c.ok(bz == 1 and z == 1, f"{rel}: not 2-D ({bx} x {by} x {bz}, depth {z})")
            c.ok(len(data) == 16 + 16 * blocks, f"{rel}: {len(data) - 16} bytes of blocks, {16 * blocks} expected")
            c.ok(image_size(png) == (w, h), f"{rel}: {w} x {h}, its PNG {image_size(png)}")


def check_budgets(c):
    total = 0
    for p in PRELOADED:
        if os.path.isfile(c.path(p)):
            w, h = image_size(c.path(p))
            total += w * h * texture_bytes_per_pixel(c.path(p), w, h)
    size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(c.root) for f in fs)
    c.ok(total < TEXTURE_BUDGET, f"preloaded textures take {total / 2**20:.1f} MiB (budget {TEXTURE_BUDGET / 2**20:.0f} MiB)")
    c.ok(size < FOLDER_BUDGET, f"asset folder is {size / 1e6:.1f} MB (budget 150 MB)")
    return total, size


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    c = Checker(os.path.abspath(sys.argv[1]))
    if not os.path.isdir(c.root):
        print(f"assets_check: no asset folder at {c.root}")
        return 1
    check_paths(c)
    frames_of, seen = check_sheets(c)
    check_objects(c, frames_of, seen)
    check_particles(c)
    check_sounds(c)
    check_speech(c)
    check_font(c)
    check_more(c)
    check_strips(c)
    check_hud(c)
    check_pages(c)
    check_compressed(c)
    tex, size = check_budgets(c)
    for f in c.failures:
        print("FAIL:", f)
    print(f"assets_check: preloaded textures {tex / 2**20:.1f} MiB, folder {size / 1e6:.1f} MB")
    print(f"assets_check: {c.passed} passed, {len(c.failures)} failed")
    return 1 if c.failures else 0


if __name__ == "__main__":
    sys.exit(main())
