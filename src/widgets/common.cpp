/*
 * Supplies the shared parts of the interface: painted text, icons and pictures, views of loading
 * state, sheets and dialogs, and small layout widgets. A remote list runs its loader as a
 * coroutine and rebuilds its content from the state it reaches; sheets and dialogs hand their
 * content to the navigator found from a context widget and wait for the answer. Pictures pass
 * through two maps, one of running decodes and one of weak pointers, so that views share pixels;
 * the maps have no lock, so one thread must use them. Helper objects parented to a view filter its
 * events to follow direction, language or style.
 */
#include "widgets/common.h"

#include <QApplication>
#include <QResizeEvent>
#include <QChildEvent>
#include <QCoroFuture>
#include <QHBoxLayout>
#include <QImage>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <QIcon>
#include <QPainter>
#include <QImageReader>
#include <QPixmap>
#include <QProgressBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QStyleOptionToolButton>
#include <QTextDocument>
#include <QTextLayout>
#include <QTimer>
#include <QTimerEvent>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "core/controller.h"
#include "core/errors.h"
#include "core/layout.h"
#include "core/strings.h"
#include "core/theme.h"
#include "widgets/app_root.h"
#include "widgets/navigator.h"
#include "widgets/salah_workspace.h"

#include <array>
#include <map>

namespace {

constexpr double headingLineHeight = 1.25;
const QColor avatarFill(0xDE, 0xEB, 0xE3);
const QColor avatarInk(0x21, 0x4D, 0x3C);

// A plain-text label that lays its lines out at a fixed multiple of the font size, as headings
// want; QLabel itself only knows the font's own line spacing.
class HeadingLabel : public QLabel
{
public:
    HeadingLabel(const QString& text, QWidget* parent)
        : QLabel(text, parent)
    {
        setTextFormat(Qt::PlainText);
        setWordWrap(true);
    }

    bool hasHeightForWidth() const override { return true; }

    // The text is laid out in the width left inside the margins and the margins are added back.
    // Rounding up keeps a fractional last line from being cut: two lines at a 24 px font take 2 *
    // 30 = 60 px.
    int heightForWidth(int width) const override
    {
        const QMargins margins = contentsMargins();
        QTextLayout layout;
        return int(std::ceil(lay(layout, width - margins.left() - margins.right()))) + margins.top()
            + margins.bottom();
    }

    QSize sizeHint() const override
    {
        // The width the text takes without wrapping, so only its own line breaks split it here.
        const int width = naturalWidth() + contentsMargins().left() + contentsMargins().right();
        return QSize(width, heightForWidth(width));
    }

    QSize minimumSizeHint() const override
    {
        // Wrapping may break between any two words, so the widest word is the least it needs.
        QTextLayout layout;
        // Width 0 breaks at each place a break is allowed. The mode must be WordWrap: the default
        // mode of lay() may also break inside a word, and the widest line would then be about one
        // letter.
        lay(layout, 0, QTextOption::WordWrap);
        qreal widest = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
        // As tall as one line: the layout asks heightForWidth for the height at the width it gives.
        const QMargins margins = contentsMargins();
        QTextLayout line;
        const qreal oneLine = lay(line, QWIDGETSIZE_MAX);
        // Text with its own line breaks is several steps tall even at unlimited width; the smaller
        // value holds the minimum to one step.
        return QSize(int(std::ceil(widest)) + margins.left() + margins.right(),
            int(std::ceil(std::min(oneLine, lineHeight()))) + margins.top() + margins.bottom());
    }

protected:
    // Lays the text out anew at the current width, by the same lay() that heightForWidth uses, so
    // what is painted matches the height that was promised. Text aligned to neither top nor bottom
    // is centred vertically.
    void paintEvent(QPaintEvent*) override
    {
        const QRect area = contentsRect();
        QTextLayout layout;
        const qreal height = lay(layout, area.width());
        qreal top = area.top();
        // QRect::bottom() is the last row inside the rectangle, hence the + 1 to reach the edge.
        if (alignment() & Qt::AlignBottom)
            top = area.bottom() + 1 - height;
        else if (!(alignment() & Qt::AlignTop))
            top = area.top() + (area.height() - height) / 2;
        QPainter painter(this);
        painter.setPen(palette().color(foregroundRole()));
        layout.draw(&painter, QPointF(area.left(), top));
    }

private:
    // The distance from one line to the next: a 20 px font gives 25. A font set in points has no
    // pixel size of its own (it reports -1), so the resolved one is taken from QFontInfo.
    qreal lineHeight() const
    {
        const QFont& f = font();
        const qreal size = f.pixelSize() > 0 ? f.pixelSize() : QFontInfo(f).pixelSize();
        return size * headingLineHeight;
    }

    int naturalWidth() const
    {
        QTextLayout layout;
        lay(layout, QWIDGETSIZE_MAX);
        qreal widest = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            widest = std::max(widest, layout.lineAt(i).naturalTextWidth());
        return int(std::ceil(widest));
    }

    // Lays the text out in `width` and gives the height of its lines. The extra height of a line
    // is shared above and below its glyphs in proportion to their ascent and descent.
    qreal lay(QTextLayout& layout, int width,
        QTextOption::WrapMode wrap = QTextOption::WrapAtWordBoundaryOrAnywhere) const
    {
        // Text layouts take left and right literally; the label's leading edge follows its
        // direction.
        QTextOption option(
            QStyle::visualAlignment(layoutDirection(), alignment()) & Qt::AlignHorizontal_Mask);
        option.setTextDirection(layoutDirection());
        option.setWrapMode(wrap);
        QString shown = text();
        // QTextLayout does not break lines at a newline character, but it does at the Unicode line
        // separator.
        shown.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout.setText(shown);
        QFont face = font();
        // Chosen from the text at each layout, so a label given text in another script later still
        // gets faces for it, whatever font it was set up with.
        face.setFamilies(familiesForText(shown, serifFamily()));
        layout.setFont(face);
        layout.setTextOption(option);
        const qreal step = lineHeight();
        qreal y = 0;
        // Lines can be created only between beginLayout and endLayout; createLine gives an invalid
        // line once the text is used up.
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            // Margins wider than the label would make the width negative.
            line.setLineWidth(std::max(width, 0));
            const qreal natural = line.ascent() + line.descent();
            // With a step of 30, an ascent of 20 and a descent of 5, the scaled ascent is 20 * 30
            // / 25 = 24: the line moves down by 4, leaving 4 px extra above the glyphs and 1
            // below.
            const qreal ascent = natural > 0 ? line.ascent() * step / natural : 0;
            line.setPosition(QPointF(0, y + ascent - line.ascent()));
            y += step;
        }
        layout.endLayout();
        return y;
    }
};

// The brand picture. A plain painted widget: screen readers pass over it, the wordmark says the
// same.
class BrandPicture : public QWidget
{
public:
    BrandPicture(int size, QWidget* parent)
        : QWidget(parent)
    {
        setObjectName(QStringLiteral("brand-picture"));
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        const QPixmap& picture = brandMark();
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        // Fits the picture into the square without distorting it, then centres it: a 200 x 100
        // picture in a 38 px square becomes 38 x 19 and starts 9 px down.
        const QSize fitted = picture.size().scaled(size(), Qt::KeepAspectRatio);
        const QRect target(
            QPoint((width() - fitted.width()) / 2, (height() - fitted.height()) / 2), fitted);
        painter.drawPixmap(target, picture);
    }
};

// A filled circle with a name's initials. They are worked out once, in the constructor, so another
// name needs another avatar.
class Avatar : public QWidget
{
public:
    Avatar(const QString& name, int radius, QWidget* parent)
        : QWidget(parent)
        , m_initials(avatarInitials(name))
    {
        setObjectName(QStringLiteral("avatar"));
        setFixedSize(radius * 2, radius * 2);
        setAccessibleName(name.trimmed());
        // What the circle shows, for whoever inspects it.
        setProperty("initials", m_initials);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(avatarFill);
        painter.drawEllipse(rect());
        QFont letters = font();
        // Initials in the name's own script, from a face that has it.
        letters.setFamilies(familiesForText(m_initials, QStringLiteral("Noto Sans")));
        // Letters keep the proportion of 16 px in a 44 px circle but go no lower than 8 px: a
        // radius of 8 would give 6 and is raised to 8.
        letters.setPixelSize(std::max(8, int(std::lround(height() * 16.0 / 44.0))));
        letters.setWeight(QFont::DemiBold);
        painter.setFont(letters);
        painter.setPen(avatarInk);
        painter.drawText(rect(), Qt::AlignCenter, m_initials);
    }

private:
    QString m_initials;
};

