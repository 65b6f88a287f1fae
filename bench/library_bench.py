#!/usr/bin/env python3
# Figures of the screenshot library in the real program on the virtual display it is given:
# start -> library shown (with and without a capture right after the start) and capture -> picture
# on disk -> manifest, with 100 and 1,000 entries of real size (thumbnails made from a picture of
# the program's own window, a few annotations each), and the start with one 40,000-point freehand
# stroke and with a 20,000 x 20,000 picture.
# It prints figures and asserts nothing. Usage: library_bench.py PROGRAM [THUMBNAIL_FORMAT]
# (THUMBNAIL_FORMAT jpeg, as the program writes them, or png, as older versions wrote them).
# TARN_BENCH_ENTRIES (comma-separated) and TARN_BENCH_TIMEOUT_S change what is measured.
import json
import os
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import zlib

PROGRAM = os.path.abspath(sys.argv[1])
THUMBNAIL_FORMAT = sys.argv[2] if len(sys.argv) > 2 else "jpeg"
TIMEOUT_S = float(os.environ.get("TARN_BENCH_TIMEOUT_S", "120"))
ENTRY_COUNTS = [int(n) for n in os.environ.get("TARN_BENCH_ENTRIES", "100,1000").split(",") if n.strip()]
APP = "com.tarn.screenshot"

# Colours the screen is searched for: a band on every thumbnail, a stroke, a large picture.
MARK = (255, 0, 255)
STROKE = (0, 255, 0)
BIG = (30, 90, 200)


def png_bytes(width, height, rgb):
    """A solid RGB PNG, made a row at a time, so a picture of 20,000 x 20,000 costs no gigabytes."""
    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    row = b"\x00" + bytes(rgb) * width
    packer = zlib.compressobj(6)
    parts = [packer.compress(row) for _ in range(height)]
    parts.append(packer.flush())
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", b"".join(parts)) + chunk(b"IEND", b"")


class Home:
    """Settings, data and runtime folders of one run, empty at first."""

    def __init__(self):
        self.root = tempfile.mkdtemp(prefix="tarn-library-bench-")
        for sub in ("config", "data", "run"):
            os.makedirs(os.path.join(self.root, sub))
        os.chmod(os.path.join(self.root, "run"), 0o700)
        self.library = os.path.join(self.root, "data", APP, "library")
        self.images = os.path.join(self.library, "images")
        self.manifest = os.path.join(self.library, "manifest.json")
        os.makedirs(self.images)

    def env(self):
        env = dict(os.environ)
        env.update(HOME=self.root, XDG_CONFIG_HOME=os.path.join(self.root, "config"),
                   XDG_DATA_HOME=os.path.join(self.root, "data"), XDG_RUNTIME_DIR=os.path.join(self.root, "run"))
        return env

    def remove(self):
        shutil.rmtree(self.root, ignore_errors=True)


class Program:
    def __init__(self, home):
        self.home = home
        self.log = open(os.path.join(home.root, "program.log"), "ab")
        self.started = time.monotonic()
        self.process = subprocess.Popen([PROGRAM], env=home.env(), stdout=self.log, stderr=self.log)

    def second_launch(self, *args):
        subprocess.run([PROGRAM, *args], env=self.home.env(), stdout=self.log, stderr=self.log, timeout=30)

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.log.close()


def screen():
    """The whole screen as RGB bytes."""
    ppm = subprocess.run(["import", "-window", "root", "-depth", "8", "ppm:-"], capture_output=True, check=True).stdout
    # P6 <width> <height> <max>\n<pixels>
    fields, at = [], 0
    while len(fields) < 4:
        while ppm[at:at + 1].isspace():
            at += 1
        end = at
        while not ppm[end:end + 1].isspace():
            end += 1
        fields.append(ppm[at:end])
        at = end
    return ppm[at + 1:]


def shows(rgb, run=6):
    """Whether the screen holds `run` pixels in a row of exactly this colour."""
    return screen().find(bytes(rgb) * run) >= 0


def wait_for(done, timeout=TIMEOUT_S, poll=0.01):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        if done():
            return True
        time.sleep(poll)
    return done()


def descendants(pid):
    found, todo = [], [pid]
    while todo:
        current = todo.pop()
        try:
            for task in os.listdir(f"/proc/{current}/task"):
                with open(f"/proc/{current}/task/{task}/children") as f:
                    todo += [int(child) for child in f.read().split()]
        except OSError:
            continue
        found.append(current)
    return found


