/*
 * Implements the tray service over QSystemTrayIcon and keeps the process-wide choice between it
 * and an installed replacement. QtTrayShell keeps one Entry per (window, uID) in a map: Add
 * creates the Qt icon and connects its signals, Modify and Delete look the entry up, and Apply
 * copies only the fields that the record's flags name. Qt activations and balloon clicks become
 * TrayCallbackEvents posted to the entry's window with its current callback message. A refused
 * request stores an error code for LastError; a success leaves the last code in place.
 */
#include "platform/tray_shell.h"

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QStyleHints>
#include <QWidget>


namespace platform {

TrayCallbackEvent::TrayCallbackEvent(uint32_t message, uint32_t w, uint32_t l)
    : QEvent(EventType()), callbackMessage(message), wParam(w), lParam(l) {}

QEvent::Type TrayCallbackEvent::EventType() {
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}

TrayShell::~TrayShell() = default;

namespace {
TrayShell* g_installed = nullptr;
}  // namespace

TrayShell& GetTrayShell() {
  // An installed shell wins; SetTrayShell(nullptr) falls back to the real one below.
  if (g_installed) return *g_installed;
  // Created on first use and never destroyed: its Qt icons go with the
  // delete requests, and nothing may touch Qt after the application ends.
  static QtTrayShell* real = new QtTrayShell();
  return *real;
}

TrayShell* SetTrayShell(TrayShell* shell) {
  TrayShell* previous = g_installed;
  g_installed = shell;
  return previous;
}

QtTrayShell::QtTrayShell(std::function<bool()> trayAvailable) : trayAvailable_(std::move(trayAvailable)) {
  // Only the default check turns on ownCheck_, so an injected check is never overridden by the X11
  // rule in Add.
  if (!trayAvailable_) {
    trayAvailable_ = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
    ownCheck_ = true;
  }
}

QtTrayShell::~QtTrayShell() = default;

bool QtTrayShell::Fail(uint32_t error) {
  lastError_ = error;
  return false;
}

bool QtTrayShell::Add(const NotifyIconData& data) {
  const Key key{data.window, data.uID};
  // A second add of the same (window, uID) is refused and leaves the existing icon alone.
  if (icons_.count(key)) return Fail(kErrorGenFailure);
  // On xcb, with the platform's own check, an add is accepted even when there is no tray yet.
  const bool docksLate = ownCheck_ && QGuiApplication::platformName() == QLatin1String("xcb");
  if (!trayAvailable_() && !docksLate) return Fail(kErrorGenFailure);

  auto entry = std::make_unique<Entry>();
  entry->icon = std::make_unique<QSystemTrayIcon>();
  entry->window = data.window;
  entry->uID = data.uID;
  // The lambdas hold this raw pointer; it stays valid while the map owns the Entry, and the
  // connections end when the icon they come from is destroyed along with it.
  Entry* e = entry.get();
  QObject::connect(e->icon.get(), &QSystemTrayIcon::activated, this,
                   [this, e](QSystemTrayIcon::ActivationReason reason) {
                     for (uint32_t message : MessagesFor(reason)) Post(*e, message);
                   });
  QObject::connect(e->icon.get(), &QSystemTrayIcon::messageClicked, this,
                   [this, e] { Post(*e, NIN_BALLOONUSERCLICK); });
  icons_.emplace(key, std::move(entry));

  // Worked out before Apply, because Apply changes visibility only when the state bits ask for it,
  // and an icon that is not hidden must still be shown here.
  bool hidden = (data.flags & NIF_STATE) && (data.stateMask & NIS_HIDDEN) && (data.state & NIS_HIDDEN);
  Apply(*e, data);
  if (!hidden) e->icon->show();
  return true;
}

bool QtTrayShell::Modify(const NotifyIconData& data) {
  auto it = icons_.find(Key{data.window, data.uID});
  if (it == icons_.end()) return Fail(kErrorGenFailure);
  Apply(*it->second, data);
  return true;
}

bool QtTrayShell::Delete(const NotifyIconData& data) {
  auto it = icons_.find(Key{data.window, data.uID});
  if (it == icons_.end()) return Fail(kErrorGenFailure);
  // Hidden before the erase destroys the Entry and its Qt icon.
  it->second->icon->hide();
  icons_.erase(it);
  return true;
}

void QtTrayShell::Apply(Entry& entry, const NotifyIconData& data) {
  QSystemTrayIcon& icon = *entry.icon;
  // Taken before the balloon below, so a record that sets the message and a balloon together
  // reports NIN_BALLOONSHOW with the new message.
  if (data.flags & NIF_MESSAGE) entry.callbackMessage = data.callbackMessage;
  if (data.flags & NIF_ICON) {
    icon.setIcon(data.icon);
    // The menu travels with the icon, so a record with NIF_ICON and no menu clears it.
    icon.setContextMenu(data.menu);
  }
  if (data.flags & NIF_TIP) icon.setToolTip(data.tip);
  if ((data.flags & NIF_STATE) && (data.stateMask & NIS_HIDDEN)) icon.setVisible(!(data.state & NIS_HIDDEN));
  if ((data.flags & NIF_INFO) && !data.info.isEmpty()) {
    QSystemTrayIcon::MessageIcon kind = QSystemTrayIcon::NoIcon;
    // Any other value, NIIF_NONE included, shows the balloon without an icon.
    switch (data.infoFlags) {
      case NIIF_INFO: kind = QSystemTrayIcon::Information; break;
      case NIIF_WARNING: kind = QSystemTrayIcon::Warning; break;
      case NIIF_ERROR: kind = QSystemTrayIcon::Critical; break;
      default: break;
    }
    icon.showMessage(data.infoTitle, data.info, kind,
                     static_cast<int>(data.timeout));
    Post(entry, NIN_BALLOONSHOW);
  }
  // An empty balloon text asks to remove the balloon; the desktop's
  // notification service removes it by itself when its time is up.
}

void QtTrayShell::Post(const Entry& entry, uint32_t message) {
  // Nothing is posted once the window is gone (the QPointer turns null) or while no callback
  // message is set.
  if (!entry.window || entry.callbackMessage == 0) return;
  // Qt takes ownership of the posted event; wParam carries the uID and lParam the mouse or balloon
  // message.
  QCoreApplication::postEvent(entry.window, new TrayCallbackEvent(entry.callbackMessage, entry.uID, message));
}

std::vector<uint32_t> QtTrayShell::MessagesFor(QSystemTrayIcon::ActivationReason reason) {
  switch (reason) {
    // One activation stands for a press-and-release pair: Trigger posts 513 then 514. Reasons not
    // listed post nothing.
    case QSystemTrayIcon::Trigger: return {WM_LBUTTONDOWN, WM_LBUTTONUP};
    case QSystemTrayIcon::DoubleClick: return {WM_LBUTTONDBLCLK, WM_LBUTTONUP};
    case QSystemTrayIcon::Context: return {WM_RBUTTONDOWN, WM_RBUTTONUP};
    case QSystemTrayIcon::MiddleClick: return {WM_MBUTTONDOWN, WM_MBUTTONUP};
    default: return {};
  }
}

QSystemTrayIcon* QtTrayShell::IconFor(QObject* window, uint32_t uID) const {
  auto it = icons_.find(Key{window, uID});
  return it == icons_.end() ? nullptr : it->second->icon.get();
}

ShellVersion QtTrayShell::GetShellVersion() const { return ShellVersion{6, 0, 0, 0}; }

OsVersion QtTrayShell::GetOsVersion() const { return OsVersion{10, 0}; }

int QtTrayShell::DoubleClickTime() const { return QGuiApplication::styleHints()->mouseDoubleClickInterval(); }

QPoint QtTrayShell::CursorPos() const { return QCursor::pos(); }

void QtTrayShell::SetForegroundWindow(QWidget* window) {
  if (!window) return;
  window->raise();
  window->activateWindow();
}

}  // namespace platform
