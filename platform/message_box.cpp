/*
 * Shows modal message dialogs through QMessageBox, or passes them to a hook that answers instead.
 * MessageBoxWithCaption is the one path: MessageDlg gives it a caption for each kind,
 * ShowApplicationError gives it the application's name, and Guarded sends it the errors a handler
 * throws. The hook is a global behind a mutex; each caller copies it out under the lock and calls
 * the copy after unlocking, so a hook may itself call SetMessageHook without a deadlock.
 */
#include "platform/message_box.h"

#include <QGuiApplication>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <mutex>
#include <vector>
#include <utility>

namespace platform {

namespace {
std::mutex g_hookMutex;
MessageHook g_hook;

struct ButtonDef {
  MsgButton bit;
  const char* caption;
  ModalResult result;
  QMessageBox::ButtonRole role;
};
// Buttons are added to the box in this order; the role lets QMessageBox place them by its style's
// layout, so Retry and Ignore count as accepting and Abort as rejecting.
const ButtonDef kButtons[] = {
    {mbYes, "はい(&Y)", ModalResult::Yes, QMessageBox::YesRole},
    {mbNo, "いいえ(&N)", ModalResult::No, QMessageBox::NoRole},
    {mbOK, "OK", ModalResult::OK, QMessageBox::AcceptRole},
    {mbCancel, "キャンセル", ModalResult::Cancel, QMessageBox::RejectRole},
    {mbAbort, "中止(&A)", ModalResult::Abort, QMessageBox::RejectRole},
    {mbRetry, "再試行(&R)", ModalResult::Retry, QMessageBox::AcceptRole},
    {mbIgnore, "無視(&I)", ModalResult::Ignore, QMessageBox::AcceptRole},
};
}  // namespace

std::string CaptionFor(MsgType type) {
  switch (type) {
    case MsgType::Warning: return "警告";
    case MsgType::Error: return "エラー";
    case MsgType::Information: return "情報";
    case MsgType::Confirmation: return "確認";
  }
  // Reached only by a value outside the four kinds, such as one made by a cast.
  return "";
}

MessageHook SetMessageHook(MessageHook hook) {
  std::lock_guard<std::mutex> lock(g_hookMutex);
  return std::exchange(g_hook, std::move(hook));
}

ModalResult MessageBoxWithCaption(const std::string& text, const std::string& caption, MsgType type,
                                  unsigned buttons, QWidget* parent) {
  MessageHook hook;
  {
    std::lock_guard<std::mutex> lock(g_hookMutex);
    hook = g_hook;
  }
  if (hook) return hook(MessageRecord{text, caption, type, buttons});

  QMessageBox box(parent);
  box.setWindowTitle(QString::fromStdString(caption));
  box.setText(QString::fromStdString(text));
  switch (type) {
    case MsgType::Warning: box.setIcon(QMessageBox::Warning); break;
    case MsgType::Error: box.setIcon(QMessageBox::Critical); break;
    case MsgType::Information: box.setIcon(QMessageBox::Information); break;
    case MsgType::Confirmation: box.setIcon(QMessageBox::Question); break;
  }
  std::vector<std::pair<QPushButton*, ModalResult>> made;
  for (const auto& b : kButtons)
    if (buttons & b.bit) made.emplace_back(box.addButton(QString::fromUtf8(b.caption), b.role), b.result);
  // Zero, or only bits outside the table such as 128, still gives a box with a single OK button
  // that answers OK.
  if (made.empty()) made.emplace_back(box.addButton(QStringLiteral("OK"), QMessageBox::AcceptRole), ModalResult::OK);
  // Return presses OK, else Yes, else Retry; without any of them the button
  // that stops (Cancel, No, Abort), never one that goes on regardless such
  // as Ignore.
  for (const ModalResult preferred : {ModalResult::OK, ModalResult::Yes, ModalResult::Retry, ModalResult::Cancel,
                                      ModalResult::No, ModalResult::Abort}) {
    // Example: with mbAbort|mbRetry|mbIgnore there is no OK or Yes, so Retry becomes the default.
    const auto it = std::find_if(made.begin(), made.end(), [&](const auto& m) { return m.second == preferred; });
    if (it != made.end()) {
      box.setDefaultButton(it->first);
      break;
    }
  }
  box.exec();
  for (const auto& [button, result] : made)
    if (box.clickedButton() == button) return result;
  // Closed without a button: the cancelling one if there is one.
  if (buttons & mbCancel) return ModalResult::Cancel;
  if (buttons & mbNo) return ModalResult::No;
  if (buttons & mbAbort) return ModalResult::Abort;
  // Example: mbYes|mbIgnore closed without a button answers Yes, the first of them in table order.
  return made.front().second;
}

ModalResult MessageDlg(const std::string& text, MsgType type, unsigned buttons, QWidget* parent) {
  return MessageBoxWithCaption(text, CaptionFor(type), type, buttons, parent);
}

std::string WithPeriod(const std::string& text) {
  // The last byte is compared, so "abc" gets a period, while "abc." and "abc!" do not, because '!'
  // sorts before '.'. Text ending in a multibyte UTF-8 character gets a period.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') return text + ".";
  return text;
}

void ShowApplicationError(const std::exception& error) {
  MessageBoxWithCaption(WithPeriod(error.what()), QGuiApplication::applicationName().toStdString(), MsgType::Error,
                        mbOK);
}

// Only std::exception and the types derived from it are caught; anything else the handler throws
// passes on to the caller.
void Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    ShowApplicationError(e);
  }
}

}  // namespace platform
