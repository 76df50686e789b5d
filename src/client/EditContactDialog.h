// Contact edit dialog: replaces the contact it was opened for in the main window's list, then uploads it.
#pragma once

#include "client/ContactDialogForm.h"

class TForm9 : public TContactDialog {
public:
    explicit TForm9(zuvi::ui::TComponent* Owner);

    // The contact the dialog edits: its line and the row that showed it when the dialog opened.
    void EditContact(const QString& line, int row);

    // OK (the components and Cancel: TContactDialog).
    void ssSkinButton1Click(zuvi::ui::TObject* Sender);

private:
    QString FContactLine;
    int FContactRow = 0;
};

extern TForm9* Form9;
