// Malformed content, however large or deep: the game names the file, the
// line and the problem and exits with 2. Never an abort, a stack overflow, a
// hang or a scene started from a broken file.

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

// Writes a deliberately broken content folder to disk, starts the game on it as a separate
// process, and checks how it ends. A table of cases supplies the files, the place where the error
// must be reported and part of its text; small builder functions produce the YAML for the larger
// or repeated shapes. One parameterised test body takes a case through the same path: write the
// files, spawn, wait with a time limit, then compare the exit status and stderr. Running the game
// in its own process lets a crash or a hang be recorded as a failed case instead of taking the
// test program down. The child inherits this process's environment through environ, which POSIX
// leaves to the program to declare.
extern char** environ;

namespace {

namespace fs = std::filesystem;

using Files = std::vector<std::pair<std::string, std::string>>;  // path in the content folder, text

// One row of the table. The expected line numbers in it are counted by hand from the generated
// text, so changing a builder's layout means recounting the rows that use it.
struct BrokenContent {
  const char* what;
  // A function rather than finished text, so that the huge inputs are built when their own case
  // runs and not while the table is being registered.
  std::function<Files()> files;  // scenes/Main.yaml is the scene the run starts
  // Relative to the content folder. The line number is left out when the problem concerns the file
  // as a whole, as with a catalogue that is a FIFO.
  const char* where;             // "scenes/Main.yaml:5"
  // A fragment that must occur on the same stderr line as the position. An empty string matches
  // any text, so such a row checks the position alone.
  const char* message;
  // Runs after the text files are written and before the game starts; rows that leave it out keep
  // it null and the step is skipped.
  std::function<void(const fs::path& content)> more = nullptr;  // what text cannot make: FIFOs
};

// googletest finds this by argument-dependent lookup, so it must stay in the namespace of
// BrokenContent. A failing case is then shown by its description instead of a dump of its bytes.
void PrintTo(const BrokenContent& c, std::ostream* os) { *os << c.what; }

std::string Scene(const std::string& children) { return "scene: Main\nroot:\n  children:\n" + children; }

Files Main(const std::string& text) { return {{"scenes/Main.yaml", text}}; }

Files IncludeChain(int n) {
  Files f = Main(Scene("    - include: c0.yaml\n"));
  for (int i = 0; i < n; ++i)
    f.push_back({"scenes/c" + std::to_string(i) + ".yaml",
                 i + 1 < n ? "- include: c" + std::to_string(i + 1) + ".yaml\n" : "- name: last\n"});
  return f;
}

Files AliasBomb() {
  // Nine levels of nine aliases each: 9^9 copies if expanded.
  std::string text = "scene: Main\nroot:\n  children: []\na0: &a0 [x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i <= 9; ++i) {
    std::string p = "*a" + std::to_string(i - 1);
    text += "a" + std::to_string(i) + ": &a" + std::to_string(i) + " [" + p;
    // Starts at 1 because the first alias is already in the text; eight more make nine.
    for (int k = 1; k < 9; ++k) text += ", " + p;
    text += "]\n";
  }
  return Main(text);
}

Files WithImage(const std::string& image) {
  return Main(Scene("    - name: a\n      size: [9, 9]\n      draw: { shape: image, image: " + image + " }\n"));
}

// A clip list on line 7 of the scene, and a catalogue whose "door" plays `file`.
Files WithSound(const std::string& file) {
  Files f = Main(Scene("    - name: s\n      controllers:\n        - class: EndScript\n"
                       "          clips: [door, door, door]\n"));
  // The catalogue entry is well formed, and the sound file itself is left to the row. The path is
  // relative to the content folder, not to sounds/.
  f.push_back({"sounds/sounds.yaml", "sounds:\n  door: { file: " + file + " }\n"});
  return f;
}

// Opening a FIFO for reading normally blocks until a writer appears, and nothing here ever writes.
// A loader that opened it without first checking its type would hang and run into the test's time
// limit.
void Fifo(const fs::path& at) {
  fs::create_directories(at.parent_path());
  // A failed ASSERT in a helper leaves only the helper; the test goes on, with the failure
  // recorded.
  ASSERT_EQ(::mkfifo(at.c_str(), 0644), 0);
}

Files ManyChildren(int n) {
  std::string text = "scene: Main\nroot:\n  children:\n";
  // 24 bytes is the exact length of a line with a six-digit number, and shorter numbers need less,
  // so the text grows without reallocating. The cast comes first so that the product is computed
  // in size_t and not in int.
  text.reserve(static_cast<std::size_t>(n) * 24);
  for (int i = 0; i < n; ++i) text += "    - { name: o" + std::to_string(i) + " }\n";
  text += "    - { name: o7 }\n";  // the one mistake, on line n + 4
  return Main(text);
}

