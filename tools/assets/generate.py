#!/usr/bin/python3
"""Builds the whole asset folder from packages, deterministically.

usage: generate.py <out-dir> [--force]

Work is split into independent jobs (one per sheet, picture group or sound) run in a process
pool; each returns its files as bytes and the parent writes them in sorted order, so the
result does not depend on scheduling. A stamp holding a hash of every input (this folder's
sources, the catalogue lists, the npm lock file, the font and tool versions) lets an unchanged
tree be skipped.
"""

import hashlib
import io
import json
import math
import multiprocessing
import os
import plistlib
import shutil
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, HERE)

import numpy as np  # noqa: E402
from PIL import Image, ImageFilter  # noqa: E402

import art  # noqa: E402
import atlas  # noqa: E402
import audio  # noqa: E402
import catalogue  # noqa: E402
import shapes  # noqa: E402
from words import DANGER, HAZARDS, LEVELS, THEMES, all_words  # noqa: E402

WORD_SIZE = 380  # canvas of word pictures, puzzle pictures and their pieces
ALBUM_SIZE = 200  # album cells are shown at 200 px on their longer side
FONT_SRC = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"
PUZZLE_CENTRE = (969.0, 560.0)
# The English word (a 150 px line) sits between the picture's bottom (370) and the play button,
# which must still peek 28 px above the bottom edge when it moves 210 down during play.
ENGLISH_SLOT_Y = 310
# The Chinese word (glyphs about 63 px under and 72 px over its centre) sits between the
# picture's top (733 at the most) and the bottom of the album medal hanging from the top bar
# (902 at the bottom of its swing).
CHINESE_SLOT_Y = 818
MORE_BOARD = (300, 400)
PLAY_SIZE = 206


# ------------------------------------------------------------------ word pictures

def word_frame(src, k, size=WORD_SIZE):
    """Frame k (1 = the still picture) of a word's little animation."""
    poses = {1: {}, 2: dict(rot=-8, sx=1.04, sy=0.96), 3: dict(rot=8, sx=0.97, sy=1.03, dy=-0.02),
             4: dict(rot=0, sx=1.06, sy=0.94, dy=0.02)}
    return art.picture(src, size, **poses[k])


def silhouette(img, fill=(150, 150, 160)):
    a = img.getchannel("A")
    sil = Image.new("RGBA", img.size, fill + (255,))
    sil.putalpha(a)
    edge = a.filter(ImageFilter.MaxFilter(5))
    out = Image.new("RGBA", img.size, (110, 110, 120, 0))
    out.putalpha(edge)
    out.alpha_composite(sil)
    return out


def piece_masks(img, n, seed):
    """Splits the picture into n jigsaw-like pieces along wavy cuts through its opaque part."""
    a = np.array(img.getchannel("A"))
    ys, xs = np.nonzero(a > 16)
    x0, x1, y0, y1 = xs.min(), xs.max(), ys.min(), ys.max()
    h, w = a.shape
    yy, xx = np.mgrid[0:h, 0:w]
    ph = (seed % 7) * 0.9
    if n == 2:
        cut = (x0 + x1) / 2 + 14 * np.sin(yy / 38.0 + ph)
        region = (xx >= cut).astype(int)
    else:
        cutx = x0 + (x1 - x0) * 0.5 + 12 * np.sin(yy / 36.0 + ph)
        cuty = y0 + (y1 - y0) * 0.5 + 12 * np.sin(xx / 34.0 + ph)
        region = np.where(xx < cutx, 0, np.where(yy < cuty, 1, 2))
    return [(region == i) for i in range(n)]


def apply_mask(img, mask):
    arr = np.array(img)
    arr[..., 3] = np.where(mask, arr[..., 3], 0)
    return Image.fromarray(arr, "RGBA")


def job_level_pictures(level):
    frames, contact = [], []
    for key, _en, _ch, _py, src, _hp, n in LEVELS[level]:
        for k in range(1, n + 1):
            name = f"{key}_0001.png" if k == 1 else f"{key}_0001_{k}.png"
            img = word_frame(src, k)
            frames.append((name, img))
    files = {}
    png, pl, _ = atlas.sheet(frames, f"p_s{level}_0001.png")
    files[f"public/pic/p_s{level}_0001.png"] = png
    files[f"public/pic/p_s{level}_0001.plist"] = pl
    # Small extra sheets: the level's theme badge (the big frames all live in _0001 so that every
    # loading target finds them with one sheet).
    extra = ["0002"] + (["0003"] if level == 3 else [])
    for e in extra:
        badge = art.render(240, 240, art.circle_button(240, [art.SKY, art.YELLOW, art.GREEN, art.DGREEN, art.BLUE][level - 1],
                                                       f'<g transform="translate(50,50) scale(3.9)">{art.source_inner(LEVELS[level][int(e[-1]) - 1][4])}</g>'))
        p2, l2, _ = atlas.sheet([(f"p_s{level}_{e}.png", badge)], f"p_s{level}_{e}.png")
        files[f"public/pic/p_s{level}_{e}.png"] = p2
        files[f"public/pic/p_s{level}_{e}.plist"] = l2
    return files, {f"p_s{level}_0001": frames}


def object_layout(level, num, key, en, ch, n_frames, n_pieces):
    cx, cy = PUZZLE_CENTRE

    def label(tag, word, shadow, x, y, z):
        return {"type": 2, "tag": tag, "zOrder": z, "word": word, "isShadow": shadow,
                "positionX": float(x), "positionY": float(y)}

    def piece(tag, img, z):
        return {"type": 1, "tag": tag, "zOrder": z, "img": img, "positionX": cx, "positionY": cy}

    entries = [
        {"type": 0, "tag": 1101, "zOrder": 3, "img": "c_1.png", "positionX": cx, "positionY": cy},
        dict(piece(1102, "c_2.png", 10), word=key, frame=n_frames),
        piece(1103, "c_3.png", 11),
        label(1202, ch, False, cx, CHINESE_SLOT_Y, 20),
        label(1201, ch, True, cx, CHINESE_SLOT_Y, 3),
        label(1203, en, True, cx, ENGLISH_SLOT_Y, 3),
        label(1204, en, False, cx, ENGLISH_SLOT_Y, 21),
    ]
    if n_pieces == 3:
        entries.append(piece(1104, "c_4.png", 12))
    return entries


def job_puzzle(level):
    frames, info, bodies_files = [], {}, {}
    for num, (key, en, ch, _py, src, _hp, n) in enumerate(LEVELS[level]):
        whole = word_frame(src, 1)
        n_pieces = 3 if (num + level) % 3 == 0 else 2
        frames.append((f"{key}_1.png", whole))
        bodies = {}
        for i, m in enumerate(piece_masks(whole, n_pieces, num + 7 * level)):
            p = apply_mask(whole, m)
            frames.append((f"{key}_{i + 2}.png", p))
            bodies[f"{key}_{i + 2}"] = shapes.convex_parts(np.array(p.getchannel("A")))
        info[f"obj{num}"] = object_layout(level, num, key, en, ch, n, n_pieces)
        bodies_files[f"memorycard/image/body/c_objectbody{level - 1}{num}.plist"] = plistlib.dumps(
            shapes.body_plist_dict(bodies), sort_keys=True)
    png, pl, _ = atlas.sheet(frames, f"c_s{level}_01.png")
    files = {f"memorycard/image/c_s{level}_01.png": png, f"memorycard/image/c_s{level}_01.plist": pl,
             f"memorycard/image/c_objectinfo{level - 1}.plist": plistlib.dumps(info, sort_keys=True)}
    files.update(bodies_files)
    return files, {f"c_s{level}_01": frames}


# The three trophies sit in a triangle 56-66 px from the set symbol's centre, on top of it: they are
# small, and the symbol is a badge with its name at the top and a tray for them below.
TROPHY_SIZE, SYMBOL_SIZE = 68, 250


def trophy(level, lit):
    cols = [art.SKY, art.YELLOW, art.GREEN, art.DGREEN, art.BLUE]
    col = cols[level - 1] if lit else "#c8c8c8"
    t = TROPHY_SIZE
    star = art.star_shape(t / 2, t / 2 + 1, t * 0.33, art.YELLOW if lit else "#e4e4e4")
    return art.render(t, t, f'<circle cx="{t / 2}" cy="{t / 2}" r="{t / 2 - 4}" fill="{col}" stroke="{art.INK}" stroke-width="4"/>{star}')


def set_symbol(level):
    s, c = SYMBOL_SIZE, SYMBOL_SIZE / 2
    col = [art.SKY, art.YELLOW, art.GREEN, art.DGREEN, art.BLUE][level - 1]
    tray = f'<circle cx="{c - 4}" cy="{c + 36}" r="{s * 0.3}" fill="#fff" opacity="0.45"/>'
    return art.render(s, s, art.circle_button(s, col, tray + art.text(c, 58, THEMES[level], 42, "#fff")))


def job_album(level):
    frames = []
    for key, _en, _ch, _py, src, _hp, _n in LEVELS[level]:
        img = art.picture(src, ALBUM_SIZE, fill=0.98)
        frames.append((f"{key}.png", img))
        frames.append((f"{key}2.png", silhouette(img)))
    frames.append((f"symbol_0{level}.png", set_symbol(level)))
    frames.append((f"thing_0{level}01.png", trophy(level, True)))
    frames.append((f"thing_0{level}02.png", trophy(level, False)))
    png, pl, _ = atlas.sheet(frames, f"c_s{level}_achieve.png")
    return ({f"memorycardachieve/image/c_s{level}_achieve.png": png,
             f"memorycardachieve/image/c_s{level}_achieve.plist": pl}, {f"c_s{level}_achieve": frames})


def job_level_data(level):
    enemys = [{"name_en": key, "name_ch": ch, "hp": hp, "frame": n}
              for key, _en, ch, _py, _src, hp, n in LEVELS[level]]
    sprites, num, hit = DANGER[level]
    data = {"wave": 10, "enemys": enemys, "danger": {"sprite": sprites, "num": num, "hitvalue": hit}}
    return {f"flygame/flygamelevel{level}.plist": plistlib.dumps(data, sort_keys=True)}, {}


# ------------------------------------------------------------------ actors

def job_hazards():
    frames = []
    for key in sorted(HAZARDS):
        src = HAZARDS[key]
        frames.append((f"danger_{key}_01.png", art.picture(src, 150, rot=-6, sy=0.94)))
        frames.append((f"danger_{key}_02.png", art.picture(src, 150, rot=6, sy=1.04)))
    png, pl, _ = atlas.sheet(frames, "dangeres.png")
    return {"flygame/dangeres.png": png, "flygame/dangeres.plist": pl}, {"dangeres": frames}


def job_mascot():
    frames = [("tuppo_standup01.png", art.tuppo("stand", 1))]
    for pose, n in (("hangout", 3), ("throw", 3), ("win", 2), ("fail", 2)):
        for k in range(1, n + 1):
            frames.append((f"tuppo_{pose}0{k}.png", art.tuppo("hang" if pose == "hangout" else pose, k)))
    png, pl, _ = atlas.sheet(frames, "tuppo_actions.png")
    return {"flygame/tuppo_actions.png": png, "flygame/tuppo_actions.plist": pl}, {"tuppo_actions": frames}


def bubble_img(size=300):
    return art.render(size, size, art.bubble(size))


def job_pop():
    size = 300
    frames = []
    for k in range(1, 6):
        r = size / 2 - 3
        c = size / 2
        drops = ""
        for i in range(10):
            a = math.radians(i * 36 + k * 7)
            d = r * (0.7 + 0.12 * k)
            s = max(2.0, 12 - 2 * k)
            drops += f'<circle cx="{c + d * math.cos(a):.1f}" cy="{c + d * math.sin(a):.1f}" r="{s:.1f}" fill="#fff" opacity="{1 - k * 0.15:.2f}"/>'
        ring = f'<circle cx="{c}" cy="{c}" r="{r * (0.9 + 0.05 * k):.1f}" fill="none" stroke="#fff" stroke-width="{8 - k:.1f}" stroke-dasharray="{30 - 4 * k} {10 + 6 * k}" opacity="{1 - k * 0.17:.2f}"/>'
        frames.append((f"baozha_000{k}.png", art.render(size, size, ring + drops)))
    frames.append(("s1_pao.png", bubble_img(size)))
    png, pl, _ = atlas.sheet(frames, "baozha.png")
    return {"flygame/baozha.png": png, "flygame/baozha.plist": pl, "flygame/s1/pic/s1_pao.png": atlas.png_bytes(bubble_img(size))}, {"baozha": frames}


def job_coins():
    frames = [(f"jinbi_{k}.png", art.render(80, 80, art.coin_shape(40, 40, 34, s))) for k, s in ((1, 1.0), (2, 0.55), (3, 0.15))]
    png, pl, _ = atlas.sheet(frames, "jinbi.png")
    return {"flygame/jinbi.png": png, "flygame/jinbi.plist": pl,
            "flygame/jinbi_0.png": atlas.png_bytes(art.render(64, 64, art.coin_shape(32, 32, 28)))}, {"jinbi": frames}


SHELL_COLOURS = ["#ef476f", "#ff9f1c", "#ffd23f", "#06d6a0", "#118ab2", "#3a86ff", "#9b5de5", "#f78fb3"]


def shell(col, variant):
    c = 24
    if variant == 1:
        core = f'<circle cx="{c}" cy="{c}" r="18" fill="{col}" stroke="{art.INK}" stroke-width="3"/>'
    elif variant == 2:
        core = art.star_shape(c, c + 1, 21, col, art.INK, 3)
    else:
        core = (f'<path d="M{c},{c + 17} C{c - 24},{c - 2} {c - 10},{c - 22} {c},{c - 9} C{c + 10},{c - 22} {c + 24},{c - 2} {c},{c + 17} Z" '
                f'fill="{col}" stroke="{art.INK}" stroke-width="3"/>')
    return art.render(48, 48, core + f'<circle cx="{c - 6}" cy="{c - 6}" r="4" fill="#fff" opacity="0.8"/>')


