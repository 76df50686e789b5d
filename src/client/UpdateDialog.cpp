// Update dialog of the main menu: the version check on each showing and the installer download.
#include "client/UpdateDialog.h"

#include "client/core/SoftwareUpdate.h"

#include "platform/ui/Layout.h"
#include "skin/SSButton.h"
#include "skin/SSForm.h"
#include "forms/UpdateDialog.form.h"

using namespace zuvi::ui;
namespace client = zuvi::client;

TForm7* Form7 = nullptr;

TForm7::TForm7(TComponent* Owner)
    : TUpdateForm(Owner)
{
    zuvi::forms::LoadLayout(this);
}

TForm7::~TForm7()
{
    RunBeforeDestruction();
    if (Form7 == this)
        Form7 = nullptr;
}

void TForm7::CheckSoftwareVersion() { ShowVersionCheck(ssSkinButton4); }

void TForm7::ssSkinButton1Click(TObject*)
{
    // Ends the program through the main window's normal shut-down.
    if (InstallUpdate(client::dialogDownloadErrorText))
        Application->Terminate();
}

void TForm7::ssSkinButton2Click(TObject*) { Hide(); }
void TForm7::ssSkinButton3Click(TObject*) { Hide(); }
void TForm7::ssSkinButton4Click(TObject*) { Hide(); }
