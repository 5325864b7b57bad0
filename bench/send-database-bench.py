# "Sänd databas" end to end: the backup compressed into an archive and the
# archive uploaded to an FTP server on loopback, timed from start to end, by
#   ours, unattended   Orvella2Upp --sand (settings in a registry store of the
#                      benchmark's own, the day's backup in its backup folder)
#   ours, window       the window's "Sänd databas" (orvella-window-bench stall,
#                      Qt offscreen unless there is a display)
#   zip -1 && curl -T  Info-ZIP at its fastest level, then curl's upload
#   pigz -K && curl -T pigz's parallel deflate into a zip (-1 -K), then curl
# run after run in turn (the order rotates), against the same server
# (scripts/ftp-server), and prints each one's median with its range, the CPU
# time its processes took (user and system: what it needs of the machine,
# whatever else runs), and the paired ratios (per run, the peer's time over
# ours) with their spread.
#
# The backup is bench/zip-corpus.sh's Orvella_backup.gbk (made when missing;
# a stand-in when the database server cannot run).
#   /usr/bin/python3 bench/send-database-bench.py [--runs N] [--backup FILE] [--build DIR]
import argparse
import os
import re
import resource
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
parser.add_argument("--backup", default="/tmp/orv-zip-corpus/Orvella_backup.gbk")
parser.add_argument("--build", default=os.path.join(root, "build"))
args = parser.parse_args()

build = os.path.abspath(args.build)
program = os.path.join(build, "app", "Orvella2Upp")
window = os.path.join(build, "bench", "orvella-window-bench")
settings_tool = os.path.join(build, "platform", "orvella-settings")
for tool in (program, window, settings_tool):
    if not os.access(tool, os.X_OK):
        sys.exit("send-database-bench: build %s first (ninja -C %s Orvella2Upp orvella-window-bench orvella-settings)"
                 % (tool, build))
for peer in ("zip", "curl", "pigz"):
    if shutil.which(peer) is None:
        sys.exit("send-database-bench: %s is missing (scripts/setup installs it)" % peer)
if not os.path.isfile(args.backup):
    if args.backup != parser.get_default("backup"):
        sys.exit("send-database-bench: no backup %s" % args.backup)
    subprocess.run([os.path.join(here, "zip-corpus.sh")], check=True)

USER, PASSWORD = "286542-gbmvtq", "vintra5839"
UPP = "HKEY_CURRENT_USER\\Software\\Orvella\\Företag 1\\Uppgradering"

work = tempfile.mkdtemp(prefix="orv-send-bench-")
env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"))
if not env.get("DISPLAY") and not env.get("WAYLAND_DISPLAY"):
    env.setdefault("QT_QPA_PLATFORM", "offscreen")
home = os.path.join(work, "ftp")
backup_folder = os.path.join(work, "backup")
peer_folder = os.path.join(work, "peers")
for folder in (home, os.path.join(backup_folder, "Archive"), peer_folder, env["XDG_CONFIG_HOME"]):
    os.makedirs(folder)