// A scroll area as tall as what it holds, so a sheet can size itself to its content and scroll
// only what does not fit.
class FittingScrollArea : public QScrollArea
{
public:
    explicit FittingScrollArea(QWidget* parent = nullptr)
        : QScrollArea(parent)
    {
        setWidgetResizable(true);
        setFrameShape(QFrame::NoFrame);
        // The held widget is resized to the viewport's width, so there is nothing to reach
        // sideways.
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        viewport()->setAutoFillBackground(false);
    }

    bool hasHeightForWidth() const override { return true; }

    // Passes the question on to the held widget, or takes the height of its size hint when its
    // height does not depend on width. With nothing held the area asks for no height.
    int heightForWidth(int width) const override
    {
        const QWidget* content = widget();
        if (!content)
            return 0;
        const int height = content->hasHeightForWidth() ? content->heightForWidth(width)
                                                        : content->sizeHint().height();
        return height;
    }

    QSize sizeHint() const override
    {
        const QWidget* content = widget();
        return content ? content->sizeHint() : QSize();
    }

    // Watches what it holds: when that asks for another size, the sheet is fitted again.
    void watchContent() { widget()->installEventFilter(this); }

protected:
    // Active once watchContent has run, which needs the widget set beforehand. A layout request
    // means the content's wishes changed: updateGeometry makes the surrounding layout ask again,
    // and the navigator, if there is one, refits the sheet. The event still goes to QScrollArea,
    // which filters its widget's events for its own work.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == widget() && event->type() == QEvent::LayoutRequest) {
            updateGeometry();
            if (Navigator* navigator = Navigator::of(this))
                navigator->refit();
        }
        return QScrollArea::eventFilter(watched, event);
    }
};

// One prayer kind with its name in three languages. The views point at string literals, which last
// as long as the program.
struct VoluntaryNames
{
    std::string_view key;
    std::string_view english;
    std::string_view bengali;
    std::string_view arabic;
};

// The 22 voluntary prayer kinds that the service and the prayer registry know.
constexpr std::array<VoluntaryNames, 22> voluntaryNames{{
    {"sunnah_fajr", "Sunnah of Fajr", "ফজরের সুন্নত", "سنة الفجر"},
    {"sunnah_dhuhr_before", "Sunnah before Dhuhr", "যোহরের আগের সুন্নত", "سنة الظهر القبلية"},
    {"sunnah_dhuhr_after", "Sunnah after Dhuhr", "যোহরের পরের সুন্নত", "سنة الظهر البعدية"},
    {"sunnah_asr", "Sunnah before Asr", "আসরের আগের সুন্নত", "سنة العصر القبلية"},
    {"sunnah_maghrib", "Sunnah of Maghrib", "মাগরিবের সুন্নত", "سنة المغرب"},
    {"sunnah_isha", "Sunnah of Isha", "এশার সুন্নত", "سنة العشاء"},
    {"witr", "Witr", "বিতর", "الوتر"},
    {"tahajjud", "Tahajjud", "তাহাজ্জুদ", "التهجد"},
    {"qiyam_ul_layl", "Qiyam al-Layl", "কিয়ামুল লাইল", "قيام الليل"},
    {"ishraq", "Ishraq", "ইশরাক", "الإشراق"},
    {"duha", "Duha", "চাশত (দুহা)", "الضحى"},
    {"awwabin", "Awwabin", "আউয়াবিন", "الأوابين"},
    {"tarawih", "Tarawih", "তারাবিহ", "التراويح"},
    {"tahiyyatul_masjid", "Tahiyyatul Masjid", "তাহিয়্যাতুল মসজিদ", "تحية المسجد"},
    {"istikhara", "Istikhara", "ইস্তিখারা", "الاستخارة"},
    {"tasbih", "Salat at-Tasbih", "সালাতুত তাসবিহ", "صلاة التسبيح"},
    {"shukr", "Salat ash-Shukr", "সালাতুশ শুকর", "صلاة الشكر"},
    {"taubah", "Salat at-Tawbah", "সালাতুত তাওবা", "صلاة التوبة"},
    {"hajah", "Salat al-Hajah", "সালাতুল হাজত", "صلاة الحاجة"},
    {"janazah", "Janazah", "জানাজা", "الجنازة"},
    {"eid", "Eid prayer", "ঈদের সালাত", "صلاة العيد"},
    {"istisqa", "Istisqa", "ইস্তিসকা", "الاستسقاء"},
}};

// The English name doubles as the key for the translation lookup in voluntaryName, so these need
// no columns for other languages.
struct ObligatoryName
{
    std::string_view key;
    const char* english;
};

constexpr std::array<ObligatoryName, 5> obligatoryNames{{
    {"fajr", "Fajr"},
    {"dhuhr", "Dhuhr"},
    {"asr", "Asr"},
    {"maghrib", "Maghrib"},
    {"isha", "Isha"},
}};

QString textForm(const Json& value)
{
    return qstr(textOf(value));
}

constexpr auto snackBarTime = std::chrono::milliseconds(4000);

// A short message at the bottom of the window that goes away by itself.
class SnackBar : public QLabel
{
public:
    SnackBar(QWidget* host, const QString& text)
        : QLabel(text, host)
    {
        setObjectName(QStringLiteral("snack-bar"));
        setWordWrap(true);
        setContentsMargins(16, 14, 16, 14);
        QPalette colors = palette();
        // Colours are the host's swapped round: the text takes the window colour and paintEvent
        // fills the bar with the window text colour, so the bar stands out in light and dark
        // themes alike.
        colors.setColor(QPalette::WindowText, host->palette().color(QPalette::Window));
        setPalette(colors);
        host->installEventFilter(this);
        // No layout manages the bar, so it places itself, here and at each resize of the host. A
        // child added to a window already on screen stays hidden until shown, and raise puts it
        // over its siblings.
        place();
        show();
        raise();
        // The bar is the timer's context object, so a bar deleted sooner leaves no call behind.
        QTimer::singleShot(snackBarTime, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        // The host must still handle its own events, so nothing is swallowed.
        return false;
    }
    void paintEvent(QPaintEvent* event) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(parentWidget()->palette().color(QPalette::WindowText));
        painter.drawRoundedRect(rect(), 4, 4);
        // The label opens its own painter on this widget, and two may not be active on it at once.
        // The background goes first so that the text lands on top.
        painter.end();
        QLabel::paintEvent(event);
    }

private:
    void place()
    {
        const QWidget* host = parentWidget();
        // At most 600 wide, with 16 px free on each side: a host of 500 gives 468, a host of 1000
        // gives 600 starting at x = 200. A host narrower than 32 gives 0 rather than a negative
        // width.
        const int width = std::max(0, std::min(host->width() - 32, 600));
        const int height = heightForWidth(width);
        setGeometry((host->width() - width) / 2, host->height() - height - 16, width, height);
    }
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Heading, brand, icons, avatar

QLabel* plainTextLabel(const QString& text, QWidget* parent)
{
    // For text that comes from data: the format is fixed before the text is set, so markup in it
    // shows as typed instead of being interpreted.
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    label->setText(text);
    return label;
}

// Buttons read a single ampersand as the mark of a shortcut letter and drop it; doubled, it is
// shown. "Q&A" becomes "Q&&A" and appears as "Q&A".
QString buttonText(const QString& text)
{
    QString shown = text;
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A tooltip treats text that looks like markup as rich text. Such text is escaped and wrapped in a
// paragraph that keeps its spaces and line breaks, so it reads as written; other text goes through
// unchanged.
QString plainToolTip(const QString& text)
{
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">") + text.toHtmlEscaped()
        + QStringLiteral("</p>");
}

// Builds a bold label whose font size passes through scaledTextSize. A given colour is stored as
// WindowText in the label's own palette; without one the label keeps the inherited colour.
QLabel* heading(const QString& text, std::optional<QColor> color, int size, QWidget* parent)
{
    auto* label = new HeadingLabel(text, parent);
    QFont font(serifFamily());
    // The serif face has no Bengali or Arabic; those lines take the matching sans faces.
    font.setFamilies(familiesForText(text, serifFamily()));
    font.setPixelSize(scaledTextSize(size));
    font.setWeight(QFont::Bold);
    label->setFont(font);
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    return label;
}

// The returned row owns the picture and the wordmark. The wordmark's size goes through
// scaledTextSize while the picture's is used as given, and the light option has an effect only
// when the wordmark is shown.
QWidget* brand(BrandOptions options, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("brand"));
    // Maximum makes the size hint the upper limit, so a layout cannot stretch the row sideways.
    row->setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(9);
    layout->addWidget(new BrandPicture(options.size, row));

