// Tests of the core contact list: lines split at the first "=", finding, editing, the merge and the file.
#include "TempHome.h"
#include "client/core/AccountFiles.h"
#include "client/core/ContactList.h"
#include "platform/os/Exception.h"
#include "platform/os/folders.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

using zuvi::client::AccountFiles;
using zuvi::client::ContactList;
using zuvi::client::RestoredContact;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {

QString u(const char* utf8) { return QString::fromUtf8(utf8); }

TEST(ContactList, LinesSplitAtTheFirstEquals)
{
    struct Case {
        QString line, name, number;
    } cases[] = {
        {u("张三=13800000000"), u("张三"), u("13800000000")},
        {u("x=y=z"), u("x"), u("y=z")},
        {u("13800000000"), QString(), u("13800000000")}, // no "=": the whole line is the number
        {u("=137"), QString(), u("137")},
        {u("b="), u("b"), QString()},
        {QString(), QString(), QString()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ContactList::nameOf(c.line), c.name) << c.line.toStdString();
        EXPECT_EQ(ContactList::numberOf(c.line), c.number) << c.line.toStdString();
    }
}

TEST(ContactList, FindsByNumberByTextAndByLine)
{
    const ContactList list({u("a=139"), u("b=1390"), u("c"), u("b=1390"), u("d=")});
    EXPECT_EQ(list.findByNumber("1390"), 2);
    EXPECT_EQ(list.findByNumber("139"), 1);
    EXPECT_EQ(list.findByNumber("c"), 3); // a line without "=" is all number
    EXPECT_EQ(list.findByNumber(""), 0); // never the empty number of "d="
    EXPECT_EQ(list.findByNumber("13"), 0);
    EXPECT_EQ(list.findContaining("390"), 2);
    EXPECT_EQ(list.findContaining(""), 0);
    EXPECT_EQ(list.findContaining("x"), 0);
    EXPECT_EQ(list.findLine("b=1390", 4), 4); // the row still holds it
    EXPECT_EQ(list.findLine("b=1390", 1), 2); // it moved: its first place
    EXPECT_EQ(list.findLine("b=1390", 9), 2);
    EXPECT_EQ(list.findLine("e=1", 1), 0);
}

TEST(ContactList, ReplaceAddAndRemoveTouchOneRow)
{
    const QStringList five{u("a=1"), u("b=2"), u("c=3"), u("d=4"), u("e=5")};
    // Malformed lines stay where they are: empty, without "=", empty number or name, "=" in the number.
    const QStringList odd{u("a=1"), QString(), u("abc"), u("b="), u("=137"), u("x=y=z")};
    struct Case {
        QStringList lines;
        int row;
        QStringList result;
    } cases[] = {
        {five, 3, {u("a=1"), u("b=2"), u("新=9"), u("d=4"), u("e=5")}},
        {five, 1, {u("新=9"), u("b=2"), u("c=3"), u("d=4"), u("e=5")}},
        {five, 5, {u("a=1"), u("b=2"), u("c=3"), u("d=4"), u("新=9")}},
        {five, 6, five},
        {five, 0, five},
        {{}, 1, {}},
        {odd, 4, {u("a=1"), QString(), u("abc"), u("新=9"), u("=137"), u("x=y=z")}},
        {odd, 6, {u("a=1"), QString(), u("abc"), u("b="), u("=137"), u("新=9")}},
    };
    for (const Case& c : cases) {
        ContactList list(c.lines);
        EXPECT_EQ(list.replace(c.row, u("新"), u("9")), c.row >= 1 && c.row <= c.lines.size()) << "row " << c.row;
        EXPECT_EQ(list.lines(), c.result) << "row " << c.row;
    }
    ContactList list(five);
    EXPECT_EQ(list.add(u("王五"), u("13900000005")), 6);
    EXPECT_TRUE(list.remove(2));
    EXPECT_FALSE(list.remove(0));
    EXPECT_FALSE(list.remove(6));
    EXPECT_EQ(list.lines(), (QStringList{u("a=1"), u("c=3"), u("d=4"), u("e=5"), u("王五=13900000005")}));
}

TEST(ContactList, SortDropsLinesWithoutNameOrNumberAndMergeAppends)
{
    ContactList list({u("b=2"), u("abc"), u("a=1"), u("=3"), u("c="), QString(), u("x=y=z")});
    list.sort();
    EXPECT_EQ(list.lines(), (QStringList{u("a=1"), u("b=2"), u("x=y=z")}));
    const QList<RestoredContact> added
        = list.merge({{u("a"), u("1")}, {u("d"), u("4")}, {u(""), u("5")}, {u("d"), u("4")}});
    EXPECT_EQ(added, (QList<RestoredContact>{{u("d"), u("4")}}));
    EXPECT_EQ(list.lines(), (QStringList{u("a=1"), u("b=2"), u("x=y=z"), u("d=4")}));
}

// The account's file: made empty when missing, read and written in the encoding it came in.
TEST(ContactList, LoadsAndSavesTheAccountFile)
{
    zuvi::test::TempHome home("zuvi-contact-list");
    const AccountFiles files(u("13800000001"));
    zuvi::os::ensureDir(zuvi::os::dataFolder());
    ContactList empty = ContactList::load(files);
    EXPECT_EQ(empty.count(), 0);
    ASSERT_TRUE(QFile::exists(files.contacts()));

    ContactList list({u("张三=1")});
    list.save(files);
    QFile f(files.contacts());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xD5\xC5\xC8\xFD=1\r\n"));
    f.close();

    // A name GBK cannot hold survives the round trip (the file turns to marked UTF-8).
    list.add(u("😀"), u("2"));
    list.save(files);
    const ContactList again = ContactList::load(files);
    EXPECT_EQ(again.lines(), list.lines());
    EXPECT_EQ(again.encoding(), zuvi::os::TextEncoding::Utf8);

    QFile::remove(files.contacts());
    ASSERT_TRUE(QFile::exists(files.folder()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(files.contacts()).constData(), 0600), 0);
    EXPECT_THROW(ContactList::load(files), zuvi::Exception);
}

// A contact file far larger than an address book is unreadable without being read; GBK behind a
// UTF-8 mark is read as GBK; bytes no encoding decodes are kept aside before a rewrite.
TEST(ContactList, LargeMislabelledAndUndecodableFiles)
{
    zuvi::test::TempHome home("zuvi-contact-list-files");
    const AccountFiles files(u("13800000001"));
    zuvi::os::ensureDir(zuvi::os::dataFolder());
    zuvi::os::ensureDir(files.folder());
    const auto write = [&](const QByteArray& bytes) {
        QFile f(files.contacts());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    write("");
    ASSERT_EQ(::truncate(QFile::encodeName(files.contacts()).constData(), qint64(512) << 20), 0);
    try {
        ContactList::load(files);
        ADD_FAILURE() << "a contact file of 512 MiB was read";
    } catch (const zuvi::Exception& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Cannot open file \"%1\". File too large").arg(files.contacts()));
    }

    write("\xEF\xBB\xBF\xD5\xC5\xC8\xFD=1\r\n");
    ContactList list = ContactList::load(files);
    EXPECT_EQ(list.lines(), QStringList{u("张三=1")});
    list.save(files);
    QFile f(files.contacts());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("\xD5\xC5\xC8\xFD=1\r\n"));
    f.close();

    write("\xD5\xC5\xFF=1\r\n");
    ContactList::load(files).save(files);
    const QStringList aside = QDir(files.folder()).entryList({"contact.unreadable-*"}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(files.folder() + aside[0]);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), QByteArray("\xD5\xC5\xFF=1\r\n"));
}

} // namespace