def job_shells():
    frames = [(f"paodan_{ci + 1:02d}{v:02d}.png", shell(col, v)) for ci, col in enumerate(SHELL_COLOURS) for v in (1, 2, 3)]
    png, pl, _ = atlas.sheet(frames, "paodans.png")
    return {"flygame/paodans.png": png, "flygame/paodans.plist": pl}, {"paodans": frames}


def vehicle_frames(kind):
    I = art.INK
    if kind == 1:  # submarine, 564 x 324, nose to the left; Tuppo looks out of the big window
        hole = '<circle cx="204" cy="178" r="72" fill="#000"/>'
        body = art.render(564, 324, f'<defs>{art.grad("g", "#ffe066", "#f4a300")}'
                          f'<mask id="win"><rect width="564" height="324" fill="#fff"/>{hole}</mask></defs>'
                          f'<g mask="url(#win)">'
                          f'<rect x="250" y="20" width="150" height="70" rx="24" fill="#ffb703" stroke="{I}" stroke-width="10"/>'
                          f'<rect x="30" y="62" width="490" height="250" rx="125" fill="url(#g)" stroke="{I}" stroke-width="10"/>'
                          f'<circle cx="410" cy="170" r="30" fill="#8ecae6" stroke="{I}" stroke-width="8"/>'
                          f'<circle cx="402" cy="162" r="8" fill="#fff"/>'
                          f'<path d="M500,110 L550,80 L550,260 L500,230 Z" fill="#fb8500" stroke="{I}" stroke-width="8"/></g>'
                          f'<circle cx="204" cy="178" r="76" fill="none" stroke="#adb5bd" stroke-width="14"/>'
                          f'<circle cx="204" cy="178" r="83" fill="none" stroke="{I}" stroke-width="5"/>'
                          f'<circle cx="204" cy="178" r="69" fill="none" stroke="{I}" stroke-width="4"/>')
        pipes = [(f"submarine_pipe0{k}.png", art.render(60, 120, f'<rect x="18" y="{10 + 6 * (k - 1)}" width="24" height="{100 - 6 * (k - 1)}" rx="8" fill="#adb5bd" stroke="{I}" stroke-width="6"/>'
                                                        f'<rect x="6" y="{8 + 6 * (k - 1)}" width="36" height="20" rx="6" fill="#ced4da" stroke="{I}" stroke-width="6"/>')) for k in range(1, 5)]
        turb = [(f"submarine_turbine0{k}.png", art.render(110, 160, "".join(
            f'<ellipse cx="55" cy="80" rx="{18 if k == 1 else 40}" ry="70" fill="#219ebc" stroke="{I}" stroke-width="6" transform="rotate({a} 55 80)"/>' for a in ((0,) if k == 1 else (0,)))
            + f'<circle cx="55" cy="80" r="16" fill="#ffb703" stroke="{I}" stroke-width="6"/>')) for k in (1, 2)]
        return [("submarine_body.png", body)] + pipes + turb
    if kind == 2:  # glider 618 x 422
        body = art.render(618, 422, f'<path d="M30,200 C120,60 480,40 600,150 L560,200 C420,150 200,170 30,200 Z" fill="{art.PINK}" stroke="{I}" stroke-width="10" stroke-linejoin="round"/>'
                          + "".join(f'<path d="M{x},{70 + abs(x - 300) / 6} L{x + 10},190" stroke="{I}" stroke-width="5"/>' for x in (150, 250, 350, 450))
                          + f'<rect x="240" y="250" width="140" height="90" rx="30" fill="{art.SKY}" stroke="{I}" stroke-width="8"/>'
                          f'<line x1="310" y1="190" x2="310" y2="250" stroke="{I}" stroke-width="8"/>')
        shadow = art.render(400, 60, '<ellipse cx="200" cy="30" rx="190" ry="24" fill="#000" opacity="0.25"/>')
        down = art.render(200, 90, f'<rect x="20" y="20" width="160" height="50" rx="25" fill="{art.YELLOW}" stroke="{I}" stroke-width="8"/>')
        return [("glider_body.png", body), ("glider_shadler.png", shadow), ("glider_down.png", down)]
    if kind == 3:  # car 668 x 208 (outer), inner part
        outs = []
        for k in (1, 2):
            wheels = "".join(f'<circle cx="{x}" cy="160" r="44" fill="#343a40" stroke="{I}" stroke-width="8"/>'
                             f'<circle cx="{x}" cy="160" r="18" fill="#ced4da"/>'
                             f'<line x1="{x - 16 * (1 if k == 1 else 0)}" y1="{160 - 16 * (0 if k == 1 else 1)}" x2="{x + 16 * (1 if k == 1 else 0)}" y2="{160 + 16 * (0 if k == 1 else 1)}" stroke="#495057" stroke-width="6"/>'
                             for x in (140, 520))
            outs.append((f"car_out0{k}.png", art.render(668, 208, f'<path d="M20,150 L40,60 L620,60 L650,150 Z" fill="{art.RED}" stroke="{I}" stroke-width="10" stroke-linejoin="round"/>'
                                                        f'<rect x="30" y="70" width="70" height="30" rx="10" fill="#fff3b0"/>' + wheels)))
        ins = [(f"car_in0{k}.png", art.render(420, 180, f'<path d="M40,170 L90,{30 + 4 * k} L330,{30 + 4 * k} L390,170 Z" fill="{art.SKY}" stroke="{I}" stroke-width="10" stroke-linejoin="round"/>'
                                              f'<line x1="210" y1="40" x2="210" y2="170" stroke="{I}" stroke-width="8"/>')) for k in (1, 2)]
        return outs + ins
    if kind == 4:  # tank 640 x 384
        body = art.render(640, 384, f'<rect x="40" y="170" width="560" height="110" rx="50" fill="{art.GREEN}" stroke="{I}" stroke-width="10"/>'
                          f'<rect x="190" y="24" width="270" height="176" rx="50" fill="#95d5b2" stroke="{I}" stroke-width="10"/>'
                          f'<rect x="30" y="230" width="580" height="120" rx="60" fill="#6c757d" stroke="{I}" stroke-width="10"/>'
                          + "".join(f'<circle cx="{x}" cy="200" r="10" fill="#ffd23f" stroke="{I}" stroke-width="4"/>' for x in (120, 320, 520)))
        wheels = [(f"tanke_wheel0{k}.png", art.render(100, 100, f'<circle cx="50" cy="50" r="44" fill="#495057" stroke="{I}" stroke-width="8"/>'
                                                      f'<circle cx="50" cy="50" r="18" fill="#ffd23f" stroke="{I}" stroke-width="6"/>'
                                                      + "".join(f'<circle cx="{50 + 30 * math.cos(math.radians(a + 45 * (k - 1))):.1f}" cy="{50 + 30 * math.sin(math.radians(a + 45 * (k - 1))):.1f}" r="6" fill="#adb5bd"/>' for a in (0, 90, 180, 270)))) for k in (1, 2)]
        barrels = [(f"tanke_barrel0{k}.png", art.render(260, 70, f'<rect x="{10 + 12 * (k - 1)}" y="18" width="{240 - 12 * (k - 1)}" height="34" rx="14" fill="#52b788" stroke="{I}" stroke-width="8"/>'
                                                       f'<rect x="{4 + 12 * (k - 1)}" y="8" width="40" height="54" rx="12" fill="#40916c" stroke="{I}" stroke-width="8"/>')) for k in (1, 2, 3)]
        return [("tanke_body.png", body)] + wheels + barrels
    body = art.render(708, 352, f'<path d="M40,190 C60,130 200,120 560,140 L660,60 L690,70 L660,190 C500,250 150,250 40,190 Z" fill="{art.BLUE}" stroke="{I}" stroke-width="10" stroke-linejoin="round"/>'
                      f'<path d="M300,190 L420,330 L470,320 L420,180 Z" fill="#8ecae6" stroke="{I}" stroke-width="8" stroke-linejoin="round"/>'
                      f'<path d="M320,150 L420,40 L460,50 L430,150 Z" fill="#8ecae6" stroke="{I}" stroke-width="8" stroke-linejoin="round"/>'
                      f'<circle cx="45" cy="190" r="18" fill="{art.YELLOW}" stroke="{I}" stroke-width="6"/>')
    barrel = art.render(180, 50, f'<rect x="8" y="10" width="164" height="30" rx="12" fill="#adb5bd" stroke="{I}" stroke-width="7"/>')
    return [("plane_body.png", body), ("plane_barrel.png", barrel)]


VEHICLES = {1: "s1/pic/submarine", 2: "s2/pic/glider", 3: "s3/pic/car", 4: "s4/pic/tanke", 5: "s5/pic/plane"}


def job_vehicle(kind):
    frames = vehicle_frames(kind)
    stem = VEHICLES[kind]
    png, pl, _ = atlas.sheet(frames, os.path.basename(stem) + ".png")
    return {f"flygame/{stem}.png": png, f"flygame/{stem}.plist": pl}, {os.path.basename(stem): frames}


# ------------------------------------------------------------------ home and dialogs

LEVEL_COLOURS = [art.SKY, art.YELLOW, art.GREEN, art.DGREEN, art.BLUE]
LEVEL_ICONS = ["1f433", "26f5", "1f353", "1f981", "1f98b"]


def level_button(level, size=280):
    c = size / 2
    emo = f'<g transform="translate({c - 70},{c - 96}) scale(3.9)">{art.emoji_inner(LEVEL_ICONS[level - 1])}</g>'
    return art.render(size, size, art.circle_button(size, LEVEL_COLOURS[level - 1], emo)
                      + f'<circle cx="{size - 50}" cy="50" r="36" fill="{art.ORANGE}" stroke="{art.INK}" stroke-width="6"/>'
                      + art.text(size - 50, 52, str(level), 46))


def cup_board():
    """The star cup: a cream plate with three empty star slots where the earned stars land."""
    body = art.panel(240, 120, "#fff3c4", r=50, gid="cup")
    # Slot centres match the star sprites the home screen places over the plate (their
    # centres at plate centre + (-62, 10), (2, 2), (64, 12), y up; each star sits 2 px low
    # in its picture), a little smaller so an earned star hides its slot.
    for cx, cy, r in ((58, 52, 28), (122, 60, 21), (184, 50, 28)):
        body += art.star_slot(cx, cy, r)
    return art.render(240, 120, body)


def job_home():
    f = [(f"home_levelbtn0{k}.png", level_button(k)) for k in range(1, 6)]
    f.append(("home_cup_bg.png", cup_board()))
    f.append(("home_cup_big.png", art.render(72, 72, art.star_shape(36, 38, 32))))
    f.append(("home_cup_small.png", art.render(56, 56, art.star_shape(28, 30, 24))))
    f.append(("home_lock.png", art.render(120, 150, f'<path d="M30,70 L30,45 C30,10 90,10 90,45 L90,70" stroke="{art.INK}" stroke-width="14" fill="none"/>'
                                          f'<path d="M30,70 L30,45 C30,10 90,10 90,45 L90,70" stroke="#adb5bd" stroke-width="7" fill="none"/>'
                                          f'<rect x="12" y="66" width="96" height="76" rx="16" fill="{art.YELLOW}" stroke="{art.INK}" stroke-width="7"/>'
                                          f'<circle cx="60" cy="98" r="9" fill="{art.INK}"/><rect x="56" y="100" width="8" height="24" fill="{art.INK}"/>')))
    f.append(("home_title.png", art.render(760, 220, art.panel(760, 220, art.ORANGE, r=90, gid="t") + art.text(380, 110, "图坡学单词", 110, "#fff"))))
    f.append(("home_title2.png", art.render(200, 200, f'<g transform="translate(10,10) scale(5)">{art.emoji_inner("1f98b")}</g>')))
    png, pl, _ = atlas.sheet(f, "home.png")
    lion = [(f"home_shizi0{k}.png", art.picture(("emoji", "1f981"), 240, rot=(-6, 0, 6)[k - 1])) for k in (1, 2, 3)]
    p2, l2, _ = atlas.sheet(lion, "home_shizi.png")
    return ({"home/home.png": png, "home/home.plist": pl, "home/home_shizi.png": p2, "home/home_shizi.plist": l2},
            {"home": f, "home_shizi": lion})


def toast_frames():
    f = [("tost_bg.png", art.render(1000, 720, art.panel(1000, 720, art.CREAM, r=70, sw=12, gid="tb")
                                    + '<rect x="60" y="140" width="880" height="520" rx="40" fill="#fff" opacity="0.6"/>'))]
    x_glyph = lambda s: (f'<path d="M{s * 0.34},{s * 0.34} L{s * 0.66},{s * 0.66} M{s * 0.66},{s * 0.34} L{s * 0.34},{s * 0.66}" '
                         f'stroke="#fff" stroke-width="{s / 9:.1f}" stroke-linecap="round"/>')
    f.append(("tost_exit_nomal.png", art.render(110, 110, art.circle_button(110, art.RED, x_glyph(110)))))
    f.append(("tost_exit_focus.png", art.render(110, 110, art.circle_button(110, art.lighten(art.RED, -0.25), x_glyph(110)))))
    f.append(("toast_need_bg.png", art.render(420, 110, art.panel(420, 110, "#ffe8a3", r=40, gid="n") + art.text(110, 55, "需要", 44, art.INK, "#fff", 4)
                                              + art.coin_shape(205, 55, 30))))
    f.append(("toast_miss_bg.png", art.render(420, 110, art.panel(420, 110, "#ffd6d6", r=40, gid="m") + art.text(110, 55, "还差", 44, art.INK, "#fff", 4)
                                              + art.coin_shape(205, 55, 30))))
    f.append(("toast_tolearn.png", art.render(300, 120, art.panel(300, 120, art.GREEN, r=50, gid="l") + art.text(150, 58, "去学习", 52))))
    f.append(("toast_confirm.png", art.render(300, 120, art.panel(300, 120, art.ORANGE, r=50, gid="c") + art.text(150, 58, "购买", 52))))
    titles = ["海滩开启", "草原开启", "森林开启", "天空开启", "涂色画画"]
    for i, t in enumerate(titles, 1):
        f.append((f"toast_title{i}.png", art.render(560, 130, art.panel(560, 130, LEVEL_COLOURS[min(i, 4)], r=60, gid=f"t{i}") + art.text(280, 64, t, 64))))
    return f


