// The process look-ups as the installer feels them, under Wine, against
// their floors in the same run:
// - FindProcess of a running program among 200 processes, against one
//   walk of a process snapshot that stops at the match (what any look-up
//   by name must at least do);
// - WaitProcess "-1" (no time limit) on a program that ends after a while:
//   the processor time this process spends on it, the part that is its
//   look-up (WaitProcess "0") and the rest per second waited, against a
//   wait on the process handle.
// The target is started last, so that both walks go through the whole
// list. Prints one line per figure (medians); exits 1 when an export
// answers wrongly.
//   process_bench.exe [plug-in path]
#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "plugin_abi.h"

namespace {

using pvx::bench::Host;

constexpr int kProcesses = 200;
constexpr int kRepetitions = 15;
constexpr DWORD kWaitMs = 3000;
// The system counts processor time in 10 ms steps: the look-up is timed
// over this many calls, the wait over kWaitMs.
constexpr int kLookups = 10;

bool SameName(const wchar_t* a, const wchar_t* b) {
  auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? wchar_t(c + 32) : c; };
  for (; *a != 0 && *b != 0; ++a, ++b) {
    if (fold(*a) != fold(*b)) return false;
  }
  return *a == *b;
}

// The floor of a look-up by name; -1 when the snapshot fails.
int WalkToMatch(const wchar_t* name) {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  int found = 0;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) {
    if (SameName(entry.szExeFile, name)) {
      found = 1;
      break;
    }
  }
  ::CloseHandle(snapshot);
  return found;
}

int CountProcesses() {
  HANDLE snapshot = ::CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return -1;
  PROCESSENTRY32W entry = {};
  entry.dwSize = sizeof entry;
  int n = 0;
  for (BOOL more = ::Process32FirstW(snapshot, &entry); more; more = ::Process32NextW(snapshot, &entry)) ++n;
  ::CloseHandle(snapshot);
  return n;
}

