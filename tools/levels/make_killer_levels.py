#!/usr/bin/env python3
"""Writes the Killer level scenes, "Killer_0" to "Killer_29".

    python3 tools/levels/make_killer_levels.py [OUTPUT_DIR] [--only NAME...]

OUTPUT_DIR defaults to assets/Scenes of this repository. The output is a pure function of this file.

Every Killer level shares one layout: the figure starts at x = 0 on a runway whose top is at y = 0 and
which ends at x = 18, the take-off zone spans x = 13 to 17, and the camera is the Killer levels' (wider
than the Parkour levels', so that the whole fight is seen). What a level asks
lies beyond the runway: enemies (their origin stands 0.95 m above their soles), hazards to throw them
into and cover for the gunmen. Each level says in its "description" what it asks. Enemies grow in number
and in arms from level to level: unarmed first, then pistols, shotguns and rifles, the gun of the weapon
mode allowed from Killer_5 on.

The pieces come from make_levels.py (ground, hazards, the looks); the ground faces and the sky follow
the look of the level's group: the city for 0 to 9, the desert for 10 to 19, the snow for 20 to 29.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

import make_levels  # noqa: E402
from make_levels import Level, r  # noqa: E402

ENEMY_HIPS = 0.95   # m, an enemy's origin above its soles
BARREL_HALF = 0.43  # m, a barrel's centre above the floor

# The Killer levels' camera (assets/Resources/Level/LevelCamera.json) laid over the look's sky.
KILLER_CAMERA = {
    "Camera": {"orthographicSize": 8},
    "CameraFollow": {"followOffset": [4.5, -1, 0], "followSpeed": 5,
                     "defaultTempFollows": [{"targetCamSize": 8.8, "offset": [11, 0.5, 0], "inTransitionTime": 0.6,
                                             "followTime": 0.8, "outTransitionTime": 0.6}]},
}


class KillerLevel(Level):
    def __init__(self, number, description, look, lives=3, weapon=True):
        super().__init__(f"Killer_{number}", description, look, lives)
        self.weapon = weapon

    def floor(self, x0, x1, top=0.0, name="Floor"):
        """A floor 1 m thick from x0 to x1, as the Killer levels lay them."""
        return self.block(x0, x1, top, top - 1.0, name=name)

    def enemy(self, kind, x, top=0.0):
        """An enemy ("Unarmed", "Pistol", "Shotgun", "Rifle") standing at x on a floor whose top is `top`."""
        base = kind + "Enemy"
        return self.add({"template": "Enemies/" + base, "name": self.unique(base),
                         "position": [r(x), r(top + ENEMY_HIPS), 0]})

    def barrel_on(self, x, top=0.0):
        return self.barrel(x, top + BARREL_HALF)

    def crate(self, x, y, held=True, name="Crate"):
        obj = {"template": "Level/Crate", "name": self.unique(name), "position": [r(x), r(y), 0]}
        if held:
            obj["overrides"] = [{"components": {"RigidBody": {"isKinematic": True}}}]
        return self.add(obj)

    def scene(self):
        camera = {"template": "Level/Looks/" + self.look, "name": "Main Camera",
                  "overrides": [{"components": KILLER_CAMERA}]}
        head = [
            camera,
            {"name": "GameController", "components": [
                {"type": "KillerGC", "maxPlayerLifesCount": self.lives, "canUseWeapon": self.weapon}]},
            {"name": "InputManager", "components": [{"type": "InputManager"}]},
            {"template": "Stickman/KillerPlayerStickman", "name": "Player", "position": [0.0, 0.95, 0],
             "overrides": [{"path": "", "components": {"StickmanPlayer": {"playerCamera": "@Main Camera"}}}]},
            {"template": "Level/RunZone", "name": "RunZone", "position": [15.0, 0, 0]},
        ]
        tail = [{"template": "UI/CanvasManager", "name": "CanvasManager"},
                {"template": "Tavrin/TavrinPlugin", "name": "TavrinPlugin"}]
        return {"description": self.description,
                "settings": {"gravity": [0, -9.81], "fixedDeltaTime": 0.02},
                "objects": head + self.objects + tail}


DESIGNS = {}


def design(key, description, lives=3):
    """Registers a level's layout under `key`; ORDER below gives it its number."""
    def register(build):
        DESIGNS[key] = (description, lives, build)
        return build
    return register


