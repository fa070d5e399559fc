"""Sprite sheets: trim, pack and write the picture plus its frame list."""

import io
import math
import plistlib

from PIL import Image

PAD = 2
MAX_SIDE = 4096


def png_bytes(img):
    buf = io.BytesIO()
    # A picture without a see-through pixel goes out without alpha: the engine uploads the large
    # ones as 16-bit textures.
    if img.mode == "RGBA" and img.getchannel("A").getextrema()[0] == 255:
        img = img.convert("RGB")
    img.save(buf, "PNG", compress_level=9)
    return buf.getvalue()


def jpg_bytes(img, quality=88):
    buf = io.BytesIO()
    img.convert("RGB").save(buf, "JPEG", quality=quality, optimize=False, progressive=False)
    return buf.getvalue()


def trim(img):
    """Crop to the opaque pixels; returns (cropped, left, top)."""
    box = img.getchannel("A").getbbox()
    if box is None:
        w, h = img.size
        return img.crop((w // 2, h // 2, w // 2 + 1, h // 2 + 1)), w // 2, h // 2
    return img.crop(box), box[0], box[1]


def _shelf(sizes, width):
    """Shelf packing of (w, h) boxes already sorted by height; returns positions and height."""
    x = y = shelf_h = 0
    pos = []
    for w, h in sizes:
        if x + w > width:
            y += shelf_h
            x = shelf_h = 0
        pos.append((x, y))
        x += w
        shelf_h = max(shelf_h, h)
    return pos, y + shelf_h


def pack(frames):
    """frames: list of (name, RGBA image). Returns (atlas image, frame-list dict without metadata)."""
    items = []
    for name, img in frames:
        t, left, top = trim(img)
        items.append((name, img.size, t, left, top))
    order = sorted(range(len(items)), key=lambda i: (-items[i][2].size[1], -items[i][2].size[0], items[i][0]))
    sizes = [(items[i][2].size[0] + PAD, items[i][2].size[1] + PAD) for i in order]
    area = sum(w * h for w, h in sizes)
    widest = max(w for w, _ in sizes)
    best = None
    base = int(math.sqrt(area))
    for k in range(0, 24):
        width = max(widest, int(base * (0.8 + 0.05 * k)))
        if width > MAX_SIDE:
            break
        pos, height = _shelf(sizes, width)
        used_w = max(p[0] + s[0] for p, s in zip(pos, sizes))
        cand = (used_w * height, used_w, height, pos)
        if height <= MAX_SIDE and (best is None or cand[0] < best[0]):
            best = cand
    if best is None:
        raise ValueError("sheet does not fit in 4096 x 4096")
    _, aw, ah, pos = best
    atlas = Image.new("RGBA", (aw, ah), (0, 0, 0, 0))
    out = {}
    for (x, y), i in zip(pos, order):
        name, (sw, sh), t, left, top = items[i]
        atlas.paste(t, (x, y))
        tw, th = t.size
        ox = (left + tw / 2.0) - sw / 2.0
        oy = sh / 2.0 - (top + th / 2.0)
        out[name] = {
            "frame": f"{{{{{x},{y}}},{{{tw},{th}}}}}",
            "offset": f"{{{ox:g},{oy:g}}}",
            "rotated": False,
            "sourceSize": f"{{{sw},{sh}}}",
        }
    return atlas, out


def sheet(frames, texture_name):
    """Returns (png bytes, plist bytes, atlas size) for a sheet of named frames."""
    names = [n for n, _ in frames]
    if len(set(names)) != len(names):
        raise ValueError("duplicate frame names in " + texture_name)
    atlas, fr = pack(frames)
    meta = {"format": 2, "textureFileName": texture_name, "size": f"{{{atlas.size[0]},{atlas.size[1]}}}"}
    data = plistlib.dumps({"frames": fr, "metadata": meta}, sort_keys=True)
    return png_bytes(atlas), data, atlas.size


def contact_sheet(frames, title, font_path):
    """A grid of every frame with its name, on a checkerboard, for reviewers."""
    from PIL import ImageDraw, ImageFont
    cell = 200
    cols = max(1, min(8, len(frames)))
    rows = (len(frames) + cols - 1) // cols
    W, H = cols * cell, rows * (cell + 24) + 40
    img = Image.new("RGBA", (W, H), (255, 255, 255, 255))
    d = ImageDraw.Draw(img)
    font = ImageFont.truetype(font_path, 14)
    tfont = ImageFont.truetype(font_path, 20)
    d.text((8, 8), title, fill=(0, 0, 0), font=tfont)
    for i, (name, fimg) in enumerate(frames):
        cx, cy = (i % cols) * cell, 40 + (i // cols) * (cell + 24)
        for yy in range(0, cell, 20):
            for xx in range(0, cell, 20):
                if (xx // 20 + yy // 20) % 2:
                    d.rectangle([cx + xx, cy + yy, cx + xx + 19, cy + yy + 19], fill=(228, 228, 228))
        t = fimg.copy()
        t.thumbnail((cell - 8, cell - 8))
        img.alpha_composite(t, (cx + (cell - t.size[0]) // 2, cy + (cell - t.size[1]) // 2))
        d.text((cx + 4, cy + cell + 2), name[:30], fill=(0, 0, 0), font=font)
    return img.convert("RGB")
