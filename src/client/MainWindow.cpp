// Main window: construction, creation steps, tabs, contact list, dial-edit keys and the volumes file.
#include "client/MainWindow.h"

#include "client/AddContactDialog.h"
#include "client/EditContactDialog.h"
#include "client/LoginForm.h"
#include "client/SipStack.h"
#include "client/core/AccountFiles.h"
#include "client/core/SiteLinks.h"
#include "platform/os/Exception.h"
#include "platform/os/folders.h"
#include "platform/os/services.h"
#include "platform/ui/Layout.h"
#include "skin/SSButton.h"
#include "skin/SSForm.h"
#include "forms/MainWindow.form.h"

#include <QFileInfo>

#include <mutex>
#include <vector>

using namespace zuvi::ui;

TForm1* Form1 = nullptr;

namespace {

void RegisterMainWindowClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterClass<TIdIPAddrMon>(QStringLiteral("TIdIPAddrMon"), QStringLiteral("TComponent"))
            .property(QStringLiteral("Active"), [](TIdIPAddrMon& c, const LayoutValue& v) { c.Active = v.toBool(); })
            .property(QStringLiteral("OnStatus"),
                [](TIdIPAddrMon& c, const LayoutValue& v) { c.OnStatus = v.toHandler<TNotifyEvent>(); });
    });
}

} // namespace

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner)
{
    // A new main window starts with nobody logged in, no settings loaded and no credentials.
    zuvi::client::currentSession().clearAccount();
    RegisterMainWindowClasses();
    zuvi::forms::LoadLayout(this);

    SetInCall(false);
}

TForm1::~TForm1() = default;

void TForm1::FormCreate(TObject*)
{
    // An error here (an unreadable banner) is reported and ends the creation steps; the window
    // exists all the same.
    Guard([this] {
        Label15->Hide();
        Label16->Hide();
        Label17->Hide();
        FSwitchingAccount = false;
        InstallSipHooks();
        Sip().start();
        LoadBanner();
        FAdLink = zuvi::client::siteRoot();
    });
}

void TForm1::LoadBanner() { LoadBannerPicture(Image2, BannerReader::MainWindow); }

void TForm1::LoadUserSettings(const QString& account)
{
    FCurrentUser = account;
    const zuvi::client::AccountFiles files(account);
    files.makeFolder();
    const zuvi::client::Volumes v = files.volumes();
    TrackBar1->SetPosition(v.speaker);
    TrackBar2->SetPosition(v.microphone);
}

void TForm1::LogInAndShowAccount(const QString& account)
{
    zuvi::client::Session& session = zuvi::client::currentSession();
    session.logIn(account);
    Label1->SetCaption(session.account());
    Label3->SetCaption(session.balance);
    Label12->SetCaption(session.balanceMin);
}

void TForm1::ShowNobodyLoggedIn()
{
    zuvi::client::currentSession().logOut();
    Label1->SetCaption(zuvi::client::currentSession().account());
}

void TForm1::ShowLoggedIn(const QString& account, const QString& password)
{
    SetTrayIconState(1);
    Timer7->SetEnabled(false);
    RegisterLoginAccount(account, password);
    Show();
    TrayIcon1->SetVisible(true);
}

void TForm1::LoadAccountLists()
{
    // A missing file is created empty and read like any other, so an account without files
    // starts with empty lists: nothing of the account logged in before is shown, or written
    // later into this account's folder. A first login (no file yet) shows the empty contact
    // grid; a file without a contact line shows the placeholder grid.
    const zuvi::client::AccountFiles files = zuvi::client::currentSession().files();
    const bool firstLogin = !QFileInfo::exists(files.contacts());
    ShowContacts(zuvi::client::ContactList::load(files));
    const bool placeholder = FContacts.count() == 0 && !firstLogin;
    ValueListEditor1->SetVisible(!placeholder);
    ValueListEditor2->SetVisible(placeholder);
    if (FContacts.count() > 0) {
        Edit1->SetText(QString());
        SortContacts(ValueListEditor1);
    }
    const QString call = files.prepare(files.callHistory());
    ListBox1->Items()->LoadFromFile(call);
    if (ListBox1->Items()->Count() == 0)
        ListBox1->Items()->Add(zuvi::client::kNoHistory);
}

void TForm1::SortContacts(TValueListEditor* list)
{
    if (list == ValueListEditor1) {
        zuvi::client::ContactList contacts = FContacts;
        contacts.sort();
        ShowContacts(contacts);
        return;
    }
    zuvi::client::ContactList contacts(list->Strings()->ToList());
    contacts.sort();
    list->Strings()->Assign(contacts.lines());
}

void TForm1::ShowContacts(const zuvi::client::ContactList& contacts)
{
    FContacts = contacts;
    ValueListEditor1->Strings()->SetEncoding(FContacts.encoding());
    ValueListEditor1->Strings()->Assign(FContacts.lines());
}

// Tabs ---------------------------------------------------------------------------------------

void TForm1::ShowTab(TPanel* page, TImage* highlight, bool focusDial)
{
    for (TPanel* p : {Panel1, Panel2, Panel3, Panel5})
        p->SetVisible(p == page);
    Panel4->SetVisible(page != Panel5);
    for (TImage* h : {Image8, Image9, Image7, Image6})
        h->SetVisible(h == highlight);
    if (focusDial)
        Edit1->SetFocus();
}

