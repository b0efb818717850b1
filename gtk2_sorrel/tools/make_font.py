#!/usr/bin/python3
"""Write one of the program's two fonts: a system font under the program's
own family name, so the toolkit finds it as that family.

usage: make_font.py SOURCE.ttf OUT.ttf FAMILY
"""
import os
import sys

from fontTools.ttLib import TTFont


def main():
    if len(sys.argv) != 4:
        sys.stderr.write(__doc__)
        return 2
    src, out, family = sys.argv[1:]
    font = TTFont(src)
    names = font["name"]
    # the source's own copyright (0) and licence (13, 14) stay as they are
    for rec in list(names.names):
        if rec.nameID in (16, 17, 21, 22):
            names.removeNames(nameID=rec.nameID)
    style = "Regular"
    for pid, eid, lang in ((3, 1, 0x409), (1, 0, 0)):
        names.setName(family, 1, pid, eid, lang)
        names.setName(style, 2, pid, eid, lang)
        names.setName(family + ":" + style, 3, pid, eid, lang)
        names.setName(family, 4, pid, eid, lang)
        names.setName(family + "-" + style, 6, pid, eid, lang)
    tmp = out + ".tmp"
    font.save(tmp)
    os.replace(tmp, out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
