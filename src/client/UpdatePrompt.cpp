// Start-up update prompt: the version check at its creation, the installer download or the login form.
#include "client/UpdatePrompt.h"

#include "client/ProgramForms.h"
#include "client/LoginForm.h"
#include "client/core/SoftwareUpdate.h"

#include "platform/ui/Layout.h"
#include "skin/SSButton.h"
#include "skin/SSForm.h"
#include "forms/UpdatePrompt.form.h"

#include <QEventLoop>
#include <QTimer>

#include <atomic>
#include <thread>

using namespace zuvi::ui;
namespace client = zuvi::client;

TForm6* Form6 = nullptr;

TUpdateForm::TUpdateForm(TComponent* Owner)
    : TForm(Owner)
    , IdHTTP1(zuvi::client::plainWebClient())
{ }

TUpdateForm::~TUpdateForm() = default;

void TUpdateForm::ShowVersionCheck(TControl* ok)
{
    const std::optional<QString> offered = client::checkSoftwareVersion(IdHTTP1);
    if (!offered)
        return;
    FUpdateUrl = *offered;
    if (!FUpdateUrl.isEmpty()) {
        Label1->SetCaption(client::updateAvailableText());
        if (ok)
            ok->Hide();
    } else {
        Label1->SetCaption(client::upToDateText());
        ssSkinButton1->Hide();
        ssSkinButton2->Hide();
    }
    Repaint();
}

quint32 TUpdateForm::DownloadWhilePainting()
{
    // The transfer runs on a worker; this thread keeps the windows painted and shows how far it
    // has got, taking no user input, so the other windows stay blocked as by a blocking download.
    std::atomic<qint64> received{0};
    std::atomic<qint64> total{0};
    std::atomic<bool> done{false};
    std::atomic<bool> cancel{false};
    quint32 result = client::kDownloadFailure;
    std::thread worker([&, url = FUpdateUrl] {
        result = client::downloadInstaller(
            url,
            [&](qint64 got, qint64 size) {
                total = size;
                received = got;
            },
            &cancel);
        done = true;
    });
    const QString message = Label1->Caption();
    QEventLoop loop;
    QTimer poll;
    qint64 shown = -1;
    // The loop is not one of the application's: it ends by itself when the run is told to end
    // (a session's end, Terminate), and the transfer is then cancelled.
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done || Application->Terminated()) {
            loop.quit();
            return;
        }
        if (received != shown) {
            shown = received;
            Label1->SetCaption(client::downloadProgressText(shown, total));
        }
    });
    poll.start(50);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    // A cancelled transfer removes its temporary; the installer file is left as it was.
    cancel = !done;
    worker.join();
    Label1->SetCaption(message);
    return result;
}

bool TUpdateForm::InstallUpdate(QString (*errorText)(quint32))
{
    const quint32 result = DownloadWhilePainting();
    // A run that was told to end meanwhile starts nothing and shows nothing.
    if (Application->Terminated())
        return false;
    if (result != client::kDownloadOk) {
        MessageBox(errorText(result), Application->Title(), MB_OK);
        return false;
    }
    client::startInstaller(client::installerPath());
    return true;
}

TForm6::TForm6(TComponent* Owner)
    : TUpdateForm(Owner)
{
    zuvi::forms::LoadLayout(this);
}

TForm6::~TForm6()
{
    RunBeforeDestruction();
    if (Form6 == this)
        Form6 = nullptr;
}

void TForm6::FormCreate(TObject*) { ShowVersionCheck(nullptr); }

void TForm6::FormDestroy(TObject*) { }

void TForm6::ssSkinButton1Click(TObject*)
{
    if (InstallUpdate(client::promptDownloadErrorText))
        Application->Terminate();
}

void TForm6::ssSkinButton2Click(TObject*)
{
    CreateLoginForm();
    Form2->Show();
    Hide();
}

void TForm6::ssSkinButton3Click(TObject*)
{
    CreateLoginForm();
    Form2->ShowModal();
    Hide();
}
