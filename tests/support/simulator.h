#pragma once

#include "data/transport.h"
#include "platform/platformjson.h"
#include "support/platformrequests.h"

#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The throw-away certificates of scripts/test-ca, made once per test
// program in a temporary folder.
class TestCertificates
{
public:
    // Makes them; false (with error()) when the script fails.
    bool make();
    QString error() const { return m_error; }
    // "ca.pem", "server.key"...
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
    QString m_error;
};

// One platform-sim process of the build tree, with its request log in a
// temporary folder of its own. Stopped (killed) when destroyed.
class Simulator
{
public:
    Simulator();
    ~Simulator();
    Simulator(const Simulator&) = delete;
    Simulator& operator=(const Simulator&) = delete;

    // Starts it on 127.0.0.1 with a free port, over HTTPS with the
    // certificate `certificate` ("server" for server.pem and server.key)
    // when `certificates` is given, otherwise over plain HTTP; `extra`
    // goes on its command line. False (with error()) when it does not
    // come up.
    bool start(const TestCertificates* certificates, const QString& certificate = QString(),
               const QStringList& extra = QStringList());
    // Whether start() has it log the requests (the default); a benchmark
    // leaves the writing out of what it measures.
    void setLogging(bool on) { m_logging = on; }
    void stop();
    QString error() const { return m_error; }

    // "https://127.0.0.1:PORT"
    QString baseUrl() const { return m_baseUrl; }
    QString dataDir() const { return m_dir.path(); }

    // The requests logged so far, one object per request.
    QList<QJsonObject> log() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_baseUrl;
    QString m_error;
    bool m_logging = true;
};

// The header values of a logged request, as (name, value) in order.
QList<std::pair<QString, QString>> loggedHeaders(const QJsonObject& entry);
// The value of header `name` (any case) of a logged request; "<none>"
// when it has none.
QString loggedHeader(const QJsonObject& entry, const QString& name);
// The body of a logged request, as it was sent.
QByteArray loggedBody(const QJsonObject& entry);
// The "_dados" object of a logged request's reply.
QJsonObject loggedReplyData(const QJsonObject& entry);
