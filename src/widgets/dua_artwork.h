#pragma once
// A dua post drawn as artwork: a rounded surface in the skin's colour, with the family's picture
// over it when it has one, and a cream card in the middle that holds the post's views and the
// product's mark at its foot.

#include "core/json.h"

#include <QColor>
#include <QImage>
#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QFrame;

// The background picture of a family and skin ("assets/images/…"); none for other pairs.
std::optional<QString> duaArtworkPicture(const QString& family, const QString& skin);
// The opaque background colour of a skin; a skin outside the table takes the "plain" colour.
QColor duaArtworkColour(const QString& skin);

class DuaArtworkSurface : public QWidget
{
    Q_OBJECT

public:
    // Text inside is drawn in the ink colour, which also serves as the primary colour; errors in
    // the error colour.
    static const QColor ink;
    static const QColor error;

    // `artwork` gives "family" (default "scene") and "skin" (default "emerald"); the surface
    // takes ownership of `views`.
    DuaArtworkSurface(const Json& artwork, const QList<QWidget*>& views, QWidget* parent = nullptr);

    const QString& family() const { return m_family; }
    const QString& skin() const { return m_skin; }
    const std::optional<QString>& picture() const { return m_picture; }
    QColor colour() const { return duaArtworkColour(m_skin); }
    // The inner margin at a width: 4 % of it, kept within 12 to 32.
    static int marginFor(int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The card's own height at the surface's width.
    int cardHeight(int width) const;

    QString m_family;
    QString m_skin;
    std::optional<QString> m_picture;
    QImage m_image;
    QFrame* m_card;
};
