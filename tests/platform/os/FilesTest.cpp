// Tests of folders, atomic replacement and text list files.
#include "TestEnv.h"
#include "Exception.h"
#include "atomicfile.h"
#include "folders.h"
#include "inifile.h"
#include "readfile.h"
#include "textlist.h"

#include <QFileInfo>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>

using namespace zuvi::os;

using Folders = HomeTest;

TEST_F(Folders, DataAndAccountFolders)
{
    EXPECT_EQ(dataFolder(), root + "/data/zuvi/");
    EXPECT_EQ(accountFolder("13800138000"), root + "/data/zuvi/13800138000/");
    EXPECT_EQ(accountFolder(""), dataFolder());

    unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(dataFolder(), root + "/.local/share/zuvi/");
    setenv("XDG_DATA_HOME", "relative/path", 1); // not absolute: ignored
    EXPECT_EQ(dataFolder(), root + "/.local/share/zuvi/");
}

TEST_F(Folders, AccountNamesNeverLeaveTheDataFolder)
{
    const QString data = dataFolder();
    for (const QString name : {"..", ".", "../x", "a/b", "a\\b", "50%"}) {
        const QString folder = accountFolder(name);
        EXPECT_TRUE(folder.startsWith(data)) << folder.toStdString();
        const QString inner = folder.mid(data.size());
        EXPECT_EQ(inner.count('/'), 1) << inner.toStdString(); // only the trailing one
        EXPECT_NE(inner, "../");
        EXPECT_NE(inner, "./");
    }
    EXPECT_NE(accountFolder("a/b"), accountFolder("a%2Fb")); // escaping stays one-to-one
    EXPECT_EQ(accountFolder("a.b"), data + "a.b/");
}

TEST_F(Folders, EnsureDirCreatesOneLevelOnly)
{
    EXPECT_FALSE(ensureDir(accountFolder("alice"))); // data folder missing: not created
    EXPECT_FALSE(dirExists(dataFolder()));
    EXPECT_TRUE(ensureDir(dataFolder()));
    EXPECT_TRUE(ensureDir(dataFolder())); // already there
    EXPECT_TRUE(ensureDir(accountFolder("alice")));
    EXPECT_TRUE(dirExists(accountFolder("alice")));
    writeRaw(dataFolder() + "file", "x");
    EXPECT_FALSE(ensureDir(dataFolder() + "file")); // a file in the way

    // A fresh account without the XDG data home: the data folder still comes into being.
    setenv("XDG_DATA_HOME", qPrintable(root + "/fresh/share"), 1);
    EXPECT_FALSE(ensureDir(accountFolder("alice")));
    EXPECT_TRUE(ensureDir(dataFolder()));
    EXPECT_TRUE(dirExists(root + "/fresh/share/zuvi"));
}

TEST_F(Folders, ProgramFolderHoldsTheExecutable)
{
    const QString folder = programFolder();
    EXPECT_TRUE(folder.endsWith('/'));
    EXPECT_TRUE(programPath().startsWith(folder));
    EXPECT_TRUE(QFileInfo(programPath()).isExecutable());
    EXPECT_EQ(toPosixPath("C:\\a\\pic\\t1.bmp"), "C:/a/pic/t1.bmp");
}

using AtomicFile = HomeTest;

