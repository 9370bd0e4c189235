#!/usr/bin/env python3
"""Writes the built-in level pack (assets/Levels/levelPack.txt).

The pack is hand-tuned through the tables below and drawn with a fixed random seed per level,
so running this again gives the same file. Check the result with the verifier:

    build/tumbolunex-levels assets/Levels/levelPack.txt --plot tools/levelcheck/difficulty.png

Shape of the pack:
  0       coins, and the tutorial's barrier on lane 4 (nothing that needs a tap before lane 10:
          the tutorial takes no taps until two seconds after its second prompt)
  1-9     one new thing at a time: coins, slow enemies, the laser barrier, bumpers, circles
          (one-hole circles are left out: with the character's hit circle, their hole is entered
          in a window of a frame or two, or waited in for half a turn with the chaser closing)
  10-18   the kinds mixed, levels longer and faster
  19-38   replayed in a cycle once the pack is done: each has a theme of its own, lengths and
          speeds vary so that a round of them does not feel like one long level
  39      the last level: the longest, everything at once (not part of the cycle)
"""
import json
import os
import random
import sys

LANES = 10  # per segment


def coin():
    return {"type": "Coin"}


def enemy(kind, seconds):
    name = ["EnemyTumboloSmall", "EnemyTumboloMedium", "EnemyTumboloBig"][kind]
    return {"type": name, "speed": round(seconds, 2)}


def barrier(fire, off, delay):
    """fire / off: seconds on and off; delay: seconds the cycle is held back."""
    return {"type": "LaserShock", "speed": round(1 / fire, 3), "offtime": round(1 / off, 3),
            "offset": round(1 / delay, 3)}


def bumper(seconds):
    return {"type": "Bumper", "speed": round(seconds, 2)}


def circle(holes, speed, cw):
    name = {1: "Circle1hole", 2: "Circle2hole", 4: "Circle4hole"}[holes]
    return {"type": name, "speed": round(speed, 2), "cw": cw}


def hazard(rng, kind, d):
    """One obstacle of `kind` at difficulty d (0 easy .. 1 hard)."""
    if kind == "enemy":
        big = rng.random() < 0.25 + 0.4 * d
        size = rng.choice([1, 2]) if big else 0
        return enemy(size, rng.uniform(4.6 - 2.6 * d, 5.2 - 2.6 * d))
    if kind == "barrier":
        fire = rng.uniform(0.7 + 0.8 * d, 1.0 + 1.0 * d)
        off = rng.uniform(2.0 - 0.7 * d, 2.4 - 0.7 * d)
        return barrier(fire, off, rng.uniform(0.2, fire + off))
    if kind == "bumper":
        return bumper(rng.uniform(3.2 - 1.4 * d, 3.6 - 1.4 * d))
    # Circles: the holes line up with the character's line every quarter turn (four holes) or
    # half turn (two); a one-hole circle is entered when its hole is at the bottom and left
    # half a turn later. "speed" is turns per three seconds.
    if kind == "circle4":
        return circle(4, rng.uniform(0.25 + 0.1 * d, 0.3 + 0.1 * d), rng.random() < 0.5)
    if kind == "circle2":
        return circle(2, rng.uniform(0.25, 0.3), rng.random() < 0.5)
    raise ValueError(kind)


def build(rng, segments, kinds, d, gap, coins=0.35, first_free=1):
    """A level of `segments` segments; hazards of `kinds` (a weighted list) every `gap` lanes
    (a (lo, hi) range), coins now and then in the lanes between."""
    lanes = [{} for _ in range(segments * LANES)]
    lane = first_free + rng.randint(0, 1)
    last_circle = -10
    while lane < len(lanes):
        kind = rng.choice(kinds)
        if kind.startswith("circle") and lane - last_circle < 2:
            kind = "enemy"  # two circles side by side leave no room between them
        lanes[lane] = hazard(rng, kind, d)
        if kind.startswith("circle"):
            last_circle = lane
        lane += rng.randint(*gap)
    for i, cell in enumerate(lanes):
        if not cell and i >= first_free and rng.random() < coins:
            lanes[i] = coin()
    return [lanes[s * LANES:(s + 1) * LANES] for s in range(segments)]


def tutorial_level():
    seg0 = [{}, coin(), coin(), coin(), coin(), {}, coin(), {}, coin(), {}]
    seg1 = [{}, coin(), enemy(0, 4.6), coin(), {}, coin(), enemy(0, 4.4), {}, coin(), coin()]
    return [seg0, seg1]


