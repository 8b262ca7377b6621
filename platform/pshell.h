// Stand-in for starting programs of the desktop shell (the file browser).
#pragma once

#include <string>
#include <vector>

namespace platform {

// Starts a program detached. The stand-in knows the file browser
// ("explorer"): it records the request and, when enabled and a desktop file
// manager exists, shows the folder there. Unknown programs fail.
bool StartDetachedProgram(const std::wstring& program, const std::vector<std::wstring>& arguments);

namespace test {
struct ShellRequest {
    std::wstring program;
    std::vector<std::wstring> arguments;
};
std::vector<ShellRequest> ShellRequests();
void ClearShellRequests();
// Whether recorded requests are also shown with the desktop's file manager.
void SetShellLaunchEnabled(bool enabled);
} // namespace test

} // namespace platform
