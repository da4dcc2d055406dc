#include "support/simulator.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

using namespace Qt::StringLiterals;

bool TestCertificates::make()
{
    if (!m_dir.isValid()) {
        m_error = u"no temporary folder"_s;
        return false;
    }
    QProcess script;
    script.setProcessChannelMode(QProcess::MergedChannels);
    script.start(QStringLiteral(TEST_CA_SCRIPT), {m_dir.path()});
    if (!script.waitForFinished(30000) || script.exitStatus() != QProcess::NormalExit ||
        script.exitCode() != 0) {
        m_error = u"scripts/test-ca failed: "_s + QString::fromLocal8Bit(script.readAll()) +
                  script.errorString();
        return false;
    }
    return true;
}

Simulator::Simulator()
{
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
}

Simulator::~Simulator()
{
    stop();
}

bool Simulator::start(const TestCertificates* certificates, const QString& certificate,
                      const QStringList& extra)
{
    QStringList args = {u"--listen"_s, u"127.0.0.1:0"_s};
    if (m_logging)
        args << u"--log"_s << m_dir.filePath(u"requests.jsonl"_s);
    if (certificates) {
        args << u"--cert"_s << certificates->file(certificate + u".pem"_s) << u"--key"_s
             << certificates->file(certificate + u".key"_s);
    }
    args << extra;
    m_process.start(QStringLiteral(PLATFORM_SIM_PATH), args);
    if (!m_process.waitForStarted(10000)) {
        m_error = u"platform-sim did not start: "_s + m_process.errorString();
        return false;
    }
    while (!m_process.canReadLine()) {
        if (!m_process.waitForReadyRead(10000)) {
            m_error = u"platform-sim printed no address: "_s +
                      QString::fromLocal8Bit(m_process.readAllStandardError());
            stop();
            return false;
        }
    }
    m_baseUrl = QString::fromUtf8(m_process.readLine()).trimmed();
    return true;
}

void Simulator::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(10000);
}

QList<QJsonObject> Simulator::log() const
{
    QList<QJsonObject> entries;
    QFile file(m_dir.filePath(u"requests.jsonl"_s));
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (!line.trimmed().isEmpty())
            entries << QJsonDocument::fromJson(line).object();
    return entries;
}

QList<std::pair<QString, QString>> loggedHeaders(const QJsonObject& entry)
{
    QList<std::pair<QString, QString>> headers;
    for (const QJsonValue& pair : entry.value(u"headers"_s).toArray())
        headers.append({pair.toArray().at(0).toString(), pair.toArray().at(1).toString()});
    return headers;
}

QString loggedHeader(const QJsonObject& entry, const QString& name)
{
    for (const auto& [n, value] : loggedHeaders(entry))
        if (n.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return u"<none>"_s;
}

QByteArray loggedBody(const QJsonObject& entry)
{
    return QByteArray::fromBase64(entry[u"body_base64"_s].toString().toLatin1());
}

QJsonObject loggedReplyData(const QJsonObject& entry)
{
    return QJsonDocument::fromJson(entry[u"reply"_s].toString().toUtf8())
        .object()[u"_dados"_s]
        .toObject();
}
