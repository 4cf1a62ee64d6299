// Intake after decryption: any record image (with its marker) goes through the bitmap check,
// the amount in words and the insert into a real SQLite database, and is stored whole or
// refused with the intake's message; a second intake of the same image is "already stored".
#include "CheckIntake.h"
#include "TdataCashel.h"
#include "core/Error.h"
#include "record/CheckFileRecord.h"
#include "store/Database.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

namespace {
struct Store {
    QTemporaryDir dir;
    std::unique_ptr<Database> db;
    std::unique_ptr<TdataCashel> data;
    std::unique_ptr<CheckIntake> intake;
    Store() {
        db = std::make_unique<Database>(dir.filePath(QStringLiteral("Drafton.db")));
        data = std::make_unique<TdataCashel>(*db);
        intake = std::make_unique<CheckIntake>(*data, dir.filePath(QStringLiteral("Done")));
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int argc = 1;
    static char name[] = "fuzz_intake";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    static Store store;

    // The input is laid from the check number on (number, dates, amount, GUID, the signature's
    // size and picture) and wraps round to the names: short inputs already make checks of their
    // own, not the same empty check again and again.
    constexpr qsizetype kStart = 1928;
    constexpr auto kSize = static_cast<qsizetype>(TCheckFileRecord::Size);
    QByteArray image(kSize, '\0');
    const qsizetype taken = std::min(static_cast<qsizetype>(size), kSize);
    for (qsizetype i = 0; i < taken; ++i)
        image[(kStart + i) % kSize] = static_cast<char>(data[i]);
    TCheckFileRecord record = TCheckFileRecord::fromBytes(image);
    record.setMarker();
    try {
        const CheckIntake::Outcome first = store.intake->StoreRecord(record);
        (void)first;
        // Stored or not, the same check never makes a second row.
        if (store.intake->StoreRecord(record) == CheckIntake::Outcome::Stored)
            __builtin_trap();
    } catch (const Error& e) {
        if (e.message() != CheckIntake::UnableToOpenMessage)
            __builtin_trap();
    }
    return 0;
}
