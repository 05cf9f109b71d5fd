#pragma once
// Reading a file format's fields out of untrusted bytes: every read is checked against the end,
// and a read past it throws the failure the format gives, so a reader never trusts a length it
// has not seen the bytes for.

#include <QByteArrayView>

#include <cstdint>
#include <cstdlib>
#include <functional>

class ByteCursor
{
public:
    enum class Order { bigEndian, littleEndian };

    ByteCursor(QByteArrayView bytes, Order order, std::function<void()> fail)
        : m_bytes(bytes)
        , m_order(order)
        , m_fail(std::move(fail))
    { }

    qsizetype position() const { return m_position; }
    qsizetype left() const { return m_bytes.size() - m_position; }

    // The next `count` bytes; the cursor moves past them.
    QByteArrayView take(std::int64_t count)
    {
        need(count);
        const QByteArrayView part = m_bytes.sliced(m_position, qsizetype(count));
        m_position += qsizetype(count);
        return part;
    }
    void skip(std::int64_t count) { take(count); }
    void seek(std::int64_t position)
    {
        if (position < 0 || position > m_bytes.size())
            failed();
        m_position = qsizetype(position);
    }

    std::uint8_t u8() { return std::uint8_t(take(1)[0]); }
    std::uint16_t u16() { return std::uint16_t(number(2)); }
    std::uint32_t u32() { return std::uint32_t(number(4)); }
    std::uint64_t u64() { return number(8); }
    std::int32_t i32() { return std::int32_t(u32()); }

    // Throws the format's failure.
    [[noreturn]] void failed() const
    {
        m_fail();
        // The failure callback always throws; this keeps the promise of [[noreturn]] if not.
        std::abort();
    }

private:
    void need(std::int64_t count) const
    {
        if (count < 0 || count > left())
            failed();
    }

    std::uint64_t number(int size)
    {
        const QByteArrayView field = take(size);
        std::uint64_t value = 0;
        for (int i = 0; i < size; ++i) {
            const int at = m_order == Order::bigEndian ? i : size - 1 - i;
            value = value << 8 | std::uint8_t(field[at]);
        }
        return value;
    }

    QByteArrayView m_bytes;
    Order m_order;
    std::function<void()> m_fail;
    qsizetype m_position = 0;
};
