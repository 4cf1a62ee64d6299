#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QLocalServer;

// One Cashel per data folder. The first one listens on a local socket named after the folder;
// a later start (opening an e-check attachment runs `cashel FILE`) hands its file to it and
// ends, so the two never take in the same files side by side.
class CashelInstance : public QObject {
    Q_OBJECT

public:
    explicit CashelInstance(const QString& dataFolder, QObject* parent = nullptr);
    ~CashelInstance() override;

    // The socket name for a data folder: the same folder (by its canonical path) gives the same
    // name, for this user only.
    static QString serverName(const QString& dataFolder);

    // Hands `file` (made absolute; empty: only come to the front) to the Cashel running for
    // this data folder and returns true once it took it; otherwise starts listening and returns
    // false (this process is the one). Two starts at the same moment agree through a lock file,
    // so exactly one of them listens.
    bool handOverOrListen(const QString& file);

signals:
    // A later start handed this file over (empty: it only asked to be shown).
    void fileHandedOver(const QString& path);

private:
    bool handOver(const QString& file);
    void listen();
    void accept();

    QString m_dataFolder;
    QString m_name;
    std::unique_ptr<QLocalServer> m_server;
};
