// Main window: promotions page, banner download and link, keep-alive.
#include "client/MainWindow.h"

#include "client/AddContactDialog.h"
#include "client/CloseChoiceDialog.h"
#include "client/LoginForm.h"
#include "client/SettingsDialog.h"
#include "client/core/AccountFiles.h"
#include "client/core/Promotions.h"
#include "platform/os/folders.h"
#include "platform/os/services.h"
#include "platform/os/shell.h"

#include <QFileInfo>

#include <exception>

using namespace zuvi::ui;
namespace client = zuvi::client;

namespace {

// The banner file decoded into jpeg; false, with nothing reported, when it is not a JPEG picture.
bool DecodeBanner(const QString& path, TJPEGImage& jpeg)
{
    try {
        jpeg.LoadFromFile(path);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool IsBannerPicture(const QString& path)
{
    TJPEGImage jpeg;
    return DecodeBanner(path, jpeg);
}

// The banner file, when there is one that decodes, into the banner images of both forms, which
// are shown. One that does not decode is set aside.
void ShowDownloadedBanner()
{
    const QString path = client::bannerFile();
    if (!zuvi::os::fileExists(path))
        return;
    TJPEGImage jpeg;
    if (!DecodeBanner(path, jpeg)) {
        client::setAsideBanner();
        return;
    }
    for (TImage* image : {Form1 ? Form1->Image2 : nullptr, Form2 ? Form2->Image2 : nullptr}) {
        if (!image)
            continue;
        image->Picture()->Assign(jpeg);
        image->Show();
    }
}

} // namespace

void LoadBannerPicture(TImage* image, BannerReader reader)
{
    const QString path = client::bannerFile();
    if (!zuvi::os::fileExists(path))
        return;
    const QFileInfo info(path);
    if (info.isFile() && info.size() == 0) {
        // The main window reads it first at start: it removes the file and shows an empty,
        // clickable area; the login form then finds none. Built before the main window, the
        // login form leaves the file to it.
        if (reader == BannerReader::LoginForm && !Form1)
            return;
        zuvi::os::deleteFile(path);
        image->Show();
        return;
    }
    // A cache that does not decode is set aside, without a message, as if there were none.
    TJPEGImage jpeg;
    if (!DecodeBanner(path, jpeg)) {
        client::setAsideBanner();
        return;
    }
    image->Picture()->Assign(jpeg);
    image->Show();
}

void TForm1::FormShow(TObject*)
{
    if (Memo1->Lines()->Count() == 0)
        Timer3->SetEnabled(true);
}

void TForm1::Timer3Timer(TObject*)
{
    Timer3->SetEnabled(false);
    const client::FetchDeadline deadline;
    const auto page = client::fetchPromotions(MainWeb(this), LoginAccountText(), LoginHamc());
    if (!page)
        return;
    // Only the picture that ends up shown is downloaded; the page is built in one update.
    const client::Promotion* shown = client::shownBanner(*page);
    TStrings* lines = Memo1->Lines();
    lines->BeginUpdate();
    for (const client::Promotion& element : *page) {
        if (&element == shown) {
            client::downloadBanner(element.bannerPicture, IsBannerPicture, deadline);
            ShowDownloadedBanner();
        }
        if (!element.bannerLink.isEmpty())
            FAdLink = element.bannerLink;
        for (const QString& line : element.lines)
            lines->Add(line);
    }
    lines->EndUpdate();
}

void TForm1::Image2Click(TObject*) { zuvi::os::openUrl(FAdLink); }

void TForm1::Timer2Timer(TObject*)
{
    if (!client::keepAliveRefused(MainWeb(this), LoginAccountText(), LoginHamc()))
        return;
    BackToLoginForm(QStringLiteral("失去服务器连接，请重新登录"), true);
}
