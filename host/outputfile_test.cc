#include "host/outputfile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "host/y4mfile.h"

namespace host {
namespace {

std::string Contents(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// The new file is the only thing an output may remove: a file that already
// stood at its name (OpenNew fails on it) and the target both survive a
// discarded write; a committed one replaces the target with its mode.
TEST(OutputFile, RemovesOnlyTheFileItMade) {
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("me_output_file_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string target = (dir / "clip.y4m").string();
  std::ofstream(target) << "old";
  ASSERT_EQ(0, ::chmod(target.c_str(), 0640));
  {
    OutputFile output(target);
    ASSERT_NE(target, output.write_path());
    std::ofstream(output.write_path()) << "someone else's";
    EXPECT_EQ(-1, output.OpenNew());
    // Named with what stands there ("File exists" named neither).
    EXPECT_EQ("its new file " + output.write_path() + " cannot be made: a file stands at that name", output.error());
    output.Discard();
    EXPECT_EQ("someone else's", Contents(output.write_path()));
    std::filesystem::remove(output.write_path());
  }
  {
    OutputFile output(target);
    const int fd = output.OpenNew();
    ASSERT_GE(fd, 0) << output.error();
    EXPECT_EQ(3, ::write(fd, "new", 3));
    ::close(fd);
    EXPECT_TRUE(std::filesystem::exists(output.write_path()));
  }  // neither committed nor discarded: the new file goes, the target stays
  EXPECT_EQ("old", Contents(target));
  {
    OutputFile output(target);
    const int fd = output.OpenNew();
    ASSERT_GE(fd, 0) << output.error();
    EXPECT_EQ(3, ::write(fd, "new", 3));
    ::close(fd);
    EXPECT_TRUE(output.Commit()) << output.error();
  }
  EXPECT_EQ("new", Contents(target));
  struct stat info {};
  ASSERT_EQ(0, ::stat(target.c_str(), &info));
  EXPECT_EQ(0640u, info.st_mode & 07777);
  EXPECT_EQ(1, std::distance(std::filesystem::directory_iterator(dir), std::filesystem::directory_iterator()));
  std::filesystem::remove_all(dir);
}

// What a signal handler removes: the new files in hand, not those committed
// or discarded before, nor a file that stood at a new file's name, nor any
// target.
TEST(OutputFile, RemovePartialFilesTakesOnlyTheNewFilesInHand) {
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("me_partial_files_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string clip = (dir / "clip.y4m").string(), sheet = (dir / "sheet.png").string();
  std::ofstream(clip) << "old";
  OutputFile committed(sheet);
  const int fd = committed.OpenNew();
  ASSERT_GE(fd, 0);
  ::close(fd);
  ASSERT_TRUE(committed.Commit());
  OutputFile refused(clip);
  std::ofstream(refused.write_path()) << "someone else's";
  EXPECT_EQ(-1, refused.OpenNew());
  std::vector<std::unique_ptr<OutputFile>> in_hand;
  for (int i = 0; i < 3; ++i) {
    in_hand.push_back(std::make_unique<OutputFile>(clip));
    const int partial = in_hand.back()->OpenNew();
    ASSERT_GE(partial, 0) << in_hand.back()->error();
    ::close(partial);
  }
  RemovePartialFiles();
  for (const auto& output : in_hand) EXPECT_FALSE(std::filesystem::exists(output->write_path()));
  EXPECT_EQ("someone else's", Contents(refused.write_path()));
  EXPECT_EQ("old", Contents(clip));
  EXPECT_TRUE(std::filesystem::exists(sheet));
  std::filesystem::remove_all(dir);
}

// What a path names, as the file table, the start check and the writer all
// take it: a link is followed as the system follows it (relative to the
// link's own folder, through a chain), to the file it names or, for a link
// to nothing, to the path where a write through it makes the file.
TEST(OutputFile, IdentifyPathDecidesWhatAPathNames) {
  const std::filesystem::path dir = std::filesystem::canonical(::testing::TempDir()) /
                                    ("me_identify_path_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir / "a");
  std::filesystem::create_directories(dir / "b");
  std::ofstream(dir / "b" / "file.y4m") << "x";
  std::filesystem::create_symlink("../b/file.y4m", dir / "a" / "to_file");
  std::filesystem::create_symlink("../b/next", dir / "a" / "first");
  std::filesystem::create_symlink("missing.y4m", dir / "b" / "next");
  std::filesystem::create_symlink("loop", dir / "loop");
  ASSERT_EQ(0, ::mkfifo((dir / "fifo").c_str(), 0600));
  const struct {
    std::string path;
    PathTarget::Kind kind;
    std::string target;  // empty: not compared
  } rows[] = {
      {(dir / "b" / "file.y4m").string(), PathTarget::kFile, (dir / "b" / "file.y4m").string()},
      {(dir / "a" / "to_file").string(), PathTarget::kFile, (dir / "b" / "file.y4m").string()},
      {(dir / "a" / "first").string(), PathTarget::kLinkToNothing, (dir / "b" / "missing.y4m").string()},
      {(dir / "a" / "new.y4m").string(), PathTarget::kMissing, (dir / "a" / "new.y4m").string()},
      {(dir / "a" / ".." / "b" / "new.y4m").string(), PathTarget::kMissing, (dir / "b" / "new.y4m").string()},
      {(dir / "a").string(), PathTarget::kFolder, ""},
      {"/dev/null", PathTarget::kDevice, ""},
      {(dir / "fifo").string(), PathTarget::kFifo, ""},
      {(dir / "loop").string(), PathTarget::kUnreachable, ""},
      {(dir / "b" / "file.y4m" / "x").string(), PathTarget::kUnreachable, ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.path);
    const PathTarget target = IdentifyPath(row.path);
    EXPECT_EQ(row.kind, target.kind);
    if (!row.target.empty()) {
      EXPECT_EQ(row.target, target.target);
    }
  }
  std::filesystem::remove_all(dir);
}

// A clip's close is checked as its writes are: the system may report a lost
// write only there (here the descriptor is taken from under the writer, the
// one failure of close a test can make).
TEST(OutputFile, AClipWhoseCloseFailsIsAFailedWrite) {
  const std::filesystem::path dir =
      std::filesystem::path(::testing::TempDir()) / ("me_output_close_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  OutputFile output((dir / "clip.y4m").string());
  const int fd = output.OpenNew();
  ASSERT_GE(fd, 0) << output.error();
  Y4mWriter writer;
  ASSERT_TRUE(writer.Open(fd));
  HostFrame frame;
  frame.width = 4;
  frame.height = 2;
  frame.pixels.assign(8, Rgba{1, 2, 3, 255});
  ASSERT_TRUE(writer.Write(frame)) << writer.error();
  ASSERT_EQ(0, ::close(fd));
  EXPECT_FALSE(writer.Close());
  EXPECT_EQ("the close failed: Bad file descriptor", writer.error());
  EXPECT_TRUE(writer.Close());  // once
  output.Discard();
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace host
