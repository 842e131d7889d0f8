#pragma once

#include "engine/ui/UiEvent.h"

/// A list of calls to public operations of scene components, set up in scene data and run in order
/// (`ActivateBoxes` of `Killer11_Boxes`, `StartUse` of a blade, ...). It is the engine's data call
/// list, the same one a button's click runs, so level data and interface data wire operations alike:
///   "collisionEvent": [{"target": "@Boxes", "component": "Killer11_Boxes", "operation": "ActivateBoxes"}]
using ConfiguredCallList = eng::UiEvent;
