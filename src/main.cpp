#include "app/HelpText.h"
#include "ui/Startup.h"

#include <cstdio>

int main(int argc, char **argv)
{
    // --help and --version answer on standard output without a window (or a
    // display): they are what a Linux user tries first.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    char which = 0;
    if (help::asksForHelpOrVersion(arguments, &which)) {
        const QString text = which == 'h' ? help::usageText() : help::versionText() + '\n';
        std::fputs(text.toLocal8Bit().constData(), stdout);
        return 0;
    }
    return runApplication(argc, argv);
}