Files DeepNesting(int depth) {
  return Main(Scene("    - name: deep\n      pos: " + std::string(static_cast<std::size_t>(depth), '[') + "1" +
                    std::string(static_cast<std::size_t>(depth), ']') + "\n"));
}

class LoaderErrors : public ::testing::TestWithParam<BrokenContent> {};

TEST_P(LoaderErrors, NameFileAndLineAndExitWith2) {
  const BrokenContent& c = GetParam();
  // The process id keeps test programs running at the same time apart, and the hash of the
  // description separates the rows within one program. Descriptions should therefore stay
  // distinct.
  fs::path dir = fs::path(::testing::TempDir()) /
                 ("broken-" + std::to_string(::getpid()) + "-" +
                  std::to_string(::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count()) +
                  "-" + std::to_string(std::hash<std::string>{}(c.what)));
  fs::remove_all(dir);
  fs::create_directories(dir / "content" / "scenes");
  for (auto& [name, text] : c.files()) {
    // Names may lie in folders that do not exist yet, such as img/ or sounds/, and an ofstream
    // does not create them.
    fs::create_directories((dir / "content" / name).parent_path());
    std::ofstream(dir / "content" / name) << text;
  }
  if (c.more) c.more(dir / "content");
  // A script that only asks for the scene, so the run needs no player and the outcome depends on
  // loading.
  std::ofstream(dir / "run.script") << "scene Main\n";

  std::vector<std::string> args = {ESCAPE_BINARY,
                                   "--headless",
                                   "--content",
                                   (dir / "content").string(),
                                   "--prefs",
                                   (dir / "p.prefs").string(),
                                   "--fresh-prefs",
                                   "--script",
                                   (dir / "run.script").string()};
  // These pointers refer to the strings in args, so args must stay alive and unchanged until the
  // spawn. The closing null marks the end of the list.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::string errFile = (dir / "stderr.txt").string();
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  // A file rather than a pipe: nothing is read until the child has ended, and a long message, such
  // as one quoting the 1 MB include name, could fill a pipe and block the child.
  posix_spawn_file_actions_addopen(&io, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  ASSERT_EQ(posix_spawn(&pid, ESCAPE_BINARY, &io, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&io);

  int status = 0;
  // The steady clock is unaffected by changes to the system time. The limit turns a hang into a
  // failure of this row, so the rest of the table still runs.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  // With WNOHANG, waitpid returns 0 while the child is still running and its pid once it has
  // ended, filling in status.
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      // Waits without WNOHANG this time, to collect the killed child and leave no zombie behind.
      waitpid(pid, &status, 0);
      FAIL() << c.what << ": still running after 60 s";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  std::ifstream in(errFile);
  std::string err((std::istreambuf_iterator<char>(in)), {});
  // An abort or a stack overflow ends the child by a signal, and WIFEXITED is false then. The exit
  // code means something only after this check. The quoted output is cut to 2,000 characters, as
  // it may be huge.
  ASSERT_TRUE(WIFEXITED(status)) << c.what << ": killed by signal " << WTERMSIG(status) << "\n" << err.substr(0, 2000);
  EXPECT_EQ(WEXITSTATUS(status), 2) << c.what << "\n" << err.substr(0, 2000);

  std::string want = "content/" + std::string(c.where) + ": error: ";
  bool found = false;
  std::istringstream lines(err);
  // Position and message must stand on one line; finding them in two different errors does not
  // count. Other lines on stderr are allowed.
  for (std::string l; std::getline(lines, l);)
    found = found || (l.find(want) != std::string::npos && l.find(c.message) != std::string::npos);
  EXPECT_TRUE(found) << c.what << ": wanted '" << want << "..." << c.message << "' in\n" << err.substr(0, 2000);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(
    Table, LoaderErrors,
    ::testing::Values(
        BrokenContent{"a repeated sibling whose actions are queued",
                      [] {
                        return Main(Scene("    - { name: a, size: [9, 9], tap: [{ hide: /a }] }\n"
                                          "    - { name: a, size: [9, 9], tap: [{ show: /a }] }\n"));
                      },
                      "scenes/Main.yaml:5", "two objects named 'a'"},
        BrokenContent{"one name in two parts of the scene",
                      [] {
                        // Objects from both parts become children of the same root, so names must
                        // be unique across the files. The blame falls on the second `a`, with the
                        // line counted in its own file.
                        Files f = Main(Scene("    - include: p1.yaml\n    - include: p2.yaml\n"));
                        f.push_back({"scenes/p1.yaml", "- { name: a, size: [9, 9], tap: [{ hide: /a }] }\n"});
                        f.push_back({"scenes/p2.yaml", "- { name: b }\n- { name: a, controllers: [{ class: QuitingScript }] }\n"});
                        return f;
                      },
                      "scenes/p2.yaml:2", "two objects named 'a'"},
        BrokenContent{"one name twice in a part of the scene, with controllers",
                      [] {
                        // The clash lies within p1, and p2 is included after it. The error must
                        // still name p1, not the part read last.
                        Files f = Main(Scene("    - include: p1.yaml\n    - include: p2.yaml\n"));
                        f.push_back({"scenes/p1.yaml", "- { name: a, controllers: [{ class: QuitingScript }] }\n"
                                                       "- { name: a, controllers: [{ class: QuitingScript }] }\n"});
                        f.push_back({"scenes/p2.yaml", "- { name: b }\n"});
                        return f;
                      },
                      "scenes/p1.yaml:2", "two objects named 'a'"},
        BrokenContent{"tracks written as a mapping",
                      [] { return Main(Scene("    - name: a\n      anim:\n        length: 1\n        tracks: { prop: x }\n")); },
                      "scenes/Main.yaml:7", "'tracks' must be a list"},
        BrokenContent{"events written as a mapping",
                      [] { return Main(Scene("    - name: a\n      anim:\n        length: 1\n        events: { at: 0 }\n")); },
                      "scenes/Main.yaml:7", "'events' must be a list"},
        BrokenContent{"events: 5",
                      [] { return Main(Scene("    - name: a\n      anim:\n        length: 1\n        events: 5\n")); },
                      "scenes/Main.yaml:7", "'events' must be a list"},
        BrokenContent{"a mapping as a key at the top of a scene",
                      [] { return Main("scene: Main\n? { a: 1 }\n: 2\nroot:\n  children: []\n"); }, "scenes/Main.yaml:2",
                      "a key must be a plain name"},
        BrokenContent{"a mapping as a key in a controller",
                      [] { return Main("scene: Main\nroot:\n  controllers:\n    - class: MainScript\n      ? [x]\n      : 1\n"); },
                      "scenes/Main.yaml:5", "a key must be a plain name"},
        BrokenContent{"a mapping as a key in the settings",
                      [] {
                        // The scene itself is sound here; a mistake in the settings alone must
                        // stop the start.
                        Files f = Main(Scene("    - name: a\n"));
                        f.push_back({"settings.yaml", "volume: 5\n? { a: 1 }\n: 2\n"});
                        return f;
                      },
                      "settings.yaml:2", "plain name"},
        BrokenContent{"an include naming a folder",
                      [] {
                        // Include names are looked up beside the including scene. Writing x.yaml
                        // creates the folder, so the name exists but cannot be read as a file.
                        Files f = Main(Scene("    - include: parts\n"));
                        f.push_back({"scenes/parts/x.yaml", "- name: x\n"});
                        return f;
                      },
                      "scenes/Main.yaml:4", "cannot read included file 'parts'"},
        BrokenContent{"a 1 MB include line",
                      [] { return Main(Scene("    - include: " + std::string(1 << 20, 'x') + ".yaml\n")); },
                      "scenes/Main.yaml:4", "cannot read included file"},
        BrokenContent{"a chain of 4,000 included files", [] { return IncludeChain(4000); }, "scenes/c63.yaml:1",
                      "includes nested more than 64 files deep"},
        BrokenContent{"nested aliases nine levels of nine", AliasBomb, "scenes/Main.yaml:9", "aliases expand to more than"},
        BrokenContent{"225,000 children with one name repeated", [] { return ManyChildren(225000); },
                      "scenes/Main.yaml:225004", "two objects named 'o7'"},
        BrokenContent{"a position of nan and inf",
                      [] { return Main(Scene("    - { name: a, pos: [nan, inf] }\n")); }, "scenes/Main.yaml:4",
                      "expected a position"},
        BrokenContent{"a negative size", [] { return Main(Scene("    - { name: a, size: [-5, 10] }\n")); },
                      "scenes/Main.yaml:4", "a size [w, h] must lie within 0..100000"},
        BrokenContent{"a scale of 1e30", [] { return Main(Scene("    - { name: a, scale: 1e30 }\n")); },
                      "scenes/Main.yaml:4", "must lie within -1000..1000"},
        BrokenContent{"lists nested 100,000 deep", [] { return DeepNesting(100000); }, "scenes/Main.yaml:5",
                      "nested deeper than 200 levels"},
        BrokenContent{"a missing image", [] { return WithImage("img/none.png"); }, "scenes/Main.yaml:6",
                      "image 'img/none.png' does not exist"},
        BrokenContent{"an image that is a FIFO", [] { return WithImage("img/fifo.png"); }, "scenes/Main.yaml:6",
                      "image 'img/fifo.png' is a FIFO, not a file",
                      [](const fs::path& content) { Fifo(content / "img" / "fifo.png"); }},
        BrokenContent{"an image that is a folder", [] { return WithImage("img"); }, "scenes/Main.yaml:6",
                      "image 'img' is a folder", [](const fs::path& content) { fs::create_directories(content / "img"); }},
        BrokenContent{"a text file named .png",
                      [] {
                        // The name ends in .png but the bytes are plain text, so the format has to
                        // be judged by content and not by extension.
                        Files f = WithImage("img/text.png");
                        f.push_back({"img/text.png", "not an image\n"});
                        return f;
                      },
                      "scenes/Main.yaml:6", "image 'img/text.png' is not a PNG or JPEG image"},
        BrokenContent{"an image named in an included part",
                      [] {
                        Files f = Main(Scene("    - include: part.yaml\n"));
                        f.push_back({"scenes/part.yaml", "- name: a\n  size: [9, 9]\n  draw:\n    shape: image\n"
                                                         "    image: img/none.png\n"});
                        return f;
                      },
                      "scenes/part.yaml:5", "image 'img/none.png' does not exist"},
        BrokenContent{"a missing sound", [] { return WithSound("sounds/door.wav"); }, "scenes/Main.yaml:7",
                      "clip 'door' plays sounds/door.wav"},
        BrokenContent{"a sound that is a FIFO", [] { return WithSound("sounds/door.wav"); }, "scenes/Main.yaml:7",
                      "which is a FIFO, not a file",
                      [](const fs::path& content) { Fifo(content / "sounds" / "door.wav"); }},
        BrokenContent{"a text file named .wav",
                      [] {
                        // Begins with the four letters of a real WAV header, so a check of those
                        // alone would let it through. The error is placed at the clip list that
                        // uses the sound, not in the catalogue.
                        Files f = WithSound("sounds/door.wav");
                        f.push_back({"sounds/door.wav", "RIFF but not really\n"});
                        return f;
                      },
                      "scenes/Main.yaml:7", "which is not a WAV or OGG Vorbis sound"},
        BrokenContent{"a catalogue entry too loud",
                      [] {
                        // No object in this scene plays the sound and door.wav is not written, yet
                        // the gain must still be reported, on the entry's own line.
                        Files f = Main(Scene("    - name: a\n"));
                        f.push_back({"sounds/sounds.yaml", "sounds:\n  door: { file: sounds/door.wav, gain: 99 }\n"});
                        return f;
                      },
                      "sounds/sounds.yaml:2", "gain must be between"},
        BrokenContent{"a catalogue that is a FIFO", [] { return Main(Scene("    - name: a\n")); }, "sounds/sounds.yaml",
                      "the sound catalogue is a FIFO, not a file",
                      [](const fs::path& content) { Fifo(content / "sounds" / "sounds.yaml"); }},
        BrokenContent{"a malformed catalogue",
                      [] {
                        Files f = Main(Scene("    - name: a\n"));
                        f.push_back({"sounds/sounds.yaml", "sounds:\n  door: [\n"});
                        return f;
                      },
                      "sounds/sounds.yaml:3", ""},
        BrokenContent{"a key given twice in an object",
                      [] { return Main(Scene("    - name: a\n      pos: [1, 1]\n      pos: [2, 2]\n")); },
                      "scenes/Main.yaml:6", "the key 'pos' is given twice in one mapping (lines 5 and 6)"},
        BrokenContent{"a key given twice in an included part",
                      [] {
                        // The first and last lines of the part both give `name`. The second one is
                        // blamed and the message gives both lines, counted within the part.
                        Files f = Main(Scene("    - include: part.yaml\n"));
                        f.push_back({"scenes/part.yaml", "- name: a\n  size: [1, 1]\n  name: b\n"});
                        return f;
                      },
                      "scenes/part.yaml:3", "the key 'name' is given twice in one mapping (lines 1 and 3)"}));

}  // namespace
