#!/usr/bin/env python3
"""Writes the game's Parkour level scenes, "Parkour_0" to "Parkour_19".

    python3 tools/levels/make_levels.py [OUTPUT_DIR] [--only NAME...]

OUTPUT_DIR defaults to assets/Scenes of this repository. The output is a pure function of this file:
running it twice writes the same bytes.

Every level is built from the pieces under assets/Resources/Level, placed in metres with x to the right
and y up. The run always happens on the same runway: its top is at y = 0, the figure starts at x = 0 and
the run zone spans x = 14.5 to 15.5, so everything a level asks lies beyond x = 17. Pieces are given by
their edges (a platform from x0 to x1 with its top at y), which keeps the layouts readable.

Each group of five levels has a look of its own (a camera template under Level/Looks with its sky and
far silhouettes, and the matching ground face). Each level says in its "description" what it asks.
"""

import json
import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))

GROUND = {"Meadow": "ground-meadow", "City": "ground-city", "Forest": "ground-forest",
          "Factory": "ground-factory", "Desert": "ground-desert", "Snow": "ground-snow"}
PIXELS_PER_UNIT = 80  # of the ground faces


def r(v):
    """Numbers as written in the scenes: three decimals, no trailing noise."""
    return round(float(v), 3)


class Level:
    def __init__(self, name, description, look, lives=3):
        self.name = name
        self.description = description
        self.look = look
        self.lives = lives
        self.objects = []
        self.counts = {}
        self.finish = None

    def unique(self, base):
        n = self.counts.get(base, 0)
        self.counts[base] = n + 1
        return base if n == 0 else f"{base}{n}"

    def add(self, obj):
        self.objects.append(obj)
        return obj

    # --- ground pieces ------------------------------------------------------------------------

    def _ground(self, template, name, cx, cy, w, h, rotation=0.0):
        sprite = {"size": [r(w), r(h)], "sprite": GROUND[self.look]}
        obj = {"template": "Level/" + template, "name": self.unique(name), "position": [r(cx), r(cy), 0],
               "overrides": [{"components": {"BoxCollider": {"size": [r(w), r(h)]}, "SpriteRenderer": sprite}}]}
        if rotation:
            obj["rotation"] = r(rotation)
        return self.add(obj)

    def runway(self, x0=-30.0, x1=20.0, bottom=-20.0):
        """The run's ground, top at 0, a mass down below the view."""
        return self._ground("Runway", "Runway", (x0 + x1) / 2, bottom / 2, x1 - x0, -bottom)

    def platform(self, x0, x1, top, thickness=0.5, name="Platform"):
        return self._ground("Platform", name, (x0 + x1) / 2, top - thickness / 2, x1 - x0, thickness)

    def block(self, x0, x1, top, bottom, name="Block"):
        """A solid mass from `bottom` to `top`: a tall ledge or a floor."""
        return self._ground("Runway", name, (x0 + x1) / 2, (top + bottom) / 2, x1 - x0, top - bottom)

    def wall(self, x, bottom, top, width=0.6, name="Wall"):
        return self._ground("Wall", name, x, (top + bottom) / 2, width, top - bottom)

    def ramp(self, x0, y0, x1, y1, thickness=0.4, name="Ramp"):
        """A slab whose top runs from (x0, y0) to (x1, y1)."""
        angle = math.degrees(math.atan2(y1 - y0, x1 - x0))
        length = math.hypot(x1 - x0, y1 - y0)
        # The centre sits half a thickness below the middle of the top edge.
        nx, ny = -math.sin(math.radians(angle)), math.cos(math.radians(angle))
        cx = (x0 + x1) / 2 - nx * thickness / 2
        cy = (y0 + y1) / 2 - ny * thickness / 2
        return self._ground("Ramp", name, cx, cy, length, thickness, rotation=angle)

    def pit(self, x0, x1, y=-6.0):
        """The deadly floor of a chasm from x0 to x1, `y` its floor's top."""
        w = x1 - x0
        return self.add({"template": "Level/Pit", "name": self.unique("Pit"), "position": [r((x0 + x1) / 2), r(y), 0],
                         "overrides": [
                             {"components": {"BoxCollider": {"size": [r(w), 1.4]}}},
                             {"path": "floor", "components": {"BoxCollider": {"size": [r(w), 1]},
                                                               "SpriteRenderer": {"size": [r(w), 1]}}},
                             {"path": "spikes", "components": {"SpriteRenderer": {"size": [r(w), 0.5]}}}]})

    def finish_pad(self, x, top, scale=1.0):
        """The finish: its pad (4 m wide at scale 1) centred at x with its top at `top`; the volume that
        wins rises 3 m above it (times the scale)."""
        self.finish = (x, top)
        obj = {"template": "Level/Finish", "name": "Finish", "position": [r(x), r(top), 0]}
        if scale != 1.0:
            obj["scale"] = [r(scale), r(scale), 1]
        return self.add(obj)

    # --- boosters, springs, moving platforms -----------------------------------------------------

    def speedup(self, x, y, w=6.0, h=2.5, angle=0.0, force=22.0):
        """A booster zone centred at (x, y), pushing along `angle` degrees."""
        spacing = w / 4.0
        arrows = [{"path": f"arrows/a{i}", "position": [r(-1.5 * spacing + i * spacing), 0, 0]} for i in range(4)]
        obj = {"template": "Level/SpeedUp", "name": self.unique("SpeedUp"), "position": [r(x), r(y), 0],
               "overrides": [{"components": {"SpeedUp": {"force": r(force)}}},
                             {"path": "zone", "scale": [r(w), r(h), 1]}] + arrows}
        if angle:
            obj["rotation"] = r(angle)
        return self.add(obj)

    def ressort(self, x_hinge, top):
        """A spring flap whose hinge (front end) is at x_hinge, its surface at `top`: the flap spans
        x_hinge - 3 to x_hinge."""
        return self.add({"template": "Level/Ressort", "name": self.unique("Ressort"),
                         "position": [r(x_hinge), r(top - 0.15), 0]})

    def moving(self, x0, x1, top, waypoints, speed=2.0, wait=0.8, ease=1.5, cyclic=False):
        """A moving platform from x0 to x1 with its top at `top`; waypoints relative to there."""
        w = x1 - x0
        return self.add({"template": "Level/MovingPlatform", "name": self.unique("MovingPlatform"),
                         "position": [r((x0 + x1) / 2), r(top - 0.2), 0],
                         "overrides": [{"components": {
                             "BoxCollider": {"size": [r(w), 0.4]}, "SpriteRenderer": {"size": [r(w), 0.4]},
                             "MovingPlatform": {"localWaypoints": [[r(a), r(b), 0] for a, b in waypoints],
                                                "speed": r(speed), "waitTime": r(wait), "easeAmount": r(ease),
                                                "cyclic": cyclic}}}]})

    # --- grab elements -------------------------------------------------------------------------

    def rod(self, x, y, angle=0.0):
        obj = {"template": "Level/Grab", "name": self.unique("Grab"), "position": [r(x), r(y), 0]}
        if angle:
            obj["overrides"] = [{"path": "rod", "rotation": r(angle)}]
        return self.add(obj)

    def rope(self, x, y):
        """A rope hanging 4 m from a hook at (x, y)."""
        return self.add({"template": "Level/Rope", "name": self.unique("Rope"), "position": [r(x), r(y), 0]})

    def swings(self, x, y, camera_view=False):
        """A swing hanging 4 m from its pivot at (x, y)."""
        obj = {"template": "Level/Swings", "name": self.unique("Swings"), "position": [r(x), r(y), 0]}
        if camera_view:
            name = obj["name"]
            obj["overrides"] = [{"components": {"Swings": {"onActivateEvent": [
                {"target": "@" + name, "component": "Swings", "operation": "ActivateCameraViewOnParkourLevel9"}]}}}]
        return self.add(obj)

    def zipline(self, points):
        """A zipline through the given anchor points (world metres); the first is its origin."""
        x, y = points[0]
        local = [(px - x, py - y) for px, py in points]
        overrides = [{"path": f"anchors/a{i}", "position": [r(a), r(b), 0]} for i, (a, b) in enumerate(local[:2])]
        if len(local) > 2:
            overrides.append({"path": "anchors", "children": [
                {"template": "Level/ZiplineAnchor", "name": f"a{i}", "position": [r(a), r(b), 0]}
                for i, (a, b) in enumerate(local[2:], start=2)]})
        return self.add({"template": "Level/Zipline", "name": self.unique("Zipline"), "position": [r(x), r(y), 0],
                         "overrides": overrides})

    # --- hazards ---------------------------------------------------------------------------------

    def saw(self, x, y):
        return self.add({"template": "Level/CircularSaw", "name": self.unique("CircularSaw"), "position": [r(x), r(y), 0]})

    def blade(self, x, y, speed=None):
        obj = {"template": "Level/RotatingBlade", "name": self.unique("RotatingBlade"), "position": [r(x), r(y), 0]}
        if speed is not None:
            obj["overrides"] = [{"components": {"RotatingBlade": {"rotationSpeed": r(speed)}}}]
        return self.add(obj)

    def piston(self, x, y, angle=0.0):
        """A piston standing at (x, y), pushing along its +y turned by `angle` degrees."""
        obj = {"template": "Level/Piston", "name": self.unique("Piston"), "position": [r(x), r(y), 0]}
        if angle:
            obj["rotation"] = r(angle)
        return self.add(obj)

    def barrel(self, x, y):
        return self.add({"template": "Level/ExplosiveBarrel", "name": self.unique("ExplosiveBarrel"), "position": [r(x), r(y), 0]})

    # --- the scene ------------------------------------------------------------------------------

    def scene(self):
        controller = {"type": "ParkourGC", "maxPlayerLifesCount": self.lives}
        player = {"template": "Stickman/PlayerStickman", "name": "Player", "position": [0.0, 0.95, 0],
                  "overrides": [{"add": [{"type": "StickmanPlayer", "motionStartType": "run",
                                          "physicsAnimationController": "@Player", "playerCamera": "@Main Camera",
                                          "minMaxRunAnimationSpeed": [0.8, 1.3], "maxHealth": 100}]}]}
        # The look's camera is the levels' one camera with a sky and far silhouettes of its own.
        camera = {"template": "Level/Looks/" + self.look, "name": "Main Camera"}
        head = [
            camera,
            {"name": "GameController", "components": [controller]},
            {"name": "InputManager", "components": [{"type": "InputManager"}]},
            player,
            {"template": "Level/RunZone", "name": "RunZone", "position": [15.0, 0, 0]},
        ]
        # The service root (adverts, analytics) comes with every level.
        tail = [{"template": "UI/CanvasManager", "name": "CanvasManager"},
                {"template": "Tavrin/TavrinPlugin", "name": "TavrinPlugin"}]
        return {"description": self.description,
                "settings": {"gravity": [0, -9.81], "fixedDeltaTime": 0.02},
                "objects": head + list(self.objects) + tail}