    if (options.wordmark) {
        auto* wordmark = new QLabel(QStringLiteral("Tavrin"), row);
        wordmark->setObjectName(QStringLiteral("brand-wordmark"));
        QFont font(serifFamily());
        font.setPixelSize(scaledTextSize(options.wordmarkSize));
        font.setWeight(QFont::Bold);
        wordmark->setFont(font);
        // One line, and it may give up width to its neighbours when the row is short of space.
        wordmark->setWordWrap(false);
        wordmark->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        wordmark->setMinimumWidth(0);
        wordmark->setMinimumSize(QSize(0, 0));
        if (options.light) {
            QPalette palette = wordmark->palette();
            palette.setColor(QPalette::WindowText, Qt::white);
            wordmark->setPalette(palette);
        }
        layout->addWidget(wordmark);
    } else {
        layout->setSpacing(0);
    }
    return row;
}

// The glyph is one UTF-16 unit, drawn as text in the icon font. The same number sets the font's
// pixel size and the label's fixed size, and it is not put through scaledTextSize.
QLabel* iconLabel(char16_t glyph, int size, std::optional<QColor> color, QWidget* parent)
{
    auto* label = new QLabel(QString(QChar(glyph)), parent);
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(size);
    label->setFont(font);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(size, size);
    // A glyph of the icon font is decoration, not text to read out.
    label->setAccessibleName(QString());
    if (color) {
        QPalette palette = label->palette();
        palette.setColor(QPalette::WindowText, *color);
        label->setPalette(palette);
    }
    return label;
}

// Takes the first character of at most the first two words, in capitals: "one two three" gives
// "OT". simplified() trims the ends and reduces runs of white space to one space; a blank name
// gives a question mark.
QString avatarInitials(const QString& name)
{
    const QStringList words = name.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return QStringLiteral("?");
    QString initials;
    for (qsizetype i = 0; i < std::min<qsizetype>(2, words.size()); ++i) {
        const QString& word = words[i];
        // A whole code point: a character outside the BMP must not be cut between its two
        // surrogates, or the circle would show a broken glyph.
        const bool pair = word.size() > 1 && word[0].isHighSurrogate() && word[1].isLowSurrogate();
        initials += word.left(pair ? 2 : 1);
    }
    return initials.toUpper();
}

QWidget* avatar(const QString& name, int radius, QWidget* parent)
{
    return new Avatar(name, radius, parent);
}

// ---------------------------------------------------------------------------------------------
// Progress indicator

ProgressIndicator::ProgressIndicator(int size, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("progress-indicator"));
    setFixedSize(size, size);
}

void ProgressIndicator::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = std::max(2.0, width() / 9.0);
    // The same open ring as the one on buttons, in the highlight colour. The start angle is
    // negated because Qt counts angles counter-clockwise and the ring turns clockwise.
    painter.setPen(QPen(palette().color(QPalette::Highlight), stroke, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring = QRectF(rect()).adjusted(stroke, stroke, -stroke, -stroke);
    painter.drawArc(ring, -m_angle * 16, 270 * 16);
}

// The timer lives only while the widget is shown, so a hidden indicator wakes nothing. A show
// event can also come when the timer already runs, for example as a window is restored, hence the
// test.
void ProgressIndicator::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!m_timer)
        m_timer = startTimer(16);
}

void ProgressIndicator::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (m_timer) {
        killTimer(m_timer);
        m_timer = 0;
    }
}

void ProgressIndicator::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != m_timer)
        return QWidget::timerEvent(event);
    // Twelve degrees about every 16 ms make a full turn in 30 ticks, roughly half a second; the
    // remainder keeps the angle within 0 to 359.
    m_angle = (m_angle + 12) % 360;
    update();
}

// ---------------------------------------------------------------------------------------------
// State message

