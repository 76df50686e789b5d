// Login tests: private home folders, the service simulator as a process, and its request log.
#pragma once

#include "TempHome.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QUrlQuery>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace zuvi::test {

inline bool waitFor(const std::function<bool()>& pred, int ms = 5000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        if (pred())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pred();
}

// A request seen by the simulator: its action ("RandCode", "Login" ...) and query parameters.
struct SimRequest {
    QString action;
    QUrlQuery query;
    QString param(const QString& name, QUrl::ComponentFormattingOptions f = QUrl::PrettyDecoded) const
    {
        return query.queryItemValue(name, f);
    }
};

// The service simulator on a free loopback port, with a fixture whose SIP server is `sipServer`
// (and whatever `edit` changes in it).
class ServiceSim {
public:
    explicit ServiceSim(const QString& workDir, const QString& sipServer = QStringLiteral("127.0.0.1:5399"),
        const std::function<void(QJsonObject&)>& edit = {})
    {
        QFile in(QStringLiteral(ZUVI_SIM_FIXTURE));
        in.open(QIODevice::ReadOnly);
        QJsonObject root = QJsonDocument::fromJson(in.readAll()).object();
        root["sip_server"] = sipServer;
        if (edit)
            edit(root);
        m_fixture = workDir + "/accounts.json";
        QFile out(m_fixture);
        out.open(QIODevice::WriteOnly);
        out.write(QJsonDocument(root).toJson());
        out.close();
        m_pid = spawn(ZUVI_SIM_EXE, {"--port", "0", "--fixture", m_fixture.toStdString()}, &m_out);
        QByteArray first;
        for (int i = 0; i < 100 && m_out >= 0 && !first.contains('\n'); ++i)
            first += readSome(m_out, 100);
        QRegularExpressionMatch m = QRegularExpression("listening on ([0-9.]+:[0-9]+)").match(QString::fromUtf8(first));
        if (m.hasMatch())
            m_host = m.captured(1);
        qputenv("ZUVI_API_HOST", m_host.toLocal8Bit());
        qputenv("ZUVI_API2_HOST", m_host.toLocal8Bit());
        qputenv("ZUVI_SITE_ROOT", QByteArray("http://site.test"));
    }
    ~ServiceSim()
    {
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            close(m_out);
    }
    ServiceSim(const ServiceSim&) = delete;
    ServiceSim& operator=(const ServiceSim&) = delete;
    bool running() const { return !m_host.isEmpty(); }
    const QString& host() const { return m_host; }

    // GET on the simulator's control paths ("/_sim/fault?action=RandCode&mode=refuse&count=2").
    QByteArray control(const QString& pathAndQuery) const
    {
        int out = -1;
        const pid_t pid
            = spawn("curl", {"-s", "--max-time", "5", ("http://" + m_host + pathAndQuery).toStdString()}, &out);
        QByteArray reply;
        if (pid > 0) {
            for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(6);
                 std::chrono::steady_clock::now() < end;) {
                const QByteArray more = readSome(out, 100);
                if (more.isNull())
                    break;
                reply += more;
            }
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
        if (out >= 0)
            close(out);
        return reply;
    }
    void fault(const QString& action, const QString& mode, int count = 0) const
    {
        QString q = "/_sim/fault?action=" + action + "&mode=" + mode;
        if (count > 0)
            q += "&count=" + QString::number(count);
        control(q);
    }
    QList<SimRequest> requests() const
    {
        QList<SimRequest> out;
        for (const QByteArray& line : control("/_sim/log").split('\n')) {
            if (line.trimmed().isEmpty())
                continue;
            QJsonObject o = QJsonDocument::fromJson(line).object();
            SimRequest r;
            r.query = QUrlQuery(o["query"].toString());
            r.action = r.query.queryItemValue("r").mid(3);
            out.push_back(r);
        }
        return out;
    }
    QStringList actions() const
    {
        QStringList a;
        for (const SimRequest& r : requests())
            a << r.action;
        return a;
    }

private:
    // Starts a program (found on PATH) with its standard output on a pipe (*out) and its error
    // output discarded. posix_spawn, not QProcess: Qt starts children with clone(CLONE_VM), after
    // which ThreadSanitizer's clone interceptor leaves the calling thread's interceptors off, so
    // every lock the test's main thread takes later goes unseen and is reported as a race.
    static pid_t spawn(const std::string& program, const std::vector<std::string>& args, int* out)
    {
        int fds[2];
        *out = -1;
        if (pipe2(fds, O_CLOEXEC) != 0)
            return -1;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        if (posix_spawnp(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(fds[1]);
        if (pid > 0)
            *out = fds[0];
        else
            close(fds[0]);
        return pid;
    }
    // What the pipe has within `ms`: empty when nothing came, null at its end.
    static QByteArray readSome(int fd, int ms)
    {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, ms) <= 0)
            return QByteArray("");
        char buf[4096];
        const ssize_t n = read(fd, buf, sizeof buf);
        return n > 0 ? QByteArray(buf, int(n)) : QByteArray();
    }

    pid_t m_pid = -1;
    int m_out = -1;
    QString m_fixture;
    QString m_host;
};

} // namespace zuvi::test
