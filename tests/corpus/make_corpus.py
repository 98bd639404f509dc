"""Makes the project's own DXF corpus, the drawings in this folder.

Usage: /usr/bin/python3 make_corpus.py PROGRAM
  PROGRAM is the built tallymere program (build/bin/tallymere).

ezdxf (Debian's python3-ezdxf) writes one drawing per release: R12 (code page ANSI_1252),
R2000 (ANSI_936, GBK bytes) and R2018 (UTF-8), each with every TEXT justification, a
block with an attribute inserted twice, MTEXT where the release has it, and texts and a
line in paper space; and the R2018 one once more as binary DXF. Then the program runs
program.scr, which opens the R12 drawing, adds to it and saves it in its own release,
and draws a new drawing, in model and paper space, that it saves as R2018 and writes as
R2000 in the host's code page (ANSI_936).

The files are committed: the tests read them as they are, so rerun this only to change
the corpus, and commit what it writes.
"""
import os
import subprocess
import sys

import ezdxf
from ezdxf.enums import TextEntityAlignment

HERE = os.path.dirname(os.path.abspath(__file__))

# Texts per code page: numbers as a calculation reads them, control codes, a caret.
TEXTS = {
    "ANSI_1252": ["12.5", "%%C16 L=1250", "45%%D", "\u00d8 20 \u00b1 0.5", "a^2", "-3.75"],
    "ANSI_936": ["12.5", "\u94a2\u7b4b %%C16", "\u603b\u957f 3.5m", "\u6839\u6570 24", "a^2", "-3.75"],
    "UTF-8": ["12.5", "\u94a2\u7b4b %%C16", "\u0394 = 0.25", "\u6839\u6570 24 \u00b1 1", "a^2", "-3.75"],
}


def add_justified_texts(space, texts, y0):
    """One TEXT per justification, a row each; the two-point ones get a second point."""
    for row, align in enumerate(TextEntityAlignment):
        y = y0 - row * 8.0
        content = texts[row % len(texts)]
        text = space.add_text(content, dxfattribs={"height": 2.5, "layer": "TEXTS"})
        if align in (TextEntityAlignment.ALIGNED, TextEntityAlignment.FIT):
            text.set_placement((0.0, y), (40.0, y), align=align)
        else:
            text.set_placement((20.0, y), align=align)


def add_block(doc, texts):
    block = doc.blocks.new(name="MARK")
    block.add_line((-2, 0), (2, 0))
    block.add_circle((0, 0), 1.5)
    block.add_text(texts[1], dxfattribs={"height": 1.5}).set_placement((0, 2), align=TextEntityAlignment.BOTTOM_CENTER)
    block.add_attdef("NO", (0, -3), dxfattribs={"height": 1.5, "prompt": "Number"})
    return block


def make(version, codepage, name, binary_name=None):
    doc = ezdxf.new(version)
    # ezdxf writes $DWGCODEPAGE from the encoding; R2018 is UTF-8 whatever it names.
    if codepage == "ANSI_936":
        doc.encoding = "gbk"
    doc.layers.add("TEXTS", color=3)
    texts = TEXTS[codepage]
    msp = doc.modelspace()
    add_justified_texts(msp, texts, 0.0)
    add_block(doc, texts)
    for i, (x, y) in enumerate([(80.0, 0.0), (100.0, -20.0)]):
        ref = msp.add_blockref("MARK", (x, y), dxfattribs={"rotation": 30.0 * i})
        ref.add_auto_attribs({"NO": str(i + 1)})
    msp.add_line((0, 10), (120, 10))
    if version == "R12":
        msp.add_polyline2d([(0, 20), (30, 20), (30, 30)])
    else:
        msp.add_lwpolyline([(0, 20), (30, 20), (30, 30)])
        msp.add_mtext(texts[2] + "\\P" + texts[3], dxfattribs={"char_height": 2.5, "insert": (60, 30)})

    psp = doc.layout("Layout1")
    psp.add_line((0, 0), (200, 0))
    add_justified_texts(psp, texts[::-1], 150.0)
    psp.add_blockref("MARK", (150, 20))

    doc.saveas(os.path.join(HERE, name))
    if binary_name:
        doc.saveas(os.path.join(HERE, binary_name), fmt="bin")


def main():
    if len(sys.argv) != 2:
        print(__doc__)
        return 2
    make("R12", "ANSI_1252", "ezdxf_r12.dxf")
    make("R2000", "ANSI_936", "ezdxf_gbk_r2000.dxf")
    make("R2018", "UTF-8", "ezdxf_utf8_r2018.dxf", "ezdxf_utf8_binary_r2018.dxf")
    # The script names its files relative to this folder and expects none of them there.
    for name in ("program_r12.dxf", "program_r2018.dxf", "program_gbk_r2000.dxf"):
        if os.path.exists(os.path.join(HERE, name)):
            os.remove(os.path.join(HERE, name))
    run = subprocess.run([sys.argv[1], "--no-module", "--script", "program.scr"], cwd=HERE,
                         capture_output=True, text=True)
    if run.returncode != 0:
        print(run.stdout, run.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
