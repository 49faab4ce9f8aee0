// Records the message dialogs a test raises in place of showing them and
// answers each with one result; the hook that was there before is back when
// the recorder ends.
#pragma once

#include <vector>

#include "platform/message_box.h"

namespace testsupport {

class RecordMessages {
 public:
  explicit RecordMessages(std::vector<platform::MessageRecord>& into,
                          platform::ModalResult answer = platform::ModalResult::OK)
      : previous_(platform::SetMessageHook([&into, answer](const platform::MessageRecord& r) {
          into.push_back(r);
          return answer;
        })) {}
  ~RecordMessages() { platform::SetMessageHook(previous_); }
  RecordMessages(const RecordMessages&) = delete;
  RecordMessages& operator=(const RecordMessages&) = delete;

 private:
  platform::MessageHook previous_;
};

}  // namespace testsupport
