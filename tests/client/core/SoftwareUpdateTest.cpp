// Software update core: version check, installer download results, start and removal of the installer.
#include "../LoginHarness.h"

#include "client/core/SoftwareUpdate.h"
#include "platform/net/HttpClient.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

using namespace zuvi::client;
using zuvi::net::HttpClient;
using zuvi::test::ServiceSim;
using zuvi::test::TempHome;
using zuvi::test::waitFor;

namespace {

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

class SoftwareUpdateTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(sim.running()); }

    QString installerUrl(const QString& fault = {}) const
    {
        return "http://" + sim.host() + "/_sim/installer" + (fault.isEmpty() ? QString() : "?fault=" + fault);
    }
    void serve(const QByteArray& bytes) const
    {
        HttpClient http(HttpClient::Kind::Plain);
        http.post("http://" + sim.host() + "/_sim/installer", bytes, "application/octet-stream");
    }

    TempHome home{"zuvi-update-test", TempHome::LogDialogs};
    ServiceSim sim{home.path()};
};

TEST_F(SoftwareUpdateTest, VersionCheckTakesOnlyAStringU)
{
    struct Case {
        const char* name;
        QString fault; // softversion fault of the simulator
        QString u;
        std::optional<QString> expected;
    };
    const QString url = QStringLiteral("http://dl.test/zuvi_setup.exe");
    const Case cases[] = {
        {"up to date", {}, {}, QString()},
        {"update offered", {}, url, url},
        {"not JSON", "notjson", url, std::nullopt},
        {"empty body", "empty", url, std::nullopt},
        {"HTTP 500", "http500", url, std::nullopt},
        {"no u", "noret", url, std::nullopt},
        {"connection closed", "close", url, std::nullopt},
    };
    const zuvi::client::WebClient web = zuvi::client::plainWebClient();
    for (const Case& c : cases) {
        sim.control("/_sim/reset");
        sim.control("/_sim/softversion?u=" + c.u);
        if (!c.fault.isEmpty())
            sim.fault("softversion", c.fault);
        EXPECT_EQ(checkSoftwareVersion(web), c.expected) << c.name;
        const QList<zuvi::test::SimRequest> requests = sim.requests();
        ASSERT_FALSE(requests.isEmpty()) << c.name;
        EXPECT_EQ(requests.last().query.toString(QUrl::FullyEncoded), "r=Pc/softversion&Flag=160000&Ver=5.1.0");
    }
    qputenv("ZUVI_API_HOST", "127.0.0.1:9");
    EXPECT_EQ(checkSoftwareVersion(web), std::nullopt) << "no network";
}

TEST_F(SoftwareUpdateTest, DownloadResultsAndWhatTheyLeave)
{
    const QByteArray installer = "#!/bin/sh\necho installed\n" + QByteArray(4096, '#') + "\n";
    serve(installer);
    struct Case {
        const char* name;
        QString url;
        qint64 maxBytes;
        quint32 result;
    };
    const qint64 big = 1 << 20;
    const Case cases[] = {
        {"complete", installerUrl(), big, kDownloadOk},
        {"empty body", installerUrl("empty"), big, kDownloadFailure},
        {"HTTP 404", installerUrl("http404"), big, kDownloadFailure},
        {"HTTP 500", installerUrl("http500"), big, kDownloadFailure},
        {"cut short", installerUrl("partial"), big, kDownloadFailure},
        {"no server", "http://127.0.0.1:9/zuvi_setup.exe", big, kDownloadFailure},
        {"larger than the bound", installerUrl(), 1000, kOutOfMemory},
        {"local file", "file:///bin/sh", big, kUnknownProtocol},
        {"other scheme", "ftp://127.0.0.1:9/zuvi_setup.exe", big, kUnknownProtocol},
        {"no URL", "", big, kInvalidUrl},
    };
    const QString target = installerPath();
    for (const Case& c : cases) {
        writeFile(target, "stale");
        zuvi::net::DownloadBounds bounds = installerDownloadBounds();
        bounds.maxBytes = c.maxBytes;
        EXPECT_EQ(downloadInstaller(c.url, {}, nullptr, bounds), c.result) << c.name;
        // Only a complete download replaces the file; nothing half-written stays beside it.
        EXPECT_EQ(readFile(target), c.result == kDownloadOk ? installer : QByteArray("stale")) << c.name;
        EXPECT_EQ(QDir(home.dataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"zuvi_tmp.exe"}) << c.name;
    }
    // A cancelled download fails and leaves the file as it was.
    const std::atomic<bool> cancel{true};
    writeFile(target, "stale");
    EXPECT_EQ(downloadInstaller(installerUrl("slow"), {}, &cancel), kDownloadFailure);
    EXPECT_EQ(readFile(target), "stale");
    // A missing data folder is created.
    QDir(home.dataFolder()).removeRecursively();
    EXPECT_EQ(downloadInstaller(installerUrl()), kDownloadOk);
    EXPECT_EQ(readFile(target), installer);
}

