#!/usr/bin/env python3
"""CPU share and loop rate of the load kernel under Wine, with references.

Measures whole processes as the operating system accounts them: user plus
system time of the process (and anything it waited for) over its wall time
from start to exit, taken from wait4(). Run through bench/kernel_load.sh.
"""
import os
import re
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "windows", "bin")
NATIVE = os.path.join(ROOT, "build", "bench-native", "bench")


def run_measured(commands):
    """Starts the commands together; returns (cpu seconds, wall seconds, output) each."""
    started = []
    for command in commands:
        process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                   stdin=subprocess.DEVNULL, text=True)
        started.append((process, time.monotonic()))
    results = []
    for process, start in started:
        output = process.stdout.read()
        _, _, usage = os.wait4(process.pid, 0)
        process.returncode = 0
        wall = time.monotonic() - start
        results.append((usage.ru_utime + usage.ru_stime, wall, output.strip()))
    return results


def wineserver_cpu():
    """CPU seconds the wineserver has used so far (it serves every Wine process)."""
    total = 0.0
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            with open(f"/proc/{pid}/stat") as stat:
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        with open(f"/proc/{pid}/comm") as comm:
            if comm.read().startswith("wineserver"):
                total += (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")
    return total


def kernels(count):
    names = ["vorlak1.exe", "vorlak2.exe"][:count]
    server_before = wineserver_cpu()
    results = run_measured([["wine", os.path.join(BIN, name), "-1"] for name in names])
    server = wineserver_cpu() - server_before
    for name, (cpu, w, _) in zip(names, results):
        print(f"  {name}: {cpu:6.2f} s CPU over {w:6.2f} s = {100 * cpu / w:6.2f}% of one CPU")
    # Each kernel over its own run: the two may end one 3-second check apart.
    together = sum(cpu / w for cpu, w, _ in results)
    print(f"  together: {together:.3f} CPUs; wineserver meanwhile {server:.2f} s CPU")


def passes(text):
    match = re.search(r"([0-9]+) passes/s", text)
    return int(match.group(1)) if match else 0


def main():
    print(f"Machine: {os.cpu_count()} logical CPUs; {subprocess.run(['wine', '--version'], capture_output=True, text=True).stdout.strip()}")
    subprocess.run(["wineserver", "--persistent"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    subprocess.run(["wine", "cmd.exe", "/c", "exit"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    print("\nCPU share of one kernel, a whole 1-minute run (vorlak1.exe -1):")
    kernels(1)
    print("\nCPU share of two kernels side by side:")
    kernels(2)

    print("\nSieve passes per second:")
    (cpu, wall, out), = run_measured([["wine", os.path.join(BIN, "kernel_loop_rate.exe"), "-1"]])
    loop = passes(out)
    print(f"  kernel loop under Wine (sieve + event delivery): {loop:>10,} /s  ({100 * cpu / wall:.1f}% CPU)")
    (_, _, out), = run_measured([["wine", os.path.join(BIN, "sieve_rate.exe"), "10"]])
    wine_tight = passes(out)
    print(f"  tight loop under Wine, no event checks:          {wine_tight:>10,} /s")
    (_, _, out), = run_measured([[os.path.join(NATIVE, "sieve_rate"), "10"]])
    native = passes(out)
    print(f"  tight loop native on Linux, no event checks:     {native:>10,} /s  (the limit)")
    if native:
        print(f"  kernel loop reaches {100 * loop / native:.1f}% of the native limit, "
              f"{100 * loop / max(wine_tight, 1):.1f}% of the tight loop under Wine")

    print("\nReference: stress-ng --cpu 1 for 10 s:")
    (cpu, wall, out), = run_measured([["stress-ng", "--cpu", "1", "--timeout", "10s",
                                        "--metrics-brief", "--quiet"]])
    print(f"  {cpu:.2f} s CPU over {wall:.2f} s = {100 * cpu / wall:.2f}% of one CPU")
    subprocess.run(["wineserver", "--kill"], stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    sys.exit(main())
