# Times the archiver against its peers on the benchmark corpus and prints the
# ratios. Run after bench/zip-corpus.sh and a build:
#   /usr/bin/python3 bench/zip-bench.py [--runs N] [--corpus DIR] [--bench PATH]
# Each run times every tool once, in turn, on the same file (so drifting load
# on the machine hits all of them alike), starting with a different tool each
# run so no tool always follows the same one; the best of the runs counts. Peers:
#   zip -1, Python's zipfile at level 1, and our yardstick: zlib level-1 raw
#   deflate in the same 512 KiB blocks with zlib's crc32() (bench/zip-reference.c),
#   also with a byte-at-a-time CRC to show what the CRC costs.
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
        ("reference", [reference, path, out]),
        ("reference, bytewise CRC", [reference, "--bytewise-crc", path, out]),
        ("zip -1", ["zip", "-1", "-q", "-j", out, path]),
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
    for run in range(args.runs):
        order = tools(path, os.path.join(work, "out"))
        order = order[run % len(order):] + order[:run % len(order)]
        for label, command in order:
            out = os.path.join(work, "out")
            if os.path.exists(out):
                os.remove(out)
            seconds, rss = timed(command)
            best[label] = min(best.get(label, seconds), seconds)
            peak[label] = max(peak.get(label, 0), rss)
            if label == "ours" and run == 0:
                check = subprocess.run(["unzip", "-tqq", out], capture_output=True, text=True)
                if check.returncode != 0:
                    sys.exit("our archive of %s does not test clean: %s" % (path, check.stdout))
    print("\n%s (%.1f MB)" % (os.path.basename(path), size / 1e6))
    for label, _ in tools(path, ""):
        print("  %-26s %7.1f MB/s  %6.2f s  peak %6.1f MB" % (label, size / best[label] / 1e6, best[label],
                                                             peak[label]))
    ours = size / best["ours"]
    for label, target in (("reference", 0.95), ("zip -1", 1.1), ("python zipfile", None)):
        ratio = ours / (size / best[label])
        verdict = "" if target is None else ("  (target %.2f: %s)" % (target, "met" if ratio >= target else "MISSED"))
        if target is not None and ratio < target:
            failures += 1
        print("  ours / %-19s %5.2f%s" % (label, ratio, verdict))
shutil.rmtree(work)
print("\n%s" % ("all targets met" if failures == 0 else "%d target(s) missed" % failures))
