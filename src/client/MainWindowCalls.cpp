// Main window: outgoing calls, call state, volumes and the after-call processing.
#include "client/MainWindow.h"

#include "client/CallHelpers.h"
#include "client/LoginForm.h"
#include "client/SettingsDialog.h"
#include "client/SipStack.h"
#include "client/core/AccountFiles.h"
#include "client/core/BalanceRefresh.h"
#include "client/core/PhoneAccount.h"
#include "platform/os/folders.h"
#include "platform/os/services.h"
#include "platform/ui/Handoff.h"
#include "skin/SSButton.h"

#include <QPointer>
#include <QWidget>

#include <exception>

using namespace zuvi::ui;
namespace client = zuvi::client;

namespace {

const QString kCalling = QStringLiteral("呼叫中。。。");
const QString kInCall = QStringLiteral("通话中 ");
const QString kInvalidNumber = QStringLiteral("无效号码");
const QString kDialFailed = QStringLiteral("拨号失败");
const QString kHungUp = QStringLiteral("呼叫挂断");
const QString kCallEnded = QStringLiteral("通话结束");
const QString kTimeFormat = QStringLiteral("yyyy/mm/dd hh:nn:ss");

// Call-state effects wait here while the call or hang-up button's handler runs.
CallEventGate g_callGate;

} // namespace

QString LoginAccountText() { return Form2 && Form2->frxComboBox1 ? Form2->frxComboBox1->Text() : QString(); }
QString LoginPasswordText() { return Form2 && Form2->MaskEdit1 ? Form2->MaskEdit1->Text() : QString(); }
QString LoginHamc() { return client::currentSession().hamc; }
QString LoginVosIp() { return client::currentSession().vosIp; }

client::WebClient MainWeb(TForm1* form)
{
    if (!form->IdHTTP1)
        form->IdHTTP1 = client::browserWebClient();
    return form->IdHTTP1;
}

void TForm1::InstallSipHooks()
{
    if (!IdHTTP1)
        IdHTTP1 = client::browserWebClient();

    QPointer<QWidget> alive(Widget());
    TForm1* self = this;

    // Runs on the UI thread, in event order, never inside the call or hang-up handler.
    auto apply = [self](const client::CallStateChange& c, zuvi::os::TDateTime at) {
        const client::CallStep step = client::callStepOf(c, self->FInCall, Sip().callId());
        if (step == client::CallStep::Ignore)
            return;
        if (step == client::CallStep::Answered) {
            CallStartTime = at;
            self->Timer4->SetEnabled(true);
            return;
        }
        self->ShowCallStatus(QString());
        self->Timer4->SetEnabled(false);
        self->SetInCall(false);
        if (step == client::CallStep::Completed) {
            self->FCallDurationText = client::CallDurationText(c.connectSeconds);
            self->FEndedCalls.completed({self->FCallStartText, self->Edit1->Text(), self->FCallDurationText});
            self->Timer1->SetEnabled(true);
        } else {
            self->ShowCallStatus(kHungUp);
            self->Timer7->SetEnabled(true);
        }
    };

    Sip().setCallStateHandler([alive, apply](const client::CallStateChange& c) {
        const zuvi::os::TDateTime at = zuvi::os::now();
        post([alive, apply, c, at] {
            if (!alive)
                return;
            g_callGate.deliver([alive, apply, c, at] {
                if (alive)
                    apply(c, at);
            });
        });
    });
}

