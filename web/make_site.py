#!/usr/bin/env python3
"""Finishes the page's folder after the link: icons, index.html, manifest, service worker, compressed copies.

    make_site.py WEB_DIR ART_DIR SITE_DIR

WEB_DIR holds the page's sources (index.html, sw.js, manifest.webmanifest), ART_DIR the app's SVG art and
SITE_DIR the linked soundboard.js, .wasm and .data. Writes into SITE_DIR:
  icons/        the home-screen icons, drawn from the character's art with rsvg-convert;
  index.html    with the byte sizes of the files its loader fetches (its progress bar follows them);
  sw.js         with the build's version, a hash of every file it caches, and the list of those files;
  X.gz, X.br    next to every file, when smaller, for a server that sends them as they are.
Running it again on a changed folder gives a new version: the installed page replaces its cache at its
next start.
"""
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import xml.etree.ElementTree as ET

SVG = 'http://www.w3.org/2000/svg'
BACKGROUND = '#fffaf3'  # the app's panels and splash
INK = '#3d2c5c'         # the art's outline, the page's theme colour
CHARACTER = 'characters/bunny_idle.svg'  # the first skin, as the app opens
LOADED = ['soundboard.js', 'soundboard.wasm', 'soundboard.data']  # what the page's loader fetches
ICONS = [  # file, size, share of the side the character fills, rounded corners
    ('icon-192.png', 192, 0.78, True),
    ('icon-512.png', 512, 0.78, True),
    # Maskable: the launcher cuts its own shape from the full square, so the art keeps inside the middle 80 %.
    ('icon-maskable-512.png', 512, 0.62, False),
    ('apple-touch-icon.png', 180, 0.74, False),  # iOS rounds the corners itself and wants no transparency
]


def character_svg(art_dir):
    """The character's drawing as one nested <svg> element's text, ready to be placed in a square."""
    ET.register_namespace('', SVG)
    root = ET.parse(os.path.join(art_dir, CHARACTER)).getroot()
    view_box = root.get('viewBox') or f"0 0 {root.get('width')} {root.get('height')}"
    inner = ''.join(ET.tostring(child, encoding='unicode') for child in root)
    return view_box, inner


def icon_svg(view_box, inner, size, share, rounded):
    pad = size * (1 - share) / 2
    radius = size * 0.22 if rounded else 0
    return (f'<svg xmlns="{SVG}" width="{size}" height="{size}" viewBox="0 0 {size} {size}">'
            f'<rect width="{size}" height="{size}" rx="{radius}" fill="{BACKGROUND}"/>'
            f'<circle cx="{size / 2}" cy="{size / 2}" r="{size * share / 2}" fill="{INK}" opacity="0.08"/>'
            f'<svg x="{pad}" y="{pad}" width="{size * share}" height="{size * share}" viewBox="{view_box}">{inner}</svg>'
            '</svg>')


def render_icons(art_dir, site):
    out = os.path.join(site, 'icons')
    os.makedirs(out, exist_ok=True)
    view_box, inner = character_svg(art_dir)
    for name, size, share, rounded in ICONS:
        svg = icon_svg(view_box, inner, size, share, rounded).encode()
        subprocess.run(['rsvg-convert', '--width', str(size), '--height', str(size), '--format', 'png',
                        '--output', os.path.join(out, name)], input=svg, check=True)
    return ['icons/' + name for name, *_ in ICONS]


def fill(template, values):
    """Replaces each @KEY@ of the template; a key left unreplaced is a fault of this script."""
    text = template
    for key, value in values.items():
        text = text.replace(f'@{key}@', value)
    left = re.findall(r'@[A-Z_]+@', text)
    if left:
        sys.exit(f'make_site: {", ".join(left)} left unreplaced')
    return text


def compress(path):
    """Writes path.gz and path.br when they are smaller than the file; returns their sizes (or the file's)."""
    raw = os.path.getsize(path)
    with open(path, 'rb') as f:
        data = f.read()
    gz = gzip.compress(data, compresslevel=9, mtime=0)
    sizes = {'raw': raw, 'gzip': raw, 'br': raw}
    if len(gz) < raw * 0.95:  # pictures and the like gain nothing worth a second copy
        with open(path + '.gz', 'wb') as f:
            f.write(gz)
        sizes['gzip'] = len(gz)
    elif os.path.exists(path + '.gz'):
        os.remove(path + '.gz')
    subprocess.run(['brotli', '--force', '--best', '--output=' + path + '.br', path], check=True)
    if os.path.getsize(path + ".br") < raw * 0.95:
        sizes['br'] = os.path.getsize(path + '.br')
    else:
        os.remove(path + '.br')
    return sizes


def main():
    if len(sys.argv) != 4:
        sys.exit('usage: make_site.py WEB_DIR ART_DIR SITE_DIR')
    web, art, site = sys.argv[1:]
    for name in LOADED:
        if not os.path.isfile(os.path.join(site, name)):
            sys.exit(f'make_site: {name} is missing from {site}')
    icons = render_icons(art, site)
    sizes = {name: os.path.getsize(os.path.join(site, name)) for name in LOADED}
    with open(os.path.join(web, 'index.html')) as f:
        index = fill(f.read(), {'SIZES': json.dumps(sizes)})
    with open(os.path.join(site, 'index.html'), 'w') as f:
        f.write(index)
    shutil.copyfile(os.path.join(web, 'manifest.webmanifest'), os.path.join(site, 'manifest.webmanifest'))

    cached = ['index.html', 'manifest.webmanifest'] + LOADED + icons
    digest = hashlib.sha256()
    for name in cached:
        digest.update(name.encode() + b'\0')
        with open(os.path.join(site, name), 'rb') as f:
            digest.update(f.read())
    version = digest.hexdigest()[:16]
    with open(os.path.join(web, 'sw.js')) as f:
        worker = fill(f.read(), {'VERSION': version, 'FILES': json.dumps(cached)})
    with open(os.path.join(site, 'sw.js'), 'w') as f:
        f.write(worker)

    totals = {'raw': 0, 'gzip': 0, 'br': 0}
    for name in cached + ['sw.js']:
        for kind, n in compress(os.path.join(site, name)).items():
            if name in LOADED or name == 'index.html':
                totals[kind] += n
    print(f'site: version {version}; index.html and the three files it loads: {totals["raw"] / 1e6:.2f} MB, '
          f'{totals["br"] / 1e6:.2f} MB with brotli, {totals["gzip"] / 1e6:.2f} MB with gzip')


if __name__ == '__main__':
    main()
