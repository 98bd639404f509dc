"""Prints what ezdxf reads of a drawing's model-space texts.

Usage: ezdxf_texts.py FILE
One line per audit error ("ERROR <code>"), then one per TEXT: "<x> <y> <content>" with
the insertion point rounded to three decimals. Exits 2 when ezdxf cannot read the file.
"""
import sys

import ezdxf


def main():
    try:
        doc = ezdxf.readfile(sys.argv[1])
    except Exception as error:  # any of ezdxf's errors is a failure here
        print("FAILED", type(error).__name__, error)
        return 2
    for error in doc.audit().errors:
        print("ERROR", error.code)
    for text in doc.modelspace().query("TEXT"):
        x, y = text.dxf.insert[0], text.dxf.insert[1]
        sys.stdout.buffer.write(f"{x:.3f} {y:.3f} {text.dxf.text}\n".encode("utf-8"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
