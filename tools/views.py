#!/usr/bin/env python3
"""Screenshots of every view of the game in a real window under Xvfb, side by side in one contact sheet.

Run from the project root:

    python3 tools/views.py OUTDIR [BINARY]        # default BINARY: build/escape-room
    python3 tools/views.py --docs OUTDIR          # also refresh the README's pictures in docs/images/
    python3 tools/views.py OUTDIR --only hub,memo # a few views only
    python3 tools/views.py OUTDIR --colour-blind  # each view also as seen with a colour vision deficiency
    python3 tools/views.py OUTDIR --set text_scale=1.5  # a setting for the game, as its --set

Each view is a script of player actions, shot at its end. A view later in the game first plays
tests/scripts/walkthrough.script headless up to the start of a step (or up to a given line), which
leaves the progress in the view's store; the window then starts from that store and plays the
view's own actions, beginning, where a view needs it, with the walkthrough's own lines of that step
up to a given line. Needs Xvfb and ImageMagick (montage, for the sheet; convert, for --colour-blind).

With --colour-blind every shot is also rendered through protanopia, deuteranopia and tritanopia, with
the matrices of Machado, Oliveira and Fernandes, "A Physiologically-based Model for Simulation of Color
Vision Deficiency" (IEEE TVCG 15(6), 2009) at severity 1.0, applied to linear RGB, and achromatic (the
relative luminance alone); the sheet then shows each view's five pictures side by side, one view a row.
tests/colour_clues_test.cpp checks the colour clues with the same matrices.
"""
import argparse
import concurrent.futures
import os
import shutil
import subprocess
import sys
import tempfile

WALKTHROUGH = os.path.join("tests", "scripts", "walkthrough.script")

GAME = "scene Maine01\nwait 1\n"
RED = GAME + "press MainScript.DoorsOpen\nwait 0.5\npress RedScript.KaidanClick01\nwait 0.5\n"
BLUE = GAME + "press MainScript.ToBlueButtonClick\nwait 0.5\npress MainScript.DoorsOpen\nwait 0.5\n"
YELLOW = GAME + "press MainScript.ToYellowButtonClick\nwait 0.5\npress MainScript.DoorsOpen\nwait 0.5\n"
GREEN = GAME + "press MainScript.ToGreenButtonClick\nwait 0.5\npress MainScript.DoorsOpen\nwait 0.5\n"
GREEN_IN = GREEN + "press GreenScript.WhiteCall\nwait 0.8\n"
MEMO = GAME + "press MainScript.RightButton\nwait 0.6\npress MainScript.Memo01Button\nwait 1\n"
MENU = GAME + "press MenuScript.MenuButtonClick\nwait 1\n"
HINT = MENU + "press MenuScript.HintYesnoImage\npress MenuScript.HintYesButton\nwait 4\n"


def view(script, step=None, upto=None, pre=None):
    """step: play the walkthrough headless to '# step N' first; upto: then, in the window, the step's
    own lines up to this one (inclusive, with its repeats) before the view's script; pre: instead of a step, play the
    walkthrough headless up to this line (inclusive)."""
    return {"script": script, "step": step, "upto": upto, "pre": pre}


