// UI layer start-up benchmark: builds the demo form from its layout, shows it, quits once shown.
#include "Components.h"
#include "Forms.h"
#include "Layout.h"
#include "StdCtrls.h"

#include <QTimer>

using namespace zuvi::ui;

namespace {

class TUiDemo : public TForm {
public:
    explicit TUiDemo(TComponent* owner);
    TLabel* Label1 = nullptr;
    TPanel* Panel1 = nullptr;
    TLabel* Label2 = nullptr;
    TTimer* Timer1 = nullptr;
    void FormShow(TObject*)
    {
        QTimer::singleShot(0, [] { Application->Terminate(); });
    }
    void Timer1Timer(TObject*) { }
};

} // namespace

// The demo form's binding, generated from uidemo.form.
#include "forms/uidemo.form.h"

TUiDemo::TUiDemo(TComponent* owner)
    : TForm(owner)
{
    zuvi::forms::LoadLayout(this);
}

int main(int argc, char** argv)
{
    TApplication app(argc, argv);
    Application->SetTitle(QStringLiteral("Zuvi"));
    TUiDemo* form = nullptr;
    Application->CreateForm(&form);
    form->Show();
    Application->Run();
    return 0;
}
