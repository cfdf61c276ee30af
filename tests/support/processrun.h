#pragma once
// Runs a program to its end and keeps what it said.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace ovixtest {

struct ProcessRun {
    int exitCode = -1; // -1: crashed, or still running after the time allowed
    QString out;
    QString err;
};

// program with args in env (this process's environment when empty); killed
// after timeoutMs.
ProcessRun runProcess(const QString &program, const QStringList &args,
                      const QProcessEnvironment &env = {}, int timeoutMs = 60000);

} // namespace ovixtest