void TForm1::ssSkinButton3Click(TObject*)
{
    CallEventGate::Hold hold(g_callGate);
    if (FInCall)
        return;
    const QString dialText = Edit1->Text();
    if (dialText.isEmpty())
        return;
    if (!client::IsValidPhoneNumber(dialText)) {
        ShowCallStatus(kInvalidNumber, std::nullopt);
        Timer7->SetEnabled(true);
        return;
    }
    ShowCallStatus(kCalling + dialText);

    // Credentials: a failed request or an unreadable scrambled reply ends the attempt silently.
    const client::PhoneAccount account
        = client::checkPhoneAccount(client::mainWindowRules(), MainWeb(this), LoginAccountText(), LoginHamc());
    if (account.outcome == client::PhoneAccount::Outcome::GiveUp)
        return;
    if (account.outcome == client::PhoneAccount::Outcome::CreateAccount) {
        CreatePhoneAccount();
    } else if (account.outcome == client::PhoneAccount::Outcome::NewCredentials) {
        FVosId = account.id;
        FVosPw = account.password;
    }

    Sip().registerAccount(FVosId, FVosPw);
    Sip().setSpeakerVolume(TrackBar1->Position());
    Sip().setMicrophoneVolume(TrackBar2->Position());

    if (Sip().placeCall(client::dialUri(Edit1->Text(), LoginVosIp()))) {
        FCallStartText = zuvi::os::formatDateTime(kTimeFormat, zuvi::os::now());
        FEndedCalls.callPlaced();
        SetInCall(true);
        return;
    }

    Sip().hangUp();
    Sip().removeAccounts();
    SetInCall(false);
    ShowCallStatus(kDialFailed);
    Timer7->SetEnabled(true);
}

void TForm1::CreatePhoneAccount()
{
    const client::PhoneAccount account
        = client::createPhoneAccount(client::mainWindowRules(), MainWeb(this), LoginAccountText(), LoginHamc());
    if (account.outcome != client::PhoneAccount::Outcome::NewCredentials)
        return;
    FVosId = account.id;
    FVosPw = account.password;
}

void TForm1::ssSkinButton5Click(TObject*)
{
    CallEventGate::Hold hold(g_callGate);
    if (!FInCall)
        return;
    Sip().hangUp();
    Sip().removeAccounts();
    Sip().registerAccount(FVosId, FVosPw);
    SetInCall(false);
}

void TForm1::SetInCall(bool inCall)
{
    FInCall = inCall;
    ssSkinButton8->SetVisible(FInCall);
    ssSkinButton3->SetVisible(!FInCall);
}

void TForm1::ShowCallStatus(const QString& line, const std::optional<QString>& detail)
{
    Label13->SetCaption(line);
    if (detail)
        Label14->SetCaption(*detail);
}

void TForm1::TrackBar1Change(TObject*)
{
    if (FInCall)
        Sip().setSpeakerVolume(TrackBar1->Position());
}

void TForm1::TrackBar2Change(TObject*)
{
    if (FInCall)
        Sip().setMicrophoneVolume(TrackBar2->Position());
}

void TForm1::Timer4Timer(TObject*)
{
    ShowCallStatus(
        kInCall + Edit1->Text(), zuvi::os::formatDateTime(QStringLiteral("hh:mm:ss"), zuvi::os::now() - CallStartTime));
}

void TForm1::Timer7Timer(TObject*)
{
    ShowCallStatus(QString());
    Timer7->SetEnabled(false);
}

void TForm1::Timer1Timer(TObject*)
{
    Timer1->SetEnabled(false);
    if (FEndedCalls.empty())
        return;
    // Each completed call keeps its own start, dial text and duration until its line is written;
    // another one waiting gets its own run a second later.
    const client::EndedCall call = FEndedCalls.takeOldest(Edit1->Text());
    if (!FEndedCalls.empty())
        Timer1->SetEnabled(true);
    ShowCallStatus(kCallEnded, call.durationText);
    Timer7->SetEnabled(true);

    // Errors of the folder or the file reach the default error handling and end the processing.
    const client::AccountFiles files = client::currentSession().files();
    const QString path = files.prepare(files.callHistory());

    const QString entry = client::callHistoryEntry(call, Contacts());
    TStrings* history = ListBox1->Items();
    if (client::showsNoHistory(history->ToList()))
        history->Clear();
    history->Insert(0, entry);
    history->SaveToFile(path);

    // Login refresh: silent on every failure.
    const std::optional<client::LoginDetails> details
        = client::refreshBalance(MainWeb(this), LoginAccountText(), LoginPasswordText(), LoginHamc());
    if (!details)
        return;
    const QString account = LoginAccountText();
    client::Session& session = client::currentSession();
    if (details->vosIp)
        session.vosIp = *details->vosIp;
    session.balance = details->balance.value_or(session.balance);
    session.balanceMin = details->balanceMin.value_or(session.balanceMin);
    LogInAndShowAccount(account);
    if (Form3)
        Form3->ShowLoginDetails(*details, account);
}
