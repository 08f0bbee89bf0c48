/*
 * Runs the bookkeeping of inputs and outputs against real files and compares bytes, links and
 * permission bits before and after a commit or discard. Each test works in a folder that the
 * fixture makes and deletes. The bookkeeping belongs to the process, not to the fixture, so a test
 * that opens the same name again must commit or discard first, and the fixture discards whatever
 * is left at the end. A run that ends shows up here as a thrown FatalError, whose message is
 * compared as text.
 */
#include "common/outfile.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "common/fatal.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

class OutputFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's own name keeps the folders of different tests apart, and clearing the folder
    // first drops what an interrupted earlier run left there.
    dir = fs::temp_directory_path() /
          ("tonvelt-outfile-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  void TearDown() override {
    // Runs even when an ASSERT ended the test early, so the next test in this process starts with
    // no inputs or outputs remembered.
    discard_outputs();
    fs::remove_all(dir);
  }
  std::string path(const char* name) const { return (dir / name).string(); }
  // The unnamed stream closes at the end of the statement, so the text is in the file on return. A
  // folder within name must exist already.
  void put(const char* name, const std::string& text) const { std::ofstream(path(name)) << text; }
  // A missing file also reads as "", so absence has to be checked with fs::exists.
  std::string get(const char* name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The temporaries in the folder.
  std::vector<std::string> temporaries() const {
    std::vector<std::string> found;
    // Looks at this folder only, not at its subfolders. rfind with position 0 can match only at
    // the start, which makes it a prefix test.
    for (const auto& entry : fs::directory_iterator(dir))
      if (entry.path().filename().string().rfind(".tonvelt-", 0) == 0) found.push_back(entry.path());
    return found;
  }
  bool gives_unnamed_files() const {
    // Asked in the test's own folder because the answer depends on its file system. The probe file
    // has no name and vanishes with close().
    const int fd = open(dir.c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (fd < 0) return false;
    close(fd);
    return true;
  }
  // The message of the FatalError that f throws, or "" when it throws none.
  template <typename F>
  static std::string fatal_message(F f) {
    // An exception of another type passes through and fails the test.
    try {
      f();
    } catch (const FatalError& e) {
      EXPECT_EQ(e.status(), -1);
      return e.what();
    }
    return "";
  }
  fs::path dir;
};

TEST_F(OutputFiles, ReplaceOnlyAtTheCommitAndKeepTheirPermissionBits) {
  put("out.abc", "old\n");
  // These bits are 0604, which is neither the 0600 of a temporary nor the 0644 of a new file under
  // umask 022, so a match means they came from the old file.
  fs::permissions(path("out.abc"), fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  FILE* out = open_output(path("out.abc").c_str(), "conflict", "DONE\n");
  ASSERT_NE(out, nullptr);
  std::fputs("new\n", out);
  // Pushes the text out of the stdio buffer; otherwise the old bytes seen next could merely mean
  // that nothing had been written yet.
  std::fflush(out);
  EXPECT_EQ(get("out.abc"), "old\n");
  // The temporary has no name at all where the file system gives unnamed files.
  EXPECT_EQ(temporaries().size(), gives_unnamed_files() ? 0u : 1u);
  ::testing::internal::CaptureStderr();
  commit_outputs();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "DONE\n");
  EXPECT_EQ(get("out.abc"), "new\n");
  EXPECT_EQ(fs::status(path("out.abc")).permissions() & fs::perms::mask,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::others_read);
  EXPECT_TRUE(temporaries().empty());
}

TEST_F(OutputFiles, DiscardedOutputsLeaveEveryFileAsItWas) {
  put("out.abc", "old\n");
  FILE* out = open_output(path("out.abc").c_str(), "conflict", "");
  FILE* side = open_output(path("new.txt").c_str(), "conflict", "");
  ASSERT_NE(out, nullptr);
  ASSERT_NE(side, nullptr);
  std::fputs("new\n", out);
  std::fputs("side\n", side);
  // One output is closed and the other still open at the discard, so both states are covered.
  close_output(side);
  discard_outputs();
  EXPECT_EQ(get("out.abc"), "old\n");
  EXPECT_FALSE(fs::exists(path("new.txt")));
  EXPECT_TRUE(temporaries().empty());
}

TEST_F(OutputFiles, ALinkKeepsTheLinkAndReplacesTheFileItNames) {
  fs::create_directories(dir / "sub");
  put("sub/real.abc", "old\n");
  // The link's target is relative to the link's own folder, not to the current one.
  fs::create_symlink("sub/real.abc", path("link.abc"));
  FILE* out = open_output(path("link.abc").c_str(), "conflict", "");
  ASSERT_NE(out, nullptr);
  std::fputs("new\n", out);
  commit_outputs();
  // A rename over the link's own name would leave a regular file here and the old bytes in
  // sub/real.abc.
  EXPECT_TRUE(fs::is_symlink(path("link.abc")));
  EXPECT_EQ(get("sub/real.abc"), "new\n");
}

TEST_F(OutputFiles, AFileTheRunReadsIsNeverReplaced) {
  put("in.txt", "input\n");
  // Read before the output opens: refused at once.
  FILE* in = open_input(path("in.txt").c_str());
  ASSERT_NE(in, nullptr);
  // Closing the stream does not make the run forget the input: the refusal below still comes.
  std::fclose(in);
  // The extra "." spells the same file differently, so comparing names as text would not find the
  // match.
  const std::string other_name = (dir / "." / "in.txt").string();
  EXPECT_EQ(fatal_message([&] { open_output(other_name.c_str(), "SAME\n", ""); }), "SAME\n");
  // Forgets the input, so that the same file can be opened as an output below.
  discard_outputs();
  // Read after the output opens: read as it was, then refused at the commit.
  FILE* out = open_output(path("in.txt").c_str(), "SAME\n", "");
  ASSERT_NE(out, nullptr);
  std::fputs("output\n", out);
  in = open_input(other_name.c_str());
  ASSERT_NE(in, nullptr);
  char line[16] = "";
  EXPECT_NE(std::fgets(line, sizeof line, in), nullptr);
  std::fclose(in);
  EXPECT_STREQ(line, "input\n");
  EXPECT_EQ(fatal_message([] { commit_outputs(); }), "SAME\n");
  discard_outputs();
  EXPECT_EQ(get("in.txt"), "input\n");
  EXPECT_TRUE(temporaries().empty());
}

TEST_F(OutputFiles, WriteErrorsEndTheRunWithTheSystemsReason) {
  FILE* out = open_output("/dev/full", "conflict", "");
  ASSERT_NE(out, nullptr);
  // So short a text stays in the stdio buffer, so the device's refusal only appears when the
  // commit flushes it.
  std::fputs("text\n", out);
  EXPECT_EQ(fatal_message([] { commit_outputs(); }),
            "\nERROR: Cannot write `/dev/full': No space left on device\n\n");
}

TEST_F(OutputFiles, FoldersAreNoFiles) {
  // Cleared so that the EISDIR checked below can't be left over from an earlier call.
  errno = 0;
  EXPECT_EQ(open_input(dir.string().c_str()), nullptr);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(open_output(dir.string().c_str(), "conflict", ""), nullptr);
  EXPECT_EQ(errno, EISDIR);
  EXPECT_EQ(open_output((dir.string() + "/").c_str(), "conflict", ""), nullptr);
  EXPECT_EQ(system_reason(EISDIR), ": Is a directory");
  EXPECT_EQ(system_reason(ENOENT), ": No such file or directory");
  EXPECT_EQ(system_reason(0), "");
}

TEST_F(OutputFiles, NewOutputsAreKnownByTheirPlace) {
  FILE* out = open_output(path("new.abc").c_str(), "conflict", "");
  ASSERT_NE(out, nullptr);
  const std::string other_name = (dir / "." / "new.abc").string();
  EXPECT_TRUE(is_new_output(other_name.c_str()));
  EXPECT_TRUE(same_destination(other_name.c_str(), path("new.abc").c_str()));
  // The same folder alone is not enough: the last part of the name must match too.
  EXPECT_FALSE(same_destination(path("other.abc").c_str(), path("new.abc").c_str()));
  put("old.abc", "old\n");
  ASSERT_NE(open_output(path("old.abc").c_str(), "conflict", ""), nullptr);
  // Also an output still being written, but its file existed before the run, so reading it would
  // find the old text.
  EXPECT_FALSE(is_new_output(path("old.abc").c_str()));
}

TEST_F(OutputFiles, NamedFilesAreFoundInTheCurrentFolderFirstThenBesideTheFileThatNamesThem) {
  fs::create_directories(dir / "sub");
  put("both.scl", "here\n");
  put("sub/both.scl", "beside\n");
  put("sub/beside.scl", "beside\n");
  // The run's current folder is the test's folder, whatever the test finds.
  struct InFolder {
    explicit InFolder(const fs::path& to) : before(fs::current_path()) { fs::current_path(to); }
    // The current folder belongs to the whole process. It is put back when the test body ends,
    // even after a failed ASSERT, and so before TearDown deletes the folder.
    ~InFolder() { fs::current_path(before); }
    fs::path before;
  } in_folder(dir);
  const std::string naming = "sub/tuning.txt";
  const std::pair<const char*, std::string> cases[] = {
      {"both.scl", "both.scl"},          // the current folder first
      {"beside.scl", "sub/beside.scl"},  // then the folder of the naming file
      {"nowhere.scl", "nowhere.scl"},    // neither: as given, to fail as usual
      {"sub", "sub"},                    // a folder is there too (and refused when opened)
      {"", ""}};
  for (const auto& [name, found] : cases) EXPECT_EQ(input_near(name, naming.c_str()), found) << name;
  EXPECT_EQ(input_near("beside.scl", "tuning.txt"), "beside.scl");  // named from the current folder
  EXPECT_EQ(input_near("beside.scl", ""), "beside.scl");            // from the command line
  const std::string absolute = path("beside.scl");
  EXPECT_EQ(input_near(absolute.c_str(), naming.c_str()), absolute);
  // A file that this run writes beside the naming file is found there before it exists.
  ASSERT_NE(open_output("sub/written.scl", "conflict", ""), nullptr);
  EXPECT_EQ(input_near("written.scl", naming.c_str()), "sub/written.scl");
  discard_outputs();  // while the relative name of its temporary still leads to it
}

TEST_F(OutputFiles, NewFilesGetTheModeOfAnyNewFile) {
  // 0666 less the umask, as a file the shell creates: not the 0600 of a temporary.
  const std::pair<mode_t, mode_t> cases[] = {{022, 0644}, {077, 0600}, {002, 0664}};
  // The mask can only be read by setting it, so this call fetches the old one to restore at the
  // end.
  const mode_t before = umask(0);
  for (auto [mask, mode] : cases) {
    umask(mask);
    // Without this, the second round would find the 0644 file of the first and keep its bits
    // instead of getting 0600.
    fs::remove(path("new.abc"));
    FILE* out = open_output(path("new.abc").c_str(), "conflict", "");
    ASSERT_NE(out, nullptr);
    std::fputs("text\n", out);
    commit_outputs();
    struct stat st {};
    ASSERT_EQ(stat(path("new.abc").c_str(), &st), 0);
    // 07777 drops the file type from st_mode. For mask 002, 0666 less 002 gives 0664.
    EXPECT_EQ(st.st_mode & 07777, mode) << std::oct << mask;
  }
  umask(before);
}

}  // namespace
}  // namespace tnv
