/*
 * Opens addresses with the desktop's handler through QDesktopServices, or through a test hook when
 * one is set; the hook is copied out under the mutex and called outside it. OpenWebAddress lets
 * through only http or https with a host, and it passes the fully encoded form to ShellOpen, so a
 * hook sees that form too.
 */
#include "platform/shell.h"

#include <QDesktopServices>
#include <QUrl>

#include <mutex>

namespace platform {

namespace {
std::mutex g_mutex;
std::function<bool(const std::string&)> g_hook;
}  // namespace

bool ShellOpen(const std::string& url) {
  std::function<bool(const std::string&)> hook;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    hook = g_hook;
  }
  if (hook) return hook(url);
  const QUrl u = QUrl::fromUserInput(QString::fromStdString(url));
  return u.isValid() && QDesktopServices::openUrl(u);
}

bool OpenWebAddress(const std::string& address) {
  const QString text = QString::fromStdString(address).trimmed();
  const bool bareHost = text.startsWith(QLatin1String("www."), Qt::CaseInsensitive);
  const QUrl u(bareHost ? QStringLiteral("http://") + text : text);
  const QString scheme = u.scheme();  // QUrl keeps schemes in lower case
  // A string such as "http:" parses as valid but has no host, so it is refused here.
  if (!u.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")) || u.host().isEmpty())
    return false;
  return ShellOpen(u.toString(QUrl::FullyEncoded).toStdString());
}

void SetShellOpenHookForTest(std::function<bool(const std::string&)> hook) {
  std::lock_guard<std::mutex> lock(g_mutex);
  g_hook = std::move(hook);
}

}  // namespace platform
