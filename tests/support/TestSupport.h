#pragma once

#include <QPoint>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>
#include <QtGlobal>

class QWidget;


// Collects every message of the process while it exists (and forwards nothing).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    QStringList lines() const;
    bool contains(const QString& text) const;
    int count(const QString& text) const;
    bool containsAny(const QStringList& secrets) const;
    void clear();

private:
    QtMessageHandler m_previous;
};

// Copies the running test program into dir (with the resources beside it),
// so a child run finds its own ini and deployment files next to the
// executable, as the real program does. Returns the copy's path.
QString copyTestProgramTo(const QString& dir);

// Runs this test program again from a copy in a temporary folder, with
// variable set, so its ini file is the copy's own and never the build
// output's; returns the copy's exit code.
int runTestFromOwnFolder(int argc, char** argv, const char* variable);

// Runs a program and waits; returns its exit code (-1 when it did not end
// in timeoutMs). Output is in stdOut when given.
int runChild(const QString& program, const QStringList& args, const QProcessEnvironment& env, int timeoutMs,
             QString* stdOut = nullptr);

// Reads a whole text file (UTF-8); empty when missing.
QString readTextFile(const QString& path);
void writeTextFile(const QString& path, const QString& text);

// The shipped deployment file, with every host port replaced.
QString localDeployText(int port = 8765);

// Moves the mouse over widget to pos (its own coordinates) with buttons held,
// as a drag does: QTest::mouseMove sends no event of its own, it only moves
// the cursor, and holds no button.
void mouseMoveHolding(QWidget* widget, const QPoint& pos, Qt::MouseButtons buttons = Qt::LeftButton);
