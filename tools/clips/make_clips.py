#!/usr/bin/env python3
"""Writes the stick figure's clips and its animator controller.

    python3 tools/clips/make_clips.py [OUTPUT_DIR]

OUTPUT_DIR defaults to assets/Resources/Animations/Stickman of this repository. The output is a pure
function of this file: running it twice writes the same bytes.

Poses are written in joint angles, degrees from the figure's "default" standing pose, the way the
ragdoll's hinges count them (counter-clockwise positive, figure facing +x):

  head, spine1, spine2  + leans back, - curls forward                       hinge limits -40..30, -35..20
  arm1 (shoulder)       + raises the arm forward (90 level, 180 overhead), - swings it back   -70..200
  arm2 (elbow)          + bends the forearm forward                                         -10..140
  leg1 (hip)            + lifts the thigh forward (90 level), - swings it back               -40..140
  leg2 (knee)           - bends the knee                                                    -150..0
  leg3 (ankle)          + pulls the toes up, - points them                                   -30..40
  tilt                  turn of "spine0" in the twin (- leans forward); seen only while the twin shows

and turned into the twin's local limb angles here (a shoulder angle of 90 is the arm's local 270). The
shoulder stays below 175: the ragdoll reads the arm's angle wrapped to +-180 from its hanging pose, so a
raise past that would read as a swing back.
"""

import json
import math
import os
import sys

# ----------------------------------------------------------------------------------------------------
# The twin: paths of its limbs below the root, and how far its joints may turn (degrees).

PATHS = {
    "spine0": "spine0",
    "spine1": "spine0/spine1",
    "spine2": "spine0/spine1/spine2",
    "head": "spine0/spine1/spine2/head",
    "rarm1": "spine0/spine1/spine2/rarm1",
    "rarm2": "spine0/spine1/spine2/rarm1/rarm2",
    "larm1": "spine0/spine1/spine2/larm1",
    "larm2": "spine0/spine1/spine2/larm1/larm2",
    "rleg1": "rleg1",
    "rleg2": "rleg1/rleg2",
    "rleg3": "rleg1/rleg2/rleg3",
    "lleg1": "lleg1",
    "lleg2": "lleg1/lleg2",
    "lleg3": "lleg1/lleg2/lleg3",
}
LIMBS = list(PATHS)  # the order curves are written in
JOINTS = [n for n in LIMBS if n != "spine0"]

# Reachable range of each joint, a few degrees inside the ragdoll's hinge limits.
LIMITS = {
    "head": (-37, 27),
    "spine1": (-32, 18),
    "spine2": (-32, 18),
    "arm1": (-67, 175),
    "arm2": (-8, 137),
    "leg1": (-37, 137),
    "leg2": (-147, 0),
    "leg3": (-28, 38),
}

THIGH = 0.42  # m, hip to knee
SHIN = 0.42  # m, knee to ankle
FOOT = 0.20  # m, ankle to toe
GROUND = -THIGH - SHIN  # m below the hips: where ankle and toe rest in the "default" pose

# Stiffness of the ragdoll's hinges in the "default_joint" state: the figure templates' own hinge
# springs (N·m/rad). Every state scales them; the damper is 0.03 of the spring (N·m·s/rad, so s): a
# tenth gave every state the same 0.1 s lag and left the figure a stunt's pose behind (StuntLab: a
# median rms error of 14.7 degrees). The hinge drive's own least damping keeps the lighter dampers
# from ringing.
BASE_SPRING = {
    "head": 120, "spine0": 300, "spine1": 300, "spine2": 300,
    "rarm1": 60, "rarm2": 40, "larm1": 60, "larm2": 40,
    "rleg1": 250, "rleg2": 200, "rleg3": 60, "lleg1": 250, "lleg2": 200, "lleg3": 60,
}
DAMPING_RATIO = 0.03
# An enemy stands and aims: its twin's arms snap onto a new target, and its physical arms carry a gun
# held by breakable hinges in both hands. With a player's light dampers they whip the gun round at
# thousands of degrees a second and tear it out of their own hands; at 0.2 of the spring the swing
# pulls under half the grip while a shot on the gun still pulls twice the grip.
ENEMY_DAMPING_RATIO = 0.2
ENEMY_STIFFNESS_PREFIX = "enemy_"
STIFFNESS = [  # JointsFrequencyState order, weakest first
    ("weak_3_joint", 0.06),
    ("weak_2_joint", 0.15),
    ("weak_1_joint", 0.35),
    ("weak_0_joint", 0.65),
    ("default_joint", 1.0),
    ("strong_0_joint", 1.6),
    ("strong_1_joint", 2.5),
    ("strong_2_joint", 4.0),
]

