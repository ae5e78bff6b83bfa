// The command line of media_effects_host: the sub-commands "run" (see
// runjob.h) and "script" (see scriptrunner.h). Every sub-command answers
// --help with its usage on `out` and status 0; an unknown option or a missing
// value gets one line on `err` and status 2. Main thread only.
#ifndef HOST_COMMANDLINE_H_
#define HOST_COMMANDLINE_H_

#include <istream>
#include <ostream>

namespace host {

// argv[0] is the program. A script named "-" is read from `in`; when `in`
// is std::cin and standard input is a regular file, that file is the
// script's in the session's file table, as a named one is.
int HostMain(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

// `media_effects_host script …`: argv[0] is "script".
int ScriptMain(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace host

#endif  // HOST_COMMANDLINE_H_
