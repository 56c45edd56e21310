#pragma once

#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QString>

// A certificate authority made for this test process with the openssl command
// line tool, and a server certificate it signed for 127.0.0.1 and localhost.
// `trustForThisProcess()` adds the authority to Qt's default TLS configuration,
// so product code that relies on the system trust store accepts the loopback
// peer without any "ignore errors" switch. Made once per process.
class TestCertificateAuthority
{
public:
    static const TestCertificateAuthority &shared();

    bool isValid() const { return !m_ca.isNull() && !m_serverCertificate.isNull() && !m_serverKey.isNull(); }
    QString error() const { return m_error; }

    const QSslCertificate &caCertificate() const { return m_ca; }
    // What a loopback TLS server presents.
    QSslConfiguration serverConfiguration() const;
    void trustForThisProcess() const;

private:
    TestCertificateAuthority();

    QSslCertificate m_ca;
    QSslCertificate m_serverCertificate;
    QSslKey m_serverKey;
    QString m_error;
};
