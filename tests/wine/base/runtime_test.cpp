// The runtime pieces the shipped binaries link instead of the library's:
// statics initialised once under a race and again after a throw, run-once
// calls, mutexes, thread keys and their destructors at thread end,
// exceptions on many threads, and that the error raisers and a failed
// allocation end the process (run as a child of this program). A plain
// program, not a GoogleTest one: GoogleTest needs the library's own
// versions of these pieces, which cannot be linked beside them.
#include <windows.h>

#include <pthread.h>

#include <atomic>
#include <cstdio>
#include <mutex>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

int g_failures = 0;
const char* g_test = "";

void Check(bool ok, const char* what, int line) {
  if (ok) return;
  ++g_failures;
  std::fprintf(stderr, "%s: line %d: %s\n", g_test, line, what);
}
#define EXPECT_TRUE(c) Check((c), #c, __LINE__)
#define EXPECT_EQ(a, b) Check((a) == (b), #a " == " #b, __LINE__)
#define EXPECT_NE(a, b) Check((a) != (b), #a " != " #b, __LINE__)
#define EXPECT_FALSE(c) Check(!(c), "!" #c, __LINE__)
#define ASSERT_EQ(a, b)     \
  do {                      \
    EXPECT_EQ(a, b);        \
    if ((a) != (b)) return; \
  } while (0)
template <typename Exception, typename Body>
bool Throws(Body body) {
  try {
    body();
  } catch (const Exception&) {
    return true;
  } catch (...) {
  }
  return false;
}

template <typename Body>
struct Start {
  Body* body;
  HANDLE go;
};

template <typename Body>
DWORD WINAPI Entry(void* p) {
  auto* s = static_cast<Start<Body>*>(p);
  WaitForSingleObject(s->go, INFINITE);
  (*s->body)();
  return 0;
}

// Runs `body` on `count` system threads started together; waits for all.
template <typename Body>
void OnThreads(int count, Body body) {
  Start<Body> start{&body, CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  std::vector<HANDLE> threads;
  for (int i = 0; i < count; ++i) {
    threads.push_back(CreateThread(nullptr, 0, Entry<Body>, &start, 0, nullptr));
  }
  SetEvent(start.go);
  WaitForMultipleObjects(DWORD(threads.size()), threads.data(), TRUE, INFINITE);
  // Closed by hand: this program links the runtime pieces alone, not the
  // library that holds the owners.
  for (HANDLE t : threads) CloseHandle(t);
  CloseHandle(start.go);
}

std::atomic<int> g_slow_inits{0};
int* SlowStatic() {
  static int value = [] {
    g_slow_inits.fetch_add(1);
    Sleep(50);
    return 42;
  }();
  return &value;
}

void RuntimeStatics_InitialisedOnceWhileThreadsRace() {
  std::atomic<int> wrong{0};
  OnThreads(8, [&] {
    int* p = SlowStatic();
    if (*p != 42) wrong.fetch_add(1);
  });
  EXPECT_EQ(g_slow_inits.load(), 1);
  EXPECT_EQ(wrong.load(), 0);
}

int Inner() {
  static int inner = 7;
  return inner;
}
int Outer() {
  static int outer = Inner() * 6;  // one initialiser starts another
  return outer;
}

void RuntimeStatics_InitialiserMayInitialiseAnother() { EXPECT_EQ(Outer(), 42); }

int g_attempts = 0;
int Flaky() {
  static int value = [] {
    if (++g_attempts == 1) throw std::runtime_error("first attempt");
    return 5;
  }();
  return value;
}

void RuntimeStatics_ThrowingInitialiserRunsAgainNextTime() {
  EXPECT_TRUE(Throws<std::exception>([] { Flaky(); }));
  EXPECT_EQ(Flaky(), 5);
  EXPECT_EQ(Flaky(), 5);
  EXPECT_EQ(g_attempts, 2);
}

std::atomic<int> g_once_runs{0};
void CountOnce() {
  Sleep(30);
  g_once_runs.fetch_add(1);
}

void RuntimeOnce_RunsOnceAndOthersWaitForIt() {
  static pthread_once_t once = PTHREAD_ONCE_INIT;
  std::atomic<int> early{0};
  OnThreads(8, [&] {
    pthread_once(&once, CountOnce);
    if (g_once_runs.load() != 1) early.fetch_add(1);
  });
  EXPECT_EQ(g_once_runs.load(), 1);
  EXPECT_EQ(early.load(), 0);
}

std::atomic<int> g_destroyed{0};
void CountDestroyed(void* value) {
  if (value == reinterpret_cast<void*>(1)) g_destroyed.fetch_add(1);
}

void RuntimeKeys_ValuesPerThreadAndDestructorsAtThreadEnd() {
  pthread_key_t key;
  ASSERT_EQ(pthread_key_create(&key, CountDestroyed), 0);
  ASSERT_EQ(pthread_setspecific(key, reinterpret_cast<void*>(2)), 0);
  std::atomic<int> unseen{0};
  // Four threads set a value, four leave it null: only the first four's
  // destructors run, and no thread sees this thread's value.
  std::atomic<int> n{0};
  OnThreads(8, [&] {
    if (pthread_getspecific(key) != nullptr) unseen.fetch_add(1);
    if (n.fetch_add(1) < 4) pthread_setspecific(key, reinterpret_cast<void*>(1));
  });
  EXPECT_EQ(g_destroyed.load(), 4);
  EXPECT_EQ(unseen.load(), 0);
  EXPECT_EQ(pthread_getspecific(key), reinterpret_cast<void*>(2));
  EXPECT_EQ(pthread_key_delete(key), 0);
  EXPECT_NE(pthread_key_delete(key), 0);
}

void RuntimeKeys_ReadingKeepsTheLastError() {
  pthread_key_t key;
  ASSERT_EQ(pthread_key_create(&key, nullptr), 0);
  SetLastError(1234);
  pthread_getspecific(key);
  EXPECT_EQ(GetLastError(), 1234u);
  pthread_key_delete(key);
}

void RuntimeExceptions_ThrownAndCaughtOnManyThreads() {
  std::atomic<int> caught{0};
  OnThreads(8, [&] {
    for (int i = 0; i < 100; ++i) {
      try {
        throw std::runtime_error("x");
      } catch (const std::runtime_error&) {
        caught.fetch_add(1);
      }
    }
  });
  EXPECT_EQ(caught.load(), 800);
}

// More than any heap gives; volatile so the compiler does not judge it.
volatile size_t g_huge = ~size_t(0) - 4096;
void* volatile g_allocated = nullptr;

// The ways the library reports an error in the shipped binaries, each run
// in a child process: none returns.
const struct {
  const char* name;
  void (*run)();
} kRaisers[] = {
    {"substr", [] { (void)std::string("abc").substr(5); }},
    {"reserve", [] { std::vector<int>().reserve(std::vector<int>().max_size() + 1); }},
    {"new", [] { g_allocated = ::operator new(g_huge); }},
};

// Exit code of this program run with `argument`, or -1.
DWORD RunChild(const char* argument) {
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring line = L"\"" + std::wstring(self) + L"\" ";
  for (const char* c = argument; *c; ++c) line += wchar_t(*c);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(self, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return DWORD(-1);
  }
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = DWORD(-1);
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);  // by hand, as above
  CloseHandle(pi.hProcess);
  return code;
}

