// The program as a process: single instance, and the automatic login up to the SIP registrations.
#include "LoginHarness.h"

#include "platform/os/userstore.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <signal.h>

using zuvi::test::ServiceSim;
using zuvi::test::TempHome;
using zuvi::test::waitFor;

namespace {

const QString kPhone = QStringLiteral("13800000001");
const QString kPassword = QStringLiteral("zuvi1234");
const QString kSipId = QStringLiteral("80001");

// The softswitch of testbed/ on free ports of its own, without far ends.
class Softswitch {
public:
    explicit Softswitch(const QString& dir)
        : m_dir(dir)
    {
        m_started = QProcess::execute(QStringLiteral(ZUVI_SOURCE_DIR "/testbed/start.sh"),
                        {"--port", "0", "--fixture", QStringLiteral(ZUVI_SIM_FIXTURE), "--no-far-end", m_dir})
            == 0;
        QFile port(m_dir + "/port");
        if (port.open(QIODevice::ReadOnly))
            m_port = port.readAll().trimmed().toInt();
    }
    ~Softswitch()
    {
        if (m_started)
            QProcess::execute(QStringLiteral(ZUVI_SOURCE_DIR "/testbed/stop.sh"), {m_dir});
    }
    bool started() const { return m_started && m_port > 0; }
    QString server() const { return "127.0.0.1:" + QString::number(m_port); }
    // Users of the successful REGISTERs with a non-zero expiry, in order.
    QStringList registered() const
    {
        QStringList users;
        QFile f(m_dir + "/kamailio.log");
        if (!f.open(QIODevice::ReadOnly))
            return users;
        for (const QByteArray& line : f.readAll().split('\n')) {
            const int at = line.indexOf("ZUVI|REGOK|");
            if (at < 0)
                continue;
            const QList<QByteArray> fields = line.mid(at).split('|');
            if (fields.size() > 4 && fields[4] != "0")
                users << QString::fromUtf8(fields[3]);
        }
        return users;
    }

private:
    QString m_dir;
    bool m_started = false;
    int m_port = 0;
};

class Program {
public:
    // The program named, its standard error the test's or the file errorFile.
    void start(const QString& errorFile = {}, const QString& program = QStringLiteral(ZUVI_PROGRAM))
    {
        m_proc.setProgram(program);
        if (errorFile.isEmpty())
            m_proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        else
            m_proc.setStandardErrorFile(errorFile);
        m_proc.start();
        m_proc.waitForStarted(5000);
    }
    ~Program()
    {
        if (m_proc.state() != QProcess::NotRunning) {
            m_proc.kill();
            m_proc.waitForFinished(5000);
        }
    }
    QProcess& process() { return m_proc; }

private:
    QProcess m_proc;
};

// The data folder's file as text ("<missing>" when there is none).
QString fileText(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<missing>");
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The automatic login has run to its end (its last request is CheckPM): the message loop runs.
bool loggedIn(const ServiceSim& sim) { return sim.actions().contains("CheckPM"); }

void rememberAccount()
{
    zuvi::os::Registry reg;
    ASSERT_TRUE(reg.openKey(QString::fromLatin1(zuvi::os::kProgramKey), true));
    reg.writeString("usr", kPhone);
    reg.writeString(kPhone, kPassword);
}

TEST(ProgramTest, SecondInstanceEndsAtOnceWithExitCode1)
{
    TempHome home("zuvi-login-test", TempHome::LogDialogs);
    ServiceSim sim(home.path());
    ASSERT_TRUE(sim.running());
    Program first;
    first.start();
    // The login form has loaded its settings once "users" exists: the lock is held by then.
    ASSERT_TRUE(waitFor([&] { return QFile::exists(home.dataFolder() + "users"); }, 10000));

    QProcess second;
    QElapsedTimer t;
    t.start();
    second.start(QStringLiteral(ZUVI_PROGRAM), {});
    ASSERT_TRUE(second.waitForFinished(5000));
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_TRUE(home.messages().isEmpty());
    EXPECT_EQ(first.process().state(), QProcess::Running);
}

TEST(ProgramTest, AutomaticLoginRegistersBothAccountsAtTheSoftswitch)
{
    TempHome home("zuvi-login-test", TempHome::LogDialogs);
    Softswitch softswitch(home.path() + "/testbed");
    ASSERT_TRUE(softswitch.started());
    ServiceSim sim(home.path(), softswitch.server());
    ASSERT_TRUE(sim.running());
    rememberAccount();

    Program program;
    program.start();
    // First the account name's registration (after Login), then the fetched SIP id's.
    ASSERT_TRUE(waitFor([&] { return softswitch.registered().size() >= 2; }, 20000))
        << softswitch.registered().join(",").toStdString();
    EXPECT_EQ(softswitch.registered().mid(0, 2), (QStringList{kPhone, kSipId}));
    EXPECT_EQ(sim.actions(), (QStringList{"softversion", "RandCode", "Login", "CheckPM"}));
    EXPECT_TRUE(home.messages().isEmpty()) << home.messages().join(" | ").toStdString();
    EXPECT_TRUE(QFile::exists(home.dataFolder() + kPhone + "/login.ini"));
}

// A copy of the program in a folder of its own beside its "pic" folder (linked), and, when asked,
// forms/ and skins/ folders of broken files, as an edited or older installation might leave them.
QString programCopy(const TempHome& home, bool strayFolders)
{
    const QString bin = QFileInfo(QStringLiteral(ZUVI_PROGRAM)).path();
    const QString dir = home.path() + "/bin";
    QDir().mkpath(dir);
    QFile::link(bin + "/pic", dir + "/pic");
    if (strayFolders) {
        for (const char* file : {"forms/LoginForm.form", "forms/MainWindow.form", "forms/UpdatePrompt.form",
                 "skins/form1_bg.bmp", "skins/form2_bg.bmp"}) {
            QDir().mkpath(QFileInfo(dir + "/" + file).path());
            writeFile(dir + "/" + file, "TBroken {\n");
        }
    }
    QFile::copy(QStringLiteral(ZUVI_PROGRAM), dir + "/zuvi");
    QFile::setPermissions(dir + "/zuvi", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return dir + "/zuvi";
}

TEST(ProgramTest, LayoutsAndSkinsAreThePrograms)
{
    // Every window is built (the automatic login ends in the main window) from the layouts and
    // skins compiled into the program, whatever lies beside it.
    for (const bool stray : {false, true}) {
        SCOPED_TRACE(stray ? "broken forms/ and skins/ beside the program" : "no forms/ or skins/ beside the program");
        TempHome home("zuvi-login-test", TempHome::LogDialogs);
        ServiceSim sim(home.path());
        ASSERT_TRUE(sim.running());
        rememberAccount();
        Program program;
        program.start({}, programCopy(home, stray));
        ASSERT_TRUE(waitFor([&] { return loggedIn(sim); }, 20000))
            << sim.actions().join(",").toStdString() << " | " << home.messages().join(" | ").toStdString();
        EXPECT_EQ(program.process().state(), QProcess::Running);
        EXPECT_TRUE(home.messages().isEmpty()) << home.messages().join(" | ").toStdString();
    }
}

TEST(ProgramTest, SessionSignalsEndTheRunAsTheExitMenuDoes)
{
    const QString contacts = QStringLiteral("张三=13900000001\r\n");
    const struct {
        int signal;
        bool remembered; // logged in automatically, or still at the login form
    } cases[] = {{SIGTERM, true}, {SIGHUP, true}, {SIGINT, true}, {SIGTERM, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(strsignal(c.signal) + std::string(c.remembered ? ", logged in" : ", at the login form"));
        TempHome home("zuvi-login-test", TempHome::LogDialogs);
        ServiceSim sim(home.path());
        ASSERT_TRUE(sim.running());
        const QString folder = home.dataFolder() + (c.remembered ? kPhone + "/" : QString());
        if (c.remembered) {
            rememberAccount();
            writeFile(folder + "contact", contacts.toUtf8());
        }
        Program program;
        program.start();
        const auto started = [&] { return c.remembered ? loggedIn(sim) : QFile::exists(home.dataFolder() + "users"); };
        ASSERT_TRUE(waitFor(started, 20000)) << sim.actions().join(",").toStdString();
        kill(pid_t(program.process().processId()), c.signal);
        ASSERT_TRUE(program.process().waitForFinished(20000));
        EXPECT_EQ(program.process().exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(program.process().exitCode(), 0);
        // The shut-down of "退出": the account's files written, then Logout.
        EXPECT_EQ(sim.actions().value(sim.actions().size() - 1), "Logout") << sim.actions().join(",").toStdString();
        EXPECT_TRUE(fileText(folder + "zuvi.ini").contains("[vol1]")) << fileText(folder + "zuvi.ini").toStdString();
        if (c.remembered) {
            EXPECT_EQ(fileText(folder + "contact"), contacts);
        }
        EXPECT_TRUE(home.messages().isEmpty()) << home.messages().join(" | ").toStdString();
    }
}

TEST(ProgramTest, FailedWriteAtShutDownSkipsNoOtherWrite)
{
    TempHome home("zuvi-login-test", TempHome::LogDialogs);
    ServiceSim sim(home.path());
    ASSERT_TRUE(sim.running());
    rememberAccount();
    Program program;
    const QString errors = home.path() + "/stderr.log";
    program.start(errors);
    ASSERT_TRUE(waitFor([&] { return loggedIn(sim); }, 20000)) << sim.actions().join(",").toStdString();
    // A folder where "contact" was; the other two files gone, so their writes show.
    const QString folder = home.dataFolder() + kPhone + "/";
    ASSERT_TRUE(QFile::remove(folder + "contact"));
    ASSERT_TRUE(QDir().mkdir(folder + "contact"));
    QFile::remove(folder + "call");
    QFile::remove(folder + "zuvi.ini");
    kill(pid_t(program.process().processId()), SIGTERM);
    ASSERT_TRUE(program.process().waitForFinished(20000));
    EXPECT_EQ(program.process().exitCode(), 0);
    // The session ended: the failure is a line on standard error, not a box.
    EXPECT_TRUE(home.messages().isEmpty()) << home.messages().join(" | ").toStdString();
    const QStringList lines = fileText(errors).split('\n').filter(QStringLiteral("无法写入文件"));
    ASSERT_EQ(lines.size(), 1) << fileText(errors).toStdString();
    EXPECT_EQ(lines[0], "zuvi: 无法写入文件 " + folder + "contact");
    EXPECT_TRUE(QFile::exists(folder + "call"));
    EXPECT_TRUE(fileText(folder + "zuvi.ini").contains("[vol2]"));
    EXPECT_EQ(sim.actions().value(sim.actions().size() - 1), "Logout");
}

} // namespace

int main(int argc, char** argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
