#pragma once

#include <gtest/gtest.h>

#include <filesystem>

namespace firepoint::testing {

/// A fixture with a fresh, empty folder of its own for every test, named after the test suite
/// and removed afterwards with everything in it.
class ScratchFolderTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::filesystem::path scratch_;
};

}  // namespace firepoint::testing
