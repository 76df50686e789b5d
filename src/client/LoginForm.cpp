// Login form: account and password, the login switches, the login sequence and the Login state.
#include "client/LoginForm.h"

#include "client/MainWindow.h"
#include "client/ProgramForms.h"
#include "client/SettingsDialog.h"
#include "client/SipStack.h"
#include "client/core/AccountFiles.h"
#include "client/core/LoginSession.h"
#include "client/core/LoginStore.h"
#include "client/core/PhoneAccount.h"
#include "client/core/SiteLinks.h"
#include "platform/os/codepage.h"
#include "platform/os/folders.h"
#include "platform/os/services.h"
#include "platform/os/shell.h"
#include "platform/ui/Layout.h"
#include "skin/SSButton.h"
#include "skin/SSForm.h"
#include "forms/LoginForm.form.h"

#include <QComboBox>
#include <QCompleter>

using namespace zuvi::ui;
namespace os = zuvi::os;
namespace client = zuvi::client;

TForm2* Form2 = nullptr;

namespace {

void ReadSwitches(TForm2* f, const QString& account)
{
    const client::LoginSwitches s = client::AccountFiles(account).loginSwitches();
    f->CheckBox1->SetChecked(s.saveInformation);
    f->CheckBox2->SetChecked(s.rememberPassword);
    f->CheckBox3->SetChecked(s.autoLogin);
}

} // namespace

bool IsAlphaNumeric(const QString& text)
{
    for (char c : os::toAnsi(text)) {
        const bool ok = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (!ok)
            return false;
    }
    return true;
}

TForm2::TForm2(TComponent* Owner)
    : TForm(Owner)
    , IdHTTP1(std::make_unique<client::LoginSession>(client::plainWebClient(), os::sleepMs))
{
    // A new login form starts with an empty Login state.
    client::currentSession().clearLoginState();
    zuvi::forms::LoadLayout(this);
    // Enter in the account box leaves the typed name alone: the box's completion would
    // otherwise replace it with a listed name that differs only in letter case.
    if (QCompleter* completer = frxComboBox1->ComboBox()->completer())
        completer->setCaseSensitivity(Qt::CaseSensitive);
}

TForm2::~TForm2()
{
    RunBeforeDestruction();
    if (Form2 == this)
        Form2 = nullptr;
}

void TForm2::FormCreate(TObject*)
{
    HideUpdatePrompt();
    CreateApplicationForms();
    LoadLoginSettings();
}

void TForm2::FormDestroy(TObject*) { IdHTTP1->logout(frxComboBox1->Text(), FHamc); }

void TForm2::ssSkinButton2Click(TObject*) { Timer1->SetEnabled(true); }

void TForm2::MaskEdit1KeyUp(TObject* Sender, WORD& Key, TShiftState)
{
    if (Key == VK_RETURN)
        ssSkinButton2Click(Sender);
}

void TForm2::frxComboBox1KeyUp(TObject* Sender, WORD& Key, TShiftState)
{
    if (Key == VK_RETURN)
        ssSkinButton2Click(Sender);
}

void TForm2::ssSkinButton4Click(TObject*) { Application->Terminate(); }

void TForm2::ssSkinButton3Click(TObject*) { Hide(); }

void TForm2::Label7Click(TObject*) { os::openUrl(client::sitePage(QStringLiteral("/user/register.html"))); }

void TForm2::Label3Click(TObject*) { os::openUrl(client::sitePage(QStringLiteral("/user/findpwd.html"))); }

void TForm2::Image2Click(TObject*)
{
    EnsureApplicationForms();
    if (Form1)
        os::openUrl(Form1->AdLink());
}

void TForm2::CheckBox2Click(TObject*)
{
    if (CheckBox2->Checked() && !CheckBox1->Checked())
        CheckBox1->SetChecked(true);
}

void TForm2::frxComboBox1Change(TObject*)
{
    os::ensureDir(os::dataFolder());
    const QString account = frxComboBox1->Text();
    ReadSwitches(this, account);
    if (CheckBox2->Checked()) {
        client::LoginStore store;
        if (store.open())
            MaskEdit1->SetText(store.password(account));
    } else {
        MaskEdit1->SetText(QString());
    }
}

void TForm2::LoadLoginSettings()
{
    os::ensureDir(os::dataFolder());
    const QString users = client::usersFile();
    if (os::fileExists(users))
        frxComboBox1->Items()->LoadFromFile(users);
    else
        os::ensureFile(users);

    client::LoginStore store;
    if (store.open()) {
        if (const std::optional<QString> last = store.lastAccount()) {
            frxComboBox1->SetText(*last);
            const QString account = frxComboBox1->Text();
            ReadSwitches(this, account);
            if (CheckBox2->Checked())
                MaskEdit1->SetText(store.password(account));
            else
                MaskEdit1->SetText(QString());
            const bool switching = Form1 && Form1->SwitchingAccount();
            if (CheckBox3->Checked() && !frxComboBox1->Text().isEmpty() && !MaskEdit1->Text().isEmpty() && !switching) {
                Timer1->SetEnabled(true);
                // At creation the form is not shown yet, so this only keeps it hidden; the login
                // starts a second after it is shown.
                Close();
            }
        } else {
            CheckBox1->SetChecked(true);
            CheckBox2->SetChecked(true);
            CheckBox3->SetChecked(true);
        }
    }

    LoadBannerPicture(Image2, BannerReader::LoginForm);
}

void TForm2::ShowLoginInputs() { SetInputsVisible(true); }

void TForm2::SetLoginControlsVisible(bool visible)
{
    Label1->SetVisible(visible);
    SetInputsVisible(visible);
}

