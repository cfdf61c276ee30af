/*
 * Runs a program to its end, with an optional environment and time limit, and returns its exit
 * code and output.
 */
#include "processrun.h"

#include <QProcess>

namespace ovixtest {

ProcessRun runProcess(const QString &program, const QStringList &args,
                      const QProcessEnvironment &env, int timeoutMs) {
    QProcess p;
    if (!env.isEmpty()) p.setProcessEnvironment(env);
    p.start(program, args);
    ProcessRun r;
    // On timeout the process is killed and waited for, and the result keeps exit code -1 with no
    // output.
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished();
        return r;
    }
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

} // namespace ovixtest
