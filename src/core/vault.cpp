/*
 * Seals a text with AES-256-GCM under a per-account device key and opens it again. encrypt() gets
 * the account's key record through loadKeyRecord(), which makes and stores one when the store has
 * none, then seals under a new nonce and returns the result with an envelope naming the key.
 * decrypt() only reads the record, and answers none at the first thing that does not match. Key
 * loads for the same store and account queue up in the static table of loadChains(), which
 * encrypt() fills and clears.
 */
#include "core/vault.h"

#include "core/errors.h"
#include "core/session_store.h"

#include <QHash>
#include <QRandomGenerator>
#include <QStringDecoder>

#include <openssl/evp.h>

#include <memory>

namespace {

constexpr int keySize = 32;
constexpr int nonceSize = 12;
constexpr int tagSize = 16;
// Written by encrypt() and demanded by decrypt(); a changed prefix would make texts sealed earlier
// unopenable.
constexpr auto sealedPrefix = std::string_view("e2ee:");

// Keeps no state: seal() and open() each build their own Context, so one instance can serve all
// vaults.
class OpenSslCipher final : public AesGcmCipher
{
public:
    QByteArray randomBytes(int count) const override
    {
        QByteArray bytes(count, Qt::Uninitialized);
        // system() draws from the operating system, not from the seeded global generator.
        QRandomGenerator::system()->generate(bytes.begin(), bytes.end());
        return bytes;
    }

    QByteArray seal(
        const QByteArray& key, const QByteArray& nonce, const QByteArray& plaintext) const override
    {
        const Context context;
        QByteArray out(plaintext.size() + tagSize, Qt::Uninitialized);
        int written = 0;
        int finished = 0;
        // The order matters: the cipher is chosen and the nonce length set before key and nonce go
        // in, and the tag exists only after the final step. GCM adds no padding, so the tag lands
        // right behind the ciphertext: 2 bytes of text give 18 bytes.
        if (key.size() != keySize || nonce.size() != nonceSize
            || EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
            || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
            || EVP_EncryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1
            || EVP_EncryptUpdate(
                   context.get(), bytes(out), &written, bytes(plaintext), int(plaintext.size()))
                != 1
            || EVP_EncryptFinal_ex(context.get(), bytes(out) + written, &finished) != 1
            || EVP_CIPHER_CTX_ctrl(
                   context.get(), EVP_CTRL_GCM_GET_TAG, tagSize, bytes(out) + written + finished)
                != 1)
            throw PlatformFailure("cipher_failed", "AES-GCM encryption failed");
        return out;
    }

    std::optional<QByteArray> open(
        const QByteArray& key, const QByteArray& nonce, const QByteArray& sealed) const override
    {
        // Without the size test, input shorter than a tag would make the length below negative.
        if (key.size() != keySize || nonce.size() != nonceSize || sealed.size() < tagSize)
            return std::nullopt;
        const Context context;
        const qsizetype length = sealed.size() - tagSize;
        QByteArray tag = sealed.right(tagSize);
        QByteArray out(length, Qt::Uninitialized);
        int written = 0;
        int finished = 0;
        // The tag must be set before the final call, which verifies it. Until that call succeeds,
        // `out` holds unverified text and must not be returned.
        if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
            || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_IVLEN, nonceSize, nullptr) != 1
            || EVP_DecryptInit_ex(context.get(), nullptr, nullptr, bytes(key), bytes(nonce)) != 1
            || EVP_DecryptUpdate(context.get(), bytes(out), &written, bytes(sealed), int(length))
                != 1
            || EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, tagSize, tag.data()) != 1
            || EVP_DecryptFinal_ex(context.get(), bytes(out) + written, &finished) != 1)
            return std::nullopt;
        out.truncate(written + finished);
        return out;
    }

private:
    struct Context
    {
        Context()
            : context(EVP_CIPHER_CTX_new())
        {
            // Throws even under open(), whose other failures answer none; decrypt() turns it into
            // none.
            if (!context)
                throw PlatformFailure("cipher_failed", "no cipher context");
        }
        ~Context() { EVP_CIPHER_CTX_free(context); }
        EVP_CIPHER_CTX* get() const { return context; }
        EVP_CIPHER_CTX* context;
    };

    static unsigned char* bytes(QByteArray& data)
    {
        return reinterpret_cast<unsigned char*>(data.data());
    }
    static const unsigned char* bytes(const QByteArray& data)
    {
        return reinterpret_cast<const unsigned char*>(data.constData());
    }
};

