"""Prints what ezdxf reads of a drawing's model space.

Usage: ezdxf_entities.py FILE
One line per audit error ("ERROR <code>"), then one per entity, coordinates rounded to
three decimals:
  TEXT <x> <y> <content>            (the insertion point)
  LINE <x1> <y1> <x2> <y2>
  LWPOLYLINE <x> <y> <width> <bulge> ...  (each vertex; its start width, else the
                                          constant width)
  INSERT <x> <y>
Exits 2 when ezdxf cannot read the file.
"""
import sys

import ezdxf


def number(x):
    return f"{x:.3f}"


def main():
    try:
        doc = ezdxf.readfile(sys.argv[1])
    except Exception as error:  # any of ezdxf's errors is a failure here
        print("FAILED", type(error).__name__, error)
        return 2
    lines = [f"ERROR {error.code}" for error in doc.audit().errors]
    for entity in doc.modelspace():
        kind = entity.dxftype()
        if kind == "TEXT":
            x, y = entity.dxf.insert[0], entity.dxf.insert[1]
            lines.append(f"TEXT {number(x)} {number(y)} {entity.dxf.text}")
        elif kind == "LINE":
            s, e = entity.dxf.start, entity.dxf.end
            lines.append(f"LINE {number(s[0])} {number(s[1])} {number(e[0])} {number(e[1])}")
        elif kind == "LWPOLYLINE":
            parts = []
            constant = entity.dxf.get("const_width", 0.0)
            for x, y, start, _end, bulge in entity.get_points("xyseb"):
                parts += [number(x), number(y), number(start or constant), number(bulge)]
            lines.append("LWPOLYLINE " + " ".join(parts))
        elif kind == "INSERT":
            lines.append(f"INSERT {number(entity.dxf.insert[0])} {number(entity.dxf.insert[1])}")
    sys.stdout.buffer.write(("\n".join(lines) + "\n").encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
