/*
 * Makes a folder before each test of the fixture and removes it afterwards, ignoring errors of the
 * removal.
 */
#include "ScratchFolderTest.h"

#include <cctype>
#include <string>

#include "ScratchFiles.h"

namespace firepoint::testing {

void ScratchFolderTest::SetUp() {
    std::string prefix = ::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name();
    for (char& c : prefix) {
        // Suite names of parameterised tests can hold a slash, which would name a missing parent
        // folder: Formats/Reader becomes Formats-Reader.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '-';
    }
    scratch_ = makeScratchDirectory(prefix);
    ASSERT_FALSE(scratch_.empty()) << "no scratch folder for " << prefix;
}

void ScratchFolderTest::TearDown() {
    if (scratch_.empty()) return;
    std::error_code ignored;
    std::filesystem::remove_all(scratch_, ignored);
}

}  // namespace firepoint::testing