def memory_mib(pid):
    """Resident memory of the program and the processes it started (its web process among them)."""
    total = 0
    for each in descendants(pid):
        try:
            with open(f"/proc/{each}/status") as f:
                for line in f:
                    if line.startswith("VmRSS:"):
                        total += int(line.split()[1])
        except OSError:
            pass
    return total / 1024


def window_mapped():
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", "^Tarn Screenshot$"], capture_output=True)
    return found.returncode == 0 and found.stdout.strip() != b""


def figure(text, seconds):
    shown = f"{seconds:.2f} s" if seconds is not None else f"more than {TIMEOUT_S:.0f} s"
    print(f"[figure] {text}: {shown}", flush=True)


def real_thumbnails():
    """Thumbnails of a busy picture, 360 pixels wide, about as large as a PNG one of a real
    desktop (about 140 KB), with a marking band; and the band's colour as decoded."""
    work = tempfile.mkdtemp(prefix="tarn-library-thumbs-")
    made = {}
    try:
        for kind, options in (("jpeg", ["-quality", "80"]), ("png", [])):
            out = os.path.join(work, f"thumb.{kind}")
            subprocess.run(["convert", "-size", "360x203", "-seed", "7", "plasma:fractal", "-depth", "8", "-fill", "#%02x%02x%02x" % MARK,
                            "-draw", "rectangle 0,0,359,60", *options, out], check=True)
            pixel = subprocess.run(["convert", out, "-crop", "1x1+180+30", "-depth", "8", "rgb:-"], capture_output=True, check=True).stdout
            with open(out, "rb") as f:
                made[kind] = (f.read(), tuple(pixel[:3]))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return made


def data_url(kind, data):
    import base64
    return f"data:image/{kind};base64," + base64.b64encode(data).decode()


def annotations(i):
    return [
        {"id": f"r{i}", "type": "rectangle", "x": 100, "y": 80, "width": 400, "height": 200, "strokeColor": "#ef4444", "strokeWidth": 3, "fillColor": "transparent"},
        {"id": f"a{i}", "type": "arrow", "x": 600, "y": 500, "points": [600, 500, 900, 300], "strokeColor": "#ef4444", "strokeWidth": 3, "fillColor": "transparent"},
        {"id": f"t{i}", "type": "text", "x": 200, "y": 400, "text": f"Note {i}", "fontSize": 20, "strokeColor": "#ef4444", "strokeWidth": 3, "fillColor": "transparent"},
    ]


def fill_library(home, count, thumbnail, picture, first=None):
    """`count` entries that share one picture file (hard links) and one thumbnail; `first` replaces the newest."""
    shared = os.path.join(home.root, "shared.png")
    with open(shared, "wb") as f:
        f.write(picture)
    entries = []
    now = int(time.time() * 1000)
    for i in range(count):
        entry = {"id": f"entry-{i:05d}", "name": f"Screenshot {i}", "timestamp": now - i * 60000, "width": 1920, "height": 1080,
                 "captureMode": "region", "annotations": annotations(i), "thumbnailDataUrl": thumbnail,
                 "imageRelativePath": f"library/images/entry-{i:05d}.png"}
        if i == 0 and first:
            entry.update(first, imageRelativePath=f"library/images/{first['id']}.png")
        os.link(shared, os.path.join(home.images, f"{entry['id']}.png"))
        entries.append(entry)
    with open(home.manifest, "w") as f:
        json.dump({"version": 1, "screenshots": entries}, f, indent=2)
    return os.path.getsize(home.manifest)


def manifest_rewritten(home, since):
    try:
        return os.stat(home.manifest).st_mtime_ns != since
    except FileNotFoundError:
        return False


def manifest_has(home, entry_id):
    try:
        with open(home.manifest, "rb") as f:
            return f'"id": "{entry_id}"'.encode() in f.read()
    except FileNotFoundError:
        return False


def new_picture(home, before):
    names = set(os.listdir(home.images)) - before
    return next((n for n in names if not n.startswith(".")), None)


def timed_capture(program, home):
    """Seconds from a capture request to its picture in the library and to its manifest entry."""
    before = set(os.listdir(home.images))
    start = time.monotonic()
    program.second_launch("--capture=fullscreen")
    found = []
    if not wait_for(lambda: found.append(new_picture(home, before)) or found[-1] is not None):
        return None, None
    on_disk = time.monotonic() - start
    entry_id = found[-1][:-4]
    if not wait_for(lambda: manifest_has(home, entry_id), poll=0.05):
        return on_disk, None
    return on_disk, time.monotonic() - start


