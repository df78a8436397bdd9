// A collector whose current values are given, for the tests of what is
// built on the collectors (the store, the GUID computation, the guard).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "identity/collectors.h"

namespace pvx::guid::testing {

class FakeCollector : public HardwareManagerBase {
 public:
  explicit FakeCollector(std::vector<std::string> values) : given_(std::move(values)) {}
  // The given values, as they are, and no fault.
  int Collect() override {
    values_ = given_;
    return 0;
  }

 private:
  std::vector<std::string> given_;
};

}  // namespace pvx::guid::testing
