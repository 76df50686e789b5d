// Compiles the binding of one fixture layout (FORM_HEADER) against TFixture.
#include "Fixture.h"

#include FORM_HEADER

TFixture::TFixture(zuvi::ui::TComponent* Owner)
    : TForm(Owner)
{
    zuvi::forms::LoadLayout(this);
}