// The key loads of every storage key, one after another, so that two first uses for one account
// can never make two different keys. Keyed by the store too, since tests use several.
using LoadChains = QHash<QString, std::shared_ptr<QCoro::Task<void>>>;

// The table has no lock, so encrypt() has to be called from one thread.
LoadChains& loadChains()
{
    static LoadChains chains;
    return chains;
}

QString chainKey(const SecureSessionStore& store, const std::string& storageKey)
{
    // The store's address in hex, then the storage key, such as "7f10:vault.device_key.v1.a1".
    return QString::number(quintptr(&store), 16) + QLatin1Char(':') + qstr(storageKey);
}

// Waits for the load queued before it, then reads the record or makes one, and leaves its JSON
// text in `record`. The arguments are held by value in the coroutine's frame, except the store,
// which must outlive the load.
QCoro::Task<void> loadKeyRecord(std::shared_ptr<QCoro::Task<void>> previous,
    SecureSessionStore& store, std::string storageKey, std::shared_ptr<const AesGcmCipher> cipher,
    std::shared_ptr<std::string> record)
{
    if (previous) {
        // An earlier load's failure is reported to its own caller; this one still makes its own
        // attempt.
        try {
            co_await *previous;
        } catch (...) { }
        // Released once finished, so that a long queue does not keep every earlier load alive.
        previous.reset();
    }
    const std::optional<std::string> stored = co_await store.read(storageKey);
    // A stored record always wins, so a load that waited picks up the key its predecessor has just
    // written.
    if (stored) {
        *record = *stored;
        co_return;
    }
    const QByteArray key = cipher->randomBytes(keySize);
    const QByteArray keyId = cipher->randomBytes(12);
    Json made = Json::object();
    made["key_id"] = "dev-"
        + keyId.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals)
              .toStdString();
    made["k"] = key.toBase64().toStdString();
    const std::string text = dumpJson(made);
    // Stored before it is handed out: if the write fails, nothing gets sealed under a key that
    // would then be lost.
    co_await store.write(storageKey, text);
    *record = text;
}

