/*
 * Builds a throwaway certificate chain by running openssl in a temporary folder, then keeps the
 * results in memory as Qt objects. The first call of shared() does all the work, and later calls
 * return the same object. A failing step leaves its message in m_error and the certificates null,
 * so callers check isValid() before using the server configuration or installing the trust.
 */
#include "support/TestCertificateAuthority.h"

#include "Foundation/HttpExchange.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

namespace {

// The arguments use bare file names, which resolve against the working directory set here. Merged
// channels put openssl's diagnostics, written to standard error, into the failure message.
bool runOpenssl(const QString &folder, const QStringList &arguments, QString *error)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForStarted(30'000)) {
        *error = QStringLiteral("openssl could not be started");
        return false;
    }
    process.waitForFinished(120'000);
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        *error = QStringLiteral("openssl %1 failed: %2")
                     .arg(arguments.value(0), QString::fromLocal8Bit(process.readAll()));
        return false;
    }
    return true;
}

// An unreadable file gives empty bytes, which parse to a null certificate or key and so surface
// through isValid().
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

const TestCertificateAuthority &TestCertificateAuthority::shared()
{
    static const TestCertificateAuthority authority;
    return authority;
}

TestCertificateAuthority::TestCertificateAuthority()
{
    QTemporaryDir folder;
    const QString path = folder.path();
    // Shared by both key requests. -nodes leaves the keys unencrypted, so they load without a
    // passphrase, and the curve type has to agree with the QSsl::Ec used when reading the server
    // key.
    const QStringList ecKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                               QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    QFile extensions(folder.filePath(QStringLiteral("server.ext")));
    if (!extensions.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the extensions file");
        return;
    }
    // Clients match the host they connected to against subjectAltName, so the address needs an IP
    // entry and the name a DNS entry.
    extensions.write("basicConstraints=CA:FALSE\n"
                     "keyUsage=critical,digitalSignature,keyEncipherment\n"
                     "extendedKeyUsage=serverAuth\n"
                     "subjectAltName=IP:127.0.0.1,DNS:localhost\n");
    // Closing flushes the buffered text to disk before openssl reads it.
    extensions.close();

    // The order matters: the authority's key and certificate, then the server's key and request,
    // then the signing that consumes them. The && chain stops at the first failure, so its message
    // is not overwritten.
    const bool made =
        runOpenssl(path,
                   QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + ecKey
                       + QStringList{QStringLiteral("-keyout"), QStringLiteral("ca.key"), QStringLiteral("-out"),
                                     QStringLiteral("ca.pem"), QStringLiteral("-days"), QStringLiteral("3"),
                                     QStringLiteral("-subj"), QStringLiteral("/CN=Kadrel Test Authority"),
                                     QStringLiteral("-addext"), QStringLiteral("basicConstraints=critical,CA:TRUE"),
                                     QStringLiteral("-addext"),
                                     QStringLiteral("keyUsage=critical,keyCertSign,cRLSign")},
                   &m_error)
        && runOpenssl(path,
                      QStringList{QStringLiteral("req")} + ecKey
                          + QStringList{QStringLiteral("-keyout"), QStringLiteral("server.key"), QStringLiteral("-out"),
                                        QStringLiteral("server.csr"), QStringLiteral("-subj"),
                                        QStringLiteral("/CN=localhost")},
                      &m_error)
        && runOpenssl(path,
                      {QStringLiteral("x509"), QStringLiteral("-req"), QStringLiteral("-in"),
                       QStringLiteral("server.csr"), QStringLiteral("-CA"), QStringLiteral("ca.pem"),
                       QStringLiteral("-CAkey"), QStringLiteral("ca.key"), QStringLiteral("-CAcreateserial"),
                       QStringLiteral("-out"), QStringLiteral("server.pem"), QStringLiteral("-days"),
                       QStringLiteral("3"), QStringLiteral("-extfile"), QStringLiteral("server.ext")},
                      &m_error);
    if (!made)
        return;
    // Read now because the folder is deleted when the constructor returns. The authority's private
    // key goes with it, so no further certificate can be signed later.
    m_ca = QSslCertificate(readAll(folder.filePath(QStringLiteral("ca.pem"))), QSsl::Pem);
    m_serverCertificate = QSslCertificate(readAll(folder.filePath(QStringLiteral("server.pem"))), QSsl::Pem);
    m_serverKey = QSslKey(readAll(folder.filePath(QStringLiteral("server.key"))), QSsl::Ec, QSsl::Pem);
    if (!isValid())
        m_error = QStringLiteral("the made certificates could not be read back");
}

QSslConfiguration TestCertificateAuthority::serverConfiguration() const
{
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(m_serverCertificate);
    configuration.setPrivateKey(m_serverKey);
    // The server's own certificate comes first, followed by its issuer.
    configuration.setLocalCertificateChain({m_serverCertificate, m_ca});
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone); // clients present no certificate
    return configuration;
}

// The authority goes to HttpExchange as well as into Qt's default configuration. Connections
// already set up keep their old configuration, so call this before making them. Repeated calls do
// not add the certificate to the default twice.
void TestCertificateAuthority::trustForThisProcess() const
{
    HttpExchange::setTrustedAuthoritiesForTesting(m_ca.toPem());
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    if (configuration.caCertificates().contains(m_ca))
        return;
    configuration.addCaCertificate(m_ca);
    QSslConfiguration::setDefaultConfiguration(configuration);
}
