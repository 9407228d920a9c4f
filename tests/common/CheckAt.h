#pragma once

#include <QTest>
#include <source_location>

// A fixture's own check, reported at the line of the test that called the
// fixture (the fixture takes `std::source_location where =
// std::source_location::current()` as its last parameter). Gives the
// condition back, so that the fixture can stop there.
inline bool checkAt(bool condition, const char *what, const std::source_location &where)
{
    return QTest::qVerify(condition, what, "", where.file_name(), int(where.line()));
}
