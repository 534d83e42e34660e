// The output file: where a picture goes through symbolic links, what is refused, and that the
// output is replaced only by a picture committed whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "output/output_file.h"

using dxfview::OutputFile;

namespace {

// A folder of its own under TMPDIR, removed with what is in it.
class Folder {
 public:
  Folder() {
    const char* tmp = std::getenv("TMPDIR");
    path_ = std::string(tmp != nullptr && *tmp ? tmp : "/tmp") + "/dxfview-output-XXXXXX";
    if (mkdtemp(&path_[0]) == nullptr) path_.clear();
  }
  ~Folder() {
    if (!path_.empty()) std::system(("rm -rf '" + path_ + "'").c_str());
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  // The names in it, sorted, separated by spaces.
  std::string Names() const {
    std::string out;
    FILE* p = popen(("ls -A '" + path_ + "' | tr '\\n' ' '").c_str(), "r");
    for (int c; p != nullptr && (c = std::fgetc(p)) != EOF;) out += char(c);
    if (p != nullptr) pclose(p);
    return out;
  }

 private:
  std::string path_;
};

std::string Read(const std::string& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}
void Write(const std::string& path, const char* text) {
  std::ofstream(path) << text;
}

}  // namespace

// Through links, relative to each link's own folder, the picture replaces the file at the end
// of the chain; a picture discarded, or one whose write failed, leaves it as it was.
TEST(OutputFile, ReplacesTheFileALinkNamesOnlyWhenCommitted) {
  Folder d;
  ASSERT_EQ(mkdir((d / "a").c_str(), 0777), 0);
  Write(d / "a/target.svg", "old");
  ASSERT_EQ(symlink("a/target.svg", (d / "first.svg").c_str()), 0);
  ASSERT_EQ(symlink("../first.svg", (d / "a/second.svg").c_str()), 0);
  OutputFile out;
  ASSERT_TRUE(out.Open(d / "a/second.svg"));
  // Beside the file replaced: in its folder, after its name.
  const std::string base = out.new_name().substr(out.new_name().rfind('/') + 1);
  EXPECT_EQ(base.rfind("target.svg.part-", 0), 0u) << out.new_name();
  EXPECT_EQ(access((d / "a/" + base).c_str(), F_OK), 0) << out.new_name();
  std::fputs("new", out.file());
  out.Discard();
  EXPECT_EQ(Read(d / "a/target.svg"), "old");
  EXPECT_EQ(d.Names(), "a first.svg ");
  ASSERT_TRUE(out.Open(d / "a/second.svg"));
  std::fputs("new", out.file());
  EXPECT_TRUE(out.Commit());
  EXPECT_EQ(Read(d / "a/target.svg"), "new");
  struct stat st;
  ASSERT_EQ(lstat((d / "first.svg").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(d.Names(), "a first.svg ");
}

TEST(OutputFile, RefusesWhatCannotBeAPicture) {
  Folder d;
  ASSERT_EQ(mkdir((d / "dir.svg").c_str(), 0777), 0);
  ASSERT_EQ(symlink("loop.svg", (d / "loop.svg").c_str()), 0);
  const struct {
    std::string path;
    int error;
  } cases[] = {
      {d / "dir.svg", EISDIR},
      {d / "loop.svg", ELOOP},
      {d / "none/out.svg", ENOENT},
  };
  for (const auto& c : cases) {
    OutputFile out;
    errno = 0;
    EXPECT_FALSE(out.Open(c.path)) << c.path;
    EXPECT_EQ(errno, c.error) << c.path;
    EXPECT_EQ(out.file(), nullptr);
  }
  EXPECT_EQ(d.Names(), "dir.svg loop.svg ");
}

// A name too long to take the new file's suffix gets a short one beside it; a new output has
// the permissions the umask leaves, an output replaced keeps its own.
TEST(OutputFile, LongNamesAndPermissions) {
  Folder d;
  const std::string longest = d / (std::string(250, 'x') + ".svg");
  OutputFile out;
  const mode_t mask = umask(027);
  ASSERT_TRUE(out.Open(longest));
  umask(mask);
  EXPECT_EQ(out.new_name().rfind(d / ".dxfview.part-", 0), 0u) << out.new_name();
  EXPECT_TRUE(out.Commit());
  struct stat st;
  ASSERT_EQ(stat(longest.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  ASSERT_EQ(chmod(longest.c_str(), 0600), 0);
  ASSERT_TRUE(out.Open(longest));
  EXPECT_TRUE(out.Commit());
  ASSERT_EQ(stat(longest.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(d.Names(), std::string(250, 'x') + ".svg ");
}

// The same file by another name, through a link or a hard link.
TEST(OutputFile, KnowsTheSameFile) {
  Folder d;
  Write(d / "in.dxf", "x");
  ASSERT_EQ(symlink("in.dxf", (d / "soft.svg").c_str()), 0);
  ASSERT_EQ(link((d / "in.dxf").c_str(), (d / "hard.svg").c_str()), 0);
  Write(d / "other.svg", "x");
  struct stat in;
  ASSERT_EQ(stat((d / "in.dxf").c_str(), &in), 0);
  EXPECT_TRUE(OutputFile::SameFile(d / "soft.svg", in));
  EXPECT_TRUE(OutputFile::SameFile(d / "hard.svg", in));
  EXPECT_FALSE(OutputFile::SameFile(d / "other.svg", in));
  EXPECT_FALSE(OutputFile::SameFile(d / "none.svg", in));
}
