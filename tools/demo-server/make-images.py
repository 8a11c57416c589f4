#!/usr/bin/env python3
"""Draws the demo data set's images and packs the skin package.

    tools/demo-server/make-images.py [DATA_DIR]
    tools/demo-server/make-images.py --bundle DIR

Writes, under DATA_DIR (default: the data folder beside this file):
  ads/ad1.png .. ad3.png     the three advertisement banners (320 x 106)
  captcha/<member>.png       the picture code of each member that asks for one (60 x 20)
  skins/skins.zip            the skin package: app_<image>_no<N>.png for the skins N = 1..3
  files/visit-<n>.png        the photos of the visit plan's cards (57 x 57), served as downloads
  files/<attachment>         the files of the demo orders' attachments: a photo, a text in GBK,
                             a PDF, a document and a zip archive
  previews/<name>/<n>.png    the pages the server "renders" of them for a preview (the document
                             has four; the archive's entries have theirs under their own names)

With --attachments DATA_DIR BUNDLE_DIR it writes only the attachment files above and the
attachment list's icons of the bundle (file-<type>.png, folder.png, folder--plus.png,
camera.png, photos.png).

With --bundle it writes the same artwork under the names the client looks up in its own bundle
when no package was unpacked: <image>_no<I>.png and app_btn_<button>_no<I>.png for the skin
indexes I = 0..2, the demonstration build's demo_btn_<button>_no<I>.png, the logo header
logo_header_no<I>.png, and the bundle's fixed images (menu icons 0-10.png and 30.png, badges, check
boxes, tab and bar icons, the page band's arrows, "TopImage" and the splash "Default.png").

Text is drawn with pango-view (Debian package pango1.0-tools) in the WenQuanYi Micro Hei font
(fonts-wqy-microhei); everything else with the standard library. The output is committed, so
this only runs when the artwork changes.
"""

import io
import json
import os
import struct
import subprocess
import sys
import tempfile
import zipfile
import zlib

FONT = "WenQuanYi Micro Hei"

# The three skins, in the order of Resources/skins.plist: main colour, light tint.
SKINS = [
    ((0x0C, 0x7A, 0xD9), (0xE8, 0xF3, 0xFC)),
    ((0x2F, 0xB4, 0x78), (0xE9, 0xF8, 0xF0)),
    ((0x48, 0x8A, 0x87), (0xE3, 0xEF, 0xEE)),
]