def job_toast():
    f = toast_frames()
    png, pl, _ = atlas.sheet(f, "toast.png")
    return ({"toastlayer/image/toast.png": png, "toastlayer/image/toast.plist": pl,
             "toastlayer/image/toast_jinbi.png": atlas.png_bytes(art.render(90, 90, art.coin_shape(45, 45, 40)))}, {"toast": f})


# ------------------------------------------------------------------ single pictures

def strip(w, h, color, top_amp, periods, base=0.35, dark=None, extra=""):
    """A horizontally seamless band: a wavy top edge (whole periods across the width) over a fill."""
    pts = []
    # A little past both sides: the outline then runs on across the edges instead of ending in
    # a cap, so side-by-side copies join without a notch.
    for i in range(-2, 99):
        x = w * i / 96
        y = h * base + top_amp * sum(math.sin(2 * math.pi * p * x / w + k) / (k + 1) for k, p in enumerate(periods))
        pts.append(f"{x:.1f},{y:.1f}")
    d = f"M{-w / 48:.1f},{h} L" + " L".join(pts) + f" L{w + w / 48:.1f},{h} Z"
    g = art.grad("s", art.lighten(color, 0.15), dark or art.lighten(color, -0.2))
    # Only the top edge gets an outline: the strips are tiled side by side, so the sides must not.
    top = "M" + " L".join(pts)
    return art.render(w, h, f'<defs>{g}</defs><path d="{d}" fill="url(#s)"/>'
                      f'<path d="{top}" fill="none" stroke="{art.lighten(color, -0.35)}" stroke-width="5"/>' + extra)


def mound(w, h, color, top):
    """A free-standing hill: a rounded hump from the bottom corners, its crest `top` of the height
    down from the top edge, outlined all round."""
    sw = 5
    y0 = h * top + sw
    d = (f"M{sw},{h} C{w * 0.12:.1f},{y0 + (h - y0) * 0.1:.1f} {w * 0.3:.1f},{y0:.1f} {w * 0.5:.1f},{y0:.1f} "
         f"C{w * 0.7:.1f},{y0:.1f} {w * 0.88:.1f},{y0 + (h - y0) * 0.1:.1f} {w - sw},{h} Z")
    g = art.grad("m", art.lighten(color, 0.2), art.lighten(color, -0.15))
    return art.render(w, h, f'<defs>{g}</defs><path d="{d}" fill="url(#m)" stroke="{art.lighten(color, -0.35)}" '
                            f'stroke-width="{sw}" stroke-linejoin="round"/>')


# Trees of the forest strip, SVG pixels of the 1920 x 700 picture: (x, kind, crown top). The
# strip's decorations sit on them: the bird on the crown at x 829, the tree hole and the
# caterpillar on the big trunk at x 1200.
FOREST_TREES = [(110, "pine", 170), (450, "round", 250), (829, "round", 222), (1200, "oak", 12), (1560, "pine", 150),
                (1830, "round", 270)]


def forest_trees(w=1920, h=740):
    """Taller than the 700 px the tree layout is drawn for: the extra ground at the bottom reaches
    under the dips of the road's top edge."""
    I = art.INK
    dy = h - 700
    ground = 610

    def tree(x, kind, top):
        if kind == "pine":
            trunk = f'<rect x="{x - 22}" y="{top + 200}" width="44" height="{ground - top - 180}" fill="#7f5539" stroke="{I}" stroke-width="5"/>'
            tiers = "".join(f'<path d="M{x},{top + i * 95} L{x + 95 + i * 30},{top + 150 + i * 95} L{x - 95 - i * 30},{top + 150 + i * 95} Z" '
                            f'fill="{art.lighten("#2d6a4f", 0.1 * i)}" stroke="{I}" stroke-width="5" stroke-linejoin="round"/>' for i in range(3))
            return trunk + tiers
        if kind == "round":
            r = 125
            return (f'<rect x="{x - 26}" y="{top + r}" width="52" height="{ground - top - r + 20}" fill="#7f5539" stroke="{I}" stroke-width="5"/>'
                    f'<circle cx="{x}" cy="{top + r}" r="{r}" fill="#52b788" stroke="{I}" stroke-width="5"/>'
                    f'<circle cx="{x - 40}" cy="{top + r - 40}" r="{r * 0.35:.0f}" fill="#74c69d"/>')
        # the old oak: a wide trunk under a broad crown
        lobes = ((x, top + 115, 115), (x - 140, top + 175, 95), (x + 140, top + 175, 95))
        crown = "".join(f'<circle cx="{cx}" cy="{cy}" r="{r}" fill="#40916c" stroke="{I}" stroke-width="5"/>' for cx, cy, r in lobes)
        crown += "".join(f'<circle cx="{cx}" cy="{cy}" r="{r - 5}" fill="#40916c"/>' for cx, cy, r in lobes)
        trunk = (f'<path d="M{x - 95},{ground + 20} C{x - 80},{ground - 80} {x - 85},{top + 260} {x - 80},{top + 160} '
                 f'L{x + 80},{top + 160} C{x + 85},{top + 260} {x + 80},{ground - 80} {x + 95},{ground + 20} Z" '
                 f'fill="#8b5e34" stroke="{I}" stroke-width="6" stroke-linejoin="round"/>'
                 + "".join(f'<path d="M{x + dx},{top + 300} q{6 * (1 if dx < 0 else -1)},120 0,{ground - top - 360}" stroke="#6f4518" '
                           f'stroke-width="5" fill="none"/>' for dx in (-45, 40)))
        return trunk + crown

    # Drawn at x - w, x and x + w: a tree that crosses an edge continues on the other side, so
    # the two copies of the strip meet without a seam.
    body = "".join(tree(x + k * w, kind, top) for k in (-1, 0, 1) for x, kind, top in FOREST_TREES)
    body += f'<rect y="{ground}" width="{w}" height="{h - ground}" fill="#74a57f"/>'
    body += f'<rect y="{ground}" width="{w}" height="8" fill="#588157"/>'
    return art.render(w, h, f'<g transform="translate(0,{dy})">{body}</g>')


def rainbow(w, h):
    """An arch standing on the hills: seven bands, straight legs down to the bottom edge."""
    cols = ["#ef476f", "#ff9f1c", "#ffd23f", "#06d6a0", "#118ab2", "#3a86ff", "#9b5de5"]
    band = 14
    cx = w / 2
    r0 = w / 2 - band / 2 - 2
    cy = r0 + band / 2 + 2
    arcs = "".join(f'<path d="M{cx - r:.1f},{h} V{cy:.1f} A{r:.1f},{r:.1f} 0 0 1 {cx + r:.1f},{cy:.1f} V{h}" '
                   f'fill="none" stroke="{c}" stroke-width="{band + 0.8}"/>'
                   for i, c in enumerate(cols) for r in [r0 - i * band])
    return art.render(w, h, f'<g opacity="0.9">{arcs}</g>')


def sky(w, h, top, bottom, extra=""):
    return art.render(w, h, f'<defs>{art.grad("k", top, bottom)}</defs><rect width="{w}" height="{h}" fill="url(#k)"/>' + extra)


def emo(code, size, **kw):
    return art.picture(("emoji", code), size, fill=0.96, **kw)


def drawn_pic(name, size):
    return art.picture(("draw", name), size, fill=0.96)


def labelled(w, h, color, label, size=None, gid="b"):
    return art.render(w, h, art.panel(w, h, color, gid=gid) + (art.text(w / 2, h / 2 - 2, label, size or int(h * 0.42)) if label else ""))


def grade_word(label):
    w, h = 270, 130
    size = min(96, int(250 / len(label)))
    return art.render(w, h, art.text(w / 2, h / 2, label, size, art.YELLOW, art.INK, 10))


def edge_card(color, code, label, gid):
    """A home button anchored a quarter of its height below the bottom edge: glyph and name go
    in the top three quarters."""
    n = 300
    k = 0.46
    g = n * k / 36
    return art.render(n, n, art.panel(n, n, color, r=60, gid=gid) +
                      f'<g transform="translate({(n - 36 * g) / 2:.1f},18) scale({g:.3f})">{art.emoji_inner(code)}</g>' +
                      art.text(n / 2, 196, label, 48))


def page_title(label):
    """A page title for a top bar about 124 high."""
    w, h, size = 520, 110, 74
    return art.render(w, h, art.text(w / 2, h / 2, label, size, art.YELLOW, art.INK, 9))


def pen_picture(tip):
    """The pen lies from the top-left corner (its tip, where the paint lands) down to the finger at
    (240, 180); tip=None draws the body, a colour draws the nib alone, laid over the body."""
    w, h = 300, 225
    ang = math.degrees(math.atan2(180, 240))
    if tip is None:
        body = (f'<rect x="60" y="-26" width="250" height="52" rx="16" fill="{art.CREAM}" stroke="{art.INK}" stroke-width="6"/>'
                f'<rect x="96" y="-26" width="22" height="52" fill="{art.ORANGE}"/>'
                f'<path d="M62,-22 L8,0 L62,22 Z" fill="#f2d2a0" stroke="{art.INK}" stroke-width="6" stroke-linejoin="round"/>')
    else:
        body = f'<path d="M34,-12 L4,0 L34,12 Z" fill="{tip}" stroke="{art.INK}" stroke-width="5" stroke-linejoin="round"/>'
    return art.render(w, h, f'<g transform="rotate({ang:.3f})">{body}</g>')


def choose_card(color, code, label):
    w, h = 230, 200
    return art.render(w, h, art.panel(w, h, color, r=40, sw=7, gid="a") +
                      f'<g transform="translate(55,8) scale({120 / 36:.3f})">{art.emoji_inner(code)}</g>' +
                      art.text(w / 2, 165, label, 36 if len(label) > 2 else 42))


def round_btn(size, color, glyph):
    return art.render(size, size, art.circle_button(size, color, glyph))


def glyph_emoji(code, size, k=0.55):
    s = size * k / 36
    o = (size - 36 * s) / 2
    return f'<g transform="translate({o:.1f},{o:.1f}) scale({s:.3f})">{art.emoji_inner(code)}</g>'


def pause_glyph(s):
    return (f'<rect x="{s * 0.33}" y="{s * 0.3}" width="{s * 0.12}" height="{s * 0.4}" rx="4" fill="#fff" stroke="{art.INK}" stroke-width="3"/>'
            f'<rect x="{s * 0.55}" y="{s * 0.3}" width="{s * 0.12}" height="{s * 0.4}" rx="4" fill="#fff" stroke="{art.INK}" stroke-width="3"/>')


def photo_frame(k, w=960, h=820):
    col = [art.ORANGE, art.PINK, art.SKY, art.GREEN, art.YELLOW, art.PURPLE, art.RED, art.BLUE, art.DGREEN, art.BROWN, "#ff70a6"][k - 1]
    dots = "".join(f'<circle cx="{x}" cy="{y}" r="14" fill="#fff" opacity="0.7"/>'
                   for x in range(60, w, 120) for y in (30, h - 30))
    return art.render(w, h, f'<path fill-rule="evenodd" d="M0,0 H{w} V{h} H0 Z M70,70 V{h - 70} H{w - 70} V70 Z" fill="{col}" stroke="{art.INK}" stroke-width="10"/>' + dots
                      + f'<g transform="translate(0,{h - 200})">' + glyph_emoji(LEVEL_ICONS[(k - 1) % 5], 200, 0.9) + '</g>')


def particle_dot(size, color="#ffffff", star=False):
    if star:
        return art.render(size, size, f'<polygon points="{art._star_points(size / 2, size / 2, size / 2 - 1, size / 5)}" fill="{color}"/>')
    return art.render(size, size, f'<defs><radialGradient id="d"><stop offset="0" stop-color="{color}" stop-opacity="1"/>'
                                  f'<stop offset="1" stop-color="{color}" stop-opacity="0"/></radialGradient></defs>'
                                  f'<circle cx="{size / 2}" cy="{size / 2}" r="{size / 2}" fill="url(#d)"/>')


def streak_strip(w, h):
    """The shells' motion streak runs u across the stroke and v along the trail, so the texture is
    soft across its width and the same all along its height: the trail fades only with age."""
    x = (np.arange(w) + 0.5) / w * 2 - 1
    alpha = np.clip(1.0 - np.abs(x), 0, 1) ** 1.6
    row = np.round(alpha * 255).astype(np.uint8)
    arr = np.zeros((h, w, 4), np.uint8)
    arr[..., :3] = 255
    arr[..., 3] = row[None, :]
    return Image.fromarray(arr, "RGBA")


STAR_SLOT = 60  # width and height of the HUD star and its empty slot


