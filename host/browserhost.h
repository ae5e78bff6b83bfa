// The browser around the module: implements pp::Browser on top of a main
// loop, a page channel, video sources and video sinks, and owns the module
// and its one instance. Create it on the main thread; it installs itself as
// the browser for its lifetime. Everything but PostMessageToPage and PostWork
// is main-thread only.
//
// Video sources by URL:
//   gen:WxH (each from 1 to 2048)[;frames=N][;fps=F][;format=0|1][;open=CODE][;fail_at=K][;fail=CODE][;pad=B]
//     [;scene=person|face|hand][;seed=N][;light=N] (host/personscene.h, host/facescene.h)
//     a generated clip, paced at fps frames per second (default 30; 0: as
//     fast as the loop runs); open=CODE makes Open complete with CODE; fail_at=K
//     makes request K (from 0) complete with fail (default PP_ERROR_FAILED);
//     after N frames requests stay pending; pad adds bytes to each row.
//   mem:NAME   frames pushed by a test (MemSource).
//   y4m:PATH   the frames of a YUV4MPEG2 4:2:0 file, as format 0; then pending.
// Video sinks by URL: mem:NAME (MemSink), null:, png:PATTERN (one file per
// frame; the frame patterns of jobfiletable.h, with a number), y4m:PATH (4:2:0; frames of
// another size than the first are refused). File paths are relative and stay
// inside the host's root folder: absolute paths and ".." are refused, and so
// is a sink that a link would lead out of it (LinkOutOfRoot). A
// sink's files are written new beside their paths and replace the files
// there when it closes (a y4m sink of no frame leaves it). A sink whose file
// the table then finds the session reads (a file served since it opened), or
// one of whose writes failed, puts none of its files in place; that, and a
// file that cannot be put in place, goes to the file refusal handler and
// counts in lost_files().
// Either kind: fail:CODE makes Open complete with CODE; an unknown scheme
// completes with PP_ERROR_BADARGUMENT. A source the host cannot make (a bad
// gen: clip, a y4m: file it cannot read, an unknown scheme) fails its open
// with PP_ERROR_BADARGUMENT and the reason goes to the file refusal handler,
// as for a sink whose path is refused.
// Files: an open y4m source is in files() until it closes, and so is a
// register message's y4m source for the length of SendPageMessage (the
// stream's destination opens before its source). A y4m or PNG sink that
// would write a file of the table (the source it reads, the session's script,
// another open sink's file) is refused with PP_ERROR_BADARGUMENT before it
// touches the file, and the reason goes to the file refusal handler; an open
// sink is in the table until it closes, so a closed one may be read back.
// URL loads, answered as an HTTP/1.1 server does (status, version and
// length): the path of scheme://host:port/path is a file under the root
// folder, resolved by ResolveUrlPath ("/a/../b.png" is b.png). A found file
// answers status 200 with the whole file as its body; a missing file, a
// folder, or a link whose resolved path lies outside the root answers 404
// with a short page (the path "/" is the root folder itself; a root of "/"
// serves every file); a path whose ".." climbs above the root, that holds a
// NUL byte or that does not start with "/" fails the open with
// PP_ERROR_BADARGUMENT.
// Each load not served whole (those, and a transfer the loader ended before
// the body's end) goes to the failed-load listener.
#ifndef HOST_BROWSERHOST_H_
#define HOST_BROWSERHOST_H_

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "host/hostframe.h"
#include "host/jobfiletable.h"
#include "host/mainloop.h"
#include "host/pagechannel.h"
#include "platform/pp/browser.h"
#include "platform/pp/module.h"

namespace host {

class MemSource {
 public:
  explicit MemSource(MainLoop* loop) : loop_(loop) {}
  // Queues a frame; a waiting request receives it on the next loop turn.
  void Push(const pp::VideoFrame_Private& frame);
  void Request(const pp::CompletionCallbackWithOutput<pp::VideoFrame_Private>& cc);
  size_t queued() const { return frames_.size(); }