TEST_F(AtomicFile, ReplacesContentAndKeepsMode)
{
    const QString path = root + "/f";
    writeFileAtomic(path, "one");
    EXPECT_EQ(readAll(path), "one");
    chmod(qPrintable(path), 0640);
    writeFileAtomic(path, "two");
    EXPECT_EQ(readAll(path), "two");
    struct stat st;
    ASSERT_EQ(stat(qPrintable(path), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    writeFileAtomic(path, "three", 0600, true);
    ASSERT_EQ(stat(qPrintable(path), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden).size(), 1); // no temporary left
}

TEST_F(AtomicFile, FollowsSymbolicLinks)
{
    writeRaw(root + "/real", "old");
    ASSERT_TRUE(QFile::link(root + "/real", root + "/link"));
    writeFileAtomic(root + "/link", "new");
    EXPECT_TRUE(QFileInfo(root + "/link").isSymLink());
    EXPECT_EQ(readAll(root + "/real"), "new");
}

TEST_F(AtomicFile, FailedWritesThrowAndLeaveTheOldFile)
{
    // Missing folder, and a directory where the file should be.
    EXPECT_THROW(writeFileAtomic(root + "/missing/f", "x"), zuvi::Exception);
    ASSERT_TRUE(QDir().mkdir(root + "/dir"));
    try {
        writeFileAtomic(root + "/dir", "x");
        FAIL() << "no exception";
    } catch (const zuvi::Exception& e) {
        EXPECT_TRUE(e.message().contains(root + "/dir"));
        EXPECT_TRUE(e.message().startsWith(QString::fromUtf8("无法写入文件")));
    }
    EXPECT_TRUE(QFileInfo(root + "/dir").isDir());

    // A full disk: the file-size limit makes the write of the new content fail half way.
    const QString path = root + "/list";
    writeRaw(path, "old content");
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    EXPECT_THROW(writeFileAtomic(path, QByteArray(100000, 'n')), zuvi::Exception);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &saved), 0);
    EXPECT_EQ(readAll(path), "old content");
    EXPECT_EQ(QDir(root).entryList(QDir::Files | QDir::Hidden), QStringList{"list"});
}

using TextListFile = HomeTest;

TEST_F(TextListFile, DecodesMarksAndLineBreaks)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
        TextEncoding encoding;
    };
    const QString zhang = QString::fromUtf8("张三=13800138000");
    const Case cases[] = {
        {"", {}, TextEncoding::Ansi},
        {"\r\n", {""}, TextEncoding::Ansi},
        {"a\r\nb\r\n", {"a", "b"}, TextEncoding::Ansi},
        {"a\nb", {"a", "b"}, TextEncoding::Ansi}, // LF only, last line without a break
        {"a\r\n\r\nb\r", {"a", "", "b"}, TextEncoding::Ansi}, // empty line kept, lone CR breaks
        {"\xD5\xC5\xC8\xFD=13800138000\r\n", {zhang}, TextEncoding::Ansi},
        {"\xEF\xBB\xBF", {}, TextEncoding::Utf8},
        {"\xEF\xBB\xBF\xE5\xBC\xA0\xE4\xB8\x89=13800138000\r\nx", {zhang, "x"}, TextEncoding::Utf8},
        {QByteArray("\xFF\xFE\x20\x5F\x09\x4E=\x00\x31\x00\r\x00\n\x00", 14), {QString::fromUtf8("张三=1")},
            TextEncoding::Utf16LE},
        {QByteArray("\xFE\xFF\x5F\x20\x4E\x09\x00\n", 8), {QString::fromUtf8("张三")}, TextEncoding::Utf16BE},
        // Only the mark goes: a U+FEFF right after it is the first character of the text.
        {"\xEF\xBB\xBF\xEF\xBB\xBF"
         "a",
            {QString(QChar(0xFEFF)) + "a"}, TextEncoding::Utf8},
        {QByteArray("\xFF\xFE\xFF\xFE"
                    "a\x00",
             6),
            {QString(QChar(0xFEFF)) + "a"}, TextEncoding::Utf16LE},
        {QByteArray("\xFE\xFF\xFE\xFF\x00"
                    "a",
             6),
            {QString(QChar(0xFEFF)) + "a"}, TextEncoding::Utf16BE},
    };
    for (const Case& c : cases) {
        const TextList list = TextList::decode(c.bytes);
        EXPECT_EQ(list.lines, c.lines) << c.bytes.toHex().toStdString();
        EXPECT_EQ(list.encoding, c.encoding) << c.bytes.toHex().toStdString();
        EXPECT_EQ(TextList::decode(list.encode()).lines, list.lines) << c.bytes.toHex().toStdString();
    }
}

