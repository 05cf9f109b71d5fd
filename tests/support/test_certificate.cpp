/*
 * Builds a P-256 key and a certificate signed with that same key through OpenSSL, then carries
 * both into Qt's types as PEM text. A failed check throws, and the owning pointers free the
 * OpenSSL objects on the way out.
 */
#include "support/test_certificate.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QRandomGenerator>

#include <functional>
#include <memory>
#include <stdexcept>

namespace {

template <typename T, void (*Free)(T*)> struct Deleter
{
    void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("test certificate: ") + what);
}

void addExtension(X509* cert, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The certificate is both issuer and subject here, and the "hash" key identifier is computed
    // from its public key, so that key must be set before the extensions are added.
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension, "extension");
    // OpenSSL adds a copy at the end of the list (-1), so the original is still ours to free.
    X509_add_ext(cert, extension, -1);
    X509_EXTENSION_free(extension);
}

QByteArray pemOf(const std::function<int(BIO*)>& write)
{
    BioPtr bio(BIO_new(BIO_s_mem()));
    check(write(bio.get()) == 1, "PEM");
    char* data = nullptr;
    const long size = BIO_get_mem_data(bio.get(), &data);
    // The bytes belong to the BIO, which is freed on return, so they are copied out.
    return QByteArray(data, size);
}

} // namespace

TestIdentity makeTestIdentity()
{
    KeyPtr key(EVP_EC_gen("P-256"));
    check(bool(key), "key");

    CertPtr cert(X509_new());
    // Versions count from zero: 2 means X.509 v3, which extensions need.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(
        X509_get_serialNumber(cert.get()), long(QRandomGenerator::system()->bounded(1, 1 << 30)));
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    addExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    addExtension(cert.get(), NID_subject_key_identifier, "hash");
    addExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    // Signing comes last because the signature covers the fields set above; it returns the
    // signature's length, hence the test for more than zero.
    check(X509_sign(cert.get(), key.get(), EVP_sha256()) > 0, "sign");

    const QByteArray certPem = pemOf([&](BIO* bio) { return PEM_write_bio_X509(bio, cert.get()); });
    const QByteArray keyPem = pemOf([&](BIO* bio) {
        return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
    TestIdentity identity{QSslCertificate(certPem, QSsl::Pem), QSslKey(keyPem, QSsl::Ec)};
    check(!identity.certificate.isNull() && !identity.key.isNull(), "Qt import");
    return identity;
}