# In the order of the game; the sheet shows them in this order.
VIEWS = {
    "title": view("scene Opening\nwait 1\n"),
    "title-more": view("scene Opening\nwait 1\npress EndScript.OpenButton\nwait 0.5\n"),
    "title-erase": view("scene Opening\nwait 1\npress EndScript.ClearButton\nwait 0.5\n"),
    "title-quit": view("scene Opening\nwait 1\npress EndScript.OpenPanelButton\nwait 0.5\n"),
    "hub": view(GAME),
    "hub-red-open": view(GAME + "press MainScript.DoorsOpen\nwait 0.5\n"),
    "hub-red-side": view(GAME + "press MainScript.RightButton\nwait 0.6\n"),
    "memo": view(MEMO),
    "memo-back": view(MEMO + "press MainScript.MemoUp04Button\nwait 0.6\n"),
    "hub-yellow-open": view(YELLOW),
    # The door's count toward the pond: two openings, then four (struck through).
    "hub-yellow-count": view(YELLOW + "press MainScript.CloseButtonClick\nwait 0.5\npress MainScript.DoorsOpen\nwait 0.5\n"),
    "hub-yellow-over": view(YELLOW + "press MainScript.CloseButtonClick\nwait 0.5\npress MainScript.DoorsOpen\nwait 0.5\n"
                            "press MainScript.CloseButtonClick\nwait 0.5\npress MainScript.DoorsOpen\nwait 0.5\n"
                            "press MainScript.CloseButtonClick\nwait 0.5\npress MainScript.DoorsOpen\nwait 0.5\n"
                            "press MainScript.CloseButtonClick\nwait 0.5\n"),
    # The scissors used on the red wall, above the door.
    "hub-wall-nothing": view(GAME + "set ItemScript.HasamiToru 2\nwait 0.1\ntapxy 180 155\nwait 0.5\n"),
    # An item where it has no use: the salt on the pond says it does nothing.
    "pond-nothing": view(YELLOW + "set ItemScript.SaltToru 2\nwait 0.1\ntap /hub/walls/yellow/open/hamon/pond/water\nwait 0.5\n"),
    # The shelf board on its plain face at the brackets says why it does not go on.
    "red-board-wrong-face": view(GAME + "set RedScript.RedKaidanOwari 1\npress MainScript.DoorsOpen\nwait 0.5\n"
                                 "tap /hub/walls/red/open/enter_red\nwait 0.5\ntap /red/stairs/up\nwait 0.5\n"
                                 "tap /red/stairs/rubble/up\nwait 0.5\nset ItemScript.Tana01Toru 2\nwait 0.1\n"
                                 "tap /red/stairs/rubble/top/bracket\nwait 0.5\n"),
    "yellow-top": view(YELLOW + "press YellowScript.YellowTop04\nwait 0.5\n"),
    "yellow-side": view(YELLOW + "press YellowScript.YellowSide\nwait 0.5\n"),
    "yellow-notice": view(YELLOW + "press YellowScript.YellowSide\nwait 0.3\npress YellowScript.YellowSide02\nwait 0.5\n"),
    "yellow-poster": view(YELLOW + "press YellowScript.YellowSide\nwait 0.3\npress YellowScript.YellowSide03\nwait 0.5\n"),
    "yellow-panel": view(YELLOW + "press YellowScript.YellowPanelButton\nwait 0.5\n"),
    "hub-blue-open": view(BLUE),
    "blue-rear": view(BLUE + "press BlueScript.BlueUraOnClick\nwait 0.5\n"),
    "blue-front": view(BLUE + "press BlueScript.BlueOpenClick\nwait 0.5\n"),
    "hub-green-open": view(GREEN),
    "green-room": view(GREEN_IN),
    "green-switches": view(GREEN_IN + "press GreenScript.GreenUpClick01\nwait 0.5\n"),
    "green-cabinet": view(GREEN_IN + "press GreenScript.GreenUpClick02\nwait 0.5\n"),
    "menu": view(MENU),
    "menu-howto": view(MENU + "press MenuScript.HowtoImageTrue\nwait 0.5\n"),
    "menu-confirm": view(MENU + "press MenuScript.HintYesnoImage\nwait 0.5\n"),
    "memo-card": view(MEMO, step=2),
    "red-stairs": view(RED, step=2),
    "red-window": view(RED + "press RedScript.RedOpenClick\nwait 0.5\n", step=2),
    "red-notice": view(RED + "press RedScript.RedBackThank\nwait 0.5\n", step=2),
    "red-landing": view(RED + "press RedScript.KaidanClick02\nwait 0.5\n", step=2),
    "red-dials": view(RED + "press RedScript.KaidanClick02\nwait 0.5\npress RedScript.KaidanClick03\nwait 0.5\n", step=2),
    # The drum panel 0.3 s after the ninth beat: lit, with its line.
    "blue-drums-solved": view("", step=3, upto="expect BlueScript.OnOff864Owari == 1"),
    "red-rubble": view(RED + "press RedScript.KaidanClick02\nwait 0.5\n", step=3),
    "memo-lens": view("wait 1.2\ntapxy 180 677.5\nwait 1\n", step=3, upto="press MainScript.Memo01Button"),
    "blue-net": view(BLUE + "press BlueScript.BlueUraOnClick\nwait 0.5\npress BlueScript.OnClick6Button\nwait 0.5\n", step=4),
    "blue-pond-clue": view(BLUE + "press BlueScript.BlueUraOnClick\nwait 0.5\npress BlueScript.OnClick4Button\nwait 0.5\n", step=4),
    "yellow-pond-dip": view("wait 0.6\n", step=4, upto="press YellowScript.OnClickHamon"),
    "blue-memo": view(BLUE + "press BlueScript.BlueUraOnClick\nwait 0.5\npress BlueScript.OnClick8Button\nwait 0.5\n"
                      "press BlueScript.MemoUpButton\nwait 0.6\n", step=5),
    "blue-memo-back": view(BLUE + "press BlueScript.BlueUraOnClick\nwait 0.5\npress BlueScript.OnClick8Button\nwait 0.5\n"
                           "press BlueScript.MemoUpButton\nwait 0.6\npress BlueScript.MemoMekuri\nwait 0.6\n", step=5),
    "green-switches-set": view("wait 0.3\n", step=6, upto="press GreenScript.GreenSwtch06"),
    "hub-wind": view("wait 1.5\n", step=6, upto="press GreenScript.HimoClick"),
    "yellow-compartment": view(YELLOW + "press YellowScript.YellowPanelButton\nwait 0.5\n", step=7),
    "closeup-board": view("press ItemScript.OnClickItem05\npress ItemScript.OnClickItem05\nwait 0.6\n",
                          step=7, upto="press ItemScript.SaltButton"),
    "red-top": view("wait 0.6\n", step=7, upto="press ItemScript.TanaTukeruButoon"),
    "closeup-starfish": view(GAME + "press ItemScript.OnClickItem04\npress ItemScript.OnClickItem04\nwait 0.6\n", step=8),
    "green-smoke": view("wait 1.6\n", step=8, upto="press GreenScript.GreenInKemuri"),
    "green-pillar": view("wait 1\n", step=8, upto="press GreenScript.GreenIn02"),
    "green-hammer": view("wait 3\n", step=8, upto="press GreenScript.HanmerHashiraOkButton"),
    "closeup-insect": view(GAME + "press ItemScript.OnClickItem03\npress ItemScript.OnClickItem03\nwait 0.6\n", step=9),
    "closeup-tomato": view(GAME + "press ItemScript.OnClickItem02\npress ItemScript.OnClickItem02\nwait 0.6\n", step=9),
    "closeup-memo": view(GAME + "press ItemScript.OnClickItem02\npress ItemScript.OnClickItem02\nwait 0.6\n", step=10),
    "blue-front-sealed": view(BLUE + "press BlueScript.BlueOpenClick\nwait 0.5\n", step=10),
    "blue-device": view("wait 1\n", step=11, upto="press BlueScript.SoutiUp"),
    "blue-hatch": view("wait 1\n", step=11, upto="press ItemScript.DentiAkeru"),
    "blue-letters": view("wait 1\n", step=11, upto="press BlueScript.AlfaButton09"),
    "blue-countdown": view("wait 0.4\n", step=11, upto="press BlueScript.BlueStartButton"),
    **{f"hint-{n:02d}": view(HINT, step=n if n > 1 else None) for n in range(1, 12)},
    "hint-12": view(HINT, pre="press BlueScript.BlueStartButton"),
    "hint-03-answer": view(HINT + "tap /menu/hint03/show\nwait 0.3\n", step=3),
    "title-more-browser": view("scene Opening\nwait 1\npress EndScript.OpenButton\nwait 0.5\n"
                               "press EndScript.QuillionReviewButton\nwait 0.5\n"),
    "ending": view("scene Ending\nwait 4\n"),
}

