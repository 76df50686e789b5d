// Tests of the single-instance lock and the shell service, with real processes.
#include "TestEnv.h"
#include "folders.h"
#include "processes.h"
#include "shell.h"
#include "singleinstance.h"

#include <QElapsedTimer>
#include <QCoreApplication>
#include <QProcess>
#include <QThread>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/wait.h>

using namespace zuvi::os;

namespace {

QString helper() { return programFolder() + "zuvi_os_lock_helper"; }

// Starts the helper and waits for its "held"/"busy" line.
QString startHelper(QProcess& p, const QStringList& args)
{
    p.start(helper(), args);
    if (!p.waitForStarted(5000))
        return "not started";
    QString out;
    while (!out.contains("held") && !out.contains("busy") && p.waitForReadyRead(5000))
        out += QString::fromUtf8(p.readAll());
    return out;
}

bool alive(qint64 pid)
{
    if (::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid)); // a zombie is not alive
    return !(stat.open(QIODevice::ReadOnly) && stat.readAll().contains(") Z "));
}

} // namespace

using SingleInstance = HomeTest;

TEST_F(SingleInstance, SecondProcessIsRefusedAndADeadHolderBlocksNothing)
{
    QProcess first;
    ASSERT_TRUE(startHelper(first, {"zuvi5"}).contains("held"));
    EXPECT_TRUE(QFile::exists(root + "/data/zuvi/zuvi5.lock"));

    QProcess second;
    EXPECT_TRUE(startHelper(second, {"zuvi5"}).contains("busy"));
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_EQ(second.exitCode(), 1);

    QProcess otherName;
    EXPECT_TRUE(startHelper(otherName, {"other"}).contains("held"));
    otherName.kill();
    otherName.waitForFinished();

    first.kill(); // a crash: the lock file stays, the lock does not
    first.waitForFinished();
    EXPECT_TRUE(QFile::exists(root + "/data/zuvi/zuvi5.lock"));
    EXPECT_TRUE(acquireSingleInstance("zuvi5"));
    EXPECT_TRUE(acquireSingleInstance("zuvi5")); // again in the same process

    QProcess third;
    EXPECT_TRUE(startHelper(third, {"zuvi5"}).contains("busy"));
    third.waitForFinished(5000);
}

TEST_F(SingleInstance, ProgramsStartedByTheHolderDoNotKeepTheLock)
{
    QProcess holder;
    const QString out = startHelper(holder, {"zuvi5", "spawn"});
    ASSERT_TRUE(out.contains("held"));
    const qint64 child = out.section("child ", 1).section('\n', 0, 0).toLongLong();
    holder.kill();
    holder.waitForFinished();
    ASSERT_GT(child, 0);
    EXPECT_TRUE(alive(child));
    EXPECT_TRUE(acquireSingleInstance("zuvi5"));
    ::kill(pid_t(child), SIGKILL);
}

// The lock belongs to the data folder: copies started with and without a runtime folder (or with
// a relative one) still meet, and nothing of it lies in /tmp where another account could plant it.
TEST_F(SingleInstance, CopiesOnOneDataFolderMeetWhateverTheirRuntimeFolder)
{
    const QString name = QStringLiteral("zuvi-test-%1").arg(QCoreApplication::applicationPid());
    const QString tmpLock = QStringLiteral("/tmp/%1-%2.lock").arg(name).arg(getuid());
    QProcess first;
    ASSERT_TRUE(startHelper(first, {name}).contains("held"));
    for (const char* runtime : {"", "relative/run", "/no-such-folder"}) {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (*runtime)
            env.insert("XDG_RUNTIME_DIR", runtime);
        else
            env.remove("XDG_RUNTIME_DIR");
        second.setProcessEnvironment(env);
        EXPECT_TRUE(startHelper(second, {name}).contains("busy")) << runtime;
        second.waitForFinished(5000);
    }
    EXPECT_TRUE(QFile::exists(root + "/data/zuvi/" + name + ".lock"));
    EXPECT_FALSE(QFile::exists(tmpLock));

    // Another data folder is another program's: its lock is its own.
    QProcess other;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("XDG_DATA_HOME", root + "/data2");
    other.setProcessEnvironment(env);
    EXPECT_TRUE(startHelper(other, {name}).contains("held"));
    other.kill();
    other.waitForFinished();
    first.kill();
    first.waitForFinished();
}

// Only a lock held by another process means another copy: where locking itself fails (no lock
// service on a network home, a disk error) the program starts, and one line on stderr says so.
TEST_F(SingleInstance, ALockThatCannotBeTakenDoesNotStopTheStart)
{
    for (const int error : {ENOLCK, EIO, EINVAL}) {
        SCOPED_TRACE(error);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("LD_PRELOAD", QStringLiteral(ZUVI_FLOCK_FAILURE));
        env.insert("ZUVI_TEST_FLOCK_ERRNO", QString::number(error));
        // A sanitized build's runtime must come first; the preload only replaces flock.
        env.insert("ASAN_OPTIONS", env.value("ASAN_OPTIONS") + ":verify_asan_link_order=0");
        p.setProcessEnvironment(env);
        EXPECT_TRUE(startHelper(p, {"zuvi5"}).contains("held unchecked"));
        p.kill();
        p.waitForFinished();
        const QStringList err = QString::fromLocal8Bit(p.readAllStandardError()).split('\n', Qt::SkipEmptyParts);
        ASSERT_EQ(err.size(), 1) << err.join('|').toStdString();
        EXPECT_TRUE(err[0].contains("zuvi5.lock") && err[0].contains(QString::fromLocal8Bit(std::strerror(error))))
            << err[0].toStdString();
    }
    // A lock held by another copy still refuses the start, with nothing on stderr.
    QProcess first, second;
    const QString out = startHelper(first, {"zuvi5"});
    ASSERT_TRUE(out.contains("held"));
    EXPECT_FALSE(out.contains("unchecked"));
    EXPECT_TRUE(startHelper(second, {"zuvi5"}).contains("busy"));
    second.waitForFinished(5000);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(second.readAllStandardError().isEmpty());
    first.kill();
    first.waitForFinished();
}

