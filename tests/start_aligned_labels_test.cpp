// Labels left at the leading (or trailing) edge stand at the start (or end) edge of the interface
// whatever their script.

#include "widgets/start_aligned_labels.h"

#include "widgets/governed_text.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

#include <algorithm>

class StartAlignedLabelsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qApp->installEventFilter(new StartAlignedLabels(this)); }

    void leadingLabelsFollowTheInterfaceNotTheirText()
    {
        QWidget page;
        page.setLayoutDirection(Qt::RightToLeft);
        auto* column = new QVBoxLayout(&page);
        auto* handle = new QLabel(QStringLiteral("@amina"));
        auto* wrapped = new QLabel(QStringLiteral("Slowly memorising Surah Al-Mulk"));
        wrapped->setWordWrap(true);
        auto* centred = new QLabel(QStringLiteral("Ta-Ha 20:14"));
        centred->setAlignment(Qt::AlignCenter);
        auto* trailing = new QLabel(QStringLiteral("12:00"));
        trailing->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        auto* title = new QLabel(QStringLiteral("Teacher · Leicester"));
        title->setLayoutDirection(Qt::LeftToRight);
        for (QLabel* label : {handle, wrapped, centred, trailing, title})
            column->addWidget(label);
        page.ensurePolished();
        for (QLabel* label : {handle, wrapped, centred, trailing, title})
            label->ensurePolished();

        const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute;
        QCOMPARE(handle->alignment() & Qt::AlignHorizontal_Mask, right);
        QCOMPARE(handle->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
        QCOMPARE(wrapped->alignment() & Qt::AlignHorizontal_Mask, right);
        QCOMPARE(centred->alignment(), Qt::AlignCenter);
        // A count or a time at the trailing edge stands at the end edge, not where its digits'
        // own direction would put it.
        QCOMPARE(trailing->alignment(), Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        // Laid out in its own direction, placed at the page's start edge.
        QCOMPARE(title->alignment() & Qt::AlignHorizontal_Mask, right);

        // The interface turns left to right: the start edge moves with it, unless the owner has
        // aligned the label otherwise since.
        wrapped->setAlignment(Qt::AlignHCenter);
        page.setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(handle->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft | Qt::AlignAbsolute);
        QCOMPARE(wrapped->alignment(), Qt::AlignHCenter);
        QCOMPARE(centred->alignment(), Qt::AlignCenter);
        QCOMPARE(trailing->alignment(), Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter);
        // Its own direction does not change, its column's start edge does.
        QCOMPARE(title->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft | Qt::AlignAbsolute);
    }

    void absoluteAlignmentsOfTheOwnerAreKept()
    {
        QWidget page;
        page.setLayoutDirection(Qt::LeftToRight);
        auto* column = new QVBoxLayout(&page);
        // A passage set up in its own direction before it is placed: an Arabic verse stays at
        // the right edge of a left-to-right page.
        auto* verse = quotation(QStringLiteral("بسم الله"), QStringLiteral("ar"));
        column->addWidget(verse);
        // Aligned at the start first, then placed at the right edge by its owner.
        auto* count = new QLabel(QStringLiteral("24"));
        column->addWidget(count);
        count->ensurePolished();
        QCOMPARE(count->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft | Qt::AlignAbsolute);
        count->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        page.ensurePolished();
        verse->ensurePolished();

        const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute;
        QCOMPARE(verse->alignment() & Qt::AlignHorizontal_Mask, right);
        page.setLayoutDirection(Qt::RightToLeft);
        page.setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(verse->alignment() & Qt::AlignHorizontal_Mask, right);
        QCOMPARE(count->alignment() & Qt::AlignHorizontal_Mask, right);
    }

    // A count or a coordinate leans neither way: its field stands at the start edge of the
    // interface, under its label; a field with letters follows them.
    void fieldsWithoutDirectionStandAtTheStartEdge_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("atStart");
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("١٢") << true;
        QTest::newRow("Latin digits") << "12" << true;
        QTest::newRow("a signed decimal") << "-3.5" << true;
        QTest::newRow("nothing yet") << "" << true;
        QTest::newRow("Latin letters") << "Dhaka" << false;
        QTest::newRow("Arabic letters") << QStringLiteral("دكا") << false;
    }
    void fieldsWithoutDirectionStandAtTheStartEdge()
    {
        QFETCH(QString, text);
        QFETCH(bool, atStart);
        QWidget page;
        page.setLayoutDirection(Qt::RightToLeft);
        auto* column = new QVBoxLayout(&page);
        auto* field = new QLineEdit(text);
        field->setFixedWidth(300);
        column->addWidget(field);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        const Qt::Alignment right = Qt::AlignRight | Qt::AlignAbsolute;
        const Qt::Alignment placed = field->alignment() & Qt::AlignHorizontal_Mask;
        QCOMPARE(placed, atStart ? right : Qt::Alignment(Qt::AlignLeft));
        QCOMPARE(field->alignment() & Qt::AlignVertical_Mask, Qt::AlignVCenter);
        if (atStart && !text.isEmpty()) {
            // Drawn at the right edge, where the labels of the form stand.
            const QImage drawn = field->grab().toImage();
            int leftmost = drawn.width();
            for (int y = 4; y < drawn.height() - 4; ++y)
                for (int x = 4; x < drawn.width() - 4; ++x)
                    if (qGray(drawn.pixel(x, y)) < 100)
                        leftmost = std::min(leftmost, x);
            QVERIFY2(leftmost > drawn.width() / 2, qPrintable(QString::number(leftmost)));
        }

        // The alignment follows the text as it is typed, and the interface's direction.
        field->setText(QStringLiteral("7"));
        QCOMPARE(field->alignment() & Qt::AlignHorizontal_Mask, right);
        field->setText(QStringLiteral("Khulna"));
        QCOMPARE(field->alignment() & Qt::AlignHorizontal_Mask, Qt::Alignment(Qt::AlignLeft));
        field->setText(QStringLiteral("7"));
        page.setLayoutDirection(Qt::LeftToRight);
        QCOMPARE(field->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignLeft | Qt::AlignAbsolute);
        // An alignment its owner chose stays.
        field->setAlignment(Qt::AlignCenter);
        page.setLayoutDirection(Qt::RightToLeft);
        field->setText(QStringLiteral("8"));
        QCOMPARE(field->alignment(), Qt::AlignCenter);
    }
};

QTEST_MAIN(StartAlignedLabelsTest)
#include "start_aligned_labels_test.moc"