@design("lone", "One enemy: charge the run fully and crash into him.")
def _(lv):
    lv.floor(18, 45)
    lv.enemy("Unarmed", 27)


@design("step", "Two enemies, one up on a step: aim the take-off to hit them both.")
def _(lv):
    lv.floor(18, 48)
    lv.enemy("Unarmed", 25.5)
    lv.platform(29, 34, 1.2)
    lv.enemy("Unarmed", 31.5, 1.2)


@design("saw-pit", "A saw in the pit and a blade by the wall: knock the three into them.")
def _(lv):
    lv.floor(18, 26.5)
    lv.block(26.5, 30.5, -3.0, -4.0, name="Floor")
    lv.saw(28.5, -2.3)
    lv.floor(30.5, 50)
    lv.enemy("Unarmed", 24.5)
    lv.enemy("Unarmed", 31.5)
    lv.enemy("Unarmed", 33.5)
    lv.blade(40, 2.6)
    lv.wall(44, 0, 4)


@design("first-gun", "A gunman on a step by a barrel: reach him before he finds you.")
def _(lv):
    lv.floor(18, 52)
    lv.enemy("Unarmed", 25.5)
    lv.platform(30.5, 34.5, 1.0)
    lv.enemy("Pistol", 32.5, 1.0)
    lv.barrel_on(34.1, 1.0)
    lv.saw(38, 1.0)
    lv.wall(45, 0, 4)


@design("tower-rifle", "A rifleman on the tower: take the gun in the air and shoot him down.")
def _(lv):
    lv.floor(18, 50)
    lv.enemy("Unarmed", 25.5)
    lv.platform(32.5, 35.5, 4.5, thickness=0.6)
    lv.wall(34, 0, 3.9, width=0.8)
    lv.enemy("Rifle", 34, 4.5)


@design("blade-tower", "A gunman before the blade, a rifleman on the tower behind it.")
def _(lv):
    lv.floor(18, 52)
    lv.enemy("Unarmed", 24.5)
    lv.enemy("Pistol", 29)
    lv.blade(33.5, 2.2)
    lv.platform(36.5, 39.5, 3.0)
    lv.wall(38, 0, 2.5, width=0.8)
    lv.enemy("Rifle", 38, 3.0)


@design("roof-barrels", "Barrels on the roof between two men: one shot sets them all off.")
def _(lv):
    lv.floor(18, 55)
    lv.enemy("Pistol", 26)
    lv.platform(34.25, 40.75, 5.0)
    lv.wall(35, 0, 4.75, width=0.8)
    lv.barrel_on(35.3, 5.0)
    lv.enemy("Unarmed", 36.4, 5.0)
    lv.barrel_on(37.5, 5.0)
    lv.enemy("Unarmed", 38.6, 5.0)
    lv.barrel_on(39.7, 5.0)


@design("pit-piston", "A shotgun, a pistol on the step, the saw in the pit and the piston behind.")
def _(lv):
    lv.floor(18, 28.5)
    lv.block(28.5, 32, -3.0, -4.0, name="Floor")
    lv.saw(30.2, -2.3)
    lv.floor(32, 55)
    lv.enemy("Shotgun", 26.5)
    lv.platform(33, 36, 1.6)
    lv.enemy("Pistol", 34.5, 1.6)
    lv.enemy("Unarmed", 37.5)
    lv.piston(40, 0)
    lv.wall(44, 0, 4)


@design("four-tower", "Four at once, the rifleman on his tower behind the blade.", lives=4)
def _(lv):
    lv.floor(18, 58)
    lv.enemy("Unarmed", 24)
    lv.enemy("Shotgun", 27.5)
    lv.enemy("Pistol", 31)
    lv.blade(34.5, 2.4)
    lv.platform(36, 39, 4.6, thickness=0.6)
    lv.wall(37.5, 0, 4, width=0.8)
    lv.enemy("Rifle", 37.5, 4.6)
    lv.saw(44, 1.0)
    lv.wall(48, 0, 5)