using Shell = HomeTest;

TEST_F(Shell, OpenUrlOpensWebAddressesOnly)
{
    const QString log = root + "/urls";
    setenv("ZUVI_OPEN_URL_LOG", qPrintable(log), 1);
    struct Case {
        const char* link;
        const char* opened; // nullptr: refused
    };
    const Case cases[] = {
        {"http://www.zuvi.example/pay.html", "http://www.zuvi.example/pay.html"},
        {"http://www.zuvi.example/?q=\xE4\xB8\xAD", "http://www.zuvi.example/?q=\xE4\xB8\xAD"},
        {"HTTPS://www.zuvi.example/help/index.html", "HTTPS://www.zuvi.example/help/index.html"},
        // No scheme: opened as http.
        {"www.zuvi.example", "http://www.zuvi.example"}, {"www.zuvi.example/p?a=1", "http://www.zuvi.example/p?a=1"},
        {"www.zuvi.example:8080/p", "http://www.zuvi.example:8080/p"}, {"localhost:8090", "http://localhost:8090"},
        {"//www.zuvi.example/p", "http://www.zuvi.example/p"},
        // Every other scheme, and what names no host, stays refused.
        {"", nullptr}, {"/etc/passwd", nullptr}, {"file:///etc/passwd", nullptr}, {"FILE:/etc/passwd", nullptr},
        {"javascript:x", nullptr}, {"javascript:alert(1)", nullptr}, {"mailto:a@zuvi.example", nullptr},
        {"ftp://www.zuvi.example/f", nullptr}, {"data:text/html,x", nullptr}, {"C:\\Windows\\notepad.exe", nullptr},
        {"www.zuvi.example:x/p", nullptr}, // reads as the scheme "www.zuvi.example"
    };
    QByteArray expected;
    for (const Case& c : cases) {
        EXPECT_EQ(openUrl(QString::fromUtf8(c.link)), c.opened != nullptr) << c.link;
        if (c.opened)
            expected += QByteArray(c.opened) + '\n';
    }
    EXPECT_EQ(readAll(log), expected);
}

TEST_F(Shell, StartProgramRunsExecutablesOnly)
{
    const QString script = root + "/installer";
    writeRaw(script, "#!/bin/sh\ntouch \"$1\"\n");
    EXPECT_FALSE(startProgram(script, {root + "/ran"})); // not executable yet
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(startProgram(script, {root + "/ran"}));
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(root + "/ran") && t.elapsed() < 5000)
        QThread::msleep(20);
    EXPECT_TRUE(QFile::exists(root + "/ran"));
    EXPECT_FALSE(startProgram(root + "/missing"));
    EXPECT_FALSE(startProgram(root)); // a folder
}

TEST_F(Shell, RunAndWaitWaitsAndIsBounded)
{
    EXPECT_TRUE(runAndWait("/bin/sh", {"-c", "echo out; echo err >&2; exit 3"}));
    EXPECT_FALSE(runAndWait(root + "/missing", {}));

    const QString file = root + "/done";
    EXPECT_TRUE(runAndWait("/bin/sh", {"-c", "sleep 0.2; touch \"$0\"", file}));
    EXPECT_TRUE(QFile::exists(file)); // it waited for the end

    // A hanging helper and the program it started are both killed at the bound.
    const QString pidFile = root + "/pid";
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(runAndWait("/bin/sh", {"-c", "sleep 60 & echo $! > \"$0\"; wait", pidFile}, 500));
    EXPECT_LT(t.elapsed(), 10000);
    const qint64 grandchild = readAll(pidFile).trimmed().toLongLong();
    ASSERT_GT(grandchild, 0);
    QThread::msleep(200);
    EXPECT_FALSE(alive(grandchild));
}

using Processes = HomeTest;

TEST_F(Processes, FileInUseWhileAProcessHoldsItOpenOrRunsIt)
{
    const QString file = root + "/held";
    EXPECT_FALSE(fileInUse(file)) << "missing";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    EXPECT_FALSE(fileInUse(file)) << "nobody holds it";
    QProcess reader; // holds it as its standard input
    reader.setStandardInputFile(file);
    reader.start("/bin/sleep", {"30"});
    ASSERT_TRUE(reader.waitForStarted(5000));
    EXPECT_TRUE(fileInUse(file));
    reader.kill();
    ASSERT_TRUE(reader.waitForFinished(5000));
    EXPECT_FALSE(fileInUse(file)) << "its holder has ended";

    // A program is held by the process that runs it, under another name too.
    const QString program = root + "/prog";
    ASSERT_TRUE(QFile::copy("/bin/sleep", program));
    QProcess runner;
    runner.start(program, {"30"});
    ASSERT_TRUE(runner.waitForStarted(5000));
    const QString moved = root + "/prog-moved";
    ASSERT_TRUE(QFile::rename(program, moved));
    EXPECT_TRUE(fileInUse(moved));
    runner.kill();
    ASSERT_TRUE(runner.waitForFinished(5000));
    EXPECT_FALSE(fileInUse(moved));
}
