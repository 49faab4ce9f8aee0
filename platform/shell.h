// Opening a document or address with the desktop's default handler.
#pragma once

#include <functional>
#include <string>

namespace platform {

// False when the desktop reports that it cannot open the address.
bool ShellOpen(const std::string& url);
// Opens a web address (http or https, or a host name beginning "www.", taken
// as http) with the desktop's browser. Anything else (a local file, a
// program, another scheme) is not handed to the desktop: false, as for an
// address the desktop cannot open.
bool OpenWebAddress(const std::string& address);
// Tests replace the desktop's handler; none restores it.
void SetShellOpenHookForTest(std::function<bool(const std::string&)> hook);

}  // namespace platform
