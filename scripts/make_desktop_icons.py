#!/usr/bin/env python3
"""Draws the menu icons of soundwright and recaster (the same pictures as
their window icons, at desktop sizes) into data/desktop/icons/: PNG files at
48, 128 and 256 pixels and a scalable SVG of each. Standard library only;
run it again after changing it."""
import math
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from make_pictures import write_png  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "data", "desktop", "icons")
SIZES = (48, 128, 256)
SS = 4  # samples per pixel side


def inside_rounded(x, y, r):
    # unit square [0, 1] with corner radius r
    cx = min(max(x, r), 1 - r)
    cy = min(max(y, r), 1 - r)
    return (x - cx) ** 2 + (y - cy) ** 2 <= r * r and 0 <= x <= 1 and 0 <= y <= 1


def lerp(a, b, t):
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def soundwright(x, y):
    """Colour and alpha of a point of the unit square."""
    if not inside_rounded(x, y, 0.19):
        return (0, 0, 0), 0.0
    col = lerp((0x1f, 0x3a, 0x5f), (0x0b, 0x14, 0x24), y)
    # a decaying tone as the waveform
    if 0.1 <= x <= 0.9:
        t = (x - 0.1) / 0.8
        amp = 0.36 * (1 - t) ** 0.7 * abs(math.sin(t * math.pi * 9))
        if abs(y - 0.5) <= amp + 0.02:
            col = (0x66, 0xff, 0x99)
    return col, 1.0


def play_triangle(x, y):
    a, b, c = (0.36, 0.25), (0.36, 0.75), (0.75, 0.5)

    def side(p, q, r):
        return (p[0] - r[0]) * (q[1] - r[1]) - (q[0] - r[0]) * (p[1] - r[1])

    pt = (x, y)
    d1, d2, d3 = side(pt, a, b), side(pt, b, c), side(pt, c, a)
    neg = d1 < 0 or d2 < 0 or d3 < 0
    pos = d1 > 0 or d2 > 0 or d3 > 0
    return not (neg and pos)


def recaster(x, y):
    if not inside_rounded(x, y, 0.19):
        return (0, 0, 0), 0.0
    col = lerp((70, 130, 196), (40, 86, 140), y)
    if play_triangle(x, y):
        col = (255, 255, 255)
    return col, 1.0


def render(fn, size):
    """Rows of (r, g, b, a), each pixel averaged over SS x SS samples."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            r = g = b = a = 0.0
            for sy in range(SS):
                for sx in range(SS):
                    (cr, cg, cb), ca = fn((px + (sx + 0.5) / SS) / size, (py + (sy + 0.5) / SS) / size)
                    r += cr * ca
                    g += cg * ca
                    b += cb * ca
                    a += ca
            if a > 0:
                row.append((int(r / a + 0.5), int(g / a + 0.5), int(b / a + 0.5), int(255 * a / (SS * SS) + 0.5)))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


SVG = """<?xml version="1.0" encoding="UTF-8"?>
<svg xmlns="http://www.w3.org/2000/svg" width="256" height="256" viewBox="0 0 256 256">
  <defs>
    <linearGradient id="bg" x1="0" y1="0" x2="0" y2="1">
      <stop offset="0" stop-color="{top}"/>
      <stop offset="1" stop-color="{bottom}"/>
    </linearGradient>
  </defs>
  <rect width="256" height="256" rx="48.6" fill="url(#bg)"/>
  {mark}
</svg>
"""


def wave_path():
    top, bottom = [], []
    steps = 200
    for k in range(steps + 1):
        x = 0.1 + 0.8 * k / steps
        t = (x - 0.1) / 0.8
        amp = 0.36 * (1 - t) ** 0.7 * abs(math.sin(t * math.pi * 9)) + 0.02
        top.append((x * 256, (0.5 - amp) * 256))
        bottom.append((x * 256, (0.5 + amp) * 256))
    pts = top + bottom[::-1]
    return "M" + " L".join("%.1f,%.1f" % p for p in pts) + " Z"


def main():
    icons = (
        ("org.soundwright.Soundwright", soundwright,
         SVG.format(top="#1f3a5f", bottom="#0b1424", mark='<path fill="#66ff99" d="%s"/>' % wave_path())),
        ("org.soundwright.Recaster", recaster,
         SVG.format(top="#4682c4", bottom="#28568c", mark='<polygon fill="#ffffff" points="92.2,64 92.2,192 192,128"/>')),
    )
    for name, fn, svg in icons:
        for size in SIZES:
            folder = os.path.join(OUT, "%dx%d" % (size, size))
            os.makedirs(folder, exist_ok=True)
            write_png(os.path.join(folder, name + ".png"), size, size, render(fn, size))
        folder = os.path.join(OUT, "scalable")
        os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, name + ".svg"), "w") as f:
            f.write(svg)


if __name__ == "__main__":
    main()
