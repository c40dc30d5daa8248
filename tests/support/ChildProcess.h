#pragma once
// Runs one test of this test program again in a child process with extra
// environment, for what only happens once per process (a library that
// starts once, an environment read at start).
#include <QCoreApplication>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

namespace swtest {

// Set in the child: the test body runs its child part and returns.
inline bool InChildProcess() { return qEnvironmentVariableIsSet("SW_TEST_CHILD"); }

// Runs the test named `test` ("Suite.Name") in a child with `env` added;
// true when it ran and passed. The child's output goes into *output.
inline bool RunTestInChild(const QString& test, const QMap<QString, QString>& env, QString* output) {
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert("SW_TEST_CHILD", "1");
    for (auto it = env.begin(); it != env.end(); ++it) e.insert(it.key(), it.value());
    p.setProcessEnvironment(e);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + test});
    const bool finished = p.waitForFinished(120000);
    *output = QString::fromLocal8Bit(p.readAll());
    return finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0 &&
           output->contains("[  PASSED  ] 1 test");
}

}  // namespace swtest
