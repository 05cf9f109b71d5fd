#include "core/keyring_sealed_store.h"

#include "core/app_folders.h"
#include "core/errors.h"

#include <QCoroSignal>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <qt6keychain/keychain.h>

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr QByteArrayView magic = "TQS1";
constexpr int keySize = 32;
constexpr int nonceSize = 12;
constexpr int tagSize = 16;
const QString keyName = QStringLiteral("protected-store-key");

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

[[noreturn]] void corrupt()
{
    throw PlatformFailure("store_corrupt", "the protected store does not open under its key");
}

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::system()->generate(
        reinterpret_cast<quint32*>(bytes.data()), reinterpret_cast<quint32*>(bytes.data() + size));
    return bytes;
}

const unsigned char* bytesOf(const QByteArray& data)
{
    return reinterpret_cast<const unsigned char*>(data.constData());
}

// magic | nonce | ciphertext | tag; the magic is authenticated with the content.
QByteArray sealBytes(const QByteArray& key, const QByteArray& plain)
{
    const QByteArray nonce = randomBytes(nonceSize);
    QByteArray cipher(plain.size(), Qt::Uninitialized);
    QByteArray tag(tagSize, Qt::Uninitialized);
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    const bool ok = context
        && EVP_EncryptInit_ex(
               context.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce))
            == 1
        && EVP_EncryptUpdate(context.get(), nullptr, &length,
               reinterpret_cast<const unsigned char*>(magic.data()), int(magic.size()))
            == 1
        && EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(cipher.data()),
               &length, bytesOf(plain), int(plain.size()))
            == 1
        && EVP_EncryptFinal_ex(context.get(), nullptr, &length) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, tag.data()) == 1;
    if (!ok)
        throw PlatformFailure("store_unwritable", "cannot seal the protected store");
    return magic.toByteArray() + nonce + cipher + tag;
}

QByteArray openBytes(const QByteArray& key, const QByteArray& sealed)
{
    if (sealed.size() < magic.size() + nonceSize + tagSize || !sealed.startsWith(magic))
        corrupt();
    const QByteArray nonce = sealed.mid(magic.size(), nonceSize);
    const QByteArray cipher
        = sealed.mid(magic.size() + nonceSize, sealed.size() - magic.size() - nonceSize - tagSize);
    QByteArray tag = sealed.right(tagSize);
    QByteArray plain(cipher.size(), Qt::Uninitialized);
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    int length = 0;
    const bool ok = context
        && EVP_DecryptInit_ex(
               context.get(), EVP_aes_256_gcm(), nullptr, bytesOf(key), bytesOf(nonce))
            == 1
        && EVP_DecryptUpdate(context.get(), nullptr, &length,
               reinterpret_cast<const unsigned char*>(magic.data()), int(magic.size()))
            == 1
        && EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
               bytesOf(cipher), int(cipher.size()))
            == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(context.get(), nullptr, &length) == 1;
    if (!ok)
        corrupt();
    return plain;
}

// Runs a keychain job to its end. The start is queued so that a job that fails at once still
// finds us waiting for it.
QCoro::Task<void> run(QKeychain::Job& job)
{
    job.setAutoDelete(false);
    job.setInsecureFallback(false);
    job.setKey(keyName);
    QMetaObject::invokeMethod(&job, &QKeychain::Job::start, Qt::QueuedConnection);
    co_await qCoro(&job, &QKeychain::Job::finished);
}

[[noreturn]] void keyringFailed(const QKeychain::Job& job)
{
    throw PlatformFailure("keyring_unavailable", job.errorString().toStdString());
}

} // namespace

KeyringSealedStore::KeyringSealedStore(QString filePath, QString keyringService)
    : m_filePath(std::move(filePath))
    , m_service(std::move(keyringService))
{ }

QString KeyringSealedStore::defaultService()
{
    return QStringLiteral("tavrinapp.tavrin");
}

QString KeyringSealedStore::defaultPath()
{
    return applicationSupportFolder() + QStringLiteral("/protected-store.sealed");
}

QCoro::Task<std::optional<std::string>> KeyringSealedStore::read(std::string key)
{
    co_await ensureKey();
    const Json entries = open();
    const auto found = entries.find(key);
    if (found == entries.end())
        co_return std::nullopt;
    co_return found->get<std::string>();
}

QCoro::Task<void> KeyringSealedStore::write(std::string key, std::string value)
{
    co_await ensureKey();
    // No wait between reading and sealing: two writes on the UI thread cannot lose each other.
    Json entries = open();
    entries[key] = std::move(value);
    seal(entries);
}

QCoro::Task<void> KeyringSealedStore::remove(std::string key)
{
    co_await ensureKey();
    Json entries = open();
    if (entries.erase(key) > 0)
        seal(entries);
}

QCoro::Task<void> KeyringSealedStore::ensureKey()
{
    if (!m_key.isEmpty())
        co_return;
    if (!m_keyLoad)
        m_keyLoad = std::make_shared<QCoro::Task<void>>(loadKey());
    const std::shared_ptr<QCoro::Task<void>> load = m_keyLoad;
    std::exception_ptr failure;
    try {
        co_await *load;
    } catch (...) {
        failure = std::current_exception();
    }
    if (m_keyLoad == load)
        m_keyLoad.reset();
    if (failure)
        std::rethrow_exception(failure);
}

QCoro::Task<void> KeyringSealedStore::loadKey()
{
    QKeychain::ReadPasswordJob reading(m_service);
    co_await run(reading);
    if (reading.error() == QKeychain::NoError) {
        const QByteArray key = reading.binaryData();
        if (key.size() != keySize)
            corrupt();
        m_key = key;
        co_return;
    }
    if (reading.error() != QKeychain::EntryNotFound)
        keyringFailed(reading);
    // A sealed file whose key is gone cannot be opened again; a new key must not replace it.
    if (QFileInfo::exists(m_filePath))
        corrupt();

    const QByteArray key = randomBytes(keySize);
    QKeychain::WritePasswordJob writing(m_service);
    writing.setBinaryData(key);
    co_await run(writing);
    if (writing.error() != QKeychain::NoError)
        keyringFailed(writing);
    m_key = key;
}

Json KeyringSealedStore::open() const
{
    QFile file(m_filePath);
    if (!file.exists())
        return Json::object();
    if (!file.open(QIODevice::ReadOnly))
        throw PlatformFailure("store_unreadable", "cannot read the protected store");
    const QByteArray plain = openBytes(m_key, file.readAll());
    std::optional<Json> entries = parseJson(plain);
    if (!entries || !entries->is_object())
        corrupt();
    for (const auto& item : entries->items()) {
        if (!item.value().is_string())
            corrupt();
    }
    return std::move(*entries);
}

void KeyringSealedStore::seal(const Json& entries) const
{
    const QByteArray sealed = sealBytes(m_key, QByteArray::fromStdString(dumpJson(entries)));
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    // QSaveFile writes a temporary sibling and renames it over the file, so a crash leaves the
    // old file or the new one, never half of one.
    QSaveFile file(m_filePath);
    const bool ok = file.open(QIODevice::WriteOnly)
        && file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        && file.write(sealed) == sealed.size() && file.commit();
    if (!ok)
        throw PlatformFailure("store_unwritable", "cannot write the protected store");
}
