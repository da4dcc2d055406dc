#include "data/connection.h"

#include "data/busy.h"
#include "data/errors.h"

#include <firebird/Interface.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLibrary>
#include <QSettings>
#include <QStringDecoder>

#include <cstring>

#if defined(Q_OS_WIN)
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>
#endif

using namespace Firebird;
using namespace Qt::StringLiterals;

namespace {

// The Firebird client library, loaded with the first connection: the file
// TREVALO_FBCLIENT names; on Windows fbclient.dll beside the program, then
// one the system finds (System32, PATH), then that of the Firebird
// installed on the computer; libfbclient.so.2 elsewhere. Its one entry
// point gives everything else.
bool loadClient(QLibrary& library)
{
    const QString named = qEnvironmentVariable("TREVALO_FBCLIENT");
    if (!named.isEmpty()) {
        library.setFileName(named);
        return library.load();
    }
#if defined(Q_OS_WIN)
    const QString beside = QCoreApplication::applicationDirPath() + u"/fbclient.dll"_s;
    if (QFileInfo::exists(beside)) {
        library.setFileName(beside);
        if (library.load())
            return true;
    }
    library.setFileName(u"fbclient"_s);
    if (library.load())
        return true;
    // Firebird's installer records where it went; its fbclient.dll finds
    // the runtime DLLs beside it only with that folder searched.
    const QSettings instances(
        u"HKEY_LOCAL_MACHINE\\SOFTWARE\\Firebird Project\\Firebird Server\\Instances"_s,
        QSettings::NativeFormat);
    const QString root = instances.value(u"DefaultInstance"_s).toString();
    if (root.isEmpty())
        return false;
    const QString folder = QDir::toNativeSeparators(QDir::cleanPath(root));
    SetDllDirectoryW(reinterpret_cast<const wchar_t*>(folder.utf16()));
    library.setFileName(folder + u"\\fbclient.dll"_s);
    const bool loaded = library.load();
    SetDllDirectoryW(nullptr);
    return loaded;
#else
    library.setFileNameAndVersion(u"fbclient"_s, 2);
    return library.load();
#endif
}

IMaster* master()
{
    static IMaster* instance = nullptr;
    if (instance)
        return instance;
    QLibrary library; // stays loaded when this goes
    using GetMaster = IMaster* (*)();
    const auto get = loadClient(library)
                         ? reinterpret_cast<GetMaster>(library.resolve("fb_get_master_interface"))
                         : nullptr;
    if (!get)
        throw Failure(u"A biblioteca cliente do Firebird não foi encontrada, e sem ela não há "
                      "acesso ao banco de dados. No Windows, coloque fbclient.dll (64 bits) ao "
                      "lado do programa ou instale o cliente do Firebird 3 ou 4.\r"_s +
                      library.errorString());
    instance = get();
    return instance;
}

IUtil* util()
{
    return master()->getUtilInterface();
}

// A status vector for one call sequence; throws FbException on error.
class Status
{
public:
    Status() : m_status(master()->getStatus()), m_wrapper(m_status) {}
    ~Status() { m_status->dispose(); }
    Status(const Status&) = delete;
    ThrowStatusWrapper* operator&() { return &m_wrapper; }

private:
    IStatus* m_status;
    ThrowStatusWrapper m_wrapper;
};

QString decodeMessage(const char* text)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString s = utf8.decode(QByteArrayView(text, qsizetype(std::strlen(text))));
    if (utf8.hasError())
        s = QString::fromLatin1(text);
    return s.trimmed();
}

DatabaseError toDatabaseError(const IStatus* constStatus)
{
    IStatus* status = const_cast<IStatus*>(constStatus);
    char buffer[4096];
    util()->formatStatus(buffer, sizeof buffer, status);

    std::vector<long> codes;
    const intptr_t* v = status->getErrors();
    while (v && *v != isc_arg_end) {
        const intptr_t kind = *v++;
        const intptr_t value = *v++;
        if (kind == isc_arg_gds)
            codes.push_back(long(value));
        else if (kind == isc_arg_cstring)
            ++v; // length, then the text
    }
    static const long lostCodes[] = {isc_network_error,      isc_net_read_err, isc_net_write_err,
                                     isc_lost_db_connection, isc_conn_lost,    isc_shutdown,
                                     isc_att_shutdown,       isc_bad_db_handle};
    bool lost = false;
    for (long c : codes)
        for (long l : lostCodes)
            lost = lost || c == l;
    return DatabaseError(decodeMessage(buffer), std::move(codes), lost);
}

