// ririr-scenario: runs scenario scripts against the real main window with
// emulated products, headless.
//
//   ririr-scenario [--keep] SCRIPT...
//
// Each script runs in a process of its own with a fresh private folder for
// the user's data, configuration and runtime files (kept with --keep). Exit
// 0 when every expectation of every script held, 1 otherwise. The script
// format is described in docs/scenarios.md.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/main_window.h"
#include "platform/qt/file_paths.h"
#include "platform/qt/thread_sanitizer_defaults.h"
#include "runner.h"
#include "script.h"

RIRIR_QT_THREAD_SANITIZER_DEFAULTS()

namespace {

int Usage() {
  std::fprintf(stderr, "usage: ririr-scenario [--keep] SCRIPT...\n");
  return 2;
}

// Runs one script in a child process (this program with that script alone).
int RunInChild(const char* self, bool keep, const char* script) {
  const pid_t pid = fork();
  if (pid < 0) {
    std::perror("ririr-scenario: fork");
    return 1;
  }
  if (pid == 0) {
    std::vector<char*> args;
    args.push_back(const_cast<char*>(self));
    if (keep) args.push_back(const_cast<char*>("--keep"));
    args.push_back(const_cast<char*>(script));
    args.push_back(nullptr);
    execv("/proc/self/exe", args.data());
    std::perror("ririr-scenario: exec");
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return 1;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  std::fprintf(stderr, "%s: the runner ended abnormally (signal %d)\n", script,
               WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return 1;
}

// A fresh private folder with data/, config/ and runtime/ for the XDG
// variables; empty on failure.
std::string MakePrivateFolder() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") + "/ririr-scenario-XXXXXX";
  std::vector<char> buffer(pattern.begin(), pattern.end());
  buffer.push_back('\0');
  if (mkdtemp(buffer.data()) == nullptr) return {};
  const std::string root = buffer.data();
  for (const char* sub : {"/data", "/config", "/runtime"}) {
    if (mkdir((root + sub).c_str(), 0700) != 0) return {};
  }
  setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (root + "/config").c_str(), 1);
  setenv("XDG_RUNTIME_DIR", (root + "/runtime").c_str(), 1);
  return root;
}

// The offscreen platform's configuration: one screen of the given size at
// 96 dpi. Returns the file's path; empty on failure.
std::string WriteOffscreenScreen(const std::string& root, int width, int height) {
  const std::string path = root + "/offscreen.json";
  std::FILE* file = std::fopen(path.c_str(), "w");
  if (file == nullptr) return {};
  const int written = std::fprintf(file,
                                   "{\"screens\": [{\"name\": \"scenario\", \"x\": 0, \"y\": 0, \"width\": %d, "
                                   "\"height\": %d, \"logicalDpi\": 96, \"logicalBaseDpi\": 96, \"dpr\": 1}]}\n",
                                   width, height);
  const bool closed = std::fclose(file) == 0;
  return written > 0 && closed ? path : std::string();
}

int RunOne(int argc, char** argv, bool keep, const std::string& path) {
  ririr::scenario::Script script;
  std::string error;
  if (!ririr::scenario::LoadScript(path, script, &error)) {
    std::printf("%s:%s\n", path.c_str(), error.c_str());
    return 1;
  }
  const std::string root = MakePrivateFolder();
  if (root.empty()) {
    std::fprintf(stderr, "%s: cannot create a private folder\n", path.c_str());
    return 1;
  }
  ririr::scenario::ScriptSetup setup;
  if (!ririr::scenario::ReadSetup(script, setup, &error)) {
    std::printf("%s:%s\n", path.c_str(), error.c_str());
    return 1;
  }
  if (std::getenv("QT_QPA_PLATFORM") != nullptr && setup.screenSet) {
    std::fprintf(stderr, "%s: QT_QPA_PLATFORM is set; the script's screen line is ignored\n", path.c_str());
  }
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
    const std::string config = WriteOffscreenScreen(root, setup.screenWidth, setup.screenHeight);
    if (config.empty()) {
      std::fprintf(stderr, "%s: cannot write the offscreen screen's configuration\n", path.c_str());
      return 1;
    }
    setenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str(), 1);
  }
  int code = 1;
  {
    QApplication app(argc, argv);
    QApplication::setApplicationName(ririr::kAppName);
    QApplication::setQuitOnLastWindowClosed(false);
    ririr::scenario::ScenarioRunner runner(std::move(script));
    code = runner.Run();
  }
  if (keep) {
    std::fprintf(stderr, "%s: private folder kept: %s\n", path.c_str(), root.c_str());
  } else {
    QDir(ririr::PathToQt(root)).removeRecursively();
  }
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  bool keep = false;
  std::vector<const char*> scripts;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--keep") == 0) {
      keep = true;
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage();
      return 0;
    } else if (argv[i][0] == '-' && argv[i][1] != '\0') {
      return Usage();
    } else {
      scripts.push_back(argv[i]);
    }
  }
  if (scripts.empty()) return Usage();
  if (scripts.size() == 1) {
    int qtArgc = 1;
    return RunOne(qtArgc, argv, keep, scripts.front());
  }
  int failed = 0;
  for (const char* script : scripts) {
    std::fflush(stdout);
    if (RunInChild(argv[0], keep, script) != 0) ++failed;
  }
  return failed == 0 ? 0 : 1;
}
