"""Reads the shared lists in game/app: the asset catalogue and the fixed frame names."""

import os
import re

_ENTRY = re.compile(r'^\s*(RES_IMAGE|RES_PLIST|RES_AUDIO)\(\s*(\w+)\s*,\s*"([^"]+)"\s*\)\s*$')
_FRAME = re.compile(r'^\s*SHEET_FRAME\(\s*"([^"]+)"\s*,\s*"([^"]+)"\s*\)\s*$')


def _lines(root, name):
    with open(os.path.join(root, "game", "app", name), encoding="utf-8") as f:
        return f.read().splitlines()


def entries(root):
    """[(kind, path)] in catalogue order; kind is 'image', 'plist' or 'audio'."""
    out = []
    for ln in _lines(root, "ResoursesList.inc"):
        m = _ENTRY.match(ln)
        if m:
            out.append((m.group(1)[4:].lower(), m.group(3)))
    return out


def fixed_frames(root):
    """[(sheet path, frame name)] the code asks for by fixed name."""
    return [(m.group(1), m.group(2)) for m in map(_FRAME.match, _lines(root, "SheetFrames.inc")) if m]


EXTRA_PATHS = ["fonts/fangzhengchuyuan.ttf", "more/image/appinfodata.json",
               "memorycard/image/chengjiuBg.png", "moreapp/more_board.png", "moreapp/more_icon_default.png"]