int bytesPerCharacter(unsigned charSet)
{
    switch (charSet) {
    case 3: // UNICODE_FSS
        return 3;
    case 4: // UTF8
        return 4;
    default:
        return 1;
    }
}

constexpr unsigned CharSetNone = 0;
constexpr unsigned CharSetUtf8 = 4;
constexpr unsigned MaxVarcharBytes = 32765;
constexpr unsigned ConvertedTextBytes = 64 * 4;

// A message buffer laid out by its metadata.
struct Message
{
    IMessageMetadata* metadata = nullptr;
    std::vector<unsigned char> buffer;
    std::vector<unsigned> offsets;
    std::vector<unsigned> nullOffsets;
    std::vector<unsigned> types;
    std::vector<unsigned> lengths;
    // Text columns without a character set: their bytes are in the code page.
    std::vector<char> legacy;

    Message() = default;
    Message(const Message&) = delete;
    ~Message()
    {
        if (metadata)
            metadata->release();
    }

    void layOut(ThrowStatusWrapper* st, IMessageMetadata* meta)
    {
        metadata = meta;
        const unsigned count = meta->getCount(st);
        buffer.assign(meta->getMessageLength(st), 0);
        offsets.resize(count);
        nullOffsets.resize(count);
        types.resize(count);
        lengths.resize(count);
        legacy.assign(count, 0);
        for (unsigned i = 0; i < count; ++i) {
            lengths[i] = meta->getLength(st, i);
            offsets[i] = meta->getOffset(st, i);
            nullOffsets[i] = meta->getNullOffset(st, i);
            types[i] = meta->getType(st, i) & ~1u;
        }
    }
    unsigned char* data() { return buffer.empty() ? nullptr : buffer.data(); }
};

bool isText(unsigned type)
{
    return type == SQL_TEXT || type == SQL_VARYING;
}

// A character that the code page of NONE columns cannot hold is refused
// like the server refuses one that a declared character set cannot hold.
[[noreturn]] void unencodable(const QString& character, const CodePage& codePage)
{
    throw DatabaseError(QStringLiteral("O caractere \"%1\" não pode ser gravado: o banco de dados "
                                       "guarda este texto na página de código %2.")
                            .arg(character, codePage.name()),
                        {isc_transliteration_failed}, false);
}

// Text parameters go as UTF-8, which the server converts to the column's
// character set, except where the server expects bytes without a
// character set (a NONE column): those go in the code page.
void buildInput(ThrowStatusWrapper* st, IStatement* statement, const std::vector<SqlValue>& params,
                const CodePage& codePage, Message& message)
{
    IMessageMetadata* declared = statement->getInputMetadata(st);
    const unsigned count = declared->getCount(st);
    if (count != params.size()) {
        declared->release();
        throw Failure(QStringLiteral("O comando espera %1 parâmetros e recebeu %2.")
                          .arg(count)
                          .arg(params.size()));
    }
    if (count == 0) {
        message.layOut(st, declared);
        return;
    }

    std::vector<QByteArray> texts(count);
    std::vector<char> legacy(count);
    for (unsigned i = 0; i < count; ++i)
        legacy[i] =
            isText(declared->getType(st, i) & ~1u) && declared->getCharSet(st, i) == CharSetNone;
    IMetadataBuilder* builder = declared->getBuilder(st);
    declared->release();
    for (unsigned i = 0; i < count; ++i) {
        const SqlValue& p = params[i];
        if (p.kind == SqlValue::Kind::Integer) {
            builder->setType(st, i, SQL_INT64);
            builder->setLength(st, i, sizeof(ISC_INT64));
            builder->setScale(st, i, 0);
        } else {
            QString character;
            if (!legacy[i])
                texts[i] = p.text.toUtf8();
            else if (!codePage.fromUnicode(p.text, texts[i], &character)) {
                builder->release();
                unencodable(character, codePage);
            }
            if (unsigned(texts[i].size()) > MaxVarcharBytes) {
                builder->release();
                throw Failure(QStringLiteral("Texto longo demais para um parâmetro."));
            }
            builder->setType(st, i, SQL_VARYING);
            builder->setCharSet(st, i, legacy[i] ? CharSetNone : CharSetUtf8);
            builder->setLength(st, i, std::max<unsigned>(1, unsigned(texts[i].size())));
        }
    }
    IMessageMetadata* meta = builder->getMetadata(st);
    builder->release();
    message.layOut(st, meta);

    for (unsigned i = 0; i < count; ++i) {
        unsigned char* field = message.buffer.data() + message.offsets[i];
        ISC_SHORT isNull = params[i].kind == SqlValue::Kind::Null ? -1 : 0;
        std::memcpy(message.buffer.data() + message.nullOffsets[i], &isNull, sizeof isNull);
        if (params[i].kind == SqlValue::Kind::Integer) {
            const ISC_INT64 v = params[i].integer;
            std::memcpy(field, &v, sizeof v);
        } else {
            const ISC_USHORT length = ISC_USHORT(texts[i].size());
            std::memcpy(field, &length, sizeof length);
            std::memcpy(field + sizeof length, texts[i].constData(), length);
        }
    }
}

