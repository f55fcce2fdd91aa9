#!/usr/bin/env python3
"""Writes the characters the page's font must hold, as UTF-8 text: every character of every string in the
scene and template files (the texts the scenes show; names and paths only add a few letters), the printable
ASCII range (numbers and texts made at run time, such as counters and the ad's close mark) and the
replacement character that stands in for anything else.
Usage: font_characters.py ASSETS_DIR OUTPUT_FILE"""
import json
import pathlib
import sys


def strings(value):
    if isinstance(value, str):
        yield value
    elif isinstance(value, dict):
        for k, v in value.items():
            yield k
            yield from strings(v)
    elif isinstance(value, list):
        for v in value:
            yield from strings(v)


def main():
    assets, out = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    chars = {chr(c) for c in range(0x20, 0x7F)} | {"\ufffd"}
    for folder in ("scenes", "templates"):
        for f in sorted((assets / folder).rglob("*.json")):
            for s in strings(json.loads(f.read_text(encoding="utf-8"))):
                chars.update(s)
    chars = sorted(c for c in chars if c.isprintable() or c == " ")
    text = "".join(chars)
    if not out.exists() or out.read_text(encoding="utf-8") != text:
        out.write_text(text, encoding="utf-8")


if __name__ == "__main__":
    main()