StateMessage::StateMessage(std::exception_ptr error, std::function<void()> retry,
    std::optional<QString> message, QWidget* parent)
    : QWidget(parent)
    , m_error(std::move(error))
    , m_retry(std::move(retry))
    , m_message(std::move(message))
{
    setObjectName(QStringLiteral("state-message"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(0);

    // The error decides the kind of message: with one it reports a failure, and a null one means
    // there was simply nothing to show. The object name of the icon tells the two apart.
    auto* icon = iconLabel(m_error ? Icons::cloudOff : Icons::inbox, 36, std::nullopt, this);
    icon->setObjectName(m_error ? QStringLiteral("state-message-icon-error")
                                : QStringLiteral("state-message-icon-empty"));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(12);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("state-message-text"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    layout->addWidget(m_text);
    // An empty function means there is nothing to try again, so no button is made and render skips
    // its text.
    if (m_retry) {
        layout->addSpacing(12);
        m_button = new QPushButton(this);
        m_button->setObjectName(QStringLiteral("state-message-retry"));
        m_button->setProperty("variant", QStringLiteral("outlined"));
        connect(m_button, &QPushButton::clicked, this, [this] {
            // The retry may replace this very message; keep the action alive while it runs.
            const std::function<void()> retry = m_retry;
            retry();
        });
        layout->addWidget(m_button, 0, Qt::AlignHCenter);
    }
    render();
}

// Sets just the texts, so it can run again without rebuilding the widget. A message given by the
// caller comes first, then the text for the error, then the general line for an empty result. The
// leading :: selects the program's own tr; inside this class the plain name would mean
// QObject::tr.
void StateMessage::render()
{
    if (m_message)
        m_text->setText(*m_message);
    else if (m_error)
        m_text->setText(failureText(m_error));
    else
        m_text->setText(::tr(QStringLiteral("Nothing here yet")));
    if (m_button)
        m_button->setText(::tr(QStringLiteral("Try again")));
}

// ---------------------------------------------------------------------------------------------
// Remote list

RemoteList::RemoteList(
    Loader loader, RowBuilder rowBuilder, EmptyMessage emptyMessage, QWidget* parent)
    : QWidget(parent)
    , m_loader(std::move(loader))
    , m_rowBuilder(std::move(rowBuilder))
    , m_emptyMessage(std::move(emptyMessage))
    , m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("remote-list"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
}

// Does not load by itself: the new loader is used from the next reload, and a load already under
// way finishes with the old one.
void RemoteList::setLoader(Loader loader)
{
    m_loader = std::move(loader);
}

// Rows already loaded are built again from the stored data with no new request. In the other
// states there are no rows to redo, and the next successful load uses the new builder.
void RemoteList::setRowBuilder(RowBuilder rowBuilder)
{
    m_rowBuilder = std::move(rowBuilder);
    if (m_state == State::loaded)
        render();
}

// The first show starts the first load. Later shows find the state changed and leave the list
// alone, after a failure too; from then on loading takes a call to reload.
void RemoteList::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (m_state == State::idle)
        reload();
}

// The returned task is dropped on purpose: a QCoro task starts at once and runs on without its
// handle. load catches what the loader throws, so a failure reaches the user through the failed
// state.
void RemoteList::reload()
{
    load();
}

QCoro::Task<void> RemoteList::load()
{
    // Numbers each load so that late answers can be told apart. If two reloads follow each other
    // as 1 and 2, the answer to 1 finds the member at 2 and is dropped, even when it arrives last.
    const int generation = ++m_generation;
    m_state = State::loading;
    m_failure = nullptr;
    m_rows = Json::array();
    // Old rows are cleared and the spinner is shown before the loader is called.
    render();

    // The list may be deleted while the loader works. This pointer must be tested before any
    // member is read after the wait, the generation included.
    QPointer<RemoteList> self(this);
    Json rows;
    std::exception_ptr failure;
    // The loader's own copy: a new loader may replace it while this one is still at work.
    const Loader loader = m_loader;
    try {
        if (!loader)
            throw StateError("The list has nothing to load");
        QCoro::Task<Json> pending = loader();
        rows = co_await std::move(pending);
    } catch (...) {
        // Catches both a loader that throws when called and a task that fails while awaited.
        // Either way the code goes on to the staleness test, so an outdated failure is not shown.
        failure = std::current_exception();
    }
    // A later load, or the list's end, makes this result stale.
    if (!self || generation != m_generation)
        co_return;
    m_failure = failure;
    m_rows = failure ? Json::array() : objects(rows);
    m_state = failure ? State::failed : State::loaded;
    render();
}

// Replaces the content widget as a whole with one for the current state. Everything shown is
// derived from the state, the rows and the failure, so those must be set before the call.
void RemoteList::render()
{
    if (m_content) {
        m_layout->removeWidget(m_content);
        m_content->hide();
        // Deletion is put off because a click on the retry button inside this content can lead
        // here; hiding it at once keeps old and new from being seen together.
        m_content->deleteLater();
        m_content = nullptr;
    }

    switch (m_state) {
    case State::idle:
        return;
    case State::loading: {
        m_content = new QWidget(this);
        m_content->setObjectName(QStringLiteral("remote-list-loading"));
        auto* box = new QVBoxLayout(m_content);
        box->setContentsMargins(32, 32, 32, 32);
        box->addWidget(new ProgressIndicator(36, m_content), 0, Qt::AlignCenter);
        break;
    }
    case State::failed: {
        // The retry function is copied and may be run after the list is gone, so it holds a
        // guarded pointer instead of this.
        QPointer<RemoteList> self(this);
        m_content = new StateMessage(
            m_failure,
            [self] {
                if (self)
                    self->reload();
            },
            std::nullopt, this);
        break;
    }
    case State::loaded:
        if (m_rows.empty()) {
            StateMessage* message = m_emptyMessage ? m_emptyMessage() : nullptr;
            m_content = message ? message : new StateMessage(nullptr, {}, std::nullopt);
            // The message is made without a parent, by the caller's function or here, and the list
            // becomes its owner. Changing a widget's parent hides it, which is one reason for the
            // show() at the end.
            m_content->setParent(this);
            break;
        }
        m_content = new QWidget(this);
        m_content->setObjectName(QStringLiteral("remote-list-rows"));
        auto* column = new QVBoxLayout(m_content);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        for (const Json& row : m_rows) {
            // A row builder may return null to leave a row out; a view it does return becomes
            // owned by the column's widget.
            if (QWidget* view = m_rowBuilder ? m_rowBuilder(row) : nullptr)
                column->addWidget(view);
        }
        break;
    }
    m_layout->addWidget(m_content);
    m_content->show();
}

// ---------------------------------------------------------------------------------------------
// Sheets and routes

namespace {

// A form drawn in the panel frame brings its own title bar, padding and scrolling body; wrapping
// it in the sheet's scroll area as well would scroll it twice.
bool scrollsItself(QWidget* content)
{
    // Looks at the content and its direct children only; a form frame nested deeper is not found,
    // and such content gets the sheet's scroll area.
    return qobject_cast<SalahFormFrame*>(content)
        || content->findChild<SalahFormFrame*>(QString(), Qt::FindDirectChildrenOnly);
}

} // namespace

// Shows the content in a sheet and finishes with the sheet's result. It takes over the content in
// each case: without a navigator the content is deleted and a null result returned, so the caller
// must not use it after that.
QCoro::Task<Json> sheet(QWidget* context, QWidget* content)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator) {
        delete content;
        co_return Json();
    }

    SheetOptions options;
    options.dismissible = true;
    options.dragHandle = true;
    options.maxHeightFactor = 9.0 / 16.0;
    // Content that scrolls by itself goes to the navigator as it is, with neither the inset
    // margins nor the outer scroll area.
    if (scrollsItself(content)) {
        QCoro::Task<Json> opened = navigator->openSheet(content, options);
        Json result = co_await std::move(opened);
        co_return result;
    }

    auto* inset = new QWidget;
    inset->setObjectName(QStringLiteral("sheet-content"));
    auto* layout = new QVBoxLayout(inset);
    layout->setContentsMargins(24, 8, 24, 24);
    layout->setSpacing(0);
    layout->addWidget(content);
    // The content scrolls inside the sheet, never taller than 90 % of the screen.
    auto* scroll = new FittingScrollArea;
    scroll->setObjectName(QStringLiteral("sheet-scroll"));
    // The widget must be in place before watchContent, which installs its filter on it.
    scroll->setWidget(inset);
    scroll->watchContent();
    // The scroll area fills what it holds; the sheet's surface must show through.
    inset->setAutoFillBackground(false);
    // Worked out once, at opening: a window 1000 high allows 900, and this limit does not follow a
    // later resize of the window.
    scroll->setMaximumHeight(int(navigator->window()->height() * 0.9));

    QCoro::Task<Json> opened = navigator->openSheet(scroll, options);
    Json result = co_await std::move(opened);
    co_return result;
}

// Shows a sheet saying that a destination is missing and waits until it closes. With no navigator
// around the context it returns without showing anything.
QCoro::Task<void> nativeUnavailable(QWidget* context, std::optional<QString> title)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return;

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("native-unavailable"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    auto* icon
        = iconLabel(Icons::hourglass, 32, navigator->palette().color(QPalette::Highlight), content);
    icon->setObjectName(QStringLiteral("native-unavailable-icon"));
    layout->addWidget(icon, 0, Qt::AlignHCenter);
    layout->addSpacing(16);
    auto* titleLabel = heading(
        title.value_or(::tr(QStringLiteral("Not available yet"))), std::nullopt, 22, content);
    titleLabel->setObjectName(QStringLiteral("native-unavailable-title"));
    // The texts span the sheet and start at its leading edge; only the icon stands centred.
    titleLabel->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    layout->addWidget(titleLabel);
    layout->addSpacing(12);
    auto* body = new QLabel(
        ::tr(QStringLiteral("This destination is not available in the mobile app yet.")), content);
    body->setObjectName(QStringLiteral("native-unavailable-body"));
    body->setWordWrap(true);
    body->setAlignment(Qt::AlignLeading | Qt::AlignVCenter);
    layout->addWidget(body);
    layout->addSpacing(20);
    auto* close = new QPushButton(::tr(QStringLiteral("Close")), content);
    close->setObjectName(QStringLiteral("native-unavailable-close"));
    close->setProperty("variant", QStringLiteral("filled"));
    QPointer<Navigator> target(navigator);
    // The connection belongs to the content and ends with it; the guarded pointer covers a
    // navigator that goes first. Using the content as context also means nothing needs
    // disconnecting when the sheet is dismissed another way.
    QObject::connect(close, &QPushButton::clicked, content, [target, content] {
        if (target)
            target->close(content);
    });
    layout->addWidget(close);

    QCoro::Task<Json> opened = sheet(context, content);
    co_await std::move(opened);
}

// The route scope around the context, if there is one, decides what a path opens. Without one the
// path is not looked at and the user gets the sheet for unavailable destinations.
QCoro::Task<void> openAppRoute(QWidget* context, QString path)
{
    if (const AppRouteScope* scope = AppRouteScope::of(context)) {
        QCoro::Task<void> handled = scope->open(context, std::move(path));
        co_await std::move(handled);
        co_return;
    }
    QCoro::Task<void> unavailable = nativeUnavailable(context);
    co_await std::move(unavailable);
}

void showSnackBar(QWidget* context, const QString& text)
{
    // The navigator is the preferred host and the context's window the fallback, so the context
    // must not be null.
    QWidget* host = Navigator::of(context);
    if (!host)
        host = context->window();
    for (QWidget* shown :
        host->findChildren<QWidget*>(QStringLiteral("snack-bar"), Qt::FindDirectChildrenOnly)) {
        // One message at a time: earlier bars are hidden at once, since deleteLater acts only when
        // control is back in the event loop and they would overlap the new one until then.
        shown->hide();
        shown->deleteLater();
    }
    // Owned by the host and removed by its own timer, so the pointer is not kept.
    new SnackBar(host, text);
}

