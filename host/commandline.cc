#include "host/commandline.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <string>

#include "host/browserhost.h"
#include "host/effectcatalogue.h"
#include "host/jobfiles.h"
#include "host/jobprocess.h"
#include "host/optionreader.h"
#include "host/outputfile.h"
#include "host/runjob.h"
#include "host/scriptrunner.h"
#include "host/voicepath.h"
#include "host/wavefile.h"
#include "plugin/mediaprocessor.h"
#include "plugin/plugin.h"
#include "platform/pp/module.h"

namespace host {
namespace {

const char kUsage[] =
    "usage: media_effects_host run [OPTIONS]          a clip through a chain of effects\n"
    "       media_effects_host script FILE|- [OPTIONS]  replay a page session\n"
    "       media_effects_host effects                 the effects on offer: what each does and reads\n"
    "       media_effects_host COMMAND --help          the options of a command\n"
    "       media_effects_host --version               the program's version\n";

const char kScriptUsage[] =
    "usage: media_effects_host script FILE|- [--root DIR] [--timeout MS] [--capability]\n"
    "\n"
    "Replays a page session: one page message (JSON) per line, sent verbatim to\n"
    "the module (FILE '-' is standard input, as are /dev/stdin and its other\n"
    "names; a UTF-8 byte-order mark at its start is skipped, one after it or at a\n"
    "later line's start stops the script there); lines starting with '#' are\n"
    "comments; lines starting with '@' are host directives (a space or a tab ends\n"
    "the directive's name and each of its words):\n"
    "  @frames N          run until N more frames were put\n"
    "  @run MS            run the browser's main loop for MS ms\n"
    "  @expect JSON       the next non-log reply equals JSON\n"
    "  @expect_text TEXT  the next non-log reply is exactly TEXT\n"
    "  @expect_log TEXT   a log line containing TEXT comes next\n"
    "  @expect_none       no reply other than log lines is waiting\n"
    "  @drain             drop every message received so far\n"
    "  @save SSRC FILE    the last frame put for SSRC, as PNG\n"
    "  @voice IN OUT      a 16-bit PCM WAVE file through the voice path of the last\n"
    "                     \"voice_ssrc\" an effect message named (\"dir\": \"tx\"),\n"
    "                     in 10 ms frames; the result goes to OUT\n"
    "  @expect_notification JSON  the next effect notification equals JSON\n"
    "  @quit              destroy the module and stop\n"
    "Every message the module posts is printed on standard output, and every effect\n"
    "notification as a line \"notification: JSON\".\n"
    "--root     folder for files that sinks, @save and @voice write (default .);\n"
    "           paths outside it are refused: absolute ones, those with a \"..\"\n"
    "           component, and those a link leads out of it (a linked file or\n"
    "           folder, a link to nothing)\n"
    "--timeout  milliseconds that waiting directives allow (default 10000)\n"
    "--capability  sets the effect factory's capability flag (offers \"snapshot\")\n"
    "\n"
    "Video sources: gen:WxH[;frames=N][;fps=F][;format=0|1][;open=CODE]\n"
    "  [;fail_at=K][;fail=CODE][;pad=B][;scene=person|face|hand][;seed=N][;light=N]\n"
    "  (fps: default 30, 0 = as fast as the loop runs; scene=person: a person\n"
    "  walking across a static scene; scene=face and scene=hand: the generated\n"
    "  face and hand clips of run --in, seed and light as there; each key once),\n"
    "  y4m:PATH, mem:NAME, fail:CODE.\n"
    "Video sinks: mem:NAME, null:, png:PATTERN (%d, %Nd or %0Nd = frame number, as\n"
    "  for run --png, which needs one), y4m:PATH, fail:CODE. File paths are relative\n"
    "  to --root.\n"
    "A sink, @save or @voice that would write a file the session reads or writes\n"
    "(the script, named or on standard input from a file, an open y4m source or\n"
    "sink, a @voice input) is refused and the file left as it was: a sink fails\n"
    "to open, a directive ends the script; so is a session whose standard output,\n"
    "where the replies go, is such a file.\n"
    "A sink writes new files beside its paths, which replace the files there when it\n"
    "closes (unregister, @quit, the end); one onto a file the URL server served\n"
    "meanwhile, one whose folder was moved, or once standard output could not be\n"
    "written or the script stopped at a line, is not put in place, and the session\n"
    "exits 2. A y4m: source or @voice input read after a sink that writes its file\n"
    "is refused as the sink would be in the other order. A write past the file size\n"
    "limit fails (\"File too large\") and leaves no new file. SIGINT, SIGTERM,\n"
    "SIGHUP and every other signal whose default action ends a program (SIGQUIT,\n"
    "SIGTRAP, SIGABRT, SIGUSR1, SIGUSR2, SIGALRM, SIGSTKFLT, SIGIO, SIGXCPU,\n"
    "SIGVTALRM, SIGPROF, SIGPWR, SIGSYS, the real-time signals; not SIGSEGV, SIGBUS,\n"
    "SIGFPE and SIGILL, which the program's own faults raise) remove the unfinished\n"
    "files and exit 128 + the signal's number (130, 143, 129); one that comes while\n"
    "files are put in place (those of every sink @quit or the script's end closes\n"
    "at once) waits for the last of them, and its line says they were. Signal 32,\n"
    "which the C library keeps for itself, is the one the program cannot catch (as\n"
    "SIGKILL): it ends the session at once and leaves its unfinished files.\n"
    "Exit status: 0 when every expectation held, 1 when one failed (and nothing\n"
    "else did), 2 on every other failure: a usage or start-up error (a script that\n"
    "cannot be read, standard input for - or another of its names: closed, a\n"
    "folder, open for writing only;\n"
    "an unknown or malformed directive, such as @frames abc, @quit now, @expect\n"
    "JSON with text after its JSON or a path outside\n"
    "--root, a message with text after its JSON, a NUL byte included, or a line\n"
    "over 128 MiB stops the script there), a refused directive, a @save or @voice\n"
    "that cannot write its file (\"No space left on device\", \"File too large\",\n"
    "\"Is a directory\") or read its input or a @save of an ssrc that put no frame\n"
    "(the script goes on), a sink whose files were not put in place, or a y4m:\n"
    "source damaged part-way (its frames before the damage run; a line says why).\n"
    "A sink that cannot open gets the page's reply\n"
    "(\"stream_dest_failed\"), a source that cannot open \"stream_src_failed\"\n"
    "(gen:0x0, a y4m: file that cannot be read), and a line on standard error says\n"
    "why.\n";

// Hands the effects' own reports (notifications with an effect handle that
// are not engine statuses) to the script's @expect_notification, as run
// writes them to --notifications.
class NotificationForwarder : public base::has_slots {
 public:
  explicit NotificationForwarder(ScriptRunner* runner) : runner_(runner) {}
  void OnNotification(const Json::Value& message) {
    if (message.isObject() && message.isMember("effect_handle") && !message["status"].isString()) {
      runner_->AddNotification(message);
    }
  }

