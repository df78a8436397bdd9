// The fixed text forms of the small system facts: the local-time digits,
// the interface language code, the unique time text, and the two-step
// query of the network parameters. OS-free: the system's values come from
// the caller.
//
// Error convention: only the network-parameters query fails, reported as
// an empty result; the formatting functions cannot fail.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pvx::env {

// The fields of the local time, as the system gives them.
struct LocalTimeFields {
  int year, month, day, hour, minute, second, milliseconds;
};

// 17 digits: year (4), month, day, hour, minute, second (2 each),
// milliseconds (3).
std::u16string LocalTimeText(const LocalTimeFields& t);

// The code of the interface language: selected by its primary language
// (low 10 bits); "en-US" for every language not in the table.
std::u16string LanguageCode(uint16_t ui_language);

// The network-parameters query's result code when the buffer is too small.
inline constexpr uint32_t kBufferOverflow = 111;
// The size of the fixed network-parameters record, the first buffer tried.
inline constexpr uint32_t kNetworkParamsFirstBytes = 584;
// The most the query may ask for: the record and its lists of server
// addresses take a few kilobytes; a larger size is not a real one.
inline constexpr uint32_t kNetworkParamsMaxBytes = 1 << 20;

// Calls query(buffer, &size) with a buffer of kNetworkParamsFirstBytes;
// when it answers kBufferOverflow, once more with the size it asked for.
// Returns the buffer when the last call answered 0, else nothing (also
// when it asks for more than kNetworkParamsMaxBytes).
std::optional<std::vector<uint8_t>> QueryNetworkParams(
    const std::function<uint32_t(void* buffer, uint32_t* size)>& query);

}  // namespace pvx::env
