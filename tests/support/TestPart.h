#pragma once
// Long tests run in parts, each part a ctest test of its own, so that ctest can run them side by
// side. NIMBO_TEST_PART="i/n" keeps every n-th row from row i on; without it every
// row runs. Rows are counted in the order QtTest runs them, which is the order of the data table.
#include <QByteArray>
#include <QByteArrayList>
#include <QtGlobal>

namespace testsupport {

class TestPart {
public:
    TestPart()
    {
        const QByteArray part = qgetenv("NIMBO_TEST_PART");
        const qsizetype slash = part.indexOf('/');
        if (slash > 0) {
            index_ = part.left(slash).toInt();
            count_ = qMax(1, part.mid(slash + 1).toInt());
        }
    }
    // Call once per row: whether this row belongs to this part.
    bool takesNextRow() { return row_++ % count_ == index_; }
    // For a test of many slow functions rather than one long table: call from init() with the
    // current function, and skip it when this is false. Functions are counted in the order they
    // first run, so every row of a function falls to the same part.
    bool takesFunction(const QByteArray& function)
    {
        const qsizetype order = functions_.indexOf(function);
        if (order >= 0)
            return order % count_ == index_;
        functions_.append(function);
        return (functions_.size() - 1) % count_ == index_;
    }

private:
    int index_ = 0;
    int count_ = 1;
    int row_ = 0;
    QByteArrayList functions_;
};

}  // namespace testsupport
