#pragma once

#include "engine/core/Ref.h"
#include "engine/physics/RigidBody.h"
#include "game/stickman/TransformState.h"

#include <vector>

/// A snapshot of a transform's local placement, to put a level piece back where it started. It is the
/// same record as the figure's `TransformState`: local values set one by one end in the same placement
/// whatever the order.
using TransformInfo = TransformState;

/// The starting poses of a chain's bodies (ropes, swings), one for each, in order (a default one for a
/// missing body).
std::vector<TransformInfo> TakePoses(const std::vector<eng::Ref<eng::RigidBody>>& bodies);
/// Every body kinematic again and back in its pose; poses and bodies pair up by position.
void HangStill(const std::vector<eng::Ref<eng::RigidBody>>& bodies, const std::vector<TransformInfo>& poses);
