// zvlog_viewer: watch a logging process live, or dump its ring.
//
//   zvlog_viewer [--pipe NAME] [--out FILE] [--raw FILE] [--connections N]
//       serves "\\.\pipe\NAME" (default zvlog_receiver) and prints each
//       record as a line as it arrives; --out also writes the lines (UTF-8)
//       to FILE, --raw the bytes received, --connections ends after N
//       connections have closed. Exits with 3, saying so, when another
//       process already serves the name.
//   --quiet (anywhere) prints nothing on the console.
//   zvlog_viewer --ring PID [--prefix PREFIX] [--out FILE]
//       prints the records in process PID's shared-memory ring.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "base/number.h"
#include "base/text.h"
#include "base/unique_win.h"
#include "base/wide_win.h"
#include "log/clock_win.h"
#include "log/devices_viewer.h"
#include "log/viewer/ring_reader.h"
#include "log/viewer/stream_decoder.h"

namespace {

using pvx::log::viewer::DecodedRecord;

// Prints log records as UTF-8 lines, either live from a named pipe or once from a shared-memory
// ring. wmain reads the options, opens the files and picks the mode. ServePipe takes one
// connection at a time and passes each chunk through a fresh StreamDecoder, while DumpRing copies
// the ring under its mutex and decodes the copy. Both send their lines through one Output, whose
// file wmain opens and closes.
struct Output {
  FILE* out = nullptr;
  bool quiet = false;
  void Line(const std::u16string& line) {
    std::string utf8 = pvx::Utf16ToUtf8(line) + "\n";
    if (!quiet) {
      fwrite(utf8.data(), 1, utf8.size(), stdout);
      // Flushed per line, because the next ReadFile may block for a long time and buffered lines
      // would stay unseen until then.
      fflush(stdout);
    }
    if (out) {
      fwrite(utf8.data(), 1, utf8.size(), out);
      fflush(out);
    }
  }
};

// How long a new connection may stay silent: a logging process sends its
// header with its first record, in the write that connected.
constexpr DWORD kFirstBytesWaitMs = 5000;
// How long the ring's writer may keep the ring's lock from the dump.
constexpr DWORD kRingLockWaitMs = 2000;

// Waits for an overlapped operation on `h` at most `ms` (INFINITE: until
// it ends); one that does not end in time is cancelled. False when it
// failed or was cancelled.
bool Finish(HANDLE h, OVERLAPPED* o, DWORD ms, DWORD* got) {
  if (WaitForSingleObject(o->hEvent, ms) != WAIT_OBJECT_0) {
    CancelIoEx(h, o);
    GetOverlappedResult(h, o, got, TRUE);  // `o` and the buffer are ours until it is over
    return false;
  }
  return GetOverlappedResult(h, o, got, FALSE) != 0;
}

bool Read(HANDLE pipe, HANDLE event, uint8_t* buffer, DWORD size, DWORD ms, DWORD* got) {
  OVERLAPPED o{};
  o.hEvent = event;
  *got = 0;
  if (ReadFile(pipe, buffer, size, got, &o)) return *got > 0;
  if (GetLastError() != ERROR_IO_PENDING) return false;
  return Finish(pipe, &o, ms, got) && *got > 0;
}

bool Connect(HANDLE pipe, HANDLE event) {
  OVERLAPPED o{};
  o.hEvent = event;
  if (ConnectNamedPipe(pipe, &o)) return true;
  DWORD e = GetLastError();
  if (e == ERROR_PIPE_CONNECTED) return true;
  if (e != ERROR_IO_PENDING) return false;
  DWORD unused = 0;
  // Waiting for the next logging process is what the viewer is for.
  return Finish(pipe, &o, INFINITE, &unused);
}

void ServeConnection(HANDLE pipe, HANDLE event, Output* output, FILE* raw) {
  pvx::log::viewer::StreamDecoder decoder;
  std::vector<uint8_t> received;  // kept until the stream proves to be one
  uint8_t buffer[4096];
  DWORD got = 0;
  bool announced = false;
  // Once a process has announced itself it may stay quiet for as long as
  // its installation lasts; its end closes the pipe and ends the read.
  while (Read(pipe, event, buffer, sizeof buffer, received.empty() ? kFirstBytesWaitMs : INFINITE,
              &got)) {
    if (raw) {
      fwrite(buffer, 1, got, raw);
      fflush(raw);
    }
    if (!decoder.has_header() && received.size() < 4096) {
      received.insert(received.end(), buffer, buffer + got);
    }
    bool ok = decoder.Feed(buffer, got);
    if (decoder.has_header() && !announced) {
      announced = true;
      std::u16string line = u"-- connected: process ";
      pvx::AppendUnsigned(&line, decoder.process_id());
      output->Line(line);
    }
    for (const DecodedRecord& r : decoder.TakeRecords()) {
      output->Line(pvx::log::viewer::FormatRecordLine(decoder.process_id(), r));
    }
    if (!ok) break;
  }
  if (!decoder.failed()) return;
  // A logging process configured for older viewers sends one notice.
  std::u16string notice;
  while (received.size() < 4096 &&
         Read(pipe, event, buffer, sizeof buffer, kFirstBytesWaitMs, &got)) {
    received.insert(received.end(), buffer, buffer + got);
  }
  if (pvx::log::viewer::ReadOutdatedNotice(received.data(), received.size(), &notice)) {
    output->Line(u"-- notice: " + notice);
  } else {
    output->Line(u"-- the stream is not one this viewer reads");
  }
}

int ServePipe(const std::wstring& name, Output* output, FILE* raw, int connections) {
  std::wstring full = pvx::ToWide(pvx::log::kPipePrefix) + name;
  // The only instance of the name, kept for the viewer's whole run: no
  // other process can serve beside it and receive some of the records,
  // nor take the name between two connections; only local processes
  // connect.
  pvx::ScopedFile pipe(CreateNamedPipeW(
      full.c_str(), PIPE_ACCESS_INBOUND | FILE_FLAG_FIRST_PIPE_INSTANCE | FILE_FLAG_OVERLAPPED,
      PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT | PIPE_REJECT_REMOTE_CLIENTS, 1, 0, 65536, 0,
      nullptr));
  if (!pipe) {
    DWORD e = GetLastError();
    if (e == ERROR_ACCESS_DENIED || e == ERROR_PIPE_BUSY) {
      fprintf(stderr,
              "another process already serves %ls: this viewer does not serve beside it "
              "(end that process or choose another name with --pipe)\n",
              full.c_str());
      return 3;
    }
    fprintf(stderr, "cannot serve the pipe (error %lu)\n", e);
    return 1;
  }
  pvx::ScopedHandle event(
      CreateEventExW(nullptr, nullptr, CREATE_EVENT_MANUAL_RESET, SYNCHRONIZE | EVENT_MODIFY_STATE));
  if (!event) return 1;
  for (int served = 0; connections <= 0 || served < connections; ++served) {
    if (Connect(pipe.get(), event.get())) ServeConnection(pipe.get(), event.get(), output, raw);
    DisconnectNamedPipe(pipe.get());
  }
  return 0;
}

int DumpRing(const std::wstring& prefix, const std::wstring& pid, Output* output) {
  std::wstring name = prefix + pid;
  pvx::ScopedHandle section(OpenFileMappingW(FILE_MAP_READ, FALSE, name.c_str()));
  if (!section) {
    fprintf(stderr, "no ring for process %ls (error %lu)\n", pid.c_str(), GetLastError());
    return 1;
  }
  pvx::ScopedMapView view(MapViewOfFile(section.get(), FILE_MAP_READ, 0, 0, pvx::log::kRingBytes));
  if (!view) return 1;
  // The writer fills a slot and moves the indices while holding this mutex.
  pvx::ScopedHandle mutex(
      OpenMutexW(SYNCHRONIZE | MUTEX_MODIFY_STATE, FALSE, (L"locker_" + name).c_str()));
  std::vector<uint8_t> copy(pvx::log::kRingBytes);
  {
    pvx::ScopedMutexHold held;
    if (mutex) {
      held = pvx::log::TakeMutex(mutex.get(), kRingLockWaitMs);
      if (!held.held()) {
        fprintf(stderr, "the ring's lock is kept by another process; try again\n");
        return 1;
      }
    }
    CopyMemory(copy.data(), view.get(), copy.size());
  }
  view.reset();
  std::vector<pvx::log::viewer::RingEntry> entries;
  if (!pvx::log::viewer::ReadRing(copy.data(), copy.size(), &entries)) {
    fprintf(stderr, "the section is not a log ring\n");
    return 1;
  }
  for (const auto& e : entries) output->Line(pvx::log::viewer::FormatRingLine(e));
  return 0;
}

}  // namespace