# The README's pictures: view name -> file in docs/images/.
DOCS = {
    "title": "title", "hub": "hub", "red-dials": "red", "blue-rear": "blue", "yellow-panel": "yellow",
    "green-room": "green", "menu": "menu", "hint-03": "hint", "ending": "ending",
}


def walkthrough_lines():
    with open(WALKTHROUGH) as f:
        return f.read().splitlines()


def step_start(lines, step):
    marker = f"# step {step}"
    if marker not in lines:
        raise SystemExit(f"views: {WALKTHROUGH} has no line '{marker}'")
    return lines.index(marker)


def line_after(lines, start, text):
    for i in range(start, len(lines)):
        if lines[i] == text:
            return i
    raise SystemExit(f"views: {WALKTHROUGH} has no line '{text}' after line {start + 1}")


def scripts_for(v, lines):
    """The headless prefix (or None) and the window's script of a view."""
    if v["pre"]:
        return "\n".join(lines[:line_after(lines, 0, v["pre"]) + 1]) + "\nframes 1\n", v["script"]
    if not v["step"]:
        return None, v["script"]
    start = step_start(lines, v["step"])
    prefix = "\n".join(lines[:start]) + "\n"
    if not v["upto"]:
        return prefix, v["script"]
    # The step's own lines after its hint (which ends with the way back to the game).
    first = line_after(lines, start, "press MenuScript.HintsBack") + 1
    last = line_after(lines, first, v["upto"])
    while last + 1 < len(lines) and lines[last + 1] == v["upto"]:
        last += 1  # a line repeated (a dial turned several times) counts as one
    return prefix, GAME + "\n".join(lines[first:last + 1]) + "\n" + v["script"]