def star_socket(size):
    """An empty star slot: a sunken star the size of the HUD star that fills it."""
    c, r = size / 2, size * 0.44
    pts = art._star_points(c, size * 0.54, r, r * 0.48)
    return (f'<polygon points="{pts}" fill="#3d2410" opacity="0.45" stroke="{art.INK}" stroke-width="{r / 7:.1f}" '
            f'stroke-linejoin="round"/>'
            f'<polygon points="{art._star_points(c, size * 0.54 + 1.5, r * 0.8, r * 0.38)}" fill="none" stroke="#fff6e0" '
            f'stroke-width="1.5" opacity="0.6" stroke-linejoin="round"/>')


# The language switch hangs from the top edge: its pieces sit at fixed offsets from the switch node
# (dial face centre (-2, -81), pointer pivot (0, -6), labels at (-56, -59) and (58, -57), the
# highlight pivoting about (0, 0)). Every picture below draws its part so that it lands where the
# others expect it, in y-up node offsets converted to each picture's own pixels.
DIAL_CENTRE = (-2.0, -81.0)
DIAL_R = 104.0
DIAL_SPOT = (58.0, -57.0)  # the English label; the highlight turned by 90 degrees lands on the Chinese one
POINTER_PIVOT, POINTER_ANCHOR = (0.0, -6.0), (0.28, 0.69)
FG_CENTRE = (0.0, -63.0)


def language_switch():
    I = art.INK
    face = 2 * DIAL_R + 12

    def bg1():
        c = face / 2
        return art.render(int(face), int(face),
                          f'<defs><radialGradient id="lf" cx="0.5" cy="0.4" r="0.6"><stop offset="0" stop-color="#e3f4ff"/>'
                          f'<stop offset="1" stop-color="{art.SKY}"/></radialGradient></defs>'
                          f'<circle cx="{c}" cy="{c + 3}" r="{DIAL_R + 2}" fill="{I}" opacity="0.3"/>'
                          f'<circle cx="{c}" cy="{c}" r="{DIAL_R}" fill="url(#lf)"/>'
                          f'<line x1="{c}" y1="{c - DIAL_R + 8}" x2="{c}" y2="{c + DIAL_R - 8}" stroke="#fff" stroke-width="4" '
                          f'stroke-dasharray="6 10" opacity="0.7"/>')

    def bg2():
        # Anchor (0, 1): the picture's top-left corner is the pivot, so the spot sits at the
        # label's offset measured downwards from that corner.
        sx, sy = DIAL_SPOT[0], -DIAL_SPOT[1]
        return art.render(100, 100, f'<defs><radialGradient id="ls"><stop offset="0.55" stop-color="{art.YELLOW}"/>'
                                    f'<stop offset="1" stop-color="{art.YELLOW}" stop-opacity="0"/></radialGradient></defs>'
                                    f'<circle cx="{sx}" cy="{sy}" r="38" fill="url(#ls)"/>'
                                    f'<circle cx="{sx}" cy="{sy}" r="28" fill="none" stroke="{art.ORANGE}" stroke-width="4"/>')

    def fg():
        # Centred above the face: the rim's centre lies 2 px left of and 18 px below its own.
        w, h = 232, 268
        cx, cy = w / 2 + DIAL_CENTRE[0] - FG_CENTRE[0], h / 2 - (DIAL_CENTRE[1] - FG_CENTRE[1])
        return art.render(w, h, f'<circle cx="{cx}" cy="{cy}" r="{DIAL_R}" fill="none" stroke="{art.ORANGE}" stroke-width="10"/>'
                                f'<circle cx="{cx}" cy="{cy}" r="{DIAL_R + 5}" fill="none" stroke="{I}" stroke-width="5"/>'
                                f'<circle cx="{cx}" cy="{cy}" r="{DIAL_R - 5}" fill="none" stroke="{I}" stroke-width="3"/>'
                                f'<path d="M{cx - DIAL_R * 0.72:.1f},{cy + DIAL_R * 0.45:.1f} A{DIAL_R - 14},{DIAL_R - 14} 0 0 0 '
                                f'{cx + DIAL_R * 0.72:.1f},{cy + DIAL_R * 0.45:.1f}" fill="none" stroke="#fff" stroke-width="5" '
                                f'stroke-linecap="round" opacity="0.45"/>')

    def ptr():
        # Pivot at the anchor point; at 0 degrees the needle points at the English label, a
        # quarter turn clockwise points it at the Chinese one.
        w = h = 100
        px, py = POINTER_ANCHOR[0] * w, (1 - POINTER_ANCHOR[1]) * h
        dx, dy = DIAL_SPOT[0] - POINTER_PIVOT[0], -(DIAL_SPOT[1] - POINTER_PIVOT[1])
        n = math.hypot(dx, dy)
        ux, uy = dx / n, dy / n
        length = 44
        tx, ty = px + ux * length, py + uy * length
        nx, ny = -uy, ux
        needle = (f"M{px + nx * 9:.1f},{py + ny * 9:.1f} L{tx:.1f},{ty:.1f} L{px - nx * 9:.1f},{py - ny * 9:.1f} Z")
        return art.render(w, h, f'<path d="{needle}" fill="{art.RED}" stroke="{I}" stroke-width="4" stroke-linejoin="round"/>'
                                f'<circle cx="{px:.1f}" cy="{py:.1f}" r="13" fill="{art.YELLOW}" stroke="{I}" stroke-width="4"/>'
                                f'<circle cx="{px - 3:.1f}" cy="{py - 3:.1f}" r="4" fill="#fff" opacity="0.8"/>')

    return {"bg1": bg1, "bg2": bg2, "fg": fg, "ptr": ptr,
            "chinese": lambda: art.render(64, 60, art.text(32, 31, "中", 42, "#fff", I, 6)),
            "english": lambda: art.render(72, 60, art.text(36, 31, "EN", 34, "#fff", I, 6))}


def lion(kind, k):
    """The puzzle page's lion: emoji head on a drawn body; waves in the intro, cheers on success."""
    right = {"intro": (-40, -70, -100, -70, -40), "success": (-50, -30, -50), "fail": (60, 70, 60)}[kind][k - 1]
    left = {"intro": (150,) * 5, "success": (-130, -150, -130), "fail": (120, 110, 120)}[kind][k - 1]

    def arm(x, y, angle):
        ex, ey = x + 100 * math.cos(math.radians(angle)), y + 100 * math.sin(math.radians(angle))
        return (f'<line x1="{x}" y1="{y}" x2="{ex:.0f}" y2="{ey:.0f}" stroke="{art.INK}" stroke-width="36" stroke-linecap="round"/>'
                f'<line x1="{x}" y1="{y}" x2="{ex:.0f}" y2="{ey:.0f}" stroke="#f4a300" stroke-width="24" stroke-linecap="round"/>')

    body = (f'<ellipse cx="180" cy="320" rx="96" ry="86" fill="#f4a300" stroke="{art.INK}" stroke-width="8"/>'
            f'<ellipse cx="180" cy="335" rx="58" ry="52" fill="#ffe0a3"/>' + arm(100, 270, left) + arm(260, 270, right))
    tilt = {"intro": 0, "success": (-6, 6, -6)[k - 1] if kind == "success" else 0, "fail": (8, 4, 8)[k - 1] if kind == "fail" else 0}[kind]
    head = f'<g transform="rotate({tilt} 180 150) translate(75,45) scale(5.8)">{art.emoji_inner("1f981")}</g>'
    extra = '<path d="M140,175 q-8,16 0,22 q8,-6 0,-22 Z" fill="#8ecae6"/>' if kind == "fail" else ""
    if kind == "success":
        extra = art.star_shape(60, 50, 28) + art.star_shape(300, 60, 22)
    return art.render(360, 420, body + head + extra)


def tuppo_run(k):
    img = art.tuppo("hang", (1, 2, 3, 2, 1, 2, 3, 2, 1)[k - 1])  # a steady wave, bouncing
    canvas = Image.new("RGBA", (260, 260), (0, 0, 0, 0))
    dy = int(12 * math.sin(k * math.pi / 4.5))
    canvas.alpha_composite(img.resize((200, 220)), (30, 20 + dy))
    return canvas


def more_icon(k):
    codes = ["1f98a", "1f430", "1f431", "1f436", "1f437", "1f42d", "1f414", "1f984", "1f680", "1f6f8", "1f69c", "1f682", "1f3b2", "1f3af"]
    cols = [art.ORANGE, art.PINK, art.SKY, art.GREEN, art.YELLOW, art.PURPLE, art.RED]
    return art.render(180, 180, art.panel(180, 180, cols[(k - 1) % len(cols)], r=40, gid="i") + glyph_emoji(codes[k - 1], 180, 0.62))


MORE_APPS = [("小狐狸数数", "count"), ("兔子拼音", "pinyin"), ("小猫画画", "paint"), ("小狗认颜色", "colours"),
             ("小猪学形状", "shapes"), ("老鼠找不同", "spot"), ("小鸡听儿歌", "songs"), ("独角兽故事", "stories"),
             ("火箭认星星", "stars"), ("飞碟拼图", "jigsaw"), ("拖拉机农场", "farm"), ("小火车识字", "train"),
             ("骰子算术", "dice"), ("飞镖认数字", "numbers")]


