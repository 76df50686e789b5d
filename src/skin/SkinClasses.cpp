// Skin controls: registration of the skin classes with the layout loader.
#include "skin/SkinClasses.h"

#include "platform/ui/Layout.h"
#include "skin/SSButton.h"
#include "skin/Label1.h"
#include "skin/SSForm.h"
#include "skin/SSNumber.h"
#include "skin/SSTrackBar.h"
#include "skin/SkinLayoutClasses.h"

namespace zuvi::skin {

using ui::LayoutValue;

namespace {
namespace types {
ZUVI_SKIN_LAYOUT_CLASSES(ZUVI_LAYOUT_TYPE)
} // namespace types
} // namespace

void RegisterSkinClasses()
{
    static bool done = false;
    if (done)
        return;
    done = true;

    // The classes and events of SkinLayoutClasses.h, then the other properties of each class.
    ZUVI_SKIN_LAYOUT_CLASSES(ZUVI_LAYOUT_REGISTER_CLASS)
    ZUVI_SKIN_LAYOUT_EVENTS(ZUVI_LAYOUT_REGISTER_EVENT)

    // Glyph from a layout is read straight into the background's bitmap; TransparentColor,
    // stored after it, applies region and size through SetColor.
    ui::ClassProperties<TssSkinForm>("TssSkinForm")
        .property("Glyph", [](TssSkinForm& f, const LayoutValue& v) { f.Glyph()->LoadFromFile(v.toPath()); })
        .property("TransparentColor", [](TssSkinForm& f, const LayoutValue& v) { f.SetColor(v.toColor()); });

    ui::ClassProperties<TssCustomButton>("TssCustomButton")
        .property("Mask", [](TssCustomButton& b, const LayoutValue& v) { b.SetMask(v.toBool()); })
        .property("MaskColor", [](TssCustomButton& b, const LayoutValue& v) { b.SetMaskColor(v.toColor()); })
        .property("ModalResult", [](TssCustomButton& b, const LayoutValue& v) { b.SetModalResult(v.toInt()); });

    // Skin from a layout raises the skin's change notification (with the initial DivNum 3);
    // DivNum, Mask and MaskColor stored after it go through their setters.
    ui::ClassProperties<TssSkinButton>("TssSkinButton")
        .property("Skin", [](TssSkinButton& b, const LayoutValue& v) { b.Skin()->LoadFromFile(v.toPath()); })
        .property("DivNum", [](TssSkinButton& b, const LayoutValue& v) { b.SetDivNum(v.toInt()); })
        .property("Action", [](TssSkinButton& b, const LayoutValue& v) {
            v.toComponent([&b, v](ui::TComponent* c) {
                auto* action = dynamic_cast<ui::TBasicAction*>(c);
                if (!action)
                    v.fail(QStringLiteral("not a TBasicAction"));
                b.SetAction(action);
            });
        });

    ui::ClassProperties<TssLinkButton>("TssLinkButton")
        .property("ButtonToLink", [](TssLinkButton& b, const LayoutValue& v) {
            TssLinkButton* self = &b;
            v.toComponent([self](ui::TComponent* c) { self->SetLinkButton(dynamic_cast<TssLinkButton*>(c)); });
        });

    ui::ClassProperties<TssSkinNumber>("TssSkinNumber")
        .property("Min", [](TssSkinNumber& n, const LayoutValue& v) { n.SetMin(v.toInt()); })
        .property("Max", [](TssSkinNumber& n, const LayoutValue& v) { n.SetMax(v.toInt()); })
        .property("Value", [](TssSkinNumber& n, const LayoutValue& v) { n.SetValue(v.toInt()); })
        .property("Skin", [](TssSkinNumber& n, const LayoutValue& v) { n.Skin()->LoadFromFile(v.toPath()); })
        .property("Mask", [](TssSkinNumber& n, const LayoutValue& v) { n.SetMask(v.toBool()); })
        .property("MaskColor", [](TssSkinNumber& n, const LayoutValue& v) { n.SetMaskColor(v.toColor()); });

    ui::ClassProperties<TssSkinTrackBar>("TssSkinTrackBar")
        .property("Orientation",
            [](TssSkinTrackBar& t, const LayoutValue& v) {
                t.SetOrientation(
                    TssBarOrientation(v.toEnum({{"ssHorizontal", ssHorizontal}, {"ssVertical", ssVertical}})));
            })
        .property("BarSkin",
            [](TssSkinTrackBar& t, const LayoutValue& v) {
                ui::TPicture p;
                p.LoadFromFile(v.toPath());
                t.SetBarSkin(p);
            })
        .property("SliderSkin",
            [](TssSkinTrackBar& t, const LayoutValue& v) {
                ui::TPicture p;
                p.LoadFromFile(v.toPath());
                t.SetSliderSkin(p);
            })
        .property("SliderDivNum", [](TssSkinTrackBar& t, const LayoutValue& v) { t.SetSliderDivNum(v.toInt()); })
        .property("SliderCursor",
            [](TssSkinTrackBar& t, const LayoutValue& v) {
                t.SetSliderCursor(v.toEnum({{"crDefault", ui::crDefault}, {"crArrow", ui::crArrow},
                    {"crHandPoint", ui::crHandPoint}, {"crSizeAll", ui::crSizeAll}}));
            })
        .property("Max", [](TssSkinTrackBar& t, const LayoutValue& v) { t.SetMax(v.toInt()); })
        .property("Min", [](TssSkinTrackBar& t, const LayoutValue& v) { t.SetMin(v.toInt()); })
        .property("Position", [](TssSkinTrackBar& t, const LayoutValue& v) { t.SetPosition(v.toInt()); });
}

namespace {
const bool registered = (RegisterSkinClasses(), true);
} // namespace

} // namespace zuvi::skin
