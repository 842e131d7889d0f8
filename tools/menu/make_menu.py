#!/usr/bin/env python3
"""Writes the menu scene and the screens around it: the menu's panels and level grids, the stunt shop,
the outfit screen with its item templates, the skills menu and the playground's drop-ins.

    python3 tools/menu/make_menu.py [ASSETS_DIR]

ASSETS_DIR defaults to assets/ of this repository. The output is a pure function of this file: running
it twice writes the same bytes. Layout numbers are canvas units of the 1920x1080 reference screen, y up.
"""

import json
import os
import sys

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
ASSETS = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "assets")

INK = "#262a33"
PAPER = "#f4f1ea"
ACCENT = "#228bf2"
GOLD = "#fabc29"
GREEN = "#38c75a"
RED = "#e63946"
DIM = "#262a33a0"

# ------------------------------------------------------------------------------------------------
# Interface building blocks


def rect(anchor=(0.5, 0.5), pos=(0, 0), size=(100, 100), pivot=(0.5, 0.5), anchor_max=None):
    amax = anchor_max or anchor
    return {"type": "UIRect", "anchorMinX": anchor[0], "anchorMinY": anchor[1], "anchorMaxX": amax[0],
            "anchorMaxY": amax[1], "pivotX": pivot[0], "pivotY": pivot[1], "anchoredPositionX": pos[0],
            "anchoredPositionY": pos[1], "sizeDeltaX": size[0], "sizeDeltaY": size[1]}


def fill(inset=0):
    """A rectangle that fills its parent, `inset` units in from every edge."""
    return rect((0, 0), (0, 0), (-2 * inset, -2 * inset), anchor_max=(1, 1))


def image(sprite=None, color="#ffffff", sliced=False, raycast=True):
    c = {"type": "Image", "color": color}
    if sprite:
        c["sprite"] = sprite
    if sliced:
        c["imageType"] = "Sliced"
    if not raycast:
        c["raycastTarget"] = False
    return c


def text(value, size=40, color=INK, align="MiddleCenter", bold=True, wrap=False):
    return {"type": "Text", "text": value, "fontSize": size, "bold": bold, "alignment": align, "color": color,
            "wrap": wrap, "raycastTarget": False}


def call(target, component, operation, argument=None):
    c = {"target": target, "component": component, "operation": operation}
    if argument is not None:
        c["argument"] = argument
    return c


def node(name, components, children=None, active=True):
    n = {"name": name}
    if not active:
        n["active"] = False
    n["components"] = components
    if children:
        n["children"] = children
    return n


def label(name, value, r, size=40, color=INK, align="MiddleCenter", bold=True, wrap=False):
    return node(name, [r, text(value, size, color, align, bold, wrap)])


def icon(name, sprite, r, color="#ffffff"):
    return node(name, [r, image(sprite, color, raycast=False)])


def button(name, r, calls, caption=None, sprite="button", color=INK, caption_color=PAPER, caption_size=44,
           icon_sprite=None, children=None, active=True):
    kids = []
    if icon_sprite:
        kids.append(icon("Icon", icon_sprite, rect(size=(80, 80)), caption_color))
    if caption:
        kids.append(label("Label", caption, fill(12), caption_size, caption_color))
    kids += children or []
    return node(name, [r, image(sprite, color, sliced=True), {"type": "Button", "onClick": calls}], kids, active)


def canvas(order):
    return [{"type": "Canvas", "sortingOrder": order}, {"type": "CanvasScaler"}]


def money_box(name, pos, anchor=(1, 1)):
    return node(name, [rect(anchor, pos, (320, 96), pivot=(1, 1)), image("box-rounded", "#262a33cc", True, False)], [
        icon("Icon", "coin", rect(pos=(-112, 0), size=(64, 64))),
        label("MoneyText", "1000 $", rect(pos=(36, 0), size=(220, 80)), 44, GOLD, "MiddleLeft"),
    ])


def title(value, pos=(60, -45)):
    return label("Title", value, rect((0, 1), pos, (900, 110), pivot=(0, 1)), 76, INK, "MiddleLeft")


def back_button(calls):
    return button("BackButton", rect((0, 1), (40, -175), (130, 130), pivot=(0, 1)), calls, icon_sprite="icon-back")


def screen_background():
    return node("Background", [fill(), image(None, "#ebe7dc")])


def write(path, data):
    full = os.path.join(ASSETS, path)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    with open(full, "w") as f:
        f.write(json.dumps(data, indent=1, ensure_ascii=False) + "\n")


# ------------------------------------------------------------------------------------------------
# Outfits: the items, their pieces and their templates

PROPERTY_NAMES = ["bulletProtection", "protection", "weight", "agility"]
STEEL = "#aeb8c4"
GOLDEN = "#f2c94c"

# Per limb: the sprite sorting order of its own graphic (the figure's table); pieces draw just above.
LIMB_ORDER = {"head": 45, "spine0": 0, "spine1": 15, "spine2": 30, "rarm1": 60, "rarm2": 75, "larm1": -30,
              "larm2": -45, "rleg1": 15, "rleg2": 30, "rleg3": 45, "lleg1": -15, "lleg2": -30, "lleg3": -45}


def piece(limb, sprite, color, size, offset=(0, 0), turn=0, show_limb=True):
    """One piece: on `limb`'s graphic at `offset` (m, the graphic's frame: y runs from the limb's far end
    towards its joint), turned by `turn` degrees."""
    return {"limb": limb, "sprite": sprite, "color": color, "size": size, "offset": offset, "turn": turn,
            "show": show_limb}


# What covers a limb whole hides the limb's own sprite; pads, caps and crowns leave it showing.

def helmet(sprite, color, size, up, covers=False):
    # Heads and chests are drawn upright; the graphic's y runs down the figure, so they turn half a turn.
    return [piece("head", sprite, color, size, (0, -up), 180, not covers)]


def chest(sprite, color, size=(0.22, 0.27)):
    return [piece(limb, sprite, color, size, (0, 0), 180, False) for limb in ("spine0", "spine1", "spine2")]


