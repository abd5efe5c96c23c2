#pragma once

// Collects the failures QAbstractItemModelTester reports as warnings, while the object lives, so a
// test can assert on them instead of reading the log.

#include <string>
#include <vector>

namespace qel::test {

class ModelTesterLog {
public:
    ModelTesterLog();
    ~ModelTesterLog();
    ModelTesterLog(const ModelTesterLog&) = delete;
    ModelTesterLog& operator=(const ModelTesterLog&) = delete;
    const std::vector<std::string>& failures() const;
};

} // namespace qel::test
