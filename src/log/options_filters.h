// The two small languages that configure devices: option strings
// ("key:value key:'quoted value'") parsed into an option set, and filter
// expressions over a record's level and tag ("level>2 && tag=setup")
// parsed into a tree of filters. OS-free.
//
// Error convention: neither parser reports errors. Malformed option text
// yields fewer pairs; a malformed filter yields no filter (null).
#pragma once

#include <cstddef>
#include <cstdint>

#include "log/record.h"

namespace pvx::log {

// Read access to an option set; the slot order is fixed.
class ILogOption {
 public:
  // Value of the first pair whose key equals `key` exactly; `fallback` when
  // none. The text belongs to the set.
  virtual const char16_t* GetString(const char16_t* key, const char16_t* fallback) const = 0;
  // Decimal value (blanks skipped, optional sign); no digits give 0.
  virtual int32_t GetInt(const char16_t* key, int32_t fallback) const = 0;
  // True when the value starts with '1' or is exactly "true".
  virtual bool GetBool(const char16_t* key, bool fallback) const = 0;

 protected:
  ~ILogOption() = default;
};

class CLogOption final : public ILogOption {
 public:
  static constexpr size_t kTextCapacity = 1024;
  static constexpr size_t kMaxPairs = 256;

  CLogOption() = default;
  explicit CLogOption(const char16_t* options) { Parse(options); }
  CLogOption(const CLogOption&) = delete;
  CLogOption& operator=(const CLogOption&) = delete;

  // Replaces the content by the pairs of `options` (null reads as empty).
  void Parse(const char16_t* options);
  // Adds the other set's pairs after this set's own while fewer than 256
  // are held; they point into `other`, which must outlive this set's use.
  void Append(const CLogOption& other);
  // Drops every pair whose key equals `key` exactly, keeping the others in
  // their order; true when one was dropped.
  bool Remove(const char16_t* key);

  const char16_t* GetString(const char16_t* key, const char16_t* fallback) const override;
  int32_t GetInt(const char16_t* key, int32_t fallback) const override;
  bool GetBool(const char16_t* key, bool fallback) const override;

  uint32_t count() const { return count_; }
  const char16_t* key(uint32_t i) const { return pairs_[i].key; }
  const char16_t* value(uint32_t i) const { return pairs_[i].value; }

 private:
  struct Pair {
    const char16_t* key;
    const char16_t* value;
  };
  const char16_t* Find(const char16_t* key) const;

  char16_t text_[kTextCapacity] = {};
  Pair pairs_[kMaxPairs] = {};
  uint32_t count_ = 0;
};

// True when `value` is read as true by the option rules.
bool OptionValueIsTrue(const char16_t* value);

// Lowest-level bounds: kAnyLevel when a filter may accept every level,
// kNoLevel when it accepts none.
inline constexpr int64_t kAnyLevel = INT32_MIN;
inline constexpr int64_t kNoLevel = INT64_MAX;

// A decision on one record; filters read only its level and tag.
class CLogFilter {
 public:
  virtual bool Match(const LogRecord* record) const = 0;
  virtual ~CLogFilter() = default;
  // No record below this level is accepted (a bound, not always the
  // tightest one): lets the controller turn records away before its lock.
  int64_t lowest_level() const { return lowest_level_; }

 protected:
  int64_t lowest_level_ = kAnyLevel;
};

class CLevelFilter final : public CLogFilter {
 public:
  // op: -1 less, 0 equal, 1 greater.
  CLevelFilter(int32_t op, int32_t value);
  bool Match(const LogRecord* record) const override;

 private:
  int32_t op_;
  int32_t value_;
};

// Accepts a record when one ';'-separated item of its tag equals the
// filter's tag in full; a filter tag holding ';' therefore matches nothing.
class CTagFilter final : public CLogFilter {
 public:
  static constexpr size_t kTagCapacity = 16;
  // Keeps at most 15 code units of `tag` (length `n`).
  CTagFilter(const char16_t* tag, size_t n);
  bool Match(const LogRecord* record) const override;

 private:
  char16_t tag_[kTagCapacity] = {};
};

class CAndFilter final : public CLogFilter {
 public:
  // Takes ownership of both operands; either may be null.
  CAndFilter(CLogFilter* left, CLogFilter* right);
  ~CAndFilter() override;
  bool Match(const LogRecord* record) const override;

 private:
  CLogFilter* left_;
  CLogFilter* right_;
};

class COrFilter final : public CLogFilter {
 public:
  COrFilter(CLogFilter* left, CLogFilter* right);
  ~COrFilter() override;
  bool Match(const LogRecord* record) const override;

 private:
  CLogFilter* left_;
  CLogFilter* right_;
};

class CNotFilter final : public CLogFilter {
 public:
  // Bounded only when it has no operand (it then accepts nothing).
  explicit CNotFilter(CLogFilter* operand) : operand_(operand) {
    if (!operand) lowest_level_ = kNoLevel;
  }
  ~CNotFilter() override;
  bool Match(const LogRecord* record) const override;

 private:
  CLogFilter* operand_;
};

// Parses `n` code units of a filter expression; null when it yields none.
// The caller owns the result.
CLogFilter* ParseFilter(const char16_t* text, size_t n);

}  // namespace pvx::log
