#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <optional>

// The proxy the environment names for a request, read as curl reads it:
// "http_proxy" (lower case only) for http, "https_proxy" or "HTTPS_PROXY"
// for https, else "all_proxy" or "ALL_PROXY"; none for a host that
// "no_proxy" or "NO_PROXY" lists ("*", names matching the host or a domain
// above it, addresses, address ranges such as "10.0.0.0/8").
//
// Decided here once, so the transport can name the proxy it could not reach
// (host and port only: the value may carry a user and password).
struct EnvironmentProxy {
    // As the environment gives it, for curl (credentials included).
    QByteArray value;
    // "host:port", for texts and logs.
    QString name;

    static std::optional<EnvironmentProxy> forUrl(const QUrl &url);
    // Whether a "no_proxy" list exempts `host`.
    static bool isExempt(const QString &host, const QByteArray &noProxy);
};
