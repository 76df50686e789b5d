// Tests of the per-user store and the autostart entry.
#include "TestEnv.h"
#include "folders.h"
#include "userstore.h"

#include <QFileInfo>
#include <unistd.h>

#include <QProcess>
#include <QStandardPaths>
#include <sys/stat.h>

using namespace zuvi::os;

namespace {
unsigned modeOf(const QString& path)
{
    struct stat st;
    return stat(qPrintable(path), &st) == 0 ? st.st_mode & 07777 : 0xFFFF;
}
} // namespace

using Store = HomeTest;

TEST_F(Store, KeysAreCreatedOnlyWhenAsked)
{
    Registry reg;
    EXPECT_FALSE(reg.openKey(kProgramKey, false));
    EXPECT_FALSE(reg.isOpen());
    EXPECT_FALSE(reg.valueExists("usr"));
    EXPECT_EQ(reg.readString("usr"), "");
    EXPECT_FALSE(QFile::exists(Registry::storePath()));

    ASSERT_TRUE(reg.openKey(kProgramKey, true));
    EXPECT_EQ(Registry::storePath(), root + "/config/zuvi/store.json");
    EXPECT_EQ(modeOf(Registry::storePath()), 0600u);
    reg.closeKey();
    EXPECT_TRUE(reg.openKey("software\\ZUVI\\", false)); // same key, other spelling
}

TEST_F(Store, ValuesReadWriteDelete)
{
    const QString password = QString::fromUtf8("p\"w=\n密码");
    {
        Registry reg;
        ASSERT_TRUE(reg.openKey(kProgramKey, true));
        reg.writeString("usr", "13800138000");
        reg.writeString("13800138000", password);
        reg.writeString("USR", "13900139000"); // value names ignore letter case
    }
    Registry reg;
    ASSERT_TRUE(reg.openKey(kProgramKey, false));
    EXPECT_EQ(reg.readString("usr"), "13900139000");
    EXPECT_EQ(reg.readString("13800138000"), password);
    EXPECT_FALSE(reg.valueExists("13700137000"));
    EXPECT_TRUE(reg.deleteValue("Usr"));
    EXPECT_FALSE(reg.valueExists("usr"));
    EXPECT_FALSE(reg.deleteValue("usr"));
    EXPECT_TRUE(reg.valueExists("13800138000"));

    Registry other; // keys keep their own values
    ASSERT_TRUE(other.openKey("\\Software\\other", true));
    EXPECT_FALSE(other.valueExists("13800138000"));
}

TEST_F(Store, StoreStaysPrivate)
{
    Registry reg;
    ASSERT_TRUE(reg.openKey(kProgramKey, true));
    reg.writeString("usr", "a");
    EXPECT_EQ(modeOf(Registry::storePath()), 0600u);
    EXPECT_EQ(modeOf(root + "/config/zuvi"), 0700u);
    chmod(qPrintable(Registry::storePath()), 0644);
    EXPECT_EQ(reg.readString("usr"), "a"); // any access narrows the mode again
    EXPECT_EQ(modeOf(Registry::storePath()), 0600u);
    chmod(qPrintable(Registry::storePath()), 0666);
    reg.writeString("usr", "b");
    EXPECT_EQ(modeOf(Registry::storePath()), 0600u);
}

