// Settings dialog: pages, the settings boxes, "set.ini", the start-with-session entry and the links.
#include "client/SettingsDialog.h"

#include "client/LoginForm.h"
#include "client/MainWindow.h"
#include "client/core/AccountFiles.h"
#include "client/core/LoginSession.h"
#include "client/core/SiteLinks.h"
#include "platform/os/folders.h"
#include "platform/os/inifile.h"
#include "platform/os/shell.h"
#include "platform/os/userstore.h"
#include "platform/ui/Layout.h"
#include "skin/SSButton.h"
#include "skin/SSForm.h"
#include "forms/SettingsDialog.form.h"

using namespace zuvi::ui;

TForm3* Form3 = nullptr;

namespace {
const QString kRunValue = QStringLiteral("zuvi");
}

namespace {
QString SettingsUser() { return Form1 ? Form1->CurrentUser() : QString(); }
} // namespace

QString AutoLoginFile() { return zuvi::client::AccountFiles(SettingsUser()).loginSwitchesFile(); }

QString SystemSettingsFile() { return zuvi::os::dataFolder() + QStringLiteral("set.ini"); }

TForm3::TForm3(TComponent* Owner)
    : TForm(Owner)
{
    zuvi::forms::LoadLayout(this);
}

void TForm3::FormCreate(TObject*) { }

void TForm3::LoadSystemSettings()
{
    zuvi::os::ensureDir(zuvi::os::dataFolder());

    const zuvi::os::IniFile login(AutoLoginFile());
    CheckBox1->SetChecked(login.readBool(QStringLiteral("switch3"), QStringLiteral("login"), true));

    const zuvi::os::IniFile set(SystemSettingsFile());
    CheckBox2->SetChecked(set.readBool(QStringLiteral("switch2"), QStringLiteral("set"), true));
    CheckBox3->SetChecked(set.readBool(QStringLiteral("switch3"), QStringLiteral("set"), true));

    zuvi::os::Registry reg;
    if (reg.openKey(QString::fromLatin1(zuvi::os::kRunKey), true) && reg.valueExists(kRunValue))
        CheckBox4->SetChecked(true);
    reg.closeKey();
    // Only now do the boxes hold what is stored: a load that failed above (an unwritable
    // "login.ini") leaves them as they were.
    FLoaded = true;
}

void TForm3::ShowLoginDetails(const zuvi::client::LoginDetails& d, const QString& account)
{
    if (d.loginTime)
        Label15->SetCaption(*d.loginTime);
    if (d.ip)
        Label16->SetCaption(*d.ip);
    if (d.currentIp)
        Label18->SetCaption(*d.currentIp);
    if (d.currentLoginTime)
        Label17->SetCaption(*d.currentLoginTime);
    if (d.totalLoginTimes)
        Label19->SetCaption(*d.totalLoginTimes);
    Label5->SetCaption(account);
    if (Form2) {
        Label7->SetCaption(zuvi::client::currentSession().balance);
        Label26->SetCaption(zuvi::client::currentSession().balanceMin);
    }
}

void TForm3::ShowPage(TPanel* page)
{
    for (TPanel* p : {Panel2, Panel3, Panel1})
        p->SetVisible(p == page);
}

void TForm3::ssSkinButton1Click(TObject*) { ShowPage(Panel2); }
void TForm3::ssSkinButton2Click(TObject*) { ShowPage(Panel3); }
void TForm3::ssSkinButton3Click(TObject*) { ShowPage(Panel1); }

void TForm3::CheckBox1Click(TObject*)
{
    const bool on = CheckBox1->Checked();
    if (Form2 && Form2->CheckBox3)
        Form2->CheckBox3->SetChecked(on);
    zuvi::os::ensureDir(zuvi::os::dataFolder());
    zuvi::os::ensureDir(zuvi::os::accountFolder(SettingsUser()));
    zuvi::os::IniFile(AutoLoginFile()).writeBool(QStringLiteral("switch3"), QStringLiteral("login"), on);
}

void TForm3::CheckBox4Click(TObject*)
{
    try {
        zuvi::os::Registry reg;
        if (reg.openKey(QString::fromLatin1(zuvi::os::kRunKey), true)) {
            if (CheckBox4->Checked())
                reg.writeString(kRunValue, zuvi::os::programPath());
            else
                reg.deleteValue(kRunValue);
        }
        reg.closeKey();
    } catch (...) {
        // A failing store leaves the box as the user set it; nothing is shown.
    }
}

void TForm3::CheckBox2Click(TObject*) { }

void TForm3::SaveDisplaySettings()
{
    zuvi::os::ensureDir(zuvi::os::dataFolder());
    zuvi::os::IniFile set(SystemSettingsFile());
    set.writeBool(QStringLiteral("switch2"), QStringLiteral("set"), CheckBox2->Checked());
    set.writeBool(QStringLiteral("switch3"), QStringLiteral("set"), CheckBox3->Checked());
}

void TForm3::ssSkinButton6Click(TObject*)
{
    SaveDisplaySettings();
    Close();
}

void TForm3::ssSkinButton5Click(TObject*) { Close(); }

void TForm3::FormDestroy(TObject*)
{
    // Boxes never loaded whole in this run still hold their unticked start states: writing them
    // would replace the stored options, so the stored values stay.
    if (FLoaded)
        SaveDisplaySettings();
}

void TForm3::Label8Click(TObject*) { zuvi::os::openUrl(zuvi::client::sitePage(QStringLiteral("/pay.html"))); }
void TForm3::Label2Click(TObject*) { zuvi::os::openUrl(zuvi::client::sitePage(QStringLiteral("/login.html"))); }
