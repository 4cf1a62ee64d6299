/*
 * Builds the echeck command-line front from one table of Command records. That table yields the
 * overview, each command's help, a roff man page and a bash completion script, so a command added
 * to it appears in all four. dispatch routes the arguments to one of these texts or to the
 * command's run function. Options are checked against the table first, and UsageError and Error
 * both become exit code 2 with a message on stderr.
 */
#include "Help.h"

#include "core/Version.h"

#include <QTextStream>

namespace {
QString usageLine(const Command& c) {
    return QStringLiteral("usage: echeck %1 %2\n")
        .arg(QLatin1String(c.name), QLatin1String(c.operands));
}

QString optionLabel(const OptionSpec& o) {
    QString label = QStringLiteral("--") + QLatin1String(o.name);
    if (o.value)
        label += QLatin1Char(' ') + QLatin1String(o.value);
    return label;
}

const OptionSpec* findOption(const Command& c, const QString& name) {
    for (const OptionSpec& o : c.options)
        if (name == QLatin1String(o.name))
            return &o;
    return nullptr;
}

QStringList exitStatuses(const Command& c) {
    // The exit-status text "0 ...; 1 ...; 2 ..." is split on "; " into one line per code.
    return QString::fromLatin1(c.exitStatus).split(QStringLiteral("; "));
}

bool isHelp(const QString& a) {
    return a == QLatin1String("--help") || a == QLatin1String("-h");
}

QString overview(std::span<const Command> commands) {
    QString text = QStringLiteral("usage: echeck COMMAND [ARGUMENT...]\n"
                                  "       echeck COMMAND --help | --help | --version\n"
                                  "       echeck completion bash | --man\n\nCommands:\n");
    for (const Command& c : commands)
        text += QStringLiteral("  %1%2\n")
                    .arg(QLatin1String(c.name), -10)
                    .arg(QLatin1String(c.summary));
    text += QStringLiteral("\nData folder and settings: $NORVANE_HOME and $NORVANE_SETTINGS_FILE "
                           "when set.\n");
    return text;
}

// Checks each "--name" against the command's table, so that a mistyped option is named rather
// than taken for a file or silently ignored.
void checkOptions(const Command& c, const QStringList& args) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Words that are not options, and a bare "--", are skipped. The ++i below consumes an
        // option's value, so "--memo --x" takes "--x" as the memo rather than as an option.
        if (!a.startsWith(QLatin1String("--")) || a.size() == 2)
            continue;
        const OptionSpec* o = findOption(c, a.mid(2));
        if (!o)
            throw UsageError(QStringLiteral("unknown option %1").arg(a));
        if (o->value && ++i >= args.size())
            throw UsageError(
                QStringLiteral("option %1 needs a value (%2)").arg(a, QLatin1String(o->value)));
    }
}

QString roff(QString text) {
    // Backslashes are escaped before hyphens. In the other order the backslash of each "\-" would
    // be doubled: "a-b\c" gives "a\-b\ec".
    text.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    return text;
}
} // namespace

