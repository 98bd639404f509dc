"""Reads a DXF file with ezdxf and reports what the tests compare.

Usage: ezdxf_check.py FILE [recover]
Prints one line per audit error ("ERROR <code>"), one per text of the layouts
("TEXT <handle> <content>"), one per text, line and block reference of the layouts
with its place ("PLACE <handle> <x> <y>": insertion point, or a line's start), one per
DXF attribute of each entity of the layouts ("ATTR <handle> <name> <value>", a vector
as its coordinates, a polyline's points as "points" x y ...) and a last line
"OK <entities>". Exits 2 when ezdxf cannot read the file at all.
"""
import sys

import ezdxf
from ezdxf import recover


def spelled(value):
    """A value as space-separated tokens: each coordinate of a vector or list apart."""
    if isinstance(value, (list, tuple)) or hasattr(value, "x"):
        return " ".join(repr(float(c)) for c in value)
    return repr(value) if isinstance(value, float) else str(value)


def main():
    path = sys.argv[1]
    try:
        if len(sys.argv) > 2 and sys.argv[2] == "recover":
            doc, _ = recover.readfile(path)
        else:
            doc = ezdxf.readfile(path)
    except Exception as error:  # ezdxf raises several kinds; any of them is a failure here
        print("FAILED", type(error).__name__, error)
        return 2
    auditor = doc.audit()
    for error in auditor.errors:
        print("ERROR", error.code)
    count = 0
    for layout in doc.layouts:
        for entity in layout:
            count += 1
            if entity.dxftype() == "TEXT":
                print("TEXT", entity.dxf.handle, entity.dxf.text)
            if entity.dxftype() in ("TEXT", "INSERT", "LINE"):
                place = entity.dxf.start if entity.dxftype() == "LINE" else entity.dxf.insert
                print("PLACE", entity.dxf.handle, repr(place.x), repr(place.y))
            for name, value in sorted(entity.dxf.all_existing_dxf_attribs().items()):
                print("ATTR", entity.dxf.handle, name, spelled(value))
            if entity.dxftype() == "LWPOLYLINE":
                points = [c for point in entity.get_points("xy") for c in point]
                print("ATTR", entity.dxf.handle, "points", spelled(points))
    print("OK", count)
    return 0


if __name__ == "__main__":
    sys.stdout.reconfigure(encoding="utf-8")
    sys.exit(main())