// Output columns come as 64-bit integers (whole numbers) or texts: UTF-8
// converted by the server, or, for text columns without a character set,
// the stored bytes, which the row reads in the code page.
void buildOutput(ThrowStatusWrapper* st, IStatement* statement, Message& message,
                 std::vector<ColumnInfo>& columns)
{
    IMessageMetadata* declared = statement->getOutputMetadata(st);
    const unsigned count = declared->getCount(st);
    IMetadataBuilder* builder = declared->getBuilder(st);
    columns.resize(count);
    for (unsigned i = 0; i < count; ++i) {
        ColumnInfo& column = columns[i];
        const char* alias = declared->getAlias(st, i);
        column.name = QString::fromUtf8(alias && *alias ? alias : declared->getField(st, i));
        const unsigned type = declared->getType(st, i) & ~1u;
        const int scale = declared->getScale(st, i);
        if ((type == SQL_SHORT || type == SQL_LONG || type == SQL_INT64) && scale == 0) {
            column.kind = ColumnKind::Integer;
            builder->setType(st, i, SQL_INT64);
            builder->setLength(st, i, sizeof(ISC_INT64));
            builder->setScale(st, i, 0);
        } else if (isText(type)) {
            column.kind = ColumnKind::Text;
            column.size =
                int(declared->getLength(st, i) / bytesPerCharacter(declared->getCharSet(st, i)));
        } else if (type == SQL_BLOB) {
            builder->release();
            declared->release();
            throw Failure(
                QStringLiteral("A coluna %1 é de um tipo não suportado (BLOB).").arg(column.name));
        } else {
            column.kind = ColumnKind::Text;
            column.size = ConvertedTextBytes / 4;
            builder->setType(st, i, SQL_VARYING);
            builder->setCharSet(st, i, CharSetUtf8);
            builder->setLength(st, i, ConvertedTextBytes);
        }
    }
    std::vector<char> legacy(count);
    for (unsigned i = 0; i < count; ++i)
        legacy[i] =
            isText(declared->getType(st, i) & ~1u) && declared->getCharSet(st, i) == CharSetNone;
    IMessageMetadata* meta = builder->getMetadata(st);
    builder->release();
    declared->release();
    message.layOut(st, meta);
    message.legacy = std::move(legacy);
}

class MessageRow final : public RowView
{
public:
    MessageRow(const Message& m, const CodePage& codePage)
        : m_message(m), m_codePage(codePage), m_converted(m.legacy.size()),
          m_useConverted(m.legacy.size())
    {
    }

    // After each fetch: the cells of NONE columns that hold more than
    // ASCII are read in the code page.
    void fetched()
    {
        for (size_t i = 0; i < m_message.legacy.size(); ++i) {
            m_useConverted[i] = false;
            if (!m_message.legacy[i] || isNull(int(i)))
                continue;
            const std::string_view bytes = raw(int(i));
            bool ascii = true;
            for (char c : bytes)
                ascii = ascii && static_cast<unsigned char>(c) < 0x80;
            if (ascii)
                continue;
            m_converted[i].clear();
            m_codePage.appendUtf8(bytes, m_converted[i]);
            m_useConverted[i] = true;
        }
    }

    bool isNull(int column) const override
    {
        ISC_SHORT flag;
        std::memcpy(&flag, m_message.buffer.data() + m_message.nullOffsets[column], sizeof flag);
        return flag != 0;
    }
    qint64 integer(int column) const override
    {
        ISC_INT64 v;
        std::memcpy(&v, m_message.buffer.data() + m_message.offsets[column], sizeof v);
        return v;
    }
    std::string_view utf8(int column) const override
    {
        if (m_useConverted[size_t(column)])
            return m_converted[size_t(column)];
        return raw(column);
    }

private:
    std::string_view raw(int column) const
    {
        const char* field =
            reinterpret_cast<const char*>(m_message.buffer.data() + m_message.offsets[column]);
        if (m_message.types[column] == SQL_VARYING) {
            ISC_USHORT length;
            std::memcpy(&length, field, sizeof length);
            return {field + sizeof length, length};
        }
        // CHAR columns come padded with blanks.
        std::string_view text(field, m_message.lengths[column]);
        while (!text.empty() && text.back() == ' ')
            text.remove_suffix(1);
        return text;
    }