port_file = os.path.join(work, "port")
server = subprocess.Popen([sys.executable, os.path.join(root, "scripts", "ftp-server"), "--home", home, "--port", "0",
                           "--port-file", port_file], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def stop_server():
    server.terminate()
    server.wait()


try:
    for _ in range(500):
        if os.path.exists(port_file) and os.path.getsize(port_file) > 0:
            break
        time.sleep(0.02)
    port = int(open(port_file).read())

    day_name = subprocess.run([window, "backup-name"], env=env, check=True, capture_output=True,
                              text=True).stdout.strip()
    day_backup = os.path.join(backup_folder, day_name)
    try:
        os.link(args.backup, day_backup)
    except OSError:
        shutil.copyfile(args.backup, day_backup)
    subprocess.run([settings_tool, "set", UPP + "\\ServerFTP", "1", "127.0.0.1:%d" % port, UPP + "\\SokvagFTP", "1",
                    "/", UPP + "\\SokvagBackup", "1", backup_folder, UPP + "\\Start", "1", "False"],
                   env=env, check=True)
    url = "ftp://%s:%s@127.0.0.1:%d/" % (USER, PASSWORD, port)

    def clear():
        for folder in (home, os.path.join(backup_folder, "Archive"), peer_folder):
            for name in os.listdir(folder):
                os.remove(os.path.join(folder, name))

    def run(command, stdout=subprocess.PIPE):
        result = subprocess.run(command, env=env, stdout=stdout, stderr=subprocess.PIPE, text=True)
        if result.returncode != 0:
            sys.exit("failed: %s\n%s%s" % (" ".join(command), result.stdout or "", result.stderr))
        return result

    def uploaded(name, archive):
        sent = os.path.join(home, name)
        if not os.path.isfile(sent) or os.path.getsize(sent) != os.path.getsize(archive):
            sys.exit("send-database-bench: %s did not arrive whole" % name)

    def ours_unattended():
        start = time.perf_counter()
        run([program, "--sand"])
        seconds = time.perf_counter() - start
        archive = os.path.join(backup_folder, "Archive", os.path.splitext(day_name)[0] + ".zip")
        uploaded(os.path.basename(archive), archive)
        return seconds, os.path.getsize(archive)

    def ours_window():
        result = run([window, "stall", args.backup, str(port)])
        match = re.search(r"in ([0-9.]+) s; result", result.stdout)
        if not match:
            sys.exit("send-database-bench: unexpected output of the window bench: %s" % result.stdout)
        return float(match.group(1)), None

    def zip_curl():
        archive = os.path.join(peer_folder, "zip1.zip")
        start = time.perf_counter()
        run(["zip", "-1", "-q", "-j", archive, args.backup])
        run(["curl", "-sS", "-T", archive, url])
        seconds = time.perf_counter() - start
        uploaded("zip1.zip", archive)
        return seconds, os.path.getsize(archive)

    def pigz_curl():
        archive = os.path.join(peer_folder, "pigz.zip")
        start = time.perf_counter()
        with open(archive, "wb") as out:
            run(["pigz", "-1", "-K", "-c", args.backup], stdout=out)
        run(["curl", "-sS", "-T", archive, url])
        seconds = time.perf_counter() - start
        uploaded("pigz.zip", archive)
        return seconds, os.path.getsize(archive)

    kinds = [("ours, unattended --sand", ours_unattended), ("ours, window", ours_window),
             ("zip -1 && curl -T", zip_curl), ("pigz -1 -K && curl -T", pigz_curl)]
    times = {label: [] for label, _ in kinds}
    cpu = {label: [] for label, _ in kinds}
    sizes = {}
    # One run reads the backup once before timing, so that every kind finds
    # it in the page cache.
    with open(args.backup, "rb") as warm:
        while warm.read(1 << 22):
            pass
    for n in range(args.runs):
        order = kinds[n % len(kinds):] + kinds[:n % len(kinds)]
        for label, kind in order:
            clear()
            before = resource.getrusage(resource.RUSAGE_CHILDREN)
            seconds, size = kind()
            after = resource.getrusage(resource.RUSAGE_CHILDREN)
            times[label].append(seconds)
            cpu[label].append(after.ru_utime + after.ru_stime - before.ru_utime - before.ru_stime)
            if size is not None:
                sizes[label] = size
        print("run %d: %s" % (n + 1, ", ".join("%s %.2f s" % (label, times[label][-1]) for label, _ in kinds)),
              flush=True)
finally:
    stop_server()
    shutil.rmtree(work, ignore_errors=True)

backup_mb = os.path.getsize(args.backup) / 1e6
print("\n\"Sänd databas\" end to end: compress %.1f MB and upload the archive over loopback, %d runs in turn"
      % (backup_mb, args.runs))
for label, _ in kinds:
    t = times[label]
    size = " archive %.1f MB" % (sizes[label] / 1e6) if label in sizes else ""
    print("  %-26s median %6.2f s  (%.2f-%.2f)  CPU %5.2f s%s" %
          (label, statistics.median(t), min(t), max(t), statistics.median(cpu[label]), size))
for ours in ("ours, unattended --sand", "ours, window"):
    for peer in ("zip -1 && curl -T", "pigz -1 -K && curl -T"):
        ratios = sorted(p / o for p, o in zip(times[peer], times[ours]))
        target = ""
        if peer.startswith("zip"):
            target = "  (target 1.5: %s)" % ("met" if statistics.median(ratios) >= 1.5 else "MISSED")
        print("  %-24s / %-22s paired median %.2f  (%.2f-%.2f)%s" %
              (peer, ours, statistics.median(ratios), ratios[0], ratios[-1], target))
load = os.getloadavg()
print("  load average %.2f %.2f %.2f on %d cores" % (load[0], load[1], load[2], os.cpu_count()))
