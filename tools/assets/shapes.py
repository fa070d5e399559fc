"""Physics outlines of puzzle pieces: convex parts traced from a piece's alpha channel.

The piece is cut into horizontal bands; in each band every run of occupied columns becomes the
convex hull of its opaque pixels. Hulls are convex by construction, so the loader can hand them
straight to the physics engine. Points are in the sprite's pixels, y up, relative to its centre
(the anchor point 0.5, 0.5).
"""

import numpy as np

BAND = 24
MAX_VERTS = 8
MIN_AREA = 60.0


def _cross(o, a, b):
    return (a[0] - o[0]) * (b[1] - o[1]) - (a[1] - o[1]) * (b[0] - o[0])


def hull(points):
    pts = sorted(set(points))
    if len(pts) < 3:
        return pts
    lower, upper = [], []
    for p in pts:
        while len(lower) >= 2 and _cross(lower[-2], lower[-1], p) <= 0:
            lower.pop()
        lower.append(p)
    for p in reversed(pts):
        while len(upper) >= 2 and _cross(upper[-2], upper[-1], p) <= 0:
            upper.pop()
        upper.append(p)
    return lower[:-1] + upper[:-1]  # counter-clockwise in a y-up frame


def area(poly):
    s = 0.0
    for i in range(len(poly)):
        x1, y1 = poly[i]
        x2, y2 = poly[(i + 1) % len(poly)]
        s += x1 * y2 - x2 * y1
    return s / 2.0


def reduce(poly, n=MAX_VERTS):
    """Drop the vertices that span the least area until at most n remain (stays convex)."""
    poly = list(poly)
    while len(poly) > n:
        best, bi = None, 0
        for i in range(len(poly)):
            a = abs(_cross(poly[i - 1], poly[i], poly[(i + 1) % len(poly)]))
            if best is None or a < best:
                best, bi = a, i
        poly.pop(bi)
    return poly


def convex_parts(alpha, threshold=128):
    """alpha: 2-D uint8 array (rows top to bottom). Returns a list of CCW polygons."""
    h, w = alpha.shape
    mask = alpha >= threshold
    cx, cy = w / 2.0, h / 2.0
    parts = []
    for y0 in range(0, h, BAND):
        band = mask[y0:y0 + BAND]
        if not band.any():
            continue
        cols = band.any(axis=0)
        x = 0
        while x < w:
            if not cols[x]:
                x += 1
                continue
            x1 = x
            while x < w and cols[x]:
                x += 1
            sub = band[:, x1:x]
            pts = []
            rows = np.nonzero(sub.any(axis=1))[0]
            for r in rows:
                xs = np.nonzero(sub[r])[0]
                for px in (xs[0], xs[-1] + 1):
                    for py in (y0 + r, y0 + r + 1):
                        pts.append((float(x1 + px) - cx, cy - float(py)))
            poly = reduce(hull(pts))
            if len(poly) >= 3 and area(poly) >= MIN_AREA:
                parts.append([(round(px, 1), round(py, 1)) for px, py in poly])
    return parts


def body_plist_dict(bodies):
    """bodies: name -> list of polygons. Builds the PhysicsEditor root dictionary."""
    out = {}
    for name in sorted(bodies):
        polys = [[f"{{{x:g},{y:g}}}" for x, y in poly] for poly in bodies[name]]
        out[name] = {
            "anchorpoint": "{0.5,0.5}",
            "fixtures": [{
                "mass": 1.0,
                "friction": 0.5,
                "elasticity": 0.2,
                "surface_velocity": "{0,0}",
                "layers": 4294967295,
                "group": 0,
                "collision_type": 0,
                "isSensor": False,
                "fixture_type": "POLYGON",
                "polygons": polys,
            }],
        }
    return {"metadata": {"format": 1}, "bodies": out}
