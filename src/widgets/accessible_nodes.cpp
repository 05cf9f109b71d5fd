/*
 * Lets a widget choose its accessibility node through a dynamic property. Marking a view registers
 * one factory with Qt and stores the view's kind in the property; when Qt asks the factory for a
 * node, it reads the kind back and builds a heading or a merged node. The mark has to come before
 * anything asks for the node, because Qt caches the first one it gets, so an ordinary node made
 * too early is thrown away.
 */
#include "widgets/accessible_nodes.h"

#include <QAccessibleWidget>
#include <QStringList>
#include <QWidget>

namespace {

constexpr char nodeProperty[] = "accessibleNode";
const QString headingNode = QStringLiteral("heading");
const QString mergedNode = QStringLiteral("merged");

class HeadingNode : public QAccessibleWidget
{
public:
    explicit HeadingNode(QWidget* view)
        : QAccessibleWidget(view, QAccessible::Heading)
    { }
};

class MergedNode : public QAccessibleWidget
{
public:
    explicit MergedNode(QWidget* view)
        : QAccessibleWidget(view, QAccessible::Grouping)
    { }

    // With no children, no child at a point and no index for one, the node is a leaf that a screen
    // reader cannot step into.
    int childCount() const override { return 0; }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }

    QString text(QAccessible::Text kind) const override
    {
        // A name set on the view itself wins over the gathered one, and kinds of text other than
        // the name stay with the base class.
        if (kind != QAccessible::Name || !widget()->accessibleName().isEmpty())
            return QAccessibleWidget::text(kind);
        QStringList parts;
        // The qualified calls bypass the overrides above, which would report no children here and
        // leave the name empty.
        for (int index = 0; index < QAccessibleWidget::childCount(); ++index)
            collect(QAccessibleWidget::child(index), parts);
        return parts.join(QStringLiteral(", "));
    }

private:
    // The name and value of `inside`, or when it has no name, those of the nodes inside it.
    static void collect(QAccessibleInterface* inside, QStringList& parts)
    {
        if (!inside || inside->state().invisible)
            return;
        const QString name = inside->text(QAccessible::Name).trimmed();
        const QString value = inside->text(QAccessible::Value).trimmed();
        for (const QString& part : {name, value}) {
            // Repeats are dropped by whole text: two children both named "Total" with the value
            // "5" give "Total, 5".
            if (!part.isEmpty() && !parts.contains(part))
                parts.append(part);
        }
        // A nameless node that has a value adds the value and is still searched for what lies
        // inside it.
        if (name.isEmpty()) {
            for (int index = 0; index < inside->childCount(); ++index)
                collect(inside->child(index), parts);
        }
    }
};

QAccessibleInterface* node(const QString&, QObject* object)
{
    auto* view = qobject_cast<QWidget*>(object);
    if (!view)
        return nullptr;
    const QString kind = view->property(nodeProperty).toString();
    if (kind == headingNode)
        return new HeadingNode(view);
    if (kind == mergedNode)
        return new MergedNode(view);
    // Null declines the object, so Qt goes on looking for a node elsewhere.
    return nullptr;
}

void mark(QWidget* view, const QString& kind)
{
    // A local static runs its initialiser once, so marking many views installs a single factory.
    static const bool installed = [] {
        QAccessible::installFactory(&node);
        return true;
    }();
    Q_UNUSED(installed);
    view->setProperty(nodeProperty, kind);
    // A node made for the view before it was marked (naming or filling it may ask for one while
    // assistive technology listens) gives way to the marked one.
    QAccessibleInterface* made = QAccessible::queryAccessibleInterface(view);
    if (made && !dynamic_cast<HeadingNode*>(made) && !dynamic_cast<MergedNode*>(made))
        QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(made));
}

} // namespace

void markAccessibleHeading(QWidget* view, const QString& label)
{
    // Marked before it is named: naming it may already ask for its node.
    mark(view, headingNode);
    view->setAccessibleName(label);
}

void mergeAccessibleNode(QWidget* view)
{
    mark(view, mergedNode);
}

HeadingLabel::HeadingLabel(const QString& text, QWidget* parent)
    : QLabel(parent)
{
    markAccessibleHeading(this, text);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setText(text);
}

MergedFrame::MergedFrame(QWidget* parent)
    : QFrame(parent)
{
    mergeAccessibleNode(this);
}
