#!/usr/bin/env python3
"""Writes the built-in level pack (assets/Levels/levelPack.txt).

The pack is hand-tuned through the tables below and drawn with a fixed random seed per level,
so running this again gives the same file. Check the result with the verifier:

    build/tumbolunex-levels assets/Levels/levelPack.txt --plot tools/levelcheck/difficulty.png

After a change to the tables (or to the game), `make_pack.py --tune build/tumbolunex-levels
[--ease-every N] [VERIFIER OPTIONS]` re-draws the levels the verifier fails until every one
passes, and prints the SALTS and EASE tables that make that pack. It plays 40 seeds with each of
the human hands' habits (none, half and all of their waits made on the chaser) and holds every
level to a margin: at least 37 of the 40 seeds and 9 of the first 10 won, so that a level does
not pass the verifier's ten seeds by luck.

Every level is held to fair play for human hands (the verifier checks it with its human model):
nothing that needs a tap in the first 1.5 s of the run (the lanes before FIRST_HAZARD hold coins
only), won by a player with a reaction time in at least 9 of 10 seeds, and never won without a
tap: the first hazard of every level after the tutorial is a "door", a barrier timed to be on
when a character that was never turned reaches it, whatever the seed.

Shape of the pack:
  0       coins, and the tutorial's barrier on lane 4 (nothing that needs a tap before lane 10:
          the tutorial takes no taps until two seconds after its second prompt)
  1-9     one new thing at a time: the door alone, slow enemies, the laser barrier, bumpers, circles
          (circles with one or two holes are left out: a thumb goes through a circle in one go,
          and their holes line up with the character's line once or twice a turn, a wait of five
          seconds or more below them with the chaser creeping up)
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
FIRST_HAZARD = 6  # lanes before this hold coins only: a run reaches lane 6 after about 2.3 s

# When a character that runs straight up from the start reaches lane L: seconds of running, and
# the barrier's own clock then (a barrier counts from the frame it is built, 0.8 s before the run
# starts). Measured with the verifier: a barrier that is always on at lane L kills a character
# that is never turned 0.5 + 0.297 * L s into the run.
RUN_START_ON_BARRIER_CLOCK = 0.8


def arrival(lane):
    return 0.5 + 0.297 * lane


def coin():
    return {"type": "Coin"}


def enemy(kind, seconds):
    name = ["EnemyTumboloSmall", "EnemyTumboloMedium", "EnemyTumboloBig"][kind]
    return {"type": name, "speed": round(seconds, 2)}


def barrier(fire, off, delay):
    """fire / off: seconds on and off; delay: seconds the cycle is held back."""
    return {"type": "LaserShock", "speed": round(1 / fire, 3), "offtime": round(1 / off, 3),
            "offset": round(1 / delay, 3)}


def door(rng, lane, d):
    """A barrier on `lane`, on for the middle of the moment a never-turned character arrives."""
    fire = rng.uniform(1.0, 1.4)
    off = rng.uniform(1.4 - 0.2 * d, 1.7 - 0.2 * d)
    clock = RUN_START_ON_BARRIER_CLOCK + arrival(lane)
    # On while (clock - delay) mod cycle < fire: put the arrival in the middle of the on time.
    delay = (clock - fire / 2) % (fire + off)
    if delay < 0.05:
        delay += fire + off
    return barrier(fire, off, delay)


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
        # Short cycles: a player learns a barrier's rhythm from the first switch it sees, and
        # waiting below one lets the chaser creep up.
        fire = rng.uniform(0.6 + 0.5 * d, 0.9 + 0.6 * d)
        off = rng.uniform(1.3 - 0.3 * d, 1.6 - 0.3 * d)
        return barrier(fire, off, rng.uniform(0.2, fire + off))
    if kind == "bumper":
        return bumper(rng.uniform(3.2 - 1.4 * d, 3.6 - 1.4 * d))
    # Circles: the holes line up with the character's line every quarter turn (four holes) or
    # half turn (two), and the character goes through in one go (there is no room inside to
    # turn round for a thumb): a 70 degree hole leaves about 20 degrees of play, so they turn
    # slowly enough that the moment to go is a third of a second or more. "speed" is turns per
    # three seconds.
    if kind == "circle4":
        return circle(4, rng.uniform(0.2 + 0.05 * d, 0.25 + 0.05 * d), rng.random() < 0.5)
    if kind == "circle2":
        return circle(2, rng.uniform(0.28, 0.32), rng.random() < 0.5)
    raise ValueError(kind)


def build(rng, segments, kinds, d, gap, coins=0.35, first_free=FIRST_HAZARD):
    """A level of `segments` segments: coins before `first_free`, then the door, then hazards of
    `kinds` (a weighted list) every `gap` lanes (a (lo, hi) range), coins now and then in the
    lanes between."""
    lanes = [{} for _ in range(segments * LANES)]
    lane = first_free + rng.randint(0, 1)
    lanes[lane] = door(rng, lane, d)
    lane += rng.randint(max(gap[0], 2), max(gap[1], 3))
    last = lane
    while kinds and lane < len(lanes):
        kind = rng.choice(kinds)
        if kind.startswith("circle") and lane - last < 2:
            # A circle needs an empty lane either side: inside it there is no room to turn round
            # for a thumb, so the character waits below it and leaves it upwards in one go.
            lane += 1
            continue
        lanes[lane] = hazard(rng, kind, d)
        last = lane
        step = rng.randint(*gap)
        lane += max(step, 2) if kind.startswith("circle") else step
    for i, cell in enumerate(lanes):
        if not cell and rng.random() < coins:
            lanes[i] = coin()
    return [lanes[s * LANES:(s + 1) * LANES] for s in range(segments)]


def tutorial_level():
    seg0 = [{}, coin(), coin(), coin(), coin(), {}, coin(), {}, coin(), {}]
    seg1 = [{}, coin(), enemy(0, 4.6), coin(), {}, coin(), enemy(0, 4.4), {}, coin(), coin()]
    return [seg0, seg1]


# (segments, kinds, difficulty, gap between hazards). Difficulty rises along the pack, with a
# shorter, easier level after every few (marked "rest").
TEACH = [
    (2, [], 0.0, (1, 1)),                                         # 1 the door: the first wait
    (2, ["enemy"], 0.0, (3, 4)),                                  # 2 slow enemies
    (2, ["enemy"], 0.1, (2, 3)),                                  # 3
    (2, ["barrier"], 0.0, (3, 4)),                                # 4 the laser barrier
    (3, ["barrier", "enemy"], 0.1, (3, 4)),                       # 5
    (2, ["bumper"], 0.0, (3, 4)),                                 # 6 bumpers (rest)
    (3, ["bumper", "enemy"], 0.15, (3, 4)),                       # 7
    (2, ["circle4"], 0.0, (4, 5)),                                # 8 circles
    (3, ["circle4", "enemy"], 0.1, (3, 4)),                       # 9
    (3, ["enemy", "barrier", "circle4"], 0.2, (3, 4)),            # 10 mixed
    (4, ["enemy", "bumper", "barrier"], 0.25, (2, 4)),            # 11
    (3, ["circle4", "enemy"], 0.15, (3, 4)),                      # 12 rest
    (4, ["barrier", "barrier", "bumper"], 0.3, (2, 4)),           # 13
    (5, ["enemy", "enemy", "circle4"], 0.35, (2, 4)),             # 14
    (4, ["enemy", "barrier", "bumper"], 0.25, (3, 4)),            # 15 rest
    (5, ["enemy", "barrier", "enemy"], 0.4, (2, 4)),              # 16
    (6, ["enemy", "barrier", "circle4", "bumper"], 0.45, (2, 4)), # 17
    (6, ["enemy", "enemy", "barrier", "circle4"], 0.5, (2, 3)),   # 18
]

# The cycle: themes with their own feel.
CYCLE = [
    (6, ["enemy"], 0.5, (2, 3)),                                  # 19 enemy rush
    (6, ["barrier"], 0.45, (2, 3)),                               # 20 barrier corridor
    (4, ["circle4", "enemy", "enemy"], 0.35, (3, 4)),             # 21 rings (rest)
    (6, ["bumper", "enemy"], 0.5, (2, 3)),                        # 22 bumper alley
    (7, ["enemy", "barrier", "bumper", "circle4"], 0.5, (2, 4)),  # 23 mixed
    (4, ["enemy", "barrier"], 0.6, (2, 3)),                       # 24 short and fast
    (8, ["enemy", "circle4", "barrier", "enemy"], 0.4, (3, 4)),   # 25 long and steady
    (5, ["enemy", "enemy", "bumper"], 0.4, (2, 4)),               # 26 rest
    (6, ["barrier", "bumper"], 0.55, (2, 3)),                     # 27
    (8, ["enemy", "enemy", "barrier", "circle4"], 0.55, (2, 4)),  # 28
    (5, ["enemy"], 0.7, (2, 3)),                                  # 29 big rush
    (6, ["circle4", "bumper", "enemy", "enemy"], 0.45, (3, 4)),   # 30 rest
    (8, ["enemy", "barrier", "bumper", "circle4", "enemy"], 0.6, (2, 3)),  # 31
    (6, ["barrier"], 0.65, (2, 3)),                               # 32 laser wall
    (8, ["enemy", "barrier", "circle4", "enemy", "enemy"], 0.55, (2, 4)),  # 33
    (5, ["enemy", "bumper"], 0.5, (2, 3)),                        # 34 rest
    (9, ["enemy", "barrier", "bumper", "enemy"], 0.65, (2, 4)),   # 35
    (7, ["enemy", "enemy", "circle4"], 0.7, (2, 3)),              # 36
    (10, ["enemy", "barrier", "bumper", "circle4", "enemy"], 0.65, (2, 4)),  # 37
    (7, ["barrier", "enemy"], 0.75, (2, 3)),                      # 38
]

FINALE = (12, ["enemy", "enemy", "barrier", "bumper", "circle4"], 0.8, (2, 4))


# Levels re-drawn with another seed because the verifier found a draw that the perfect bot or
# the human hands could not get through often enough (the level number and what is added to its
# seed), and levels made easier (each step takes a sixth off the difficulty and widens the gaps
# between hazards by a lane). `make_pack.py --tune VERIFIER` finds them.
SALTS = {10: 3, 12: 2, 14: 3, 17: 6, 18: 7, 21: 1, 23: 9, 24: 1, 25: 31, 30: 13, 31: 11, 32: 2, 33: 10, 36: 14,
         37: 7, 38: 2, 39: 36}
EASE = {14: 1, 17: 1, 18: 1, 23: 3, 25: 2, 30: 3, 31: 3, 33: 2, 36: 4, 37: 2, 39: 2}


def make(salts, ease):
    pack = [tutorial_level()]
    for i, plan in enumerate(TEACH + CYCLE + [FINALE], start=1):
        segments, kinds, d, gap = plan
        e = ease.get(i, 0)
        d *= max(0.0, 1 - e / 6)
        gap = (gap[0] + e, gap[1] + e)
        rng = random.Random(1000 * i + salts.get(i, 0))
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


def pack_path():
    here = os.path.dirname(os.path.abspath(__file__))
    return os.path.normpath(os.path.join(here, "..", "..", "assets", "Levels", "levelPack.txt"))


def write(salts, ease):
    with open(pack_path(), "w") as f:
        f.write(dump(make(salts, ease)))


def human_losses(level, upto):
    """How many of the seeds up to `upto` the human hands lost on a level of a report."""
    seeds = {int(f.split(":")[0].split()[1]) for f in level["human"]["failures"]}
    return sum(1 for s in seeds if s <= upto)


def verify(verifier, share, seeds, extra, levels=None):
    """One verifier run over the pack (or over the levels `levels`, a range "A-B") with `share`
    of the human waits made on the chaser: its report and the problems it found with the pack
    as a whole."""
    import subprocess
    import tempfile
    with tempfile.NamedTemporaryFile(suffix=".json") as out:
        args = [verifier, pack_path(), "--json", out.name, "--seeds", str(seeds),
                "--chaser-waits", str(share)] + extra
        if levels:
            args += ["--levels", levels]
        run = subprocess.run(args, stdout=subprocess.PIPE, text=True)
        report = json.load(open(out.name))
    shape = [line for line in run.stdout.splitlines() if line.startswith("problem: the pack")]
    return report, shape


def failing_levels(report, margin):
    """Levels a report fails: a problem of the verifier's own, the first seed lost by the human
    hands (the quick runs of the sanitizer and debug builds play only that one), more than one
    of the first ten seeds lost, or more than `margin` of all the seeds lost (so that a level
    does not pass ten seeds by luck alone)."""
    first = report["firstSeed"]
    failing = set()
    for lv in report["levels"]:
        lost_first = human_losses(lv, first) - human_losses(lv, first - 1)
        if lv["problems"] or lost_first or human_losses(lv, first + 9) > 1 \
                or len(lv["human"]["failures"]) > margin:
            failing.add(lv["level"])
    return failing


def tune(verifier, extra, shares=(0.0, 0.5, 1.0), seeds=40, margin=3, rounds=40, ease_every=3):
    """Plays the pack with the verifier over `seeds` seeds, once for each share of the human
    waits made on the chaser, and re-draws every level that fails any of them (a new salt; every
    `ease_every`-th salt one step easier: fewer steps keep more of the level's difficulty, at the
    cost of more rounds), until all pass; then plays the whole pack once more for the
    rules of its shape, and prints the tables to put above. A level is drawn from its own seed,
    so after the first round only the levels re-drawn are played again."""
    salts, ease = dict(SALTS), dict(EASE)
    failing = None
    for r in range(rounds):
        write(salts, ease)
        now = set()
        for share in shares:
            if failing is None:
                now |= failing_levels(verify(verifier, share, seeds, extra)[0], margin)
                continue
            for lv in failing:
                now |= failing_levels(verify(verifier, share, seeds, extra, "%d-%d" % (lv, lv))[0], margin)
        failing = sorted(now)
        print("round", r, "failing", failing, "salts", salts, "ease", ease, flush=True)
        if not failing:
            break
        for lv in failing:
            salts[lv] = salts.get(lv, 0) + 1
            if salts[lv] % ease_every == 0:
                ease[lv] = ease.get(lv, 0) + 1
    shape = set()
    for share in shares:
        shape |= set(verify(verifier, share, 10, extra)[1])
    for line in sorted(shape):
        print(line, flush=True)
    print("SALTS =", dict(sorted(salts.items())))
    print("EASE =", dict(sorted(ease.items())))


def main():
    if len(sys.argv) > 2 and sys.argv[1] == "--tune":
        extra = sys.argv[3:]
        every = 3
        if extra[:1] == ["--ease-every"] and len(extra) > 1:
            every, extra = int(extra[1]), extra[2:]
        tune(sys.argv[2], extra, ease_every=every)
        return
    write(SALTS, EASE)
    print("wrote", pack_path())


if __name__ == "__main__":
    main()
