// Main window: construction, creation steps, tabs, contact list, dial-edit keys and the volumes file.
#include "client/MainWindow.h"

#include "client/AddContactDialog.h"
#include "client/EditContactDialog.h"
#include "client/LoginForm.h"
#include "client/SipStack.h"
#include "client/core/AccountFiles.h"
#include "client/core/ContactSort.h"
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

// Number part of a contact line: after its first "=", or the whole line without "=".
QString NumberPart(const QString& line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? line : line.mid(eq + 1);
}

} // namespace

TForm1::TForm1(TComponent* Owner)
    : TForm(Owner)
{
    RegisterMainWindowClasses();
    zuvi::forms::LoadLayout(this);

    ssSkinButton8->Hide();
    ssSkinButton3->Show();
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
        InitSipStack();
        LoadBanner();
        FAdLink = zuvi::client::siteRoot();
    });
}

void LoadBannerPicture(TImage* image)
{
    const QString path = zuvi::client::bannerFile();
    if (!zuvi::os::fileExists(path))
        return;
    QFileInfo info(path);
    if (info.isFile() && info.size() == 0) {
        zuvi::os::deleteFile(path);
    } else {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(path); // throws on anything that is not a JPEG picture
        image->Picture()->Assign(jpeg);
    }
    image->Show();
}

void TForm1::LoadBanner() { LoadBannerPicture(Image2); }

void TForm1::LoadUserSettings(const QString& account)
{
    FCurrentUser = account;
    const zuvi::client::AccountFiles files(account);
    files.makeFolder();
    const zuvi::client::Volumes v = files.volumes();
    TrackBar1->SetPosition(v.speaker);
    TrackBar2->SetPosition(v.microphone);
}

void TForm1::ShowAccount(const QString& account)
{
    Label1->SetCaption(account);
    if (Form2) {
        Label3->SetCaption(Form2->FBalance);
        Label12->SetCaption(Form2->FBalanceMin);
    }
}

void TForm1::LoadAccountLists()
{
    // A missing file is created empty and read like any other, so an account without files
    // starts with empty lists: nothing of the account logged in before is shown, or written
    // later into this account's folder.
    const zuvi::client::AccountFiles files(Label1->Caption());
    const QString contact = files.prepare(files.contacts());
    ValueListEditor1->Strings()->LoadFromFile(contact);
    if (ValueListEditor1->Strings()->Count() == 0) {
        ValueListEditor1->SetVisible(false);
        ValueListEditor2->SetVisible(true);
    } else {
        ValueListEditor1->SetVisible(true);
        ValueListEditor2->SetVisible(false);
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
    TStrings* lines = list->Strings();
    std::vector<QString> work;
    work.reserve(std::size_t(lines->Count()));
    for (int i = 0; i < lines->Count(); ++i)
        work.push_back(lines->Strings(i));
    work = zuvi::client::sortContactLines(std::move(work));

    lines->BeginUpdate();
    for (int r = lines->Count(); r >= 1; --r)
        lines->Delete(r - 1);
    for (const QString& current : work) {
        const qsizetype eq = current.indexOf(u'=');
        const QString name = eq < 0 ? QString() : current.left(eq);
        const QString number = eq < 0 ? QString() : current.mid(eq + 1);
        if (!name.isEmpty() && !number.isEmpty())
            lines->Add(name + u'=' + number);
    }
    lines->EndUpdate();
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
    if (number.isEmpty() || !Form1)
        return false;
    TStrings* lines = Form1->ValueListEditor1->Strings();
    for (int i = 0; i < lines->Count(); ++i) {
        const QString part = NumberPart(lines->Strings(i));
        if (!part.isEmpty() && part == number) {
            row = i + 1;
            return true;
        }
    }
    return false;
}

bool FindContact(const QString& text, int& row)
{
    if (text.isEmpty() || !Form1)
        return false;
    TStrings* lines = Form1->ValueListEditor1->Strings();
    for (int i = 0; i < lines->Count(); ++i) {
        if (lines->Strings(i).contains(text)) {
            row = i + 1;
            return true;
        }
    }
    return false;
}

QString CurrentAccountFolder()
{
    return zuvi::client::AccountFiles(Form1 ? Form1->Label1->Caption() : QString()).folder();
}

void SaveContactFile() { Form1->WriteContactFile(Form1->Label1->Caption()); }

void TForm1::WriteContactFile(const QString& account)
{
    const zuvi::client::AccountFiles files(account);
    ValueListEditor1->Strings()->SaveToFile(files.prepare(files.contacts()));
}

void TForm1::ValueListEditor1SelectCell(TObject*, int, int ARow, bool& CanSelect)
{
    TStrings* lines = ValueListEditor1->Strings();
    if (lines->Count() > 0 && ARow > 0 && ARow <= lines->Count()) {
        const QString part = NumberPart(lines->Strings(ARow - 1));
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
    int row = 0;
    if (!FindContactByNumber(Edit1->Text(), row))
        return;
    // The edit dialog replaces the current row: make it the line the dialog shows. The selected
    // contact stays when the dial edit holds its number (a second line with that number); else
    // the line found is selected, so a typed number never has another contact overwritten.
    TStrings* lines = ValueListEditor1->Strings();
    const int selected = ValueListEditor1->Row();
    if (selected >= 1 && selected <= lines->Count() && NumberPart(lines->Strings(selected - 1)) == Edit1->Text())
        row = selected;
    else
        ValueListEditor1->SetRow(row);
    const QString line = lines->Strings(row - 1);
    const qsizetype eq = line.indexOf(u'=');
    const QString name = eq < 0 ? QString() : line.left(eq);
    const QString number = NumberPart(line);
    Form9->Edit1->SetText(name);
    Form9->Edit2->SetText(number);
    Form9->Show();
}

void TForm1::N12Click(TObject*) { Form5->Show(); }

void TForm1::N13Click(TObject*)
{
    // The selected contact goes when the dial edit holds its number: the first line that merely
    // contains the text may be another contact (a longer number, digits in a name), which would
    // be deleted and written away without a word.
    const QString text = Edit1->Text();
    TStrings* lines = ValueListEditor1->Strings();
    const int selected = ValueListEditor1->Row();
    int row = 0;
    if (!text.isEmpty() && selected >= 1 && selected <= lines->Count() && NumberPart(lines->Strings(selected - 1)) == text)
        row = selected;
    else if (!FindContact(text, row))
        return;
    ValueListEditor1->DeleteRow(row);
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
    ::RegisterLoginAccount(user, password);
}

void TForm1::UnregisterSipAccounts() { ::UnregisterSipAccounts(); }
