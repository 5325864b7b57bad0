# Times the archiver against its peers on the benchmark corpus and prints the
# ratios. Run after bench/zip-corpus.sh and a build:
#   /usr/bin/python3 bench/zip-bench.py [--runs N] [--corpus DIR] [--bench PATH]
# Each run times every tool once, in turn, on the same file (so drifting load
# on the machine hits all of them alike), starting with a different tool each
# run so no tool always follows the same one; the best of the runs counts. Peers:
#   zip -1, 7-Zip writing zip at level 1 with its own threads, Python's zipfile at
#   level 1, and our yardstick: zlib level-1 raw deflate in the same 512 KiB
#   blocks with zlib's crc32() on one core (bench/zip-reference.c), also with a
#   byte-at-a-time CRC to show what the CRC costs. "ours" compresses on every
#   core; "ours, one thread" is the archiver held to one thread, whose archive
#   size the threaded archive must stay within 0.5 % of.
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)

parser = argparse.ArgumentParser()
parser.add_argument("--runs", type=int, default=3)
parser.add_argument("--corpus", default="/tmp/orv-zip-corpus")
parser.add_argument("--bench", default=os.path.join(root, "build", "bench", "orvella-bench"))
args = parser.parse_args()

work = tempfile.mkdtemp(prefix="orv-zip-bench-")
reference = os.path.join(work, "zip-reference")
subprocess.run(["cc", "-O2", "-o", reference, os.path.join(here, "zip-reference.c"), "-lz"], check=True)
python_zip = ("import sys, os, zipfile\n"
              "with zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED, compresslevel=1) as z:\n"
              "    z.write(sys.argv[2], os.path.basename(sys.argv[2]))\n")


def tools(path, out):
    name = os.path.basename(path)
    return [
        ("ours", [args.bench, "zip", out, os.path.dirname(path), name]),
        ("ours, one thread", ["env", "ORV_ZIP_THREADS=1", args.bench, "zip", out, os.path.dirname(path), name]),
        ("reference", [reference, path, out]),
        ("reference, bytewise CRC", [reference, "--bytewise-crc", path, out]),
        ("zip -1", ["zip", "-1", "-q", "-j", out, path]),
        ("7z -mx=1 (threads)", ["7z", "a", "-tzip", "-mx=1", "-mmt=on", "-bd", "-bso0", "-bsp0", out, path]),
        ("python zipfile", ["/usr/bin/python3", "-c", python_zip, out, path]),
    ]


def timed(command):
    # Peak memory through /usr/bin/time: a child forked from this interpreter
    # would report the interpreter's own size as its floor.
    start = time.perf_counter()
    result = subprocess.run(["/usr/bin/time", "-f", "%M"] + command, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    seconds = time.perf_counter() - start
    if result.returncode != 0:
        sys.exit("failed: %s\n%s" % (" ".join(command), result.stderr))
    return seconds, int(result.stderr.strip().splitlines()[-1]) / 1024.0


files = sorted(os.path.join(args.corpus, f) for f in os.listdir(args.corpus))
if not files:
    sys.exit("no corpus in %s: run bench/zip-corpus.sh first" % args.corpus)
failures = 0
for path in files:
    size = os.path.getsize(path)
    best = {}
    peak = {}
    sizes = {}
    for run in range(args.runs):
        order = tools(path, os.path.join(work, "out.zip"))
        order = order[run % len(order):] + order[:run % len(order)]
        for label, command in order:
            out = os.path.join(work, "out.zip")
            if os.path.exists(out):
                os.remove(out)
            seconds, rss = timed(command)
            best[label] = min(best.get(label, seconds), seconds)
            peak[label] = max(peak.get(label, 0), rss)
            sizes[label] = os.path.getsize(out)
            if label == "ours" and run == 0:
                check = subprocess.run(["unzip", "-tqq", out], capture_output=True, text=True)
                if check.returncode != 0:
                    sys.exit("our archive of %s does not test clean: %s" % (path, check.stdout))
    print("\n%s (%.1f MB)" % (os.path.basename(path), size / 1e6))
    for label, _ in tools(path, ""):
        print("  %-26s %7.1f MB/s  %6.2f s  peak %6.1f MB" % (label, size / best[label] / 1e6, best[label],
                                                             peak[label]))
    ours = size / best["ours"]
    for label, target in (("reference", 1.8), ("ours, one thread", None), ("zip -1", 1.1),
                          ("7z -mx=1 (threads)", 1.0), ("python zipfile", 1.0)):
        ratio = ours / (size / best[label])
        verdict = "" if target is None else ("  (target %.2f: %s)" % (target, "met" if ratio >= target else "MISSED"))
        if target is not None and ratio < target:
            failures += 1
        print("  speed ours / %-19s %5.2f%s" % (label, ratio, verdict))
    growth = sizes["ours"] / sizes["ours, one thread"] - 1.0
    verdict = "met" if growth <= 0.005 else "MISSED"
    if growth > 0.005:
        failures += 1
    print("  size ours / ours, one thread   %+.3f %%  (target at most +0.5 %%: %s)" % (100 * growth, verdict))
shutil.rmtree(work)
load = os.getloadavg()
print("\nload average %.2f %.2f %.2f on %d cores" % (load[0], load[1], load[2], os.cpu_count()))
print("%s" % ("all targets met" if failures == 0 else "%d target(s) missed" % failures))
