#include "core/qada.h"

#include <array>

namespace {

constexpr int maximumCount = 100000;

} // namespace

QString normalizeQadaDigits(const QString& text)
{
    // Every digit of these blocks lies in the Basic Multilingual Plane, so replacing UTF-16 units
    // one by one never touches half of a surrogate pair.
    constexpr std::array<char16_t, 3> zeros{u'\u09E6', u'\u0660', u'\u06F0'};
    QString result = text;
    for (QChar& c : result) {
        for (const char16_t zero : zeros) {
            if (c.unicode() >= zero && c.unicode() <= zero + 9) {
                c = QChar(u'0' + (c.unicode() - zero));
                break;
            }
        }
    }
    return result;
}

std::optional<int> qadaCount(const QString& text, bool allowZero)
{
    const QString trimmed = normalizeQadaDigits(text).trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const QChar c : trimmed) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
    }
    // Leading zeros may make the text long; anything above the bound is refused either way.
    bool ok = false;
    const qulonglong value = trimmed.toULongLong(&ok);
    if (!ok || value > qulonglong(maximumCount) || value < (allowZero ? 0u : 1u))
        return std::nullopt;
    return int(value);
}

Json salahLedger(const Json& rows)
{
    static constexpr std::array<const char*, 5> types{
        "salah_fajr", "salah_dhuhr", "salah_asr", "salah_maghrib", "salah_isha"};
    Json ledger = Json::array();
    for (const char* type : types) {
        const Json* found = nullptr;
        if (rows.is_array()) {
            for (const auto& row : rows) {
                if (row.is_object() && row.value("obligation_type", Json()) == type) {
                    found = &row;
                    break;
                }
            }
        }
        if (found) {
            ledger.push_back(*found);
        } else {
            Json row = Json::object();
            row["obligation_type"] = type;
            row["outstanding_count"] = 0;
            row["completed_count"] = 0;
            row["opening_balance"] = 0;
            ledger.push_back(std::move(row));
        }
    }
    return ledger;
}
