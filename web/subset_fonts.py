#!/usr/bin/env python3
"""Cuts the game's fonts down to the characters it can show.

usage: subset_fonts.py OUT_DIR FONT... -- TEXT_FILE...

Keeps printable ASCII (typed names, numbers) and every character found in
the text files (the content and the sources that hold display texts).
"""
import subprocess
import sys
from pathlib import Path


def main(argv):
    if "--" not in argv or len(argv) < 4:
        sys.exit(__doc__)
    cut = argv.index("--")
    out, fonts, texts = Path(argv[1]), argv[2:cut], argv[cut + 1:]
    chars = {chr(c) for c in range(0x20, 0x7F)}
    for t in texts:
        try:
            chars |= set(Path(t).read_text(encoding="utf-8"))
        except UnicodeDecodeError as e:
            sys.exit(f"{t}: not UTF-8 text: {e}")
    # Control characters have no glyph; the font's own .notdef stays.
    codes = sorted(ord(c) for c in chars if ord(c) >= 0x20)
    out.mkdir(parents=True, exist_ok=True)
    unicodes = ",".join(f"U+{c:04X}" for c in codes)
    for font in fonts:
        dest = out / Path(font).name
        subprocess.run(["pyftsubset", font, f"--unicodes={unicodes}", f"--output-file={dest}",
                        "--layout-features=kern,liga"],
                       check=True)
    print(f"subset {len(fonts)} fonts to {len(codes)} characters")


if __name__ == "__main__":
    main(sys.argv)
