#pragma once
// Desktop notifications through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications). A desktop without the service shows nothing, and nothing
// here waits for it.

#include <QDBusConnection>
#include <QString>

class DesktopNotifier {
  public:
    explicit DesktopNotifier(QDBusConnection bus = QDBusConnection::sessionBus());

    // Sends one notification under the program's name and icon; false when there is no
    // session bus to send it on.
    bool Notify(const QString& summary, const QString& body);

  private:
    QDBusConnection m_bus;
};
