// Installs a virtual Windows as the platform for a whole test program, for tests of code that
// only needs the platform in passing (the codec context yields the processor through it).
// The inline variable registers it once per program, however many sources include this.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/memory/memory_platform.h"

namespace zut::testing_support {

class TMemoryPlatformEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { Scope = std::make_unique<TPlatformScope>(Os); }
  void TearDown() override { Scope.reset(); }

 private:
  TMemoryPlatform Os;
  std::unique_ptr<TPlatformScope> Scope;
};

[[maybe_unused]] inline ::testing::Environment* const kMemoryPlatformEnvironment =
    ::testing::AddGlobalTestEnvironment(new TMemoryPlatformEnvironment);

}  // namespace zut::testing_support