TEST_F(TextListFile, WritesBackInTheEncodingItCameFrom)
{
    const QString zhang = QString::fromUtf8("张三");
    struct Case {
        TextEncoding encoding;
        QByteArray bytes;
    };
    const Case cases[] = {
        {TextEncoding::Ansi, "\xD5\xC5\xC8\xFD\r\nb\r\n"},
        {TextEncoding::Utf8, "\xEF\xBB\xBF\xE5\xBC\xA0\xE4\xB8\x89\r\nb\r\n"},
        {TextEncoding::Utf16LE,
            QByteArray("\xFF\xFE\x20\x5F\x09\x4E\r\x00\n\x00"
                       "b\x00\r\x00\n\x00",
                16)},
        {TextEncoding::Utf16BE,
            QByteArray("\xFE\xFF\x5F\x20\x4E\x09\x00\r\x00\n\x00"
                       "b\x00\r\x00\n",
                16)},
    };
    for (const Case& c : cases) {
        const QString path = root + "/list";
        writeRaw(path, c.bytes);
        TextList list;
        ASSERT_TRUE(list.load(path));
        EXPECT_EQ(list.lines, (QStringList{zhang, "b"}));
        list.lines.append("c");
        list.save(path);
        TextList again;
        ASSERT_TRUE(again.load(path));
        EXPECT_EQ(again.encoding, c.encoding);
        again.lines.removeLast();
        EXPECT_EQ(again.encode(), c.bytes);
    }
    EXPECT_EQ(TextList().encode(), "");
}

// A list GBK cannot wholly hold goes out as marked UTF-8 and comes back whole; one GBK can hold
// keeps its GBK bytes.
TEST_F(TextListFile, TextGbkCannotHoldIsWrittenAsMarkedUtf8)
{
    const QString path = root + "/list";
    struct Case {
        QStringList lines;
        QByteArray bytes;
    };
    const Case cases[] = {
        {{QString::fromUtf8("张三=1"), "b"}, "\xD5\xC5\xC8\xFD=1\r\nb\r\n"},
        {{QString::fromUtf8("张三=1"), QString::fromUtf8("a😀=2")},
            "\xEF\xBB\xBF\xE5\xBC\xA0\xE4\xB8\x89=1\r\na\xF0\x9F\x98\x80=2\r\n"},
        {{QString::fromUtf8("한국=3")}, "\xEF\xBB\xBF\xED\x95\x9C\xEA\xB5\xAD=3\r\n"},
    };
    for (const Case& c : cases) {
        TextList list;
        list.lines = c.lines;
        list.save(path);
        EXPECT_EQ(readAll(path), c.bytes);
        TextList again;
        ASSERT_TRUE(again.load(path));
        EXPECT_EQ(again.lines, c.lines);
    }
}

TEST_F(TextListFile, UnreadableFilesLeaveTheListAlone)
{
    TextList list;
    list.lines = {"keep"};
    list.encoding = TextEncoding::Utf8;
    EXPECT_FALSE(list.load(root + "/missing"));
    EXPECT_FALSE(list.load(root)); // a folder
    EXPECT_EQ(list.lines, QStringList{"keep"});
    EXPECT_EQ(list.encoding, TextEncoding::Utf8);
    EXPECT_THROW(list.save(root + "/missing/list"), zuvi::Exception);
}

// A named pipe, a device or a socket in a file's place is never waited on: it reads as unreadable.
TEST_F(TextListFile, FilesThatAreNotRegularReadAsUnreadable)
{
    const QString fifo = root + "/fifo";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& path : {fifo, QStringLiteral("/dev/zero")}) {
        TextList list;
        list.lines = {"keep"};
        EXPECT_FALSE(list.load(path)) << path.toStdString();
        EXPECT_EQ(list.lines, QStringList{"keep"});
        QByteArray bytes = "keep";
        EXPECT_FALSE(readRegularFile(path, bytes));
        EXPECT_EQ(bytes, "keep");
        EXPECT_FALSE(isRegularFile(path));
    }
    EXPECT_THROW(ensureFile(fifo), zuvi::Exception); // a writer's open does not wait either
    EXPECT_EQ(IniFile(fifo).readString("s", "k", "default"), "default");
    EXPECT_THROW(IniFile(fifo).writeString("s", "k", "v"), zuvi::Exception);
    QByteArray bytes;
    writeRaw(root + "/plain", "a\r\n");
    EXPECT_TRUE(readRegularFile(root + "/plain", bytes));
    EXPECT_EQ(bytes, "a\r\n");
}