void TForm2::SetInputsVisible(bool visible)
{
    TControl* controls[] = {frxComboBox1, Label2, MaskEdit1, Label3, CheckBox1, Label4, CheckBox2, Label5, CheckBox3,
        Label6, ssSkinButton2, Label7};
    for (TControl* c : controls)
        c->SetVisible(visible);
    Label8->SetVisible(!visible);
}

void TForm2::Timer1Timer(TObject*)
{
    Timer1->SetEnabled(false);
    // The windows the login fills in, when the start-up has not built them yet.
    if (!EnsureApplicationForms())
        return;

    const QString account = frxComboBox1->Text();
    if (account.isEmpty()) {
        MessageBox(QStringLiteral("用户名不能为空"));
        return;
    }
    if (account.length() > 11) {
        MessageBox(QStringLiteral("用户名最多11位"));
        return;
    }
    if (!IsAlphaNumeric(account)) {
        MessageBox(QStringLiteral("用户名必须是字母或数字"));
        return;
    }
    // The name joins the list before the password is checked, and stays there when it fails.
    bool listed = false;
    TStrings* items = frxComboBox1->Items();
    for (int i = 0; i < items->Count() && !listed; ++i)
        listed = items->Strings(i).compare(account, Qt::CaseInsensitive) == 0;
    if (!listed)
        items->Add(account);
    if (MaskEdit1->Text().isEmpty()) {
        MessageBox(QStringLiteral("密码不能为空"));
        return;
    }

    SetLoginControlsVisible(false);
    Repaint();

    const client::LoginToken token = IdHTTP1->fetchToken(frxComboBox1->Text());
    // A reply that is not JSON ends the login without a message, the login controls left hidden.
    if (token.outcome == client::LoginToken::Outcome::NotJson)
        return;
    if (token.outcome != client::LoginToken::Outcome::Token) {
        MessageBox(token.outcome == client::LoginToken::Outcome::Unreachable ? QStringLiteral("联网失败")
                                                                             : QStringLiteral("获取证书失败"));
        Application->Terminate();
        return;
    }
    FHamc = token.hamc;

    const client::LoginResult login = IdHTTP1->login(frxComboBox1->Text(), MaskEdit1->Text(), FHamc);
    if (login.outcome == client::LoginResult::Outcome::Unreachable) {
        MessageBox(QStringLiteral("登录失败，请确认网络畅通时重试"));
        SetLoginControlsVisible(true);
        return;
    }
    if (login.outcome == client::LoginResult::Outcome::NotJson)
        return;
    if (login.outcome == client::LoginResult::Outcome::Refused) {
        // Not the end: a refused login still fetches the SIP credentials and registers them below.
        MessageBox(QStringLiteral("登录失败，请确认用户名密码正确并重试"));
        SetLoginControlsVisible(true);
    } else {
        const QString name = frxComboBox1->Text();
        FVosIp = login.details.vosIp.value_or(QString());
        FBalance = login.details.balance.value_or(QString());
        FBalanceMin = login.details.balanceMin.value_or(QString());

        Form1->LogInAndShowAccount(name);
        if (Form3)
            Form3->ShowLoginDetails(login.details, name);
        try {
            Form1->LoadUserSettings(name);
            Form1->LoadAccountLists();

            const client::AccountFiles files = client::currentSession().files();
            files.writeLoginSwitches({CheckBox1->Checked(), CheckBox2->Checked(), CheckBox3->Checked()});
            os::ensureFile(client::usersFile());
            frxComboBox1->Items()->SaveToFile(client::usersFile());

            client::LoginStore store;
            if (store.open()) {
                if (CheckBox1->Checked())
                    store.rememberLastAccount(name);
                if (CheckBox2->Checked())
                    store.rememberPassword(name, MaskEdit1->Text());
            }
        } catch (...) {
            // A file that cannot be written (a folder in its place, a read-only or full disk):
            // reported, and the form is back as after a failed login. Nobody is logged in, so no
            // later write puts lists that were never loaded into the account's folder.
            Application->HandleException(std::current_exception());
            Form1->ShowNobodyLoggedIn();
            SetLoginControlsVisible(true);
            return;
        }

        Form1->ShowLoggedIn(name, MaskEdit1->Text());
        Close();
    }

    QString vosId, vosPw;
    GetPhoneAccount(vosId, vosPw);
    Form1->RegisterLoginAccount(vosId, vosPw);
}

void TForm2::GetPhoneAccount(QString& vosId, QString& vosPw)
{
    const client::PhoneAccount p
        = client::checkPhoneAccount(client::loginFormRules(), IdHTTP1->web(), frxComboBox1->Text(), FHamc);
    switch (p.outcome) {
    case client::PhoneAccount::Outcome::GiveUp:
        MessageBox(QStringLiteral("获取话机失败"));
        return;
    case client::PhoneAccount::Outcome::CreateAccount:
        CreatePhoneAccount(vosId, vosPw);
        return;
    case client::PhoneAccount::Outcome::NewCredentials:
        vosId = p.id;
        vosPw = p.password;
        return;
    case client::PhoneAccount::Outcome::KeepOld:
        return;
    }
}

void TForm2::CreatePhoneAccount(QString& vosId, QString& vosPw)
{
    const client::PhoneAccount p
        = client::createPhoneAccount(client::loginFormRules(), IdHTTP1->web(), frxComboBox1->Text(), FHamc);
    if (p.outcome != client::PhoneAccount::Outcome::NewCredentials)
        return;
    vosId = p.id;
    vosPw = p.password;
}