def arms(upper, lower, upper_color, lower_color, upper_offset=0.0, lower_offset=0.0, size=(0.13, 0.33),
         covers=True):
    out = []
    for side in "rl":
        out.append(piece(side + "arm1", upper, upper_color, size, (0, upper_offset), 0, not covers))
        out.append(piece(side + "arm2", lower, lower_color, size, (0, lower_offset), 0, not covers))
    return out


def legs(thigh, shin, foot, leg_color, foot_color, thigh_size=(0.17, 0.45), shin_size=(0.16, 0.45),
         shin_offset=0.0, covers=True):
    out = []
    for side in "rl":
        out.append(piece(side + "leg1", thigh, leg_color, thigh_size, (0, 0), 0, not covers))
        out.append(piece(side + "leg2", shin, leg_color, shin_size, (0, shin_offset), 0, not covers))
        out.append(piece(side + "leg3", foot, foot_color, (0.13, 0.29), (-0.02, -0.02), 0, False))
    return out


# Item types in tab order: name, template kind, the root piece's limb, the sub-piece fields, and where
# each piece lies in the template itself (its interface picture is laid out from these), m.
TYPES = [
    ("Helmets", "HelmetItem", [], {"head": (0, 0, 0)}, 2.6),
    ("Chests", "ChestItem", ["spine1Item", "spine2Item"],
     {"spine0": (0, -0.26, 0), "spine1": (0, 0, 0), "spine2": (0, 0.26, 0)}, 1.45),
    ("Arms", "ArmsItem", ["rarm2Item", "larm1Item", "larm2Item"],
     {"rarm1": (-0.09, 0.17, 0), "rarm2": (-0.09, -0.17, 0), "larm1": (0.09, 0.17, 0), "larm2": (0.09, -0.17, 0)},
     1.5),
    ("Feet", "FootsItem", ["rleg2Item", "rleg3Item", "lleg1Item", "lleg2Item", "lleg3Item"],
     {"rleg1": (-0.12, 0.3, 0), "rleg2": (-0.12, -0.13, 0), "rleg3": (-0.07, -0.42, 90), "lleg1": (0.12, 0.3, 0),
      "lleg2": (0.12, -0.13, 0), "lleg3": (0.17, -0.42, 90)}, 1.05),
]

# Per type: (name, price, [bulletProtection, protection, weight, agility], pieces); the first of each
# type is the free empty choice.
ITEMS = [
    [("No Helmet", 0, [0, 0, 0, 0], []),
     ("Cap", 300, [0.5, 1, 0.2, 1.5], helmet("outfit-cap", RED, (0.42, 0.42), 0.05)),
     ("Bike Helmet", 900, [1, 3, 0.6, 1], helmet("outfit-bike-helmet", ACCENT, (0.40, 0.40), 0.035)),
     ("Knight Helmet", 2500, [4, 5, 2, 0], helmet("outfit-knight-helmet", STEEL, (0.38, 0.38), 0.01, True)),
     ("Crown", 8000, [2, 2, 1.2, 3], helmet("outfit-crown", "#ffffff", (0.30, 0.30), 0.19))],
    [("No Chest", 0, [0, 0, 0, 0], []),
     ("T-Shirt", 250, [0.5, 1, 0.3, 1.5], chest("outfit-shirt", "#f2994a")),
     ("Padded Vest", 800, [1.5, 3, 1, 1], chest("outfit-vest", "#27ae60")),
     ("Steel Plate", 2200, [5, 5, 3, 0], chest("outfit-chest-plate", STEEL)),
     ("Gold Armor", 7000, [4, 4, 2, 2.5], chest("outfit-chest-plate", GOLDEN))],
    [("No Arms", 0, [0, 0, 0, 0], []),
     ("Sleeves", 200, [0.3, 0.8, 0.2, 1.5], arms("outfit-sleeve", "outfit-sleeve", "#9b51e0", "#9b51e0")),
     ("Elbow Pads", 700, [1, 2.5, 0.6, 1],
      arms("outfit-pad", "outfit-pad", ACCENT, ACCENT, 0.07, 0.07, (0.13, 0.30), False)),
     ("Steel Gauntlets", 2000, [3.5, 4.5, 2, 0], arms("outfit-gauntlet", "outfit-gauntlet", STEEL, STEEL)),
     ("Gold Bracers", 6500, [3, 3.5, 1.5, 2.5], arms("outfit-gauntlet", "outfit-gauntlet", GOLDEN, GOLDEN))],
    [("No Feet", 0, [0, 0, 0, 0], []),
     ("Track Pants", 250, [0.5, 1, 0.4, 1.5], legs("outfit-sleeve", "outfit-sleeve", "outfit-shoe", "#4f5d75", "#f5f5f5")),
     ("Knee Pads", 750, [1, 2.5, 0.8, 1],
      legs("outfit-pad", "outfit-pad", "outfit-shoe", "#eb5757", "#333a47", (0.17, 0.38), (0.16, 0.36), 0.08, False)),
     ("Steel Greaves", 2100, [3.5, 5, 3, 0], legs("outfit-gauntlet", "outfit-gauntlet", "outfit-boot", STEEL, STEEL)),
     ("Gold Boots", 6800, [3, 4, 2, 2.5], legs("outfit-gauntlet", "outfit-gauntlet", "outfit-boot", GOLDEN, GOLDEN))],
]


def template_path(t, i):
    return "Outfits/%s_%d" % (TYPES[t][0], i)


def piece_node(name, p, kind, at, root_scale, fields=None):
    x, y, turn = at
    item = {"type": kind, "targetLimbName": p["limb"], "localPosition": [p["offset"][0], p["offset"][1], 0],
            "localRotation": p["turn"], "localScale": [1, 1, 1], "showParentGraphics": p["show"],
            "positionModifier": 100, "scaleModifier": 0.01, "rootScaleModifier": root_scale}
    if fields:
        item.update(fields)
    n = {"name": name, "position": [x, y, 0]}
    if turn:
        n["rotation"] = turn
    n["components"] = [item, {"type": "SpriteRenderer", "sprite": p["sprite"], "color": p["color"],
                              "size": list(p["size"]), "sortingOrder": LIMB_ORDER[p["limb"]] + 5}]
    return n