@design("pair", "Two side by side: crash through the first into the second.")
def _(lv):
    lv.floor(18, 44)
    lv.enemy("Unarmed", 25.5)
    lv.enemy("Unarmed", 27.0)
    lv.wall(40, 0, 4)


@design("huddle", "Three in a huddle: one crash takes them all.")
def _(lv):
    lv.floor(18, 44)
    lv.enemy("Unarmed", 25.0)
    lv.enemy("Unarmed", 26.2)
    lv.enemy("Unarmed", 27.4)
    lv.wall(40, 0, 4)


@design("saw-duo", "Two by the saw: crash into them and let the saw finish the job.")
def _(lv):
    lv.floor(18, 44)
    lv.enemy("Unarmed", 25.0)
    lv.enemy("Unarmed", 26.3)
    lv.saw(28.3, 1.0)
    lv.wall(40, 0, 4)


@design("crates", "Fly through the yellow ring over the fence: the crates it holds fall on three, the fourth is yours.")
def _(lv):
    lv.floor(18, 44)
    lv.wall(27.3, 0, 3.5, name="Fence")
    for x in (30.0, 32.0, 34.0):
        lv.enemy("Unarmed", x)
        lv.crate(x, 4.6)
    lv.enemy("Unarmed", 35.0)
    lv.add({"name": "Boxes", "components": [
        {"type": "Killer11_Boxes", "boxes": ["@Crate", "@Crate1", "@Crate2"]}]})
    lv.add({"template": "Level/MapEvent", "name": "CrateTrigger", "position": [23.55, 4.75, 0], "overrides": [
        {"components": {"BoxCollider": {"size": [1.45, 1.45]}, "MapEvent": {"triggerEnterEvent": {
            "triggerType": "enter", "repeatType": "once", "currentEventState": "ready_to_use",
            "triggerEvent": {"actionEvent": [
                {"target": "@Boxes", "component": "Killer11_Boxes", "operation": "ActivateBoxes"}]}}}}},
        {"children": [{"name": "Ring", "components": [
            {"type": "SpriteRenderer", "sprite": "circle-outline", "size": [1.45, 1.45], "color": "#ffd23f",
             "sortingOrder": 6}]}]}]})
    lv.wall(44, 0, 4)


@design("barrel-gunman", "The gunman by the barrel: crash into him, or shoot the barrel before he shoots you.")
def _(lv):
    lv.floor(18, 44)
    lv.enemy("Unarmed", 24.5)
    lv.enemy("Pistol", 29.0)
    lv.barrel_on(30.2)
    lv.wall(40, 0, 4)


@design("saw-pair", "Knock the pair into the saw behind them.")
def _(lv):
    lv.floor(18, 44)
    lv.enemy("Unarmed", 25.0)
    lv.enemy("Unarmed", 26.5)
    lv.saw(29.0, 1.0)
    lv.enemy("Pistol", 33.0)
    lv.wall(40, 0, 4)


@design("hook", "Catch the hook over the fence: the weights it holds fall on the pair below.")
def _(lv):
    lv.floor(18, 44)
    lv.wall(27.3, 0, 3.5, name="Fence")
    lv.enemy("Unarmed", 30.0)
    lv.enemy("Unarmed", 32.0)
    lv.crate(30.0, 4.6, name="Weight")
    lv.crate(32.0, 4.6, name="Weight")
    lv.add({"name": "Hook", "layer": 11, "position": [24.0, 4.35, 0], "components": [
        {"type": "RigidBody", "isKinematic": True}, {"type": "CircleCollider", "radius": 0.19},
        {"type": "Killer14_Button", "rb1": "@Weight", "rb2": "@Weight1"},
        {"type": "SpriteRenderer", "sprite": "pulley", "size": [0.5, 0.5], "color": "#19b7c6", "sortingOrder": 6}]})
    lv.wall(44, 0, 4)


@design("piston-shotgun", "The piston throws whoever lands on it: drive the shotgun man onto it, past the gunman.")
def _(lv):
    lv.floor(18, 44)
    lv.enemy("Unarmed", 24.5)
    lv.enemy("Shotgun", 28.0)
    lv.piston(30.0, 0)
    lv.enemy("Pistol", 33.0)
    lv.wall(40, 0, 4)


