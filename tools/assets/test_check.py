#!/usr/bin/python3
"""The checker must reject broken asset folders: each case breaks one thing in a copy of the
generated folder and expects a failure that names it. The copy is a tree of links to the
generated files; only the files a case touches are real copies, so nothing breaks the original
and the checker decodes each unchanged sound once for all cases.

usage: test_check.py <asset-dir>
"""

import os
import plistlib
import shutil
import subprocess
import sys
import tempfile

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import check  # noqa: E402


def touching(rel, apply):
    apply.touches = rel
    return apply


def edit_plist(rel, fn):
    def apply(root):
        p = os.path.join(root, rel)
        with open(p, "rb") as f:
            d = plistlib.load(f)
        fn(d)
        with open(p, "wb") as f:
            plistlib.dump(d, f)
    return touching(rel, apply)


def remove(rel):
    return touching(rel, lambda root: os.remove(os.path.join(root, rel)))


def write(rel, data):
    def apply(root):
        with open(os.path.join(root, rel), "wb") as f:
            f.write(data)
    return touching(rel, apply)


def cut_short(rel, keep):
    def apply(root):
        p = os.path.join(root, rel)
        with open(p, "rb") as f:
            data = f.read()
        with open(p, "wb") as f:
            f.write(data[:keep])
    return touching(rel, apply)


def silence(rel):
    return touching(rel, lambda root: subprocess.run(
        ["sox", "-n", "-r", "44100", os.path.join(root, rel), "trim", "0", "0.5"], check=True))


def latin_only(rel):
    return touching(rel, lambda root: latin_only_font(os.path.join(root, rel)))


def latin_only_font(path):
    import logging
    from fontTools import subset
    logging.getLogger("fontTools").setLevel(logging.ERROR)
    from fontTools.ttLib import TTFont
    font = TTFont(path)
    sub = subset.Subsetter()
    sub.populate(text="ABCxyz0123456789")
    sub.subset(font)
    font.save(path)


def clockwise(d):
    poly = d["bodies"]["crocdile_2"]["fixtures"][0]["polygons"][0]
    poly.reverse()


def picture(rel, draw):
    """Replaces a picture with one drawn by draw(numpy RGBA array of the old size) or a new array."""
    def apply(root):
        import numpy as np
        from PIL import Image
        p = os.path.join(root, rel)
        with Image.open(p) as im:
            a = np.asarray(im.convert("RGBA")).copy()
        Image.fromarray(draw(a).astype(np.uint8), "RGBA").save(p)
    return touching(rel, apply)


def round_dot(a):
    import numpy as np
    h, w = a.shape[:2]
    yy, xx = np.mgrid[0:h, 0:w]
    r = np.hypot((xx - w / 2 + 0.5) / (w / 2), (yy - h / 2 + 0.5) / (h / 2))
    a[..., :3] = 255
    a[..., 3] = np.clip(1 - r, 0, 1) * 255
    return a


def cut_edge(a):
    """A tree crown centred on the right edge that does not continue on the left."""
    import numpy as np
    h, w = a.shape[:2]
    yy, xx = np.mgrid[0:h, 0:w]
    inside = np.hypot(xx - (w - 1), yy - h / 2) < 200
    a[inside] = (40, 90, 40, 255)
    return a


def blank(w, h):
    import numpy as np
    return lambda _a: np.full((h, w, 4), 200)