STUNT_TRANSITION_TIME = 0.35  # s, the twin's default; "stunt_transition_speed" starts at its inverse
STUNT_EXIT_FADE = 0.3  # s, from the end of a stunt back into the stretch
RESOURCE = "Animations/Stickman/"


# ----------------------------------------------------------------------------------------------------
# Poses.

def pose(**angles):
    """A full pose: every joint 0 (the default pose) unless given. Side-free names set both sides:
    arm1=30 sets rarm1 and larm1."""
    p = {j: 0.0 for j in JOINTS}
    p["tilt"] = 0.0
    for key, value in angles.items():
        if key in p:
            p[key] = float(value)
        elif key in ("arm1", "arm2", "leg1", "leg2", "leg3"):
            p["r" + key] = p["l" + key] = float(value)
        else:
            raise KeyError(key)
    return p


def mix(a, b, f):
    return {k: a[k] + (b[k] - a[k]) * f for k in a}


def kind(joint):
    return joint[1:] if joint[0] in "rl" and joint[1:] in LIMITS else joint


def to_local(p):
    """Joint angles to the twin's local limb angles (degrees)."""
    local = {"spine0": 90.0 + p["tilt"]}
    for j in JOINTS:
        k = kind(j)
        v = p[j]
        if k == "arm1":
            v += 180.0
        elif k == "arm2":
            v += 10.0
        elif k == "leg1":
            # The thighs hang from the root beside "spine0": their hinge angle is counted from it.
            v += 270.0 + p["tilt"]
        elif k == "leg3":
            v += 90.0
        local[j] = v
    return local


def hip_height(local):
    """How far (m) the hips must move up so that the lowest ankle or toe rests on the ground."""
    lowest = 0.0
    for side in "rl":
        a1 = math.radians(local[side + "leg1"])
        knee = (THIGH * math.cos(a1), THIGH * math.sin(a1))
        a2 = a1 + math.radians(local[side + "leg2"])
        ankle = (knee[0] + SHIN * math.cos(a2), knee[1] + SHIN * math.sin(a2))
        a3 = a2 + math.radians(local[side + "leg3"])
        toe_y = ankle[1] + FOOT * math.sin(a3)
        lowest = min(lowest, ankle[1], toe_y)
    return GROUND - lowest


# ----------------------------------------------------------------------------------------------------
# Curves.

def slopes(times, values, loop, length):
    """Tangents that never overshoot: zero where a key is a peak or a valley, else the harmonic mean
    of the two neighbouring slopes (monotone between keys). A loop joins its last key to its first."""
    n = len(times)
    out = []
    for i in range(n):
        if loop and (i == 0 or i == n - 1):
            # The first and last keys are the same instant of the loop.
            prev_t, prev_v = times[n - 2] - length, values[n - 2]
            next_t, next_v = times[1] + length, values[1]
        elif i == 0 or i == n - 1:
            out.append(0.0)
            continue
        else:
            prev_t, prev_v = times[i - 1], values[i - 1]
            next_t, next_v = times[i + 1], values[i + 1]
        d0 = (values[i] - prev_v) / (times[i] - prev_t)
        d1 = (next_v - values[i]) / (next_t - times[i])
        out.append(0.0 if d0 * d1 <= 0 else 2.0 / (1.0 / d0 + 1.0 / d1))
    return out


def hermite(times, values, tangents, t):
    if t <= times[0]:
        return values[0]
    if t >= times[-1]:
        return values[-1]
    i = max(k for k in range(len(times) - 1) if times[k] <= t)
    h = times[i + 1] - times[i]
    s = (t - times[i]) / h
    h00, h10 = 2 * s**3 - 3 * s**2 + 1, s**3 - 2 * s**2 + s
    h01, h11 = -2 * s**3 + 3 * s**2, s**3 - s**2
    return h00 * values[i] + h10 * h * tangents[i] + h01 * values[i + 1] + h11 * h * tangents[i + 1]


def round_key(x):
    r = round(x, 3)
    return 0.0 if r == 0 else r


