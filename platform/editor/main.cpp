// A stand-in for the code editor on machines that have none: the local
// deployment names it, so a code-editor lesson shows the editor starting.
// It takes the editor's two arguments, "--cookies" and the compact cookie
// JSON, and shows what it was given. The cookie's value is a credential of
// the student's account: it is shown masked and never printed.
//
// KEZ_EDITOR_RECORD names a file: the arguments are written there, one a
// line, and the stand-in ends without a window (tests use it).
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QFormLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

namespace {

QString masked(const QString& value)
{
    if (value.isEmpty())
        return QStringLiteral("(空)");
    return QStringLiteral("•••• (%1 个字符)").arg(value.size());
}

QLabel* plainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);

    const QString record = qEnvironmentVariable("KEZ_EDITOR_RECORD");
    if (!record.isEmpty()) {
        QFile file(record + QStringLiteral(".part"));
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 2;
        file.write(args.join(QLatin1Char('\n')).toUtf8());
        file.close();
        // Appears whole or not at all for whoever waits for it.
        QFile::remove(record);
        return file.rename(record) ? 0 : 2;
    }

    QJsonObject cookie;
    bool wellFormed = false;
    if (args.size() == 2 && args.at(0) == QLatin1String("--cookies")) {
        const QJsonDocument doc = QJsonDocument::fromJson(args.at(1).toUtf8());
        wellFormed = doc.isObject();
        cookie = doc.object();
    }
    std::fprintf(stdout, "Wendle editor stand-in: started with %d argument(s), cookie %s\n", int(args.size()),
                 wellFormed ? qPrintable(cookie.value(QStringLiteral("name")).toString()) : "not readable");
    std::fflush(stdout);

    QWidget window;
    window.setWindowTitle(QStringLiteral("Wendle 编辑器（本地替身）"));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(plainLabel(QStringLiteral("这是本地运行用的 Wendle 编辑器替身，它收到了下面的登录 cookie。")));
    auto* form = new QFormLayout;
    if (wellFormed) {
        const qint64 expire = cookie.value(QStringLiteral("expirationDate")).toVariant().toLongLong();
        form->addRow(QStringLiteral("name"), plainLabel(cookie.value(QStringLiteral("name")).toString()));
        form->addRow(QStringLiteral("value"), plainLabel(masked(cookie.value(QStringLiteral("value")).toString())));
        form->addRow(QStringLiteral("domain"), plainLabel(cookie.value(QStringLiteral("domain")).toString()));
        form->addRow(QStringLiteral("url"), plainLabel(cookie.value(QStringLiteral("url")).toString()));
        form->addRow(QStringLiteral("path"), plainLabel(cookie.value(QStringLiteral("path")).toString()));
        form->addRow(QStringLiteral("expirationDate"),
                     plainLabel(QStringLiteral("%1 (%2)").arg(expire).arg(
                         QDateTime::fromSecsSinceEpoch(expire).toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))));
    } else {
        form->addRow(QStringLiteral("参数"), plainLabel(QStringLiteral("没有可读的 --cookies 参数")));
    }
    layout->addLayout(form);
    window.resize(520, 220);
    window.show();
    return app.exec();
}
