#!/usr/bin/python3
"""tavik-catalog killed at random moments: the catalogue and the face cache are each the old
file or the new one every time, and the next complete run leaves nothing else beside them.

usage: kill_test.py TOOL TEST_FONTS KILLS

TEST_FONTS is the enumeration tests' folder of generated fonts, copied: its many/ (1030 faces:
a catalogue of about 220 KB, a face cache of about 160 KB), and fonts/ for the second job. Runs take turns between two jobs
that differ in both files: the name size (the catalogue's bytes) and a second font folder
(the cache's records), so every run rewrites both. Each kill falls at a random moment of a
run as long as runs take at the time (the median of the last complete runs: the machine's
load may change while the test runs); each killed run is followed by a complete one. Prints
the figures for each file.
"""

import collections
import os
import random
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time


def main():
    tool, fonts, kills = sys.argv[1], sys.argv[2], int(sys.argv[3])
    work = tempfile.mkdtemp(prefix="tavik-kill-")
    try:
        return run(tool, fonts, kills, work)
    finally:
        shutil.rmtree(work, ignore_errors=True)


def run(tool, fonts, kills, work):
    output = os.path.join(work, "out")
    cache_home = os.path.join(work, "cache")
    scratch = os.path.join(work, "tmp")
    for folder in (output, cache_home, scratch):
        os.mkdir(folder)
    # Copies of the fonts: other tests change the stamps of the shared ones, which would
    # change the cache between runs.
    for folder in ("many", "fonts"):
        shutil.copytree(os.path.join(fonts, folder), os.path.join(work, folder))
    many = os.path.join(work, "many.conf")
    wider = os.path.join(work, "wider.conf")
    for path, folders in ((many, ["many"]), (wider, ["many", "fonts"])):
        with open(path, "w") as text:
            text.write('<?xml version="1.0"?>\n<fontconfig>\n%s  <cachedir>%s</cachedir>\n'
                       '</fontconfig>\n' % ("".join("  <dir>%s</dir>\n" % os.path.join(work, f)
                                                    for f in folders),
                                            os.path.join(work, "fontconfig")))
    target = os.path.join(output, "tk.rtf")
    cache = os.path.join(cache_home, "tavik", os.path.basename(tool) + ".faces")
    jobs = [(many, ["--name-size", "11"]), (wider, ["--name-size", "12"])]

    def start(job):
        config, options = jobs[job]
        env = dict(os.environ, FONTCONFIG_FILE=config, XDG_CACHE_HOME=cache_home,
                   TMPDIR=scratch, LC_ALL="C", ASAN_OPTIONS="detect_leaks=0")
        return subprocess.Popen([tool] + options + ["-o", target], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)

    def read(path):
        try:
            with open(path, "rb") as f:
                return f.read()
        except FileNotFoundError:
            return None

    def beside(path):
        """What the folder of path holds besides it."""
        folder = os.path.dirname(path)
        return [n for n in os.listdir(folder) if n != os.path.basename(path)]

    def others():
        """What the two folders and the temporary folder hold besides the two files."""
        return beside(target) + beside(cache) + ["tmp/" + n for n in os.listdir(scratch)]

    # Each job's files, and how long a run takes.
    catalogues, caches, took = [], [], []
    for job in (0, 1, 0, 1):
        began = time.monotonic()
        process = start(job)
        _, said = process.communicate()
        took.append(time.monotonic() - began)
        if process.returncode != 0:
            print("FAIL: a complete run: exit %d: %s" % (process.returncode, said.decode()))
            return 1
        if len(catalogues) < 2:
            catalogues.append(read(target))
            caches.append(read(cache))
    if catalogues[0] == catalogues[1] or caches[0] == caches[1] or None in caches:
        print("FAIL: the two jobs do not write different files")
        return 1
    if read(target) != catalogues[1] or read(cache) != caches[1]:
        print("FAIL: a job's files differ from one run to the next")
        return 1
    recent = collections.deque(took[2:], maxlen=5)  # the first runs make fontconfig's cache too

    rng = random.Random(20240611)
    # old, new, neither, kills that left a temporary file, next runs that left one still
    figures = {"catalogue": [0, 0, 0, 0, 0], "face cache": [0, 0, 0, 0, 0]}
    failures = 0
    job = 0
    for kill in range(kills):
        job = 1 - job
        before = (read(target), read(cache))
        there = {target: set(beside(target)), cache: set(beside(cache))}
        process = start(job)
        time.sleep(rng.uniform(0, 1.2 * statistics.median(recent)))
        process.send_signal(signal.SIGKILL)
        process.communicate()
        for what, path, old, new in (("catalogue", target, before[0], catalogues[job]),
                                     ("face cache", cache, before[1], caches[job])):
            now = read(path)
            counts = figures[what]
            counts[3] += 1 if set(beside(path)) - there[path] else 0
            if now == new:
                counts[1] += 1
            elif now == old:
                counts[0] += 1
            else:
                counts[2] += 1
                failures += 1
                print("FAIL: kill %d left a %s that is neither the old nor the new one" %
                      (kill, what))
        # The next complete run (the other job) leaves nothing else.
        job = 1 - job
        began = time.monotonic()
        process = start(job)
        _, said = process.communicate()
        recent.append(time.monotonic() - began)
        if process.returncode != 0 or read(target) != catalogues[job] or read(cache) != caches[job]:
            failures += 1
            print("FAIL: the run after kill %d: exit %d, %s" %
                  (kill, process.returncode, said.decode().strip()))
        for what, path in (("catalogue", target), ("face cache", cache)):
            figures[what][4] += 1 if beside(path) else 0
        if others():
            failures += 1
            print("FAIL: the run after kill %d left %s" % (kill, " ".join(others())))

    for what, (old, new, neither, left, remained) in figures.items():
        print("%s: %d kills: the old file %d times, the new %d, neither %d; a temporary file "
              "left by %d kills, by %d of the runs after them" %
              (what, kills, old, new, neither, left, remained))
    for what, (old, new, _, _, _) in figures.items():
        if old == 0 or new == 0:
            failures += 1
            print("FAIL: no kill left the %s %s: the kills miss its replacement" %
                  (what, "old" if old == 0 else "new"))
    print("%d failures" % failures)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
