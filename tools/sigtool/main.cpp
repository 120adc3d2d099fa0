#include "uProduct.h"
#include "uSigTool.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    // The application object sets the C library's locale from the environment; sigtool's texts never go
    // through it, so they stay the same in every locale.
    const QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("sigtool"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ProductVersion));
    return RunSigTool(QCoreApplication::arguments().mid(1), stdout, stderr);
}
