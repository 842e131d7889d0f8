/*
 * Builds a whole interface from JSON and checks that names in the data reach the right fields,
 * enum values and object references. One shop panel serves both tests: the first loads it as it
 * stands and inspects the resulting tree, the second spoils a single value and expects the build
 * to be refused with a message. The first test also asks the type descriptions which fields can be
 * reached as single floats. Both tests find nodes by path or index, so moving a node or component
 * in the JSON means changing them as well.
 */
#include "UiFixture.h"
#include "engine/assets/Resources.h"
#include "engine/core/Transform.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectMask.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"

#include <gtest/gtest.h>

namespace eng::uitest {
namespace {

/// A shop panel as a scene would hold it: every interface type by its data names.
constexpr const char* kShop = R"({
    "name": "ShopCanvas",
    "components": [
        {"type": "Canvas", "sortingOrder": 4},
        {"type": "CanvasScaler", "uiScaleMode": "ScaleWithScreenSize", "referenceResolution": [1920, 1080],
         "matchWidthOrHeight": 0.5}],
    "children": [
        {"name": "Panel", "components": [
            {"type": "UIRect", "anchorMinX": 0, "anchorMinY": 0, "anchorMaxX": 1, "anchorMaxY": 1,
             "sizeDeltaX": -100, "sizeDeltaY": -100},
            {"type": "CanvasGroup", "alpha": 0.5, "interactable": false, "blocksRaycasts": true},
            {"type": "RawImage", "texture": "white", "uvWidth": 0.5, "color": "#ff000080"}],
         "children": [
            {"name": "Title", "components": [
                {"type": "UIRect", "anchorMinY": 1, "anchorMaxY": 1, "pivotY": 1, "sizeDeltaX": 800},
                {"type": "Text", "text": "Stunts", "fontSize": 60, "bold": true, "alignment": "MiddleCenter",
                 "bestFit": true, "minSize": 20, "maxSize": 60}]},
            {"name": "View", "components": [
                {"type": "UIRect", "sizeDeltaX": 600, "sizeDeltaY": 400},
                {"type": "Image", "sprite": "box-rounded", "imageType": "Sliced"},
                {"type": "RectMask"},
                {"type": "ScrollRect", "content": "@Panel/View/Content", "horizontal": false,
                 "movementType": "Clamped", "decelerationRate": 0.2}],
             "children": [
                {"name": "Content", "components": [
                    {"type": "UIRect", "anchorMinY": 1, "anchorMaxY": 1, "pivotY": 1, "sizeDeltaY": 1600}]},
                {"name": "Bar", "components": [
                    {"type": "UIRect"},
                    {"type": "Image", "imageType": "Filled", "fillMethod": "Radial360", "fillOrigin": 2,
                     "fillAmount": 0.25, "fillClockwise": false, "preserveAspect": true}]}]}]}]
})";

TEST_F(UiFixture, EveryInterfaceTypeLoadsFromDataByItsNames) {
    std::vector<std::string> errors;
    SceneObject* root = BuildObject(engine, Json::parse(kShop), "shop.json", errors);
    // The message is picked with a check for an empty list, because front() on an empty vector is
    // undefined and a null root need not come with an error.
    ASSERT_NE(root, nullptr) << (errors.empty() ? "" : errors.front());
    EXPECT_EQ(root->GetComponent<Canvas>()->sortingOrder, 4);
    SceneObject& panel = root->transform().Find("Panel")->sceneObject();
    EXPECT_FLOAT_EQ(panel.GetComponent<CanvasGroup>()->alpha, 0.5f);
    EXPECT_FALSE(panel.GetComponent<CanvasGroup>()->interactable);
    EXPECT_FLOAT_EQ(panel.GetComponent<RawImage>()->uvRect().width, 0.5f);
    // The anchors span the whole canvas and the delta takes 100 units off each axis: 1920 - 100 =
    // 1820 and 1080 - 100 = 980. The centred pivot splits the loss, leaving 50 on every side.
    EXPECT_EQ(panel.GetComponent<UIRect>()->ScreenBounds(), (Rect{50, 50, 1820, 980}));
    const auto* title = root->transform().Find("Panel/Title")->sceneObject().GetComponent<Text>();
    EXPECT_EQ(title->alignment, TextAnchor::MiddleCenter);
    EXPECT_TRUE(title->bestFit);
    SceneObject& view = root->transform().Find("Panel/View")->sceneObject();
    const auto* scroll = view.GetComponent<ScrollRect>();
    // The data gives the content as "@Panel/View/Content", a path that starts below the root. It
    // has to end up as the UIRect on that object, although the object is declared after the
    // component that refers to it.
    EXPECT_EQ(scroll->content.Get(),
              root->transform().Find("Panel/View/Content")->sceneObject().GetComponent<UIRect>());
    EXPECT_EQ(scroll->movementType, ScrollMovement::Clamped);
    EXPECT_NE(view.GetComponent<RectMask>(), nullptr);
    EXPECT_EQ(view.GetComponent<Image>()->imageType, ImageType::Sliced);
    const auto* bar = root->transform().Find("Panel/View/Bar")->sceneObject().GetComponent<Image>();
    EXPECT_EQ(bar->fillMethod, FillMethod::Radial360);
    // The data holds the plain number 2 here, so this ties the constant's value to the saved
    // format; renumbering the origins would change existing data.
    EXPECT_EQ(bar->fillOrigin, FillOrigin::kRadialTop);

    // Every float the animation may drive is a plain field of its own.
    for (const char* field : {"anchoredPositionX", "anchoredPositionY", "sizeDeltaX", "pivotY", "anchorMaxX"})
        EXPECT_TRUE(UIRect::StaticType().FindField(field)->floatAddress) << field;
    EXPECT_TRUE(CanvasGroup::StaticType().FindField("alpha")->floatAddress);
    EXPECT_TRUE(Image::StaticType().FindField("fillAmount")->floatAddress);
    EXPECT_TRUE(Image::StaticType().FindField("alpha")->floatAddress); // the graphic's renderer alpha
}

TEST_F(UiFixture, WrongInterfaceDataNamesTheField) {
    Json node = Json::parse(kShop);
    // The indexes lead from the root to Panel, then to its second child View, then to the second
    // component there, the Image. Only its imageType changes, so the rest of the tree stays valid
    // and cannot cause the error.
    node["children"][0]["children"][1]["components"][1]["imageType"] = "Tiled";
    std::vector<std::string> errors;
    // One bad enum name fails the whole build: the result is null, not a tree with a default in
    // place of the value. The first error must quote the rejected word.
    EXPECT_EQ(BuildObject(engine, node, "shop.json", errors), nullptr);
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors.front().find("Tiled"), std::string::npos) << errors.front();
}

} // namespace
} // namespace eng::uitest