// Exits with 2 for a usage error, otherwise with the result of the chosen mode: 0 on success, 1 on
// failure.
int wmain(int argc, wchar_t** argv) {
  std::wstring pipe = pvx::ToWide(pvx::log::kDefaultPipeName);
  std::wstring prefix = pvx::ToWide(pvx::log::kDefaultRingPrefix);
  std::wstring ring, out_path, raw_path;
  int connections = 0;
  Output output;
  for (int i = 1; i < argc; i += 2) {
    std::wstring a = argv[i];
    if (a == L"--quiet") {
      output.quiet = true;
      // The loop steps by two for an option and its value; stepping back makes up for the missing
      // value, so --quiet at 1 continues at 2.
      --i;
      continue;
    }
    // A last option without its value is cleared so that it matches no name and ends in the usage
    // message, before argv[i + 1] is read.
    if (i + 1 >= argc) a.clear();
    if (a == L"--pipe")
      pipe = argv[i + 1];
    else if (a == L"--ring")
      ring = argv[i + 1];
    else if (a == L"--prefix")
      prefix = argv[i + 1];
    else if (a == L"--out")
      out_path = argv[i + 1];
    else if (a == L"--raw")
      raw_path = argv[i + 1];
    else if (a == L"--connections")
      connections = _wtoi(argv[i + 1]);
    else {
      fprintf(stderr,
              "usage: zvlog_viewer [--pipe NAME] [--out FILE] [--raw FILE] "
              "[--connections N] [--quiet] | --ring PID [--prefix PREFIX] [--out FILE]\n");
      return 2;
    }
  }
  // Binary mode keeps the line feeds from becoming CR LF; the raw file needs it to hold the exact
  // bytes received.
  if (!out_path.empty()) output.out = _wfopen(out_path.c_str(), L"wb");
  FILE* raw = raw_path.empty() ? nullptr : _wfopen(raw_path.c_str(), L"wb");
  // Giving --ring selects the dump, whatever pipe options came with it.
  int rc =
      ring.empty() ? ServePipe(pipe, &output, raw, connections) : DumpRing(prefix, ring, &output);
  if (output.out) fclose(output.out);
  if (raw) fclose(raw);
  return rc;
}
