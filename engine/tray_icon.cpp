/*
 * Keeps a process-wide registry of tray icons keyed by their id as decimal text, one parentless
 * callback object that receives tray notifications, and the icon class that fills a notification
 * record and sends it to a platform shell. Each icon is registered in its constructor but reaches
 * the shell only through Loaded; after that, setters store their value and send a modify once the
 * icon is added. Notifications go from TCallbackWindow::event through HandleTrayCallback to the
 * icon found by id, whose HandleMessage turns them into handler calls, popup menus or a delayed
 * single click. Refused requests raise ETrayIconError, and a refused add without a tray starts a
 * timer that polls for one.
 */
#include "engine/tray_icon.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QWidget>

namespace engine {

namespace {

// The first n characters of s; a surrogate pair counts as one character and
// is never split.
QString FirstChars(const QString& s, int n) {
  qsizetype i = 0;
  // Example: "a", a surrogate pair, "b" with n = 2 stops at i = 3, keeping the pair whole.
  for (int count = 0; i < s.size() && count < n; ++count)
    i += (s[i].isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) ? 2 : 1;
  return s.left(i);
}

// Lives for the whole program, without a parent, so that icons of forms
// created later never address a destroyed window.
QPointer<TCallbackWindow> g_callbackWindow;

}  // namespace

// ---------------------------------------------------------------- registry

std::vector<std::pair<QString, TTrayIcon*>>& TrayIconRegistry::Entries() {
  // Function-local static, created on first use.
  static std::vector<std::pair<QString, TTrayIcon*>> entries;
  return entries;
}

int TrayIconRegistry::Count() { return static_cast<int>(Entries().size()); }

TTrayIcon* TrayIconRegistry::Find(const QString& key) {
  for (auto& [k, icon] : Entries())
    if (k == key) return icon;
  return nullptr;
}

std::vector<TTrayIcon*> TrayIconRegistry::Icons() {
  std::vector<TTrayIcon*> out;
  for (auto& entry : Entries()) out.push_back(entry.second);
  return out;
}

// ---------------------------------------------------------- callback window

bool TCallbackWindow::event(QEvent* e) {
  // Callback events with another message are consumed without effect; all other events go to
  // QObject.
  if (e->type() == platform::TrayCallbackEvent::EventType()) {
    auto* callback = static_cast<platform::TrayCallbackEvent*>(e);
    if (callback->callbackMessage == kTrayCallbackMessage) HandleTrayCallback(callback->wParam, callback->lParam);
    return true;
  }
  return QObject::event(e);
}

void TCallbackWindow::HandleTrayCallback(uint32_t wParam, uint32_t lParam) {
  // The key is the id as decimal text, matching the QString::number(uID_) entry made in the
  // constructor.
  TTrayIcon* icon = TrayIconRegistry::Find(QString::number(wParam));
  if (!icon) return;
  // CurrentIcon is set even for a disabled icon, whose message is then dropped.
  CurrentIcon = icon;
  if (!icon->Enabled()) return;
  icon->HandleMessage(lParam);
}

// ------------------------------------------------------------- single click

TSingleClick::TSingleClick(int waitMs) : waitMs_(waitMs) {
  // The object deletes itself once its thread has finished.
  connect(this, &QThread::finished, this, &QObject::deleteLater);
}

// A negative wait counts as zero.
void TSingleClick::run() { QThread::msleep(static_cast<unsigned long>(waitMs_ < 0 ? 0 : waitMs_)); }

// ---------------------------------------------------------------- the icon

TTrayIcon::TTrayIcon(QObject* owner, platform::TrayShell* shell)
    : QObject(owner), shell_(shell ? shell : &platform::GetTrayShell()) {
  shellMajor_ = GetShellVersion().major;
  platform::OsVersion os = shell_->GetOsVersion();
  // True for version 5.1 and later, and for any major version above 5; only these get retries
  // after a timed-out add.
  xpLevel_ = os.major > 5 || (os.major == 5 && os.minor != 0);

  auto& entries = TrayIconRegistry::Entries();
  // The limit is checked before an id is taken, so a throw leaves the registry unchanged.
  if (entries.size() >= kMaxTrayIcons) throw ETrayIconError(kTrayAddError);
  // One past the last entry's id, so removing the last icon lets its id be used again: with ids 1,
  // 2, 3, removing 3 gives the next icon 3, while removing 2 gives it 4.
  uID_ = entries.empty() ? 1 : entries.back().second->uID_ + 1;
  entries.emplace_back(QString::number(uID_), this);

  // The default wait blocks the calling thread.
  RetryWait = [](int ms) { QThread::msleep(static_cast<unsigned long>(ms)); };

  // Creates the shared callback window before its pointer is copied into the record.
  CallbackWindow();
  // The record size depends on whether the shell's major version is below 5.
  record_.size = shellMajor_ < 5 ? platform::kNotifyIconDataSizeV1 : platform::kNotifyIconDataSizeV5;
  record_.window = g_callbackWindow;
  record_.uID = uID_;
  record_.callbackMessage = kTrayCallbackMessage;
}

TTrayIcon::~TTrayIcon() {
  // Only an icon that reached the shell is deleted there.
  if (added_) UpdateNotifyIcon(nirDelete);
  auto& entries = TrayIconRegistry::Entries();
  for (auto it = entries.begin(); it != entries.end(); ++it) {
    if (it->second == this) {
      entries.erase(it);
      break;
    }
  }
}

// A destroyed callback window leaves the pointer null, so it is created again.
TCallbackWindow* TTrayIcon::CallbackWindow() {
  if (!g_callbackWindow) g_callbackWindow = new TCallbackWindow();
  return g_callbackWindow;
}

void TTrayIcon::Loaded() {
  // Only the first call after loading adds the icon; later calls do nothing.
  if (!loading_) return;
  loading_ = false;
  UpdateNotifyIcon(nirAdd);
}

void TTrayIcon::SetEnabled(bool on) {
  enabled_ = on;
  // Dropping the pending flag keeps a running single-click wait from firing OnClick.
  if (!on) clickPending_ = false;
}

void TTrayIcon::SetIcon(const QIcon& icon) {
  icon_ = icon;
  RefreshNotifyIcon();
}

void TTrayIcon::SetTipHelp(const QString& tip) {
  // The cut text is compared, so two long tips with the same leading characters cause no refresh.
  QString cut = FirstChars(tip, platform::kNotifyTipMax);
  if (cut == tipHelp_) return;
  tipHelp_ = cut;
  RefreshNotifyIcon();
}

void TTrayIcon::SetVisible(bool visible) {
  if (visible == visible_) return;
  // The icon stays hidden when neither the icon, the owner form nor the application has one.
  visible_ = visible && !GetTrayIconHandle().isNull();
  // While loading, only the state is stored; Loaded adds the icon later.
  if (loading_) return;
  if (visible_) {
    // From shell 5 on, an icon already added is shown or hidden by its state; earlier shells add
    // it or delete it.
    UpdateNotifyIcon(added_ && shellMajor_ >= 5 ? nirShowIcon : nirAdd);
  } else if (added_) {
    UpdateNotifyIcon(shellMajor_ >= 5 ? nirHideIcon : nirDelete);
  }
}

void TTrayIcon::SetBalloonTitle(const QString& title) { balloonTitle_ = FirstChars(title, platform::kNotifyInfoTitleMax); }

void TTrayIcon::SetBalloonText(const QString& text) { balloonText_ = FirstChars(text, platform::kNotifyInfoMax); }

void TTrayIcon::SetBalloonTimeout(int seconds) {
  // Clamped to the range kBalloonTimeoutMin to kBalloonTimeoutMax.
  balloonTimeout_ = seconds < kBalloonTimeoutMin ? kBalloonTimeoutMin
                    : seconds > kBalloonTimeoutMax ? kBalloonTimeoutMax
                                                   : seconds;
}

void TTrayIcon::RefreshNotifyIcon() {
  if (added_) UpdateNotifyIcon(nirModify);
}

QWidget* TTrayIcon::OwnerForm() const { return qobject_cast<QWidget*>(parent()); }

// Falls back from the icon's own image to the owner form's icon, then to the application's icon.
QIcon TTrayIcon::GetTrayIconHandle() const {
  if (!icon_.isNull()) return icon_;
  if (QWidget* form = OwnerForm()) {
    QIcon formIcon = form->windowIcon();
    if (!formIcon.isNull()) return formIcon;
  }
  return QGuiApplication::windowIcon();
}

platform::ShellVersion TTrayIcon::GetShellVersion() const { return shell_->GetShellVersion(); }

void TTrayIcon::FillRecord(TNotifyIconRequest request) {
  using namespace platform;
  // A delete needs no icon; it also runs while the owner form is destroyed.
  if (request != nirDelete) record_.icon = GetTrayIconHandle();
  if (shellMajor_ >= 5 && (request == nirShowBalloon || request == nirHideBalloon)) {
    record_.flags = NIF_MESSAGE | NIF_INFO;
    // Seconds to milliseconds, 10 becomes 10000; a hide request sends an empty title and text.
    record_.timeout = static_cast<uint32_t>(balloonTimeout_) * 1000;
    record_.infoTitle.clear();
    record_.info.clear();
    if (request == nirShowBalloon) {
      record_.infoTitle = balloonTitle_;
      record_.info = balloonText_.isEmpty() ? QStringLiteral(" ") : balloonText_;
      record_.infoFlags = static_cast<uint32_t>(balloonIcon_);
    }
  } else if (shellMajor_ >= 5 && (request == nirShowIcon || request == nirHideIcon)) {
    record_.flags = NIF_STATE;
    // The mask also covers NIS_SHAREDICON, so both requests clear that bit.
    record_.state = request == nirShowIcon ? 0u : uint32_t{NIS_HIDDEN};
    record_.stateMask = NIS_HIDDEN | NIS_SHAREDICON;
  } else {
    // This branch serves add, modify and delete, and, on shells before 5, balloon and state
    // requests too; the tip flag is set only for a non-empty tip.
    record_.tip = tipHelp_;
    record_.menu = rbPopupMenu_;
    record_.flags = tipHelp_.isEmpty() ? (NIF_MESSAGE | NIF_ICON) : (NIF_MESSAGE | NIF_ICON | NIF_TIP);
  }
}

void TTrayIcon::AddWithRetries() {
  // Refreshed because the callback window may have been created anew since the constructor.
  record_.window = CallbackWindow();
  int retries = 0;
  for (;;) {
    if (shell_->Add(record_)) {
      added_ = true;
      return;
    }
    // Only a timed-out add on a 5.1 or later system is tried again, at most five times after the
    // first; any other failure starts the tray watch when no tray is present and then throws.
    if (!(xpLevel_ && shell_->LastError() == platform::kErrorTimeout && retries < 5)) {
      if (!shell_->TrayAvailable()) WatchForTray();
      throw ETrayIconError(kTrayAddError);
    }
    // A timed-out add may still have reached the shell: a modify that
    // succeeds proves it holds the icon, which then counts as added so that
    // later changes and the final delete reach it.
    RetryWait(100);
    if (shell_->Modify(record_)) {
      added_ = true;
      return;
    }
    ++retries;
  }
}

void TTrayIcon::WatchForTray() {
  if (!trayWatch_) {
    trayWatch_ = new QTimer(this);
    connect(trayWatch_, &QTimer::timeout, this, &TTrayIcon::TrayWatchTick);
  }
  // Calling start again restarts the timer.
  trayWatch_->start(TrayPollInterval);
}

void TTrayIcon::TrayWatchTick() {
  // The watch ends once the icon is in or no longer wanted.
  if (added_ || !visible_) {
    if (trayWatch_) trayWatch_->stop();
    return;
  }
  if (!shell_->TrayAvailable()) return;
  if (trayWatch_) trayWatch_->stop();
  try {
    // A hidden icon is never added here, since an add returns early when visible_ is clear.
    UpdateNotifyIcon(nirAdd);
  } catch (const ETrayIconError&) {
    // Refused again: without a tray the watch goes on, else the icon stays
    // out as after any refused add.
  }
}

void TTrayIcon::UpdateNotifyIcon(TNotifyIconRequest request) {
  // The record is filled for every request, even one that then sends nothing.
  FillRecord(request);
  switch (request) {
    case nirAdd:
      if (!visible_) return;
      AddWithRetries();
      return;
    case nirModify:
      if (!shell_->Modify(record_)) throw ETrayIconError(kTrayAddError);
      return;
    case nirDelete:
      shell_->Delete(record_);
      // The icon counts as removed whatever the shell answers.
      added_ = false;
      return;
    case nirShowBalloon:
    case nirHideBalloon:
      if (!visible_) {
        // Hiding a balloon on a hidden icon does nothing.
        if (request == nirHideBalloon) return;
        SetVisible(true);
        // Without an icon the icon cannot become visible, nor show a balloon.
        if (!visible_) throw ETrayIconError(kTrayBalloonError);
        // Runs again with visible_ set, so it reaches the modify below.
        UpdateNotifyIcon(request);
        return;
      }
      if (!shell_->Modify(record_)) throw ETrayIconError(kTrayBalloonError);
      return;
    case nirShowIcon:
    case nirHideIcon:
      if (!shell_->Modify(record_)) throw ETrayIconError(kTrayStateError);
      return;
  }
}

// ------------------------------------------------------------ notifications

void TTrayIcon::HandleMessage(uint32_t message) {
  using namespace platform;
  // Handlers get the cursor position read now, not coordinates carried by the message.
  QPoint pos = shell_->CursorPos();
  const int x = pos.x(), y = pos.y();
  switch (message) {
    case WM_MOUSEMOVE:
      if (OnMouseMove) OnMouseMove(this, Qt::NoButton, x, y);
      break;
    case WM_LBUTTONDOWN: ButtonDown(LBPopupMenu(), Qt::LeftButton, x, y); break;
    case WM_LBUTTONUP: ButtonUp(Qt::LeftButton, x, y); break;
    case WM_LBUTTONDBLCLK:
      // Marks the coming release as the second one of a double click, so it cancels the single
      // click.
      clickPending_ = true;
      if (OnDblClick) OnDblClick(this);
      break;
    case WM_RBUTTONDOWN: ButtonDown(RBPopupMenu(), Qt::RightButton, x, y); break;
    case WM_RBUTTONUP: ButtonUp(Qt::RightButton, x, y); break;
    case WM_MBUTTONDOWN:
      // The middle button never pops up a menu.
      if (OnMouseDown) OnMouseDown(this, Qt::MiddleButton, Qt::MiddleButton, x, y);
      break;
    case WM_MBUTTONUP: ButtonUp(Qt::MiddleButton, x, y); break;
    case NIN_BALLOONSHOW:
      if (OnBalloonShow) OnBalloonShow(this);
      break;
    case NIN_BALLOONHIDE:
      if (OnBalloonHide) OnBalloonHide(this);
      break;
    case NIN_BALLOONTIMEOUT:
      if (OnBalloonTimeout) OnBalloonTimeout(this);
      break;
    case NIN_BALLOONUSERCLICK:
      if (OnBalloonClick) OnBalloonClick(this);
      break;
    default: break;
  }
}

void TTrayIcon::ButtonDown(QMenu* menu, Qt::MouseButton button, int x, int y) {
  if (menu && autoPopup_) {
    if (menu->isVisible()) return;  // the tray host opened it as the context menu
    QPointer<TTrayIcon> self(this);
    QPointer<QMenu> guarded(menu);
    if (QWidget* form = OwnerForm()) {
      // The menu closes again when the user clicks elsewhere only if its
      // owner is the foreground window.
      shell_->SetForegroundWindow(form);
      // Handling events here may destroy the icon or the menu, hence the guarded pointers checked
      // below.
      QCoreApplication::processEvents();
    }
    if (self && guarded) guarded->popup(QPoint(x, y));
    return;
  }
  // Without a menu or with automatic popup off, the press goes to OnMouseDown.
  if (OnMouseDown) OnMouseDown(this, button, button, x, y);
}

void TTrayIcon::ButtonUp(Qt::MouseButton button, int x, int y) {
  QPointer<TTrayIcon> self(this);
  ActivateFormOnMouseUp();
  // Activating the form may have destroyed this icon.
  if (!self) return;
  // An OnMouseUp handler takes the place of the click logic below.
  if (OnMouseUp) {
    OnMouseUp(this, button, button, x, y);
    return;
  }
  if (button != Qt::LeftButton) return;
  if (!OnClick) {
    clickPending_ = false;
  } else if (clickPending_) {
    clickPending_ = false;  // the second release of a double click
  } else {
    clickPending_ = true;
    // A first release waits the double-click time plus 50 ms, 550 ms for a 500 ms setting; a
    // double click clears the flag before the wait ends, so SingleClickElapsed fires nothing.
    auto* wait = new TSingleClick(shell_->DoubleClickTime() + 50);
    // The thread emits finished from itself, so the slot is queued to this object's thread.
    connect(wait, &QThread::finished, this, &TTrayIcon::SingleClickElapsed);
    wait->start();
  }
}

void TTrayIcon::SingleClickElapsed() {
  // Checked again when the wait ends, since the handler or the flag may have changed meanwhile.
  bool fire = OnClick && clickPending_;
  clickPending_ = false;
  if (fire) OnClick(this);
}

void TTrayIcon::ActivateFormOnMouseUp() {
  if (!formActiveByMouseup_) return;
  // Brings the active window of this application to the foreground, when there is one.
  if (QWidget* active = QApplication::activeWindow()) shell_->SetForegroundWindow(active);
}

}  // namespace engine
