// Version texts: the four-number scan against the C library's sscanf with
// "%d.%d.%d.%d" (over texts the two libraries read alike), and the version
// ordering against a reference that splits the texts into components.
#include <fuzzer/FuzzedDataProvider.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "env/version_text.h"

namespace {

// Texts made mostly of digits, dots, signs and blanks.
std::u16string TakeVersion(FuzzedDataProvider& in) {
  static const char16_t kCommon[] = u"0123456789....+- \t,9";
  size_t n = in.ConsumeIntegralInRange<size_t>(0, 48);
  std::u16string s;
  for (size_t i = 0; i < n && in.remaining_bytes() > 0; ++i) {
    uint8_t pick = in.ConsumeIntegral<uint8_t>();
    if (pick < 230) {
      s.push_back(kCommon[pick % (sizeof kCommon / sizeof(char16_t) - 1)]);
    } else {
      s.push_back(char16_t(in.ConsumeIntegralInRange<int>(1, 0x7F)));
    }
  }
  return s;
}

bool AllAscii(const std::u16string& s) {
  for (char16_t c : s) {
    if (c == 0 || c >= 0x80) return false;
  }
  return true;
}

// True when no run of digits is longer than the 64-bit conversion glibc's
// %d goes through can hold without saturating.
bool ShortNumbers(const std::string& s) {
  size_t run = 0;
  for (char c : s) {
    run = (c >= '0' && c <= '9') ? run + 1 : 0;
    if (run > 18) return false;
  }
  return true;
}

// A component's number as strtol reads it, clamped to 32 bits.
int32_t ReferenceComponent(const std::string& text) {
  long long v = strtoll(text.c_str(), nullptr, 10);
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return int32_t(v);
}

std::vector<std::string> Components(const std::string& s) {
  std::vector<std::string> parts;
  if (s.empty()) return parts;
  size_t from = 0;
  for (;;) {
    size_t dot = s.find('.', from);
    parts.push_back(s.substr(from, dot == std::string::npos ? std::string::npos : dot - from));
    if (dot == std::string::npos) break;
    from = dot + 1;
  }
  return parts;
}

// The ordering as documented: component by component, a missing one is 0,
// and at the third a 0 against another number makes `a` the older.
int ReferenceCompare(const std::string& a, const std::string& b) {
  std::vector<std::string> x = Components(a), y = Components(b);
  for (size_t i = 0; i < x.size() || i < y.size(); ++i) {
    int32_t p = i < x.size() ? ReferenceComponent(x[i]) : 0;
    int32_t q = i < y.size() ? ReferenceComponent(y[i]) : 0;
    if (i == 2 && p != q && (p == 0 || q == 0)) return -1;
    if (p != q) return p < q ? -1 : 1;
  }
  return 0;
}

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider in(data, size);
  std::u16string a = TakeVersion(in);
  std::u16string b = TakeVersion(in);

  pvx::env::ScannedVersion scan = pvx::env::ScanFourNumbers(a);
  if (scan.converted < 0 || scan.converted > 4) abort();
  for (int i = scan.converted; i < 4; ++i) {
    if (scan.numbers[i] != -1) abort();
  }
  std::string na = Narrow(a);
  if (AllAscii(a) && ShortNumbers(na)) {
    int v[4] = {-1, -1, -1, -1};
    int n = sscanf(na.c_str(), "%d.%d.%d.%d", &v[0], &v[1], &v[2], &v[3]);
    if (n == EOF) n = 0;
    if (n != scan.converted) abort();
    for (int i = 0; i < n; ++i) {
      if (v[i] != scan.numbers[i]) abort();
    }
  }

  int order = pvx::env::CompareVersionStrings(a, b);
  if (order < -1 || order > 1) abort();
  if (pvx::env::CompareVersionStrings(a, a) != 0) abort();
  if (AllAscii(a) && AllAscii(b)) {
    if (order != ReferenceCompare(na, Narrow(b))) abort();
    std::string pa = na, pb = Narrow(b);
    for (char& c : pa) c = c == ',' ? '.' : c;
    for (char& c : pb) c = c == ',' ? '.' : c;
    if (pvx::env::IsProductVersionNewer(a, b) != (ReferenceCompare(pa, pb) == 1)) abort();
  }
  return 0;
}
