"""Checks an SVG picture that SVGOUT wrote against the drawing it shows.

Usage: svg_check.py SVG DXF PNG
       svg_check.py SVG - PNG LINES TEXTS LWPOLYLINES INSERTS
Parses SVG as XML, counts the top-level elements of the group "entities" by class
(LINE, TEXT, LWPOLYLINE, INSERT) and the dashed marks, reads DXF with ezdxf and counts
the visible entities of those types in the current space (model space when $TILEMODE
is 1, else the active paper space), or takes the counts given, then renders SVG to PNG
with rsvg-convert.
Prints "COUNT <type> <in svg> <in dxf>" for each type, "MARKS <n>", and a last line "OK"
or "FAILED <why>". Exits 1 on any failure.
"""
import subprocess
import sys
import xml.etree.ElementTree as ElementTree

import ezdxf

SVG = "{http://www.w3.org/2000/svg}"
TYPES = ("LINE", "TEXT", "LWPOLYLINE", "INSERT")


def main():
    svg_path, dxf_path, png_path = sys.argv[1:4]
    try:
        root = ElementTree.parse(svg_path).getroot()
    except ElementTree.ParseError as error:
        print("FAILED not XML:", error)
        return 1
    group = root.find(f"{SVG}g[@id='entities']")
    if group is None:
        print("FAILED no group 'entities'")
        return 1
    in_svg = dict.fromkeys(TYPES, 0)
    marks = 0
    for element in group:
        kind = element.get("class", "").split()
        if kind and kind[0] in in_svg:
            in_svg[kind[0]] += 1
        elif kind == ["mark"]:
            marks += 1

    if dxf_path == "-":
        in_dxf = dict(zip(TYPES, (int(count) for count in sys.argv[4:8])))
    else:
        doc = ezdxf.readfile(dxf_path)
        tilemode = doc.header.get("$TILEMODE", 1)
        layout = doc.modelspace() if tilemode == 1 else doc.paperspace()
        in_dxf = dict.fromkeys(TYPES, 0)
        for entity in layout:
            if entity.dxftype() in in_dxf and not entity.dxf.get("invisible", 0):
                in_dxf[entity.dxftype()] += 1

    ok = True
    for kind in TYPES:
        print("COUNT", kind, in_svg[kind], in_dxf[kind])
        ok = ok and in_svg[kind] == in_dxf[kind]
    print("MARKS", marks)
    rendered = subprocess.run(["rsvg-convert", svg_path, "-o", png_path], capture_output=True, text=True)
    if rendered.returncode != 0:
        print("FAILED rsvg-convert:", rendered.stderr.strip())
        return 1
    with open(png_path, "rb") as png:
        if png.read(8) != b"\x89PNG\r\n\x1a\n":
            print("FAILED rsvg-convert wrote no PNG")
            return 1
    if not ok:
        print("FAILED counts differ")
        return 1
    print("OK")
    return 0


if __name__ == "__main__":
    sys.stdout.reconfigure(encoding="utf-8")
    sys.exit(main())
