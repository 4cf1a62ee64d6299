#include "Commands.h"
#include "core/Error.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>
#include <iterator>

namespace {
const Command kCommands[] = {
    {"write",
     "write --out DIR --payee NAME --email ADDR --amount 12.50 [--number N] [--date YYYY-MM-DD] "
     "[--memo TEXT] [--account-name1 ..] [--account-name2 ..] [--account-address1 ..] "
     "[--account-address2 ..] [--account-city ..] [--account-state ..] [--account-zip ..] "
     "[--account-telephone ..] [--bank-name ..] [--bank-branch ..] [--bank-address ..] "
     "[--bank-city-state-zip ..] [--bank-telephone ..] [--route ..] [--account-number ..] "
     "[--bank-num1 ..] [--bank-num2 ..] [--signature-bmp FILE] [--fee]",
     cmdWrite},
    {"read", "read --recipient ADDR FILE", cmdRead},
    {"setting", "setting encrypt|decrypt TEXT", cmdSetting},
    {"account",
     "account add --account-name1 NAME [--account-name2 ..] [--bank-name ..] [--route ..] "
     "[--account-number ..] [--bank-num1 ..] [--bank-num2 ..] [--signature-bmp FILE] ... "
     "(into the Account table of $NORVANE_HOME)",
     cmdAccount},
    {"routing", "routing CODE", cmdRouting},
    {"micr", "micr TEXT --png FILE [--dpi N]", cmdMicr},
    {"words", "words AMOUNT [--locale ll_CC] [--euro]", cmdWords},
    {"send",
     "send --payee NAME --email ADDR --amount 12.50 [--memo TEXT] [--date YYYY-MM-DD] "
     "[--account ID] [--ca FILE] [--timeout MS] (Drafton's settings and data of $NORVANE_HOME)",
     cmdSend},
    {"receive",
     "receive [FILE...] [--inbox] [--fetch [--all] [--ca FILE] [--timeout MS]] (Cashel's intake; "
     "settings and data of $NORVANE_HOME)",
     cmdReceive},
};

int usage() {
    QTextStream err(stderr);
    err << "usage: echeck COMMAND ...\n";
    for (const Command& c : kCommands)
        err << "  echeck " << c.usage << "\n";
    return 2;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    for (const Command& c : kCommands) {
        if (name == QLatin1String(c.name)) {
            try {
                return c.run(args);
            } catch (const Error& e) {
                QTextStream(stderr) << "echeck: " << e.message() << "\n";
                return 2;
            }
        }
    }
    return usage();
}