def shoot(name, v, lines, out, binary, display, settings=()):
    work = os.path.join(out, "work")
    prefs = os.path.join(work, name + ".prefs")
    if os.path.exists(prefs):
        os.unlink(prefs)
    prefix, script = scripts_for(v, lines)
    if prefix is not None:
        path = os.path.join(work, name + ".pre.script")
        with open(path, "w") as f:
            f.write(prefix)
        p = subprocess.run([binary, "--headless", "--script", path, "--prefs", prefs],
                           capture_output=True, text=True, timeout=120)
        if p.returncode != 0:
            return f"{name}: the walkthrough's prefix failed (exit {p.returncode}: {p.stderr.strip()[-160:]})"
    path = os.path.join(work, name + ".script")
    with open(path, "w") as f:
        f.write(script)
    png = os.path.join(out, name + ".png")
    if os.path.exists(png):
        os.unlink(png)
    sets = [a for s in settings for a in ("--set", s)]
    p = subprocess.run([binary, "--window", "360x640", "--script", path, "--screenshot", png, "--prefs", prefs, *sets],
                       env=dict(os.environ, DISPLAY=display, **SILENT_AUDIO), capture_output=True, text=True, timeout=180)
    if not os.path.exists(png):
        return f"{name}: no shot (exit {p.returncode}: {p.stderr.strip()[-160:]})"
    return None


# Machado, Oliveira and Fernandes 2009, severity 1.0, on linear RGB; achromatic: Rec. 709 luminance.
VISIONS = {
    "protanopia": [0.152286, 1.052583, -0.204868, 0.114503, 0.786281, 0.099216, -0.003882, -0.048116, 1.051998],
    "deuteranopia": [0.367322, 0.860646, -0.227968, 0.280085, 0.672501, 0.047413, -0.011820, 0.042940, 0.968881],
    "tritanopia": [1.255528, -0.076749, -0.178779, -0.078411, 0.930809, 0.147602, 0.004733, 0.691367, 0.303900],
    "achromatic": [0.2126, 0.7152, 0.0722] * 3,
}


