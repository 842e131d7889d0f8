#include "game/stickman/StuntIcons.h"

#include "engine/animation/AnimationLibrary.h"
#include "engine/animation/Animator.h"
#include "engine/assets/Resources.h"
#include "engine/core/SceneObject.h"
#include "engine/render/Art.h"
#include "engine/render/ArtCanvas.h"
#include "game/stickman/StickmanAnimationController.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kFigureTemplate = "Stickman/StickmanAnimation"; // the twin whose poses the icons show
constexpr float kPoseTime = 0.5f;    // of the stunt clip's length: past the way in, before the way out
constexpr float kMargin = 10.0f;     // px kept clear round the figure
constexpr float kLeastRadius = 4.0f; // px: thinner strokes vanish at button size

/// A placement in the twin's frame: metres and degrees.
struct Placement {
    eng::Vec2 position;
    float angle = 0.0f;

    Placement Then(eng::Vec2 localPosition, float localAngle) const {
        return {position + eng::Rotate(localPosition, angle), angle + localAngle};
    }
};

/// One drawn piece of the figure, in metres of the twin's frame: a capsule from a to b (a circle when
/// they meet).
struct Piece {
    eng::Vec2 a;
    eng::Vec2 b;
    float radius = 0.0f;
};

/// The path of `t` below `root` as clips name it ("spine0/spine1").
std::string PathBelow(const eng::Transform& t, const eng::Transform& root) {
    std::string path;
    for (const eng::Transform* p = &t; p && p != &root; p = p->parent())
        path = path.empty() ? p->name() : p->name() + "/" + path;
    return path;
}

/// Where `t` stands at `time` of the clip: its template placement, with what the clip animates of it.
Placement PlacementAt(const eng::Transform& t, const eng::Transform& root, const eng::AnimationClip& clip,
                      float time) {
    if (&t == &root || !t.parent()) return {};
    const std::string path = PathBelow(t, root);
    eng::Vec2 position = t.localPosition().xy();
    float angle = t.localAngle();
    for (const eng::ClipCurve& c : clip.curves) {
        if (c.path != path) continue;
        if (c.property == eng::ClipProperty::Angle) angle = c.curve.Evaluate(time);
        else if (c.property == eng::ClipProperty::PositionX) position.x = c.curve.Evaluate(time);
        else if (c.property == eng::ClipProperty::PositionY) position.y = c.curve.Evaluate(time);
    }
    return PlacementAt(*t.parent(), root, clip, time).Then(position, angle);
}

/// The twin's limb sprites as the clip poses them: a circle for the head, capsules for the rest, as the
/// pictures the sprites show are drawn.
std::vector<Piece> PosedFigure(const StickmanAnimationController& twin, const eng::AnimationClip& clip,
                               float time) {
    const eng::Transform& root = twin.transform();
    std::vector<Piece> pieces;
    for (const eng::Ref<StickmanAnimationLimb>& ref : twin.animationLimbs) {
        const StickmanAnimationLimb* limb = ref.Get();
        const eng::SpriteRenderer* sprite = limb ? limb->spriteRenderer.Get() : nullptr;
        if (!sprite || !sprite->transform().parent()) continue;
        const eng::Transform& st = sprite->transform();
        const Placement at = PlacementAt(*st.parent(), root, clip, time).Then(st.localPosition().xy(), st.localAngle());
        const eng::Vec2 size = sprite->worldSize();
        const float radius = std::min(size.x, size.y) * 0.5f;
        // The picture runs along its longer side, with round ends.
        const float reach = std::max(size.x, size.y) * 0.5f - radius;
        const eng::Vec2 along =
            eng::Rotate(size.y >= size.x ? eng::Vec2{0.0f, 1.0f} : eng::Vec2{1.0f, 0.0f}, at.angle) * reach;
        pieces.push_back({at.position - along, at.position + along, radius});
    }
    return pieces;
}

/// The pieces fitted into the square icon, y turned down for the canvas, strokes kept legible.
std::vector<Piece> Fitted(std::vector<Piece> pieces) {
    eng::Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (const Piece& p : pieces)
        for (const eng::Vec2 end : {p.a, p.b}) {
            lo = {std::min(lo.x, end.x - p.radius), std::min(lo.y, end.y - p.radius)};
            hi = {std::max(hi.x, end.x + p.radius), std::max(hi.y, end.y + p.radius)};
        }
    const eng::Vec2 extent = hi - lo;
    const float scale = (float(StuntIcons::kSize) - 2.0f * kMargin) / std::max({extent.x, extent.y, 1e-3f});
    const eng::Vec2 middle = (lo + hi) * 0.5f;
    const float centre = float(StuntIcons::kSize) * 0.5f;
    auto toCanvas = [&](eng::Vec2 p) {
        return eng::Vec2{centre + (p.x - middle.x) * scale, centre - (p.y - middle.y) * scale};
    };
    for (Piece& p : pieces)
        p = {toCanvas(p.a), toCanvas(p.b), std::max(p.radius * scale, kLeastRadius)};
    return pieces;
}

/// Draws the icon named kPrefix + a stunt's technical name, when the figure has a clip for that stunt.
bool MakeIcon(std::string_view name) {
    eng::Engine* engine = eng::Engine::CurrentIfAny();
    if (!engine || !name.starts_with(StuntIcons::kPrefix)) return false;
    const std::string_view stuntName = name.substr(std::string_view(StuntIcons::kPrefix).size());
    const eng::SceneObject* figure = eng::Resources::Load(kFigureTemplate);
    const auto* twin = figure ? figure->GetComponent<StickmanAnimationController>() : nullptr;
    const auto* animator = figure ? figure->GetComponent<eng::Animator>() : nullptr;
    if (!twin || !animator) return false;
    const auto controller = eng::AnimationLibrary::Of(*engine).Controller(animator->controller);
    if (!controller || controller->layers.empty()) return false;
    const eng::AnimatorLayer& motion = controller->layers[StickmanAnimationController::kMotionLayer];
    const int index = motion.FindState(stuntName);
    if (index < 0) return false;
    const eng::AnimatorState& state = motion.states[size_t(index)];
    const eng::AnimationClip* clip =
        state.isBlendTree() ? state.blendTree.children.front().clip.get() : state.clip.get();
    if (!clip) return false;

    const std::vector<Piece> pieces = Fitted(PosedFigure(*twin, *clip, kPoseTime * clip->length));
    return eng::Art::Add({std::string(name), StuntIcons::kSize, StuntIcons::kSize, {},
                          [pieces](eng::ArtCanvas& canvas) {
                              canvas.Fill(
                                  [&](eng::Vec2 p) {
                                      float d = 1e9f;
                                      for (const Piece& piece : pieces)
                                          d = eng::Sdf::Union(d, eng::Sdf::Capsule(p, piece.a, piece.b, piece.radius));
                                      return d;
                                  },
                                  eng::Palette::kWhite);
                          }});
}

[[maybe_unused]] const bool kIconsRegistered = (eng::Art::AddFamily(StuntIcons::kPrefix, MakeIcon), true);

} // namespace

std::string StuntIcons::IconOf(const std::string& stuntName) {
    const std::string name = kPrefix + stuntName;
    return eng::Art::Has(name) ? name : std::string{};
}