TEST(SoftwareUpdateTexts, DownloadErrorTextsOfBothWindows)
{
    struct Case {
        quint32 result;
        QString prompt;
        QString dialog;
    };
    const Case cases[] = {
        {kOutOfMemory, "内存不足，请检查内存", "Out of memory error"},
        {kDownloadFailure, "不能够检查服务器数据库，请检查服务器是否连接", "Cannot access server data"},
        {kUnknownProtocol, "未知错误,错误代码为：0x800c000d", "Unknown error"},
        {0x1, "未知错误,错误代码为：0x1", "Unknown error"},
        {0xABCDEF12, "未知错误,错误代码为：0xabcdef12", "Unknown error"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(promptDownloadErrorText(c.result), c.prompt);
        EXPECT_EQ(dialogDownloadErrorText(c.result), c.dialog);
    }
}

TEST_F(SoftwareUpdateTest, ProgressReachesTheWholeBody)
{
    const QByteArray installer = "#!/bin/sh\n" + QByteArray(300000, '#') + "\n";
    serve(installer);
    qint64 last = -1;
    qint64 declared = -1;
    bool backwards = false;
    EXPECT_EQ(downloadInstaller(installerUrl(),
                  [&](qint64 received, qint64 total) {
                      backwards = backwards || received < last;
                      last = received;
                      declared = total;
                  }),
        kDownloadOk);
    EXPECT_FALSE(backwards);
    EXPECT_EQ(last, installer.size());
    EXPECT_EQ(declared, installer.size());
    EXPECT_EQ(downloadProgressText(150, 300), "正在下载更新：50%");
    EXPECT_EQ(downloadProgressText(300, 300), "正在下载更新：100%");
    EXPECT_EQ(downloadProgressText(4096, 0), "正在下载更新：4 KB");
}

// A self-extracting installer reads its own file again while it runs: the file stays until a
// later start finds nobody holding it.
TEST_F(SoftwareUpdateTest, SelfExtractingInstallerKeepsItsFileWhileItRuns)
{
    const QString dir = home.path();
    const QString target = installerPath();
    // The payload is written aside and renamed, so the test never reads it half-written.
    writeFile(target,
        "#!/bin/sh\n"
        "exec 3<\"$0\"\n"
        "touch '"
            + dir.toUtf8()
            + "/started'\n"
              "while [ ! -e '"
            + dir.toUtf8()
            + "/go' ]; do sleep 0.05; done\n"
              "tail -n 1 \"$0\" > '"
            + dir.toUtf8() + "/payload.part' && mv '" + dir.toUtf8() + "/payload.part' '" + dir.toUtf8()
            + "/payload'\n"
              "exit 0\n"
              "PAYLOAD-LINE\n");
    const InstallerStart start = startInstaller(target);
    ASSERT_TRUE(start.started);
    EXPECT_TRUE(start.program);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dir + "/started"); }, 5000)) << "the installer never ran";
    // A start while it runs leaves the file.
    removeLeftoverInstaller();
    EXPECT_TRUE(QFile::exists(target));
    writeFile(dir + "/go", "");
    ASSERT_TRUE(waitFor([&] { return QFile::exists(dir + "/payload"); }, 5000));
    EXPECT_EQ(readFile(dir + "/payload"), "PAYLOAD-LINE\n");
    // Once it has ended, the next start removes it.
    EXPECT_TRUE(waitFor(
        [&] {
            removeLeftoverInstaller();
            return !QFile::exists(target);
        },
        5000));
}

TEST_F(SoftwareUpdateTest, ProgramsRunAndOtherFilesGoToTheDesktopHandler)
{
    const QString target = installerPath();
    struct Case {
        const char* name;
        QByteArray bytes;
        bool program;
    };
    const Case cases[] = {
        {"ELF", readFile("/bin/true"), true},
        {"script", "#!/bin/sh\nexit 0\n", true},
        {"package", QByteArray("PK\x03\x04", 4) + QByteArray(64, '\0'), false},
        {"text", "echo without an interpreter line\n", false},
    };
    for (const Case& c : cases) {
        QFile::remove(home.path() + "/urls.log");
        writeFile(target, c.bytes);
        const InstallerStart start = startInstaller(target);
        ASSERT_TRUE(start.started) << c.name;
        EXPECT_EQ(start.program, c.program) << c.name;
        EXPECT_EQ(home.lines("urls.log"), c.program ? QStringList() : QStringList{target}) << c.name;
        // The file stays until a start finds nobody holding it.
        EXPECT_TRUE(QFile::exists(target)) << c.name;
        EXPECT_TRUE(waitFor(
            [&] {
                removeLeftoverInstaller();
                return !QFile::exists(target);
            },
            5000))
            << c.name;
    }
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
