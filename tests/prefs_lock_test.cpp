// Who may write a store, and what a replace keeps: one game per store, a
// sweep that never takes a running write's file, the owner and the mode
// kept, an unreadable store left alone, a failed copy aside tried again.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "platform/files/AtomicFile.h"
#include "platform/prefs/FilePrefsStore.h"
#include "tests/support/TestSupport.h"

namespace fs = std::filesystem;
using engine::FilePrefsStore;
using Refusal = engine::FilePrefsStore::Refusal;
using Values = std::map<std::string, std::int32_t>;
using testing_support::ReadFile;

namespace {

constexpr const char* kHeader = "# escape-room saved progress (format 2)\n";

void WriteFile(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }

std::set<std::string> Names(const fs::path& dir) {
  std::set<std::string> names;
  for (auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

class StoreAccess : public testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::path(testing::TempDir()) / "prefs-lock-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = dir_ / "prefs.txt";
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  fs::path path_;
};

// Waits for one byte on `fd`; false at its end.
bool Await(int fd) {
  char c = 0;
  return ::read(fd, &c, 1) == 1;
}

// A second game on a store, in another process, is refused and writes
// nothing; once the first is gone (killed, too) the store can be played.
TEST_F(StoreAccess, OneGamePerStoreAcrossProcesses) {
  WriteFile(path_, std::string(kHeader) + "HasamiToruSave=1\n# end 1\n");
  const std::string before = ReadFile(path_);
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "the first game killed" : "the first game closed");
    int ready[2], done[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(done), 0);
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      FilePrefsStore first(path_.string());
      bool ok = first.Open().empty() && first.refusal() == Refusal::none;
      (void)!::write(ready[1], ok ? "y" : "n", 1);
      Await(done[0]);
      ::_exit(0);
    }
    char c = 0;
    ASSERT_EQ(::read(ready[0], &c, 1), 1);
    ASSERT_EQ(c, 'y');

    FilePrefsStore second(path_.string());
    std::string message = second.Open();
    EXPECT_EQ(second.refusal(), Refusal::locked);
    EXPECT_NE(message.find(path_.string()), std::string::npos) << message;
    EXPECT_NE(message.find("another game"), std::string::npos) << message;
    EXPECT_FALSE(second.notice().empty());
    EXPECT_TRUE(second.Entries().empty()) << "nothing of a store another game plays";
    second.Set("HasamiToruSave", 0);
    EXPECT_NE(second.Flush().find("another game"), std::string::npos);
    EXPECT_EQ(ReadFile(path_), before);

    if (killed) ::kill(pid, SIGKILL);
    else (void)!::write(done[1], "x", 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    for (int fd : {ready[0], ready[1], done[0], done[1]}) ::close(fd);

    FilePrefsStore third(path_.string());
    EXPECT_EQ(third.Open(), "");
    EXPECT_EQ(third.refusal(), Refusal::none);
    EXPECT_EQ(third.Get("HasamiToruSave"), 1);
  }
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"prefs.txt", "prefs.txt.lock"}));
}

// A store that is flushed without being opened takes the lock then; the
// lock goes with the object.
TEST_F(StoreAccess, TheLockLastsAsLongAsTheStore) {
  {
    FilePrefsStore writer(path_.string());
    writer.Set("A", 1);
    ASSERT_EQ(writer.Flush(), "");
    FilePrefsStore other(path_.string());
    other.Open();
    EXPECT_EQ(other.refusal(), Refusal::locked);
    writer.Set("A", 2);
    EXPECT_EQ(writer.Flush(), "") << "the refused one changes nothing for the one that plays";
  }
  FilePrefsStore next(path_.string());
  EXPECT_EQ(next.Open(), "");
  EXPECT_EQ(next.Get("A"), 2);
}

