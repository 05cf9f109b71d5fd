/*
 * Reads the desktop's text scaling factor from the settings portal and passes it to TextScale. The
 * constructor subscribes to changes and sends one read; onRead handles its reply and
 * onSettingChanged handles later changes. Both use textScaleFromPortal and fall back to 1.0 when
 * it yields nothing.
 */
#include "linux/linux_text_scale.h"

#include "core/text_scale.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <cmath>

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString interfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString scalingKey = QStringLiteral("text-scaling-factor");

// The portal's first version answers "Read" with the value inside one more variant.
QVariant unwrapped(QVariant value)
{
    // A factor 1.25 wrapped twice is plain after two steps. The bound of four ends the loop on
    // deeper nesting, whose remainder is then refused as not being a double.
    for (int depth = 0; depth < 4 && value.metaType() == QMetaType::fromType<QDBusVariant>();
         ++depth)
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

std::optional<double> textScaleFromPortal(const QVariant& value)
{
    const QVariant plain = unwrapped(value);
    // The type must match exactly: an integer 1 or a text "1.25" gives none.
    if (plain.metaType() != QMetaType::fromType<double>())
        return std::nullopt;
    const double factor = plain.toDouble();
    // NaN needs the finite check, because comparing it with 0 is false.
    if (!std::isfinite(factor) || factor <= 0)
        return std::nullopt;
    return factor;
}

PortalTextScale::PortalTextScale(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    if (!m_bus.isConnected())
        return;
    // Given by its well-known name, the signal counts only from the portal that owns it.
    m_bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"),
        this, SLOT(onSettingChanged(QDBusMessage)));
    // Sent only after subscribing, so a change made between the two is not missed.
    QDBusMessage read = QDBusMessage::createMethodCall(
        portalService, portalPath, settingsInterface, QStringLiteral("Read"));
    read << interfaceGroup << scalingKey;
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(read), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, &PortalTextScale::onRead);
}

void PortalTextScale::onRead(QDBusPendingCallWatcher* call)
{
    call->deleteLater();
    // A reply of another type than a variant turns into an error here and so also ends as 1.0.
    const QDBusPendingReply<QDBusVariant> reply = *call;
    if (m_changed)
        return;
    // No portal, or one without this setting: text at its normal size.
    TextScale::instance().setFactor(
        reply.isError() ? 1.0 : textScaleFromPortal(reply.argumentAt(0)).value_or(1.0));
}

void PortalTextScale::onSettingChanged(const QDBusMessage& message)
{
    const QList<QVariant> arguments = message.arguments();
    // The portal sends this signal for its other settings too; the arguments are group, key and
    // value.
    if (arguments.size() != 3 || arguments.at(0).toString() != interfaceGroup
        || arguments.at(1).toString() != scalingKey)
        return;
    // Set even when the new value is unusable: the resulting 1.0 still outranks the first reading.
    m_changed = true;
    TextScale::instance().setFactor(textScaleFromPortal(arguments.at(2)).value_or(1.0));
}