def simulate(png):
    """The shot as each vision sees it, next to it: NAME-VISION.png; the paths, or an error."""
    out = []
    for vision, m in VISIONS.items():
        dst = png[:-len(".png")] + "-" + vision + ".png"
        p = subprocess.run(["convert", png, "-colorspace", "RGB", "-color-matrix", " ".join(f"{v:.6f}" for v in m),
                            "-colorspace", "sRGB", dst], capture_output=True, text=True)
        if p.returncode != 0:
            return None, f"{os.path.basename(png)}: {vision}: {p.stderr.strip()[-160:]}"
        out.append(dst)
    return out, None


# Xvfb has no sound card: SDL's dummy driver stands in, so that no shot shows
# the "no sound device" notice a player without one would see.
SILENT_AUDIO = {"SDL_AUDIODRIVER": os.environ.get("SDL_AUDIODRIVER", "dummy")}


def start_xvfb():
    """A display of its own: Xvfb picks a free number and writes it to a pipe."""
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1280x1024x24", "-nolisten", "tcp"],
                            pass_fds=(write,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read, 16)
        if not chunk:
            raise SystemExit("views: Xvfb did not start")
        number += chunk
    os.close(read)
    return xvfb, ":" + number.decode().strip()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("out", nargs="?", default=None, help="directory for the pictures (default: a new temporary one)")
    ap.add_argument("binary", nargs="?", default=os.path.join("build", "escape-room"))
    ap.add_argument("--docs", action="store_true", help="copy the README's pictures into docs/images/")
    ap.add_argument("--only", default="", help="comma-separated view names")
    ap.add_argument("--colour-blind", action="store_true",
                    help="also render every view through colour vision deficiency simulations, side by side")
    ap.add_argument("--set", action="append", default=[], metavar="NAME=VALUE", help="a setting for the game's window")
    ap.add_argument("-j", "--jobs", type=int, default=4)
    args = ap.parse_args()

    out = os.path.abspath(args.out or tempfile.mkdtemp(prefix="views-"))
    os.makedirs(os.path.join(out, "work"), exist_ok=True)
    names = [n for n in args.only.split(",") if n] or list(VIEWS)
    unknown = [n for n in names if n not in VIEWS]
    if unknown:
        raise SystemExit("views: unknown view " + ", ".join(unknown) + "; known: " + ", ".join(VIEWS))
    lines = walkthrough_lines()

    xvfb, display = start_xvfb()
    failures = []
    try:
        with concurrent.futures.ThreadPoolExecutor(max_workers=max(1, args.jobs)) as pool:
            jobs = {n: pool.submit(shoot, n, VIEWS[n], lines, out, args.binary, display, args.set) for n in names}
            for n in names:
                error = jobs[n].result()
                print(error or f"{n}: ok")
                if error:
                    failures.append(n)
    finally:
        xvfb.terminate()
        xvfb.wait()

    shots = [os.path.join(out, n + ".png") for n in names if n not in failures]
    tile = "8x"
    if args.colour_blind:
        if not shutil.which("convert"):
            raise SystemExit("views: --colour-blind needs ImageMagick's convert")
        rows = []
        for png in shots:
            seen, error = simulate(png)
            if error:
                print(error)
                failures.append(os.path.basename(png))
                continue
            rows += [png, *seen]
        shots, tile = rows, f"{1 + len(VISIONS)}x"
    if shots and shutil.which("montage"):
        sheet = os.path.join(out, "sheet.png")
        # ImageMagick's default label font (Helvetica) is not on a plain Debian machine.
        font = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"  # fonts-dejavu-core, which the game needs too
        subprocess.run(["montage", "-label", "%t", *shots, "-tile", tile, "-geometry", "180x320+4+4",
                        *(["-font", font] if os.path.exists(font) else []), "-pointsize", "14", sheet], check=False)
        print("sheet:", sheet)
    if args.docs:
        for n, doc in DOCS.items():
            src = os.path.join(out, n + ".png")
            if os.path.exists(src):
                shutil.copyfile(src, os.path.join("docs", "images", doc + ".png"))
                print(f"docs/images/{doc}.png <- {n}")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
