// Contact edit dialog: replaces the contact it was opened for in the main window's list, then uploads it.
#include "client/EditContactDialog.h"

#include "client/MainWindow.h"
#include "forms/EditContactDialog.form.h"
#include "client/core/ContactInput.h"
#include "client/core/ContactList.h"

using namespace zuvi::ui;

TForm9* Form9 = nullptr;

TForm9::TForm9(TComponent* Owner)
    : TContactDialog(Owner)
{
    zuvi::forms::LoadLayout(this);
}

void TForm9::EditContact(const QString& line, int row)
{
    FContactLine = line;
    FContactRow = row;
}

void TForm9::ssSkinButton1Click(TObject*)
{
    const QString name = Edit1->Text();
    const QString number = Edit2->Text();
    if (!CheckTypedContact(name, number))
        return;
    // The contact the dialog was opened for, wherever it stands now (another row clicked or a
    // row deleted meanwhile moves nothing onto a neighbour); gone from the list, it is added. The
    // file "contact" is left alone: the list reaches it at the main window's next write.
    zuvi::client::ContactList contacts = Form1->Contacts();
    const int row = contacts.findLine(FContactLine, FContactRow);
    if (row > 0)
        contacts.replace(row, name, number);
    else
        contacts.add(name, number);
    Form1->ShowContacts(contacts);
    UploadTypedContact(name, number);
    Close();
}