namespace Help {
QString commandHelp(const Command& c) {
    QString text = usageLine(c) + QLatin1String(c.summary) + QStringLiteral("\n");
    if (!c.options.empty()) {
        text += QStringLiteral("\nOptions:\n");
        for (const OptionSpec& o : c.options)
            text += QStringLiteral("  %1 %2\n").arg(optionLabel(o), -28).arg(QLatin1String(o.help));
    }
    text += QStringLiteral("  %1 %2\n")
                .arg(QStringLiteral("-h, --help"), -28)
                .arg(QStringLiteral("this help"));
    text += QStringLiteral("\nExit status:\n");
    for (const QString& s : exitStatuses(c))
        text += QStringLiteral("  ") + s + QLatin1Char('\n');
    return text;
}

QString manPage(std::span<const Command> commands) {
    QString t;
    QTextStream out(&t);
    // The date field of .TH is left empty.
    out << ".TH ECHECK 1 \"\" \"echeck " << Version::text() << "\" \"User Commands\"\n"
        << ".SH NAME\necheck \\- write, read, send and receive e\\-checks from the command line\n"
        << ".SH SYNOPSIS\n.B echeck\n.I COMMAND\n[\\fIARGUMENT\\fR...]\n.br\n"
        << ".B echeck\n.I COMMAND\n.B \\-\\-help\n.br\n.B echeck \\-\\-version\n"
        << ".SH DESCRIPTION\nThe command\\-line companion of Drafton, the check writer, and "
           "Cashel, the check receiver: the same checks, files, tables and mails as the two "
           "programs, without a window.\n"
        << ".SH COMMANDS\n";
    for (const Command& c : commands) {
        out << ".SS \"echeck " << c.name << ' ' << roff(QLatin1String(c.operands)) << "\"\n"
            << roff(QLatin1String(c.summary)) << '\n';
        for (const OptionSpec& o : c.options)
            out << ".TP\n.B " << roff(optionLabel(o)) << '\n'
                << roff(QLatin1String(o.help)) << '\n';
        out << ".PP\nExit status:\n";
        for (const QString& s : exitStatuses(c))
            out << ".br\n" << roff(s) << '\n';
    }
    out << ".SH \"EXIT STATUS\"\nEach command lists its own; 2 is always a command line that "
           "does not fit, which is named on standard error with the command's usage.\n"
        << ".SH ENVIRONMENT\n.TP\n.B NORVANE_HOME\nthe data folder (tables, In/, Out/, Done/)\n"
        << ".TP\n.B NORVANE_SETTINGS_FILE\na settings file to use instead of the per\\-user "
           "settings\n"
        << ".SH \"SEE ALSO\"\n.BR drafton (1),\n.BR cashel (1)\n";
    return t;
}

QString bashCompletion(std::span<const Command> commands) {
    QStringList names;
    for (const Command& c : commands)
        names << QLatin1String(c.name);
    QString t;
    QTextStream out(&t);
    out << "# bash completion for echeck, made by `echeck completion bash`\n"
        << "_echeck() {\n"
        << "  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]}\n"
        << "  local options='' files='' values=''\n"
        << "  if [ \"$COMP_CWORD\" -eq 1 ]; then\n"
        << "    COMPREPLY=($(compgen -W '" << names.join(QLatin1Char(' '))
        << " completion --help --version --man' -- \"$cur\"))\n"
        << "    return\n  fi\n"
        << "  case ${COMP_WORDS[1]} in\n";
    for (const Command& c : commands) {
        QStringList options{QStringLiteral("--help")};
        QStringList files;
        QStringList values;
        for (const OptionSpec& o : c.options) {
            const QString option = QStringLiteral("--") + QLatin1String(o.name);
            options << option;
            if (!o.value)
                continue;
            const QLatin1String value(o.value);
            (value == QLatin1String("FILE") || value == QLatin1String("DIR") ? files : values)
                << option;
        }
        out << "    " << c.name << ") options='" << options.join(QLatin1Char(' ')) << "' files='"
            << files.join(QLatin1Char(' ')) << "' values='" << values.join(QLatin1Char(' '))
            << "' ;;\n";
    }
    out << "    completion) COMPREPLY=($(compgen -W 'bash' -- \"$cur\")); return ;;\n"
        << "  esac\n"
        << "  case \" $files \" in *\" $prev \"*) COMPREPLY=($(compgen -f -- \"$cur\")); return "
           ";; esac\n"
        << "  # the value of an option that is not a file: nothing to offer\n"
        << "  case \" $values \" in *\" $prev \"*) COMPREPLY=(); return ;; esac\n"
        << "  if [[ $cur == -* ]]; then\n"
        << "    COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        << "  else\n"
        << "    COMPREPLY=($(compgen -f -- \"$cur\"))\n"
        << "  fi\n"
        << "}\n"
        << "complete -F _echeck echeck\n";
    return t;
}

int dispatch(std::span<const Command> commands, const QStringList& argsIn) {
    QTextStream out(stdout);
    QTextStream err(stderr);
    // Both streams are set to UTF-8, so non-ASCII names and messages come out the same on every
    // locale.
    out.setEncoding(QStringConverter::Utf8);
    err.setEncoding(QStringConverter::Utf8);
    QStringList args = argsIn;
    // No arguments prints the overview on stderr with exit 2. "help" alone, or --help, prints it
    // on stdout with exit 0.
    if (args.isEmpty()) {
        err << overview(commands);
        return 2;
    }
    const QString first = args.takeFirst();
    if (isHelp(first) || (first == QLatin1String("help") && args.isEmpty())) {
        out << overview(commands);
        return 0;
    }
    if (first == QLatin1String("--version")) {
        out << "echeck " << Version::text() << '\n';
        return 0;
    }
    if (first == QLatin1String("--man")) {
        out << manPage(commands);
        return 0;
    }
    if (first == QLatin1String("completion")) {
        if (args != QStringList{QStringLiteral("bash")}) {
            err << "echeck completion: only bash is made\nusage: echeck completion bash\n";
            return 2;
        }
        out << bashCompletion(commands);
        return 0;
    }
    const bool helpCommand = first == QLatin1String("help");
    // "help NAME" shows NAME's help. The command is looked up by exact name.
    const QString name = helpCommand ? args.takeFirst() : first;
    const auto c = std::find_if(commands.begin(), commands.end(),
                                [&](const Command& k) { return name == QLatin1String(k.name); });
    if (c == commands.end()) {
        err << "echeck: unknown command '" << name << "'\n" << overview(commands);
        return 2;
    }
    // --help or -h anywhere after the command shows help instead of running it. This holds even
    // where it stands as an option's value, as in "send --memo --help".
    if (helpCommand || std::any_of(args.begin(), args.end(), isHelp)) {
        out << commandHelp(*c);
        return 0;
    }
    try {
        checkOptions(*c, args);
        return c->run(args);
    } catch (const UsageError& e) {
        err << "echeck " << c->name << ": " << e.message() << '\n'
            << usageLine(*c) << "Run 'echeck " << c->name << " --help' for its options.\n";
        return 2;
    } catch (const Error& e) {
        err << "echeck: " << e.message() << '\n';
        return 2;
    }
}
} // namespace Help
