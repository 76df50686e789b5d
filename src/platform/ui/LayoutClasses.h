// The standard layout classes and their events: what the loader registers and zuvi-form-bind checks by.
// by.
#pragma once

// Plain macros, without includes, so that the binding generator reads the same rows as the program.
//
// C(Name, Type, Base, Header, Creatable): the layout class Name is the C++ class Type of Header and
// inherits the layout properties of the class Base (empty for the root); a Creatable class may be
// placed in a layout, the others carry properties for their descendants.
#define ZUVI_UI_LAYOUT_CLASSES(C)                                                                                      \
    C(TComponent, zuvi::ui::TComponent, , "platform/ui/Classes.h", false)                                              \
    C(TControl, zuvi::ui::TControl, TComponent, "platform/ui/Controls.h", false)                                       \
    C(TGraphicControl, zuvi::ui::TGraphicControl, TControl, "platform/ui/Controls.h", false)                           \
    C(TWinControl, zuvi::ui::TWinControl, TControl, "platform/ui/Controls.h", false)                                   \
    C(TCustomControl, zuvi::ui::TCustomControl, TWinControl, "platform/ui/Controls.h", false)                          \
    C(TForm, zuvi::ui::TCustomForm, TWinControl, "platform/ui/Forms.h", false)                                         \
    C(TLabel, zuvi::ui::TLabel, TGraphicControl, "platform/ui/StdCtrls.h", true)                                       \
    C(TEdit, zuvi::ui::TEdit, TWinControl, "platform/ui/StdCtrls.h", true)                                             \
    C(TMaskEdit, zuvi::ui::TMaskEdit, TEdit, "platform/ui/StdCtrls.h", true)                                           \
    C(TComboBox, zuvi::ui::TComboBox, TWinControl, "platform/ui/StdCtrls.h", true)                                     \
    C(TCheckBox, zuvi::ui::TCheckBox, TWinControl, "platform/ui/StdCtrls.h", true)                                     \
    C(TRadioButton, zuvi::ui::TRadioButton, TWinControl, "platform/ui/StdCtrls.h", true)                               \
    C(TPanel, zuvi::ui::TPanel, TCustomControl, "platform/ui/StdCtrls.h", true)                                        \
    C(TImage, zuvi::ui::TImage, TGraphicControl, "platform/ui/StdCtrls.h", true)                                       \
    C(TListBox, zuvi::ui::TListBox, TWinControl, "platform/ui/StdCtrls.h", true)                                       \
    C(TMemo, zuvi::ui::TMemo, TWinControl, "platform/ui/StdCtrls.h", true)                                             \
    C(TValueListEditor, zuvi::ui::TValueListEditor, TWinControl, "platform/ui/StdCtrls.h", true)                       \
    C(TTrackBar, zuvi::ui::TTrackBar, TWinControl, "platform/ui/StdCtrls.h", true)                                     \
    C(TProgressBar, zuvi::ui::TProgressBar, TWinControl, "platform/ui/StdCtrls.h", true)                               \
    C(TPopupMenu, zuvi::ui::TPopupMenu, TComponent, "platform/ui/Components.h", true)                                  \
    C(TMenuItem, zuvi::ui::TMenuItem, TComponent, "platform/ui/Components.h", true)                                    \
    C(TTimer, zuvi::ui::TTimer, TComponent, "platform/ui/Components.h", true)                                          \
    C(TImageList, zuvi::ui::TImageList, TComponent, "platform/ui/Components.h", true)                                  \
    C(TTrayIcon, zuvi::ui::TTrayIcon, TComponent, "platform/ui/Components.h", true)

// E(Class, Event, EventType, Field): the layout class Class has the event property Event, of the
// type zuvi::ui::EventType (Types.h), stored in its member Field. Descendants inherit it.
#define ZUVI_UI_LAYOUT_EVENTS(E)                                                                                       \
    E(TControl, OnClick, TNotifyEvent, OnClick)                                                                        \
    E(TControl, OnDblClick, TNotifyEvent, OnDblClick)                                                                  \
    E(TControl, OnMouseDown, TMouseEvent, OnMouseDown)                                                                 \
    E(TControl, OnMouseUp, TMouseEvent, OnMouseUp)                                                                     \
    E(TControl, OnMouseMove, TMouseMoveEvent, OnMouseMove)                                                             \
    E(TControl, OnMouseEnter, TNotifyEvent, OnMouseEnter)                                                              \
    E(TControl, OnMouseLeave, TNotifyEvent, OnMouseLeave)                                                              \
    E(TControl, OnResize, TNotifyEvent, OnResize)                                                                      \
    E(TWinControl, OnKeyDown, TKeyEvent, OnKeyDown)                                                                    \
    E(TWinControl, OnKeyUp, TKeyEvent, OnKeyUp)                                                                        \
    E(TWinControl, OnKeyPress, TKeyPressEvent, OnKeyPress)                                                             \
    E(TWinControl, OnEnter, TNotifyEvent, OnEnter)                                                                     \
    E(TWinControl, OnExit, TNotifyEvent, OnExit)                                                                       \
    E(TForm, OnCreate, TNotifyEvent, OnCreate)                                                                         \
    E(TForm, OnShow, TNotifyEvent, OnShow)                                                                             \
    E(TForm, OnHide, TNotifyEvent, OnHide)                                                                             \
    E(TForm, OnDestroy, TNotifyEvent, OnDestroy)                                                                       \
    E(TForm, OnClose, TCloseEvent, OnClose)                                                                            \
    E(TForm, OnCloseQuery, TCloseQueryEvent, OnCloseQuery)                                                             \
    E(TForm, OnCloseRequest, TNotifyEvent, OnCloseRequest)                                                             \
    E(TEdit, OnChange, TNotifyEvent, OnChange)                                                                         \
    E(TComboBox, OnChange, TNotifyEvent, OnChange)                                                                     \
    E(TComboBox, OnSelect, TNotifyEvent, OnSelect)                                                                     \
    E(TMemo, OnChange, TNotifyEvent, OnChange)                                                                         \
    E(TValueListEditor, OnSelectCell, TSelectCellEvent, OnSelectCell)                                                  \
    E(TTrackBar, OnChange, TNotifyEvent, OnChange)                                                                     \
    E(TPopupMenu, OnPopup, TNotifyEvent, OnPopup)                                                                      \
    E(TMenuItem, OnClick, TNotifyEvent, OnClick)                                                                       \
    E(TTimer, OnTimer, TNotifyEvent, OnTimer)                                                                          \
    E(TTrayIcon, OnDblClick, TNotifyEvent, OnDblClick)                                                                 \
    E(TTrayIcon, OnClick, TNotifyEvent, OnClick)