TEST_F(Store, RunValueIsTheAutostartEntry)
{
    const QString entry = root + "/config/autostart/zuvi.desktop";
    Registry reg;
    ASSERT_TRUE(reg.openKey(kRunKey, true));
    EXPECT_FALSE(reg.valueExists("zuvi"));
    EXPECT_FALSE(reg.deleteValue("zuvi"));

    reg.writeString("zuvi", programPath());
    EXPECT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(reg.valueExists("zuvi"));
    EXPECT_EQ(reg.readString("zuvi"), programPath());
    const QByteArray text = readAll(entry);
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\n"));
    EXPECT_TRUE(text.contains("\nType=Application\n"));
    EXPECT_TRUE(text.contains("\nExec=" + programPath().toUtf8() + "\n"));
    // Named and drawn as the launcher is, and valid for the desktop.
    EXPECT_TRUE(text.contains("\nName=Zuvi\nName[zh_CN]=" + QStringLiteral("Zuvi网络电话").toUtf8() + "\nIcon=zuvi\n"));
    if (!QStandardPaths::findExecutable("desktop-file-validate").isEmpty()) {
        EXPECT_EQ(QProcess::execute("desktop-file-validate", {entry}), 0);
    }

    // Paths that need quoting in an Exec line come back unchanged.
    for (const QString path : {"/opt/my apps/zuvi", "/opt/100%/zu\"vi", "/opt/a\\b/$x"}) {
        reg.writeString("zuvi", path);
        EXPECT_EQ(reg.readString("zuvi"), path);
    }
    EXPECT_TRUE(readAll(entry).contains("Exec=\"/opt/a\\\\\\\\b/\\\\$x\"\n"));

    EXPECT_TRUE(reg.deleteValue("zuvi"));
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(reg.valueExists("zuvi"));
    EXPECT_FALSE(QFile::exists(Registry::storePath())); // the Run key lives outside the store
}

TEST_F(Store, UnreadableStoreIsKeptAsideAndNeverOverwritten)
{
    const QString store = Registry::storePath();
    const QByteArray cases[] = {
        "{\"keys\":{\"Software\\\\zuvi\":{\"usr\":\"138", // torn
        "[\"keys\"]", // JSON, but not a store
        "{\"keys\":5}",
        QByteArray("\x00\xff\xfe\x01 garbage", 12),
    };
    for (const QByteArray& bytes : cases) {
        QDir(root + "/config/zuvi").removeRecursively();
        ASSERT_TRUE(QDir().mkpath(root + "/config/zuvi"));
        writeRaw(store, bytes);

        testing::internal::CaptureStderr();
        Registry reg;
        ASSERT_TRUE(reg.openKey(kProgramKey, true)) << bytes.toStdString();
        EXPECT_EQ(reg.readString("usr"), "");
        reg.writeString("usr", "13800138000");
        EXPECT_EQ(reg.readString("usr"), "13800138000");
        const std::string said = testing::internal::GetCapturedStderr();

        const QStringList aside = QDir(root + "/config/zuvi").entryList({"store.json.unreadable-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1) << bytes.toStdString();
        EXPECT_EQ(readAll(root + "/config/zuvi/" + aside[0]), bytes);
        EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
        EXPECT_NE(said.find(aside[0].toStdString()), std::string::npos) << said;
    }

    // A store far larger than one holds (2 GiB, sparse) is unreadable without being read: kept
    // aside as it is, and the store starts empty.
    QDir(root + "/config/zuvi").removeRecursively();
    ASSERT_TRUE(QDir().mkpath(root + "/config/zuvi"));
    writeRaw(store, "");
    ASSERT_EQ(::truncate(qPrintable(store), qint64(2) << 30), 0);
    {
        testing::internal::CaptureStderr();
        Registry reg;
        ASSERT_TRUE(reg.openKey(kProgramKey, true));
        EXPECT_EQ(reg.readString("usr"), "");
        testing::internal::GetCapturedStderr();
        const QStringList aside = QDir(root + "/config/zuvi").entryList({"store.json.unreadable-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        EXPECT_EQ(QFileInfo(root + "/config/zuvi/" + aside[0]).size(), qint64(2) << 30);
    }

    // An empty file holds nothing to lose: it is simply an empty store.
    QDir(root + "/config/zuvi").removeRecursively();
    ASSERT_TRUE(QDir().mkpath(root + "/config/zuvi"));
    writeRaw(store, "");
    Registry reg;
    ASSERT_TRUE(reg.openKey(kProgramKey, true));
    reg.writeString("usr", "a");
    EXPECT_EQ(QDir(root + "/config/zuvi").entryList(QDir::Files), QStringList{"store.json"});
}