def single_pictures():
    """path -> zero-argument drawing function returning an image (or JPEG bytes for .jpg)."""
    P = {}
    C, I = art, art.INK
    # drawing page
    for k in (1, 2, 3):
        P[f"draw/image/d_Camera000{k}.png"] = lambda k=k: round_btn(150, [C.SKY, C.lighten(C.SKY, -0.2), C.lighten(C.SKY, 0.3)][k - 1], glyph_emoji("1f4f7", 150))
    pen_cols = [("red", "#ff0000", "红色"), ("orange", "#ff6100", "橙色"), ("yellow", "#ffff00", "黄色"), ("green", "#00ff00", "绿色"),
                ("cyan", "#00ffff", "青色"), ("blue", "#0000ff", "蓝色"), ("purple", "#8b00ff", "紫色")]
    for i, (n, col, ch) in enumerate(pen_cols):
        P[f"draw/image/d_{n}.png"] = lambda n=n, col=col: art.render(260, 110, art.panel(260, 110, col, r=50, gid="c") + art.text(130, 54, n, 50))
        P[f"draw/image/d_penpoint_000{i + 1}.png"] = lambda col=col: pen_picture(col)
    P["draw/image/d_pen.png"] = lambda: pen_picture(None)
    P["draw/image/d_orange_edit.png"] = lambda: round_btn(140, C.ORANGE, glyph_emoji("270f", 140))
    # drawn at scale 2 and stacked 250 apart: two of them must stay inside 1080
    P["draw/image/d_choose_camera.png"] = lambda: choose_card(C.SKY, "1f4f7", "拍照画画")
    P["draw/image/d_choose_draw.png"] = lambda: choose_card(C.PINK, "1f3a8", "涂色")
    # swatch and marker share a top-left corner 200 above the bottom edge: same size, at most 200 high
    P["draw/image/d_hover.png"] = lambda: art.render(190, 190, f'<circle cx="95" cy="95" r="87" fill="none" stroke="#fff" stroke-width="12"/>'
                                                             f'<circle cx="95" cy="95" r="87" fill="none" stroke="{I}" stroke-width="5"/>')
    P["draw/image/d_white.png"] = lambda: art.render(190, 190, '<path d="M95,18 C142,18 174,50 174,95 C174,142 135,174 95,174 C50,174 16,142 16,95 C16,56 50,18 95,18 Z" fill="#fff" stroke="#ddd" stroke-width="4"/>')
    # placed with its left edge at x = -150: only the right part is on screen
    P["draw/image/d_left_icon.png"] = lambda: art.render(300, 140, f'<g transform="translate(160,0)">{art.arrow(140, C.GREEN, "left")}</g>')
    P["draw/image/d_right_icon.png"] = lambda: art.render(140, 140, art.arrow(140, C.GREEN, "right"))
    P["draw/image/d_switch1.png"] = lambda: round_btn(140, C.YELLOW, glyph_emoji("1f58c", 140))
    P["draw/image/d_switch2.png"] = lambda: round_btn(140, C.lighten(C.YELLOW, -0.2), glyph_emoji("1f58c", 140))
    # at scale 1.5 centred 125 px from the right edge: at most 166 px wide stays on screen
    P["draw/image/d_wxshare.png"] = lambda: labelled(160, 96, C.GREEN, "分享", 46)
    P["draw/image/d_zi_cggg.png"] = lambda: labelled(600, 160, C.ORANGE, "画好啦！真棒！", 70)
    # shooting game
    P["flygame/bullet.png"] = lambda: shell(SHELL_COLOURS[0], 1)
    P["flygame/dapao.png"] = lambda: particle_dot(64, "#ffd166")
    P["flygame/f_xuetiao01.png"] = lambda: art.render(200, 26, f'<rect x="2" y="2" width="196" height="22" rx="11" fill="{C.GREEN}"/>')
    P["flygame/f_xuetiao02.png"] = lambda: art.render(208, 34, f'<rect x="3" y="3" width="202" height="28" rx="14" fill="none" stroke="{I}" stroke-width="5"/>')
    P["flygame/g_miaozhun.png"] = lambda: art.render(120, 120, f'<circle cx="60" cy="60" r="48" fill="none" stroke="{C.RED}" stroke-width="8"/>'
                                                             f'<path d="M60,4 V36 M60,84 V116 M4,60 H36 M84,60 H116" stroke="{C.RED}" stroke-width="8" stroke-linecap="round"/>')
    P["flygame/pao.png"] = lambda: art.render(40, 40, art.bubble(40))
    P["flygame/ship.png"] = lambda: round_btn(110, C.CREAM, "")
    P["flygame/ship_paoguan.png"] = lambda: art.render(120, 40, '<rect x="0" y="10" width="120" height="20" fill="#888"/>')
    P["flygame/shippos.png"] = lambda: art.render(80, 80, f'<circle cx="40" cy="40" r="32" fill="{C.YELLOW}" opacity="0.5" stroke="{I}" stroke-width="4"/>')
    P["flygame/tail.png"] = lambda: streak_strip(32, 16)
    P["flygame/xing2.png"] = lambda: particle_dot(48, "#ffffff", star=True)
    P["flygame/xing4.png"] = lambda: particle_dot(40, "#ffe066", star=True)
    P["flygame/xingxing.png"] = lambda: particle_dot(32, "#ffffff", star=True)
    gui = {"close": (C.RED, None), "gift": (C.PINK, "1f381"), "home": (C.ORANGE, "house"), "musice": (C.SKY, "1f3b5"), "pause": (C.GREEN, "pause")}
    for n, (col, g) in gui.items():
        for k in (1, 2):
            c2 = col if k == 1 else C.lighten(col, -0.25)
            def f(c2=c2, g=g):
                if g == "house":
                    gl = art.house_glyph(130)
                elif g == "pause":
                    gl = pause_glyph(130)
                elif g is None:
                    gl = (f'<path d="M44,44 L86,86 M86,44 L44,86" stroke="#fff" stroke-width="14" stroke-linecap="round"/>')
                else:
                    gl = glyph_emoji(g, 130)
                return round_btn(130, c2, gl)
            P[f"flygame/gui/{n}_{k}.png" if n == "close" else f"flygame/gui/{n}0{k}.png"] = f
    P["flygame/gui/w_bg.png"] = lambda: art.render(1100, 820, art.panel(1100, 820, C.CREAM, r=90, sw=14, gid="w"))
    P["flygame/gui/w_home.png"] = lambda: round_btn(180, C.ORANGE, art.house_glyph(180))
    P["flygame/gui/w_next.png"] = lambda: art.render(180, 180, art.arrow(180, C.GREEN, "right"))
    # the drawing page puts its left edge at x = 1747: at most 173 wide
    P["flygame/gui/w_replay.png"] = lambda: round_btn(170, C.SKY, f'<g transform="scale({170 / 180:.4f})"><path d="M120,70 A40,40 0 1 0 128,100" stroke="#fff" stroke-width="16" fill="none" stroke-linecap="round"/>'
                                                                    f'<path d="M104,52 L136,60 L120,88 Z" fill="#fff"/></g>')
    P["flygame/gui/w_reward_big.png"] = lambda: art.render(170, 170, art.star_shape(85, 90, 78))
    P["flygame/gui/w_reward_small.png"] = lambda: art.render(130, 130, art.star_shape(65, 69, 58))
    P["flygame/gui/w_star_1.png"] = lambda: art.render(100, 100, art.star_shape(50, 53, 44))
    P["flygame/gui/w_star_2.png"] = lambda: art.render(100, 100, art.star_shape(50, 53, 44, "#e0e0e0", "#9e9e9e"))
    # grade 1 earns three stars, grade 4 none; the word sits between the two badges 380 apart
    for k, t in enumerate(["太厉害了", "真棒", "不错哦", "再试试"], 1):
        P[f"flygame/gui/w_word_{k}.png"] = lambda t=t: grade_word(t)
    # scenery, level 1 (sea floor)
    P["flygame/s1/pic/g1_bg.png"] = lambda: sky(1280, 720, "#48cae4", "#023e8a", "".join(
        f'<path d="M{x},0 L{x + 60},0 L{x - 120},720 L{x - 220},720 Z" fill="#fff" opacity="0.06"/>' for x in range(100 - 1280, 1280 + 256, 256)))
    P["flygame/s1/pic/g1_xiaoshan2.png"] = lambda: strip(1920, 320, "#0077b6", 40, (2, 3, 5))
    P["flygame/s1/pic/g1_shanqiu.png"] = lambda: strip(1920, 200, "#e9c46a", 26, (3, 4), base=0.4)
    P["flygame/s1/pic/g1_shanqiu2.png"] = lambda: strip(1920, 130, "#f4a261", 16, (4, 6), base=0.35)
    P["flygame/s1/pic/g1_shanhu1.png"] = lambda: emo("1fab8", 220)
    P["flygame/s1/pic/g1_shanhu2.png"] = lambda: emo("1fab8", 160, sx=-1)
    P["flygame/s1/pic/g1_shuicao1.png"] = lambda: drawn_pic("seaweed", 260)
    P["flygame/s1/pic/g1_shuicao2.png"] = lambda: drawn_pic("seaweed", 180)
    P["flygame/s1/pic/g1_shitou.png"] = lambda: emo("1faa8", 150)
    P["flygame/s1/pic/g1_xia.png"] = lambda: emo("1f990", 120)
    P["flygame/s1/pic/g1_xiaoyu.png"] = lambda: emo("1f41f", 120, sx=-1)
    # loose decorations, not tiled: closed mounds rather than bands with cut sides
    P["flygame/s1/pic/g1_xiaoshan.png"] = lambda: mound(640, 260, "#2a9d8f", 0.5)
    P["flygame/s1/pic/g1_xiaoshan_covers.png"] = lambda: mound(640, 140, "#e9c46a", 0.4)
    bubbles = lambda w, h: art.render(w, h, "".join(f'<g transform="translate({x},{y})">{art.bubble(r * 2)}</g>' for x, y, r in ((w * 0.3, h * 0.7, w * 0.22), (w * 0.5, h * 0.35, w * 0.16), (w * 0.2, h * 0.08, w * 0.1))))
    P["flygame/s1/pic/g1_xiaoyu_qipao.png"] = lambda: bubbles(80, 160)
    P["flygame/s1/pic/g1_qipao.png"] = lambda: bubbles(110, 220)
    P["flygame/s1/pic/s1_pao.png"] = None  # made with the pop sheet
    # level 2 (beach)
    P["flygame/s2/pic/g2_bg1.png"] = lambda: sky(1920, 1080, "#8ecae6", "#d8f3ff",
                                               f'<defs>{art.grad("sea", "#48cae4", "#0077b6")}</defs>'
                                               '<rect y="250" width="1920" height="830" fill="url(#sea)"/>'
                                               '<rect y="250" width="1920" height="6" fill="#fff" opacity="0.5"/>'
                                               + "".join(f'<path d="M{(x + (y // 40) * 60) % 1920 + k * 1920},{y} q40,-20 80,0" stroke="#fff" stroke-width="5" fill="none" opacity="0.55"/>'
                                                         for x in range(0, 1920, 240) for y in (300, 350) for k in (-1, 0)))
    P["flygame/s2/pic/g2_bg2.png"] = lambda: strip(1920, 732, "#f6d186", 22, (2, 5), base=0.06, dark="#e9b96e")
    P["flygame/s2/pic/g2_beike.png"] = lambda: drawn_pic("shell", 140)
    P["flygame/s2/pic/g2_beike2.png"] = lambda: emo("1f41a", 120)
    P["flygame/s2/pic/g2_chanzi.png"] = lambda: art.render(160, 160, f'<g transform="rotate(-30 80 80)"><rect x="72" y="10" width="16" height="90" rx="6" fill="{C.BROWN}" stroke="{I}" stroke-width="5"/>'
                                                                      f'<path d="M45,95 L115,95 L105,150 L55,150 Z" fill="{C.RED}" stroke="{I}" stroke-width="6" stroke-linejoin="round"/></g>')
    P["flygame/s2/pic/g2_chengbao.png"] = lambda: art.render(300, 260, "".join(
        f'<rect x="{x}" y="{y}" width="{w}" height="{260 - y - 4}" fill="#f4d58d" stroke="#bc8a3c" stroke-width="6"/>'
        f'<path d="M{x},{y} h{w / 5} v-16 h{w / 5} v16 h{w / 5} v-16 h{w / 5} v16 h{w / 5}" fill="#f4d58d" stroke="#bc8a3c" stroke-width="6"/>'
        for x, y, w in ((20, 120, 80), (200, 120, 80), (90, 60, 120))) + '<path d="M140,200 a10,10 0 0 1 20,0 v56 h-20 Z" fill="#bc8a3c"/>'
        '<path d="M150,60 V10 L180,22 L150,34" stroke="#bc8a3c" stroke-width="5" fill="#ef476f"/>')
    P["flygame/s2/pic/g2_haixing.png"] = lambda: drawn_pic("starfish", 140)
    P["flygame/s2/pic/g2_pangxie.png"] = lambda: emo("1f980", 140)
    P["flygame/s2/pic/g2_shitou.png"] = lambda: emo("1faa8", 120)
    # level 3 (grassland)
    P["flygame/s3/pic/g3_tiankong.png"] = lambda: sky(1920, 1080, "#4cc9f0", "#caf0f8", f'<circle cx="1650" cy="180" r="90" fill="{C.YELLOW}"/>'
                                                    + "".join(f'<g transform="translate({x},{y}) scale(6)">{art.emoji_inner("2601")}</g>' for x, y in ((200, 60), (820, 120), (1300, 40))))
    P["flygame/s3/pic/g3_cao_2.png"] = lambda: strip(1920, 380, "#95d5b2", 22, (6, 9), base=0.5)
    P["flygame/s3/pic/g3_caodi.png"] = lambda: strip(1920, 826, "#74c69d", 12, (2,), base=0.04, dark="#40916c")
    P["flygame/s3/pic/g3_cao_1.png"] = lambda: strip(1920, 212, "#2d6a4f", 20, (12, 20), base=0.58)
    P["flygame/s3/pic/g3_banma.png"] = lambda: emo("1f993", 220)
    P["flygame/s3/pic/g3_baozi.png"] = lambda: emo("1f406", 240)
    P["flygame/s3/pic/g3_daxiang.png"] = lambda: emo("1f418", 280)
    P["flygame/s3/pic/g3_monkey.png"] = lambda: emo("1f412", 180)
    P["flygame/s3/pic/g3_shucong.png"] = lambda: strip(360, 180, "#52b788", 20, (2,), base=0.4)
    P["flygame/s3/pic/g3_shucong2.png"] = lambda: strip(300, 150, "#40916c", 18, (2,), base=0.4)
    # level 4 (forest)
    P["flygame/s4/pic/g4_bg.png"] = lambda: sky(1920, 1080, "#a8dadc", "#f1faee")
    P["flygame/s4/pic/g4_yuanshu.png"] = lambda: strip(1920, 600, "#52796f", 60, (4, 7), base=0.35)
    P["flygame/s4/pic/g4_shu.png"] = lambda: forest_trees()
    P["flygame/s4/pic/g4_lu.png"] = lambda: strip(1920, 300, "#bc6c25", 10, (2,), base=0.25, dark="#99582a",
                                                   extra="".join(f'<rect x="{x}" y="170" width="90" height="14" rx="7" fill="#dda15e"/>' for x in range(40, 1920, 240)))
    # centred 74 px up: a low fringe, so the tank's wheels stay in sight above it
    P["flygame/s4/pic/g4_cao.png"] = lambda: strip(1920, 148, "#386641", 9, (16, 24), base=0.8)
    P["flygame/s4/pic/g4_niao.png"] = lambda: emo("1f426", 120)
    P["flygame/s4/pic/g4_shudong.png"] = lambda: art.render(140, 160, f'<ellipse cx="70" cy="80" rx="56" ry="70" fill="#6f4518" stroke="{I}" stroke-width="6"/>'
                                                                       f'<ellipse cx="70" cy="86" rx="32" ry="44" fill="#2b1a0a"/>'
                                                                       f'<circle cx="58" cy="80" r="6" fill="#ffd23f"/><circle cx="82" cy="80" r="6" fill="#ffd23f"/>')
    P["flygame/s4/pic/g4_chongzi.png"] = lambda: emo("1f41b", 110)
    P["flygame/s4/pic/g4_dabian.png"] = lambda: emo("1f4a9", 90)
    # level 5 (sky)
    P["flygame/s5/pic/g5_bg.png"] = lambda: sky(1920, 1080, "#72ddf7", "#fdf0d5")
    P["flygame/s5/pic/g5_shan1.png"] = lambda: strip(1920, 430, "#8e9aaf", 90, (3, 5), base=0.35)
    P["flygame/s5/pic/g5_shan2.png"] = lambda: strip(1920, 234, "#95d5b2", 30, (4, 6), base=0.3)
    P["flygame/s5/pic/g5_hengyun.png"] = lambda: strip(1920, 104, "#ffffff", 14, (10, 16), base=0.4, dark="#e8f4ff")
    P["flygame/s5/pic/g5_caihong.png"] = lambda: rainbow(420, 230)
    P["flygame/s5/pic/g5_shu.png"] = lambda: emo("1f333", 200)
    P["flygame/s5/pic/g5_si.png"] = lambda: emo("1f3e1", 180)
    P["flygame/s5/pic/g5_yun1.png"] = lambda: emo("2601", 200)
    P["flygame/s5/pic/s5_buttle01.png"] = lambda: shell(SHELL_COLOURS[5], 1)
    # parents' page
    # the title sits in the page's top bar (p_kuang, 123 high)
    P["forparents/image/t_aboutus.png"] = lambda: page_title("关于我们")
    # stretched to the text's height: no gloss or rounded border to smear
    P["forparents/image/t_wordbg.png"] = lambda: art.render(1920, 860, f'<rect x="0" y="0" width="1920" height="860" fill="{PAPER}"/>')
    P["forparents/image/t_words.png"] = lambda: words_board()
    for k in range(1, 12):
        P[f"frames/f_frame{k}.png"] = lambda k=k: photo_frame(k)
    # home
    P["home/h_tocard.png"] = lambda: art.render(300, 300, art.panel(300, 300, C.PURPLE, r=60, gid="h") + glyph_emoji("1f9e9", 300, 0.6) + art.text(150, 250, "拼图", 48))
    P["home/h_toparents.png"] = lambda: round_btn(150, C.PINK, glyph_emoji("1f46a", 150))
    P["home/home_bj.png"] = lambda: home_background()
    P["home/home_cup_bg.png"] = lambda: cup_board()
    P["home/home_draw_icon_bg.png"] = lambda: art.render(260, 260, art.panel(260, 260, C.YELLOW, r=60, gid="d") + glyph_emoji("1f3a8", 260, 0.62))
    P["home/home_draw_locked.png"] = lambda: edge_card(C.YELLOW, "1f3a8", "涂色", "d")
    P["home/home_draw_shipin.png"] = lambda: edge_card(C.RED, "1f4fa", "视频", "v")
    # loading
    for k in range(1, 10):
        P[f"loading/image/L_loading{k}.png"] = lambda k=k: tuppo_run(k)
    P["loading/image/L_progress.png"] = lambda: art.render(200, 200, f'<circle cx="100" cy="100" r="84" fill="none" stroke="{C.ORANGE}" stroke-width="24"/>')
    P["loading/image/L_progress_bg.png"] = lambda: art.render(200, 200, f'<circle cx="100" cy="100" r="84" fill="none" stroke="#fff" stroke-width="30" opacity="0.7"/>')
    P["loading/image/loading_qi.png"] = lambda: art.render(120, 160, f'<line x1="20" y1="10" x2="20" y2="156" stroke="{I}" stroke-width="8" stroke-linecap="round"/>'
                                                                     f'<path d="M24,14 C60,0 80,40 112,24 L112,84 C80,100 60,60 24,74 Z" fill="{C.RED}" stroke="{I}" stroke-width="6"/>')
    P["loading/image/logo_left.png"] = lambda: labelled(360, 120, C.ORANGE, "图坡学单词", 54)
    P["loading/image/logo_right.png"] = lambda: labelled(300, 120, C.GREEN, "Tuppo ABC", 50)
    # puzzle
    P["memorycard/image/c_bg.jpg"] = lambda: atlas.jpg_bytes(sky(1920, 900, "#ffe5b4", "#ffc8dd", "".join(
        f'<circle cx="{x}" cy="{y}" r="{r}" fill="#fff" opacity="0.25"/>' for x, y, r in ((200, 150, 90), (1700, 250, 120), (400, 760, 70), (1500, 780, 100), (960, 120, 60)))))
    P["memorycard/image/chengjiuBg.png"] = lambda: art.render(1600, 110, art.panel(1600, 110, C.ORANGE, r=50, gid="cj"))
    P["memorycard/image/c_jinbibg_new.png"] = lambda: art.render(300, 100, art.panel(300, 100, "#6b3f1d", r=45, gid="j") + art.coin_shape(50, 48, 34))
    for kind, n in (("fail", 3), ("intro", 5), ("success", 3)):
        for k in range(1, n + 1):
            P[f"memorycard/image/c_lion_{kind}_000{k}.png"] = lambda kind=kind, k=k: lion(kind, k)
    # centred at (1009, 135) under the English word's slot: its top must stay below the word
    play = lambda col: art.render(PLAY_SIZE, PLAY_SIZE, art.circle_button(PLAY_SIZE, col, '<path d="M80,56 L150,103 L80,150 Z" fill="#fff" stroke="#6b3f1d" stroke-width="8" stroke-linejoin="round"/>'))
    P["memorycard/image/c_play_normal.png"] = lambda: play(C.GREEN)
    P["memorycard/image/c_play_pressed.png"] = lambda: play(C.lighten(C.GREEN, -0.25))
    P["memorycard/image/c_star.png"] = lambda: particle_dot(48, "#ffe066", star=True)
    P["memorycard/image/c_xing.png"] = lambda: particle_dot(48, "#ffffff", star=True)
    P["memorycard/image/xing.png"] = lambda: particle_dot(40, "#fff3b0", star=True)
    # album
    P["memorycardachieve/image/c_achieve.png"] = lambda: page_title("我的收藏")
    for k in range(1, 6):
        P[f"memorycardachieve/image/c_bg_0{k}.png"] = lambda k=k: album_panel(k)
    P["memorycardachieve/image/c_jinbibg.png"] = lambda: art.render(300, 100, art.panel(300, 100, "#6b3f1d", r=45, gid="j") + art.coin_shape(50, 48, 34))
    P["memorycardachieve/image/c_market.png"] = lambda: labelled(260, 110, C.PINK, "商店")
    # more apps
    for k in range(1, 15):
        P[f"more/image/icon{k}.png"] = lambda k=k: more_icon(k)
    P["more/image/more_scrolle_bg.png"] = lambda: art.render(1700, 760, art.panel(1700, 760, "#fff3c4", r=70, gid="m"))
    P["more/image/more_title.png"] = lambda: page_title("更多应用")
    P["more/image/more_title_bar.png"] = lambda: art.render(1920, 130, art.panel(1920, 130, C.SKY, r=40, gid="b"))
    P["moreapp/more_board.png"] = lambda: more_board()
    P["moreapp/more_icon_default.png"] = lambda: art.render(160, 160, art.panel(160, 160, C.YELLOW, r=36, gid="md") + art.text(80, 80, "?", 90))
    # banners are 448 x 224; the loader spins at a banner's centre
    P["plugins/ads/ads_ggw_default.png"] = lambda: labelled(448, 224, C.SKY, "一起来学单词吧", 48)
    P["plugins/ads/ads_loading.png"] = lambda: art.render(72, 72, f'<circle cx="36" cy="36" r="26" fill="none" stroke="#ffffff" stroke-width="10" stroke-linecap="round" stroke-dasharray="120 44"/>'
                                                              f'<circle cx="36" cy="36" r="26" fill="none" stroke="{I}" stroke-width="4" stroke-dasharray="120 44"/>')
    # public
    P["public/pic/msdk_share_friend.png"] = lambda: labelled(300, 120, C.GREEN, "分享给朋友", 44)
    P["public/pic/p_exit1.png"] = lambda: labelled(300, 120, C.RED, "退出", 52)
    P["public/pic/p_exit2.png"] = lambda: labelled(300, 120, C.lighten(C.RED, -0.25), "退出", 52)
    P["public/pic/p_jiangpai.png"] = lambda: art.render(140, 200, f'<path d="M40,0 L70,80 L100,0" stroke="{C.RED}" stroke-width="22" fill="none"/>'
                                                                  f'<circle cx="70" cy="130" r="58" fill="#f4a300" stroke="{I}" stroke-width="8"/>' + art.star_shape(70, 132, 38))
    # the parents' page top bar: its height (123) makes the text start right under it
    P["public/pic/p_kuang.png"] = lambda: art.render(1920, 123, art.panel(1920, 123, C.SKY, r=30, gid="k"))
    P["public/pic/p_progress.png"] = lambda: art.render(600, 44, f'<rect x="4" y="4" width="592" height="36" rx="18" fill="{C.ORANGE}"/>')
    P["public/pic/p_progress_bg.png"] = lambda: art.render(600, 44, f'<rect x="2" y="2" width="596" height="40" rx="20" fill="#fff" stroke="{I}" stroke-width="4"/>')
    P["public/pic/p_star1.png"] = lambda: art.render(100, 100, art.star_shape(50, 53, 44))
    P["public/pic/p_star1_new.png"] = lambda: art.render(100, 100, art.star_shape(50, 53, 44, "#ffe066"))
    P["public/pic/p_star2.png"] = lambda: art.render(100, 100, art.star_shape(50, 53, 44, "#e0e0e0", "#9e9e9e"))
    P["public/pic/p_star2_new.png"] = lambda: art.render(100, 100, art.star_shape(50, 53, 44, "#eeeeee", "#9e9e9e"))
    P["public/pic/p_particle_star.png"] = lambda: particle_dot(40, "#ffffff", star=True)
    P["public/ui/p_ui_back1.png"] = lambda: art.render(130, 130, art.arrow(130, C.ORANGE, "left"))
    P["public/ui/p_ui_board.png"] = lambda: art.render(1920, 124, art.panel(1920, 124, C.ORANGE, r=30, gid="ub"))
    P["public/ui/p_ui_button_home.png"] = lambda: round_btn(130, C.ORANGE, art.house_glyph(130))
    # The HUD shows this at scale 2 at 120 px from the right edge, its count 0.8 x width to the
    # right of its centre: 88 px keeps both on screen.
    P["public/ui/p_ui_guidedbullet.png"] = lambda: round_btn(88, C.PURPLE, glyph_emoji("1f680", 88, 0.6))
    for name, fn in language_switch().items():
        P[f"public/ui/p_ui_language_{name}.png"] = fn
    P["public/ui/p_ui_mycoin.png"] = lambda: art.render(300, 100, art.panel(300, 100, "#6b3f1d", r=45, stroke="#3d2410", gid="mc") + art.coin_shape(50, 48, 34))
    # Hung by its top centre (anchor (0.5, 1)) and rocked: a medal on a ribbon swings like one.
    P["public/ui/p_ui_reward.png"] = lambda: art.render(140, 200, f'<path d="M46,0 L94,0 L84,96 L56,96 Z" fill="{C.RED}" stroke="{I}" stroke-width="5" stroke-linejoin="round"/>'
                                                                f'<path d="M70,0 L70,92" stroke="#fff" stroke-width="6" opacity="0.6"/>'
                                                                f'<circle cx="70" cy="138" r="56" fill="#f4a300" stroke="{I}" stroke-width="6"/>'
                                                                f'<circle cx="70" cy="138" r="44" fill="{C.YELLOW}"/>' + art.star_shape(70, 141, 34, "#fff3b0"))
    # Ten slots 1.6 star widths apart must fit between the home button and the coin board.
    P["public/ui/p_ui_star.png"] = lambda: art.render(STAR_SLOT, STAR_SLOT, art.star_shape(STAR_SLOT / 2, STAR_SLOT * 0.54, STAR_SLOT * 0.44))
    P["public/ui/p_ui_star_bg.png"] = lambda: art.render(STAR_SLOT, STAR_SLOT, star_socket(STAR_SLOT))
    # particle textures that no page names directly
    P["loading/image/L_particle_run.png"] = lambda: particle_dot(32, "#fff3b0")
    P["memorycard/image/c_jinbiparticle.png"] = lambda: art.render(48, 48, art.coin_shape(24, 24, 20))
    P["draw/image/d_texiaohuahua.png"] = lambda: particle_dot(40, "#ffffff")
    P["draw/image/d_zhixie.png"] = lambda: art.render(24, 16, '<rect width="24" height="16" rx="3" fill="#fff"/>')
    return P