// Whatever the process umask (liblinphone sets 077 on its own thread; a desktop gives 022), what
// the program creates in its folders ends with the same modes.
TEST_F(Folders, ModesDoNotDependOnTheUmask)
{
    for (mode_t mask : {022, 077, 0, 0277}) {
        const QString home = root + QString("/umask%1").arg(mask, 0, 8);
        setenv("XDG_DATA_HOME", qPrintable(home + "/share"), 1);
        const mode_t saved = umask(mask);
        const QString account = accountFolder("13800138000");
        const bool made = ensureDir(dataFolder()) && ensureDir(account);
        ensureFile(dataFolder() + "users");
        writeFileAtomic(account + "contact", "a=1\r\n");
        TextList list;
        list.lines = QStringList{"x"};
        list.save(account + "call");
        umask(saved);
        ASSERT_TRUE(made);

        auto modeOf = [](const QString& path) {
            struct stat st;
            return stat(qPrintable(path), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
        };
        const std::string where = "umask " + std::to_string(mask);
        EXPECT_EQ(modeOf(home + "/share"), 0700u) << where; // the XDG data home, made for us
        EXPECT_EQ(modeOf(dataFolder()), 0700u) << where;
        EXPECT_EQ(modeOf(account), 0700u) << where;
        EXPECT_EQ(modeOf(dataFolder() + "users"), 0600u) << where;
        EXPECT_EQ(modeOf(account + "contact"), 0600u) << where;
        EXPECT_EQ(modeOf(account + "call"), 0600u) << where;
    }
}

TEST_F(Folders, StaleTemporariesOfOurNamingGo)
{
    ASSERT_TRUE(ensureDir(dataFolder()));
    const QString data = dataFolder();
    const QString account = accountFolder("13800138000");
    ASSERT_TRUE(ensureDir(account));
    ASSERT_TRUE(QDir().mkpath(account + "deeper"));
    ASSERT_TRUE(QDir().mkpath(data + ".dir.ABC123"));
    const QStringList stale = {data + ".users.a1B2c3", account + ".contact.XyZ789", account + ".login.ini.000000"};
    const QStringList kept = {data + "users", account + "contact", account + ".contact.ABC12",
        account + ".contact.ABC12!", account + "contact.ABC123", account + "..ABC123", account + "deeper/.call.ABC123",
        root + "/data/.x.ABC123"};
    for (const QString& path : stale + kept)
        writeRaw(path, "bytes");
    ASSERT_TRUE(QFile::link(root + "/data/.x.ABC123", account + ".link.ABC123")); // a link is not ours

    EXPECT_EQ(removeStaleTemporaries(data), stale.size());
    for (const QString& path : stale)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    for (const QString& path : kept)
        EXPECT_EQ(readAll(path), "bytes") << path.toStdString();
    EXPECT_TRUE(QFileInfo(account + ".link.ABC123").isSymLink());
    EXPECT_TRUE(dirExists(data + ".dir.ABC123"));
    EXPECT_EQ(removeStaleTemporaries(root + "/nowhere"), 0);
}

// What the program owns and finds wider (a backup restored at 0755/0644, an older build): its
// folders are the user's alone again when it makes sure of them, its files when it rewrites them.
TEST_F(Folders, ExistingFoldersAndRewrittenFilesAreTightened)
{
    auto modeOf = [](const QString& path) {
        struct stat st;
        return stat(qPrintable(path), &st) == 0 ? st.st_mode & 07777 : 0xFFFFu;
    };
    const QString account = accountFolder("13800138000");
    ASSERT_TRUE(QDir().mkpath(account));
    for (const QString& folder : {dataFolder(), account})
        ASSERT_EQ(::chmod(qPrintable(folder), 0755), 0);
    writeRaw(account + "contact", "a=1\r\n");
    writeRaw(account + "zuvi.ini", "[s]\r\nk=1\r\n");
    writeRaw(root + "/other", "x");
    for (const QString& file : {account + "contact", account + "zuvi.ini", root + "/other"})
        ASSERT_EQ(::chmod(qPrintable(file), 0644), 0);

    ASSERT_TRUE(ensureDir(dataFolder()));
    ASSERT_TRUE(ensureDir(account));
    TextList list;
    ASSERT_TRUE(list.load(account + "contact"));
    list.save(account + "contact");
    IniFile(account + "zuvi.ini").writeString("s", "k", "2");
    EXPECT_EQ(modeOf(dataFolder()), 0700u);
    EXPECT_EQ(modeOf(account), 0700u);
    EXPECT_EQ(modeOf(account + "contact"), 0600u);
    EXPECT_EQ(modeOf(account + "zuvi.ini"), 0600u);
    // A folder already narrower keeps its mode; a file the program only read keeps its own.
    ASSERT_EQ(::chmod(qPrintable(account), 0500), 0);
    ASSERT_TRUE(ensureDir(account));
    EXPECT_EQ(modeOf(account), 0500u);
    ::chmod(qPrintable(account), 0700);
    ASSERT_TRUE(list.load(root + "/other"));
    EXPECT_EQ(modeOf(root + "/other"), 0644u);
    // The autostart entry is no private file: written with its own mode as before.
    writeFileAtomic(root + "/entry", "e", 0644);
    writeFileAtomic(root + "/entry", "f", 0644);
    EXPECT_EQ(modeOf(root + "/entry"), 0644u);
}

// A file far larger than what it holds is unreadable, found by its size without reading it
// (sparse files: no disk, no time), and every failed read says why.
TEST_F(TextListFile, LargeFilesAreUnreadableAndEveryFailureSaysWhy)
{
    const QString big = root + "/big";
    writeRaw(big, "");
    ASSERT_EQ(::truncate(qPrintable(big), qint64(2) << 30), 0); // 2 GiB
    const QString fifo = root + "/fifo";
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString closed = root + "/closed";
    writeRaw(closed, "a\r\n");
    ::chmod(qPrintable(closed), 0);
    const bool rootUser = ::geteuid() == 0;
    struct Case {
        QString path;
        qint64 limit;
        const char* reason;
    };
    const Case cases[] = {
        {big, kListFileLimit, "File too large"},
        {big, kSettingsFileLimit, "File too large"},
        {fifo, kListFileLimit, "Not a regular file"},
        {"/dev/null", kListFileLimit, "Not a regular file"},
        {root, kListFileLimit, "Is a directory"},
        {root + "/missing", kListFileLimit, "No such file or directory"},
        {closed, kListFileLimit, rootUser ? nullptr : "Permission denied"},
    };
    for (const Case& c : cases) {
        if (!c.reason)
            continue;
        SCOPED_TRACE(c.path.toStdString());
        QByteArray bytes = "keep";
        QString reason;
        EXPECT_FALSE(readRegularFile(c.path, bytes, c.limit, &reason));
        EXPECT_EQ(bytes, "keep");
        EXPECT_EQ(reason, c.reason);
        TextList list;
        list.lines = {"keep"};
        reason.clear();
        EXPECT_FALSE(list.load(c.path, c.limit, &reason));
        EXPECT_EQ(list.lines, QStringList{"keep"});
        EXPECT_EQ(reason, c.reason);
    }
    // At the bound a file is read; one byte more is not.
    writeRaw(root + "/edge", QByteArray(kSettingsFileLimit, 'a'));
    QByteArray bytes;
    EXPECT_TRUE(readRegularFile(root + "/edge", bytes, kSettingsFileLimit));
    EXPECT_EQ(bytes.size(), kSettingsFileLimit);
    EXPECT_FALSE(readRegularFile(root + "/edge", bytes, kSettingsFileLimit - 1));
    // An INI file of 2 GiB reads as missing and is never replaced.
    EXPECT_EQ(IniFile(big).readString("s", "k", "default"), "default");
    EXPECT_THROW(IniFile(big).writeString("s", "k", "v"), zuvi::Exception);
    EXPECT_EQ(QFileInfo(big).size(), qint64(2) << 30);
}

// A list is read in the first encoding that decodes its bytes whole: the mark's, else GBK, else
// UTF-8; so a rewrite keeps every character. Bytes no encoding decodes are kept aside first.
TEST_F(TextListFile, ListsAreReadInTheEncodingTheirBytesDecodeIn)
{
    const QString zhang = QString::fromUtf8("张三=1");
    const QString miao = QString::fromUtf8("王五 3 秒 2026/01/02 03:04:05");
    const QByteArray zhangGbk = "\xD5\xC5\xC8\xFD=1";
    const QString emoji = QString::fromUtf8("😀秒=2"); // beyond GBK
    struct Case {
        const char* what;
        QByteArray bytes;
        QStringList lines;
        QByteArray rewritten; // after the list is saved unchanged
    };
    const Case cases[] = {
        {"GBK behind a UTF-8 mark", "\xEF\xBB\xBF" + zhangGbk + "\r\n", {zhang}, zhangGbk + "\r\n"},
        {"UTF-8 without a mark", miao.toUtf8() + "\r\n", {miao}, "\xCD\xF5\xCE\xE5 3 \xC3\xEB 2026/01/02 03:04:05\r\n"},
        {"UTF-8 without a mark, beyond GBK", emoji.toUtf8() + "\r\n", {emoji},
            "\xEF\xBB\xBF" + emoji.toUtf8() + "\r\n"},
        {"GBK", zhangGbk + "\r\n", {zhang}, zhangGbk + "\r\n"},
        // GBK whose first bytes look like the UTF-8 mark ("锘俊"): GBK, written back as marked
        // UTF-8, since its GBK would read back as a mark again.
        {"GBK beginning with the mark's bytes", "\xEF\xBB\xBF\xA1\r\n", {QString::fromUtf8("锘俊")},
            "\xEF\xBB\xBF" + QString::fromUtf8("锘俊").toUtf8() + "\r\n"},
        {"UTF-8 behind its mark", "\xEF\xBB\xBF" + zhang.toUtf8() + "\r\n", {zhang},
            "\xEF\xBB\xBF" + zhang.toUtf8() + "\r\n"},
    };
    const QString path = root + "/contact";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writeRaw(path, c.bytes);
        TextList list;
        ASSERT_TRUE(list.load(path));
        EXPECT_TRUE(list.whole);
        EXPECT_EQ(list.lines, c.lines);
        list.save(path);
        EXPECT_EQ(readAll(path), c.rewritten);
        EXPECT_EQ(QDir(root).entryList({"contact.unreadable-*"}, QDir::Files), QStringList());
    }

    // Neither GBK nor UTF-8 (nor the mark's encoding): read as well as it goes; a list read to be
    // written back has the bytes kept aside first.
    for (const QByteArray& bytes :
        {QByteArray("a=1\r\n\xFF\xFF\xFF=2\r\n"), QByteArray("\xEF\xBB\xBF\x81\xFF=3\r\n")}) {
        SCOPED_TRACE(bytes.toHex().toStdString());
        for (const QString& old : QDir(root).entryList({"contact.unreadable-*"}, QDir::Files))
            QFile::remove(root + "/" + old);
        writeRaw(path, bytes);
        TextList list;
        ASSERT_TRUE(list.load(path));
        EXPECT_FALSE(list.whole);
        EXPECT_EQ(QDir(root).entryList({"contact.unreadable-*"}, QDir::Files), QStringList());
        ASSERT_TRUE(list.loadForRewrite(path));
        EXPECT_FALSE(list.whole);
        const QStringList aside = QDir(root).entryList({"contact.unreadable-*"}, QDir::Files);
        ASSERT_EQ(aside.size(), 1);
        list.save(path);
        EXPECT_EQ(readAll(root + "/" + aside[0]), bytes);
        TextList again;
        ASSERT_TRUE(again.loadForRewrite(path));
        EXPECT_TRUE(again.whole);
        EXPECT_EQ(QDir(root).entryList({"contact.unreadable-*"}, QDir::Files).size(), 1);
    }
}