def curve_keys(times, values, loop, length):
    """Keys [time, value, inTangent, outTangent], dropping keys that only repeat their neighbours."""
    if all(abs(v - values[0]) < 1e-6 for v in values):
        return [[round_key(times[0]), round_key(values[0])]]
    tangents = slopes(times, values, loop, length)
    keep = [i for i in range(len(times))
            if i == 0 or i == len(times) - 1
            or not (abs(values[i] - values[i - 1]) < 1e-6 and abs(values[i] - values[i + 1]) < 1e-6)]
    return [[round_key(times[i]), round_key(values[i]), round_key(tangents[i]), round_key(tangents[i])]
            for i in keep]


class Clip:
    """A clip of whole poses at key times; every limb of the twin gets a curve."""

    def __init__(self, name, length, keys, loop=False, grounded=False, advance=0.0, events=()):
        self.name = name
        self.length = length
        self.keys = keys  # [(time s, pose)], the first at 0 and the last at `length`
        self.loop = loop
        self.grounded = grounded  # feet kept on the ground by moving the hips
        self.advance = advance  # m the root moves forward over one pass
        self.events = list(events)
        assert abs(keys[0][0]) < 1e-9 and abs(keys[-1][0] - length) < 1e-9, name
        assert all(keys[i][0] < keys[i + 1][0] for i in range(len(keys) - 1)), name
        if loop:
            assert keys[0][1] == keys[-1][1], name + ": a loop ends where it starts"

    def channels(self):
        """{(path, property): (times, values)} over the clip's keys."""
        times = [t for t, _ in self.keys]
        locals_ = [to_local(p) for _, p in self.keys]
        out = {}
        for limb in LIMBS:
            out[(PATHS[limb], "angle")] = (times, [l[limb] for l in locals_])
        # The hips' height: the whole body is raised or lowered by "spine0" and the two thighs, which
        # hang side by side from the root. Every motion clip writes it, so no clip leaves it behind.
        heights = [hip_height(l) if self.grounded else 0.0 for l in locals_]
        for limb in ("spine0", "rleg1", "lleg1"):
            out[(PATHS[limb], "position.y")] = (times, heights)
        return out

    def check(self):
        """Every joint stays inside its reach along the whole curve, not only at the keys."""
        times = [t for t, _ in self.keys]
        for j in JOINTS:
            values = [p[j] for _, p in self.keys]
            tangents = slopes(times, values, self.loop, self.length)
            lo, hi = LIMITS[kind(j)]
            for s in range(401):
                t = self.length * s / 400
                v = hermite(times, values, tangents, t)
                if not (lo - 1e-6 <= v <= hi + 1e-6):
                    raise ValueError(f"{self.name}: {j} reaches {v:.1f} at {t:.2f} s, outside {lo}..{hi}")

    def to_json(self):
        self.check()
        curves = []
        for (path, prop), (times, values) in self.channels().items():
            curves.append({"path": path, "property": prop,
                           "keys": curve_keys(times, values, self.loop, self.length)})
        if self.advance:
            curves.append({"path": "", "property": "motion.x", "tangents": "Linear",
                           "keys": [[0.0, 0.0], [self.length, self.advance]]})
        data = {"kind": "clip", "length": self.length}
        if self.loop:
            data["loop"] = True
        data["curves"] = curves
        if self.events:
            data["events"] = [{"time": t, "function": f} for t, f in self.events]
        return data


def stiffness_clip(scale, damping_ratio):
    curves = []
    for limb in LIMBS:
        spring = round(BASE_SPRING[limb] * scale, 2)
        damper = round(spring * damping_ratio, 3)
        curves.append({"path": PATHS[limb], "component": "StickmanAnimationLimb", "field": "spring",
                       "keys": [[0, spring]]})
        curves.append({"path": PATHS[limb], "component": "StickmanAnimationLimb", "field": "damper",
                       "keys": [[0, damper]]})
    return {"kind": "clip", "length": 1.0, "curves": curves}


def sampled(length, step, f):
    """Keys every `step` seconds of a pose function of time."""
    n = max(1, round(length / step))
    return [(round(length * i / n, 4), f(length * i / n)) for i in range(n + 1)]


def wave(t, period, phase=0.0):
    return math.sin(2 * math.pi * t / period + phase)


# ----------------------------------------------------------------------------------------------------
# The poses and clips.

STAND = pose(arm1=4, arm2=4)

# Right after take-off: stretched long, arms overhead, toes pointed.
STRETCH = pose(head=12, spine1=10, spine2=8, rarm1=168, rarm2=-6, larm1=160, larm2=-4,
               rleg1=-8, rleg2=-3, rleg3=-25, lleg1=-14, lleg2=-6, lleg3=-25)