PAPER = "#fff3c4"  # the parents' page paper, under the text and round the footer board


def more_board():
    """Hung 30 px above the screen top at anchor (0.52, 0.67) and scale 0.8, only the bottom
    0.67 h - 37 px show: the icon slot (its centre 130 px up, 120 in) and the name go there."""
    w, h = MORE_BOARD
    slot = 176
    sx, sy = 120 - slot / 2, h - 130 - slot / 2
    body = art.panel(w, h, art.CREAM, r=50, gid="mb")
    body += f'<rect x="{sx}" y="{sy}" width="{slot}" height="{slot}" rx="40" fill="#f2d9a6" stroke="{art.INK}" stroke-width="5"/>'
    body += art.text(254, h - 165, "更", 46, art.ORANGE) + art.text(254, h - 105, "多", 46, art.ORANGE)
    return art.render(w, h, body)


def words_board():
    """The parents' page footer: full screen width on the paper colour, so no side shows black."""
    w, h = 1920, 760
    body = f'<rect x="0" y="0" width="{w}" height="{h}" fill="{PAPER}"/>'
    body += f'<g transform="translate(60,14)">{art.panel(w - 120, h - 28, "#ffe8a3", r=70, gid="wb")}</g>'
    for li, level in enumerate(sorted(LEVELS)):
        y = 98 + li * 134
        body += art.text(190, y, THEMES[level], 44, art.ORANGE)
        for j, (key, en, ch, *_r) in enumerate(LEVELS[level]):
            x = 380 + j * 144
            body += f'<g transform="translate({x - 40},{y - 68}) scale(2.2)">{art.source_inner(LEVELS[level][j][4])}</g>'
            body += art.text(x, y + 30, en, 20, art.INK, "#fff", 2)
            body += art.text(x, y + 54, ch, 22, art.INK, "#fff", 2)
    return art.render(w, h, body)


# Album panels sit 845 apart in the scroll content, panel 5's centre 504 above its bottom: every
# panel is a full-width band of that pitch (the last one reaches the bottom), and the card on it
# keeps the same place relative to the panel's centre, clear of the next band's overlap.
ALBUM_PITCH, ALBUM_LAST = 845, 1008
ALBUM_CARD = (-335, 405)  # card bottom and top, above the panel's centre
ALBUM_BAND = "#fdf0d5"
# pale set colours: both albums write their names in dark brown on them
ALBUM_CARDS = [art.lighten(c, 0.55) for c in LEVEL_COLOURS]


def album_panel(k):
    w = 1920
    h = ALBUM_LAST if k == 5 else ALBUM_PITCH
    col = ALBUM_CARDS[k - 1]
    top, bottom = h / 2 - ALBUM_CARD[1], h / 2 - ALBUM_CARD[0]
    # a flat band colour: a gradient or pattern would show a seam where two bands meet
    card = (f'<defs>{art.grad("g", art.lighten(col, 0.12), col)}</defs>'
            f'<rect x="6" y="{top + 8:.1f}" width="{w - 12}" height="{bottom - top - 8:.1f}" rx="70" fill="{art.INK}" opacity="0.35"/>'
            f'<rect x="6" y="{top:.1f}" width="{w - 12}" height="{bottom - top - 8:.1f}" rx="70" fill="url(#g)" '
            f'stroke="{art.INK}" stroke-width="10"/>')
    return art.render(w, h, f'<rect width="{w}" height="{h}" fill="{ALBUM_BAND}"/>{card}')


