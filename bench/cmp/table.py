#!/usr/bin/env python3
"""Prints run.sh's figures side by side: table.py <results folder> <old name> <new name>."""
import sys
from pathlib import Path

out = Path(sys.argv[1])
oldName, newName = sys.argv[2], sys.argv[3]
PORTS = ["fifo", "0", "1", "4", "16", "unk", "pty", "none"]
PORT_TITLES = {"fifo": "FIFO", "0": "0 ms", "1": "1 ms", "4": "4 ms", "16": "16 ms", "unk": "unknown",
               "pty": "pty as b846329", "none": "none, not paced"}


def read(name):
    notes, rows = [], []
    for line in (out / name).read_text().splitlines():
        if line.startswith("#"):
            if line not in notes:
                notes.append(line)
        elif line.strip():
            rows.append(line.split("\t"))
    return notes, rows


def designs():
    table = {}
    notes = {}
    order = []
    for tree in ("new", "old"):
        notes[tree], rows = read(f"{tree}-designs.tsv")
        for design, baud, port, ms, own, still in rows:
            key = (design, int(baud))
            if key not in order:
                order.append(key)
            table[(tree,) + key + (port,)] = (float(ms), float(own), float(still))
    return table, notes, order


def ratio(ms, own):
    return ms / own if ms > 0 and own > 0 else float("nan")


def cell(v):
    if v is None:
        return f"{'-':>5} {'-':>4}"
    ms, own, _ = v
    if ms < 0:
        return f"{'fail':>5} {'':>4}"
    return f"{ms:5.0f} {ratio(ms, own):4.2f}"


def printDesigns():
    table, notes, order = designs()
    print(f"Item 3: a clean status-loop pass (pass 2 to 3), ms on the bus's manual clock, and its ratio to the line's")
    print(f"own time (every character of the pass's frames at the rate, and the module's reply delay after each")
    print(f"command); each port column: {newName} (this tree), then {oldName}.")
    print("Ports: FIFO: each frame handed over whole, the port telling a UART's FIFO time-out (4 characters);")
    print("0 ms: each frame whole, telling no hand-over; 1/4/16 ms: chunks at an adapter's latency timer, telling it;")
    print("unknown: each frame whole, the port telling 16 ms (the unknown hand-over, which the current tree takes for")
    print("a port it cannot tell, and the hand-over b846329's device port told for every serial device); pty: each")
    print("frame whole, the port telling what b846329's port told of any pseudo-terminal (a bridge's, socat's):")
    print("the line's settings and 16 ms, not paced; none: each frame whole, the port telling no hand-over, not paced")
    print("(what the current tree told of such a pseudo-terminal before it took the unknown hand-over there).")
    print(f"{oldName} is measured on what its line timing holds: the hand-over in whole ms (its FIFO column tells")
    print("the FIFO's time rounded up: 5 ms at 9600, 1 ms at 115200), no clock margin or clock step of its own (its")
    print("line clock counts ms).")
    for tree, name in (("new", newName), ("old", oldName)):
        for n in notes[tree]:
            print(f"  {name}: {n.lstrip('# ').removeprefix('tree: ')}")
    head = f"{'design':<6} {'baud':>6} {'own':>6} |"
    sub = f"{'':<6} {'':>6} {'ms':>6} |"
    for p in PORTS:
        head += f" {PORT_TITLES[p]:^21} |"
        sub += f" {'new':^10} {'old':^10} |"
    print(head)
    print(sub)
    worst = {}
    for design, baud in order:
        newOwn = table.get(("new", design, baud, "fifo"), (0, -1, 0))[1]
        oldOwn = table.get(("old", design, baud, "fifo"), (0, -1, 0))[1]
        own = f"{newOwn:6.1f}" if abs(newOwn - oldOwn) < 0.05 else f"{newOwn:.1f}/{oldOwn:.1f}"
        line = f"{design:<6} {baud:>6} {own:>6} |"
        for p in PORTS:
            for tree in ("new", "old"):
                v = table.get((tree, design, baud, p))
                line += " " + cell(v)
                if v and v[0] > 0:
                    r = ratio(v[0], v[1])
                    k = (tree, baud, p)
                    if k not in worst or r > worst[k][0]:
                        worst[k] = (r, design)
            line += " |"
        print(line)
    print("worst ratio of any design (and which):")
    for baud in (9600, 115200):
        line = f"{'':<6} {baud:>6} {'':>6} |"
        for p in PORTS:
            for tree in ("new", "old"):
                r, d = worst.get((tree, baud, p), (float("nan"), "-"))
                line += f" {r:4.2f} {d:<5}"
            line += " |"
        print(line)


def printForeign():
    print()
    print("Item 2: another device's frame right before a reply, on the simulated port (the bus's manual clock), a")
    print("paced line handing over each frame whole or in 1/4/16 ms chunks ('sim'), checksum off/on; 'pty': the same line")
    print("in real time, served on a pseudo-terminal that the program's port opens by a link of its own, as a")
    print("network serial bridge's (no simulator's mark: the current tree takes the unknown hand-over, b846329 an")
    print(f"unpaced line).  Counts over the runs, each as new ({newName}) / old ({oldName}).")
    print("  state:   6466 (outputs 0x44), another device's !02 right before its first two state replies; a click")
    print("           on DO3 in pass 4.  wrong look: lamps other than the module's outputs or none (\"!02\" shown")
    print("           while the state read that met it is the last exchange is allowed: 'moment'); end: the click")
    print("           wrote anything but @014C.")
    print("  reading: 6417 (AIk reads (k+1)*1.111), another module's >+07.000 right before channel 1's first two")
    print("           readings; four passes.  wrong look: a box showing a reading not its channel's (+07.000 in AI(1)")
    print("           while the read that met it is the last exchange: 'moment'); end: AI(1) not +02.222 at the end.")
    _, newRows = read("new-foreign.tsv")
    _, oldRows = read("old-foreign.tsv")
    oldBy = {tuple(r[:3]): r for r in oldRows}
    print(f"{'flow':<8} {'hand-over':<14} {'cks':<3} {'runs':>4} | {'wrong-look runs':>15} | {'distinct wrong':>14} |"
          f" {'wrong end runs':>14} | {'moment runs':>11} | {'stuck':>5} | first run's end (new / old)")
    details = []
    for r in newRows:
        o = oldBy.get(tuple(r[:3]), ["-"] * 11)
        pair = lambda i: f"{r[i]} / {o[i]}"
        print(f"{r[0]:<8} {r[1]:<14} {r[2]:<3} {r[3]:>4} | {pair(4):>15} | {pair(5):>14} | {pair(6):>14} |"
              f" {pair(7):>11} | {pair(8):>5} | {r[9]} / {o[9]}")
        for tree, row in (("new", r), ("old", o)):
            if row[10] not in ("-", ""):
                details.append(f"  {tree} {r[0]} {r[1]} checksum {r[2]}: first wrong look, {row[10]}")
    if details:
        print("\n".join(details))


printDesigns()
printForeign()