 private:
  ScriptRunner* runner_;
};

// The regular file on standard input, by its path when the system gives
// one that names it, else as /dev/stdin (which names it too); false when
// standard input is no regular file (a terminal, a pipe).
bool StandardInputFile(std::string* path) {
  struct stat st {};
  if (::fstat(STDIN_FILENO, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  char link[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/fd/0", link, sizeof(link) - 1);
  *path = n > 0 ? std::string(link, static_cast<size_t>(n)) : std::string();
  if (!NamesOpenFile(*path, STDIN_FILENO)) *path = "/dev/stdin";
  return true;
}

int ScriptUsageError(std::ostream& err, const std::string& what) {
  err << "media_effects_host script: " << what << " (see media_effects_host script --help)\n";
  return 2;
}

struct ScriptOptions {
  std::string file;  // - for standard input
  std::string root = ".";
  int64_t timeout_ms = 10000;
  bool capability = false;
};

// Reads the command line into `options`; the status to exit with when the
// command ends here (--help, a usage error), else nothing.
std::optional<int> ReadScriptOptions(int argc, char** argv, ScriptOptions* options, std::ostream& out,
                                     std::ostream& err) {
  OptionReader args(argc, argv);
  while (args.Next()) {
    const std::string arg = args.arg();
    if (arg == "--help" || arg == "-h") {
      out << kScriptUsage;
      return 0;
    }
    // As run refuses it: the last --root would win without a word.
    if ((arg == "--root" || arg == "--timeout") && args.repeated()) {
      return ScriptUsageError(err, RepeatedOptionRefusal(arg));
    }
    if (arg == "--root") {
      if (!args.Value(&options->root)) return ScriptUsageError(err, arg + " wants a value");
      // '' (an unset shell variable) is no folder, not the default one.
      if (options->root.empty()) {
        return ScriptUsageError(err, arg + " is given an empty value; name a folder, or leave it out");
      }
    } else if (arg == "--timeout") {
      if (!args.Number(&options->timeout_ms, INT32_MAX)) {
        return ScriptUsageError(err, args.error().empty() ? arg + " wants a value" : "bad --timeout " + args.error());
      }
    } else if (arg == "--capability") {
      options->capability = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      return ScriptUsageError(err, "unknown option " + arg);
    } else if (arg.empty()) {
      // '' (an unset shell variable) was told "no script given".
      return ScriptUsageError(err, "the script is given an empty value; name a file, or - for standard input");
    } else if (options->file.empty()) {
      options->file = arg;
    } else {
      return ScriptUsageError(err, "one script only, not also " + arg);
    }
    if (args.value_left()) return ScriptUsageError(err, arg + " takes no value");
  }
  if (options->file.empty()) return ScriptUsageError(err, "no script given (FILE, or - for standard input)");
  std::error_code no_folder;
  if (!std::filesystem::is_directory(options->root, no_folder)) {
    return ScriptUsageError(err, "--root " + options->root + " is not a folder");
  }
  return std::nullopt;
}

// Opens the script named `file` into `in_file`; false after the line
// saying why it cannot be read.
bool OpenScriptFile(const std::string& file, std::ifstream* in_file, std::ostream& err) {
  struct stat st {};
  std::string why;
  // A name of standard input (/dev/stdin, /proc/self/fd/0) is read as "-"
  // is: closed, it named the /dev/null held in its place, and the session
  // ran nothing and exited 0.
  if ((!NamesStandardStream(file, STDIN_FILENO) || StandardInputReadable(&why)) &&
      CheckReadable(file, true, &st, &why)) {
    in_file->open(file);
    if (!*in_file) why = std::strerror(errno);
  }
  if (in_file->is_open()) return true;
  err << "media_effects_host script: cannot read " << file << ": " << why << "\n";
  return false;
}

// The script is read while it runs: no sink or directive may write it,
// named or on standard input from a file (`script - < session.script`).
void EnterScript(const std::string& file, const std::istream& in, BrowserHost* browser) {
  std::string stdin_file;
  if (file != "-") {
    browser->files().AddInput("the script", file);
  } else if (&in == &std::cin && StandardInputFile(&stdin_file)) {
    // Named as typed, "-" (a refusal named the file's full path).
    browser->files().AddInput("the script", stdin_file, "-");
  }
}

// Joins the module's effects to the session: --capability, the effect
// notifications echoed by `runner`, and @voice through the voice path.
void ConnectEffects(BrowserHost* browser, bool capability, ScriptRunner* runner, NotificationForwarder* forwarder,
                    std::ostream& err) {
  auto* instance = dynamic_cast<effects::EffectsPluginInstance*>(browser->instance());
  if (instance == nullptr) return;
  if (capability) instance->effect_factory()->SetCapabilityFlag(true);
  instance->media_processor()->SignalNotification.connect(forwarder, &NotificationForwarder::OnNotification);
  runner->set_voice_handler([instance, &err](uint32_t ssrc, const std::string& in_path, const PathTarget& out,
                                             std::string* error) {
    std::string warning;
    const bool ok = ProcessVoiceFile(instance->media_processor(), ssrc, in_path, out, error, &warning);
    if (!warning.empty()) err << "media_effects_host script: warning: " << warning << "\n";
    return ok;
  });
}

// Whether every line the session printed reached its standard output;
// false with why. Asked before a sink puts its files in place: a session
// whose replies were lost (a full disk, a reader that has gone, a closed
// standard output) put its files in place all the same, and only its exit
// status said that the replies had failed.
bool RepliesWritten(std::ostream& out, std::string* why) {
  out.flush();
  if (out.good()) return true;
  const auto* buffer = dynamic_cast<const DescriptorBuffer*>(out.rdbuf());
  const int error = buffer != nullptr ? buffer->error() : 0;
  *why = std::string("cannot write to standard output: ") +
         (&out == &std::cout && StandardStreamClosed(STDOUT_FILENO) ? "standard output is closed"
          : error != 0                                               ? std::strerror(error)
                                                                     : "the write failed") +
         "; the session puts no file in place";
  return false;
}

// Runs the script to its end and stops the module; returns the session's
// status.
int RunSession(ScriptRunner* runner, BrowserHost* browser, std::istream& script) {
  int status = 0;
  {
    // The signals that end a run job end a session as they end it: the
    // sinks' unfinished files are removed, the files they would replace
    // stay, one line says so, and the status is 128 + the signal's number.
    // A write past the file size limit fails as a run's does, instead of
    // ending the session.
    WriteSignalScope write_signals;
    JobSignalScope signals(true);
    status = runner->Run(script);
    // The sinks still open close here and put their files in place.
    StopModule(browser);
  }
  // A sink whose files could not be put in place lost what it wrote; a
  // damaged source fed only the frames before its damage, as a run's clip.
  if ((browser->lost_files() > 0 || browser->damaged_sources() > 0) && status < 2) status = 2;
  return status;
}

}  // namespace

int ScriptMain(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
  ScriptOptions options;
  if (const std::optional<int> status = ReadScriptOptions(argc, argv, &options, out, err)) return *status;
  // From the script's open on, as run's from its inputs' (`script FIFO`
  // with no writer died by SIGINT, no line, where `run --in FIFO` ends with
  // its line and 130).
  JobSignalScope signals(true);
  std::ifstream in_file;
  if (options.file != "-" && !OpenScriptFile(options.file, &in_file, err)) return 2;
  // A standard input that cannot be read ran nothing and exited 0, where
  // script FOLDER and run --in - from the same input exit 2.
  std::string why;
  if (options.file == "-" && &in == &std::cin && !StandardInputReadable(&why)) {
    err << "media_effects_host script: cannot read -: " << why << "\n";
    return 2;
  }
  std::istream& script = options.file != "-" ? in_file : in;

  BrowserHost browser(options.root);
  browser.set_failed_load_listener([&err](const UrlLoad& load) {
    err << "media_effects_host script: URL load of " << load.path << " ("
        << (load.status != 0 ? std::to_string(load.status) + ": " : "") << load.reason << ")\n";
  });
  if (!browser.StartModule(pp::CreateModule())) {
    err << "media_effects_host script: the module did not start\n";
    return 2;
  }
  EnterScript(options.file, in, &browser);
  // The replies are written too: `script s.script >> s.script` read its own
  // replies back as messages and never ended.
  if (&out == &std::cout) {
    std::string why;
    if (browser.files().AddOutput("the replies", "/dev/stdout", true, &why, "on standard output") < 0) {
      err << "media_effects_host script: " << why << "\n";
      return 2;
    }
  }
  ScriptRunner runner(&browser, &out, &err);
  browser.set_file_refusal_handler([&runner](const std::string& why) { runner.NoteRefusedFile(why); });
  browser.set_put_in_place_check(
      [&out, &runner](std::string* why) { return runner.MayPutInPlace(why) && RepliesWritten(out, why); });
  runner.set_timeout_ms(options.timeout_ms);
  NotificationForwarder forwarder(&runner);
  ConnectEffects(&browser, options.capability, &runner, &forwarder, err);
  return RunSession(&runner, &browser, script);
}

int HostMain(int argc, char** argv, std::istream& in, std::ostream& out, std::ostream& err) {
  if (argc < 2) {
    err << kUsage;
    return 2;
  }
  const std::string command = argv[1];
  if (command == "--help" || command == "-h") {
    out << kUsage;
    return 0;
  }
  // A word after it was dropped without a word, as @frames 1 2 is not.
  if (command == "--version" && argc > 2) {
    err << "media_effects_host: --version takes nothing after it, not " << argv[2]
        << " (see media_effects_host --help)\n";
    return 2;
  }
  if (command == "--version") {
    out << "media_effects_host " << ME_VERSION << " (module version " << effects::kPluginVersion << ")\n";
    return 0;
  }
  if (command == "run") return RunMain(argc - 1, argv + 1, out, err);
  if (command == "script") return ScriptMain(argc - 1, argv + 1, in, out, err);
  if (command == "effects") return EffectsMain(argc - 1, argv + 1, out, err);
  err << "media_effects_host: unknown command " << command << " (see media_effects_host --help)\n";
  return 2;
}

}  // namespace host