class Canvas:
    def __init__(self, width, height, colour=(0, 0, 0, 0)):
        self.w, self.h = width, height
        self.px = [list(colour) for _ in range(width * height)]

    def blend(self, x, y, rgba):
        if not (0 <= x < self.w and 0 <= y < self.h):
            return
        r, g, b, a = rgba
        if a == 0:
            return
        dst = self.px[y * self.w + x]
        da = dst[3] / 255.0
        sa = a / 255.0
        oa = sa + da * (1 - sa)
        for i, c in enumerate((r, g, b)):
            dst[i] = int(round((c * sa + dst[i] * da * (1 - sa)) / oa)) if oa > 0 else 0
        dst[3] = int(round(oa * 255))

    def vgradient(self, top, bottom, y0=0, y1=None):
        y1 = self.h if y1 is None else y1
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(3)) + (255,)
            for x in range(self.w):
                self.px[y * self.w + x] = list(c)

    def rect(self, x0, y0, x1, y1, rgba):
        for y in range(max(0, y0), min(self.h, y1)):
            for x in range(max(0, x0), min(self.w, x1)):
                self.blend(x, y, rgba)

    def rounded(self, x0, y0, x1, y1, radius, top, bottom):
        """A filled rounded rectangle with a vertical gradient, edges smoothed by 4x4 sampling."""
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = tuple(int(round(top[i] + (bottom[i] - top[i]) * t)) for i in range(3))
            for x in range(x0, x1):
                inside = 0
                for sy in range(4):
                    for sx in range(4):
                        px, py = x + (sx + 0.5) / 4, y + (sy + 0.5) / 4
                        cx = min(max(px, x0 + radius), x1 - radius)
                        cy = min(max(py, y0 + radius), y1 - radius)
                        if (px - cx) ** 2 + (py - cy) ** 2 <= radius * radius:
                            inside += 1
                if inside:
                    self.blend(x, y, c + (int(255 * inside / 16),))

    def paste(self, other, x0, y0):
        for y in range(other.h):
            for x in range(other.w):
                self.blend(x0 + x, y0 + y, other.px[y * other.w + x])

    def paste_centred(self, other, dy=0):
        self.paste(other, (self.w - other.w) // 2, (self.h - other.h) // 2 + dy)

    def png(self):
        rows = b"".join(b"\x00" + bytes(v for p in self.px[y * self.w:(y + 1) * self.w] for v in p)
                        for y in range(self.h))

        def chunk(kind, data):
            return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

        head = struct.pack(">IIBBBBB", self.w, self.h, 8, 6, 0, 0, 0)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", head) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b"")


def read_png(data):
    """RGBA or RGB, 8 bits, not interlaced: what pango-view writes."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat = 8, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    assert depth == 8 and ctype in (2, 6)
    bpp = 4 if ctype == 6 else 3
    raw = zlib.decompress(idat)
    stride = w * bpp
    out, prev = [], bytearray(stride)
    for y in range(h):
        f = raw[y * (stride + 1)]
        line = bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out.append(line)
        prev = line
    canvas = Canvas(w, h)
    for y in range(h):
        for x in range(w):
            p = out[y][x * bpp:(x + 1) * bpp]
            canvas.px[y * w + x] = list(p) if bpp == 4 else list(p) + [255]
    return canvas


def text(words, size, colour, bold=False):
    """The text drawn on a transparent canvas just large enough for it."""
    with tempfile.TemporaryDirectory() as tmp:
        out = os.path.join(tmp, "t.png")
        font = "%s%s %d" % (FONT, " Bold" if bold else "", size)
        subprocess.run(["pango-view", "-q", "--pixels", "--margin=0", "--background=transparent",
                        "--foreground=#%02x%02x%02x" % colour, "--font=" + font, "--text=" + words,
                        "-o", out], check=True)
        with open(out, "rb") as f:
            canvas = read_png(f.read())
    return canvas


def darker(c, f=0.8):
    return tuple(int(v * f) for v in c)


def lighter(c, f=0.35):
    return tuple(int(v + (255 - v) * f) for v in c)


def skin_images(n, main, tint):
    """name -> PNG bytes of skin number n (1-based)."""
    images = {}

    bg = Canvas(320, 568)
    bg.vgradient(tint, lighter(main, 0.55))
    images["login_bg"] = bg

    content = Canvas(320, 480)
    content.vgradient((255, 255, 255), tint)
    images["content_bg"] = content

    menu = Canvas(320, 50)
    menu.vgradient((255, 255, 255), tint)
    menu.rect(0, 49, 320, 50, lighter(main, 0.6) + (255,))
    images["menu_bg"] = menu

    label = Canvas(320, 30)
    label.vgradient(lighter(main, 0.2), main)
    images["list_label_bg"] = label

    section = Canvas(320, 30)
    section.vgradient(main, darker(main))
    images["section_bg"] = section

    # The login title sits over the title bar, whose own title reads "松溪工坊": it adds the line
    # under it.
    title = Canvas(240, 56)
    sub = text("移动业务平台", 11, (255, 255, 255))
    title.paste(sub, (240 - sub.w) // 2, 56 - sub.h - 13)
    images["title"] = title

    logo = Canvas(200, 24)
    logo.paste_centred(text("松溪工坊 · 移动业务平台", 13, (0x60, 0x66, 0x70)))
    images["logo"] = logo

    # The skins' with-form button titles are coloured on the first two skins and white on the
    # third (withFormButtonFontColor): light buttons with a rim of the skin's colour there.
    withform = Canvas(80, 30)
    if n < 3:
        withform.rounded(0, 0, 80, 30, 6, lighter(main, 0.45), lighter(main, 0.45))
        withform.rounded(1, 1, 79, 29, 5, (0xFF, 0xFF, 0xFF), lighter(main, 0.82))
    else:
        withform.rounded(0, 0, 80, 30, 6, lighter(main, 0.3), main)
    images["withform_button"] = withform

    login = Canvas(176, 46)
    login.rounded(0, 0, 176, 46, 8, lighter(main, 0.25), darker(main, 0.9))
    login.paste_centred(text("登录", 20, (255, 255, 255), bold=True))
    images["btn_login"] = login

    config = Canvas(96, 46)
    config.rounded(0, 0, 96, 46, 8, (0xF4, 0xF5, 0xF7), (0xD9, 0xDC, 0xE1))
    config.paste_centred(text("设置", 18, darker(main, 0.8)))
    images["btn_config"] = config

    return {"app_%s_no%d.png" % (name, n): canvas.png() for name, canvas in images.items()}


def ad(i, words, sub, top, bottom):
    banner = Canvas(320, 106)
    banner.vgradient(top, bottom)
    for k in range(6):  # a few soft circles for texture
        cx, cy, r = 250 + 30 * (k % 3) - 20 * i, 20 + 30 * (k // 3), 28 + 6 * k
        for y in range(max(0, cy - r), min(106, cy + r)):
            for x in range(max(0, cx - r), min(320, cx + r)):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    banner.blend(x, y, (255, 255, 255, 22))
    banner.paste(text(words, 22, (255, 255, 255), bold=True), 18, 26)
    banner.paste(text(sub, 13, (255, 255, 255)), 18, 62)
    return banner.png()


def captcha(code):
    c = Canvas(60, 20)
    c.vgradient((0xFA, 0xF6, 0xE8), (0xEE, 0xE6, 0xCC))
    for k in range(0, 60, 7):  # a few noise lines
        for x in range(60):
            y = (x * (k % 5 + 1) // 9 + k) % 20
            c.blend(x, y, (0x99, 0x88, 0x66, 70))
    c.paste_centred(text(code, 14, (0x80, 0x30, 0x20), bold=True))
    return c.png()


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)
    print(path)


def icon(glyph, colour, size=40):
    c = Canvas(size, size)
    c.rounded(0, 0, size, size, size // 5, lighter(colour, 0.2), darker(colour, 0.9))
    c.paste_centred(text(glyph, size // 2, (255, 255, 255), bold=True))
    return c


def badge(width):
    c = Canvas(width, 18)
    c.rounded(0, 0, width, 18, 9, (0xF2, 0x4B, 0x3F), (0xC8, 0x22, 0x1A))
    return c


def checkbox(checked):
    c = Canvas(22, 22)
    c.rounded(1, 1, 21, 21, 4, (0x9A, 0xA3, 0xAD), (0x9A, 0xA3, 0xAD))
    c.rounded(2, 2, 20, 20, 3, (255, 255, 255), (0xF0, 0xF2, 0xF4))
    if checked:
        c.rounded(4, 4, 18, 18, 3, (0x2B, 0x8C, 0xE6), (0x0C, 0x6A, 0xC4))
        c.paste_centred(text("✓", 12, (255, 255, 255), bold=True))
    return c


def bundle_icons(folder):
    """The fixed images of the client's bundle: menu icons, badges, check boxes, tab and bar icons,
    the banner placeholder and the splash."""
    blue = SKINS[0][0]
    glyphs = ["菜", "客", "单", "访", "报", "办", "告", "任", "员", "图", "帮"]
    colours = [(0x5B, 0x8D, 0xEF), (0x2F, 0x9E, 0x5E), (0xE0, 0x7A, 0x2E), (0x8E, 0x5B, 0xD6), (0xD9, 0x48, 0x5A),
               (0x1E, 0x9F, 0xB4), (0xC9, 0x9A, 0x1E), (0x4A, 0x6F, 0xA5), (0x6B, 0x8E, 0x23), (0xB0, 0x5C, 0x8A),
               (0x3F, 0x7F, 0xBF)]
    for i, (g, colour) in enumerate(zip(glyphs, colours)):
        write(os.path.join(folder, "%d.png" % i), icon(g, colour).png())
    write(os.path.join(folder, "30.png"), icon("通", (0x13, 0x9D, 0x8A)).png())
    for i, width in enumerate((18, 24, 30), start=1):
        write(os.path.join(folder, "badgeValue%d.png" % i), badge(width).png())
    write(os.path.join(folder, "select1.png"), checkbox(False).png())
    write(os.path.join(folder, "select2.png"), checkbox(True).png())
    # the check column of the data grid
    write(os.path.join(folder, "unselected.png"), checkbox(False).png())
    write(os.path.join(folder, "selected.png"), checkbox(True).png())
    # tab bar icons: the home and more tabs, the tabbed view form's record and sub-list tabs, the
    # location picker's tabs
    for name, glyph in (("Home.png", "首"), ("TabMoreProducts.png", "…"), ("master.png", "主"), ("detail.png", "细"),
                        ("location.png", "位"), ("pin.png", "钉"), ("getlocation.png", "定")):
        c = Canvas(30, 30)
        c.paste_centred(text(glyph, 20, (255, 255, 255), bold=True))
        write(os.path.join(folder, name), c.png())
    back = Canvas(50, 30)
    back.rounded(0, 0, 50, 30, 6, lighter(blue, 0.25), darker(blue, 0.9))
    back.paste_centred(text("返回", 13, (255, 255, 255), bold=True))
    write(os.path.join(folder, "返回键.png"), back.png())
    for name, glyph in (("btn_page_search.png", "搜"), ("btn_page_reload.png", "刷")):
        c = Canvas(20, 20)
        c.paste_centred(text(glyph, 13, (255, 255, 255), bold=True))
        write(os.path.join(folder, name), c.png())
    slide = Canvas(320, 4)
    slide.rect(0, 0, 320, 4, blue + (255,))
    write(os.path.join(folder, "pageSlidebar.png"), slide.png())
    bar = Canvas(320, 44)
    bar.vgradient((0xF7, 0xF8, 0xFA), (0xE1, 0xE4, 0xE8))
    bar.rect(0, 0, 320, 1, (0xB8, 0xBD, 0xC4, 255))
    write(os.path.join(folder, "iPhone5_01.png"), bar.png())
    for name, glyph in (("back", "◀"), ("forward", "▶"), ("refresh", "↻"), ("close", "✕")):
        c = Canvas(44, 44)
        c.paste_centred(text(glyph, 28, darker(blue, 0.9), bold=True))
        write(os.path.join(folder, "actionbar_%s@2x.png" % name), c.png())
    top = Canvas(320, 106)
    top.vgradient(lighter(blue, 0.2), darker(blue, 0.8))
    top.paste(text("松溪工坊", 24, (255, 255, 255), bold=True), 18, 24)
    top.paste(text("移动业务平台", 13, (255, 255, 255)), 18, 62)
    write(os.path.join(folder, "TopImage.png"), top.png())
    splash = Canvas(320, 568)
    splash.vgradient(SKINS[0][1], lighter(blue, 0.55))
    splash.paste_centred(text("松溪工坊", 34, darker(blue, 0.85), bold=True), -40)
    write(os.path.join(folder, "Default.png"), splash.png())


def demo_images(main, tint):
    """name -> canvas of the demonstration build's login box (its buttons carry their words) and
    the logo header that the constants can put above every screen, for one skin."""
    images = {}
    login = Canvas(280, 40)
    login.rounded(0, 0, 280, 40, 8, lighter(main, 0.25), darker(main, 0.9))
    login.paste_centred(text("登录", 18, (255, 255, 255), bold=True))
    images["demo_btn_login"] = login
    for name, glyph, words in (("account", "账", "账号"), ("config", "设", "设置"), ("demo", "演", "演示"),
                               ("about", "关", "关于")):
        c = Canvas(64, 69)
        c.rounded(0, 0, 64, 69, 8, (0xF4, 0xF5, 0xF7), (0xD9, 0xDC, 0xE1))
        c.paste(icon(glyph, main, 34), 15, 7)
        label = text(words, 12, darker(main, 0.7))
        c.paste(label, (64 - label.w) // 2, 69 - label.h - 6)
        images["demo_btn_" + name] = c
    header = Canvas(320, 44)
    header.vgradient(lighter(main, 0.2), main)
    header.paste_centred(text("松溪工坊", 18, (255, 255, 255), bold=True))
    images["logo_header"] = header
    return images


def tree_icons(folder):
    """The lazy tree's row images: the expander box (plus, minus), the folder (closed, open) and
    the mark of a node without children."""
    grey, blue = (0x8A, 0x94, 0xA0), SKINS[0][0]
    for name, minus in (("tree_plus.png", False), ("tree_minus.png", True)):
        c = Canvas(24, 24)
        c.rounded(5, 5, 19, 19, 2, grey, grey)
        c.rounded(6, 6, 18, 18, 2, (255, 255, 255), (0xF0, 0xF2, 0xF4))
        c.rect(8, 11, 16, 13, darker(blue, 0.9) + (255,))
        if not minus:
            c.rect(11, 8, 13, 16, darker(blue, 0.9) + (255,))
        write(os.path.join(folder, name), c.png())
    for name, opened in (("folder_close.png", False), ("folder_open.png", True)):
        c = Canvas(30, 30)
        yellow, dark = (0xF5, 0xC2, 0x42), (0xD9, 0x9A, 0x1E)
        c.rounded(3, 7, 14, 12, 2, dark, dark)
        c.rounded(3, 9, 27, 24, 2, yellow, dark)
        if opened:
            c.rounded(6, 13, 29, 25, 2, lighter(yellow, 0.5), yellow)
        write(os.path.join(folder, name), c.png())
    c = Canvas(24, 24)
    c.rounded(9, 9, 15, 15, 3, grey, grey)
    write(os.path.join(folder, "tree_nochild.png"), c.png())


def page_arrows(folder):
    """The arrows of the page band that lists paged by dragging show (30 x 60)."""
    for name, glyph in (("blueArrow_down.png", "↓"), ("blueArrow_up.png", "↑")):
        c = Canvas(30, 60)
        c.paste_centred(text(glyph, 34, (0x57, 0x6C, 0x89), bold=True))
        write(os.path.join(folder, name), c.png())


# The people of the demo's visit plan: the glyph on their photo and its colour.
VISITORS = [("林", (0x2F, 0x9E, 0x5E)), ("陈", (0x1E, 0x7F, 0xD8)), ("黄", (0xE0, 0x7A, 0x2E)),
            ("张", (0x8E, 0x5B, 0xD6)), ("吴", (0xD9, 0x48, 0x5A)), ("郑", (0x1E, 0x9F, 0xB4)),
            ("王", (0xC9, 0x9A, 0x1E)), ("刘", (0x4A, 0x6F, 0xA5)), ("蔡", (0x6B, 0x8E, 0x23))]


def visit_photos(data):
    """files/visit-<n>.png: the photos the demo's card list downloads (57 x 57)."""
    for n, (glyph, colour) in enumerate(VISITORS, start=1):
        c = Canvas(57, 57)
        c.rounded(0, 0, 57, 57, 8, lighter(colour, 0.25), darker(colour, 0.85))
        c.paste_centred(text(glyph, 26, (255, 255, 255), bold=True))
        write(os.path.join(data, "files", "visit-%d.png" % n), c.png())


# ---- attachments of the demo orders ----

ATTACHMENT_ICONS = [("doc", "文", (0x2B, 0x6C, 0xC4)), ("docx", "文", (0x2B, 0x6C, 0xC4)),
                    ("xls", "表", (0x1F, 0x8A, 0x4C)), ("xlsx", "表", (0x1F, 0x8A, 0x4C)),
                    ("ppt", "演", (0xD2, 0x5A, 0x2C)), ("pptx", "演", (0xD2, 0x5A, 0x2C)),
                    ("pdf", "P", (0xC8, 0x2B, 0x2B)), ("txt", "T", (0x6B, 0x75, 0x80)),
                    ("rtf", "R", (0x6B, 0x75, 0x80)), ("jpg", "图", (0x8E, 0x5B, 0xD6)),
                    ("jpeg", "图", (0x8E, 0x5B, 0xD6)), ("png", "图", (0x8E, 0x5B, 0xD6)),
                    ("tiff", "图", (0x8E, 0x5B, 0xD6)), ("zip", "Z", (0xC9, 0x9A, 0x1E)),
                    ("unknow", "?", (0x9A, 0xA3, 0xAD))]


def attachment_icons(folder):
    """The attachment list's row icons (24 x 24, clear of the name at x 40), state marks
    (16 x 16) and capture bar images."""
    for ext, glyph, colour in ATTACHMENT_ICONS:
        c = Canvas(24, 24)
        c.rounded(2, 0, 22, 24, 4, lighter(colour, 0.15), darker(colour, 0.9))
        c.paste_centred(text(glyph, 11, (255, 255, 255), bold=True), dy=1)
        write(os.path.join(folder, "file-%s.png" % ext), c.png())
    for name, colour, glyph in [("folder", (0x9A, 0xA3, 0xAD), ""), ("folder--plus", (0x2F, 0x9E, 0x5E), "+")]:
        c = Canvas(16, 16)
        c.rounded(0, 2, 16, 15, 3, lighter(colour, 0.2), darker(colour, 0.9))
        c.rounded(0, 0, 7, 5, 2, colour, colour)
        if glyph:
            c.paste_centred(text(glyph, 11, (255, 255, 255), bold=True), dy=1)
        write(os.path.join(folder, name + ".png"), c.png())
    write(os.path.join(folder, "camera.png"), icon("拍", (0x5B, 0x8D, 0xEF), 30).png())
    write(os.path.join(folder, "photos.png"), icon("图", (0x2F, 0x9E, 0x5E), 30).png())


def text_page(title, lines, page, pages, width=300, height=424):
    """One page of a document as the server renders it: white, a title, the lines, a page foot."""
    c = Canvas(width, height)
    c.rect(0, 0, width, height, (255, 255, 255, 255))
    c.rect(0, 0, width, 1, (0xCC, 0xCC, 0xCC, 255))
    c.rect(0, height - 1, width, height, (0xCC, 0xCC, 0xCC, 255))
    c.paste(text(title, 16, (0x1B, 0x3A, 0x5C), bold=True), 20, 20)
    y = 56
    for line in lines:
        c.paste(text(line, 11, (0x33, 0x33, 0x33)), 20, y)
        y += 22
    foot = text("第 %d 页 / 共 %d 页" % (page, pages), 9, (0x88, 0x88, 0x88))
    c.paste(foot, (width - foot.w) // 2, height - 24)
    return c


def tea_photo():
    c = Canvas(240, 160)
    c.vgradient((0x9C, 0xD3, 0xF2), (0xE6, 0xF4, 0xFB), 0, 70)
    c.vgradient((0x4F, 0xA8, 0x5A), (0x1F, 0x6B, 0x35), 70, 160)
    for row in range(5):
        y = 78 + row * 17
        c.rounded(10 + (row % 2) * 12, y, 230, y + 10, 5, (0x6C, 0xC0, 0x6E), (0x2F, 0x8A, 0x45))
    c.paste(text("松溪茶园", 16, (255, 255, 255), bold=True), 14, 12)
    return c


DELIVERY_NOTE = ["发货说明", "", "1. 收到货款后三日内发货。", "2. 木箱包装，轻拿轻放。",
                 "3. 签收时请当面核对数量与品质。", "4. 如有破损请拍照并在两日内联系我们。"]
QUALITY_REPORT = ["质检报告", "", "样品：白毫银针（2026 春茶）", "水分：5.8%（标准 ≤ 7%）",
                  "灰分：5.1%（标准 ≤ 6.5%）", "感官：芽头肥壮，毫香鲜爽", "结论：合格"]
CATALOGUE = [("产品手册 · 目录", ["一、白毫银针", "二、武夷岩茶", "三、正山小种", "四、订货须知"]),
             ("一、白毫银针", ["产地：福建松溪", "等级：特级 / 一级", "规格：250 克 / 罐", "价格：980 元 / 斤"]),
             ("二、武夷岩茶", ["品种：大红袍、肉桂、水仙", "焙火：中足火", "规格：8 克 × 20 泡", "价格：680 元 / 盒"]),
             ("三、订货须知", ["起订：一箱起订", "付款：预付或月结", "发货：三日内", "电话：0599-5300002"])]
PRICE_LIST = ["价目表", "", "白毫银针  980 元/斤", "武夷岩茶  680 元/盒", "正山小种  420 元/盒"]
PACKING = ["包装要求", "", "外箱：五层瓦楞纸箱", "内衬：防潮铝箔袋", "标识：易碎、防潮"]


def attachment_files(data):
    """files/: what the demo orders' attachment list holds; previews/: their rendered pages."""
    files = os.path.join(data, "files")
    previews = os.path.join(data, "previews")
    photo = tea_photo().png()
    write(os.path.join(files, "tea-garden.png"), photo)
    write(os.path.join(files, "delivery-note.txt"), "\r\n".join(DELIVERY_NOTE).encode("gbk"))
    with tempfile.TemporaryDirectory() as tmp:
        pdf = os.path.join(tmp, "report.pdf")
        subprocess.run(["pango-view", "-q", "--font=%s 14" % FONT, "--margin=40",
                        "--text=" + "\n".join(QUALITY_REPORT), "-o", pdf], check=True)
        with open(pdf, "rb") as f:
            write(os.path.join(files, "quality-report.pdf"), f.read())
    # The document's bytes are only downloaded; its pages are what the server renders.
    write(os.path.join(files, "catalogue.doc"), "\r\n".join(t for t, _ in CATALOGUE).encode("gbk"))
    package = io.BytesIO()
    with zipfile.ZipFile(package, "w", zipfile.ZIP_DEFLATED) as z:
        for name, body in [("价目表.txt", "\r\n".join(PRICE_LIST).encode("gbk")), ("茶园.png", photo),
                           ("说明/包装要求.txt", "\r\n".join(PACKING).encode("gbk"))]:
            info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            info.external_attr = 0o644 << 16
            info.flag_bits |= 0x800  # UTF-8 names
            z.writestr(info, body)
    write(os.path.join(files, "samples.zip"), package.getvalue())

    def pages(name, sheets):
        for n, (title, lines) in enumerate(sheets, start=1):
            write(os.path.join(previews, name, "%d.png" % n), text_page(title, lines, n, len(sheets)).png())

    pages("产品手册.doc", CATALOGUE)
    pages("质检报告.pdf", [(QUALITY_REPORT[0], QUALITY_REPORT[2:])])
    pages("发货说明.txt", [(DELIVERY_NOTE[0], DELIVERY_NOTE[2:])])
    pages("价目表.txt", [(PRICE_LIST[0], PRICE_LIST[2:])])
    pages("包装要求.txt", [(PACKING[0], PACKING[2:])])
    photo_page = Canvas(300, 424)
    photo_page.rect(0, 0, 300, 424, (255, 255, 255, 255))
    photo_page.paste_centred(tea_photo())
    for name in ["茶园照片.png", "茶园.png"]:
        write(os.path.join(previews, name, "1.png"), photo_page.png())


def bundle(folder):
    bundle_icons(folder)
    attachment_icons(folder)
    tree_icons(folder)
    page_arrows(folder)
    for n, (main_colour, tint) in enumerate(SKINS, start=1):
        for name, canvas in sorted(demo_images(main_colour, tint).items()):
            write(os.path.join(folder, "%s_no%d.png" % (name, n - 1)), canvas.png())
        for name, png in sorted(skin_images(n, main_colour, tint).items()):
            # app_<image>_no<N>.png of the package -> <image>_no<N-1>.png; buttons keep "app_".
            stem = name[len("app_"):-len("_no%d.png" % n)]
            bundled = ("app_" + stem if stem.startswith("btn_") else stem) + "_no%d.png" % (n - 1)
            write(os.path.join(folder, bundled), png)


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--bundle":
        bundle(sys.argv[2])
        return
    if len(sys.argv) == 4 and sys.argv[1] == "--attachments":
        attachment_files(sys.argv[2])
        attachment_icons(sys.argv[3])
        return
    data = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "data")

    banners = [
        ("松溪春茶 鲜叶上市", "产地直供 · 订货请点这里", (0x2F, 0x9E, 0x5E), (0x1B, 0x6B, 0x3F)),
        ("移动办公 随时随地", "待办、公告、通讯录一手掌握", (0x1E, 0x7F, 0xD8), (0x0B, 0x4F, 0x96)),
        ("客户管理 尽在掌中", "客户、订单与拜访计划", (0xE0, 0x7A, 0x2E), (0xB0, 0x4E, 0x14)),
    ]
    for i, (words, sub, top, bottom) in enumerate(banners):
        write(os.path.join(data, "ads", "ad%d.png" % (i + 1)), ad(i, words, sub, top, bottom))

    with open(os.path.join(data, "accounts.json"), encoding="utf-8") as f:
        accounts = json.load(f)
    for member, entry in accounts["members"].items():
        if entry.get("acode"):
            write(os.path.join(data, "captcha", member + ".png"), captcha(entry["acode"]))

    visit_photos(data)
    attachment_files(data)

    package = io.BytesIO()
    with zipfile.ZipFile(package, "w", zipfile.ZIP_DEFLATED) as z:
        for n, (main_colour, tint) in enumerate(SKINS, start=1):
            for name, png in sorted(skin_images(n, main_colour, tint).items()):
                info = zipfile.ZipInfo(name, date_time=(2026, 1, 1, 0, 0, 0))
                info.compress_type = zipfile.ZIP_DEFLATED
                info.external_attr = 0o644 << 16
                z.writestr(info, png)
    write(os.path.join(data, "skins", "skins.zip"), package.getvalue())


if __name__ == "__main__":
    main()