# ------------------------------------------------------------------------------------------------
# The Parkour levels. Each of the first five asks one more thing than the one before: a plain full run,
# the aim (a tower above a straight jump), a turn in the air (a low window only a figure on its side
# passes), a stunt (a window close ahead only a tucked figure passes), a landing on a small target (the
# checker's table shows that no plan without the new control wins); then boosters,
# springs and moving platforms; then rods, ropes, swings and ziplines; then hazards on the way.

# The designs after the first five, in play order from Parkour_5 on. The order follows how much of the
# checker's search wins each (`levelcheck --stats`): every level wins fewer of its plans than the one two
# before it. The boosters, springs and the lift come first; the rods, swings, ropes, ziplines and
# hazards after them.
ORDER = [
    "booster-window", "booster-spring", "spring-roof", "lift",  # 5-8
    "piston", "swing-ledge", "rods-post", "saw-post", "blade-post", "rope-ledge",  # 9-14
    "saws-booster", "everything", "swing-window", "zipline-post", "zipline-valley",  # 15-19
]

# The look of each level by its number: a group of levels shares its sky, silhouettes and ground.
LOOKS = ["Meadow"] * 5 + ["City"] * 4 + ["Forest"] * 6 + ["Factory"] * 5


def parkour_levels():
    levels = []

    def level(key, description, look=None):
        """The level `key` names: a number (the first five), or a design placed by ORDER."""
        number = key if isinstance(key, int) else ORDER.index(key) + 5
        lv = Level(f"Parkour_{number}", description, look or LOOKS[number])
        lv.runway()
        levels.append(lv)
        return lv

    def window(lv, x, low=2.2, high=3.3):
        """A wall across the flight with a window from `low` to `high`: an upright figure does not pass."""
        lv.block(x, x + 0.6, low, -20, name="WallLow")
        lv.block(x, x + 0.6, 14, high, name="WallHigh")

    # --- Meadow: the controls, one more in each level ----------------------------------------------

    lv = level(0, "A first jump: charge the run fully and fly over the gap.", "Meadow")
    lv.pit(20, 23)
    lv.block(23, 40, 0.0, -20, name="Landing")
    lv.finish_pad(31, 0.0)

    lv = level(1, "Aim high: the tower is out of a straight jump's reach, turn the arrow up before you take off.", "Meadow")
    lv.pit(20, 40)
    lv.block(26, 32, 4.5, -20, name="Tower")
    lv.finish_pad(29, 4.5)

    lv = level(2, "Turn in the air: only a figure turned on its side slips through the low window to the pillar.", "Meadow")
    lv.pit(20, 44)
    window(lv, 23.6, 2.3, 3.3)
    lv.block(27.8, 30.2, -1.5, -20, name="Pillar")
    lv.finish_pad(29, -1.5, 0.6)

    lv = level(3, "A stunt: tuck with the flip to pass the window close ahead, then drop onto the pillar.", "Meadow")
    lv.pit(20, 44)
    window(lv, 23.0, 2.15, 3.35)
    lv.block(27.8, 30.2, -1.5, -20, name="Pillar")
    lv.finish_pad(29, -1.5, 0.6)

    lv = level(4, "Through the window, then land on the small pad of the thin post far below.", "Meadow")
    lv.pit(20, 44)
    window(lv, 23.6)
    lv.block(34.6, 35.4, -2.6, -20, name="Post")
    lv.finish_pad(35, -2.6, 0.2)

    # --- City: boosters, springs and moving platforms -----------------------------------------------

    lv = level("booster-window", "The booster carries you over the wide chasm: flip through the window on the way.")
    lv.pit(20, 37)
    lv.speedup(24, 2.5, 6, 3, 10, 12)
    window(lv, 31, 1.4, 2.5)
    lv.block(37, 56, 0.0, -20, name="Far")
    lv.finish_pad(39, 0.0, 0.24)

    lv = level("booster-spring", "A booster drops you onto the spring flap, which throws you onto the roof.")
    lv.pit(20, 44)
    lv.speedup(24, 2.0, 5, 3, -35, 12)
    lv.block(28, 31, -2.5, -20, name="Island")
    lv.ressort(31, -2.5)
    lv.block(35, 44, 1.5, -20, name="Roof")
    lv.finish_pad(39, 1.5, 0.3)

    lv = level("lift", "Land on the lift in the shaft and ride it up to the finish.")
    lv.pit(20, 40)
    lv.moving(26, 30, -3.0, [(0, 0), (0, 6.2)], speed=2.0, wait=0.8, ease=1.0)
    lv.block(30.5, 40, 3.0, -20, name="Top")
    lv.finish_pad(31.5, 3.0, 0.47)

    lv = level("spring-roof", "A short run onto the spring flap: it throws you up onto the high roof.")
    lv.pit(20, 32)
    lv.block(20, 22, 0.0, -20, name="Lip")
    lv.ressort(26, 0.0)
    lv.block(32, 40, 4.6, -20, name="High")
    lv.finish_pad(35, 4.6, 0.248)

    # --- Forest: swings, rods, ropes and ziplines -----------------------------------------------------

    lv = level("rods-post", "Flip through the hanging rods and drop onto the post behind them.")
    lv.pit(20, 44)
    for x, y in ((24.5, 2.8), (25.5, 1.6), (26.5, 2.4)):
        lv.rod(x, y, 90)
    lv.block(31.6, 32.4, -2.5, -20, name="Post")
    lv.finish_pad(32, -2.5, 0.22)

    lv = level("swing-ledge", "Catch the swing and let it carry you up onto the ledge.")
    lv.pit(20, 40)
    lv.swings(25.5, 6.5)
    lv.block(30, 38, 4.5, -20, name="Ledge")
    lv.finish_pad(31.5, 4.5, 0.225)

    lv = level("zipline-post", "Catch the zipline's handle, ride it down and drop onto the narrow post at its end.")
    lv.pit(20, 52)
    lv.zipline([(23, 4.6), (45, -2.0)])
    lv.block(46, 48, -4.9, -20, name="Post")
    lv.finish_pad(47, -4.9, 0.15)

    lv = level("zipline-valley", "Catch the zipline's low handle and ride it down over the valley.")
    lv.pit(20, 50)
    lv.zipline([(23, 4.0), (45, -2.6)])
    lv.block(43, 52, -5.1, -20, name="Bank")
    lv.finish_pad(46.8, -5.1, 0.21)

    lv = level("rope-ledge", "Through the window, catch the rope and swing up onto the ledge.")
    lv.pit(20, 40)
    window(lv, 22.0, 2.0, 3.5)
    lv.rope(26.0, 7.0)
    lv.block(31, 38, 3.0, -20, name="Ledge")
    lv.finish_pad(33, 3.0, 0.75)

    lv = level("swing-window", "Through the window onto the swing, and up to the far ledge.")
    lv.pit(20, 40)
    window(lv, 22.0, 2.0, 3.5)
    lv.swings(26.0, 7.0)
    lv.block(31, 38, 2.5, -20, name="Ledge")
    lv.finish_pad(33, 2.5, 0.468)

    # --- Factory: hazards on the way -------------------------------------------------------------------

    lv = level("saw-post", "Flip through the window, over the saw, onto the post.")
    lv.pit(20, 40)
    window(lv, 22.0)
    lv.saw(25.5, 1.0)
    lv.block(29.55, 30.45, -2.0, -20, name="Post")
    lv.finish_pad(30, -2.0, 0.13)

    lv = level("blade-post", "Flip through the window past the turning blade, down onto the thin post.")
    lv.pit(20, 44)
    window(lv, 22.0, 2.1, 3.4)
    lv.blade(26.5, 0.0)
    lv.block(30.6, 31.4, -4.0, -20, name="Post")
    lv.finish_pad(31, -4.0, 0.165)

    lv = level("everything", "Everything at once: booster, window, zipline over the saw, and a small post at the end.")
    lv.pit(20, 60)
    lv.speedup(21, 2.0, 3, 2, 20, 8)
    window(lv, 24.0, 2.5, 3.8)
    lv.zipline([(26, 3.8), (48, -2.8)])
    lv.saw(33, -2.0)
    lv.block(49.5, 50.5, -5.7, -20, name="Post")
    lv.finish_pad(50, -5.7, 0.5)

    lv = level("saws-booster", "The booster between two saws, through the low window, onto the narrow post.")
    lv.pit(20, 50)
    lv.saw(25, 4.4)
    lv.saw(25, 0.6)
    lv.speedup(24, 2.5, 4, 2, 0, 14)
    window(lv, 34, 0.0, 1.5)
    lv.block(43.5, 44.5, -3.0, -20, name="Post")
    lv.finish_pad(44, -3.0, 0.3)

    lv = level("piston", "Land on the piston just as it strikes, and let it throw you up to the high gantry.")
    lv.pit(20, 40)
    lv.block(25, 29, -2.5, -20, name="Base")
    lv.piston(27, -2.5)
    lv.block(31, 38, 4.0, -20, name="Gantry")
    lv.finish_pad(34, 4.0)
    return sorted(levels, key=lambda lv: int(lv.name.split("_")[1]))


LEVELS = parkour_levels


def main(argv):
    out = os.path.join(ROOT, "assets", "Scenes")
    only = []
    args = list(argv)
    if args and not args[0].startswith("--"):
        out = args.pop(0)
    if args and args[0] == "--only":
        only = args[1:]
    os.makedirs(out, exist_ok=True)
    for lv in LEVELS():
        if only and lv.name not in only:
            continue
        with open(os.path.join(out, lv.name + ".json"), "w") as f:
            f.write(json.dumps(lv.scene(), indent=1) + "\n")


if __name__ == "__main__":
    main(sys.argv[1:])