    const Message& m_message;
    const CodePage& m_codePage;
    std::vector<std::string> m_converted;
    std::vector<char> m_useConverted;
};

} // namespace

struct Connection::Impl
{
    IAttachment* attachment = nullptr;
    bool lost = false; // dropped after the connection was lost
    QHash<QString, IStatement*> statements;

    // Forgets the attachment and its statements; used after the connection
    // was lost, when the server can no longer be asked to free them.
    void drop(bool politely)
    {
        for (IStatement* statement : std::as_const(statements)) {
            try {
                Status status;
                if (politely)
                    statement->free(&status);
                else
                    statement->release();
            } catch (const FbException&) {
                statement->release();
            }
        }
        statements.clear();
        if (attachment) {
            try {
                Status status;
                if (politely)
                    attachment->detach(&status);
                else
                    attachment->release();
            } catch (const FbException&) {
                attachment->release();
            }
            attachment = nullptr;
        }
    }

    void forget(const QString& sql)
    {
        IStatement* statement = statements.take(sql);
        if (!statement)
            return;
        try {
            Status status;
            statement->free(&status);
        } catch (const FbException&) {
            statement->release();
        }
    }

    // Runs body(status, transaction, statement) in a transaction of its own
    // and commits it.
    template <typename Body>
    void run(const QString& sql, bool readOnly, int lockTimeout, Body&& body);
};

Connection::Connection() : d(std::make_unique<Impl>()) {}

Connection::~Connection()
{
    d->drop(true);
}

bool Connection::Connected() const
{
    return d->attachment != nullptr;
}

void Connection::Disconnect()
{
    d->drop(true);
    m_identity.clear();
}

QString Connection::databaseIdentity()
{
    if (!m_identity.isEmpty() && m_identityOf == connectionString())
        return m_identity;
    QString file, created;
    query(QStringLiteral("select mon$database_name, cast(mon$creation_date as varchar(32)) "
                         "from mon$database"),
          {}, {}, [&](const RowView& row) {
              const std::string_view name = row.utf8(0), time = row.utf8(1);
              file = QString::fromUtf8(name.data(), qsizetype(name.size())).trimmed();
              created = QString::fromUtf8(time.data(), qsizetype(time.size())).trimmed();
          });
    if (file.isEmpty())
        throw Failure(QStringLiteral("O servidor não informou qual é o banco de dados."));
    // A Windows server names the same file in any letter case.
    if (file.size() > 1 && (file.at(1) == QLatin1Char(':') || file.contains(QLatin1Char('\\'))))
        file = file.toLower();
    m_identity = created + QLatin1Char(' ') + file;
    m_identityOf = connectionString();
    return m_identity;
}

namespace {
IXpbBuilder* connectionParameters(ThrowStatusWrapper* st, const QString& user,
                                  const QString& password)
{
    IXpbBuilder* dpb = util()->getXpbBuilder(st, IXpbBuilder::DPB, nullptr, 0);
    dpb->insertString(st, isc_dpb_user_name, user.toUtf8().constData());
    dpb->insertString(st, isc_dpb_password, password.toUtf8().constData());
    dpb->insertString(st, isc_dpb_lc_ctype, "UTF8");
    // The user name and password are given in UTF-8 too.
    dpb->insertTag(st, isc_dpb_utf8_filename);
    return dpb;
}
} // namespace

