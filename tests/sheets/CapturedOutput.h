// What a piece of work writes to standard output, where the engine bridge reports failed calls.
#pragma once

#include <QByteArray>
#include <QTemporaryFile>
#include <cstdio>
#include <functional>
#include <unistd.h>

namespace SheetTests {

// Runs `work` with standard output sent to a file and gives back what was written; standard
// output is restored even when `work` throws.
inline QByteArray capturedOutput(const std::function<void()> &work)
{
    QTemporaryFile file;
    if (!file.open())
        return "<no temporary file>";
    std::fflush(stdout);
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(file.handle(), STDOUT_FILENO);
    const auto restore = [saved] {
        std::fflush(stdout);
        ::dup2(saved, STDOUT_FILENO);
        ::close(saved);
    };
    try {
        work();
    } catch (...) {
        restore();
        throw;
    }
    restore();
    file.seek(0);
    return file.readAll();
}

} // namespace SheetTests