# (name, breakage, text expected in a failure line)
CASES = [
    ("missing catalogue file", remove("flygame/gui/w_bg.png"), "flygame/gui/w_bg.png"),
    ("missing fixed frame", edit_plist("home/home.plist", lambda d: d["frames"].pop("home_lock.png")), "home_lock.png"),
    ("frame outside its picture", edit_plist("flygame/jinbi.plist", lambda d: d["frames"]["jinbi_2.png"].update(frame="{{5000,0},{10,10}}")), "jinbi_2.png"),
    ("animation frame missing", edit_plist("public/pic/p_s1_0001.plist", lambda d: d["frames"].pop("crocdile_0001_3.png")), "crocdile_0001_3.png"),
    ("word renamed in level file", edit_plist("flygame/flygamelevel2.plist", lambda d: d["enemys"][0].update(name_en="conk")), "flygamelevel2"),
    ("hp out of range", edit_plist("flygame/flygamelevel3.plist", lambda d: d["enemys"][4].update(hp=0)), "enemys[4]"),
    ("unknown hazard", edit_plist("flygame/flygamelevel1.plist", lambda d: d["danger"]["sprite"].append("shayu")), "shayu"),
    ("object-info piece off centre", edit_plist("memorycard/image/c_objectinfo0.plist", lambda d: d["obj0"][2].update(positionX=10.0)), "obj0"),
    ("object-info without key word", edit_plist("memorycard/image/c_objectinfo4.plist", lambda d: d["obj3"][1].pop("word")), "obj3"),
    ("clockwise polygon", edit_plist("memorycard/image/body/c_objectbody00.plist", clockwise), "crocdile_2"),
    ("missing body", edit_plist("memorycard/image/body/c_objectbody12.plist", lambda d: d["bodies"].clear()), "c_objectbody12"),
    ("silent sound", silence("memorycard/audio/c_next1.wav"), "c_next1.wav"),
    ("sound that does not decode", write("public/audio/s3/p_pear_en.mp3", b"not a sound at all" * 20), "p_pear_en.mp3"),
    ("unparsable plist", write("flygame/xing2.plist", b"<plist><dict><key>"), "xing2.plist"),
    ("particle texture missing", remove("flygame/xingxing.png"), "xingxing"),
    ("font without CJK", latin_only("fonts/fangzhengchuyuan.ttf"), "font lacks"),
    ("too few more-apps entries", write("more/image/appinfodata.json", b'{"appinfos": []}'), "appinfodata"),
    ("star slot not the star's size", picture("public/ui/p_ui_star_bg.png", blank(300, 100)), "p_ui_star_bg.png"),
    ("stars too wide for the row", picture("public/ui/p_ui_star.png", blank(80, 80)), "star slots"),
    ("guided-shell button too big", picture("public/ui/p_ui_guidedbullet.png", blank(140, 140)), "p_ui_guidedbullet.png"),
    ("streak texture is a dot", picture("flygame/tail.png", round_dot), "tail.png"),
    ("strip with a seam", picture("flygame/s4/pic/g4_shu.png", cut_edge), "g4_shu.png"),
    ("left arrow off screen", picture("draw/image/d_left_icon.png", blank(140, 140)), "d_left_icon.png"),
    ("pen tip away from the paint", picture("draw/image/d_pen.png", blank(60, 200)), "d_pen.png"),
    ("chooser cards too tall", picture("draw/image/d_choose_draw.png", blank(560, 640)), "d_choose_draw.png"),
    ("swatch marker of another size", picture("draw/image/d_hover.png", blank(240, 240)), "d_hover.png"),
    ("title cut at the top", picture("more/image/more_title.png", blank(520, 110)), "more_title.png"),
    ("grade word under the badges", picture("flygame/gui/w_word_2.png", blank(560, 150)), "w_word_2.png"),
    ("more-apps board too short for its icon", picture("moreapp/more_board.png", blank(300, 340)), "more_board.png"),
    ("play button too small to peek out", picture("memorycard/image/c_play_normal.png", blank(140, 140)), "c_play_normal.png"),
    ("share button off the right edge", picture("draw/image/d_wxshare.png", blank(260, 110)), "d_wxshare.png"),
    ("English word on the play button", edit_plist("memorycard/image/c_objectinfo2.plist", lambda d: d["obj5"][6].update(positionY=250.0)), "c_objectinfo2"),
    ("album panel with gaps", picture("memorycardachieve/image/c_bg_03.png", blank(1800, 780)), "c_bg_03.png"),
    ("last album panel short of the bottom", picture("memorycardachieve/image/c_bg_05.png", blank(1920, 845)), "c_bg_05.png"),
    ("compressed copy cut short", cut_short("home/home_bj.astc", -16), "home_bj.astc"),
    ("compressed copy of another size", picture("flygame/gui/w_bg.png", blank(1000, 820)), "w_bg.astc"),
    ("parents' paper narrower than the screen", picture("forparents/image/t_wordbg.png", blank(1500, 860)), "t_wordbg.png"),
]


def run(root):
    c = check.Checker(root)
    for step in (check.check_paths,):
        step(c)
    frames_of, seen = check.check_sheets(c)
    check.check_objects(c, frames_of, seen)
    check.check_particles(c)
    check.check_sounds(c)
    check.check_font(c)
    check.check_more(c)
    check.check_strips(c)
    check.check_hud(c)
    check.check_pages(c)
    check.check_compressed(c)
    return c.failures


def linked_copy(src, dst, touched):
    """dst mirrors src by symbolic links, except the touched file, which is a real copy."""
    for folder, _dirs, files in os.walk(src):
        rel_folder = os.path.relpath(folder, src)
        os.makedirs(os.path.join(dst, rel_folder), exist_ok=True)
        for name in files:
            rel = os.path.normpath(os.path.join(rel_folder, name))
            if rel == os.path.normpath(touched):
                shutil.copy2(os.path.join(folder, name), os.path.join(dst, rel))
            else:
                os.symlink(os.path.join(folder, name), os.path.join(dst, rel))


def main():
    src = os.path.abspath(sys.argv[1])
    passed = failed = 0
    with tempfile.TemporaryDirectory() as td:
        for name, breakage, expect in CASES:
            work = os.path.join(td, "a")
            linked_copy(src, work, breakage.touches)
            breakage(work)
            hits = [f for f in run(work) if expect in f]
            if hits:
                passed += 1
            else:
                failed += 1
                print(f"FAIL: {name}: no failure mentioning {expect!r}")
            shutil.rmtree(work)
    print(f"assets_check_faults: {passed} passed, {failed} failed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
