// stand-in: implements what our callers use, no more.
// The session that scopes named kernel objects (shared memory, semaphores)
// and cross-process window handles, as a Windows logon session does. Its name
// comes from SetSessionName, else the environment variable PF_WIN_SESSION,
// else "u" + the user id. SessionDir() is a private folder of the session
// (created on first use) for lock files and the window directory.
#pragma once

#include <string>

namespace win {

void SetSessionName(const std::string& name);
std::string SessionName();
std::string SessionDir();
// Removes the session folder when the process ends. A process that joined
// the session's window table stays in it, so tests clean up this way.
void RemoveSessionDirAtExit();

// A name usable as a POSIX object name for the given Windows object name:
// "/pfwin-" + session + "-" + the name with anything but [A-Za-z0-9._-]
// replaced, shortened with a hash when it would be too long.
std::string PosixObjectName(const std::string& kind, const std::string& name);

}  // namespace win