// Asks a yes-or-no question and finishes with the answer; without a navigator the question cannot
// be shown and counts as no. Title and text are shown as plain text and the button labels have
// their ampersands doubled, so callers can pass text from data.
QCoro::Task<bool> confirmDialog(
    QWidget* context, QString title, QString text, QString cancelLabel, QString confirmLabel)
{
    Navigator* navigator = Navigator::of(context);
    if (!navigator)
        co_return false;

    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("confirm-dialog"));
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->setSpacing(0);
    auto* titleLabel = plainTextLabel(title, content);
    titleLabel->setObjectName(QStringLiteral("confirm-dialog-title"));
    QFont titleFont = titleLabel->font();
    titleFont.setPixelSize(scaledTextSize(22));
    titleLabel->setFont(titleFont);
    titleLabel->setWordWrap(true);
    layout->addWidget(titleLabel);
    layout->addSpacing(16);
    auto* body = plainTextLabel(text, content);
    body->setObjectName(QStringLiteral("confirm-dialog-text"));
    body->setWordWrap(true);
    layout->addWidget(body);
    layout->addSpacing(24);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch();
    auto* cancel = new QPushButton(buttonText(cancelLabel), content);
    cancel->setObjectName(QStringLiteral("confirm-dialog-cancel"));
    cancel->setProperty("variant", QStringLiteral("text"));
    auto* confirm = new QPushButton(buttonText(confirmLabel), content);
    confirm->setObjectName(QStringLiteral("confirm-dialog-confirm"));
    confirm->setProperty("variant", QStringLiteral("filled"));
    buttons->addWidget(cancel);
    buttons->addWidget(confirm);
    layout->addLayout(buttons);

    QPointer<Navigator> target(navigator);
    QObject::connect(cancel, &QPushButton::clicked, content, [target, content] {
        if (target)
            target->close(content, false);
    });
    QObject::connect(confirm, &QPushButton::clicked, content, [target, content] {
        if (target)
            target->close(content, true);
    });
    // Keyboard use starts on the confirming button, so the space bar accepts without moving focus
    // first.
    confirm->setFocus();

    QCoro::Task<Json> opened = navigator->openDialog(content);
    // The answer need not be a boolean, so its type is tested before it is read; reading another
    // JSON type as bool would throw.
    const Json answer = co_await std::move(opened);
    // Dismissed without an answer counts as no.
    co_return answer.is_boolean() && answer.get<bool>();
}

// A widget outside any AppRoot still gets a usable theme, built from an empty object and the green
// palette.
AppTheme currentTheme(const QWidget* context)
{
    if (const AppRoot* root = AppRoot::of(context))
        return root->screenTheme();
    return AppPalette::from(Json::object(), QStringLiteral("green")).theme();
}

// Draws a glyph of the icon font into a pixmap at the screen's pixel ratio: size 24 at ratio 2
// makes 48 x 48 pixels that still count as 24 units. Without an application object the ratio is
// taken as 1. The colour is fixed in the pixels, so a theme change needs a new icon.
QIcon glyphIcon(char16_t glyph, const QColor& color, int size)
{
    const qreal scale = qApp ? qApp->devicePixelRatio() : 1.0;
    QPixmap pixmap(QSize(size, size) * scale);
    // Set before the painter opens, so that the font size and the rectangle below are in logical
    // units.
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(size);
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QString(QChar(glyph)));
    return QIcon(pixmap);
}

// Swaps the arrows and chevrons with their opposites in a right-to-left layout and returns other
// glyphs unchanged. Apply it to the left-to-right form: applied twice, it gives the first glyph
// back.
char16_t directed(char16_t glyph, Qt::LayoutDirection direction)
{
    if (direction != Qt::RightToLeft)
        return glyph;
    switch (glyph) {
    case Icons::arrowBack:
        return Icons::arrowForward;
    case Icons::arrowForward:
        return Icons::arrowBack;
    case Icons::chevronLeft:
        return Icons::chevronRight;
    case Icons::chevronRight:
        return Icons::chevronLeft;
    default:
        return glyph;
    }
}

namespace {

// Keeps a view's glyph right for its layout direction. It keeps the left-to-right form and works
// from that each time, since swapping the glyph now shown would go wrong when applied again. As a
// child of the view it ends with it.
class DirectedGlyph : public QObject
{
public:
    DirectedGlyph(QWidget* view, char16_t glyph)
        : QObject(view)
        , m_glyph(glyph)
    {
        view->installEventFilter(this);
        apply(view);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::LayoutDirectionChange)
            apply(static_cast<QWidget*>(watched));
        return false;
    }

private:
    void apply(QWidget* view)
    {
        // Set through the text property, so labels and tool buttons both work without a cast.
        view->setProperty("text", QString(QChar(directed(m_glyph, view->layoutDirection()))));
    }

    char16_t m_glyph;
};

} // namespace

// Call once for each view. A second call adds a second follower, and because Qt runs the latest
// filter first, the older glyph would be written last at a direction change.
void followDirection(QWidget* glyphView, char16_t glyph)
{
    new DirectedGlyph(glyphView, glyph);
}

// A panel along the edge where reading ends: in an area 1000 wide from x = 0, a width of 300
// starts at 700 left to right and at 0 right to left. A width of 1200 is cut to 1000, and a
// negative one becomes 0.
QRect endEdgePanel(const QRect& area, int width, Qt::LayoutDirection direction)
{
    // The inner max keeps the upper bound from falling below 0, for which std::clamp is undefined.
    const int shown = std::clamp(width, 0, std::max(0, area.width()));
    const int left
        = direction == Qt::RightToLeft ? area.left() : area.left() + area.width() - shown;
    return QRect(left, area.top(), shown, std::max(0, area.height()));
}

namespace {

// Runs a function when the view's language or locale changes. One switch can bring both events, so
// the function has to bear being run twice.
class LanguageFollower : public QObject
{
public:
    LanguageFollower(QWidget* view, std::function<void()> update)
        : QObject(view)
        , m_update(std::move(update))
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Not every language brings a toolkit translation, and so a language change event; the
        // locale change that comes with each one counts too.
        if (event->type() == QEvent::LocaleChange || event->type() == QEvent::LanguageChange)
            m_update();
        return false;
    }

private:
    std::function<void()> m_update;
};

} // namespace

// The function is not run now, so the caller sets the first texts itself. The follower is a child
// of the view, and what the function refers to must live as long as the view does.
void followLanguage(QWidget* view, std::function<void()> update)
{
    new LanguageFollower(view, std::move(update));
}

namespace {

// The decodes under way, by path: a view that asks for a picture already being decoded takes that
// decode rather than starting another.
std::map<QString, QFuture<QImage>>& decodesUnderWay()
{
    // Entries stay while a decode runs and are removed by those who wait for it in decodeFor.
    // There is no lock: the worker thread only reads the picture and does not touch the map.
    static std::map<QString, QFuture<QImage>> decodes;
    return decodes;
}

// Gets a picture on the worker thread and hands it to the function back here. Path, owner and
// function are taken by value because the code after the wait runs when the caller has already
// returned.
QCoro::Task<void> decodeFor(QPointer<QObject> owner, QString path, std::function<void(QImage)> done)
{
    // One thread that stays: its memory is reused by the next picture rather than each decode
    // leaving a heap of its own behind on another thread.
    static QThreadPool* const decoder = [] {
        auto* pool = new QThreadPool(qApp);
        pool->setMaxThreadCount(1);
        // A negative timeout stops the idle thread from being ended.
        pool->setExpiryTimeout(-1);
        return pool;
    }();
    QFuture<QImage> decoding;
    const auto underWay = decodesUnderWay().find(path);
    if (underWay != decodesUnderWay().end()) {
        decoding = underWay->second;
    } else {
        decoding = QtConcurrent::run(decoder, [path] { return readPicture(path); });
        // Recorded before the wait, so a second request for the path made meanwhile finds this
        // decode and joins it.
        decodesUnderWay()[path] = decoding;
    }
    // Waits on a copy of the future that shares its result; the one in the map stays for other
    // views and for sharedPicture.
    QImage picture = co_await QFuture<QImage>(decoding);
    // Only a finished decode is forgotten; a later one for the same path may be under way.
    const auto finished = decodesUnderWay().find(path);
    if (finished != decodesUnderWay().end() && finished->second.isFinished())
        decodesUnderWay().erase(finished);
    // If the owner is gone the picture is dropped and the function not called. The decode is not
    // cancelled, since another view may be waiting for it.
    if (owner)
        done(std::move(picture));
}

} // namespace

// Returns without waiting for a running decode. A file that cannot be read reaches the function as
// a null image, so the function must test for that.
void loadPicture(QObject* owner, QString path, std::function<void(QImage)> done)
{
    decodeFor(QPointer<QObject>(owner), std::move(path), std::move(done));
}

