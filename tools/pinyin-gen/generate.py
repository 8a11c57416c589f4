#!/usr/bin/env python3
"""Writes Classes/Tools/DKPinyinTable.cpp: the upper-case pinyin initial of every CJK unified
ideograph from U+4E00 to U+9FA5 (20,902 letters), for DKPinyin.

Source of the readings: the Unihan database as Debian's unicode-data package ships it
(/usr/share/unicode/Unihan_Readings.txt.bz2). For each character the first reading of the first
field that has one is used, in this order: kMandarin, kHanyuPinlu, kXHC1983, kHanyuPinyin.
A character without any of them gets the initial of ICU's Han-Latin transliteration (the `uconv`
tool of icu-devtools); when that gives no Latin letter either, the initial of a variant's reading
(Unihan_Variants.txt.bz2: simplified, traditional, semantic, specialised-semantic, Z variants);
failing all of these, '#'.

The table is generated once and committed; builds need neither unicode-data nor ICU.

    python3 tools/pinyin-gen/generate.py [--unihan DIR] [--output FILE]
"""
import argparse
import bz2
import os
import re
import shutil
import subprocess
import sys
import unicodedata

FIRST = 0x4E00
LAST = 0x9FA5
FIELDS = ("kMandarin", "kHanyuPinlu", "kXHC1983", "kHanyuPinyin")
VARIANT_FIELDS = ("kSimplifiedVariant", "kTraditionalVariant", "kSemanticVariant",
                  "kSpecializedSemanticVariant", "kZVariant")


def initial_of(reading):
    """Upper-case ASCII initial of a pinyin syllable ("yī" -> "Y", "ňg" -> "N"); None if none."""
    for ch in unicodedata.normalize("NFD", reading):
        if "a" <= ch.lower() <= "z":
            return ch.upper()
    return None


def first_reading(field, value):
    value = value.strip()
    if not value:
        return None
    first = value.split()[0]
    if field == "kHanyuPinlu":          # "yī(32747)"
        first = first.split("(")[0]
    elif field in ("kXHC1983", "kHanyuPinyin"):  # "1351.020:yī" / "10001.010:yī,yì"
        first = first.split(":", 1)[-1].split(",")[0]
    return first or None


def read_fields(path, wanted):
    out = {}
    with bz2.open(path, "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            parts = line.rstrip("\n").split("\t")
            if len(parts) < 3 or parts[1] not in wanted:
                continue
            code = int(parts[0][2:], 16)
            out.setdefault(code, {})[parts[1]] = parts[2]
    return out


def icu_initials(codes):
    """Initials from ICU's Han-Latin transform, one per code point (None where it gives none)."""
    uconv = shutil.which("uconv")
    if not uconv or not codes:
        return {}
    text = "\n".join(chr(c) for c in codes) + "\n"
    result = subprocess.run([uconv, "-x", "Han-Latin"], input=text.encode("utf-8"),
                            capture_output=True, check=False)
    if result.returncode != 0:
        return {}
    lines = result.stdout.decode("utf-8").split("\n")
    out = {}
    for code, line in zip(codes, lines):
        out[code] = initial_of(line)
    return out


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.normpath(os.path.join(here, "..", ".."))
    ap = argparse.ArgumentParser()
    ap.add_argument("--unihan", default="/usr/share/unicode")
    ap.add_argument("--output", default=os.path.join(root, "Classes", "Tools", "DKPinyinTable.cpp"))
    args = ap.parse_args()

    readings = read_fields(os.path.join(args.unihan, "Unihan_Readings.txt.bz2"), set(FIELDS))

    def from_readings(code):
        fields = readings.get(code, {})
        for field in FIELDS:
            if field in fields:
                reading = first_reading(field, fields[field])
                letter = initial_of(reading) if reading else None
                if letter:
                    return letter
        return None

    table = {}
    for code in range(FIRST, LAST + 1):
        table[code] = from_readings(code)
    counts = {"unihan": sum(1 for v in table.values() if v), "icu": 0, "variant": 0, "none": 0}

    missing = [c for c in table if table[c] is None]
    for code, letter in icu_initials(missing).items():
        # ICU hands back a character it cannot transliterate unchanged; only a Latin letter counts.
        if letter:
            table[code] = letter
            counts["icu"] += 1

    missing = [c for c in table if table[c] is None]
    if missing:
        variants = read_fields(os.path.join(args.unihan, "Unihan_Variants.txt.bz2"), set(VARIANT_FIELDS))
        for code in missing:
            for field in VARIANT_FIELDS:
                for ref in re.findall(r"U\+([0-9A-F]+)", variants.get(code, {}).get(field, "")):
                    letter = from_readings(int(ref, 16))
                    if letter:
                        table[code] = letter
                        break
                if table[code]:
                    counts["variant"] += 1
                    break
    for code in table:
        if table[code] is None:
            table[code] = "#"
            counts["none"] += 1

    letters = "".join(table[c] for c in range(FIRST, LAST + 1))
    assert len(letters) == LAST - FIRST + 1
    per_line = 100
    lines = ['    "%s"' % letters[i:i + per_line] for i in range(0, len(letters), per_line)]
    body = (
        "// Generated by tools/pinyin-gen/generate.py from the Unihan readings; do not edit.\n"
        "// Entry i is the upper-case pinyin initial of U+4E00 + i (U+4E00..U+9FA5).\n"
        "// Sources: %(unihan)d from Unihan readings, %(icu)d from ICU Han-Latin, %(variant)d from a variant's\n"
        "// reading, %(none)d without any ('#').\n"
        "#include \"Classes/Tools/DKPinyin.h\"\n\n"
        "namespace dkpinyin_detail {\n\n"
        "extern const char kInitials[] =\n%(lines)s;\n\n"
        "static_assert(sizeof(kInitials) == DKPinyin::kTableSize + 1, \"one letter per character\");\n\n"
        "}  // namespace dkpinyin_detail\n"
    ) % dict(counts, lines="\n".join(lines))
    with open(args.output, "w", encoding="utf-8") as f:
        f.write(body)
    print("wrote %s: %s" % (args.output, counts), file=sys.stderr)


if __name__ == "__main__":
    main()