def held(name, length, main, entry=None, accent=None, accent_at=0.5, release=0.4):
    """A stunt that snaps into `main` (from `entry` when given), peaks at `accent` at `accent_at` of
    its length, holds, and opens part of the way back towards the stretch at its end."""
    keys = [(0.0, entry or main), (round((0.2 if entry else 0.15) * length, 3), main)]
    if accent:
        keys.append((round(accent_at * length, 3), accent))
    keys.append((round(0.8 * length, 3), main))
    keys.append((length, mix(main, STRETCH, release)))
    return Clip(name, length, keys)


def build_clips():
    clips = {}

    def add(clip):
        clips[clip.name] = clip

    # --- On the ground -----------------------------------------------------------------------------
    breathe_in = pose(spine1=3, spine2=2, head=-3, arm1=7, arm2=12)
    add(Clip("standing_idle", 2.4, [(0.0, STAND), (1.2, breathe_in), (2.4, STAND)], loop=True,
             grounded=True))

    # One loop is two strides. Each leg: contact at 0, pushes off at 0.36 (the stance foot moves back
    # about as fast as the root moves forward), swings through, reaches forward again. The left leg is
    # half a loop behind; each arm swings against its leg.
    run_length = 0.6
    run_advance = 2.4  # m per loop: 4 m/s at "RunSpeed" 1
    leg_keys = [  # (phase, hip, knee, ankle)
        (0.00, 35, -15, 5), (0.15, 12, -38, 0), (0.36, -32, -12, -25), (0.50, 10, -95, 5),
        (0.66, 72, -112, 10), (0.86, 52, -42, 12), (1.00, 35, -15, 5)]
    arm_keys = [(0.00, 5, 88), (0.30, 50, 80), (0.50, 5, 88), (0.75, -42, 95), (1.00, 5, 88)]

    def at(keys, phase, index):
        phase %= 1.0
        for (p0, *v0), (p1, *v1) in zip(keys, keys[1:]):
            if p0 <= phase <= p1:
                f = (phase - p0) / (p1 - p0)
                f = f * f * (3 - 2 * f)
                return v0[index] + (v1[index] - v0[index]) * f
        return keys[-1][index + 1]

    phases = sorted({round((k[0] + shift) % 1.0, 4) for k in leg_keys + arm_keys for shift in (0.0, 0.5)}
                    | {1.0})
    run_keys = []
    for ph in phases:
        p = pose(tilt=-12, spine1=-5, spine2=-4, head=12)
        for side, shift in (("r", 0.0), ("l", 0.5)):
            p[side + "leg1"] = at(leg_keys, ph + shift, 0)
            p[side + "leg2"] = at(leg_keys, ph + shift, 1)
            p[side + "leg3"] = at(leg_keys, ph + shift, 2)
            # Each arm swings forward while the leg of the other side does.
            p[side + "arm1"] = at(arm_keys, ph + shift, 0)
            p[side + "arm2"] = at(arm_keys, ph + shift, 1)
        run_keys.append((round(ph * run_length, 4), p))
    run_keys[-1] = (run_length, run_keys[0][1])
    add(Clip("run", run_length, run_keys, loop=True, grounded=True, advance=run_advance))

    # Jump from a standing position: crouch with the arms swung back, drive up with the arms swinging
    # overhead, leave on the toes. Straight up, or leaning into a jump to the right.
    jump_length = 0.7
    event = [(jump_length, "JumpFinalAnimationEvent")]
    takeoff = pose(head=10, spine1=8, spine2=6, arm1=165, arm2=-4, leg1=-4, leg2=0, leg3=-27)
    add(Clip("jump_up", jump_length, [
        (0.0, STAND),
        (0.32, pose(tilt=-22, spine1=-14, spine2=-10, head=12, arm1=-55, arm2=12, leg1=72, leg2=-112,
                    leg3=34)),
        (0.56, pose(head=8, spine1=6, spine2=4, arm1=140, arm2=4, leg1=-2, leg2=-2, leg3=-20)),
        (jump_length, takeoff)], grounded=True, events=event))
    add(Clip("jump_right", jump_length, [
        (0.0, STAND),
        (0.32, pose(tilt=-40, spine1=-16, spine2=-12, head=20, arm1=-60, arm2=10, leg1=96, leg2=-124,
                    leg3=36)),
        (0.56, pose(tilt=-44, head=16, spine1=2, spine2=2, arm1=120, arm2=2, leg1=8, leg2=-6, leg3=-18)),
        (jump_length, dict(takeoff, tilt=-48.0, head=18.0))], grounded=True, events=event))

    # --- The stretch held after take-off (also the "Stretch" stunt) ---------------------------------
    reach = dict(STRETCH, head=20.0, spine1=16.0, spine2=14.0, rarm1=174.0, larm1=170.0, rleg3=-28.0,
                 lleg3=-28.0, lleg1=-24.0)
    add(Clip("stunt_stretch_0", 1.0, [(0.0, STRETCH), (0.35, reach), (1.0, STRETCH)]))

    # --- Stunts in the air ------------------------------------------------------------------------
    # Flip: the tuck, knees to the chest and hands on the shins, to turn fast.
    tuck = pose(head=-30, spine1=-30, spine2=-30, rarm1=75, rarm2=95, larm1=65, larm2=105,
                rleg1=128, rleg2=-140, rleg3=15, lleg1=122, lleg2=-135, lleg3=10)
    add(held("stunt_flip_0", 1.0, tuck,
             accent=dict(tuck, rleg2=-146.0, lleg2=-144.0, spine1=-32.0, head=-34.0), accent_at=0.45))

    # Star: arms and legs flung wide, one pair forward, one back.
    star = pose(head=10, spine1=5, spine2=5, rarm1=130, rarm2=-6, larm1=-62, larm2=-6,
                rleg1=50, rleg2=-3, rleg3=-20, lleg1=-36, lleg2=-3, lleg3=-25)
    add(held("stunt_star_0", 0.9, star, accent=dict(star, rarm1=142.0, larm1=-66.0, rleg1=60.0, head=16.0)))

    # Half: folded in half at the hips, legs straight, hands at the toes (a pike).
    pike = pose(head=-25, spine1=-30, spine2=-28, arm1=120, arm2=0, leg1=126, leg2=-3, leg3=-25)
    add(held("stunt_half_0", 1.0, pike, accent=dict(pike, rarm1=128.0, larm1=128.0, rleg1=132.0,
                                                      lleg1=132.0, spine1=-32.0)))

    # Caterpillar: a wave running down the body twice, from the head to the feet.
    def caterpillar(t):
        w = [wave(t, 0.6, -k * 0.8) for k in range(5)]
        return pose(spine1=-7 + 16 * w[0], spine2=-8 + 18 * w[1], head=-5 + 20 * w[2],
                    arm1=50 + 10 * w[0], arm2=120 - 12 * w[1],
                    leg1=45 + 40 * w[3], leg2=-70 - 50 * w[4], leg3=10 + 15 * w[4])
    add(Clip("stunt_caterpillar_0", 1.2, sampled(1.2, 0.075, caterpillar)))

    # Ninja: a flying kick out of a chambered knee, guard up, rear leg tucked.
    chamber = pose(head=0, spine1=-10, spine2=-8, rarm1=60, rarm2=110, larm1=-40, larm2=100,
                   rleg1=100, rleg2=-120, rleg3=10, lleg1=40, lleg2=-135, lleg3=-10)
    kick = dict(chamber, rleg1=95.0, rleg2=-3.0, rleg3=30.0, rarm1=70.0, rarm2=115.0)
    add(Clip("stunt_ninja_0", 1.0, [(0.0, chamber), (0.25, kick), (0.7, kick), (0.85, chamber),
                                    (1.0, mix(chamber, STRETCH, 0.3))]))

    # Parachute 1: the free-fall arch, arms spread and bent, shins up, the arms feeling the wind.
    arch = pose(head=25, spine1=15, spine2=15, rarm1=130, larm1=140, arm2=60, leg1=-25, leg2=-85, leg3=-20)
    add(Clip("stunt_parachute_0", 1.2, [
        (0.0, arch), (0.4, dict(arch, rarm2=66.0, larm2=54.0, head=22.0)),
        (0.8, dict(arch, rarm2=54.0, larm2=66.0, head=24.0)), (1.2, mix(arch, STRETCH, 0.3))]))

    # Parachute 2: under the canopy, hands up on the lines, sitting in the harness, legs swinging.
    def canopy(t):
        sway = wave(t, 0.75)
        return pose(head=10, rarm1=160, larm1=155, rarm2=40, larm2=50,
                    leg1=70 + 10 * sway, leg2=-75 - 8 * sway, leg3=-10)
    add(Clip("stunt_parachute_1", 1.5, sampled(1.5, 0.125, canopy)))

    # Rock 1: air guitar, knee up, head banging to the strum.
    def rock(t):
        bang = wave(t, 0.25)
        return pose(head=-8 + 22 * bang, spine1=5, spine2=10, rarm1=35 + 10 * bang, rarm2=95,
                    larm1=75, larm2=35, rleg1=85, rleg2=-95, rleg3=0, lleg1=-15, lleg2=-30, lleg3=-20)

    # Rock 2: the kick-back jump, heels to the seat, both fists pumping overhead.
    def rock_kickback(t):
        pump = wave(t, 0.4)
        return pose(head=14 + 10 * wave(t, 0.2), spine1=16, spine2=14, rarm1=150 + 15 * pump,
                    larm1=158 - 12 * pump, arm2=25, leg1=-30, leg2=-135, leg3=-25)
    add(Clip("stunt_rock_0", 1.2, sampled(1.2, 0.0625, rock)))
    add(Clip("stunt_rock_1", 1.2, sampled(1.2, 0.05, rock_kickback)))
    # From the air guitar to the kick-back jump: the guitar swung round overhead. One second long at
    # speed 1; its state plays at "stunt_transition_speed", so it lasts the transition time.
    add(Clip("stunt_rock_transition_0", 1.0, [
        (0.0, rock(0.0)),
        (0.5, pose(head=25, spine1=14, spine2=12, rarm1=172, rarm2=0, larm1=120, larm2=20,
                   rleg1=30, rleg2=-125, rleg3=-10, lleg1=-20, lleg2=-90, lleg3=-20)),
        (1.0, rock_kickback(0.0))]))

    # Solider 1: standing to attention in the air, saluting.
    attention = pose(head=8, spine1=5, spine2=3, rarm1=100, rarm2=135, larm1=0, larm2=-6,
                     leg1=0, leg2=-2, leg3=-5)
    add(held("stunt_solider_0", 1.1, attention, entry=dict(attention, rarm1=40.0, rarm2=60.0)))

    # Solider 2: two goose steps, straight legs kicked high, arms swinging straight.
    step_r = pose(head=5, spine1=3, spine2=3, rarm1=-45, larm1=70, arm2=-6,
                  rleg1=85, rleg2=0, rleg3=-10, lleg1=-20, lleg2=-2, lleg3=-15)
    step_l = dict(step_r, rleg1=-20.0, rleg2=-2.0, rleg3=-15.0, lleg1=85.0, lleg2=0.0, lleg3=-10.0,
                  rarm1=70.0, larm1=-45.0)
    add(Clip("stunt_solider_1", 1.2, [(0.0, step_r), (0.2, step_r), (0.45, step_l), (0.75, step_l),
                                      (1.0, step_r), (1.2, mix(step_r, STRETCH, 0.3))]))

    # Student 1: sitting at the desk, hand straight up and waving to be picked.
    def hand_up(t):
        return pose(head=10, spine1=-5, spine2=-5, rarm1=172, rarm2=12 + 12 * wave(t, 0.3),
                    larm1=55, larm2=85, leg1=88, leg2=-88, leg3=0)
    add(Clip("stunt_student_0", 1.2, sampled(1.2, 0.075, hand_up)))

    # Student 2: hunched over a book, chin on the hand, reading line by line.
    def thinking(t):
        return pose(head=-26 + 4 * wave(t, 0.7), spine1=-18, spine2=-15, larm1=35, larm2=135,
                    rarm1=70, rarm2=80, rleg1=75, rleg2=-110, rleg3=10, lleg1=95, lleg2=-125, lleg3=10)
    add(Clip("stunt_student_1", 1.4, sampled(1.4, 0.175, thinking)))

    # Stunned: every joint thrown from end to end, two to four and a half times a second, each at its
    # own beat. The ragdoll cannot keep up and thrashes.
    def stunned(t):
        fade = min(1.0, t / 0.1, (1.5 - t) / 0.2)

        def f(centre, amplitude, hz, phase):
            return centre + fade * amplitude * math.sin(2 * math.pi * hz * t + phase)
        return pose(head=f(-5, 30, 4.3, 0.0), spine1=f(-8, 23, 3.1, 1.0), spine2=f(-8, 23, 3.7, 2.0),
                    rarm1=f(55, 110, 2.6, 0.0), larm1=f(55, 110, 2.9, 2.5),
                    rarm2=f(65, 70, 4.1, 1.0), larm2=f(65, 70, 3.3, 0.3),
                    rleg1=f(50, 85, 2.2, 0.5), lleg1=f(50, 85, 2.7, 3.0),
                    rleg2=f(-75, 70, 3.5, 0.0), lleg2=f(-75, 70, 3.9, 1.7),
                    rleg3=f(5, 30, 4.5, 0.0), lleg3=f(5, 30, 4.1, 2.2))
    add(Clip("stunt_stunned_0", 1.5, sampled(1.5, 0.03, stunned)))

    # Superman: flying, one fist ahead, the other arm trailing, one knee bent, head up.
    flight = pose(head=24, spine1=15, spine2=15, rarm1=172, rarm2=-6, larm1=-20, larm2=20,
                  rleg1=-15, rleg2=-5, rleg3=-25, lleg1=-5, lleg2=-75, lleg3=-25)
    add(held("stunt_superman_0", 1.3, flight, accent=dict(flight, rarm1=175.0, head=26.0, lleg2=-85.0)))

    # Twine: the splits, reaching for the front foot.
    splits = pose(head=-5, spine1=-18, spine2=-15, rarm1=100, rarm2=-5, larm1=-55, larm2=-5,
                  rleg1=118, rleg2=-2, rleg3=-20, lleg1=-36, lleg2=-2, lleg3=-25)
    add(held("stunt_twine_0", 1.2, splits, accent=dict(splits, rleg1=124.0, rarm1=108.0)))

    # Yoga: the lotus, hands together before the chest, breathing.
    def lotus(t):
        breath = wave(t, 1.5)
        return pose(head=5, spine1=8 + 3 * breath, spine2=8 + 2 * breath, rarm1=25, larm1=20,
                    rarm2=115, larm2=120, rleg1=95, rleg2=-145, rleg3=20, lleg1=90, lleg2=-140, lleg3=15)
    add(Clip("stunt_yoga_0", 1.5, sampled(1.5, 0.1875, lotus)))

    # --- Enemies -------------------------------------------------------------------------------------
    # Hit hard: flinches into a cower, arms over the head, knees buckling, trembling.
    cower = pose(head=-30, spine1=-25, spine2=-18, arm1=140, arm2=130, leg1=30, leg2=-50, leg3=20)

    def shock(t):
        shake = wave(t, 0.125)
        return mix(STAND, dict(cower, head=-30 + 6 * shake, rarm1=140 + 8 * shake, larm1=140 - 8 * shake),
                   min(1.0, t / 0.12))
    add(Clip("enemy_shock_0", 1.2, sampled(1.2, 0.0625, shock), grounded=True))

    # Looks up and down, then shrugs.
    shrug = pose(head=-6, spine1=4, arm1=22, arm2=85, leg2=-6)
    add(Clip("enemy_idle_0", 2.0, [(0.0, STAND), (0.4, dict(STAND, head=18.0)), (0.8, dict(STAND, head=-20.0)),
                                   (1.1, shrug), (1.5, shrug), (2.0, STAND)], grounded=True))
    # Stretches up on the toes and yawns.
    up = pose(head=22, spine1=12, spine2=10, rarm1=165, larm1=160, arm2=20, leg3=-15)
    add(Clip("enemy_idle_1", 2.4, [(0.0, STAND), (0.8, up), (1.6, up), (2.4, STAND)], grounded=True))

    # Beckons the player on with one hand, bouncing on its knees.
    def beckon(t):
        come = 0.5 + 0.5 * wave(t, 0.5)
        return mix(STAND, pose(head=10, rarm1=80, rarm2=20 + 90 * come, larm1=-20, larm2=100,
                               leg1=12, leg2=-18 - 8 * come, leg3=8), min(1.0, t / 0.3, (2.0 - t) / 0.3))
    add(Clip("enemy_idle_2", 2.0, sampled(2.0, 0.125, beckon), grounded=True))
    # Two knee bends with the arms out in front.
    squat = pose(tilt=-10, head=8, spine1=-6, arm1=88, arm2=4, leg1=62, leg2=-102, leg3=34)
    add(Clip("enemy_idle_3", 2.0, [(0.0, STAND), (0.5, squat), (1.0, STAND), (1.5, squat), (2.0, STAND)],
             grounded=True))
    return clips