 private:
  void Deliver();
  MainLoop* loop_;
  std::deque<pp::VideoFrame_Private> frames_;
  std::vector<pp::CompletionCallbackWithOutput<pp::VideoFrame_Private>> waiting_;
};

struct MemSink {
  std::vector<HostFrame> frames;
  // Frames put with the very image data of another frame put before are
  // still copied: the sink keeps what it saw at put time.
  // A frame a reader is done with may be handed back here; the next copy
  // reuses its storage instead of allocating.
  HostFrame spare;
};

// One URL load that was not served whole.
struct UrlLoad {
  std::string url;
  std::string path;     // the URL's path ("/pics/a.png")
  int32_t status = 0;   // the HTTP status answered; 0 when the open failed
  uint64_t size = 0;    // the body's bytes on offer
  std::string reason;   // why it was not served whole
};

// The file a URL's path names under the served folder, as an HTTP/1.1
// server resolves it: query and fragment dropped, each %XX decoded (%2e is a
// "."; a % without two hex digits stays as it is), then "." and ".."
// segments removed and a run of "/" taken as one; a path ending in "/" (or
// in a dot segment) names a folder and keeps its "/". `*relative` is empty
// for the folder itself. False, with `*why`, for a path that does not start
// with "/", that holds a NUL byte (%00), or whose ".." climbs above the
// folder.
[[nodiscard]] bool ResolveUrlPath(const std::string& path, std::string* relative, std::string* why);

class BrowserHost : public pp::Browser {
 public:
  explicit BrowserHost(std::string root = ".");
  ~BrowserHost() override;

  // Takes the module, runs its Init, then creates instance 1. False (and no
  // module kept) when either step fails.
  bool StartModule(pp::Module* module);
  // Destroys the instance, then the module. Safe to call twice.
  void StopModule();
  pp::Instance* instance() { return instance_; }

  // The page posts a message: HandleMessage runs at once on this thread.
  void SendPageMessage(const pp::Var& message);

  MainLoop& loop() { return loop_; }
  PageChannel& page() { return page_; }
  MemSource& mem_source(const std::string& name);
  MemSink& mem_sink(const std::string& name);
  const std::string& root() const { return root_; }

  uint64_t frames_put() const { return frames_put_; }
  // For long runs (fuzzing, soak benchmarks): drops every frame that the
  // memory sinks and the last-frame record keep, and the list of URL
  // requests, which otherwise grow with every frame put and every load.
  // Sinks and sources stay open.
  void ForgetKeptFrames();
  // The last frame put to a destination opened with `url`; false if none
  // (or none since the record was switched off).
  bool LastFrame(const std::string& url, HostFrame* frame) const;
  // A host that reads its frames from a memory sink alone switches the
  // record off: each frame put is then copied once, into the sink.
  void set_keep_last_frames(bool keep) { keep_last_frames_ = keep; }

  // Every file the session reads or writes while it is open (see above).
  JobFileTable& files() { return files_; }
  // Files of closed sinks that could not be put in place.
  int lost_files() const { return lost_files_; }
  void NoteLostFile(const std::string& why);
  // y4m sources whose file was damaged part-way (a frame cut short, a broken
  // FRAME line): their frames end there, `why` goes to the file refusal
  // handler.
  int damaged_sources() const { return damaged_sources_; }
  void NoteDamagedSource(const std::string& why);
  // Told why a sink was refused as a file of the table, and why a source or
  // sink the host cannot make failed to open (RefuseFile).
  void set_file_refusal_handler(std::function<void(const std::string&)> handler) {
    file_refusal_handler_ = std::move(handler);
  }
  void RefuseFile(const std::string& why) const;

  // A relative path joined to the root; false for absolute paths, empty
  // paths or any ".." component.
  [[nodiscard]] bool ResolvePath(const std::string& relative, std::string* path) const;
  // Why ResolvePath refuses `relative` ("it is an absolute path ..."), or
  // empty when it takes it.
  std::string PathRefusal(const std::string& relative) const;
  // Why a file written as `target` says (the table's entry of a resolved
  // path) would land outside the root through a link (a linked file, a
  // linked folder at any level, a link to nothing that leads out), or why
  // the root itself cannot be resolved; empty when it stays under the root.
  std::string LinkOutOfRoot(const PathTarget& target) const;
  // Asked before a sink puts its files in place: false with `*why` when
  // the session puts nothing in place any more (its standard output
  // failed, as a run job whose summary cannot be written). Without a check
  // every sink may.
  void set_put_in_place_check(std::function<bool(std::string* why)> check) {
    put_in_place_check_ = std::move(check);
  }
  [[nodiscard]] bool MayPutInPlace(std::string* why) const;

