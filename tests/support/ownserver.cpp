#include "support/ownserver.h"

#include <QDir>
#include <QProcess>
#include <QTcpServer>

namespace {
// Runs scripts/fbserver with `args`; true when it succeeded.
bool fbserver(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral("bash"),
            QStringList{sourcePath(QStringLiteral("scripts/fbserver"))} + args);
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        qWarning("fbserver %s: %s", qPrintable(args.join(QLatin1Char(' '))),
                 p.readAllStandardError().constData());
        return false;
    }
    return true;
}
} // namespace

bool OwnServer::start(const QString& name, const QStringList& settings)
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost))
        return false;
    const int port = probe.serverPort();
    probe.close();
    m_dir =
        QDir::cleanPath(TestServer::fromEnvironment().directory + QStringLiteral("/../") + name);
    if (!fbserver(QStringList{QStringLiteral("start"), m_dir, QString::number(port)} + settings)) {
        m_dir.clear();
        return false;
    }
    m_server = TestServer::fromEnvironment(); // the same SYSDBA password
    m_server.host = QStringLiteral("127.0.0.1");
    m_server.port = port;
    m_server.directory = m_dir + QStringLiteral("/db");
    return true;
}

bool OwnServer::stop()
{
    return m_dir.isEmpty() || fbserver({QStringLiteral("stop"), m_dir});
}

bool OwnServer::restart()
{
    return !m_dir.isEmpty() && fbserver({QStringLiteral("restart"), m_dir});
}
