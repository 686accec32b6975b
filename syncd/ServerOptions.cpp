#include "syncd/ServerOptions.h"

#include <QRegularExpression>

namespace {

bool toBoundedInt(const QString& text, qint64 minimum, qint64 maximum, qint64* value)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (!ok || number < minimum || number > maximum)
        return false;
    *value = number;
    return true;
}

} // namespace

bool ServerOptions::parse(const QStringList& arguments)
{
    m_error.clear();
    for (int i = 1; i < arguments.size(); ++i) {
        const QString option = arguments.at(i);
        if (option == QLatin1String("--help") || option == QLatin1String("-h")) {
            helpWanted = true;
            continue;
        }
        if (i + 1 >= arguments.size()) {
            m_error = QStringLiteral("%1 needs a value, or is not an option").arg(option);
            return false;
        }
        const QString value = arguments.at(++i);
        qint64 number = 0;
        if (option == QLatin1String("--listen")) {
            if (!takeListen(value))
                return false;
        } else if (option == QLatin1String("--data")) {
            dataFolder = value;
        } else if (option == QLatin1String("--database")) {
            databaseUrl = value;
        } else if (option == QLatin1String("--tls-cert")) {
            tlsCertificate = value;
        } else if (option == QLatin1String("--tls-key")) {
            tlsKey = value;
        } else if (option == QLatin1String("--min-version")) {
            minimumVersion = value;
        } else if (option == QLatin1String("--max-body")) {
            if (!toBoundedInt(value, 1024, qint64(1) << 30, &number)) {
                m_error = QStringLiteral("--max-body takes bytes from 1024 to 1073741824");
                return false;
            }
            maxBodyBytes = number;
        } else if (option == QLatin1String("--read-timeout")) {
            if (!toBoundedInt(value, 1, 3600, &number)) {
                m_error = QStringLiteral("--read-timeout takes seconds from 1 to 3600");
                return false;
            }
            readTimeoutSeconds = int(number);
        } else if (option == QLatin1String("--threads")) {
            if (!toBoundedInt(value, 1, 1024, &number)) {
                m_error = QStringLiteral("--threads takes a count from 1 to 1024");
                return false;
            }
            threads = int(number);
        } else if (option == QLatin1String("--hash-iterations")) {
            if (!toBoundedInt(value, 1000, 10000000, &number)) {
                m_error = QStringLiteral("--hash-iterations takes a count from 1000 to 10000000");
                return false;
            }
            hashIterations = int(number);
        } else if (option == QLatin1String("--reset-password")) {
            resetPasswordLogin = value;
        } else {
            m_error = QStringLiteral("unknown option %1").arg(option);
            return false;
        }
    }
    if (helpWanted)
        return true;
    if (dataFolder.isEmpty()) {
        m_error = QStringLiteral("--data <folder> is required");
        return false;
    }
    if (tlsCertificate.isEmpty() != tlsKey.isEmpty()) {
        m_error = QStringLiteral("--tls-cert and --tls-key go together");
        return false;
    }
    if (!databaseUrl.isEmpty() && !databaseUrl.startsWith(QLatin1String("postgresql://"))
        && !databaseUrl.startsWith(QLatin1String("postgres://"))) {
        m_error = QStringLiteral("--database takes a postgresql:// address");
        return false;
    }
    return true;
}

bool ServerOptions::takeListen(const QString& value)
{
    const int colon = value.lastIndexOf(QLatin1Char(':'));
    qint64 number = 0;
    if (colon <= 0 || !toBoundedInt(value.mid(colon + 1), 0, 65535, &number)) {
        m_error = QStringLiteral("--listen takes HOST:PORT, for example 127.0.0.1:8470");
        return false;
    }
    QString address = value.left(colon);
    if (address.startsWith(QLatin1Char('[')) && address.endsWith(QLatin1Char(']')))
        address = address.mid(1, address.size() - 2);
    static const QRegularExpression hostPattern(QStringLiteral("^[A-Za-z0-9.:-]+$"));
    if (!hostPattern.match(address).hasMatch()) {
        m_error = QStringLiteral("--listen: %1 is not an address").arg(address);
        return false;
    }
    host = address == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : address;
    port = quint16(number);
    return true;
}

QString ServerOptions::error() const
{
    return m_error;
}

QString ServerOptions::usage()
{
    return QStringLiteral(
        "Usage: quorvel-syncd --data FOLDER [options]\n"
        "  --listen HOST:PORT      address to serve on (127.0.0.1:8470; port 0 picks a free one)\n"
        "  --data FOLDER           where the SQLite database and the log live\n"
        "  --database URL          postgresql://user:password@host:port/name instead of SQLite\n"
        "  --tls-cert FILE         serve HTTPS with this certificate (PEM) ...\n"
        "  --tls-key FILE          ... and this private key (PEM)\n"
        "  --min-version X.Y.Z     clients below this version are asked to update\n"
        "  --max-body BYTES        largest request body (1048576)\n"
        "  --read-timeout SECONDS  time allowed for a request's head and body (10)\n"
        "  --threads N             requests served at once (64)\n"
        "  --hash-iterations N     rounds of the password hash (60000)\n"
        "  --reset-password LOGIN  print the one-time password asked for by LOGIN and exit\n");
}