def write_outfit_templates():
    for t, (type_name, kind, sub_fields, layout, root_scale) in enumerate(TYPES):
        for i, (name, _, _, pieces) in enumerate(ITEMS[t]):
            if not pieces:
                continue
            root, subs = pieces[0], pieces[1:]
            fields = {field: "@" + sub["limb"] for field, sub in zip(sub_fields, subs)}
            n = piece_node("%s_%d" % (type_name, i), root, kind, layout[root["limb"]], root_scale, fields)
            children = []
            for sub in subs:
                at = layout[sub["limb"]]
                rx, ry, _ = layout[root["limb"]]
                children.append(piece_node(sub["limb"], sub, "OutfitItem", (at[0] - rx, at[1] - ry, at[2]), root_scale))
            if children:
                n["children"] = children
            write("Resources/%s.json" % template_path(t, i), n)


def items_data():
    out = []
    for t, (type_name, _, _, _, _) in enumerate(TYPES):
        data = []
        for i, (name, price, values, pieces) in enumerate(ITEMS[t]):
            data.append({"outfitItemName": name, "outfitItemID": t * 100 + i, "price": price,
                         "outfitTemplate": template_path(t, i) if pieces else "",
                         "properties": [{"name": n, "value": v} for n, v in zip(PROPERTY_NAMES, values)]})
        out.append({"typeName": type_name, "typeID": t, "equipedItemID": t * 100, "selectedItemID": t * 100,
                    "itemsData": data})
    return out


# The item grid of a tab: three buttons to a row.
ITEM_W, ITEM_H, ITEM_GAP, ITEM_ROW = 210, 210, 24, 3


