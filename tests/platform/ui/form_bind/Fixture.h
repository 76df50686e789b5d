// The form class the binding fixtures are checked against: a label, a timer and two handlers.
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
};
