// Address-book restore dialog and its worker thread: the service's contacts merged into the contact list.
#include "client/AddressBookRestore.h"

#include "client/RestoreNotice.h"
#include "client/MainWindow.h"
#include "client/LoginForm.h"
#include "client/core/AccountFiles.h"
#include "client/core/ContactList.h"
#include "client/core/ContactMerge.h"
#include "platform/ui/Handoff.h"
#include "platform/ui/Layout.h"
#include "skin/SSButton.h"
#include "skin/SSForm.h"
#include "forms/AddressBookRestore.form.h"

#include <chrono>
#include <exception>
#include <functional>
#include <thread>

using namespace zuvi::ui;
using zuvi::client::RestoreReply;

Tsynchronous* synchronous = nullptr;

// Worker --------------------------------------------------------------------------------------

zuvi_Thread::zuvi_Thread(bool CreateSuspended)
{
    if (!CreateSuspended)
        Start();
}

void zuvi_Thread::Start()
{
    bool expected = false;
    if (m_started.compare_exchange_strong(expected, true))
        std::thread([this] { Execute(); }).detach();
}

void zuvi_Thread::Resume()
{
    if (!m_started.load()) {
        Start();
        return;
    }
    // Taking the lock orders the flag set before it against the worker's check under the lock,
    // so a request made just before the worker waits is not missed.
    {
        std::lock_guard lock(m_mutex);
    }
    m_wake.notify_one();
}

void zuvi_Thread::Execute()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_request.load(); });
        }
        if (!m_abandoned.load())
            Tsynchronous::RunContactSync(this);
        m_request.store(false);
    }
}

// Restore run ---------------------------------------------------------------------------------

namespace {

// Runs a step on the UI thread and waits for it. False when it did not run because the dialog
// or the application is gone; an exception of the step is rethrown here.
bool OnUiThread(zuvi_Thread* worker, const std::function<void()>& step)
{
    if (worker->Abandoned())
        return false;
    bool ran = false;
    send([&] {
        if (worker->Abandoned())
            return;
        step();
        ran = true;
    });
    return ran;
}

// The files of the session's account.
zuvi::client::AccountFiles ContactFiles() { return zuvi::client::currentSession().files(); }

void ShowNotice(int state)
{
    if (!Synstatus)
        return;
    Synstatus->Show();
    Synstatus->ShowSyncStatus(state);
}

} // namespace

void Tsynchronous::RunContactSync(zuvi_Thread* worker)
{
    try {
        if (!OnUiThread(worker, [] { Form1->ShowContacts(zuvi::client::ContactList::load(ContactFiles())); }))
            return;
        if (!OnUiThread(worker, [] { synchronous->Close(); }))
            return;
        if (!OnUiThread(worker, [] { ShowNotice(0); }))
            return;

        QString account, hamc;
        zuvi::client::WebClient web;
        if (!OnUiThread(worker, [&] {
                account = Form2 ? Form2->frxComboBox1->Text() : QString();
                hamc = Form2 ? Form2->FHamc : QString();
                web = synchronous->IdHTTP1;
            }))
            return;
        const RestoreReply reply = zuvi::client::fetchRestoreReply(web, account, hamc);
        // A run that cannot read the reply ends in the failed state too, so that the notice
        // always ends with its OK button.
        if (reply.outcome != RestoreReply::Outcome::Contacts) {
            OnUiThread(worker, [] { ShowNotice(2); });
            return;
        }

        if (!OnUiThread(worker, [&] {
                zuvi::client::ContactList contacts = Form1->Contacts();
                contacts.merge(reply.contacts);
                Form1->ShowContacts(contacts);
            }))
            return;
        if (!OnUiThread(worker, [] { Form1->SortContacts(Form1->ValueListEditor1); }))
            return;
        if (!OnUiThread(worker, [] { SaveContactFile(); }))
            return;
        if (!OnUiThread(worker, [] {
                if (Synstatus)
                    Synstatus->Show();
            }))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1000));
        OnUiThread(worker, [] {
            if (Synstatus)
                Synstatus->ShowSyncStatus(1);
        });
    } catch (...) {
        // A step that failed (a file that cannot be read or written) is reported like any
        // error of the UI thread, and the run ends as failed.
        post([error = std::current_exception()] { std::rethrow_exception(error); });
        try {
            OnUiThread(worker, [] { ShowNotice(2); });
        } catch (...) { }
    }
}

// Dialog --------------------------------------------------------------------------------------

Tsynchronous::Tsynchronous(TComponent* Owner)
    : TForm(Owner)
    , IdHTTP1(zuvi::client::browserWebClient())
    , FSyncThread(new zuvi_Thread(true))
    , FSyncRequested(FSyncThread->Request())
{
    zuvi::forms::LoadLayout(this);
    FSyncRequested.store(false);
}

Tsynchronous::~Tsynchronous()
{
    // A worker that was started lives on with the process (its thread holds it); a run in
    // progress stops at its next step. One never started has no thread: it goes with the dialog.
    FSyncThread->Abandon();
    if (!FSyncThread->Started())
        delete FSyncThread;
    if (synchronous == this)
        synchronous = nullptr;
}

void Tsynchronous::ssSkinButton1Click(TObject*)
{
    FSyncRequested.store(true);
    FSyncThread->Resume();
}

void Tsynchronous::ssSkinButton2Click(TObject*) { Close(); }

void Tsynchronous::ssSkinButton3Click(TObject*) { Close(); }