def item_button(t, i, price):
    item_id = t * 100 + i
    x = 12 + (ITEM_W + ITEM_GAP) * (i % ITEM_ROW) + ITEM_W / 2
    y = -(12 + (ITEM_H + ITEM_GAP) * (i // ITEM_ROW) + ITEM_H / 2)
    _, _, _, layout, root_scale = TYPES[t]
    # The picture is laid out around the root piece: shift it so the whole item sits in the middle.
    xs = [v[0] for v in layout.values()]
    ys = [v[1] for v in layout.values()]
    root = layout[list(layout)[0]]
    shift = (-(sum(xs) / len(xs) - root[0]) * 100 * root_scale, -(sum(ys) / len(ys) - root[1]) * 100 * root_scale)
    path = "@OutfitCanvas/ItemLists/ItemList%d/Viewport/Content/OutfitItem_%d" % (t, item_id)
    picture = node("ItemImage", [rect(pos=(shift[0], 14 + shift[1]), size=(1, 1)), image(None, "#ffffff00", raycast=False)])
    kids = [picture] if i else [icon("ItemImage", "icon-close", rect(pos=(0, 14), size=(90, 90)), "#9aa0aa")]
    kids += [
        icon("Lock", "icon-lock", rect((1, 1), (-14, -14), (52, 52), pivot=(1, 1)), INK),
        icon("Equiped", "icon-check", rect((1, 1), (-14, -14), (56, 56), pivot=(1, 1)), GREEN),
        label("Price", "%d$" % price, rect((0.5, 0), (0, 26), (200, 44)), 32, INK),
    ]
    return node("OutfitItem_%d" % item_id, [
        rect((0, 1), (x, y), (ITEM_W, ITEM_H)),
        image("box-rounded", PAPER, True),
        {"type": "Button", "onClick": [call(path, "OutfitItemButton", "HandleClick")]},
        {"type": "OutfitItemButton", "manager": "@OutfitCanvas", "itemID": item_id, "backgroundImage": path,
         "itemImage": path + "/ItemImage", "lockImage": path + "/Lock", "equipedImage": path + "/Equiped",
         "itemPriceText": path + "/Price", "sortingGroupRoot": "@OutfitCanvas/ItemLists/ItemList%d" % t},
    ], kids)


def write_outfit_screen():
    lists, tabs = [], []
    for t, (type_name, _, _, _, _) in enumerate(TYPES):
        content = node("Content", [rect((0, 1), (0, 0), (ITEM_W * ITEM_ROW + ITEM_GAP * 2 + 24, 520), pivot=(0, 1))],
                       [item_button(t, i, item[1]) for i, item in enumerate(ITEMS[t])] + [
                           node("SelectionFrame", [rect((0, 1), (0, 0), (ITEM_W + 16, ITEM_H + 16)),
                                                   image("box-outline", GOLD, True, False)])])
        lists.append(node("ItemList%d" % t, [
            rect((0, 1), (0, 0), (ITEM_W * ITEM_ROW + ITEM_GAP * 2 + 24, 470), pivot=(0, 1)),
            {"type": "ScrollRect", "content": "@OutfitCanvas/ItemLists/ItemList%d/Viewport/Content" % t,
             "viewport": "@OutfitCanvas/ItemLists/ItemList%d/Viewport" % t, "horizontal": False, "movementType": "Clamped"},
        ], [node("Viewport", [fill(), image(None, "#00000000"), {"type": "RectMask"}], [content])], active=(t == 0)))
        tabs.append(button("OutfitTab%d" % t, rect((0, 1), (210 * t, 0), (200, 90), pivot=(0, 1)),
                           [call("@OutfitCanvas", "OutfitCanvasManager", "SwitchToItemType", t)],
                           type_name.upper(), "box-rounded", "#9ea6b3", INK, 34))
    bars, values = [], []
    rows = []
    for k, (prop, caption, art) in enumerate([("bulletProtection", "BULLETS", "icon-ability-protection"),
                                              ("protection", "IMPACTS", "icon-ability-health"),
                                              ("weight", "WEIGHT", "icon-abilities"),
                                              ("agility", "AGILITY", "icon-ability-rotation_speed")]):
        base = "@OutfitCanvas/Properties/Row%d" % k
        # The bar shows the worn total; the value the selected item's own number.
        rows.append(node("Row%d" % k, [rect((0, 1), (0, -74 * k), (700, 64), pivot=(0, 1)),
                                       {"type": "OutfitBarPropertyDisplayer", "propertyName": prop,
                                        "propertyValueRect": base + "/Bar/Fill", "mode": "integer",
                                        "separationsAmount": 10}], [
            icon("Icon", art, rect((0, 0.5), (30, 0), (52, 52)), INK),
            label("Name", caption, rect((0, 0.5), (170, 0), (200, 56)), 30, INK, "MiddleLeft"),
            node("Bar", [rect((0, 0.5), (280, 0), (300, 30), pivot=(0, 0.5)), image("healthbar-frame", "#ffffff", True, False)], [
                node("Fill", [rect((0, 0.5), (6, 0), (288, 18), pivot=(0, 0.5)), image(None, GREEN, raycast=False)])]),
            node("Value", [rect((0, 0.5), (640, 0), (120, 56)), text("0.00", 30, INK),
                           {"type": "OutfitTextPropertyDisplayer", "propertyName": prop,
                            "propertyValueText": base + "/Value", "propertyIcon": base + "/Icon"}]),
        ]))
        bars.append(base)
        values.append(base + "/Value")
    manager = {
        "type": "OutfitCanvasManager", "outfitCamera": "@OutfitCamera", "animationController": "@OutfitModel",
        "itemNameText": "@OutfitCanvas/ItemName", "itemPriceText": "@OutfitCanvas/ItemPrice",
        "items": items_data(), "moneyText": "@OutfitCanvas/Money/MoneyText",
        "unlockedItemBuyButton": "@OutfitCanvas/EquipItemButton", "lockedItemBuyButton": "@OutfitCanvas/BuyItemButton",
        "propertyDisplayers": values, "totalPropertyDisplayers": bars,
        "selectionFrames": ["@OutfitCanvas/ItemLists/ItemList%d/Viewport/Content/SelectionFrame" % t for t in range(len(TYPES))],
        "scrollRects": ["@OutfitCanvas/ItemLists/ItemList%d" % t for t in range(len(TYPES))],
        "itemTypeGroups": ["@OutfitCanvas/ItemLists/ItemList%d" % t for t in range(len(TYPES))],
        "itemTypeSwitches": ["@OutfitCanvas/Tabs/OutfitTab%d" % t for t in range(len(TYPES))],
        "switchOffColor": "#9ea6b3", "switchOnColor": GOLD,
        "contentHolders": ["@OutfitCanvas/ItemLists/ItemList%d/Viewport/Content" % t for t in range(len(TYPES))],
    }
    screen = node("OutfitCanvas", canvas(20) + [manager], [
        screen_background(),
        title("OUTFITS"),
        money_box("Money", (-40, -35)),
        back_button([call("@OutfitCanvas", "OutfitCanvasManager", "Activate", False)]),
        node("Tabs", [rect((0, 1), (200, -180), (840, 90), pivot=(0, 1))], tabs),
        node("ItemLists", [rect((0, 1), (200, -285), (840, 470), pivot=(0, 1))], lists),
        node("PreviewFrame", [rect((1, 1), (-560, -200), (520, 560), pivot=(0.5, 1)), image("box-rounded", INK, True, False)], [
            node("PreviewView", [fill(10), {"type": "RawImage", "camera": "@OutfitCamera", "raycastTarget": False}])]),
        label("ItemName", "", rect((1, 1), (-560, -800), (700, 70)), 50, INK),
        label("ItemPrice", "", rect((1, 1), (-560, -866), (400, 56)), 40, GOLD),
        button("BuyItemButton", rect((1, 0), (-560, 70), (360, 120), pivot=(0.5, 0)),
               [call("@OutfitCanvas", "OutfitCanvasManager", "PurchaseSelectedItem")], "BUY", color=GREEN),
        button("EquipItemButton", rect((1, 0), (-560, 70), (360, 120), pivot=(0.5, 0)),
               [call("@OutfitCanvas", "OutfitCanvasManager", "PurchaseSelectedItem")], "EQUIP", color=ACCENT,
               active=False),
        node("Properties", [rect((0, 0), (200, 320), (760, 300), pivot=(0, 1))], rows),
    ], active=False)
    camera = {"name": "OutfitCamera", "active": False, "position": [1000, 0.05, -10],
              "components": [{"type": "Camera", "orthographicSize": 1.05, "backgroundColor": "#dfe6ee",
                              "rendersToImage": True}]}
    model = {"template": "Stickman/StickmanAnimation", "name": "OutfitModel", "position": [1000, 0, 0]}
    write("Resources/UI/OutfitCanvas.json", {"name": "OutfitScreen", "components": [], "children": [screen, camera, model]})


# ------------------------------------------------------------------------------------------------
# The stunt shop

STUNTS = ["stunt_flip_0", "stunt_stretch_0", "stunt_star_0", "stunt_half_0", "stunt_caterpillar_0",
          "stunt_ninja_0", "stunt_parachute_0", "stunt_parachute_1", "stunt_rock_0", "stunt_rock_1",
          "stunt_solider_0", "stunt_solider_1", "stunt_student_0", "stunt_student_1", "stunt_stunned_0",
          "stunt_superman_0", "stunt_twine_0", "stunt_yoga_0"]
STUNT_NAMES = {"stunt_flip_0": "Flip", "stunt_stretch_0": "Stretch", "stunt_star_0": "Star", "stunt_half_0": "Half",
               "stunt_caterpillar_0": "Caterpillar", "stunt_ninja_0": "Ninja", "stunt_parachute_0": "Parachute 1",
               "stunt_parachute_1": "Parachute 2", "stunt_rock_0": "Rock 1", "stunt_rock_1": "Rock 2",
               "stunt_solider_0": "Solider 1", "stunt_solider_1": "Solider 2", "stunt_student_0": "Student 1",
               "stunt_student_1": "Student 2", "stunt_stunned_0": "Stunned", "stunt_superman_0": "Superman",
               "stunt_twine_0": "Twine 0", "stunt_yoga_0": "Yoga"}
CELL_PRICES = [0, 0, 500, 1500]
SHELF_ROW, SHELF_STEP, SHELF_X = 6, 172, -160


def shelf_position(i):
    # Three rows of six across the top of the board (its centre is the screen's).
    return (SHELF_X - SHELF_STEP * (SHELF_ROW - 1) / 2 + SHELF_STEP * (i % SHELF_ROW), 330 - 186 * (i // SHELF_ROW))


def cell_position(i):
    return (SHELF_X - 315 + 210 * i, -340)


def write_stunt_shop():
    board = "@StuntShop/Board/"
    cells = []
    for i, price in enumerate(CELL_PRICES):
        path = board + "LoadoutCell%d" % i
        locked = node("Locked", [fill(), image("box-rounded", "#262a33d0", True, False)], [
            icon("Icon", "icon-lock", rect(pos=(0, 18), size=(70, 70)), PAPER),
            label("Price", "%d$" % price, rect(pos=(0, -48), size=(180, 44)), 34, GOLD)], active=False)
        cells.append(node("LoadoutCell%d" % i, [
            rect(pos=cell_position(i), size=(180, 180)), image("box-rounded", "#d9d4c7", True),
            {"type": "ShopStuntInventoryCell", "manager": "@StuntShop", "cellID": i, "rectTransform": path,
             "blockedGroup": path + "/Locked", "unlockPrice": price or 100}],
            [label("Number", str(i + 1), rect((0, 1), (24, -22), (40, 40)), 30, "#8f887a"), locked]))
    buttons = []
    for i, stunt in enumerate(STUNTS):
        path = board + "ShelfStunt_" + stunt
        buttons.append(node("ShelfStunt_" + stunt, [
            rect(pos=shelf_position(i), size=(156, 156)), image("button", INK, True),
            {"type": "ShopStuntButton", "manager": "@StuntShop", "stuntImage": path + "/StuntImage",
             "buttonDragRoot": path, "returnToPositionSpeed": 3200, "lockImage": path + "/Lock",
             "notificationImage": path + "/Badge", "stuntName": stunt}], [
            node("StuntImage", [rect(pos=(0, 12), size=(112, 112)), image("stunt-icon/" + stunt, "#ffffff")]),
            label("Name", STUNT_NAMES[stunt], rect((0.5, 0), (0, 22), (150, 34)), 22, PAPER),
            icon("Lock", "icon-lock", rect((0, 1), (30, -30), (42, 42)), GOLD),
            icon("Badge", "coin", rect((1, 1), (-22, -22), (40, 40))),
        ]))
    # Hidden until a stunt is dragged out of a cell: see-through, taking no pointers, left out of fades.
    drag_back_parts = [board + "DragBackArea", board + "DragBackArea/Label"]
    hidden = {"alpha": 0, "raycastTarget": False}
    drag_back = node("DragBackArea", [
        rect(pos=(SHELF_X, 144), size=(SHELF_STEP * SHELF_ROW + 24, 580)), {**image("box-rounded", "#e63946aa", True), **hidden},
        {"type": "StuntShopDragBack", "stuntShopManager": "@StuntShop", "raycastTargets": drag_back_parts}],
        [node("Label", [fill(), {**text("DROP HERE TO TAKE IT OUT", 52, PAPER), "alpha": 0}])])
    buy_area = node("BuyArea", [rect(pos=(660, -250), size=(440, 320)), image("box-rounded", "#38c75a55", True),
                                {"type": "SideDragMask"}], [
        icon("Icon", "coin", rect(pos=(0, 60), size=(110, 110))),
        label("Label", "DROP HERE\nTO BUY", rect(pos=(0, -80), size=(300, 130)), 40, INK, wrap=True)])
    manager = {"type": "StuntShopManager", "stuntButtons": [board + "ShelfStunt_" + s for s in STUNTS],
               "stuntCells": [board + "LoadoutCell%d" % i for i in range(len(CELL_PRICES))],
               "dragBack": board + "DragBackArea", "buyStuntDragMask": board + "BuyArea",
               "moneyText": "@StuntShop/Money/MoneyText", "stuntNameText": "@StuntShop/Info/Name",
               "stuntDescriptionText": "@StuntShop/Info/Description", "stuntPriceText": "@StuntShop/Info/Price",
               "fadeExceptions": drag_back_parts}
    info = node("Info", [rect((0.5, 0.5), (660, 200), (480, 300)), image("box-rounded", "#ffffff80", True, False)], [
        label("Name", "", rect((0.5, 1), (0, -24), (440, 64), pivot=(0.5, 1)), 50, INK),
        label("Price", "", rect((0.5, 1), (0, -96), (440, 56), pivot=(0.5, 1)), 44, GOLD),
        label("Description", "", rect((0.5, 0), (0, 24), (440, 120), pivot=(0.5, 0)), 28, "#5b6170", "MiddleCenter",
              False, True),
    ])
    hint = label("Hint", "Drag a stunt into a cell below: the cells are the stunt buttons of a level.",
                 rect((0.5, 0), (SHELF_X, 30), (1100, 50)), 28, "#5b6170")
    return node("StuntShop", canvas(20) + [manager], [
        screen_background(),
        title("STUNTS"),
        money_box("Money", (-40, -35)),
        back_button([call("@", "CanvasManager", "ActivateStuntShopManager", False)]),
        info, hint,
        node("Board", [fill()], [buy_area, drag_back] + cells + buttons),
    ], active=False)


# ------------------------------------------------------------------------------------------------
# The skills menu

SKILLS = [
    ("JumpForce", "JUMP FORCE", "icon-ability-jump_force", "RollForceSkill", "jumpForceSkills",
     [0, 300, 600, 1000, 1500, 2200, 3000, 4000], [1 + 0.04 * i for i in range(8)]),
    ("RotateForce", "ROTATE FORCE", "icon-ability-rotation_speed", "RollRotateSkill", "rotateForceSkills",
     [0, 250, 500, 900, 1400, 2000, 2800, 3800], [1 + 0.05 * i for i in range(8)]),
    ("BloodAmount", "BLOOD", "icon-blood", None, "bloodAmountSkills", [0, 0, 0, 0, 0], [1, 1.5, 2, 2.5, 3]),
]


def write_skills_menu():
    rows, fields = [], {}
    for r, (name, caption, art, roll, field, prices, values) in enumerate(SKILLS):
        base = "@SkillsMenu/Panel/%s" % name
        pips = [node("Pip%d" % i, [rect((0, 0.5), (580 + 62 * i, 0), (48, 48)), image("circle", "#5a6170", raycast=False)])
                for i in range(len(prices))]
        # Blood levels cost nothing: a step up grants the next one.
        plus = [call("@SkillsMenu", "SkillsMenu", roll, 1)] if roll else [
            call("@SkillsMenu", "SkillsMenu", "RollBloodSkillCallback", True)]
        minus = [call("@SkillsMenu", "SkillsMenu", roll or "RollBloodSkill", -1)]
        rows.append(node(name, [rect((0, 1), (60, -230 - 190 * r), (1500, 150), pivot=(0, 1)),
                                image("box-rounded", "#ffffff", True, False),
                                {"type": "SkillIndicator", "skillIndicators": ["%s/Pip%d" % (base, i) for i in range(len(prices))],
                                 "nextPrice": base + "/NextPrice"}], [
            icon("Icon", art, rect((0, 0.5), (80, 0), (90, 90)), INK),
            label("Name", caption, rect((0, 0.5), (300, 0), (300, 60)), 40, INK, "MiddleLeft"),
            *pips,
            label("NextPrice", "", rect((1, 0.5), (-330, 0), (200, 60)), 40, GOLD),
            button(name + "Minus", rect((1, 0.5), (-180, 0), (110, 110)), minus, "-", caption_size=64),
            button(name + "Plus", rect((1, 0.5), (-60, 0), (110, 110)), plus, "+", color=GREEN, caption_size=64),
        ]))
        fields[field] = [{"id": i, "state": 2 if i == 0 else 0, "price": p, "value": round(v, 4)}
                         for i, (p, v) in enumerate(zip(prices, values))]
    menu = {"type": "SkillsMenu", **fields,
            "jumpForceSkillIndicator": "@SkillsMenu/Panel/JumpForce",
            "rotateForceSkillIndicator": "@SkillsMenu/Panel/RotateForce",
            "bloodAmountSkillIndicator": "@SkillsMenu/Panel/BloodAmount",
            "moneyText": "@SkillsMenu/Money/MoneyText"}
    return node("SkillsMenu", canvas(20) + [menu], [
        screen_background(),
        title("SKILLS"),
        money_box("Money", (-40, -35)),
        back_button([call("@SkillsMenu", "SkillsMenu", "Close")]),
        node("Panel", [rect((0.5, 0.5), (0, -60), (1620, 820))], rows),
    ], active=False)


# ------------------------------------------------------------------------------------------------
# The menu's own panels and its level grids

GRIDS = [("Parkour", 0, 20, 5), ("Killer", 1, 30, 6)]
LEVEL_W, LEVEL_H, LEVEL_GAP = 170, 150, 26


def write_level_button():
    write("Resources/UI/MenuLevelButton.json", node("MenuLevelButton", [
        rect(size=(LEVEL_W, LEVEL_H)), image("box-rounded", PAPER, True),
        {"type": "Button", "onClick": [call("@", "MenuLevelButton", "HandleClick")]},
        {"type": "MenuLevelButton", "completedGroup": ["@Completed", "@Check"], "lockedGroup": "@Locked",
         "levelIDText": "@Number"}], [
        node("Completed", [fill(), image("box-rounded", "#38c75a60", True, False)], active=False),
        label("Number", "1", rect(pos=(0, 4), size=(150, 110)), 64, INK),
        icon("Check", "icon-check", rect((1, 1), (-12, -12), (48, 48), pivot=(1, 1)), GREEN),
        node("Locked", [fill(), image("box-rounded", "#3a3f4af2", True, False)],
             [icon("Icon", "icon-lock", rect(size=(64, 64)), PAPER)], active=False),
    ]))


def level_grid(kind, level_type, count, row):
    width = row * LEVEL_W + (row - 1) * LEVEL_GAP
    content = []
    group = {"buttons": [], "rawLength": row, "topOffset": 0, "rightOffset": 0, "buttonWidth": LEVEL_W,
             "buttonHeight": LEVEL_H, "gapWidth": LEVEL_GAP, "gapHeight": LEVEL_GAP}
    base = "@MenuCanvas/%sLevels/Content/" % kind
    for i in range(count):
        col, r = i % row, i // row
        x = LEVEL_GAP * col + LEVEL_W * (col + 0.5)
        y = -(LEVEL_GAP * r + LEVEL_H * (r + 0.5))
        name = "%sLevelButton%d" % (kind, i)
        content.append({"template": "UI/MenuLevelButton", "name": name, "overrides": [
            {"path": "", "components": {"UIRect": {"anchorMinX": 0, "anchorMinY": 1, "anchorMaxX": 0, "anchorMaxY": 1,
                                                   "anchoredPositionX": x, "anchoredPositionY": y},
                                        "MenuLevelButton": {"levelID": i, "levelType": level_type,
                                                            "manager": "@MenuCanvas/%sLevels" % kind}}},
            {"path": "Number", "components": {"Text": {"text": str(i + 1)}}}]})
        group["buttons"].append(base + name)
    rows = (count + row - 1) // row
    height = rows * LEVEL_H + (rows - 1) * LEVEL_GAP
    return node("%sLevels" % kind, [
        fill(),
        {"type": "MenuLevelButtonsGroup", "menuCanvas": "@MenuCanvas", "group": group,
         "buttonTemplate": "UI/MenuLevelButton", "buttonsCount": count, "levelType": level_type,
         "contentRoot": "@MenuCanvas/%sLevels/Content" % kind}], [
        node("Background", [fill(), image(None, "#ebe7dc")]),
        label("Title", kind.upper() + " LEVELS", rect((0.5, 1), (0, -60), (1000, 100), pivot=(0.5, 1)), 72, INK),
        back_button([call("@MenuCanvas", "MenuCanvas", "Activate%sLevelsGroup" % kind, False)]),
        node("Content", [rect((0.5, 0.5), (-width / 2, height / 2 - 60), (width, height), pivot=(0, 1))], content),
    ], active=False)


def main_group():
    def big(name, caption, calls, y, color=INK, art=None):
        kids = [icon("Icon", art, rect((0, 0.5), (70, 0), (80, 80)), PAPER)] if art else []
        return button(name, rect((1, 1), (-60, y), (520, 116), pivot=(1, 1)), calls, caption, color=color,
                      caption_size=50, children=kids)

    links = []
    for k, (name, caption, op) in enumerate([("PrivacyButton", "Privacy", "OpenPrivacy"),
                                             ("TermsButton", "Terms", "OpenTerms"),
                                             ("AgreementButton", "Agreement", "OpenUserAgreement")]):
        links.append(button(name, rect((1, 0), (-60 - 210 * (2 - k), 40), (190, 70), pivot=(1, 0)),
                            [call("@MenuCanvas", "MenuCanvas", op)], caption, "box-rounded", "#d9d4c7", INK, 28))
    socials = []
    for k, (name, caption, op) in enumerate([("MoreGamesButton", "MORE", "OpenMoreGames"),
                                             ("FacebookButton", "FB", "OpenFacebook"),
                                             ("VKButton", "VK", "OpenVK"),
                                             ("DiscordButton", "DIS", "OpenDiscord")]):
        socials.append(button(name, rect((1, 0), (-60 - 130 * (3 - k), 140), (112, 112), pivot=(1, 0)),
                              [call("@MenuCanvas", "MenuCanvas", op)], caption, "circle", ACCENT, PAPER, 30))
    video = button("VideoButton", rect((1, 0), (-580, 140), (250, 112), pivot=(1, 0)),
                   [call("@MenuCanvas", "MenuCanvas", "OpenYoutube")], "VIDEOS", "box-rounded", RED, PAPER, 36,
                   children=[node("PrizeBadge", [rect((0.5, 1), (0, 4), (200, 60), pivot=(0.5, 0)),
                                                 image("box-rounded", GOLD, True, False)],
                                  [label("PrizeText", "$5,000", fill(), 34, INK)])])
    return node("MainGroup", [fill()], [
        big("ParkourButton", "PARKOUR", [call("@MenuCanvas", "MenuCanvas", "ActivateParkourLevelsGroup", True)], -170,
            ACCENT, "icon-jump"),
        big("KillerButton", "KILLER", [call("@MenuCanvas", "MenuCanvas", "ActivateKillerLevelsGroup", True)], -300,
            RED, "skull"),
        big("StuntsButton", "STUNTS", [call("@", "CanvasManager", "ActivateStuntShopManager", True)], -430,
            art="icon-stunt"),
        big("OutfitsButton", "OUTFITS", [call("@OutfitScreen/OutfitCanvas", "OutfitCanvasManager", "Activate", True)],
            -560, art="icon-ability-protection"),
        big("SkillsButton", "SKILLS", [call("@SkillsMenu", "SkillsMenu", "FadeAlpha", True)], -690,
            art="icon-abilities"),
        video, *socials, *links,
    ])


def write_menu_canvas_manager():
    promo = node("PromoteGroup", [rect((0, 0), (40, 40), (560, 170), pivot=(0, 0)), image("box-rounded", INK, True, False)], [
        node("PromoteGameImg", [rect((0, 0.5), (85, 0), (130, 130)), image("icon-star", GOLD, raycast=False)]),
        label("PromoteGameText", "NEXT GAME", rect((0, 1), (170, -22), (360, 56), pivot=(0, 1)), 40, GOLD, "MiddleLeft"),
        label("PromoteGameTextDescr", "More stunts from the makers of Flipfall", rect((0, 0), (170, 18), (370, 80), pivot=(0, 0)),
              26, PAPER, "UpperLeft", False, True),
        node("PromoteButton", [fill(), image(None, "#00000000"), {"type": "Button", "onClick": []}]),
    ])
    privacy = node("PrivacyPolicy", [fill(), image(None, "#262a33d0")], [
        node("Panel", [rect(size=(1100, 560)), image("box-rounded", PAPER, True)], [
            label("Title", "YOUR PRIVACY", rect((0.5, 1), (0, -50), (900, 90), pivot=(0.5, 1)), 60, INK),
            label("Body", "Flipfall keeps your progress on this device and sends anonymous play statistics "
                          "to improve the game. Read how we handle your data in our privacy policy.",
                  rect(pos=(0, 20), size=(940, 200)), 34, INK, "MiddleCenter", False, True),
            button("PrivacyLinkButton", rect((0.5, 0), (-230, 50), (380, 110), pivot=(0.5, 0)),
                   [call("@MenuCanvas", "MenuCanvas", "OpenPrivacy")], "POLICY", color="#9ea6b3", caption_color=INK),
            button("PrivacyAcceptButton", rect((0.5, 0), (230, 50), (380, 110), pivot=(0.5, 0)),
                   [call("@MenuCanvas", "MenuCanvas", "OnAcceptPrivacyClick")], "ACCEPT", color=GREEN),
        ])], active=False)
    hint = node("SpawnClickHint", [rect((0, 0), (40, 240), (560, 110), pivot=(0, 0)), image("box-rounded", "#262a33aa", True, False)],
                [label("Label", "Tap anywhere to drop something on the stick figure!", fill(14), 30, PAPER, wrap=True)],
                active=False)
    menu = {"type": "MenuCanvas", "mainGroup": "@MenuCanvas/MainGroup",
            "parkourButtonsGroup": "@MenuCanvas/ParkourLevels", "killerButtonsGroup": "@MenuCanvas/KillerLevels",
            "spawnClickGroup": "@MenuCanvas/SpawnClickHint",
            "youtubeSubPrize": "@MenuCanvas/MainGroup/VideoButton/PrizeBadge",
            "youtubePrizeText": "@MenuCanvas/MainGroup/VideoButton/PrizeBadge/PrizeText",
            "privacyPolicyGroup": "@MenuCanvas/PrivacyPolicy", "promoteButton": "@MenuCanvas/PromoteGroup/PromoteButton",
            "promoteGroupRectT": "@MenuCanvas/PromoteGroup", "promoteGameImg": "@MenuCanvas/PromoteGroup/PromoteGameImg",
            "promoteGameText": "@MenuCanvas/PromoteGroup/PromoteGameText",
            "promoteGameTextDescr": "@MenuCanvas/PromoteGroup/PromoteGameTextDescr",
            "moneyText": "@MenuCanvas/Money/MoneyText"}
    menu_canvas = node("MenuCanvas", canvas(10) + [menu], [
        label("Logo", "FLIPFALL", rect((0, 1), (60, -40), (900, 160), pivot=(0, 1)), 130, INK, "MiddleLeft"),
        money_box("Money", (-60, -30)),
        main_group(), promo, hint,
        level_grid(*GRIDS[0]), level_grid(*GRIDS[1]),
        privacy,
    ])
    stunt_icons = [{"stuntName": s, "stuntSprite": "stunt-icon/" + s} for s in STUNTS]
    write("Resources/UI/MenuCanvasManager.json", {
        "name": "CanvasManager",
        "components": [{"type": "CanvasManager", "stuntShopManager": "@StuntShop",
                        "outfitCanvasManager": "@OutfitScreen/OutfitCanvas", "dialogWindow": "@DialogWindow",
                        "stuntIcons": stunt_icons}],
        "children": [menu_canvas, write_stunt_shop(), {"template": "UI/OutfitCanvas", "name": "OutfitScreen"},
                     write_skills_menu(), {"template": "UI/DialogWindow"}],
    })


# ------------------------------------------------------------------------------------------------
# The playground: its scene and what a tap drops into it

def prop(name, collider, sprite, size, color, mass):
    write("Resources/Menu/%s.json" % name, {"name": name, "layer": 13, "components": [
        {"type": "RigidBody", "mass": mass}, collider,
        {"type": "SpriteRenderer", "sprite": sprite, "color": color, "size": size, "sortingOrder": 90},
        {"type": "LifetimeLimit", "lifetime": 12}]})


def write_playground():
    prop("Crate", {"type": "BoxCollider", "size": [0.7, 0.7], "friction": 0.7}, "box-rounded", [0.7, 0.7], "#c98c4d", 2.0)
    prop("Ball", {"type": "CircleCollider", "radius": 0.35, "friction": 0.5, "bounciness": 0.6}, "circle", [0.7, 0.7],
         ACCENT, 1.0)
    prop("Plank", {"type": "BoxCollider", "size": [1.6, 0.22], "friction": 0.7}, "box", [1.6, 0.22], "#8c6a46", 1.5)
    ground = {"name": "Ground", "layer": 8, "position": [3.4, -4.4, 0], "components": [
        {"type": "BoxCollider", "size": [40, 1.0], "friction": 0.7},
        {"type": "SpriteRenderer", "sprite": "box", "color": "#8b95a6", "size": [40, 1.0]}]}
    walls = [{"name": name, "layer": 8, "position": [x, 2, 0], "components": [
        {"type": "BoxCollider", "size": [1, 16], "friction": 0.7}]} for name, x in (("WallLeft", -5.5), ("WallRight", 12.5))]
    scene = {"settings": {"gravity": [0, -9.81], "fixedDeltaTime": 0.02}, "objects": [
        # The world's origin, where the wander target first drifts, lies left of the menu's buttons.
        {"name": "Main Camera", "position": [3.4, 0.2, -10], "components": [
            {"type": "Camera", "orthographicSize": 4.2, "backgroundColor": "#cfd8e3"}]},
        {"name": "GameController", "components": [{
            "type": "MainMenuGC", "maxPlayerLifesCount": 1, "playerFollowTarget": "@FollowTarget",
            "motionRadius": 1.6, "motionSpeed": 1.5, "positionUpdateRate": 3, "menuCanvas": "@CanvasManager/MenuCanvas",
            "randomSpawnables": ["Menu/Crate", "Menu/Ball", "Menu/Plank"]}]},
        {"name": "InputManager", "components": [{"type": "InputManager"}]},
        {"name": "FollowTarget", "position": [0, 0.8, 0], "components": []},
        {"template": "Stickman/PlayerStickman", "name": "Player", "position": [0, -0.4, 0], "overrides": [
            {"add": [{"type": "StickmanPlayer", "motionStartType": "run", "physicsAnimationController": "@Player",
                      "maxHealth": 100}]},
            {"path": "StickmanPhysics/spine2", "add": [{"type": "TargetSpring", "target": "@FollowTarget",
                                                         "spring": 260, "damper": 40, "maxForce": 700}]}]},
        ground, *walls,
        # Unarmed enemies stand in the playground for whatever falls or swings into them.
        {"template": "Enemies/UnarmedEnemy", "name": "Enemy0", "position": [1.6, -2.95, 0]},
        {"template": "Enemies/UnarmedEnemy", "name": "Enemy1", "position": [3.6, -2.95, 0]},
        {"template": "UI/MenuCanvasManager", "name": "CanvasManager"},
        # The services (adverts, analytics) start with the first scene that holds them: this one.
        {"template": "Tavrin/TavrinPlugin", "name": "TavrinPlugin"},
    ]}
    write("Scenes/menu.json", scene)


if __name__ == "__main__":
    write_outfit_templates()
    write_outfit_screen()
    write_level_button()
    write_menu_canvas_manager()
    write_playground()