// abort() ends the process with exit code 3.
void RuntimeRaisers_EndTheProcess() {
  for (const auto& r : kRaisers) {
    g_test = r.name;
    EXPECT_EQ(RunChild(r.name), 3u);
  }
  g_test = "RuntimeRaisers.EndTheProcess";
  // The non-throwing allocation reports the failure instead.
  void* p = ::operator new(g_huge, std::nothrow);
  EXPECT_TRUE(p == nullptr);
  void* q = new (std::nothrow) char[16];
  EXPECT_TRUE(q != nullptr);
  delete[] static_cast<char*>(q);
}

// Runs `body` on one system thread and waits for it.
template <typename Body>
void OnOtherThread(Body body) {
  OnThreads(1, body);
}

void RuntimeMutexes_ExcludeOtherThreadsAndReenter() {
  std::recursive_mutex recursive;
  recursive.lock();
  EXPECT_TRUE(recursive.try_lock());
  bool other_got_it = true;
  OnOtherThread([&] { other_got_it = recursive.try_lock(); });
  EXPECT_FALSE(other_got_it);
  recursive.unlock();
  OnOtherThread([&] { other_got_it = recursive.try_lock(); });
  EXPECT_FALSE(other_got_it);  // still held once
  recursive.unlock();
  OnOtherThread([&] {
    other_got_it = recursive.try_lock();
    if (other_got_it) recursive.unlock();
  });
  EXPECT_TRUE(other_got_it);

  std::mutex plain;
  int counter = 0;
  OnThreads(8, [&] {
    for (int i = 0; i < 2000; ++i) {
      std::lock_guard<std::mutex> hold(plain);
      int seen = counter;
      if (i % 100 == 0) Sleep(0);
      counter = seen + 1;
    }
  });
  EXPECT_EQ(counter, 16000);

  pthread_mutex_t made;
  EXPECT_EQ(pthread_mutex_init(&made, nullptr), 0);
  EXPECT_EQ(pthread_mutex_lock(&made), 0);
  OnOtherThread([&] { other_got_it = pthread_mutex_trylock(&made) == 0; });
  EXPECT_FALSE(other_got_it);
  EXPECT_EQ(pthread_mutex_unlock(&made), 0);
  EXPECT_EQ(pthread_mutex_destroy(&made), 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2) {
    for (const auto& r : kRaisers) {
      if (std::string(argv[1]) == r.name) r.run();
    }
    return 0;
  }
  const struct {
    const char* name;
    void (*run)();
  } tests[] = {
      {"RuntimeStatics.InitialisedOnceWhileThreadsRace",
       RuntimeStatics_InitialisedOnceWhileThreadsRace},
      {"RuntimeStatics.InitialiserMayInitialiseAnother",
       RuntimeStatics_InitialiserMayInitialiseAnother},
      {"RuntimeStatics.ThrowingInitialiserRunsAgainNextTime",
       RuntimeStatics_ThrowingInitialiserRunsAgainNextTime},
      {"RuntimeOnce.RunsOnceAndOthersWaitForIt", RuntimeOnce_RunsOnceAndOthersWaitForIt},
      {"RuntimeKeys.ValuesPerThreadAndDestructorsAtThreadEnd",
       RuntimeKeys_ValuesPerThreadAndDestructorsAtThreadEnd},
      {"RuntimeKeys.ReadingKeepsTheLastError", RuntimeKeys_ReadingKeepsTheLastError},
      {"RuntimeExceptions.ThrownAndCaughtOnManyThreads",
       RuntimeExceptions_ThrownAndCaughtOnManyThreads},
      {"RuntimeMutexes.ExcludeOtherThreadsAndReenter",
       RuntimeMutexes_ExcludeOtherThreadsAndReenter},
      {"RuntimeRaisers.EndTheProcess", RuntimeRaisers_EndTheProcess},
  };
  for (const auto& t : tests) {
    g_test = t.name;
    t.run();
  }
  std::printf("%d failure(s)\n", g_failures);
  return g_failures == 0 ? 0 : 1;
}