  // pp::Browser
  void PostMessageToPage(PP_Instance instance, pp::Var&& message) override;
  int32_t PostWork(const pp::CompletionCallback& cc, int64_t delay_ms, int32_t result) override;
  bool IsMainThread() const override { return loop_.IsMainThread(); }
  std::unique_ptr<pp::VideoSourceBackend> CreateVideoSource(PP_Instance instance) override;
  std::unique_ptr<pp::VideoDestinationBackend> CreateVideoDestination(
      PP_Instance instance) override;
  std::unique_ptr<pp::URLLoaderBackend> CreateURLLoader(PP_Instance instance) override;
  bool OffersTrustedURLLoader() const override { return offer_trusted_loader_; }

  void set_offer_trusted_loader(bool offer) { offer_trusted_loader_ = offer; }
  // Every URL a loader was asked to open, in order.
  const std::vector<std::string>& url_requests() const { return url_requests_; }
  void NoteUrlRequest(const std::string& url) { url_requests_.push_back(url); }
  // Called on the main thread for each load not served whole, also while
  // the module stops: what it uses must outlive the module.
  void set_failed_load_listener(std::function<void(const UrlLoad&)> listener) {
    failed_load_listener_ = std::move(listener);
  }
  void NoteFailedLoad(const UrlLoad& load) {
    if (failed_load_listener_) failed_load_listener_(load);
  }
  // Told of each file a URL load serves, by its path under the root, on the
  // main thread; without a listener the file joins files() as "the served
  // file" (once), so that no sink or directive writes it.
  void set_served_file_listener(std::function<void(const std::string&)> listener) {
    served_file_listener_ = std::move(listener);
  }
  void NoteServedFile(const std::string& path);
  // Serves `file` (a run's --resource file, wherever it is) at `url_path` of
  // kResourceUrlHost: the module then loads it as any URL load, its body
  // read from the file as it is asked for, where as a data URI in a page
  // message it was held many times over (a 61 MiB picture peaked at 695 MB).
  static constexpr const char* kResourceUrlHost = "resource.media-effects-host.invalid";
  void ServeResourceFile(const std::string& url_path, const std::string& file) { resource_files_[url_path] = file; }
  // The file served at `url_path` of kResourceUrlHost, or null.
  const std::string* ResourceFile(const std::string& url_path) const {
    const auto found = resource_files_.find(url_path);
    return found == resource_files_.end() ? nullptr : &found->second;
  }

 private:
  friend class HostDestination;
  // `copy`: the frame as the destination read it, or null when it read none.
  void OnFramePut(const std::string& url, const pp::VideoFrame_Private& frame, const HostFrame* copy);
  // The y4m source file of a register message, entered in files(); -1 when
  // the message is no register or its source is no y4m file.
  JobFileTable::Id EnterRegisteredSource(const pp::Var& message);

  const std::string root_;
  MainLoop loop_;
  PageChannel page_;
  std::unique_ptr<pp::Module> module_;
  pp::Instance* instance_ = nullptr;
  std::map<std::string, std::unique_ptr<MemSource>> mem_sources_;
  std::map<std::string, std::unique_ptr<MemSink>> mem_sinks_;
  std::map<std::string, HostFrame> last_frames_;
  uint64_t frames_put_ = 0;
  bool keep_last_frames_ = true;
  bool offer_trusted_loader_ = true;
  std::vector<std::string> url_requests_;
  std::function<void(const UrlLoad&)> failed_load_listener_;
  std::function<void(const std::string&)> served_file_listener_;
  std::set<std::string> served_;  // the served files entered in files_
  std::map<std::string, std::string> resource_files_;  // ServeResourceFile
  int lost_files_ = 0;
  int damaged_sources_ = 0;
  JobFileTable files_;
  std::function<void(const std::string&)> file_refusal_handler_;
  std::function<bool(std::string*)> put_in_place_check_;
};

}  // namespace host

#endif  // HOST_BROWSERHOST_H_
