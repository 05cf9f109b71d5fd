#pragma once
// The plain preferences store: a few unprotected choices such as the language and the palette.

#include <QList>
#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <variant>

class QSettings;

class Preferences
{
public:
    virtual ~Preferences() = default;

    // None when the key is absent; a boolean also when the value is not one.
    virtual std::optional<std::string> string(const std::string& key) const = 0;
    virtual std::optional<bool> boolean(const std::string& key) const = 0;
    // Throw PlatformFailure when the value cannot be stored.
    virtual void setString(const std::string& key, const std::string& value) = 0;
    virtual void setBoolean(const std::string& key, bool value) = 0;
    virtual void remove(const std::string& key) = 0;
};

// An INI file; by default "preferences.ini" in the application-support folder.
class SettingsPreferences final : public Preferences
{
public:
    explicit SettingsPreferences(const QString& filePath = defaultPath());
    ~SettingsPreferences() override;

    static QString defaultPath();

    std::optional<std::string> string(const std::string& key) const override;
    std::optional<bool> boolean(const std::string& key) const override;
    void setString(const std::string& key, const std::string& value) override;
    void setBoolean(const std::string& key, bool value) override;
    void remove(const std::string& key) override;

private:
    void flush();
    // Replaces the file with one holding only these values.
    void rewriteClean(const QList<std::pair<QString, QVariant>>& values);

    std::unique_ptr<QSettings> m_settings;
};

class MemoryPreferences final : public Preferences
{
public:
    std::optional<std::string> string(const std::string& key) const override;
    std::optional<bool> boolean(const std::string& key) const override;
    void setString(const std::string& key, const std::string& value) override;
    void setBoolean(const std::string& key, bool value) override;
    void remove(const std::string& key) override;

private:
    std::map<std::string, std::variant<std::string, bool>> m_values;
};
