/*
 * Draws the two attachment buttons, a status message and an availability row entirely from one set
 * of inputs. The constructor builds the widgets once without texts and then calls render(), which
 * fills in icons, texts, visibility and enabled states; setInputs() swaps the inputs and goes
 * through the same render(). Clicks run back through the functions held in the inputs, so the
 * panel decides nothing about picking files or checking availability itself.
 */
#include "widgets/post_media_options.h"

#include "core/strings.h"
#include "widgets/arranged_box.h"
#include "widgets/common.h"
#include "widgets/form_views.h"
#include "widgets/glyphs.h"

#include <QAccessible>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

PostMediaOptions::PostMediaOptions(Inputs inputs, QWidget* parent)
    : QWidget(parent)
    , m_inputs(std::move(inputs))
{
    setObjectName(QStringLiteral("post-media-options"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    // The two stand side by side and wrap onto a second line when a narrow panel or long words
    // leave no room for both.
    auto* buttons = new ChipRow(this);
    buttons->setObjectName(QStringLiteral("post-media-buttons"));
    m_photo = keyedButton(
        QString(), QStringLiteral("post-media-photo"), QStringLiteral("outlined"), this);
    m_video = keyedButton(
        QString(), QStringLiteral("post-media-video"), QStringLiteral("outlined"), this);
    for (QPushButton* button : {m_photo, m_video}) {
        button->setMinimumHeight(48);
        buttons->add(button);
    }
    column->addWidget(buttons);
    // The function is looked up at the click, not at connect time, so inputs replaced by
    // setInputs() take effect without connecting again.
    connect(m_photo, &QPushButton::clicked, this, [this] {
        if (m_inputs.onPhoto)
            m_inputs.onPhoto();
    });
    connect(m_video, &QPushButton::clicked, this, [this] {
        if (m_inputs.onVideo)
            m_inputs.onVideo();
    });
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("post-media-message"));
    m_message->setWordWrap(true);
    m_message->setTextFormat(Qt::PlainText);
    column->addWidget(m_message);
    m_checkRow = new QWidget(this);
    auto* checkRow = new QHBoxLayout(m_checkRow);
    checkRow->setContentsMargins(0, 0, 0, 0);
    checkRow->setSpacing(8);
    m_ring = new ProgressIndicator(18, m_checkRow);
    m_ring->setObjectName(QStringLiteral("post-media-checking"));
    checkRow->addWidget(m_ring);
    m_check = keyedButton(
        QString(), QStringLiteral("post-media-check-again"), QStringLiteral("text"), m_checkRow);
    checkRow->addWidget(m_check);
    checkRow->addStretch();
    column->addWidget(m_checkRow);
    connect(m_check, &QPushButton::clicked, this, [this] {
        if (m_inputs.onRetry && !m_inputs.checking)
            m_inputs.onRetry();
    });
    render();
}

void PostMediaOptions::setInputs(Inputs inputs)
{
    m_inputs = std::move(inputs);
    render();
}

void PostMediaOptions::render()
{
    const QColor ink = palette().color(QPalette::ButtonText);
    m_photo->setIcon(glyphIcon(glyph(u"photo_outlined"), ink));
    m_photo->setText(::tr(QStringLiteral("Photo")));
    m_photo->setEnabled(!m_inputs.checking && bool(m_inputs.onPhoto));
    m_video->setIcon(glyphIcon(glyph(u"videocam_outlined"), ink));
    m_video->setText(::tr(QStringLiteral("Video")));
    m_video->setEnabled(!m_inputs.checking && bool(m_inputs.onVideo));

    const QString message = m_inputs.message.value_or(QString());
    // The comparison keeps a repeated render() with the same text from announcing it again to a
    // screen reader. A message that goes away counts as a change to the empty text.
    if (m_message->text() != message) {
        m_message->setText(message);
        // Announced as it changes, like a live region.
        m_message->setAccessibleName(message);
        QAccessibleEvent announce(m_message, QAccessible::NameChanged);
        QAccessible::updateAccessibility(&announce);
    }
    m_message->setVisible(m_inputs.message.has_value());

    // While a check runs the row stays even without onRetry, since the ring needs it; with
    // neither, the whole row goes.
    m_checkRow->setVisible(m_inputs.checking || bool(m_inputs.onRetry));
    m_ring->setVisible(m_inputs.checking);
    m_check->setIcon(m_inputs.checking ? QIcon() : glyphIcon(glyph(u"refresh"), ink));
    // During a check the disabled button serves as the ring's caption, so its icon is dropped and
    // its text changes.
    m_check->setText(m_inputs.checking ? ::tr(QStringLiteral("Checking availability…"))
                                       : ::tr(QStringLiteral("Check again")));
    m_check->setEnabled(!m_inputs.checking);
}