namespace {

// Weak, so that a picture lives no longer than the views that show it: a page left behind (the
// sign-in page after signing in) frees its backdrop's pixels.
std::map<QString, std::weak_ptr<const QImage>>& heldPictures()
{
    static std::map<QString, std::weak_ptr<const QImage>> pictures;
    return pictures;
}

} // namespace

// Null both for a path that was not held and for one whose last view is gone. The returned pointer
// keeps the picture alive for as long as the caller has it.
std::shared_ptr<const QImage> heldPicture(const QString& path)
{
    const auto found = heldPictures().find(path);
    return found == heldPictures().end() ? nullptr : found->second.lock();
}

// The map keeps a weak pointer only, so the caller must keep the result or the pixels are freed at
// once. Holding a path again replaces its entry; views that have the earlier picture keep that
// one.
std::shared_ptr<const QImage> holdPicture(const QString& path, QImage picture)
{
    auto held = std::make_shared<const QImage>(std::move(picture));
    heldPictures()[path] = held;
    return held;
}

// Gives the picture right away for a view that cannot wait, trying the cheapest source first: one
// still held, then a decode in progress, then the file. A failed read gives a valid pointer to a
// null image, so test the image and not just the pointer.
std::shared_ptr<const QImage> sharedPicture(const QString& path)
{
    if (std::shared_ptr<const QImage> held = heldPicture(path))
        return held;
    // Begun on the worker for a view that shows the same picture (the splash before the sign-in
    // page): its pixels, when they are ready, rather than a second decode.
    const auto underWay = decodesUnderWay().find(path);
    // result() blocks the calling thread until the worker has finished.
    if (underWay != decodesUnderWay().end())
        return holdPicture(path, QFuture<QImage>(underWay->second).result());
    // No decode is running for this path, so the file is read on the calling thread.
    return holdPicture(path, readPicture(path));
}

// The format comes from the file name: "a/b.PNG" is read as png. With detection off the content is
// not consulted, so a wrong ending gives a null image, and so does a name without a dot, where the
// whole path ends up as the format.
QImage readPicture(const QString& path)
{
    const QString suffix = path.mid(path.lastIndexOf(QLatin1Char('.')) + 1).toLower();
    QImageReader reader(path, suffix.toLatin1());
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}

const QPixmap& brandMark()
{
    // Decoded at the first call and kept until the program ends. A QPixmap needs the application
    // object, so the first call must come after that is created.
    static const QPixmap picture
        = QPixmap::fromImage(readPicture(QStringLiteral(":/assets/images/brand.png")));
    return picture;
}

// A frameless, see-through scroll area that only scrolls vertically. Unlike FittingScrollArea it
// does not size itself to its content.
QScrollArea* plainScrollArea(QWidget* parent)
{
    auto* scroll = new QScrollArea(parent);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    return scroll;
}

// The view needs a maximum width to end up centred; without one it takes the whole row.
void addCentred(QHBoxLayout* row, QWidget* view)
{
    // The view alone stretches: it takes the room up to its maximum width, and the two spacers
    // share what is left.
    row->addStretch();
    row->addWidget(view, 1);
    row->addStretch();
}

DropDown::DropDown(std::optional<QColor> arrow, QWidget* parent)
    : QComboBox(parent)
    , m_arrow(arrow)
{
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Not focused by the wheel: see wheelEvent.
    setFocusPolicy(Qt::StrongFocus);
}

void DropDown::wheelEvent(QWheelEvent* event)
{
    // Scrolling a form past a drop-down moves the form and never the choice (an audience or a
    // visibility could change unseen); the wheel steps the value only once the box has focus.
    if (!hasFocus()) {
        event->ignore();
        return;
    }
    QComboBox::wheelEvent(event);
}

// The room for the arrow that paintEvent draws is added here, since neither the style nor fitted()
// counts it.
QSize DropDown::sizeHint() const
{
    const std::optional<QSize> own = fitted();
    return (own ? *own : QComboBox::sizeHint()) + QSize(arrowSize, 0);
}

QSize DropDown::minimumSizeHint() const
{
    const std::optional<QSize> own = fitted();
    return (own ? *own : QComboBox::minimumSizeHint()) + QSize(arrowSize, 0);
}

// The size that suits items with fonts of their own, each measured in its font: texts 80 and 120
// wide give contents of 120, and the style adds its frame and padding. The first item stands for
// the rest; if it has no font, or there are no items, the result is empty and the usual hint is
// used.
std::optional<QSize> DropDown::fitted() const
{
    if (count() == 0 || !itemData(0, Qt::FontRole).isValid())
        return std::nullopt;
    int widest = 0;
    for (int i = 0; i < count(); ++i) {
        const QVariant face = itemData(i, Qt::FontRole);
        const QFontMetrics metrics(face.isValid() ? face.value<QFont>() : font());
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    }
    QStyleOptionComboBox option;
    initStyleOption(&option);
    return style()->sizeFromContents(
        QStyle::CT_ComboBox, &option, QSize(widest, fontMetrics().height()), this);
}

// The box is painted as usual and the arrow glyph goes over it, in the given colour or else the
// palette's text colour.
void DropDown::paintEvent(QPaintEvent* event)
{
    QComboBox::paintEvent(event);
    QPainter painter(this);
    QFont font(QStringLiteral("Material Icons"));
    font.setPixelSize(arrowSize);
    painter.setFont(font);
    painter.setPen(m_arrow.value_or(palette().color(QPalette::Text)));
    // Centred where the style keeps the drop-down button, which the style sheet sizes and
    // places at the end edge inside the border.
    QStyleOptionComboBox option;
    initStyleOption(&option);
    const QRect box
        = style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxArrow, this);
    painter.drawText(box, Qt::AlignCenter, QString(QChar(Icons::arrowDropDown)));
}

namespace {

// Draws what the tool button would draw, turned round, while its layout runs right to left.
class MirroredToolButton : public QToolButton
{
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        // Left to right, the ordinary painting is enough and no pixmap is made.
        if (!isRightToLeft()) {
            QToolButton::paintEvent(event);
            return;
        }
        const qreal scale = devicePixelRatioF();
        QPixmap drawn(size() * scale);
        drawn.setDevicePixelRatio(scale);
        drawn.fill(Qt::transparent);
        {
            // This painter ends with the block, so the pixmap is complete before it is drawn
            // below.
            QPainter painter(&drawn);
            QStyleOptionToolButton option;
            initStyleOption(&option);
            // The panel, then the glyph as a label of its own: drawn whole into a pixmap under
            // the application's style sheet, the button's label came out at the pixmap's default
            // font size instead of the glyph's. Drawn alone, the label keeps the button's font.
            QStyleOptionToolButton panel = option;
            panel.text.clear();
            style()->drawComplexControl(QStyle::CC_ToolButton, &panel, &painter, this);
            style()->drawControl(QStyle::CE_ToolButtonLabel, &option, &painter, this);
        }
        QPainter painter(this);
        // Together these two send x to width - x: in a button 40 wide, 0 lands at 40 and 40 at 0.
        // The shift has to come first, as the flip alone would draw to the left of the button.
        painter.translate(width(), 0);
        painter.scale(-1, 1);
        painter.drawPixmap(0, 0, drawn);
    }
};

// Gives both kinds of icon button the same look. The glyph is the button's text in the icon font,
// and the fixed side is the glyph size plus 8 px all round: 24 gives 40.
QToolButton* dressIconButton(
    QToolButton* button, char16_t glyph, const QString& objectName, int size)
{
    button->setObjectName(objectName);
    button->setText(QString(QChar(glyph)));
    QFont iconFont(QStringLiteral("Material Icons"));
    iconFont.setPixelSize(size);
    button->setFont(iconFont);
    button->setFixedSize(size + 16, size + 16);
    button->setAutoRaise(true);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

} // namespace

QToolButton* iconButton(char16_t glyph, const QString& objectName, QWidget* parent, int size)
{
    return dressIconButton(new QToolButton(parent), glyph, objectName, size);
}

// For glyphs without an opposite in the font. The picture is flipped while painting and the text
// stays the same, so this button needs no followDirection.
QToolButton* readingWayIconButton(
    char16_t glyph, const QString& objectName, QWidget* parent, int size)
{
    return dressIconButton(new MirroredToolButton(parent), glyph, objectName, size);
}

// Base for boxes that place their children by hand in arrange(): with place true it moves them,
// and its result is the height needed at that width. The size policy tells layouts that the height
// depends on the width.
ArrangedBox::ArrangedBox(QWidget* parent)
    : QWidget(parent)
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void ArrangedBox::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    arrange(width(), true);
}

