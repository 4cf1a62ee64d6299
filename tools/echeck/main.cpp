/*
 * Builds the table of echeck commands and hands it, with the program's arguments, to
 * Help::dispatch. Each entry gives a command's name, usage, summary, options, exit codes and
 * function, and Help uses the same table for dispatch, option checks, help, the man page and bash
 * completion. The write and account option lists are assembled from AccountFields, so the payer
 * options carry the same names that cmdWrite reads.
 */
#include "Commands.h"
#include "Help.h"
#include "core/Error.h"
#include "record/AccountFields.h"

#include <QCoreApplication>
#include <QTextStream>
#include <initializer_list>
#include <vector>

namespace {
// A command's own options around the payer account's fields, which come from the one list of
// them (AccountFields) under their echeck names.
std::vector<OptionSpec> withAccountFields(std::initializer_list<OptionSpec> own,
                                          std::initializer_list<OptionSpec> after) {
    // The order is the command's own options, then one option for each account field, then the
    // trailing options, and help lists them in that order.
    std::vector<OptionSpec> all(own);
    for (const AccountField& f : AccountFields())
        all.push_back({f.option, "TEXT", f.accountColumn});
    all.insert(all.end(), after);
    return all;
}

// In these tables an option with no value name is one that its command passes to Options as a
// flag.
const OptionSpec kReadOptions[] = {
    {"recipient", "ADDR", "the address the check was written to"},
    {"json", nullptr, "JSON output (the only form read prints)"},
};
// The dpi text matches the range cmdMicr enforces, 50 to 2400, with 300 as the default.
const OptionSpec kMicrOptions[] = {
    {"png", "FILE", "PNG file to write"},
    {"dpi", "N", "resolution, 50 to 2400 (300)"},
};
const OptionSpec kWordsOptions[] = {
    {"locale", "ll_CC", "regional settings whose language words the amount"},
    {"euro", nullptr, "euros and cents instead of dollars"},
};
const OptionSpec kSendOptions[] = {
    {"payee", "NAME", "pay to the order of"},
    {"email", "ADDR", "payee's e-mail address"},
    {"amount", "AMOUNT", "amount, with a point: 12.50"},
    {"memo", "TEXT", "memo line"},
    {"date", "YYYY-MM-DD", "check date (today)"},
    {"account", "ID", "payer account of the Account table (the current one)"},
    {"ca", "FILE", "extra CA certificates (PEM) to trust"},
    {"timeout", "MS", "give up on a silent server after MS milliseconds"},
};
// The inbox, fetch, all and json options have no value name and match the flags list in
// cmdReceive.
const OptionSpec kReceiveOptions[] = {
    {"inbox", nullptr, "also take in every file waiting in In/"},
    {"fetch", nullptr, "fetch the mailbox of Cashel's settings first"},
    {"all", nullptr, "with --fetch: read every message again, not only the new ones"},
    {"ca", "FILE", "extra CA certificates (PEM) to trust"},
    {"timeout", "MS", "give up on a silent server after MS milliseconds"},
    {"json", nullptr, "one JSON object per line instead of text"},
};

// Built on first use: the account fields' list lives in another translation unit.
std::span<const Command> commands() {
    // Shared by write and account, and static so that both lists are built once.
    static const OptionSpec kSignatureBmp = {"signature-bmp", "FILE", "signature picture (BMP)"};
    static const std::vector<OptionSpec> kWriteOptions = withAccountFields(
        {
            {"out", "DIR", "folder the e-check file is written into"},
            {"payee", "NAME", "pay to the order of"},
            {"email", "ADDR", "payee's e-mail address: part of the check's key"},
            {"amount", "AMOUNT", "amount, with a point: 12.50"},
            {"number", "N", "check number (101)"},
            {"date", "YYYY-MM-DD", "check date (today)"},
            {"memo", "TEXT", "memo line"},
            {"fee", nullptr, "write the fee check that goes with the check instead"},
        },
        {kSignatureBmp});
    // account has no own options; only the signature options follow the account fields.
    static const std::vector<OptionSpec> kAccountOptions =
        withAccountFields({}, {kSignatureBmp, {"signature", "TEXT", "signature text"}});
    // The usage and exit-code texts are only printed; the exit codes themselves come from each
    // command and from dispatch.
    static const Command kCommands[] = {
        {"write", "--out DIR --payee NAME --email ADDR --amount AMOUNT [OPTION...]",
         "Write a check (or its fee check) into an e-check file and print the file's path.",
         kWriteOptions, "0 written; 2 bad arguments or the file could not be written", cmdWrite},
        {"read", "--recipient ADDR FILE",
         "Open an e-check file as its recipient would and print the check as JSON.", kReadOptions,
         "0 opened; 1 the address does not match the check; 2 bad arguments or an unreadable file",
         cmdRead},
        {"setting",
         "encrypt|decrypt TEXT",
         "The stored form of a mail password, and back.",
         {},
         "0 done; 2 bad arguments",
         cmdSetting},
        {"account", "add --account-name1 NAME [OPTION...]",
         "Add a payer account to the Account table of $NORVANE_HOME and print its id.",
         kAccountOptions, "0 added; 2 bad arguments or the table could not be written", cmdAccount},
        {"routing",
         "CODE",
         "Check a routing code's check digit; print valid or invalid.",
         {},
         "0 valid; 1 invalid; 2 bad arguments",
         cmdRouting},
        {"micr", "TEXT --png FILE [--dpi N]", "Draw a MICR line at its true size into a PNG file.",
         kMicrOptions, "0 drawn; 2 bad arguments or the file could not be written", cmdMicr},
        {"words", "AMOUNT [--locale ll_CC] [--euro]", "Print an amount in words.", kWordsOptions,
         "0 printed; 1 the amount cannot be put in words; 2 bad arguments", cmdWords},
        {"send", "--payee NAME --email ADDR --amount AMOUNT [OPTION...]",
         "Send a check as Drafton's Send Check does, with Drafton's settings and data of "
         "$NORVANE_HOME.",
         kSendOptions, "0 sent; 2 bad arguments, a check that is not valid, or a failed send",
         cmdSend},
        {"receive", "[FILE...] [--inbox] [--fetch [--all] [--ca FILE] [--timeout MS]] [--json]",
         "Take checks in as Cashel does, with Cashel's settings and data of $NORVANE_HOME.",
         kReceiveOptions,
         "0 every file was taken in; 1 a file did not open; 2 bad arguments or a failed fetch",
         cmdReceive},
    };
    return kCommands;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    // Drops the program's own path, so that the command name comes first.
    args.removeFirst();
    return Help::dispatch(commands(), args);
}