namespace {

// What an attachment's refusal means for the user, in front of the server's
// own words: the usual causes on a company's server named in Portuguese.
DatabaseError explainAttachError(const DatabaseError& error, const QString& host, int port,
                                 const QString& database)
{
    const QString where = host.isEmpty() ? QStringLiteral("neste computador")
                                         : QStringLiteral("%1, porta %2").arg(host).arg(port);
    QString cause;
    if (error.hasCode(isc_login))
        cause = QStringLiteral("O servidor recusou o usuário e a senha do banco de dados "
                               "(\"User_Name\" e \"Password\" do Connect.ini). Num servidor que "
                               "só aceita a autenticação antiga (Legacy_Auth), o usuário precisa "
                               "ter sido criado por ela.");
    else if (error.hasCode(isc_login_error))
        cause = QStringLiteral("O servidor e este computador não têm um modo de autenticação em "
                               "comum (AuthServer no firebird.conf do servidor).");
    else if (error.hasCode(isc_miss_wirecrypt) || error.hasCode(isc_wirecrypt_incompatible) ||
             error.hasCode(isc_wirecrypt_key) || error.hasCode(isc_wirecrypt_plugin))
        cause = QStringLiteral("O servidor exige uma conexão criptografada (WireCrypt = Required) "
                               "que não pode ser feita com este usuário: com a autenticação "
                               "antiga (Legacy_Auth) não há criptografia. No firebird.conf do "
                               "servidor, use WireCrypt = Enabled ou um usuário criado por Srp.");
    else if (error.hasCode(isc_network_error) || error.hasCode(isc_net_connect_err))
        cause = QStringLiteral("Não foi possível falar com o servidor de banco de dados em %1. "
                               "Confira o valor \"database\" do Connect.ini e se o servidor "
                               "está ligado.")
                    .arg(where);
    else if (error.hasCode(isc_io_error) || error.hasCode(isc_bad_db_format))
        cause = QStringLiteral("O banco de dados \"%1\" não foi encontrado ou não pôde ser aberto "
                               "em %2. Confira o caminho ou o apelido (databases.conf) no valor "
                               "\"database\" do Connect.ini.")
                    .arg(database, where);
    if (cause.isEmpty())
        return error;
    return DatabaseError(cause + QLatin1Char('\r') + error.message(), error.codes(),
                         error.connectionLost());
}

} // namespace

void Connection::Connect()
{
    if (d->attachment)
        return;
    if (m_location.database.isEmpty())
        throw Failure(QStringLiteral("Nenhum banco de dados foi configurado (valor \"database\" do "
                                     "Connect.ini)."));
    BusyScope busy;
    Status status;
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = connectionParameters(&status, m_user, m_password);
        IProvider* provider = master()->getDispatcher();
        d->attachment =
            provider->attachDatabase(&status, connectionString().toUtf8().constData(),
                                     dpb->getBufferLength(&status), dpb->getBuffer(&status));
        provider->release();
        dpb->dispose();
    } catch (const FbException& e) {
        if (dpb)
            dpb->dispose();
        throw explainAttachError(toDatabaseError(e.getStatus()), m_location.hostName,
                                 m_location.port, m_location.database);
    }
    if (d->lost) {
        d->lost = false;
        if (m_reconnected)
            m_reconnected();
    }
}

void Connection::CreateDatabase()
{
    if (d->attachment)
        throw Failure(QStringLiteral("A conexão já está aberta."));
    BusyScope busy;
    Status status;
    IXpbBuilder* dpb = nullptr;
    try {
        dpb = connectionParameters(&status, m_user, m_password);
        dpb->insertString(&status, isc_dpb_set_db_charset, "UTF8");
        dpb->insertInt(&status, isc_dpb_page_size, 8192);
        IProvider* provider = master()->getDispatcher();
        d->attachment =
            provider->createDatabase(&status, connectionString().toUtf8().constData(),
                                     dpb->getBufferLength(&status), dpb->getBuffer(&status));
        provider->release();
        dpb->dispose();
    } catch (const FbException& e) {
        if (dpb)
            dpb->dispose();
        throw toDatabaseError(e.getStatus());
    }
}

namespace {

ITransaction* startTransaction(ThrowStatusWrapper* st, IAttachment* attachment, bool readOnly,
                               int lockTimeout)
{
    IXpbBuilder* tpb = util()->getXpbBuilder(st, IXpbBuilder::TPB, nullptr, 0);
    tpb->insertTag(st, readOnly ? isc_tpb_read : isc_tpb_write);
    tpb->insertTag(st, isc_tpb_read_committed);
    tpb->insertTag(st, isc_tpb_rec_version);
    tpb->insertTag(st, isc_tpb_wait);
    tpb->insertInt(st, isc_tpb_lock_timeout, lockTimeout);
    ITransaction* transaction =
        attachment->startTransaction(st, tpb->getBufferLength(st), tpb->getBuffer(st));
    tpb->dispose();
    return transaction;
}

// Ends a transaction that failed; its own errors add nothing.
void rollbackQuietly(ITransaction* transaction)
{
    if (!transaction)
        return;
    try {
        Status status;
        transaction->rollback(&status);
    } catch (const FbException&) {
        transaction->release();
    }
}

// What the user reads when the server went away (stopped, restarted, the
// network cut): that nothing is wrong with what was typed, and that trying
// again attaches anew.
QString lostConnectionMessage(const QString& detail)
{
    return QStringLiteral("A conexão com o banco de dados foi perdida. Tente novamente: o "
                          "programa se conecta outra vez.\r") +
           detail;
}

} // namespace