STUNTS = [  # the stunt table's technical names, in its order
    "stunt_flip_0", "stunt_stretch_0", "stunt_star_0", "stunt_half_0", "stunt_caterpillar_0",
    "stunt_ninja_0", "stunt_parachute_0", "stunt_parachute_1", "stunt_rock_0", "stunt_rock_1",
    "stunt_solider_0", "stunt_solider_1", "stunt_student_0", "stunt_student_1", "stunt_stunned_0",
    "stunt_superman_0", "stunt_twine_0", "stunt_yoga_0",
]
ENEMY_IDLES = ["enemy_idle_0", "enemy_idle_1", "enemy_idle_2", "enemy_idle_3"]


def build_controller(stiffness_prefix=""):
    """The figure's animator; `stiffness_prefix` names the stiffness clips its states play."""
    def clip(name):
        return RESOURCE + name

    motion = [
        {"name": "standing_idle", "clip": clip("standing_idle")},
        {"name": "run", "clip": clip("run"), "speedParameter": "RunSpeed"},
        {"name": "jump_from_position_blend",
         "blendTree": {"parameter": "JumpFromPositionDirection",
                       "children": [{"threshold": 0, "clip": clip("jump_up")},
                                    {"threshold": 1, "clip": clip("jump_right")}]}},
    ]
    motion += [{"name": s, "clip": clip(s)} for s in STUNTS]
    motion.append({"name": "stunt_rock_transition_0", "clip": clip("stunt_rock_transition_0"),
                   "speedParameter": "stunt_transition_speed"})
    motion.append({"name": "enemy_shock_0", "clip": clip("enemy_shock_0")})
    motion += [{"name": s, "clip": clip(s)} for s in ENEMY_IDLES]

    # A stunt ends by opening back into the stretch; the stretch itself is held until the next move.
    transitions = [{"from": s, "to": "stunt_stretch_0", "exitTime": 1, "duration": STUNT_EXIT_FADE}
                   for s in STUNTS if s != "stunt_stretch_0"]
    transitions.append({"from": "stunt_rock_transition_0", "to": "stunt_rock_1", "exitTime": 1, "duration": 0})
    transitions += [{"from": s, "to": "standing_idle", "exitTime": 1, "duration": 0.4} for s in ENEMY_IDLES]
    transitions.append({"from": "enemy_shock_0", "to": "standing_idle", "exitTime": 1, "duration": 0.5})

    return {
        "kind": "animator",
        "parameters": [
            {"name": "RunSpeed", "type": "Float", "default": 1},
            {"name": "JumpFromPositionDirection", "type": "Float", "default": 0},
            {"name": "stunt_transition_speed", "type": "Float", "default": round(1.0 / STUNT_TRANSITION_TIME, 4)},
        ],
        "layers": [
            {"name": "Motion", "defaultState": "standing_idle", "states": motion, "transitions": transitions},
            {"name": "Stiffness", "weight": 1, "blending": "Override", "defaultState": "default_joint",
             "states": [{"name": n, "clip": clip(stiffness_prefix + n)} for n, _ in STIFFNESS]},
        ],
    }