def run_library(count, thumbnails):
    home = Home()
    size = fill_library(home, count, data_url(THUMBNAIL_FORMAT, thumbnails[THUMBNAIL_FORMAT][0]), png_bytes(1920, 1080, (200, 200, 200)))
    written = os.stat(home.manifest).st_mtime_ns
    program = Program(home)
    try:
        label = f"{count} entries ({THUMBNAIL_FORMAT} thumbnails, manifest {size / 1e6:.1f} MB)"
        # Right after the window appears, as a hotkey pressed at once would.
        wait_for(window_mapped, 30)
        time.sleep(0.5)
        on_disk, in_manifest = timed_capture(program, home)
        figure(f"{label}: capture right after start -> picture on disk", on_disk)
        figure(f"{label}: capture right after start -> manifest", in_manifest)
        shown = wait_for(lambda: shows(thumbnails[THUMBNAIL_FORMAT][1]), poll=0)
        figure(f"{label}: start -> library shown", time.monotonic() - program.started if shown else None)
        wait_for(lambda: manifest_rewritten(home, written))
        time.sleep(1)
        for round_ in range(2):
            # Hotkey repeats within 600 ms are taken for a bouncing key.
            time.sleep(1.5)
            on_disk, in_manifest = timed_capture(program, home)
            figure(f"{label}: capture {round_ + 1} -> picture on disk", on_disk)
            figure(f"{label}: capture {round_ + 1} -> manifest", in_manifest)
    finally:
        program.stop()
        home.remove()


def run_shown(count, thumbnails):
    """Start -> library shown with no capture taken meanwhile: the figure of run_library waits
    for its capture first."""
    home = Home()
    size = fill_library(home, count, data_url(THUMBNAIL_FORMAT, thumbnails[THUMBNAIL_FORMAT][0]), png_bytes(1920, 1080, (200, 200, 200)))
    program = Program(home)
    try:
        shown = wait_for(lambda: shows(thumbnails[THUMBNAIL_FORMAT][1]), poll=0)
        label = f"{count} entries ({THUMBNAIL_FORMAT} thumbnails, manifest {size / 1e6:.1f} MB)"
        figure(f"{label}: start -> library shown, no capture meanwhile", time.monotonic() - program.started if shown else None)
    finally:
        program.stop()
        home.remove()


def run_start(label, first, colour, thumbnails, picture=None):
    home = Home()
    fill_library(home, 20, data_url(THUMBNAIL_FORMAT, thumbnails[THUMBNAIL_FORMAT][0]), png_bytes(1920, 1080, (200, 200, 200)), first)
    if picture is not None:
        # A link of its own first: the others share one file.
        path = os.path.join(home.images, f"{first['id']}.png")
        os.unlink(path)
        with open(path, "wb") as f:
            f.write(picture)
    program = Program(home)
    try:
        shown = wait_for(lambda: shows(thumbnails[THUMBNAIL_FORMAT][1]), poll=0)
        figure(f"{label}: start -> library shown", time.monotonic() - program.started if shown else None)
        drawn = wait_for(lambda: shows(colour, 4), poll=0)
        figure(f"{label}: start -> it is shown", time.monotonic() - program.started if drawn else None)
        time.sleep(2)
        print(f"[figure] {label}: memory of the program and its web process once shown: {memory_mib(program.process.pid):.0f} MiB", flush=True)
    finally:
        program.stop()
        home.remove()


def main():
    thumbnails = real_thumbnails()
    print(f"[figure] one thumbnail: {len(thumbnails['jpeg'][0]) / 1024:.1f} KiB as JPEG, {len(thumbnails['png'][0]) / 1024:.1f} KiB as PNG", flush=True)
    for count in ENTRY_COUNTS:
        run_shown(count, thumbnails)
        run_library(count, thumbnails)
    # A smooth scribble of 40,000 points across the picture.
    import math
    points = []
    for k in range(40000):
        t = k / 40000
        points += [round(960 + 800 * math.sin(t * 40) * math.cos(t * 3), 1), round(540 + 400 * math.sin(t * 31), 1)]
    stroke = {"id": "stroke", "annotations": [{"id": "f", "type": "freehand", "x": points[0], "y": points[1], "points": points,
                                               "strokeColor": "#%02x%02x%02x" % STROKE, "strokeWidth": 8, "fillColor": "transparent"}]}
    run_start("one freehand stroke of 40,000 points", stroke, STROKE, thumbnails)
    big = png_bytes(20000, 20000, BIG)
    run_start("a 20,000 x 20,000 picture", {"id": "big", "width": 20000, "height": 20000, "annotations": []}, BIG, thumbnails, big)


if __name__ == "__main__":
    main()