// Starts <program> <our pid> <lifetime>; returns its handle (or null).
HANDLE Start(const std::wstring& program, DWORD lifetime_ms) {
  std::wstring line = L"\"" + program + L"\" " + std::to_wstring(::GetCurrentProcessId()) + L" " +
                      std::to_wstring(lifetime_ms);
  STARTUPINFOW si = {};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi = {};
  if (!::CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) {
    return nullptr;
  }
  ::CloseHandle(pi.hThread);
  return pi.hProcess;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  size_t n = v.size();
  return n == 0 ? 0 : n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double Now() {
  LARGE_INTEGER t, f;
  ::QueryPerformanceCounter(&t);
  ::QueryPerformanceFrequency(&f);
  return double(t.QuadPart) * 1000.0 / double(f.QuadPart);
}

// Processor time (user + kernel) of this process so far, in ms.
double ProcessorMs() {
  FILETIME created, exited, kernel, user;
  ::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto ms = [](const FILETIME& t) {
    return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 10000.0;
  };
  return ms(kernel) + ms(user);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  HMODULE plugin = pvx::bench::LoadPlugin(argc > 1 ? argv[1] : nullptr);
  if (plugin == nullptr) {
    std::fprintf(stderr, "cannot load Pluvex2.dll (error %lu)\n", ::GetLastError());
    return 1;
  }
  auto find_process = pvx::bench::Find(plugin, "FindProcess");
  auto wait_process = pvx::bench::Find(plugin, "WaitProcess");
  if (find_process == nullptr || wait_process == nullptr) {
    std::fprintf(stderr, "FindProcess or WaitProcess is not exported\n");
    return 1;
  }
  std::wstring folder = pvx::bench::ProgramFolder();
  Host host;

  // The list: fillers up to one short of the count, then the target.
  std::vector<HANDLE> started;
  for (int n = CountProcesses(); n >= 0 && n < kProcesses - 1; ++n) {
    HANDLE h = Start(folder + L"bench_idle.exe", 600000);
    if (h == nullptr) break;
    started.push_back(h);
  }
  HANDLE target = Start(folder + L"bench_target.exe", 600000);
  if (target != nullptr) started.push_back(target);
  ::Sleep(2000);  // let every process finish starting
  int listed = CountProcesses();
  if (target == nullptr || listed < kProcesses) {
    std::fprintf(stderr, "only %d processes could be started\n", listed);
    return 1;
  }

  std::vector<double> ours, floor;
  for (int i = 0; i < kRepetitions; ++i) {
    double t0 = Now();
    host.Call(find_process, {L"bench_target.exe"});
    double t1 = Now();
    std::vector<std::wstring> pushed = host.Clear();
    if (pushed != std::vector<std::wstring>{L"find"}) {
      std::fprintf(stderr, "FindProcess did not answer \"find\"\n");
      return 1;
    }
    double t2 = Now();
    int walked = WalkToMatch(L"bench_target.exe");
    double t3 = Now();
    if (walked != 1) {
      std::fprintf(stderr, "the walk did not find the target\n");
      return 1;
    }
    ours.push_back(t1 - t0);
    floor.push_back(t3 - t2);
  }
  std::printf("FindProcess among %d processes: %.2f ms, one walk to the match %.2f ms: %.2fx\n", listed,
              Median(ours), Median(floor), Median(ours) / Median(floor));

  // WaitProcess "-1" on a program that ends after kWaitMs; its look-up
  // alone is WaitProcess "0" on the same program (which answers "timeout"
  // at once); the floor is a wait on the program's handle.
  std::vector<double> lookup_cpu, wait_cpu, waiting_cpu, floor_cpu;
  for (int i = 0; i < 3; ++i) {
    HANDLE waitee = Start(folder + L"bench_waitee.exe", kWaitMs);
    if (waitee == nullptr) return 1;
    ::Sleep(100);
    double c0 = ProcessorMs();
    bool timed_out = true;
    for (int k = 0; k < kLookups; ++k) {
      host.Call(wait_process, {L"0", L"bench_waitee.exe"});
      timed_out = timed_out && host.Clear() == std::vector<std::wstring>{L"timeout"};
    }
    double c1 = ProcessorMs(), w1 = Now();
    double lookup = (c1 - c0) / kLookups;
    host.Call(wait_process, {L"-1", L"bench_waitee.exe"});
    double c2 = ProcessorMs(), w2 = Now();
    bool ended = host.Clear() == std::vector<std::wstring>{L"ok"};
    ::WaitForSingleObject(waitee, 10000);
    ::CloseHandle(waitee);
    if (!timed_out || !ended) {
      std::fprintf(stderr, "WaitProcess did not answer \"timeout\" for \"0\" and \"ok\" for \"-1\"\n");
      return 1;
    }
    lookup_cpu.push_back(lookup);
    wait_cpu.push_back(c2 - c1);
    // What the wait costs beyond one look-up, per second waited (the
    // processor time's 10 ms steps make this exact to about 3 ms).
    waiting_cpu.push_back(std::max(0.0, (c2 - c1) - lookup) * 1000.0 / (w2 - w1));

    waitee = Start(folder + L"bench_waitee.exe", kWaitMs);
    if (waitee == nullptr) return 1;
    ::Sleep(100);
    c0 = ProcessorMs();
    double w0 = Now();
    ::WaitForSingleObject(waitee, INFINITE);
    c1 = ProcessorMs(), w1 = Now();
    ::CloseHandle(waitee);
    floor_cpu.push_back((c1 - c0) * 1000.0 / (w1 - w0));
  }
  std::printf("WaitProcess \"-1\" among %d processes: %.1f ms of processor time for a %.1f s wait,"
              " %.1f ms of it the look-up (WaitProcess \"0\"): %.2f ms per second while waiting"
              " (a wait on the handle: %.2f)\n",
              listed, Median(wait_cpu), kWaitMs / 1000.0, Median(lookup_cpu), Median(waiting_cpu),
              Median(floor_cpu));

  for (HANDLE h : started) {
    ::TerminateProcess(h, 0);
    ::CloseHandle(h);
  }
  return 0;
}
