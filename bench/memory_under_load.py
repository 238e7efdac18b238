#!/usr/bin/env python3
"""The memory load under load ("Arbeitsspeicher unter Last"): the memory
kernels' bytes checked a second on their CPUs, alone and with the vector
load on the CPUs beside them as the launcher places the two (on a core of
two logical CPUs one of each, on cores of one every second core), and the
vector load's GFLOP/s there, alone and beside the memory kernels. Each
memory_rate.exe times the memory kernel's passes in order (its figure
"kernel … GB/s"); each vector_rate.exe keeps its CPU on fused multiply-adds
and times the vector kernel's loop ("kernel … GFLOP/s"). Run through
bench/memory_under_load.sh.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BIN = os.path.join(ROOT, "build", "windows", "bin")


def split():
    """The memory kernels' CPUs and the vector load's, as the launcher splits them."""
    cores = {}
    for cpu in range(os.cpu_count()):
        path = f"/sys/devices/system/cpu/cpu{cpu}/topology/thread_siblings_list"
        try:
            siblings = open(path).read().strip()
        except OSError:
            siblings = str(cpu)
        cores.setdefault(siblings, []).append(cpu)
    memory, heat, single = [], [], False
    for cpus in sorted(cores.values()):
        if len(cpus) > 1:
            memory.append(cpus[0])
            heat.extend(cpus[1:])
        else:
            (heat if single else memory).append(cpus[0])
            single = not single
    return memory, heat


def start(program, arguments):
    return subprocess.Popen(["wine", os.path.join(BIN, program)] + arguments,
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                            stdin=subprocess.DEVNULL, text=True)


def total(processes, pattern):
    """The sum of each process's figure, and its lines."""
    lines = [process.communicate()[0].strip() for process in processes]
    figures = [re.search(pattern, line) for line in lines]
    if not all(figures):
        return None, lines
    return sum(float(figure.group(1)) for figure in figures), lines


def phase(seconds, megabytes, memory_set, vector_set, memory, heat, with_memory, with_heat):
    memory_runs = [start("memory_rate.exe", [str(seconds), str(cpu), str(megabytes), memory_set,
                                             "streaming"]) for cpu in memory] if with_memory else []
    # The vector load runs on past the memory kernels' time, so that it is
    # beside them all along.
    heat_runs = [start("vector_rate.exe", [vector_set, str(seconds * 2 if with_memory else seconds),
                                           str(cpu)]) for cpu in heat] if with_heat else []
    gbs, memory_lines = total(memory_runs, r"kernel ([0-9.]+) GB/s") if memory_runs else (None, [])
    gflops, heat_lines = total(heat_runs, r"kernel ([0-9.]+) GFLOP/s") if heat_runs else (None, [])
    for line in memory_lines + heat_lines:
        print("  " + line)
    return gbs, gflops


def main():
    seconds = int(sys.argv[1]) if len(sys.argv) > 1 else 20
    megabytes = int(sys.argv[2]) if len(sys.argv) > 2 else 256
    memory_set = sys.argv[3] if len(sys.argv) > 3 else "avx2"
    vector_set = sys.argv[4] if len(sys.argv) > 4 else memory_set
    memory, heat = split()
    print(f"Memory kernels on CPUs {memory}, the vector load on CPUs {heat}; "
          f"{megabytes} MB a kernel, {memory_set}; vector load {vector_set}; {seconds} s a figure")
    if not heat:
        print("one CPU: nothing beside the memory kernel")
        return 1
    subprocess.run(["wineserver", "--persistent"], stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    print("\nThe memory kernels alone:")
    alone, _ = phase(seconds, megabytes, memory_set, vector_set, memory, heat, True, False)
    print("\nThe vector load alone:")
    _, heat_alone = phase(seconds, megabytes, memory_set, vector_set, memory, heat, False, True)
    print("\nBoth, as the launcher places them:")
    loaded, heat_loaded = phase(seconds, megabytes, memory_set, vector_set, memory, heat, True,
                                True)
    subprocess.run(["wineserver", "--kill"], stderr=subprocess.DEVNULL)
    if None in (alone, heat_alone, loaded, heat_loaded):
        print("no figures")
        return 1
    print(f"\nMemory kernels: {loaded:.2f} GB/s checked beside the vector load, {alone:.2f} GB/s "
          f"alone: share {loaded / alone:.3f} (goal >= 0.80)")
    print(f"Vector load: {heat_loaded:.1f} GFLOP/s beside the memory kernels, {heat_alone:.1f} "
          f"GFLOP/s alone: share {heat_loaded / heat_alone:.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
