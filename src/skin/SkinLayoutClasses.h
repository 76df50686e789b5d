// The skin's layout classes and their events: what SkinClasses.cpp registers and zuvi-form-bind checks by.
#pragma once

// Rows as in platform/ui/LayoutClasses.h; the bases named here are standard classes or rows above.
#define ZUVI_SKIN_LAYOUT_CLASSES(C)                                                                                    \
    C(TssSkinForm, zuvi::skin::TssSkinForm, TGraphicControl, "skin/SSForm.h", true)                                    \
    C(TssCustomButton, zuvi::skin::TssCustomButton, TCustomControl, "skin/SSButton.h", false)                          \
    C(TssSkinButton, zuvi::skin::TssSkinButton, TssCustomButton, "skin/SSButton.h", true)                              \
    C(TssLinkButton, zuvi::skin::TssLinkButton, TssSkinButton, "skin/SSButton.h", true)                                \
    C(TssSkinNumber, zuvi::skin::TssSkinNumber, TCustomControl, "skin/SSNumber.h", true)                               \
    C(TssSkinTrackBar, zuvi::skin::TssSkinTrackBar, TPanel, "skin/SSTrackBar.h", true)                                 \
    C(TLabel1, zuvi::skin::TLabel1, TLabel, "skin/Label1.h", true)

#define ZUVI_SKIN_LAYOUT_EVENTS(E)                                                                                     \
    E(TssSkinForm, OnRegionChanged, TNotifyEvent, m_OnRegionChanged)                                                   \
    E(TssCustomButton, OnMouseExit, TNotifyEvent, OnMouseExit)                                                         \
    E(TssSkinTrackBar, OnChange, TNotifyEvent, m_OnChange)
