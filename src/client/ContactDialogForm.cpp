// What the contact add and edit dialogs share: their components, the checks, the upload, Cancel.
#include "client/ContactDialogForm.h"

#include "client/LoginForm.h"
#include "client/core/ContactInput.h"
#include "skin/SSButton.h"
#include "skin/SSForm.h"

using namespace zuvi::ui;

TContactDialog::TContactDialog(TComponent* Owner)
    : TForm(Owner)
    , IdHTTP1(zuvi::client::browserWebClient())
{ }

TContactDialog::~TContactDialog() = default;

void TContactDialog::ssSkinButton2Click(TObject*) { Close(); }

bool TContactDialog::CheckTypedContact(const QString& name, const QString& number)
{
    const QString error = zuvi::client::contactInputError(name, number);
    if (error.isEmpty())
        return true;
    MessageBox(error);
    return false;
}

zuvi::client::UploadOutcome TContactDialog::UploadTypedContact(const QString& name, const QString& number)
{
    return zuvi::client::uploadContact(IdHTTP1, Form2->frxComboBox1->Text(), Form2->FHamc, name, number);
}