// With no layout inside, a child whose size hint changes reaches the box through this event. The
// children are placed again first; updateGeometry then tells the box's own surroundings that its
// height may differ.
bool ArrangedBox::event(QEvent* event)
{
    if (event->type() == QEvent::LayoutRequest) {
        arrange(width(), true);
        updateGeometry();
    }
    return QWidget::event(event);
}

MessageSlot::MessageSlot(QWidget* parent)
    : QWidget(parent)
    , m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    // An empty slot would still take the spacing of the column it stands in.
    hide();
}

// Replaces any earlier message and shows the slot. The returned message belongs to the slot and is
// good only until the next set or clear, so callers should not keep it longer.
StateMessage* MessageSlot::set(const QString& key, std::exception_ptr error,
    std::function<void()> retry, std::optional<QString> message)
{
    clear();
    m_message = new StateMessage(std::move(error), std::move(retry), std::move(message), this);
    // Overrides the general name the message gives itself, so each place can be found by its own
    // key.
    m_message->setObjectName(key);
    m_layout->addWidget(m_message);
    show();
    return m_message;
}

// Also hides the slot, which set undoes after adding its new message. Calling it on an empty slot
// does no harm.
void MessageSlot::clear()
{
    // Later: the message's own retry may be what asked for a new one.
    if (m_message) {
        m_message->hide();
        m_message->deleteLater();
        m_message = nullptr;
    }
    hide();
}

QProgressBar* thinProgressBar(const QString& objectName, QWidget* parent)
{
    auto* bar = new QProgressBar(parent);
    bar->setObjectName(objectName);
    // Equal limits make Qt show a busy bar with no percentage, for work of unknown length.
    bar->setRange(0, 0);
    bar->setTextVisible(false);
    bar->setFixedHeight(4);
    return bar;
}

ChipRow::ChipRow(QWidget* parent, int gap)
    : ArrangedBox(parent)
    , m_gap(gap)
{
}

void ChipRow::setCentred(bool centred)
{
    m_centred = centred;
    arrange(width(), true);
}

// The row takes over the chip and places the chips again at once. A chip that comes from another
// row leaves that row's list through its childEvent.
void ChipRow::add(QWidget* chip)
{
    chip->setParent(this);
    m_chips.append(chip);
    arrange(width(), true);
    updateGeometry();
}

void ChipRow::childEvent(QChildEvent* event)
{
    ArrangedBox::childEvent(event);
    // A chip taken into another row, or deleted, no longer takes room in this one. Compared as
    // objects: a chip being deleted is no longer a widget.
    if (event->removed()) {
        const QObject* child = event->child();
        // removeIf returns how many entries went, so losing a child that was no chip does not
        // cause a new arrangement.
        if (m_chips.removeIf([child](QWidget* chip) { return static_cast<QObject*>(chip) == child; }))
        {
            arrange(width(), true);
            updateGeometry();
        }
    }
}

// Fills lines from the leading edge and wraps as needed. At width 200 and gap 8, chips 90, 90 and
// 60 wide and 30 high go to x = 0 and 98, then to 0 on a second line at y = 38, since 196 + 60 is
// over 200; the result is 68. With place false it only measures, and an empty row gives 0.
int ChipRow::arrange(int width, bool place) const
{
    int x = 0;
    int y = 0;
    int line = 0;
    QList<std::pair<QWidget*, int>> onLine;
    // A full line goes into place: from the leading edge, or centred in the row.
    const auto placeLine = [&] {
        if (!place)
            return;
        // x includes the gap after the last chip, which must not count when centring: with chips
        // ending at 188 in a row of 200 the shift is 6. A line wider than the row is not shifted.
        const int shift = m_centred ? std::max(0, (width - (x - m_gap)) / 2) : 0;
        for (const auto& [chip, start] : onLine) {
            const QRect box(QPoint(start + shift, y), chip->sizeHint());
            // Positions are reckoned from the left, and visualRect mirrors them within the widget
            // for right-to-left layouts. It uses the widget's real rectangle, so when placing, the
            // width passed must be the current one.
            chip->setGeometry(QStyle::visualRect(layoutDirection(), rect(), box));
        }
    };
    for (QWidget* chip : m_chips) {
        // A hidden chip takes neither room nor a gap.
        if (chip->isHidden())
            continue;
        const QSize size = chip->sizeHint();
        // Testing x > 0 lets a chip wider than the row stay on the line it starts, instead of
        // leaving an empty line above it.
        if (x > 0 && x + size.width() > width) {
            placeLine();
            onLine.clear();
            x = 0;
            y += line + m_gap;
            line = 0;
        }
        // Placed once its line is full, when the line's shift is known.
        if (place)
            onLine.append({chip, x});
        x += size.width() + m_gap;
        line = std::max(line, size.height());
    }
    // The loop places a line only when another follows, so the last is placed here.
    placeLine();
    return y + line;
}

SurfaceButton::SurfaceButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    // Reached with the Tab key; a mouse click does not move the focus here.
    setFocusPolicy(Qt::TabFocus);
}

// Without this, child widgets could take the clicks meant for the button. It covers children at
// any depth, but only those present now, so call it after the content has been added.
void SurfaceButton::passClicksThrough()
{
    for (QWidget* child : findChildren<QWidget*>())
        child->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// Entering and leaving both ask for a repaint, so a look that depends on the pointer stays right.
void SurfaceButton::enterEvent(QEnterEvent* event)
{
    QAbstractButton::enterEvent(event);
    update();
}

void SurfaceButton::leaveEvent(QEvent* event)
{
    QAbstractButton::leaveEvent(event);
    update();
}

// ---------------------------------------------------------------------------------------------
// Pages

AppPage::AppPage(QWidget* body, QWidget* parent)
    : QWidget(parent)
{
    // The page paints its own background, so what lies under it does not show through.
    setAutoFillBackground(true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("page-bar"));
    auto* row = new QHBoxLayout(bar);
    m_bar = row;
    row->setContentsMargins(8, 8, 16, 8);
    row->setSpacing(8);
    m_back = iconButton(Icons::arrowBack, QStringLiteral("page-back"), bar);
    followDirection(m_back, Icons::arrowBack);
    connect(m_back, &QToolButton::clicked, this, [this] {
        // Looked up at the click and not in the constructor, when the page may not yet stand
        // inside a navigator.
        if (Navigator* navigator = Navigator::of(this))
            navigator->close(this);
    });
    row->addWidget(m_back);
    m_title = plainTextLabel(QString(), bar);
    m_title->setObjectName(QStringLiteral("page-title"));
    QFont titleFont = m_title->font();
    titleFont.setPixelSize(scaledTextSize(20));
    titleFont.setWeight(QFont::DemiBold);
    m_title->setFont(titleFont);
    row->addWidget(m_title, 1);
    column->addWidget(bar);

    auto* divider = new QFrame(this);
    divider->setProperty("variant", QStringLiteral("divider"));
    column->addWidget(divider);
    // A page may start without a body and get it through setBody, as a subclass must if its body
    // needs the page as parent.
    if (body)
        column->addWidget(body, 1);
    setTitle(QString());
}

// Adds the body below the bar and divider with all spare height. It does not remove an earlier
// one, so use it once, on a page built without a body. The cast holds because the constructor sets
// this layout.
void AppPage::setBody(QWidget* body)
{
    static_cast<QVBoxLayout*>(layout())->addWidget(body, 1);
}

// The title before it stretches, so actions gather at the end of the bar in the order they are
// added.
void AppPage::addBarAction(QWidget* action)
{
    m_bar->addWidget(action);
}

// Renews the texts of the back button too, so calling it again after a language change translates
// them. The constructor calls it with an empty title for their sake.
void AppPage::setTitle(const QString& title)
{
    m_title->setText(title);
    m_back->setToolTip(::tr(QStringLiteral("Back")));
    m_back->setAccessibleName(::tr(QStringLiteral("Back")));
}

QString AppPage::title() const
{
    return m_title->text();
}

DestinationPlaceholder::DestinationPlaceholder(char16_t glyph, const QString& key, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(key);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(0);
    // This stretch and the one at the end share the spare height, which keeps the group centred
    // vertically.
    column->addStretch();
    auto* icon = iconLabel(glyph, 40, std::nullopt, this);
    icon->setObjectName(key + QStringLiteral("-icon"));
    column->addWidget(icon, 0, Qt::AlignHCenter);
    column->addSpacing(16);
    m_heading = heading(QString(), std::nullopt, 24, this);
    m_heading->setObjectName(key + QStringLiteral("-title"));
    m_heading->setAlignment(Qt::AlignCenter);
    column->addWidget(m_heading);
    column->addSpacing(8);
    m_text = new QLabel(this);
    m_text->setObjectName(key + QStringLiteral("-text"));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    column->addWidget(m_text);
    column->addStretch();
}

// The labels are created empty, so the owner must call this once to show any text and again after
// the language changes.
void DestinationPlaceholder::render(const QString& title)
{
    m_heading->setText(title);
    m_text->setText(::tr(QStringLiteral("This destination is not available in the mobile app yet.")));
}

PlaceholderView::PlaceholderView(
    AppController& controller, char16_t glyph, const QString& key, Title title, QWidget* parent)
    : QWidget(parent)
    , m_title(std::move(title))
    , m_placeholder(new DestinationPlaceholder(glyph, key + QStringLiteral("-placeholder"), this))
{
    setObjectName(key);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_placeholder);
    // The title is a function asked anew at each change signal, so the view follows the interface
    // language. The texts are also set once right away, without waiting for a signal.
    connect(&controller, &AppController::changed, this, &PlaceholderView::render);
    render();
}