template <typename Body>
void Connection::Impl::run(const QString& sql, bool readOnly, int lockTimeout, Body&& body)
{
    Status status;
    ITransaction* transaction = nullptr;
    try {
        transaction = startTransaction(&status, attachment, readOnly, lockTimeout);
        IStatement* statement = statements.value(sql);
        if (!statement) {
            statement = attachment->prepare(&status, transaction, 0, sql.toUtf8().constData(),
                                            SQL_DIALECT_V6, IStatement::PREPARE_PREFETCH_METADATA);
            statements.insert(sql, statement);
        }
        body(&status, transaction, statement);
        transaction->commit(&status);
    } catch (const FbException& e) {
        DatabaseError error = toDatabaseError(e.getStatus());
        rollbackQuietly(transaction);
        if (error.connectionLost()) {
            drop(false);
            lost = true;
            throw DatabaseError(lostConnectionMessage(error.message()), error.codes(), true);
        }
        // A prepared statement keeps the table's rules as they were when it
        // was prepared; after a failure it is prepared afresh, so a change
        // made meanwhile by the administrator is seen.
        forget(sql);
        if (error.hasCode(DatabaseError::Transliteration))
            throw DatabaseError(QStringLiteral("Um dos textos tem um caractere que o conjunto de "
                                               "caracteres do banco de dados não guarda.\r") +
                                    error.message(),
                                error.codes(), false);
        throw error;
    } catch (...) {
        rollbackQuietly(transaction);
        throw;
    }
}

void Connection::query(const QString& positionalSql, const std::vector<SqlValue>& params,
                       const std::function<void(const std::vector<ColumnInfo>&)>& onColumns,
                       const std::function<void(const RowView&)>& onRow)
{
    Connect();
    BusyScope busy;
    d->run(positionalSql, true, m_lockTimeout,
           [&](ThrowStatusWrapper* st, ITransaction* transaction, IStatement* statement) {
               Message input;
               buildInput(st, statement, params, *m_codePage, input);
               Message output;
               std::vector<ColumnInfo> columns;
               buildOutput(st, statement, output, columns);
               if (onColumns)
                   onColumns(columns);
               IResultSet* cursor = statement->openCursor(st, transaction, input.metadata,
                                                          input.data(), output.metadata, 0);
               try {
                   MessageRow row(output, *m_codePage);
                   while (cursor->fetchNext(st, output.data()) == IStatus::RESULT_OK) {
                       row.fetched();
                       onRow(row);
                   }
                   cursor->close(st);
               } catch (...) {
                   cursor->release();
                   throw;
               }
           });
}

int Connection::execute(const QString& positionalSql, const std::vector<SqlValue>& params)
{
    Connect();
    BusyScope busy;
    int affected = 0;
    d->run(positionalSql, false, m_lockTimeout,
           [&](ThrowStatusWrapper* st, ITransaction* transaction, IStatement* statement) {
               Message input;
               buildInput(st, statement, params, *m_codePage, input);
               statement->execute(st, transaction, input.metadata, input.data(), nullptr, nullptr);
               affected = int(statement->getAffectedRecords(st));
           });
    return affected;
}
void Connection::executeScript(const QString& script)
{
    QString statement;
    bool inQuote = false;
    const auto run = [&] {
        const QString sql = statement.trimmed();
        statement.clear();
        if (sql.isEmpty())
            return;
        execute(sql, {});
        // Schema statements are not worth keeping prepared.
        d->forget(sql);
    };
    const QStringList lines = script.split(QLatin1Char('\n'));
    for (const QString& line : lines) {
        const QString trimmed = line.trimmed();
        if (!inQuote && trimmed.startsWith(QLatin1String("--")))
            continue;
        for (QChar c : line) {
            if (c == QLatin1Char('\''))
                inQuote = !inQuote;
            if (c == QLatin1Char(';') && !inQuote)
                run();
            else
                statement += c;
        }
        statement += QLatin1Char('\n');
    }
    run();
}