void TForm1::HideServiceLinks()
{
    Label15->Hide();
    Label16->Hide();
    Label17->Hide();
}

void TForm1::Image8Click(TObject*) { ShowTab(Panel1, Image8, true); }
void TForm1::Image9Click(TObject*) { ShowTab(Panel2, Image9, true); }
void TForm1::Image7Click(TObject*) { ShowTab(Panel3, Image7, true); }
void TForm1::Image6Click(TObject*) { ShowTab(Panel5, Image6, false); }

void TForm1::Label4Click(TObject*)
{
    ShowTab(Panel1, Image8, true);
    HideServiceLinks();
}
void TForm1::Label5Click(TObject*)
{
    ShowTab(Panel2, Image9, true);
    HideServiceLinks();
}
void TForm1::Label6Click(TObject*)
{
    ShowTab(Panel3, Image7, true);
    HideServiceLinks();
}
void TForm1::Label7Click(TObject*)
{
    ShowTab(Panel5, Image6, false);
    HideServiceLinks();
}

// Contact list -------------------------------------------------------------------------------

bool FindContactByNumber(const QString& number, int& row)
{
    const int found = Form1 ? Form1->Contacts().findByNumber(number) : 0;
    if (found > 0)
        row = found;
    return found > 0;
}

bool FindContact(const QString& text, int& row)
{
    const int found = Form1 ? Form1->Contacts().findContaining(text) : 0;
    if (found > 0)
        row = found;
    return found > 0;
}

QString CurrentAccountFolder() { return zuvi::client::currentSession().files().folder(); }

void SaveContactFile() { Form1->WriteContactFile(zuvi::client::currentSession().account()); }

void TForm1::WriteContactFile(const QString& account) { Contacts().save(zuvi::client::AccountFiles(account)); }

void TForm1::ValueListEditor1SelectCell(TObject*, int, int ARow, bool& CanSelect)
{
    if (FContacts.count() > 0 && ARow > 0 && ARow <= FContacts.count()) {
        const QString part = zuvi::client::ContactList::numberOf(FContacts.lines().at(ARow - 1));
        if (!part.isEmpty())
            Edit1->SetText(part);
    }
    CanSelect = true;
}

void TForm1::ValueListEditor1MouseUp(TObject*, TMouseButton Button, TShiftState, int X, int Y)
{
    int col = -1, row = -1;
    ValueListEditor1->MouseToCell(X, Y, col, row);
    FClickedRow = row;
    if (FClickedRow > 0) {
        ValueListEditor1->SetRow(FClickedRow);
        if (Button == mbRight) {
            const TPoint p = ValueListEditor1->ClientToScreen(Point(X, Y));
            PopupMenu1->Popup(p.X, p.Y);
        }
    }
}

void TForm1::N1Click(TObject* Sender) { ssSkinButton3Click(Sender); }

void TForm1::N11Click(TObject*)
{
    const zuvi::client::ContactList contacts = Contacts();
    int row = contacts.findByNumber(Edit1->Text());
    if (row == 0)
        return;
    // The edit dialog edits the row shown selected. The selected contact stays when the dial edit
    // holds its number (a second line with that number); else the line found is selected, so a
    // typed number never has another contact overwritten.
    const int selected = ValueListEditor1->Row();
    if (selected >= 1 && selected <= contacts.count()
        && zuvi::client::ContactList::numberOf(contacts.lines().at(selected - 1)) == Edit1->Text())
        row = selected;
    else
        ValueListEditor1->SetRow(row);
    const QString line = contacts.lines().at(row - 1);
    Form9->Edit1->SetText(zuvi::client::ContactList::nameOf(line));
    Form9->Edit2->SetText(zuvi::client::ContactList::numberOf(line));
    Form9->EditContact(line, row);
    Form9->Show();
}

void TForm1::N12Click(TObject*) { Form5->Show(); }

void TForm1::N13Click(TObject*)
{
    // The selected contact goes when the dial edit holds its number: the first line that merely
    // contains the text may be another contact (a longer number, digits in a name), which would
    // be deleted and written away without a word.
    const QString text = Edit1->Text();
    zuvi::client::ContactList contacts = Contacts();
    const int selected = ValueListEditor1->Row();
    int row = 0;
    if (!text.isEmpty() && selected >= 1 && selected <= contacts.count()
        && zuvi::client::ContactList::numberOf(contacts.lines().at(selected - 1)) == text)
        row = selected;
    else if ((row = contacts.findContaining(text)) == 0)
        return;
    contacts.remove(row);
    ShowContacts(contacts);
    SaveContactFile();
}

void TForm1::ssSkinButton6Click(TObject*)
{
    Form5->Show();
    Form5->Edit1->SetText(QString());
    Form5->Edit2->SetText(QString());
}

void TForm1::ssSkinButton7Click(TObject*) { Edit1->PostKeyChar(8); }

void TForm1::Edit1KeyUp(TObject*, WORD& Key, TShiftState)
{
    if (Key == VK_RETURN)
        ssSkinButton3Click(nullptr);
}

// SIP accounts -------------------------------------------------------------------------------

void TForm1::RegisterLoginAccount(const QString& user, const QString& password)
{
    Sip().registerLoginAccount(user, password);
}

void TForm1::UnregisterSipAccounts() { Sip().removeAccounts(); }