void PlaceholderView::render()
{
    m_placeholder->render(m_title());
}

// The title is fixed when the page is made; unlike PlaceholderView it does not follow the
// controller. The base gets no body because the placeholder is created with this page as its
// parent.
PlaceholderPage::PlaceholderPage(
    char16_t glyph, const QString& key, const QString& title, QWidget* parent)
    : AppPage(nullptr, parent)
{
    setObjectName(key);
    auto* placeholder = new DestinationPlaceholder(glyph, key + QStringLiteral("-placeholder"), this);
    placeholder->render(title);
    setBody(placeholder);
    setTitle(title);
}

// ---------------------------------------------------------------------------------------------
// Prayer names

std::optional<QString> builtInVoluntaryName(const QString& language, std::string_view key)
{
    for (const VoluntaryNames& names : voluntaryNames) {
        if (names.key != key)
            continue;
        if (language == QLatin1String("en"))
            return qstr(names.english);
        if (language == QLatin1String("bn"))
            return qstr(names.bengali);
        if (language == QLatin1String("ar"))
            return qstr(names.arabic);
        // The kind is known but the language is not one of the three, so the choice of a
        // substitute is left to the caller.
        return std::nullopt;
    }
    return std::nullopt;
}

// Finds a name to show in a fixed order: the translated names of the five daily prayers, a label
// sent with the kind, the built-in table, and last the key itself with spaces for underscores, so
// "night_prayer" reads "night prayer". An unknown kind thus still shows something.
QString voluntaryName(const Json& kind)
{
    const Json map = object(kind);
    const std::string key = map.contains("key") ? textOf(map["key"]) : textOf(Json());
    const QString language = interfaceLanguage();

    // Comes before the labels, so for these keys a label in the data has no effect.
    for (const ObligatoryName& obligatory : obligatoryNames) {
        if (obligatory.key == key)
            return ::tr(QString::fromLatin1(obligatory.english));
    }

    // A label that is present but null counts as missing.
    const Json labels = object(map.contains("labels") ? map["labels"] : Json());
    // Both labels go before the built-in names: for Bengali with only an English label in the
    // data, the English label is used.
    for (const std::string& code : {utf8(language), std::string("en")}) {
        if (labels.contains(code) && !labels[code].is_null())
            return textForm(labels[code]);
    }

    if (std::optional<QString> name = builtInVoluntaryName(language, key))
        return *name;
    if (std::optional<QString> name = builtInVoluntaryName(QStringLiteral("en"), key))
        return *name;

    return qstr(key).replace(QLatin1Char('_'), QLatin1Char(' '));
}

namespace {

// A one-line view that shows `whole` cut short as it must: the whole text is its tooltip and
// accessible name, and it may go below its size hint.
void holdWholeText(QWidget* view, const QString& whole)
{
    view->setToolTip(plainToolTip(whole));
    view->setAccessibleName(whole);
    // Preferred lets a layout shrink the view below its hint; the vertical policy is left as it
    // was.
    view->setSizePolicy(QSizePolicy::Preferred, view->sizePolicy().verticalPolicy());
}

// The size hint `shownHint` the view has with `shown`, as wide as `whole` asks.
QSize wholeTextHint(const QWidget* view, QSize shownHint, const QString& shown, const QString& whole)
{
    const QFontMetrics metrics = view->fontMetrics();
    // Removes the width of the text now shown and adds that of the whole: a hint of 100 with 60 of
    // text has 40 of padding, and a whole text of 150 then asks for 190.
    return {shownHint.width() - metrics.horizontalAdvance(shown) + metrics.horizontalAdvance(whole),
        shownHint.height()};
}

// A view sized before its style sheet reached it measured its text without the style's padding
// and weight: restyled or given another font, it is put through its fitting at its size again.
class RefitWhenStyled final : public QObject
{
public:
    explicit RefitWhenStyled(QWidget* view)
        : QObject(view)
    {
        view->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange) {
            auto* view = static_cast<QWidget*>(watched);
            // A resize event with the same old and new size, delivered at once. The view's size
            // does not change; its resizeEvent simply measures the text again with the new style
            // or font.
            QResizeEvent again(view->size(), view->size());
            QCoreApplication::sendEvent(view, &again);
        }
        return false;
    }
};

// What the view shows of `whole` at its width, `wholeWidth` being the width the whole text asks.
QString fittedText(const QWidget* view, const QString& whole, int wholeWidth)
{
    if (view->width() >= wholeWidth)
        return whole;
    // What the whole width holds besides text, such as padding. With 190 for the whole and 150 of
    // text it is 40, so a view 120 wide cuts its text to fit 80.
    const int chrome = wholeWidth - view->fontMetrics().horizontalAdvance(whole);
    return view->fontMetrics().elidedText(
        whole, Qt::ElideRight, std::max(0, view->width() - chrome));
}

} // namespace

ElidedButton::ElidedButton(const QString& text, QWidget* parent)
    : QPushButton(buttonText(text), parent)
    , m_fullText(text)
    , m_shown(text)
{
    // A push button will not go below its size hint; this one may, down to its minimum, since it
    // cuts its label short to fit.
    holdWholeText(this, text);
    new RefitWhenStyled(this);
}

QSize ElidedButton::sizeHint() const
{
    // As wide as the whole label asks, whatever is shown now.
    return wholeTextHint(this, QPushButton::sizeHint(), m_shown, m_fullText);
}

QSize ElidedButton::minimumSizeHint() const
{
    // May shrink to 48 px, but a button whose whole label asks for less keeps that smaller width
    // as its minimum.
    return {std::min(sizeHint().width(), 48), sizeHint().height()};
}

void ElidedButton::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // sizeHint gives the whole label's width whatever is shown, so a shortened text cannot shrink
    // the hint and feed back into the next fitting.
    const QString shown = fittedText(this, m_fullText, sizeHint().width());
    if (shown != m_shown) {
        // The record must change together with the label: sizeHint takes the width of m_shown off
        // a hint measured on the label. It holds the text without doubled ampersands, as the user
        // sees it.
        m_shown = shown;
        setText(buttonText(shown));
    }
}

ElidedLabel::ElidedLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
    , m_fullText(text)
{
    // Plain text is shown unescaped, so text() itself tells what is visible and no separate record
    // is needed, unlike in ElidedButton.
    setTextFormat(Qt::PlainText);
    setText(text);
    holdWholeText(this, text);
    new RefitWhenStyled(this);
}

QSize ElidedLabel::sizeHint() const
{
    return wholeTextHint(this, QLabel::sizeHint(), text(), m_fullText);
}

QSize ElidedLabel::minimumSizeHint() const
{
    // Room for a letter and the ellipsis.
    return {std::min(sizeHint().width(), fontMetrics().horizontalAdvance(QStringLiteral("M…"))),
        sizeHint().height()};
}

// Fits the text again at each new width, so it grows back when there is room. Setting it only when
// it differs avoids asking for a new layout at each resize.
void ElidedLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    const QString shown = fittedText(this, m_fullText, sizeHint().width());
    if (shown != text())
        setText(shown);
}