// A starting game's sweep runs while another process flushes: the sweep
// never takes a file a write still holds, so every flush lands.
TEST_F(StoreAccess, ASweepRacingAWriterNeverTakesItsFile) {
  constexpr int kFlushes = 2000;
  int stop[2];
  ASSERT_EQ(::pipe(stop), 0);
  pid_t sweeper = ::fork();
  ASSERT_GE(sweeper, 0);
  if (sweeper == 0) {
    ::close(stop[1]);
    ::fcntl(stop[0], F_SETFL, O_NONBLOCK);
    int removed = 0, sweeps = 0;
    char c;
    for (; ::read(stop[0], &c, 1) != 0; ++sweeps) removed += engine::RemoveStaleTemporaries(path_.string());
    // Only a file taken between its creation and its writer's lock, which
    // that writer gives up for another.
    std::printf("%d sweeps, %d files taken before their lock\n", sweeps, removed);
    std::fflush(stdout);
    ::_exit(sweeps > 0 ? 0 : 1);
  }
  ::close(stop[0]);
  int failed = 0;
  std::string firstError;
  for (int i = 0; i < kFlushes; ++i) {
    std::string error = engine::WriteFileAtomically(path_.string(), "generation " + std::to_string(i) + "\n");
    if (!error.empty() && failed++ == 0) firstError = error;
  }
  ::close(stop[1]);
  int status = 0;
  ::waitpid(sweeper, &status, 0);
  EXPECT_EQ(failed, 0) << firstError;
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "no sweep ran";
  EXPECT_EQ(ReadFile(path_), "generation " + std::to_string(kFlushes - 1) + "\n");
  EXPECT_EQ(Names(dir_), (std::set<std::string>{"prefs.txt"}));
}

// A store replaced by a run as another user stays its owner's, with its mode.
TEST_F(StoreAccess, AReplaceKeepsTheOwnerAndTheMode) {
  WriteFile(path_, std::string(kHeader) + "A=1\n# end 1\n");
  ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
  const bool root = ::geteuid() == 0;
  constexpr uid_t kUser = 4242;
  constexpr gid_t kGroup = 4343;
  if (root) {
    ASSERT_EQ(::chown(path_.c_str(), kUser, kGroup), 0);
  }
  FilePrefsStore store(path_.string());
  ASSERT_EQ(store.Open(), "");
  store.Set("A", 2);
  ASSERT_EQ(store.Flush(), "");
  struct stat st{};
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_EQ(ReadFile(path_), std::string(kHeader) + "A=2\n# end 1\n");
  if (!root) GTEST_SKIP() << "only root can give a file to another owner";
  EXPECT_EQ(st.st_uid, kUser);
  EXPECT_EQ(st.st_gid, kGroup);
}

// Runs `check` where the store cannot be read for its permission: as root
// (whom no permission stops) in a child process that runs as nobody.
// Returns the child's findings, empty when all held.
std::string AsAnotherUser(const std::function<std::string()>& check) {
  if (::geteuid() != 0) return check();
  int out[2];
  if (::pipe(out) != 0) return "pipe failed";
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(out[0]);
    std::string found = ::setgid(65534) == 0 && ::setuid(65534) == 0 ? check() : "could not become nobody";
    (void)!::write(out[1], found.data(), found.size());
    ::_exit(0);
  }
  ::close(out[1]);
  std::string found;
  char buf[512];
  for (ssize_t n; (n = ::read(out[0], buf, sizeof buf)) > 0;) found.append(buf, static_cast<std::size_t>(n));
  ::close(out[0]);
  ::waitpid(pid, nullptr, 0);
  return found;
}

