/*
 * Stands in for the notification-area shell. Add and Modify first take a scripted answer from
 * their queue, then fall back to the refusal switches, and the result is also checked against the
 * map of held icons. Delete uses only its switch and the map. Every request is appended to calls
 * with its outcome. SendCallback delivers messages only for icons the map holds, so an icon that
 * was never added or was deleted gets no callbacks.
 */
#include "fake_tray_shell.h"

#include <QCoreApplication>

namespace platform {

// The front of the script is consumed once per request. With an empty script the switch decides,
// and a refusal carries refusalError. Any failure, scripted or switched, updates lastError, which
// LastError() reports.
RecordingTrayShell::Answer RecordingTrayShell::Answered(std::deque<Answer>& script, bool refuse) {
  Answer answer{!refuse, refusalError};
  if (!script.empty()) {
    answer = script.front();
    script.pop_front();
  }
  if (!answer.ok) lastError = answer.error;
  return answer;
}

bool RecordingTrayShell::Add(const NotifyIconData& data) {
  Answer answer = Answered(addScript, refuseAdd);
  bool ok = answer.ok;
  // A duplicate uID fails with kErrorGenFailure and leaves the held record untouched, unless the
  // answer sets holds.
  if (ok && held.count(data.uID)) {  // the shell holds one icon per uID
    lastError = kErrorGenFailure;
    ok = false;
  }
  // An answer with holds keeps the record even when the add reports failure, so a later Modify of
  // that uID succeeds.
  if (ok || answer.holds) held[data.uID] = data;
  calls.push_back({Request::Add, data, ok});
  return ok;
}

bool RecordingTrayShell::Modify(const NotifyIconData& data) {
  bool ok = Answered(modifyScript, refuseModify).ok;
  // A Modify of a uID that is not held fails even when the answer allows it, so ok here implies it
  // is valid.
  auto it = held.find(data.uID);
  if (ok && it == held.end()) {
    lastError = kErrorGenFailure;
    ok = false;
  }
  if (ok) it->second = data;
  calls.push_back({Request::Modify, data, ok});
  return ok;
}

bool RecordingTrayShell::Delete(const NotifyIconData& data) {
  // Deleting an unheld uID fails with refusalError, just as a refused delete does.
  bool ok = !refuseDelete && held.erase(data.uID) != 0;
  if (!ok) lastError = refusalError;
  calls.push_back({Request::Delete, data, ok});
  return ok;
}

void RecordingTrayShell::SendCallback(uint32_t uID, uint32_t message) {
  auto it = held.find(uID);
  if (it == held.end() || !it->second.window) return;
  TrayCallbackEvent event(it->second.callbackMessage, uID, message);
  // The event is sent synchronously, so the icon's handlers have run before SendCallback returns.
  QCoreApplication::sendEvent(it->second.window, &event);
}

void RecordingTrayShell::SendCallbacks(uint32_t uID, std::initializer_list<uint32_t> messages) {
  for (uint32_t message : messages) SendCallback(uID, message);
}

std::vector<RecordingTrayShell::Call> RecordingTrayShell::CallsOf(Request request) const {
  std::vector<Call> out;
  for (const Call& call : calls)
    if (call.request == request) out.push_back(call);
  return out;
}

}  // namespace platform