# (segments, kinds, difficulty, gap between hazards)
TEACH = [
    (1, ["coin"], 0.0, (1, 1)),                           # 1 coins only
    (2, ["enemy"], 0.0, (3, 4)),                          # 2 slow enemies
    (2, ["enemy"], 0.1, (2, 3)),                          # 3
    (2, ["barrier"], 0.0, (3, 4)),                        # 4 the laser barrier
    (3, ["barrier", "enemy"], 0.1, (3, 4)),               # 5
    (2, ["bumper"], 0.0, (3, 4)),                         # 6 bumpers
    (3, ["bumper", "enemy"], 0.15, (3, 4)),               # 7
    (2, ["circle4"], 0.0, (4, 5)),                        # 8 circles, four holes
    (3, ["circle4", "enemy", "circle2"], 0.05, (3, 4)),   # 9 and two
    (3, ["enemy", "barrier", "circle4"], 0.2, (3, 4)),    # 10 mixed
    (4, ["enemy", "bumper", "barrier"], 0.25, (2, 4)),    # 11
    (4, ["circle4", "enemy", "enemy"], 0.25, (2, 4)),     # 12
    (4, ["barrier", "barrier", "bumper"], 0.3, (2, 4)),   # 13
    (5, ["enemy", "enemy", "circle4"], 0.35, (2, 4)),     # 14
    (5, ["enemy", "barrier", "bumper", "circle4"], 0.4, (2, 4)),  # 15
    (5, ["enemy", "barrier", "circle2", "enemy"], 0.4, (2, 4)),   # 16
    (6, ["enemy", "barrier", "circle4", "bumper"], 0.45, (2, 4)), # 17
    (6, ["enemy", "enemy", "barrier", "circle4"], 0.5, (2, 3)),   # 18
]

# The cycle: themes with their own feel.
CYCLE = [
    (6, ["enemy"], 0.6, (1, 3)),                          # 19 enemy rush
    (6, ["barrier"], 0.55, (2, 3)),                       # 20 barrier corridor
    (5, ["circle4", "enemy", "enemy"], 0.5, (2, 4)),      # 21 rings
    (6, ["bumper", "enemy"], 0.6, (2, 3)),                # 22 bumper alley
    (7, ["enemy", "barrier", "bumper", "circle4"], 0.55, (2, 4)),  # 23 mixed
    (4, ["enemy", "barrier"], 0.8, (1, 3)),               # 24 short and fast
    (9, ["enemy", "circle4", "barrier", "enemy"], 0.5, (3, 4)),    # 25 long and steady
    (6, ["circle2", "enemy", "enemy", "enemy", "bumper"], 0.5, (2, 4)),  # 26
    (6, ["barrier", "bumper"], 0.65, (2, 3)),             # 27
    (9, ["enemy", "enemy", "barrier", "circle4"], 0.6, (2, 4)),    # 28
    (5, ["enemy"], 0.85, (1, 2)),                         # 29 big rush
    (7, ["circle4", "bumper", "enemy", "enemy"], 0.6, (2, 4)),  # 30
    (9, ["enemy", "barrier", "bumper", "circle4", "enemy"], 0.65, (2, 3)),  # 31
    (6, ["barrier"], 0.75, (2, 3)),                       # 32 laser wall
    (9, ["enemy", "barrier", "circle4", "enemy", "enemy"], 0.6, (2, 4)),  # 33
    (6, ["enemy", "bumper"], 0.8, (1, 3)),                # 34
    (10, ["enemy", "barrier", "bumper", "circle2", "enemy"], 0.7, (2, 4)),  # 35
    (8, ["enemy", "enemy", "circle4"], 0.85, (2, 3)),     # 36
    (11, ["enemy", "barrier", "bumper", "circle4", "enemy"], 0.7, (2, 4)),  # 37
    (8, ["barrier", "enemy"], 0.9, (2, 3)),               # 38
]

FINALE = (12, ["enemy", "enemy", "barrier", "bumper", "circle4", "circle2"], 0.95, (2, 4))


# Levels re-drawn with another seed because the verifier found a draw it could not get through
# in some seed (the level number and what is added to its seed).
SALTS = {22: 1, 30: 1, 34: 1, 39: 1}


def make(salts):
    pack = [tutorial_level()]
    for i, plan in enumerate(TEACH + CYCLE + [FINALE], start=1):
        segments, kinds, d, gap = plan
        rng = random.Random(1000 * i + salts.get(i, SALTS.get(i, 0)))
        if kinds == ["coin"]:
            pack.append([[coin() if c % 2 else {} for c in range(LANES)] for _ in range(segments)])
            continue
        pack.append(build(rng, segments, kinds, d, gap))
    return pack


def dump(pack):
    out = ["["]
    for li, level in enumerate(pack):
        out.append("  [")
        for si, seg in enumerate(level):
            line = json.dumps(seg, separators=(",", ":"))
            out.append("    " + line + ("," if si + 1 < len(level) else ""))
        out.append("  ]" + ("," if li + 1 < len(pack) else ""))
    out.append("]")
    return "\n".join(out) + "\n"


def main():
    # Optional: a JSON object {"level": salt} re-draws those levels (see the README).
    salts = {}
    if len(sys.argv) > 1:
        salts = {int(k): v for k, v in json.load(open(sys.argv[1])).items()}
    here = os.path.dirname(os.path.abspath(__file__))
    path = os.path.join(here, "..", "..", "assets", "Levels", "levelPack.txt")
    with open(path, "w") as f:
        f.write(dump(make(salts)))
    print("wrote", os.path.normpath(path))


if __name__ == "__main__":
    main()