@design("barrel-chain", "Three barrels among three enemies: one blast sets off the next.")
def _(lv):
    lv.floor(18, 44)
    lv.enemy("Unarmed", 25.0)
    lv.barrel_on(26.3)
    lv.enemy("Pistol", 27.5)
    lv.barrel_on(28.7)
    lv.enemy("Unarmed", 32.5)
    lv.barrel_on(31.2)
    lv.wall(40, 0, 4)


@design("blade-rifle", "A rifleman behind the turning blade, a gunman in front: take them both.")
def _(lv):
    lv.floor(18, 44)
    lv.enemy("Pistol", 25.5)
    lv.blade(29.5, 2.4)
    lv.platform(33, 36, 3.0)
    lv.wall(34.5, 0, 2.75, width=0.8)
    lv.enemy("Rifle", 34.5, 3.0)
    lv.wall(42, 0, 5)


@design("two-saws", "Four of them between two saws.")
def _(lv):
    lv.floor(18, 46)
    lv.saw(22.5, 1.0)
    lv.enemy("Unarmed", 24.5)
    lv.enemy("Pistol", 26.0)
    lv.enemy("Unarmed", 27.5)
    lv.enemy("Shotgun", 29.5)
    lv.saw(32.0, 1.0)
    lv.wall(42, 0, 4)


@design("five-tower", "Five, and a rifleman on the tower: the barrels and the blade do half the work.", lives=4)
def _(lv):
    lv.floor(18, 48)
    lv.enemy("Unarmed", 24.0)
    lv.barrel_on(25.2)
    lv.enemy("Pistol", 26.5)
    lv.enemy("Shotgun", 28.5)
    lv.blade(31.5, 2.4)
    lv.platform(35, 38, 3.6)
    lv.wall(36.5, 0, 3.35, width=0.8)
    lv.enemy("Rifle", 36.5, 3.6)
    lv.enemy("Unarmed", 40.0)
    lv.wall(46, 0, 5)


@design("gunmen-barrel", "Two gunmen a few steps apart, a barrel between them.")
def _(lv):
    lv.floor(18, 44)
    lv.enemy("Pistol", 25.5)
    lv.barrel_on(27.0)
    lv.enemy("Pistol", 33.0)
    lv.wall(40, 0, 4)


@design("cover", "Shotguns in the open, a pistol behind cover.")
def _(lv):
    lv.floor(18, 44)
    lv.enemy("Shotgun", 25.0)
    lv.enemy("Shotgun", 27.0)
    lv.wall(30.0, 0, 1.2, name="Cover")
    lv.enemy("Pistol", 31.5)
    lv.wall(40, 0, 4)


@design("row-saw", "Four in a row and a saw at the end of it.")
def _(lv):
    lv.floor(18, 44)
    lv.enemy("Unarmed", 24.5)
    lv.enemy("Pistol", 26.5)
    lv.enemy("Unarmed", 28.5)
    lv.enemy("Rifle", 30.5)
    lv.saw(33.0, 1.0)
    lv.wall(40, 0, 4)


@design("riflemen-blade", "Two riflemen on the platform: the blade guards the way up.")
def _(lv):
    lv.floor(18, 46)
    lv.enemy("Unarmed", 24.5)
    lv.blade(28.0, 2.4)
    lv.platform(31, 36, 3.0)
    lv.wall(33.5, 0, 2.75, width=0.8)
    lv.enemy("Rifle", 32.0, 3.0)
    lv.enemy("Rifle", 35.0, 3.0)
    lv.wall(44, 0, 5)


@design("piston-saw", "The piston and the saw: five to throw between them.")
def _(lv):
    lv.floor(18, 46)
    lv.enemy("Unarmed", 24.0)
    lv.enemy("Shotgun", 25.5)
    lv.piston(27.5, 0)
    lv.enemy("Pistol", 29.5)
    lv.enemy("Unarmed", 31.0)
    lv.saw(33.0, 1.0)
    lv.enemy("Rifle", 35.0)
    lv.wall(44, 0, 5)