def home_background():
    w, h = 1280, 720
    hills = "".join(f'<ellipse cx="{x}" cy="{y}" rx="{rx}" ry="{ry}" fill="{c}"/>' for x, y, rx, ry, c in (
        (200, 700, 520, 260, "#95d5b2"), (900, 720, 640, 280, "#74c69d"), (1200, 680, 380, 200, "#b7e4c7")))
    sea = '<path d="M0,420 C200,400 300,440 520,420 L520,720 L0,720 Z" fill="#48cae4"/>'
    clouds = "".join(f'<g transform="translate({x},{y}) scale(4)">{art.emoji_inner("2601")}</g>' for x, y in ((120, 40), (560, 90), (980, 30)))
    sun = f'<circle cx="1150" cy="110" r="60" fill="{art.YELLOW}"/>'
    path = '<path d="M150,520 C350,420 500,600 640,440 C760,330 900,420 1100,300" stroke="#f6d186" stroke-width="36" fill="none" stroke-linecap="round" opacity="0.9"/>'
    return sky(w, h, "#90e0ef", "#e0fbfc", sun + clouds + sea + hills + path)


def job_pictures(paths):
    table = single_pictures()
    files = {}
    for p in paths:
        img = table[p]()
        files[p] = img if isinstance(img, bytes) else atlas.png_bytes(img)
    return files, {}


# ------------------------------------------------------------------ particles

def particle(texture, **kw):
    base = dict(maxParticles=40, duration=0.5, emitterType=0, particleLifespan=0.8, particleLifespanVariance=0.3,
                angle=90.0, angleVariance=360.0, speed=200.0, speedVariance=60.0, gravityx=0.0, gravityy=0.0,
                radialAcceleration=0.0, radialAccelVariance=0.0, tangentialAcceleration=0.0, tangentialAccelVariance=0.0,
                sourcePositionx=0.0, sourcePositiony=0.0, sourcePositionVariancex=0.0, sourcePositionVariancey=0.0,
                startColorRed=1.0, startColorGreen=1.0, startColorBlue=1.0, startColorAlpha=1.0,
                startColorVarianceRed=0.0, startColorVarianceGreen=0.0, startColorVarianceBlue=0.0, startColorVarianceAlpha=0.0,
                finishColorRed=1.0, finishColorGreen=1.0, finishColorBlue=1.0, finishColorAlpha=0.0,
                finishColorVarianceRed=0.0, finishColorVarianceGreen=0.0, finishColorVarianceBlue=0.0, finishColorVarianceAlpha=0.0,
                startParticleSize=30.0, startParticleSizeVariance=10.0, finishParticleSize=-1.0, finishParticleSizeVariance=0.0,
                rotationStart=0.0, rotationStartVariance=180.0, rotationEnd=0.0, rotationEndVariance=180.0,
                maxRadius=0.0, maxRadiusVariance=0.0, minRadius=0.0, minRadiusVariance=0.0,
                rotatePerSecond=0.0, rotatePerSecondVariance=0.0, blendFuncSource=770, blendFuncDestination=1,
                textureFileName=texture)
    for k, v in kw.items():
        base[k] = float(v) if isinstance(base.get(k), float) else v
    if "emissionRate" not in kw:
        base["emissionRate"] = float(base["maxParticles"]) / base["particleLifespan"]
    return plistlib.dumps(base, sort_keys=True)


def job_particles():
    P = {
        "flygame/dapao_particle.plist": particle("dapao.png", maxParticles=20, duration=0.15, angle=180, angleVariance=25, speed=260,
                                                 particleLifespan=0.3, startParticleSize=40, finishParticleSize=10, startColorGreen=0.85, startColorBlue=0.4),
        "flygame/pao.plist": particle("pao.png", maxParticles=30, duration=-1, angle=90, angleVariance=10, speed=120, particleLifespan=6,
                                      sourcePositionVariancex=80, startParticleSize=24, startParticleSizeVariance=14, blendFuncDestination=771, finishColorAlpha=0.6),
        "flygame/pao1.plist": particle("pao.png", maxParticles=24, duration=-1, angle=0, angleVariance=20, speed=160, particleLifespan=1.2,
                                       sourcePositionVariancey=30, startParticleSize=20, blendFuncDestination=771),
        "flygame/xing2.plist": particle("xing2.png", maxParticles=80, duration=0.2, speed=340, particleLifespan=1.0, gravityy=-300,
                                        startColorVarianceRed=0.5, startColorVarianceGreen=0.5, startColorVarianceBlue=0.5, startParticleSize=36),
        "flygame/xing3.plist": particle("xing2.png", maxParticles=30, duration=0.15, speed=220, particleLifespan=0.6, startColorBlue=0.3, startParticleSize=30),
        "flygame/xing4.plist": particle("xing4.png", maxParticles=40, duration=0.2, speed=260, particleLifespan=0.7, startParticleSize=34),
        "flygame/xingxing.plist": particle("xingxing.png", maxParticles=30, duration=-1, speed=20, particleLifespan=0.5, startParticleSize=22,
                                           finishParticleSize=4, startColorBlue=0.6),
        "flygame/yuleichoose.plist": particle("xingxing.png", maxParticles=40, duration=-1, emitterType=1, maxRadius=96, minRadius=82,
                                              rotatePerSecond=180, particleLifespan=1.0, startParticleSize=24, startColorGreen=0.8, startColorBlue=0.3),
        "loading/image/L_particle_run.plist": particle("L_particle_run.png", maxParticles=30, duration=-1, angle=180, angleVariance=20, speed=80,
                                                       particleLifespan=1.0, startParticleSize=24, blendFuncDestination=771),
        "memorycard/image/c_jinbiparticle.plist": particle("c_jinbiparticle.png", maxParticles=30, duration=0.3, angle=90, angleVariance=50,
                                                           speed=400, gravityy=-900, particleLifespan=1.2, startParticleSize=40, blendFuncDestination=771),
        "memorycard/image/c_particle.plist": particle("xing.png", maxParticles=50, duration=0.4, speed=300, particleLifespan=0.9, startParticleSize=30),
        "memorycard/image/c_star.plist": particle("c_star.png", maxParticles=40, duration=0.3, speed=260, particleLifespan=0.8, startParticleSize=36),
        "memorycard/image/c_xing.plist": particle("c_xing.png", maxParticles=80, duration=0.4, speed=420, particleLifespan=1.1,
                                                  startColorVarianceRed=0.4, startColorVarianceGreen=0.4, startColorVarianceBlue=0.4, startParticleSize=40),
        "memorycard/image/xing.plist": particle("xing.png", maxParticles=30, duration=-1, speed=60, particleLifespan=1.0, sourcePositionVariancex=200,
                                                sourcePositionVariancey=200, startParticleSize=24),
        "memorycard/image/xingli.plist": particle("xing.png", maxParticles=40, duration=0.5, angle=90, angleVariance=30, speed=300, gravityy=-500,
                                                  particleLifespan=1.0, startParticleSize=28),
        "public/pic/p_particle_star.plist": particle("p_particle_star.png", maxParticles=40, duration=0.3, speed=280, particleLifespan=0.8, startParticleSize=30),
        "draw/image/d_texiaohuahua.plist": particle("d_texiaohuahua.png", maxParticles=10, duration=0.1, speed=60, particleLifespan=0.4,
                                                    startParticleSize=26, finishParticleSize=6, blendFuncDestination=771),
        "draw/image/d_zhixie.plist": particle("d_zhixie.png", maxParticles=120, duration=2, angle=270, angleVariance=20, speed=200, gravityy=-200,
                                              particleLifespan=3, sourcePositionVariancex=400, startColorVarianceRed=1, startColorVarianceGreen=1,
                                              startColorVarianceBlue=1, finishColorAlpha=1, rotationEndVariance=720, blendFuncDestination=771),
        "draw/image/d_zhixie2.plist": particle("d_zhixie.png", maxParticles=160, duration=3, angle=270, angleVariance=25, speed=240, gravityy=-160,
                                               particleLifespan=3.5, sourcePositionVariancex=400, startColorVarianceRed=1, startColorVarianceGreen=1,
                                               startColorVarianceBlue=1, finishColorAlpha=1, rotationEndVariance=720, blendFuncDestination=771),
    }
    return P, {}


# ------------------------------------------------------------------ sounds

PRAISE = {1: ("真棒", "zhen1 bang4", "Great!"), 2: ("太好了", "tai4 hao3 le5", "Well done!"), 3: ("你真厉害", "ni3 zhen1 li4 hai4", "Excellent!")}
COLOUR_SOUNDS = [("red", "hong", "hong2 se4"), ("orange", "cheng", "cheng2 se4"), ("yellow", "huang", "huang2 se4"),
                 ("green", "lv", "lv4 se4"), ("cyan", "qing", "qing1 se4"), ("blue", "lan", "lan2 se4"), ("purple", "zi", "zi3 se4")]
# Chinese phrases the generator speaks, with their pinyin (kept for the checker's espeak test).
SPOKEN_CH = {
    "memorycard/audio/c_intro.mp3": ("我们来拼图吧", "wo3 men5 lai2 pin1 tu2 ba5"),
    "home/tuppo_say.mp3": ("你好，我是图坡", "ni3 hao3 wo3 shi4 tu2 po1"),
    "draw/audio/d_success.mp3": ("画好啦，真漂亮", "hua4 hao3 la5 zhen1 piao4 liang5"),
}


def speech_table():
    """path -> (kind, text, voice) for every spoken file."""
    T = {}
    for level, num, (key, en, ch, py, *_r) in all_words():
        T[f"public/audio/s{level}/p_{key}_en.mp3"] = (en, "en-us", ch)
        T[f"public/audio/s{level}/p_{key}_ch.mp3"] = (py, "cmn-latn-pinyin", ch)
    for k, (ch, py, en) in PRAISE.items():
        T[f"public/audio/p_success{k}.mp3"] = (py, "cmn-latn-pinyin", ch)
        T[f"public/audio/p_success{k}_en.mp3"] = (en, "en-us", ch)
    for en, stem, py in COLOUR_SOUNDS:
        T[f"draw/audio/d_{en}.mp3"] = (en, "en-us", None)
        T[f"draw/audio/d_huahua_{stem}.mp3"] = (py, "cmn-latn-pinyin", None)
    for p, (ch, py) in SPOKEN_CH.items():
        T[p] = (py, "cmn-latn-pinyin", ch)
    T["draw/audio/d_brown.mp3"] = ("brown", "en-us", None)
    return T


def s(*effects):
    return ["synth"] + [str(e) for e in effects]


EFFECTS = {
    # The brush on paper: a soft swish, short enough to repeat every 0.2 s while painting.
    "draw/audio/d_huahua_bshua.mp3": [s(0.18, "pinknoise", "fade", "q", 0.03, 0.18, 0.1) + ["sinc", "1500-5000", "tremolo", 22, 40]],
    "flygame/audio/s_bubble.mp3": [s(0.12, "sine", "600-1400", "fade", 0, 0.12, 0.05)],
    "flygame/audio/s_bullet_bong.wav": [s(0.35, "brownnoise", "fade", 0, 0.35, 0.3) + ["lowpass", 800]],
    "flygame/audio/s_eff_dangerboo.mp3": [s(0.4, "square", "300-120", "fade", 0, 0.4, 0.2) + ["vol", 0.5]],
    "flygame/audio/s_eff_wenzi.mp3": [s(0.6, "sawtooth", 620, "tremolo", 30, 60) + ["vol", 0.4, "fade", 0.05, 0.6, 0.2]],
    "flygame/audio/s_eff_wuya.mp3": [s(0.25, "sawtooth", "500-380") + ["overdrive", 10], s(0.1, "sine", 1, "vol", 0), s(0.3, "sawtooth", "480-340") + ["overdrive", 10]],
    "flygame/audio/s_eff_yu.mp3": [s(0.1, "sine", "300-900"), s(0.1, "sine", "350-1000")],
    "flygame/audio/s_eff_yu2.mp3": [s(0.18, "sine", "900-300"), s(0.05, "sine", 1, "vol", 0), s(0.15, "sine", "800-400")],
    "flygame/audio/s_eff_zhadan.mp3": [s(0.5, "sine", 1000, "tremolo", 8, 90) + ["vol", 0.5]],
    "flygame/audio/s_eff_zhizhu.mp3": [s(0.4, "pinknoise", "tremolo", 20, 80) + ["highpass", 2000, "vol", 0.5]],
    "flygame/audio/s_error.wav": [s(0.15, "square", 220), s(0.25, "square", 160, "fade", 0, 0.25, 0.1)],
    "flygame/audio/s_fire.wav": [s(0.6, "whitenoise", "fade", 0, 0.6, 0.55) + ["lowpass", 1500]],
    "flygame/audio/s_jingbi_effect.wav": [s(0.08, "sine", 1318.5), s(0.25, "sine", 1975.5, "fade", 0, 0.25, 0.2)],
    "flygame/audio/s_levelwin.mp3": [s(0.15, "pluck", n) for n in (523.3, 659.3, 784.0)] + [s(0.6, "pluck", 1046.5)],
    "flygame/audio/s_winlayer.mp3": [s(0.12, "pluck", n) for n in (784.0, 880.0, 987.8, 1046.5, 1174.7)] + [s(0.8, "pluck", 1568.0)],
    "flygame/audio/s2_tuporen.mp3": [s(0.18, "sine", "900-200", "fade", 0, 0.18, 0.1)],
    "flygame/audio/s2_tuporen1.mp3": [s(0.2, "sine", "800-250", "fade", 0, 0.2, 0.1)],
    "flygame/audio/s2_tuporen2.mp3": [s(0.22, "sine", "700-180", "fade", 0, 0.22, 0.1)],
    "flygame/audio/s5_feijidapao.mp3": [s(0.2, "brownnoise", "fade", 0, 0.2, 0.15) + ["lowpass", 1200]],
    "flygame/audio/s5_feijidapao1.mp3": [s(0.35, "brownnoise", "fade", 0, 0.35, 0.3) + ["lowpass", 500]],
    "flygame/s1/audio/s1_maapao.mp3": [s(0.25, "sine", "200-900", "fade", 0, 0.25, 0.1)],
    "flygame/s1/audio/s1_qiangtingfashe.mp3": [s(0.3, "pinknoise", "fade", 0, 0.3, 0.25) + ["lowpass", 900]],
    "flygame/s1/audio/s1_right.mp3": [s(0.1, "sine", 880), s(0.3, "sine", 1318.5, "fade", 0, 0.3, 0.2)],
    "home/home_animal_out.mp3": [s(0.3, "sine", "300-1200", "fade", 0, 0.3, 0.1)],
    "memorycard/audio/c_diverse.wav": [s(0.4, "pinknoise", "fade", 0, 0.4, 0.35) + ["highpass", 600]],
    "memorycard/audio/c_moveright.wav": [s(0.2, "sine", "400-800", "fade", 0, 0.2, 0.1)],
    "memorycard/audio/c_next1.wav": [s(0.12, "pluck", 659.3), s(0.2, "pluck", 784.0)],
    "memorycard/audio/c_next2.mp3": [s(0.12, "pluck", 523.3), s(0.2, "pluck", 659.3)],
    "memorycard/audio/c_next3.mp3": [s(0.12, "pluck", 587.3), s(0.2, "pluck", 880.0)],
    "memorycard/audio/c_next4.mp3": [s(0.1, "sine", "300-1500", "fade", 0, 0.1, 0.03), s(0.3, "pluck", 1046.5)],
    "memorycard/audio/c_next5.wav": [s(0.12, "pluck", 784.0), s(0.25, "pluck", 1046.5)],
    "memorycard/audio/c_right.mp3": [s(0.1, "pluck", 784.0), s(0.1, "pluck", 987.8), s(0.4, "pluck", 1318.5)],
    "memorycard/audio/c_successclicked.mp3": [s(0.15, "pluck", 1046.5), s(0.3, "pluck", 1568.0)],
    "memorycard/audio/c_wrong.mp3": [s(0.3, "square", "330-200", "fade", 0, 0.3, 0.1) + ["vol", 0.5]],
    "public/audio/p_clicked.mp3": [s(0.05, "sine", 1200, "fade", 0, 0.05, 0.03)],
    "public/audio/p_pressed.wav": [s(0.06, "sine", 900, "fade", 0, 0.06, 0.04)],
}

