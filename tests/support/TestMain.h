// The runner of a test group: every class registered with IVRA_TEST runs, or only the one named
// as the first argument (`tst_service TestJSON -functions`).
#pragma once

#include <QObject>
#include <functional>

namespace TestSupport {
bool registerTest(const char *name, std::function<QObject *()> make);
}

#define IVRA_TEST(Class)                                                                           \
    static const bool ivraRegistered##Class = TestSupport::registerTest(#Class, [] {               \
        return static_cast<QObject *>(new Class);                                                  \
    });