@design("six-tower", "Six armed, two of them on the tower.", lives=4)
def _(lv):
    lv.floor(18, 48)
    lv.enemy("Pistol", 24.5)
    lv.enemy("Shotgun", 26.0)
    lv.barrel_on(27.2)
    lv.enemy("Pistol", 28.4)
    lv.platform(32, 37, 3.6)
    lv.wall(34.5, 0, 3.35, width=0.8)
    lv.enemy("Rifle", 33.0, 3.6)
    lv.enemy("Rifle", 36.0, 3.6)
    lv.enemy("Shotgun", 39.5)
    lv.wall(46, 0, 5)


@design("blades-squad", "Blades on either side of the squad: six, and every one armed.", lives=4)
def _(lv):
    lv.floor(18, 48)
    lv.blade(22.5, 2.4)
    lv.enemy("Pistol", 24.5)
    lv.enemy("Shotgun", 26.0)
    lv.barrel_on(27.2)
    lv.enemy("Rifle", 28.4)
    lv.enemy("Pistol", 30.0)
    lv.blade(32.5, 2.4)
    lv.enemy("Shotgun", 35.0)
    lv.enemy("Rifle", 37.0)
    lv.wall(46, 0, 5)


@design("camp", "Seven in the camp: barrels, a saw and a piston between them.", lives=4)
def _(lv):
    lv.floor(18, 50)
    lv.enemy("Unarmed", 24.0)
    lv.enemy("Pistol", 25.5)
    lv.barrel_on(26.7)
    lv.enemy("Shotgun", 27.9)
    lv.saw(30.0, 1.0)
    lv.enemy("Rifle", 32.0)
    lv.piston(34.0, 0)
    lv.enemy("Pistol", 36.0)
    lv.barrel_on(37.2)
    lv.enemy("Shotgun", 38.4)
    lv.enemy("Rifle", 40.5)
    lv.wall(48, 0, 5)


@design("last-stand", "The last stand: eight armed men, riflemen on the tower, every hazard there is.", lives=5)
def _(lv):
    lv.floor(18, 52)
    lv.enemy("Pistol", 24.0)
    lv.barrel_on(25.2)
    lv.enemy("Shotgun", 26.4)
    lv.enemy("Pistol", 28.0)
    lv.blade(30.5, 2.4)
    lv.enemy("Rifle", 33.0)
    lv.barrel_on(34.2)
    lv.enemy("Shotgun", 35.4)
    lv.platform(38, 43, 3.6)
    lv.wall(40.5, 0, 3.35, width=0.8)
    lv.enemy("Rifle", 39.0, 3.6)
    lv.enemy("Rifle", 42.0, 3.6)
    lv.enemy("Pistol", 44.5)
    lv.saw(46.5, 1.0)
    lv.wall(50, 0, 5)


# The designs in play order: Killer_0 is the first. The order follows how much of the checker's search
# wins each (`levelcheck --stats`): every level wins fewer of its plans than the one two before it. The
# first five have only unarmed enemies (and the gunman by the barrel), the gun comes with the sixth, and
# the crates and the hook are the levels their scripts name.
ORDER = [
    "lone", "saw-duo", "huddle", "pair", "barrel-gunman",  # 0-4
    "two-saws", "blades-squad", "row-saw", "gunmen-barrel", "barrel-chain",  # 5-9
    "step", "crates", "tower-rifle", "blade-rifle", "hook",  # 10-14
    "first-gun", "saw-pair", "piston-shotgun", "four-tower", "six-tower",  # 15-19
    "roof-barrels", "cover", "saw-pit", "camp", "blade-tower",  # 20-24
    "piston-saw", "five-tower", "riflemen-blade", "pit-piston", "last-stand",  # 25-29
]

LOOKS = ["City"] * 10 + ["Desert"] * 10 + ["Snow"] * 10


def killer_levels():
    levels = []
    for number, key in enumerate(ORDER):
        description, lives, build = DESIGNS[key]
        lv = KillerLevel(number, description, LOOKS[number], lives, weapon=number >= 5)
        lv.floor(-1, 18, name="Runway")
        build(lv)
        levels.append(lv)
    return levels


def main(argv):
    # The same command line and output as make_levels.py, over these levels.
    make_levels.LEVELS = killer_levels
    make_levels.main(argv)


if __name__ == "__main__":
    main(sys.argv[1:])