// Not the content's fault: the store is never moved aside or started over.
TEST_F(StoreAccess, AStoreThatCannotBeReadIsLeftAsItIs) {
  const std::string text = std::string(kHeader) + "HasamiToruSave=1\n# end 1\n";
  WriteFile(path_, text);
  ASSERT_EQ(::chmod(path_.c_str(), 0600), 0);
  ASSERT_EQ(::chmod(dir_.c_str(), 0777), 0);  // the other user may make the lock beside it
  const std::string path = path_.string();
  std::string found = AsAnotherUser([path] {
    std::string f;
    FilePrefsStore store(path);
    std::string message = store.Open();
    if (store.refusal() != Refusal::unreadable) f += "not refused as unreadable; ";
    if (message.find(path + " cannot be read: Permission denied") == std::string::npos) f += "message: " + message + "; ";
    if (store.notice().find("cannot be read") == std::string::npos) f += "notice: " + store.notice() + "; ";
    store.Set("HasamiToruSave", 0);
    if (store.Flush().empty()) f += "a flush succeeded; ";
    return f;
  });
  EXPECT_EQ(found, "");
  EXPECT_EQ(ReadFile(path_), text);
  std::set<std::string> names = Names(dir_);
  names.erase("prefs.txt.lock");
  EXPECT_EQ(names, (std::set<std::string>{"prefs.txt"})) << "nothing moved or copied aside";
}

// Fills the folder's file system: a small tmpfs mounted over it in a mount
// namespace of this process when that can be done, else a file size limit
// (which fails a write just as a full disk does). `free` undoes it.
class FullDisk {
 public:
  explicit FullDisk(const fs::path& dir) : dir_(dir) {
    if (::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
        ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=64k") == 0) {
      tmpfs_ = true;
    }
  }
  bool tmpfs() const { return tmpfs_; }
  // Everything written from now on fails for want of space.
  void Fill() {
    if (tmpfs_) {
      std::ofstream filler(dir_ / "filler", std::ios::binary);
      std::string block(4096, 'x');
      while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
      return;
    }
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    handler_ = std::signal(SIGXFSZ, SIG_IGN);
    rlimit none = saved_;
    none.rlim_cur = 0;
    ::setrlimit(RLIMIT_FSIZE, &none);
  }
  void Free() {
    if (tmpfs_) {
      fs::remove(dir_ / "filler");
      return;
    }
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
  }
  ~FullDisk() {
    if (tmpfs_) ::umount2(dir_.c_str(), MNT_DETACH);
  }

 private:
  fs::path dir_;
  bool tmpfs_ = false;
  rlimit saved_{};
  void (*handler_)(int) = nullptr;
};

// A damaged store on a full disk: nothing is saved over it while no copy can
// be kept; once space is freed the next flush keeps the copy and saves.
TEST_F(StoreAccess, ACopyAsideThatFailedIsTriedAgainAtEachFlush) {
  const fs::path folder = dir_ / "data";
  fs::create_directory(folder);
  FullDisk disk(folder);
  std::cout << (disk.tmpfs() ? "a full tmpfs\n" : "no tmpfs here: a file size limit of 0\n");
  const fs::path path = folder / "prefs.txt";
  const std::string damaged = "# escape-room saved progress\nHasamiToruSave=oops\nRedKagiToruSave=1\n";
  WriteFile(path, damaged);
  FilePrefsStore store(path.string());
  disk.Fill();
  std::string message = store.Open();
  EXPECT_NE(message.find("copying it aside failed"), std::string::npos) << message;
  EXPECT_EQ(store.Get("RedKagiToruSave"), 1) << "what can be read is still played";
  store.Set("HasamiToruSave", 1);
  for (int i = 0; i < 2; ++i) {
    std::string error = store.Flush();
    EXPECT_NE(error.find("could not be copied aside"), std::string::npos) << error;
    EXPECT_EQ(ReadFile(path), damaged);
  }
  disk.Free();
  ASSERT_EQ(store.Flush(), "") << "saving resumes";
  EXPECT_TRUE(store.flushError().empty());
  EXPECT_EQ(store.ReadDisk(), (Values{{"HasamiToruSave", 1}, {"RedKagiToruSave", 1}}));
  int copies = 0;
  for (auto& e : fs::directory_iterator(folder)) {
    if (e.path().filename().string().rfind("prefs.txt.damaged-", 0) != 0) continue;
    ++copies;
    EXPECT_EQ(ReadFile(e.path()), damaged);
    EXPECT_EQ(store.notice(), "Some saved progress could not be read; a copy was kept as " + e.path().string());
  }
  EXPECT_EQ(copies, 1);
}

}  // namespace
