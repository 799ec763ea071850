#include "ui/DesktopNotifier.h"

#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus) : m_bus(std::move(bus)) {}

bool DesktopNotifier::Notify(const QString& summary, const QString& body) {
    if (!m_bus.isConnected()) {
        return false;
    }
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kService, QStringLiteral("Notify"));
    QVariantMap hints;
    // Lets the desktop group the notification with the program's menu entry.
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.kestrova.Kestrova"));
    call << QStringLiteral("Kestrova") << 0U << QStringLiteral("kestrova") << summary << body
         << QStringList() << hints << -1;
    // The answer (the notification's id) is of no use: the call is sent without waiting.
    return m_bus.send(call);
}
