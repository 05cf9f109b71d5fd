#pragma once
// A key and a self-signed certificate for 127.0.0.1 and "localhost", made fresh for each run so
// that nothing but a test's own client ever trusts it.

#include <QSslCertificate>
#include <QSslKey>

struct TestIdentity
{
    QSslCertificate certificate;
    QSslKey key;
};

TestIdentity makeTestIdentity();
