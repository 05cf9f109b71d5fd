#pragma once
// The route handler that the root view places above every screen: it turns an application path
// into a page, a tab of the home shell, a person's page or the "not available" sheet. Here too the
// notice pages (privacy, terms, help) that it opens.

#include <QString>
#include <QStringList>

#include "core/assets.h"
#include "widgets/common.h"

#include <QCoroTask>

#include <optional>

class AppController;
class QVBoxLayout;

// Only the path counts: its segments percent-decoded, a leading language segment ("en", "bn",
// "ar") and then "app" dropped once each. None when the text is not a path of this application
// (it has a scheme or an authority, does not parse, or does not begin with "/").
std::optional<QStringList> appPathSegments(const QString& path);

// Completes when the page it pushed, or the "not available" sheet, is closed; at once when it
// asks the home shell for a tab, opens a person's page or ignores the path. Every path is ignored
// while the profile must be completed.
QCoro::Task<void> openNativeAppRoute(QWidget* context, AppController& controller, QString path);

// "privacy", "terms" or "about" from the notices asset, shown as its blocks hold them.
class NativeNoticePage : public AppPage
{
    Q_OBJECT

public:
    explicit NativeNoticePage(
        QString document, const AssetReader& assets = bundledAssets(), QWidget* parent = nullptr);

    const QString& document() const { return m_document; }

private:
    void read(const AssetReader& assets);
    QWidget* makeBlock(const Json& block, QWidget* parent);

    QString m_document;
};
