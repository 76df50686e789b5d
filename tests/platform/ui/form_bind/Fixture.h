// The form class the binding fixtures are checked against: a label, a timer and three handlers.
#pragma once

#include "platform/ui/Components.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

class TFixture : public zuvi::ui::TForm {
public:
    explicit TFixture(zuvi::ui::TComponent* Owner);

    zuvi::ui::TLabel* Label1 = nullptr;
    zuvi::ui::TTimer* Timer1 = nullptr;

    void FormShow(zuvi::ui::TObject* Sender);
    void Timer1Timer(zuvi::ui::TObject* Sender);
    void Label1MouseDown(
        zuvi::ui::TObject* Sender, zuvi::ui::TMouseButton Button, zuvi::ui::TShiftState Shift, int X, int Y);
};