# Music loops: (melody, bass, beat seconds, voice)
_M1 = [("C5", 1), ("E5", 1), ("G5", 2), ("E5", 1), ("G5", 1), ("A5", 2), ("G5", 1), ("E5", 1), ("D5", 1), ("E5", 1), ("C5", 4)]
_B1 = [("C3", 4), ("F3", 4), ("G3", 4), ("C3", 4)]
_M2 = [("G4", 1), ("A4", 1), ("B4", 1), ("D5", 1), ("B4", 2), ("A4", 2), ("G4", 1), ("B4", 1), ("A4", 1), ("F#4", 1), ("G4", 4)]
_B2 = [("G2", 4), ("C3", 4), ("D3", 4), ("G2", 4)]
_M3 = [("E5", 1), ("D5", 1), ("C5", 1), ("D5", 1), ("E5", 1), ("E5", 1), ("E5", 2), ("D5", 1), ("D5", 1), ("E5", 1), ("G5", 1), ("C5", 4)]
_B3 = [("C3", 4), ("G2", 4), ("F2", 4), ("C3", 4)]
MUSIC = {
    "home/home_bg_music.mp3": (_M1, _B1, 0.3, "pluck", 2),
    "flygame/audio/s1_bg_effect.mp3": (_M2, _B2, 0.35, "sine", 2),
    "flygame/audio/s2_bg_effect.mp3": (_M3, _B3, 0.3, "pluck", 2),
    "flygame/audio/s3_bg_effect.mp3": (_M1, _B1, 0.25, "pluck", 2),
    "flygame/audio/s4_bg_effect.mp3": (_M2, _B2, 0.3, "pluck", 2),
    "flygame/audio/s5_bg_effect.mp3": (_M3, _B3, 0.35, "sine", 2),
    "public/audio/cards_bg_effect.mp3": (_M3, _B3, 0.28, "pluck", 2),
    "public/audio/tuya_bg_effect.mp3": (_M1, _B1, 0.32, "sine", 2),
    "draw/audio/d_huahua_bg.mp3": (_M2, _B2, 0.3, "sine", 2),
}


def job_sound(path):
    with tempfile.TemporaryDirectory() as td:
        out = os.path.join(td, os.path.basename(path))
        sp = speech_table()
        if path in sp:
            text, voice, _ch = sp[path]
            audio.speak(text, voice, out, speed=120 if voice.startswith("cmn") else 130)
        elif path in EFFECTS:
            audio.synth(out, EFFECTS[path])
        elif path in MUSIC:
            mel, bass, beat, voice, rep = MUSIC[path]
            audio.tune(out, mel, bass, beat, voice, rep)
        else:
            raise KeyError("no recipe for " + path)
        with open(out, "rb") as f:
            return {path: f.read()}, {}


# ------------------------------------------------------------------ data, font, credits

def job_data():
    files = {}
    apps = [{"name": n, "url": f"https://example.org/tuppo/{slug}", "icon": f"more/image/icon{i}.png"}
            for i, (n, slug) in enumerate(MORE_APPS, 1)]
    files["more/image/appinfodata.json"] = json.dumps({"appinfos": apps}, ensure_ascii=False, indent=2, sort_keys=True).encode("utf-8") + b"\n"
    from fontTools.ttLib import TTCollection
    coll = TTCollection(FONT_SRC)
    font = coll.fonts[0]
    font.recalcTimestamp = False  # keep the source's dates: no build time in the file
    font["name"].setName("fangzhengchuyuan", 1, 3, 1, 0x409)
    with tempfile.TemporaryDirectory() as td:
        p = os.path.join(td, "f.ttf")
        font.save(p, reorderTables=True)
        with open(p, "rb") as f:
            files["fonts/fangzhengchuyuan.ttf"] = f.read()
    with open(os.path.join(HERE, "CREDITS.md"), "rb") as f:
        files["CREDITS"] = f.read()
    return files, {}


# ------------------------------------------------------------------ driver

# ------------------------------------------------------------------ compressed copies

# Pictures from this many pixels up get an ASTC copy beside the PNG ("x.png" -> "x.astc"), which
# the engine takes where the GPU reads ASTC: 1 byte a pixel at 4 x 4 blocks (RGBA8: 4, RGB565: 2),
# 0.44 at 6 x 6 for the opaque backgrounds, whose soft gradients hide the coarser blocks. Below
# it the copies would save little and only add to the download.
ASTC_MIN_PIXELS = 256 * 256
ASTCENC = shutil.which("astcenc")


def astc_copy(item):
    """(path, PNG bytes) -> (copy path, .astc bytes): premultiplied as the engine draws, fast preset."""
    path, png = item
    img = Image.open(io.BytesIO(png))
    block = "6x6" if img.mode == "RGB" else "4x4"
    with tempfile.TemporaryDirectory() as d:
        src, dst = os.path.join(d, "in.png"), os.path.join(d, "out.astc")
        with open(src, "wb") as f:
            f.write(png)
        subprocess.run([ASTCENC, "-cl", src, dst, block, "-fast", "-pp-premultiply", "-silent", "-j", "1"],
                       check=True, stdout=subprocess.DEVNULL)
        with open(dst, "rb") as f:
            return path[:-4] + ".astc", f.read()


def astc_candidates(files):
    out = []
    for p in sorted(files):
        if p.endswith(".png"):
            w, h = Image.open(io.BytesIO(files[p])).size
            if w * h >= ASTC_MIN_PIXELS:
                out.append((p, files[p]))
    return out


def run_job(job):
    fn, arg = job
    return JOBS[fn](*arg) if isinstance(arg, tuple) else JOBS[fn](arg)


JOBS = {
    "level_pictures": job_level_pictures, "puzzle": job_puzzle, "album": job_album, "level_data": job_level_data,
    "hazards": lambda _: job_hazards(), "mascot": lambda _: job_mascot(), "pop": lambda _: job_pop(),
    "coins": lambda _: job_coins(), "shells": lambda _: job_shells(), "vehicle": job_vehicle,
    "home": lambda _: job_home(), "toast": lambda _: job_toast(), "pictures": job_pictures,
    "particles": lambda _: job_particles(), "sound": job_sound, "data": lambda _: job_data(),
}


def job_list():
    jobs = []
    for lv in sorted(LEVELS):
        jobs += [("level_pictures", lv), ("puzzle", lv), ("album", lv), ("level_data", lv)]
    for name in ("hazards", "mascot", "pop", "coins", "shells", "home", "toast", "particles", "data"):
        jobs.append((name, None))
    jobs += [("vehicle", k) for k in sorted(VEHICLES)]
    pics = sorted(p for p, f in single_pictures().items() if f is not None)
    for i in range(0, len(pics), 6):
        jobs.append(("pictures", (pics[i:i + 6],)))
    sounds = sorted(set(speech_table()) | set(EFFECTS) | set(MUSIC))
    jobs += [("sound", p) for p in sounds]
    return jobs


def input_hash():
    h = hashlib.sha256()
    for d, names in ((HERE, sorted(os.listdir(HERE))), (os.path.join(ROOT, "game", "app"), ["ResoursesList.inc", "SheetFrames.inc"])):
        for n in names:
            p = os.path.join(d, n)
            if n.startswith(("check", "test_")):
                continue  # the checker is not an input of the generator
            if os.path.isfile(p) and (n.endswith((".py", ".sh", ".json", ".md", ".inc"))):
                h.update(n.encode())
                with open(p, "rb") as f:
                    h.update(f.read())
    with open(FONT_SRC, "rb") as f:
        h.update(hashlib.sha256(f.read()).digest())
    h.update(f"astcenc={ASTCENC}".encode())
    tools = [["rsvg-convert", "--version"], ["espeak-ng", "--version"], ["lame", "--version"], ["sox", "--version"]]
    if ASTCENC:
        tools.append([ASTCENC, "-version"])
    for cmd in tools:
        h.update(subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT).stdout.split(b"\n")[0])
    return h.hexdigest()


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    force = "--force" in sys.argv
    if len(args) != 1:
        print(__doc__)
        return 2
    out = os.path.abspath(args[0])
    contact_dir = os.path.join(ROOT, "build", "contact-sheets")
    stamp_path = os.path.join(out, ".stamp")
    digest = input_hash()
    if not force and os.path.isfile(stamp_path):
        with open(stamp_path) as f:
            complete = all(os.path.isfile(os.path.join(out, p)) for _k, p in catalogue.entries(ROOT))
            if f.read().strip() == digest and complete:
                print("assets: up to date, skipped")
                return 0
    t0 = time.time()
    jobs = job_list()
    files, contacts = {}, {}
    workers = max(1, os.cpu_count() or 1)
    with multiprocessing.get_context("fork").Pool(workers) as pool:
        for f, c in pool.imap_unordered(run_job, jobs, chunksize=1):
            dup = set(files) & set(f)
            if dup:
                raise SystemExit(f"assets: two jobs wrote {sorted(dup)}")
            files.update(f)
            contacts.update(c)
        if ASTCENC:
            for path, data in pool.imap_unordered(astc_copy, astc_candidates(files), chunksize=1):
                files[path] = data
        else:
            print("assets: astcenc is missing (apt-get install astcenc): no compressed copies, the game loads the PNGs")
    missing = [p for _k, p in catalogue.entries(ROOT) if p not in files]
    if missing:
        raise SystemExit(f"assets: the generator has no recipe for {missing}")
    tmp = out + ".tmp"
    if os.path.exists(tmp):
        shutil.rmtree(tmp)
    for p in sorted(files):
        dst = os.path.join(tmp, p)
        os.makedirs(os.path.dirname(dst), exist_ok=True)
        with open(dst, "wb") as f:
            f.write(files[p])
    if os.path.exists(out):
        shutil.rmtree(out)
    os.rename(tmp, out)
    os.makedirs(contact_dir, exist_ok=True)
    for name in sorted(contacts):
        atlas.contact_sheet(contacts[name], name, FONT_SRC).save(os.path.join(contact_dir, name + ".png"), compress_level=6)
    # Single pictures too, one sheet per folder, so every picture can be reviewed at a glance.
    singles = {}
    for p in sorted(files):
        if p.endswith((".png", ".jpg")) and (p[:-4] + ".plist") not in files:
            singles.setdefault(os.path.dirname(p), []).append((os.path.basename(p), Image.open(io.BytesIO(files[p])).convert("RGBA")))
    for d, frames in sorted(singles.items()):
        name = "pictures_" + d.replace("/", "_")
        atlas.contact_sheet(frames, d, FONT_SRC).save(os.path.join(contact_dir, name + ".png"), compress_level=6)
    with open(stamp_path, "w") as f:
        f.write(digest + "\n")
    size = sum(len(b) for b in files.values())
    print(f"assets: {len(files)} files, {size / 1e6:.1f} MB in {time.time() - t0:.0f} s; contact sheets in {contact_dir}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