std::optional<QByteArray> strictBase64(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    // Aborts on a stray character instead of skipping it, as the default decoding would. The
    // length is left for the callers to check.
    const auto decoded
        = QByteArray::fromBase64Encoding(QByteArray::fromStdString(value.get<std::string>()),
            QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

std::optional<QString> utf8Text(const QByteArray& utf8Bytes)
{
    // Stateless makes a sequence cut off at the end count as an error instead of being kept for a
    // next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoding runs on conversion to QString, so hasError() is meaningful only after this
    // line.
    QString text = decoder.decode(utf8Bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

} // namespace

std::shared_ptr<const AesGcmCipher> systemCipher()
{
    static const auto cipher = std::make_shared<const OpenSslCipher>();
    return cipher;
}

DeviceVault::DeviceVault(
    SecureSessionStore& store, std::string accountId, std::shared_ptr<const AesGcmCipher> cipher)
    : m_store(store)
    , m_accountId(std::move(accountId))
    , m_cipher(std::move(cipher))
{ }

std::string DeviceVault::storageKey() const
{
    // Existing keys are found only under this exact text; changing it would orphan what they
    // sealed.
    return "vault.device_key.v1." + m_accountId;
}

QCoro::Task<Json> DeviceVault::encrypt(QString text) const
{
    // Copied into the frame: a vault is made for one use and may be gone before this ends.
    SecureSessionStore& store = m_store;
    const std::string key = storageKey();
    const std::shared_ptr<const AesGcmCipher> cipher = m_cipher;

    LoadChains& chains = loadChains();
    const QString chain = chainKey(store, key);
    auto record = std::make_shared<std::string>();
    // With no load queued, value() gives a null pointer and the new load starts at once. The
    // record is shared because the load writes it from its own frame.
    auto load = std::make_shared<QCoro::Task<void>>(
        loadKeyRecord(chains.value(chain), store, key, cipher, record));
    // Registered before the wait, so a call arriving meanwhile queues behind this load.
    chains.insert(chain, load);
    std::exception_ptr failure;
    try {
        co_await *load;
    } catch (...) {
        // Held back so that the table entry is cleared before the error reaches the caller.
        failure = std::current_exception();
    }
    // Only the last load in the queue clears the entry. If B queues behind A, A finds B's load
    // here and leaves it; B removes it later.
    if (chains.value(chain) == load)
        chains.remove(chain);
    if (failure)
        std::rethrow_exception(failure);

    const std::optional<Json> decoded = parseJson(std::string_view(*record));
    if (!decoded)
        throw FormatError("The device key record is not JSON");
    const Json keyRecord = object(*decoded);
    const std::optional<QByteArray> keyBytes = strictBase64(keyRecord.value("k", Json()));
    if (!keyBytes || keyBytes->size() != keySize)
        throw FormatError("The device key record holds no key");

    // A new nonce for each text: repeating one under the same key would break GCM's secrecy.
    const QByteArray nonce = cipher->randomBytes(nonceSize);
    const QByteArray sealed = cipher->seal(*keyBytes, nonce, text.toUtf8());

    Json result = Json::object();
    // Base64 has no ".", so decrypt() can split on it. A 2-byte text gives "e2ee:", 16 characters
    // of nonce, "." and 24 characters of ciphertext with tag.
    result["reason_ciphertext"] = std::string(sealedPrefix) + nonce.toBase64().toStdString() + '.'
        + sealed.toBase64().toStdString();
    Json envelope = Json::object();
    envelope["alg"] = "A256GCM";
    envelope["key_id"] = keyRecord.value("key_id", Json());
    envelope["v"] = 1;
    envelope["mode"] = "device_only";
    result["vault_envelope"] = std::move(envelope);
    co_return result;
}

// Checks the envelope, the key's identity and the sealed text's form before any decryption is
// tried. It never makes a key: with none stored, the answer is none.
QCoro::Task<std::optional<QString>> DeviceVault::decrypt(Json record) const
{
    SecureSessionStore& store = m_store;
    const std::string key = storageKey();
    const std::shared_ptr<const AesGcmCipher> cipher = m_cipher;
    try {
        const Json envelope = object(object(record).value("vault_envelope", Json()));
        const std::optional<std::string> stored = co_await store.read(key);
        if (!stored)
            co_return std::nullopt;
        const std::optional<Json> decoded = parseJson(std::string_view(*stored));
        if (!decoded)
            co_return std::nullopt;
        const Json keyRecord = object(*decoded);

        if (envelope.value("alg", Json()) != "A256GCM" || envelope.value("v", Json()) != 1
            || envelope.value("mode", Json()) != "device_only")
            co_return std::nullopt;
        const Json keyId = envelope.value("key_id", Json());
        // The string test is needed because a key_id absent on both sides would compare equal as
        // null.
        if (!keyId.is_string() || keyId != keyRecord.value("key_id", Json()))
            co_return std::nullopt;

        const Json sealedText = object(record).value("reason_ciphertext", Json());
        if (!sealedText.is_string())
            co_return std::nullopt;
        const std::string text = sealedText.get<std::string>();
        if (!text.starts_with(sealedPrefix))
            co_return std::nullopt;
        const QList<QByteArray> parts
            = QByteArray::fromStdString(text.substr(sealedPrefix.size())).split('.');
        if (parts.size() != 2)
            co_return std::nullopt;
        const std::optional<QByteArray> sealed = strictBase64(parts[1].toStdString());
        const std::optional<QByteArray> nonce = strictBase64(parts[0].toStdString());
        const std::optional<QByteArray> keyBytes = strictBase64(keyRecord.value("k", Json()));
        // Wrong key or nonce lengths are left to the cipher's open(), which answers none for them.
        if (!sealed || sealed->size() < tagSize || !nonce || !keyBytes)
            co_return std::nullopt;

        const std::optional<QByteArray> plain = cipher->open(*keyBytes, *nonce, *sealed);
        if (!plain)
            co_return std::nullopt;
        co_return utf8Text(*plain);
    } catch (...) {
        // A store that throws while reading ends here too, so the caller cannot tell it from a
        // text sealed under another key.
        co_return std::nullopt;
    }
}