# ----------------------------------------------------------------------------------------------------
# Writing.

def dump(data, indent=0):
    """JSON with one curve, state, transition or parameter per line, so a changed clip diffs cleanly."""
    pad = "  " * indent
    if isinstance(data, dict):
        flat = json.dumps(data, separators=(", ", ": "), ensure_ascii=False)
        if "keys" in data or "clip" in data or "from" in data or "type" in data or len(flat) < 100:
            return flat
        items = [f"{pad}  {json.dumps(k)}: {dump(v, indent + 1)}" for k, v in data.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(data, list) and any(isinstance(e, (dict, list)) for e in data):
        return "[\n" + ",\n".join(pad + "  " + dump(e, indent + 1) for e in data) + "\n" + pad + "]"
    return json.dumps(data, separators=(", ", ": "))


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        here, "..", "..", "assets", "Resources", "Animations", "Stickman")
    os.makedirs(out, exist_ok=True)
    files = {name: clip.to_json() for name, clip in build_clips().items()}
    for name, scale in STIFFNESS:
        files[name] = stiffness_clip(scale, DAMPING_RATIO)
        files[ENEMY_STIFFNESS_PREFIX + name] = stiffness_clip(scale, ENEMY_DAMPING_RATIO)
    files["StickmanAnimator"] = build_controller()
    files["EnemyAnimator"] = build_controller(ENEMY_STIFFNESS_PREFIX)
    for name, data in sorted(files.items()):
        with open(os.path.join(out, name + ".json"), "w", encoding="utf-8") as f:
            f.write(dump(data) + "\n")
    print(f"wrote {len(files)} files to {os.path.normpath(out)}")


if __name__ == "__main__":
    main()
