#include "core/preferences.h"

#include "core/app_folders.h"
#include "core/errors.h"
#include "core/private_files.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

QString keyOf(const std::string& key)
{
    return QString::fromStdString(key);
}

// The preferences say when the user prays and what they keep locked: the folder is the user's
// alone and the file readable by the user alone, whatever an earlier version left. The settings
// writer keeps the mode of the file it replaces, so a missing file is made empty first.
const QString& privatePreferences(const QString& filePath)
{
    const QFileInfo file(filePath);
    try {
        ensurePrivateFolder(file.absolutePath());
    } catch (const PlatformFailure&) {
        // Not ours to close (a link, someone else's folder): the settings go on as before.
        return filePath;
    }
#ifdef Q_OS_UNIX
    const QByteArray path = QFile::encodeName(file.absoluteFilePath());
    const int fd
        = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
#endif
    keepFilePrivate(file.absolutePath(), file.fileName());
    return filePath;
}

} // namespace

SettingsPreferences::SettingsPreferences(const QString& filePath)
    : m_settings(std::make_unique<QSettings>(privatePreferences(filePath), QSettings::IniFormat))
{
    // QSettings keeps a format error for good, and every later sync reports it although the
    // values were written: a file that does not read is taken as empty and written anew.
    if (m_settings->status() == QSettings::FormatError)
        rewriteClean({});
}

SettingsPreferences::~SettingsPreferences() = default;

QString SettingsPreferences::defaultPath()
{
    return applicationSupportFolder() + QStringLiteral("/preferences.ini");
}

std::optional<std::string> SettingsPreferences::string(const std::string& key) const
{
    const QVariant value = m_settings->value(keyOf(key));
    if (!value.isValid())
        return std::nullopt;
    return value.toString().toStdString();
}

std::optional<bool> SettingsPreferences::boolean(const std::string& key) const
{
    const QString value = m_settings->value(keyOf(key)).toString();
    if (value == QLatin1String("true"))
        return true;
    if (value == QLatin1String("false"))
        return false;
    return std::nullopt;
}

void SettingsPreferences::setString(const std::string& key, const std::string& value)
{
    m_settings->setValue(keyOf(key), QString::fromStdString(value));
    flush();
}

void SettingsPreferences::setBoolean(const std::string& key, bool value)
{
    m_settings->setValue(keyOf(key), value);
    flush();
}

void SettingsPreferences::remove(const std::string& key)
{
    m_settings->remove(keyOf(key));
    flush();
}

void SettingsPreferences::flush()
{
    m_settings->sync();
    // The file was spoiled behind our back: what this store holds now is written out cleanly.
    if (m_settings->status() == QSettings::FormatError) {
        QList<std::pair<QString, QVariant>> values;
        for (const QString& key : m_settings->allKeys())
            values.append({key, m_settings->value(key)});
        rewriteClean(values);
    }
    if (m_settings->status() != QSettings::NoError)
        throw PlatformFailure("preferences_unavailable", "cannot write the preferences file");
}

void SettingsPreferences::rewriteClean(const QList<std::pair<QString, QVariant>>& values)
{
    const QString path = m_settings->fileName();
    m_settings.reset();
    QFile::remove(path);
    m_settings = std::make_unique<QSettings>(privatePreferences(path), QSettings::IniFormat);
    for (const auto& [key, value] : values)
        m_settings->setValue(key, value);
    m_settings->sync();
}

std::optional<std::string> MemoryPreferences::string(const std::string& key) const
{
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return std::nullopt;
    if (const bool* flag = std::get_if<bool>(&found->second))
        return *flag ? "true" : "false";
    return std::get<std::string>(found->second);
}

std::optional<bool> MemoryPreferences::boolean(const std::string& key) const
{
    const auto found = m_values.find(key);
    if (found == m_values.end())
        return std::nullopt;
    if (const bool* flag = std::get_if<bool>(&found->second))
        return *flag;
    const std::string& text = std::get<std::string>(found->second);
    if (text == "true" || text == "false")
        return text == "true";
    return std::nullopt;
}

void MemoryPreferences::setString(const std::string& key, const std::string& value)
{
    m_values[key] = value;
}

void MemoryPreferences::setBoolean(const std::string& key, bool value)
{
    m_values[key] = value;
}

void MemoryPreferences::remove(const std::string& key)
{
    m_values.erase(key);
}
