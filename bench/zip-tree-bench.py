# Times the archiver on many small files against Info-ZIP and prints the ratio:
# a tree of 65,535 small files in 66 folders (made once in DIR, default
# /tmp/orv-zip-tree), archived by `orvella-bench zip ARCHIVE TREE "*"` and by
# `zip -1 -r -q`, run in turn (the order rotates), N runs each: prints each
# one's median time with its range, the CPU time it took (user and system, the
# share of the machine it needed whatever else runs), the peak memory, and the
# paired ratio (per run, zip's time over ours) with its spread. Also archives
# a quarter of the tree to show that our memory grows linearly with the entry
# count.
#   /usr/bin/python3 bench/zip-tree-bench.py [--runs N] [--dir DIR] [--bench PATH]
import argparse
import os
import random
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)

parser = argparse.ArgumentParser()
parser.add_argument("--runs", type=int, default=5)
parser.add_argument("--dir", default="/tmp/orv-zip-tree")
parser.add_argument("--bench", default=os.path.join(root, "build", "bench", "orvella-bench"))
args = parser.parse_args()
args.bench = os.path.abspath(args.bench)

FOLDERS = 66
WORDS = "order kund faktura artikel leverans betalning lager konto moms rabatt".split()


def make_tree(path, files):
    if os.path.isdir(path) and sum(len(f) for _, _, f in os.walk(path)) == files:
        return
    shutil.rmtree(path, ignore_errors=True)
    print("making %s (%d files in %d folders)" % (path, files, FOLDERS))
    rng = random.Random(3)
    for i in range(files):
        folder = os.path.join(path, "mapp%02d" % (i % FOLDERS))
        if i < FOLDERS:
            os.makedirs(folder, exist_ok=True)
        with open(os.path.join(folder, "fil%05d.txt" % i), "w") as out:
            out.write(" ".join(rng.choice(WORDS) for _ in range(rng.randrange(10, 200))))


def timed(command, cwd=None):
    start = time.perf_counter()
    result = subprocess.run(["/usr/bin/time", "-f", "%M %U %S"] + command, cwd=cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), result.stderr))
    rss, user, system = result.stderr.strip().splitlines()[-1].split()
    return seconds, int(rss), float(user) + float(system)


full = os.path.join(args.dir, "t65535")
quarter = os.path.join(args.dir, "t16384")
make_tree(full, 65535)
make_tree(quarter, 16384)
work = tempfile.mkdtemp(prefix="orv-zip-tree-bench-")
out = os.path.join(work, "out.zip")


def ours(tree):
    return [args.bench, "zip", out, tree, "*"]


def info_zip(tree):
    return ["zip", "-1", "-r", "-q", out, "."]


times = {}
cpu = {}
peak = {}
for run in range(args.runs):
    order = [("ours", ours, full), ("zip -1 -r", info_zip, full), ("ours, quarter tree", ours, quarter)]
    order = order[run % len(order):] + order[:run % len(order)]
    for label, command, tree in order:
        if os.path.exists(out):
            os.remove(out)
        seconds, rss, cpu_seconds = timed(command(tree), cwd=tree)
        times.setdefault(label, []).append(seconds)
        cpu.setdefault(label, []).append(cpu_seconds)
        peak[label] = max(peak.get(label, 0), rss)
        if label == "ours" and run == 0:
            check = subprocess.run(["unzip", "-tqq", out], capture_output=True, text=True)
            if check.returncode != 0:
                sys.exit("our archive does not test clean: %s" % check.stdout[:2000])
shutil.rmtree(work)

entries = {"ours": 65535 + FOLDERS, "zip -1 -r": 65535 + FOLDERS, "ours, quarter tree": 16384 + FOLDERS}
print("\n65,535 small files in %d folders, %d runs in turn" % (FOLDERS, args.runs))
for label in ("ours", "zip -1 -r", "ours, quarter tree"):
    t = times[label]
    print("  %-20s median %6.2f s (%.2f-%.2f)  CPU %5.2f s  peak %6.1f MB  (%4.0f bytes per entry)" %
          (label, statistics.median(t), min(t), max(t), statistics.median(cpu[label]), peak[label] / 1024.0,
           peak[label] * 1024.0 / entries[label]))
ratios = sorted(z / o for z, o in zip(times["zip -1 -r"], times["ours"]))
ratio = statistics.median(ratios)
print("  speed ours / zip -1 -r   paired median %5.2f (%.2f-%.2f)  (target 1.50: %s)" %
      (ratio, ratios[0], ratios[-1], "met" if ratio >= 1.5 else "MISSED"))
print("  CPU time zip / ours      %5.2f" % (statistics.median(cpu["zip -1 -r"]) / statistics.median(cpu["ours"])))
print("  peak memory ours / zip   %5.2f  (target at most 1.00: %s)" %
      (peak["ours"] / peak["zip -1 -r"], "met" if peak["ours"] <= peak["zip -1 -r"] else "MISSED"))
growth = (peak["ours"] - peak["ours, quarter tree"]) * 1024.0 / (entries["ours"] - entries["ours, quarter tree"])
print("  memory per added entry   %5.0f bytes (from the quarter tree to the whole)" % growth)
load = os.getloadavg()
print("  load average %.2f %.2f %.2f on %d cores" % (load[0], load[1], load[2], os.cpu_count()))
