// What the contact add and edit dialogs share: their components, the checks, the upload, Cancel.
#pragma once

#include "client/core/ContactUpload.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"

#include <QString>

namespace zuvi::skin {
class TssSkinForm;
class TssSkinButton;
} // namespace zuvi::skin

// The components of TForm5 and TForm9 (the same layout, titles in the backgrounds).
class TContactDialog : public zuvi::ui::TForm {
public:
    zuvi::skin::TssSkinForm* ssSkinForm1 = nullptr; // background with the title
    zuvi::ui::TLabel* Label1 = nullptr; // "姓名"
    zuvi::ui::TEdit* Edit1 = nullptr; // name
    zuvi::ui::TLabel* Label2 = nullptr; // "联系号码"
    zuvi::ui::TEdit* Edit2 = nullptr; // number
    zuvi::skin::TssSkinButton* ssSkinButton1 = nullptr; // OK
    zuvi::skin::TssSkinButton* ssSkinButton2 = nullptr; // cancel
    zuvi::client::WebClient IdHTTP1; // the upload: browser Accept, cookies kept

    // Cancel: the dialog is hidden, its fields keep their text.
    void ssSkinButton2Click(zuvi::ui::TObject* Sender);

protected:
    explicit TContactDialog(zuvi::ui::TComponent* Owner);
    ~TContactDialog() override;

    // Runs the checks of the typed contact; the first failing one shows its message. True when
    // all pass.
    static bool CheckTypedContact(const QString& name, const QString& number);
    // Uploads the typed contact with the login state's account name and token hash.
    zuvi::client::UploadOutcome UploadTypedContact(const QString& name, const QString& number);
};
