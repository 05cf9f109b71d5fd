/*
 * Reads and writes JSON fixtures in a layout that keeps line-by-line differences small. Failures
 * come back as null or false, so the caller has to check them.
 */
#include "support/recorded_answers.h"

#include <QFile>

namespace recorded {

bool recording()
{
    // Being set is enough, whatever the value: "0" records too.
    return qEnvironmentVariableIsSet("TAVRIN_RECORD_FIXTURES");
}

Json read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return Json();
    return parseJson(file.readAll()).value_or(Json());
}

namespace {

// Lists one element a line, objects one member a line, down to the elements of lists in objects
// in objects.
std::string linesOf(const Json& value, int depth)
{
    if (value.is_array()) {
        std::string text = "[";
        for (size_t i = 0; i < value.size(); ++i)
            text += (i ? ",\n" : "\n") + value[i].dump();
        return text + "\n]";
    }
    // Lists are handled above at every depth, but objects stop here: in {"a": {"b": {"c": 1}}} the
    // value of "b" stays on one line.
    if (!value.is_object() || depth == 2)
        return value.dump();
    std::string text = "{";
    for (const auto& [key, member] : value.items()) {
        text += (text.size() > 1 ? ",\n" : "\n") + Json(key).dump() + ": "
            + linesOf(member, depth + 1);
    }
    return text + "\n}";
}

} // namespace

bool write(const QString& path, const Json& fixture)
{
    const std::string text = linesOf(fixture, 0) + "\n";
    QFile file(path);
    // Opening empties the old file first, and a short write counts as failure.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        && file.write(text.data(), qint64(text.size())) == qint64(text.size());
}

} // namespace recorded
